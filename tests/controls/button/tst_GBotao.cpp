// GBotao driven by mouse and key events on the offscreen platform.
#include "GBotao.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Distinct colours for every role the borders use, so a pixel tells which line is drawn.
QPalette paletaDeTeste()
{
    // The form takes this palette and its buttons inherit it, so the expected colours and the
    // painted ones come from one source. Light, Shadow, Dark and Button must stay distinct,
    // because borda() tells the states apart by them alone.
    QPalette p;
    p.setColor(QPalette::Button, QColor(0xC0, 0xC0, 0xC0));
    p.setColor(QPalette::ButtonText, QColor(0x00, 0x00, 0x80));
    p.setColor(QPalette::Light, QColor(0xFF, 0xFF, 0xFF));
    p.setColor(QPalette::Dark, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Shadow, QColor(0x40, 0x40, 0x40));
    p.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x00));
    p.setColor(QPalette::Window, QColor(0xE0, 0xD0, 0xC0));
    return p;
}

// One solid colour fills the picture, so a single pixel read from inside it tells which picture
// the button has painted, even after scaling.
QPixmap pixmap(QSize tamanho, QColor cor)
{
    QPixmap p(tamanho);
    p.fill(cor);
    return p;
}

// Records the events a button raises, in order.
struct Registro
{
    QStringList eventos;
    // The lambdas hold this object's address and the connections have no receiver context, so they
    // last until the button is destroyed. The Registro must therefore stay alive and in place for
    // as long as the button can raise events.
    void liga(GBotao* b)
    {
        QObject::connect(b, &GBotao::Click, [this] { eventos << QStringLiteral("Click"); });
        // Of the four arguments only the button number goes into the text, so a left press gives
        // "MouseDown 1" wherever it lands and the expected lists need no coordinates.
        QObject::connect(b, &GBotao::MouseDown, [this](short bt, short, float, float) { eventos << QStringLiteral("MouseDown %1").arg(bt); });
        QObject::connect(b, &GBotao::MouseMove, [this](short, short, float, float) { eventos << QStringLiteral("MouseMove"); });
        QObject::connect(b, &GBotao::MouseUp, [this](short bt, short, float, float) { eventos << QStringLiteral("MouseUp %1").arg(bt); });
        QObject::connect(b, &GBotao::KeyDown, [this](short k, short) { eventos << QStringLiteral("KeyDown %1").arg(k); });
        // KeyPress carries a character and KeyDown a key code, so the A key without Shift is
        // recorded as "KeyDown 65" and then "KeyPress 97".
        QObject::connect(b, &GBotao::KeyPress, [this](short k) { eventos << QStringLiteral("KeyPress %1").arg(k); });
        QObject::connect(b, &GBotao::KeyUp, [this](short k, short) { eventos << QStringLiteral("KeyUp %1").arg(k); });
    }
};

// Tests usually create buttons with cria(), show the form with mostra(), send events with mouse(),
// move() or clica(), and then compare the painted border with the recorded events. googletest
// builds a new fixture for each test, so the form is new each time.
class GBotaoTeste : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form = std::make_unique<QWidget>();
        form->setPalette(paletaDeTeste());
        form->resize(400, 200);
    }
    void TearDown() override
    {
        // Destroying the form also deletes the buttons still parented to it. A test that deletes
        // its own button earlier is fine, since a QObject leaves its parent's child list when it
        // dies.
        form.reset();
    }

    // A button of the running host, from stored properties.
    GBotao* cria(const QVariantMap& propriedades, QRect onde = QRect(20, 20, 80, 40))
    {
        // The form owns the button, so callers keep only a plain pointer. With the default
        // rectangle the button is 80 by 40, which puts the (40, 20) used by clica() in its middle.
        auto* b = new GBotao(form.get());
        b->LePropriedades(propriedades, true);
        b->setGeometry(onde);
        // Qt does not show a child added to a parent that is already visible. Tests that loop over
        // cases create their second button after mostra(), and it would stay hidden without this
        // call.
        if (form->isVisible())
            b->show();
        return b;
    }
    void mostra()
    {
        form->show();
        // ASSERT_TRUE returns from the function it stands in, which is why this wait sits in a
        // helper that returns void.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    // A mouse move with no button held, the cursor going with it.
    static void move(GBotao* b, QPoint local, Qt::MouseButtons botoes = Qt::NoButton)
    {
        // Sending the event does not move the system cursor, so it is placed first. Code that
        // later asks where the cursor is then gets the same point as the event.
        QCursor::setPos(b->mapToGlobal(local));
        QMouseEvent e(QEvent::MouseMove, QPointF(local), QPointF(b->mapToGlobal(local)), Qt::NoButton, botoes, Qt::NoModifier);
        QApplication::sendEvent(b, &e);
    }
    static void mouse(GBotao* b, QEvent::Type tipo, QPoint local, Qt::MouseButton botao = Qt::LeftButton)
    {
        // Qt reports the buttons held after the event: a left press lists LeftButton as held,
        // while its release carries LeftButton as the cause and an empty held set.
        const Qt::MouseButtons segurados = tipo == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(botao);
        QMouseEvent e(tipo, QPointF(local), QPointF(b->mapToGlobal(local)), botao, segurados, Qt::NoModifier);
        QApplication::sendEvent(b, &e);
    }
    static void clica(GBotao* b, QPoint local = QPoint(40, 20))
    {
        mouse(b, QEvent::MouseButtonPress, local);
        mouse(b, QEvent::MouseButtonRelease, local);
    }
    QColor pixel(GBotao* b, QPoint p)
    {
        // grab() paints the widget into a pixmap at once, so the colour reflects the current state
        // without waiting for a paint event. The point is in the button's own coordinates, which
        // match image pixels at a device pixel ratio of 1.
        return b->grab().toImage().pixelColor(p);
    }
    // The border state as drawn: the top line (below a top separator strip) is highlight
    // when raised, shadow when sunken and button face when flat; -1 for any other colour.
    static int borda(GBotao* b)
    {
        // The middle column stays clear of the corners and of a left separator strip. With a top
        // separator the border begins below the strip, so the row sampled moves down with it.
        const int y = b->TopSeparator() ? PolvinMedidas::Faixa + 1 : 0;
        const QColor topo = b->grab().toImage().pixelColor(b->width() / 2, y);
        const QPalette& pal = b->palette();
        if (topo == pal.color(QPalette::Light))
            return GBotao::BordaElevada;
        // Both colours count as sunken because the two styles differ: Normal paints the sunken top
        // line with Shadow and Plano paints it with Dark.
        if (topo == pal.color(QPalette::Shadow) || topo == pal.color(QPalette::Dark))
            return GBotao::BordaAfundada;
        if (topo == pal.color(QPalette::Button))
            return GBotao::BordaPlana;
        return -1;
    }

    std::unique_ptr<QWidget> form;
};

// The second argument of LePropriedades chooses the mode: true is a running host, false is design
// time. The same stored style gives a flat border in the first and a raised one in the second.
TEST_F(GBotaoTeste, PlanoPlanoEmExecucaoElevadoEmProjeto)
{
    GBotao* b = cria({{"ButtonStyle", GBotao::Plano}});
    mostra();
    EXPECT_EQ(borda(b), GBotao::BordaPlana);

    b->LePropriedades({{"ButtonStyle", GBotao::Plano}}, false);
    EXPECT_EQ(borda(b), GBotao::BordaElevada);
    b->LePropriedades({{"ButtonStyle", GBotao::Plano}}, true);
}

TEST_F(GBotaoTeste, PropriedadesDeProjetoSoEmProjeto)
{
    GBotao* b = cria({});
    mostra();
    // A try block is used rather than EXPECT_THROW because the error number matters as well as the
    // type. FAIL() ends the test if the setter returns without throwing.
    try {
        b->setButtonStyle(GBotao::Plano);
        FAIL() << "ButtonStyle was set in a running host";
    } catch (const ErroGBotao& e) {
        EXPECT_EQ(e.numero(), 393);
    }
    // A refused set must leave the old value in place, not just raise the error.
    EXPECT_EQ(b->ButtonStyle(), GBotao::Normal);
    EXPECT_THROW(b->setGroupName(QStringLiteral("x")), ErroGBotao);
    EXPECT_THROW(b->setLeftSeparator(true), ErroGBotao);
    EXPECT_NO_THROW(b->setGroupItem(1));
    EXPECT_NO_THROW(b->setLocked(true));

    b->IniciaPropriedades(); // design time
    EXPECT_NO_THROW(b->setButtonStyle(GBotao::Plano));
    EXPECT_FALSE(b->ShowFocus()); // Plano turns the focus rectangle off
    b->setGroupName(QStringLiteral("a"));
    EXPECT_EQ(b->GroupName(), QStringLiteral("A"));
    // GroupItem follows the opposite rule to ButtonStyle: it can be set in a running host and is
    // refused at design time, with error 382 instead of 393.
    try {
        b->setGroupItem(1);
        FAIL() << "GroupItem was set at design time";
    } catch (const ErroGBotao& e) {
        EXPECT_EQ(e.numero(), 382);
    }
    b->LePropriedades({}, true);
}

TEST_F(GBotaoTeste, PropriedadesGuardadasComChavesEPadroes)
{
    GBotao* b = cria({});
    // Properties at their defaults are left out when saving, so a button built from an empty map
    // saves an empty map.
    EXPECT_TRUE(b->GravaPropriedades().isEmpty());

    const QVariantMap guardadas = {
        {"Caption", QStringLiteral("&Sair")}, {"ButtonStyle", 1}, {"Buttontype", 1},
        {"CaptionOffset", 45}, {"GroupName", QStringLiteral("A")}, {"Value", true},
        {"LeftSeparator", true}, {"JoinSeparators", 2}, {"ShowFocus", false}, {"Locked", true},
        {"CaptionAlign", 3}, {"MousePointer", 11}, {"Stretch", true}, {"Enabled", false},
    };
    // The maps must match exactly, so each value in the list has to differ from its default; a
    // default value would be dropped on saving and break the comparison.
    b->LePropriedades(guardadas, true);
    EXPECT_EQ(b->GravaPropriedades(), guardadas);

    // The group name is kept in upper case, whatever was typed.
    b->LePropriedades({{"GroupName", QStringLiteral("a")}}, true);
    EXPECT_EQ(b->GravaPropriedades().value("GroupName"), QVariant(QStringLiteral("A")));
}

TEST_F(GBotaoTeste, GrupoDeixaUmSoAbaixadoEClicaNoSolto)
{
    // The name is given in lower case here and in upper case for the button on the other form.
    // Names are folded to upper case, so only the form keeps those two groups apart.
    const QVariantMap doisEstados = {{"Buttontype", GBotao::TwoState}, {"GroupName", QStringLiteral("a")}};
    GBotao* a1 = cria(doisEstados, QRect(10, 10, 60, 30));
    GBotao* a2 = cria(doisEstados, QRect(80, 10, 60, 30));
    GBotao* b1 = cria({{"Buttontype", GBotao::TwoState}, {"GroupName", QStringLiteral("B")}, {"Value", true}}, QRect(150, 10, 60, 30));
    // The same group on another form is another group.
    QWidget outroForm;
    // This button belongs to outroForm, a local object, and is deleted with it when the test ends.
    auto* fora = new GBotao(&outroForm);
    fora->LePropriedades({{"Buttontype", GBotao::TwoState}, {"GroupName", QStringLiteral("A")}, {"Value", true}}, true);
    mostra();
    Registro r1, r2, rb;
    r1.liga(a1);
    r2.liga(a2);
    rb.liga(b1);

    // The point is the middle of a 60 by 30 button; the default point of clica() suits the 80 by
    // 40 size.
    clica(a1, {30, 15});
    EXPECT_TRUE(a1->Value());
    EXPECT_EQ(borda(a1), GBotao::BordaAfundada);
    EXPECT_EQ(r1.eventos, (QStringList{"MouseDown 1", "MouseUp 1", "Click"}));

    r1.eventos.clear();
    // Pressing a2 releases a1, which raises Click on a1 without any mouse event there. b1 is in
    // group B and fora is on another form, so both stay down.
    clica(a2, {30, 15});
    EXPECT_TRUE(a2->Value());
    EXPECT_FALSE(a1->Value());
    EXPECT_EQ(borda(a1), GBotao::BordaElevada);
    EXPECT_EQ(r1.eventos, QStringList{"Click"}); // the released button clicks too
    EXPECT_TRUE(b1->Value());
    EXPECT_TRUE(rb.eventos.isEmpty());
    EXPECT_TRUE(fora->Value());

    // Pressing the button that is down changes nothing.
    r1.eventos.clear();
    clica(a2, {30, 15});
    EXPECT_TRUE(a2->Value());
    EXPECT_EQ(borda(a2), GBotao::BordaAfundada);
    EXPECT_FALSE(a1->Value());
    EXPECT_TRUE(r1.eventos.isEmpty());
}

// Without a group name no other button can release this one, so each click flips Value: the first
// sets it to true and sinks the border, the second sets it back to false.
TEST_F(GBotaoTeste, DoisEstadosSemGrupoSobeEDesce)
{
    GBotao* b = cria({{"Buttontype", GBotao::TwoState}, {"Caption", QStringLiteral("X")}});
    mostra();
    // The caption's rest position is taken before any click. While the button is down the caption
    // sits one pixel right and one pixel down from it, and it must come back exactly.
    const QRect repouso = b->RetanguloLegenda();
    clica(b);
    EXPECT_TRUE(b->Value());
    EXPECT_EQ(borda(b), GBotao::BordaAfundada);
    EXPECT_EQ(b->RetanguloLegenda(), repouso.translated(1, 1));
    clica(b);
    EXPECT_FALSE(b->Value());
    EXPECT_EQ(borda(b), GBotao::BordaElevada);
    EXPECT_EQ(b->RetanguloLegenda(), repouso);
}

// A simple button is sunken only while the mouse holds it. On release Normal goes back to raised
// and Plano to flat, and caption and picture undo their one pixel shift.
TEST_F(GBotaoTeste, PressaoESolturaDoBotaoSimples)
{
    const struct {
        GBotao::EstiloBotao estilo;
        int soltoDepois;
    } casos[] = {{GBotao::Normal, GBotao::BordaElevada}, {GBotao::Plano, GBotao::BordaPlana}};
    for (const auto& c : casos) {
        GBotao* b = cria({{"ButtonStyle", c.estilo}, {"Caption", QStringLiteral("Ok")}, {"Picture", pixmap({16, 16}, Qt::red)}});
        mostra();
        const QRect legenda = b->RetanguloLegenda();
        const QRect figura = b->RetanguloFigura();
        mouse(b, QEvent::MouseButtonPress, {40, 20});
        EXPECT_EQ(borda(b), GBotao::BordaAfundada) << c.estilo;
        EXPECT_EQ(b->RetanguloLegenda(), legenda.translated(1, 1)) << c.estilo;
        EXPECT_EQ(b->RetanguloFigura(), figura.translated(1, 1)) << c.estilo;
        mouse(b, QEvent::MouseButtonRelease, {40, 20});
        EXPECT_EQ(borda(b), c.soltoDepois) << c.estilo;
        EXPECT_EQ(b->RetanguloLegenda(), legenda) << c.estilo;
        // Both cases use the same default rectangle, so the first button has to go before the next
        // is created, or the two would lie on top of each other.
        delete b;
    }
}

TEST_F(GBotaoTeste, PassarPorCimaElevaEAplanaAoSair)
{
    GBotao* a = cria({{"ButtonStyle", GBotao::Plano}, {"Picture", pixmap({16, 16}, Qt::red)},
                      {"PictureMouseOver", pixmap({16, 16}, Qt::green)}},
                     QRect(10, 10, 60, 40));
    // The buttons touch: the first covers x from 10 to 69 and this one starts at 70. The cursor
    // can pass from one to the other without crossing the form.
    GBotao* b = cria({{"ButtonStyle", GBotao::Plano}}, QRect(70, 10, 60, 40));
    mostra();
    EXPECT_EQ(borda(a), GBotao::BordaPlana);

    move(a, {30, 20});
    EXPECT_EQ(borda(a), GBotao::BordaElevada);
    EXPECT_EQ(a->FiguraVisivel(), GBotao::ImgMouseOver);

    // Straight onto the next button: the hot one flattens at once, whichever it is.
    move(b, {5, 20});
    EXPECT_EQ(borda(a), GBotao::BordaPlana);
    EXPECT_EQ(a->FiguraVisivel(), GBotao::ImgPicture);
    EXPECT_EQ(borda(b), GBotao::BordaElevada);
    move(a, {30, 20});
    EXPECT_EQ(borda(b), GBotao::BordaPlana);
    EXPECT_EQ(borda(a), GBotao::BordaElevada);

    // Out onto the form: the hover timer flattens it within its 200 ms tick.
    QCursor::setPos(form->mapToGlobal(QPoint(300, 150)));
    ASSERT_EQ(QCursor::pos(), form->mapToGlobal(QPoint(300, 150)));
    // The border is still raised at this point, which shows that the flattening seen next comes
    // from the timer and not from moving the cursor.
    EXPECT_EQ(borda(a), GBotao::BordaElevada);
    // qWaitFor keeps the event loop running so the timer can fire. It returns as soon as the
    // border is flat, and 1000 ms leaves room for several ticks.
    EXPECT_TRUE(QTest::qWaitFor([a] { return borda(a) == GBotao::BordaPlana; }, 1000));

    // Nothing is hot any more: the next hover flattens no other button (a locked Plano
    // button stands raised).
    a->setLocked(true);
    EXPECT_EQ(borda(a), GBotao::BordaElevada);
    move(b, {5, 20});
    EXPECT_EQ(borda(b), GBotao::BordaElevada);
    EXPECT_EQ(borda(a), GBotao::BordaElevada);
}

TEST_F(GBotaoTeste, ForaDoPlanoOuTravadoNaoEleva)
{
    GBotao* normal = cria({}, QRect(10, 10, 60, 40));
    GBotao* travado = cria({{"ButtonStyle", GBotao::Plano}, {"Locked", true}}, QRect(80, 10, 60, 40));
    GBotao* segurando = cria({{"ButtonStyle", GBotao::Plano}}, QRect(150, 10, 60, 40));
    mostra();
    EXPECT_EQ(borda(travado), GBotao::BordaElevada); // locked Plano stays raised
    move(normal, {30, 20});
    move(travado, {30, 20});
    // A locked button ignores the press as well as the hover, so its border must not sink.
    mouse(travado, QEvent::MouseButtonPress, {30, 20});
    EXPECT_EQ(borda(travado), GBotao::BordaElevada);
    // A hover with a button held rises nothing, but it flattens the hot button: neither the
    // Normal nor the locked button became hot, so both stay raised.
    move(segurando, {30, 20}, Qt::LeftButton);
    EXPECT_EQ(borda(segurando), GBotao::BordaPlana);
    EXPECT_EQ(borda(normal), GBotao::BordaElevada);
    EXPECT_EQ(borda(travado), GBotao::BordaElevada);
}

// One row of the key test: the style, whether there is a left separator, the key, and the exact
// events expected in order. The name becomes part of the test name, so it may hold only letters,
// digits and underscores.
struct CasoTecla
{
    const char* nome;
    GBotao::EstiloBotao estilo;
    bool separador;
    Qt::Key tecla;
    QStringList esperado;
};

// googletest finds this overload through the argument's type and prints the case name; without it
// a failure would show the raw bytes of the struct.
void PrintTo(const CasoTecla& c, std::ostream* os)
{
    *os << c.nome;
}

class GBotaoTeclas : public GBotaoTeste, public ::testing::WithParamInterface<CasoTecla>
{
};

TEST_P(GBotaoTeclas, OrdemDosEventos)
{
    const CasoTecla& c = GetParam();
    GBotao* b = cria({{"ButtonStyle", c.estilo}, {"LeftSeparator", c.separador}});
    mostra();
    Registro r;
    r.liga(b);
    // Press and release are sent apart but recorded in one list, so the expected order covers the
    // whole key stroke.
    QTest::keyPress(b, c.tecla);
    QTest::keyRelease(b, c.tecla);
    EXPECT_EQ(r.eventos, c.esperado);
    EXPECT_EQ(borda(b), c.estilo == GBotao::Normal ? GBotao::BordaElevada : GBotao::BordaPlana);
}

// On a Normal button Space and Enter act as a left click wrapped around the key events: MouseDown
// comes before KeyDown, and MouseUp and Click come before KeyUp. A Plano button, or a letter key,
// raises the key events alone.
INSTANTIATE_TEST_SUITE_P(Casos, GBotaoTeclas, ::testing::Values(
    CasoTecla{"NormalEspaco", GBotao::Normal, false, Qt::Key_Space,
              {"MouseDown 1", "KeyDown 32", "KeyPress 32", "MouseUp 1", "Click", "KeyUp 32"}},
    CasoTecla{"NormalEnter", GBotao::Normal, false, Qt::Key_Return,
              {"MouseDown 1", "KeyDown 13", "KeyPress 13", "MouseUp 1", "Click", "KeyUp 13"}},
    CasoTecla{"PlanoEspaco", GBotao::Plano, false, Qt::Key_Space, {"KeyDown 32", "KeyPress 32", "KeyUp 32"}},
    // The simulated press at (0, 0) falls in the separator strip; the release still clicks.
    CasoTecla{"NormalComSeparador", GBotao::Normal, true, Qt::Key_Space, {"KeyDown 32", "KeyPress 32", "Click", "KeyUp 32"}},
    CasoTecla{"NormalLetra", GBotao::Normal, false, Qt::Key_A, {"KeyDown 65", "KeyPress 97", "KeyUp 65"}}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(GBotaoTeste, TeclaRepetidaPressionaUmaVez)
{
    GBotao* b = cria({});
    mostra();
    Registro r;
    r.liga(b);
    QTest::keyPress(b, Qt::Key_Space);
    // This second press arrives with no release in between, as when a key is held down. KeyDown is
    // raised again, but the simulated mouse press must not be, so the release gives a single
    // Click.
    QTest::sendKeyEvent(QTest::KeyAction::Press, b, Qt::Key_Space, ' ', Qt::NoModifier);
    EXPECT_EQ(r.eventos.count("MouseDown 1"), 1);
    EXPECT_EQ(r.eventos.count("KeyDown 32"), 2);
    QTest::keyRelease(b, Qt::Key_Space);
    EXPECT_EQ(r.eventos.count("Click"), 1);
}

// One row of the strip test: which separators are on, the point used, and whether the strip
// swallows the mouse there.
struct CasoFaixa
{
    const char* nome;
    bool esquerda;
    bool topo;
    QPoint ponto;
    bool engole;
};

void PrintTo(const CasoFaixa& c, std::ostream* os)
{
    *os << c.nome;
}

class GBotaoFaixa : public GBotaoTeste, public ::testing::WithParamInterface<CasoFaixa>
{
};

TEST_P(GBotaoFaixa, EngoleOMouseNaFaixa)
{
    const CasoFaixa& c = GetParam();
    GBotao* b = cria({{"ButtonStyle", GBotao::Plano}, {"LeftSeparator", c.esquerda}, {"TopSeparator", c.topo}});
    mostra();
    Registro r;
    r.liga(b);
    // The hover comes first, so a swallowed point has to suppress MouseMove as well as the click,
    // and the Plano border must not rise.
    move(b, c.ponto);
    clica(b, c.ponto);
    if (c.engole) {
        EXPECT_TRUE(r.eventos.isEmpty()) << r.eventos.join(u',').toStdString();
        EXPECT_EQ(borda(b), GBotao::BordaPlana);
    } else {
        EXPECT_EQ(r.eventos, (QStringList{"MouseMove", "MouseDown 1", "MouseUp 1", "Click"}));
    }
}

// At 15 twips a pixel the 120-twip strip is 8 pixels wide and covers 0 to 7. So x = 6 and y = 7
// are swallowed, while 8 is the first pixel that responds. Without a separator even (2, 2)
// responds.
INSTANTIATE_TEST_SUITE_P(Casos, GBotaoFaixa, ::testing::Values(
    // 100 twips from the left edge is inside the 120-twip strip.
    CasoFaixa{"EsquerdaDentro", true, false, {6, 20}, true},
    CasoFaixa{"EsquerdaNaBorda", true, false, {8, 20}, false},
    CasoFaixa{"TopoDentro", false, true, {40, 7}, true},
    CasoFaixa{"TopoAbaixo", false, true, {40, 8}, false},
    CasoFaixa{"SemSeparador", false, false, {2, 2}, false}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(GBotaoTeste, DesabilitadoMostraSuaFiguraENaoResponde)
{
    GBotao* comDesabilitada = cria({{"Picture", pixmap({16, 16}, Qt::red)}, {"PictureDisabled", pixmap({16, 16}, Qt::gray)}},
                                   QRect(10, 10, 60, 40));
    GBotao* semDesabilitada = cria({{"Picture", pixmap({16, 16}, Qt::red)}}, QRect(80, 10, 60, 40));
    mostra();
    Registro r;
    r.liga(comDesabilitada);
    EXPECT_EQ(comDesabilitada->FiguraVisivel(), GBotao::ImgPicture);

    comDesabilitada->setEnabled(false);
    semDesabilitada->setEnabled(false);
    EXPECT_EQ(comDesabilitada->FiguraVisivel(), GBotao::ImgDisabled);
    // With no disabled picture of its own, the button goes on showing the normal one.
    EXPECT_EQ(semDesabilitada->FiguraVisivel(), GBotao::ImgPicture);
    const QRect onde = comDesabilitada->RetanguloFigura();
    // The state and the painting are checked separately: FiguraVisivel() says which picture was
    // chosen, and the centre pixel proves that it was the one drawn.
    EXPECT_EQ(pixel(comDesabilitada, onde.center()), QColor(Qt::gray));
    clica(comDesabilitada);
    QTest::keyClick(comDesabilitada, Qt::Key_Space);
    EXPECT_TRUE(r.eventos.isEmpty());

    comDesabilitada->setEnabled(true);
    EXPECT_EQ(comDesabilitada->FiguraVisivel(), GBotao::ImgPicture);
    EXPECT_EQ(pixel(comDesabilitada, onde.center()), QColor(Qt::red));
}

TEST_F(GBotaoTeste, FiguraDePressaoEnquantoAfundado)
{
    GBotao* b = cria({{"Picture", pixmap({16, 16}, Qt::red)}, {"PictureDown", pixmap({16, 16}, Qt::blue)}});
    mostra();
    mouse(b, QEvent::MouseButtonPress, {40, 20});
    EXPECT_EQ(b->FiguraVisivel(), GBotao::ImgDown);
    // The rectangle is read while the button is down, so it already includes the one pixel shift
    // of the pressed picture.
    EXPECT_EQ(pixel(b, b->RetanguloFigura().center()), QColor(Qt::blue));
    mouse(b, QEvent::MouseButtonRelease, {40, 20});
    EXPECT_EQ(b->FiguraVisivel(), GBotao::ImgPicture);
}

TEST_F(GBotaoTeste, BitmapEncheACaixaIconeMantemTamanho)
{
    GBotao* bitmap = cria({}, QRect(10, 10, 80, 60));
    GBotao* icone = cria({}, QRect(100, 10, 80, 60));
    mostra();
    bitmap->setPicture(pixmap({16, 16}, Qt::red));
    icone->setPicture(QIcon(pixmap({16, 16}, Qt::red)));
    // 480 twips are 32 pixels, and the picture is centred in the 80 by 60 button: (80 - 32) / 2 =
    // 24 and (60 - 32) / 2 = 14. The icon keeps its 16 pixels, which gives 32 and 22.
    EXPECT_EQ(bitmap->RetanguloFigura(), QRect(24, 14, 32, 32)); // 480 twips
    EXPECT_EQ(icone->RetanguloFigura(), QRect(32, 22, 16, 16));
    // This point is just inside the corner of the 32 pixel box. A 16 pixel picture centred without
    // scaling would begin at (32, 22), so red here proves the bitmap was stretched.
    EXPECT_EQ(pixel(bitmap, {25, 15}), QColor(Qt::red));
    // The saved value must remain a QIcon, because the type decides between keeping the size and
    // filling the box when it is set.
    EXPECT_EQ(icone->GravaPropriedades().value("Picture").typeId(), QMetaType::QIcon);
}

TEST_F(GBotaoTeste, BordasPintadasComAsCoresDoEstado)
{
    const struct {
        GBotao::EstiloBotao estilo;
        int borda;
        QPalette::ColorRole topo;
        QPalette::ColorRole baixo;
    } casos[] = {
        {GBotao::Normal, GBotao::BordaElevada, QPalette::Light, QPalette::WindowText},
        {GBotao::Normal, GBotao::BordaAfundada, QPalette::Shadow, QPalette::Light},
        {GBotao::Normal, GBotao::BordaPlana, QPalette::Button, QPalette::WindowText},
        {GBotao::Plano, GBotao::BordaElevada, QPalette::Light, QPalette::Dark},
        {GBotao::Plano, GBotao::BordaAfundada, QPalette::Dark, QPalette::Light},
        {GBotao::Plano, GBotao::BordaPlana, QPalette::Button, QPalette::Button},
    };
    const QPalette pal = paletaDeTeste();
    for (const auto& c : casos) {
        GBotao* b = cria({{"ButtonStyle", c.estilo}});
        mostra();
        // The state is set directly, which reaches every pair of style and border without mouse
        // events, including a flat Normal button.
        b->PoeBorda(c.borda);
        const QString caso = QStringLiteral("%1/%2").arg(c.estilo).arg(c.borda);
        EXPECT_EQ(pixel(b, {40, 0}), pal.color(c.topo)) << caso.toStdString();
        EXPECT_EQ(pixel(b, {0, 20}), pal.color(c.topo)) << caso.toStdString();
        // The button is 40 pixels high, so row 39 is its last. On a flat Normal button this line
        // keeps the WindowText colour although the top line has blended into the face.
        EXPECT_EQ(pixel(b, {40, 39}), pal.color(c.baixo)) << caso.toStdString();
        delete b;
    }
}

TEST_F(GBotaoTeste, SeparadoresGravadosNoPlano)
{
    GBotao* b = cria({{"ButtonStyle", GBotao::Plano}, {"LeftSeparator", true}, {"TopSeparator", true}});
    GBotao* normal = cria({{"LeftSeparator", true}}, QRect(120, 20, 80, 40));
    mostra();
    const QPalette pal = paletaDeTeste();
    // The groove is a dark line at 3 and a light one at 4, the middle of the 8 pixel strip.
    // Sampling at y = 30 and then at x = 40 keeps each reading away from the other strip.
    EXPECT_EQ(pixel(b, {3, 30}), pal.color(QPalette::Dark));
    EXPECT_EQ(pixel(b, {4, 30}), pal.color(QPalette::Light));
    EXPECT_EQ(pixel(b, {40, 3}), pal.color(QPalette::Dark));
    EXPECT_EQ(pixel(b, {40, 4}), pal.color(QPalette::Light));
    // The Normal look keeps the strip but draws no separator.
    EXPECT_EQ(pixel(normal, {3, 30}), pal.color(QPalette::Button));
}

TEST_F(GBotaoTeste, ValorSempreClicaEDuploCliqueRepete)
{
    GBotao* b = cria({});
    mostra();
    Registro r;
    r.liga(b);
    // Value is already false, so this shows that Click follows the assignment itself and not a
    // change of value.
    b->setValue(false);
    EXPECT_EQ(r.eventos, QStringList{"Click"});

    r.eventos.clear();
    mouse(b, QEvent::MouseButtonPress, {40, 20});
    mouse(b, QEvent::MouseButtonRelease, {40, 20});
    // Qt sends a double click as press, release, double click, release. The double click event
    // raises MouseDown, MouseUp and Click in one go, and the release after it adds only a MouseUp,
    // which makes seven events.
    mouse(b, QEvent::MouseButtonDblClick, {40, 20});
    mouse(b, QEvent::MouseButtonRelease, {40, 20});
    EXPECT_EQ(r.eventos, (QStringList{"MouseDown 1", "MouseUp 1", "Click", "MouseDown 1", "MouseUp 1", "Click", "MouseUp 1"}));
    EXPECT_EQ(borda(b), GBotao::BordaElevada);
}

TEST_F(GBotaoTeste, FocoDesenhaORetanguloSoNoNormal)
{
    GBotao* normal = cria({}, QRect(10, 10, 80, 40));
    GBotao* plano = cria({{"ButtonStyle", GBotao::Plano}}, QRect(100, 10, 80, 40));
    mostra();
    // A widget gets keyboard focus only in an active window, so the form is activated before
    // setFocus(), and the pending events are processed before hasFocus() is checked.
    form->activateWindow();
    const QPalette pal = paletaDeTeste();
    normal->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(normal->hasFocus());
    // The point (5, 20) lies on the left side of the focus rectangle, which is drawn in the text
    // colour. Once the focus leaves, the same pixel shows the button face again.
    EXPECT_EQ(pixel(normal, {5, 20}), pal.color(QPalette::ButtonText));
    plano->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(pixel(normal, {5, 20}), pal.color(QPalette::Button));
    EXPECT_EQ(pixel(plano, {5, 20}), pal.color(QPalette::Button));

    // The character after "&" is the access key: it brings the focus.
    normal->setCaption(QStringLiteral("&Sair"));
    // The key goes to the form and not to the button, and the focus is on the other button at this
    // moment, so only the access key can bring it back.
    QTest::keyClick(form.get(), Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(normal->hasFocus());
}

} // namespace
