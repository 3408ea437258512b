// gMask on a real window: typing, values, focus moves, the button and the pop-ups.
#include "CaixaVisivel.h"
#include "PopupAberto.h"
#include "SetaDaBarra.h"
#include "Layout.h"
#include "ModFennick.h"
#include "RegionalFixo.h"
#include "frmCalc.h"
#include "frmCalend.h"
#include "gMask.h"

#include <QLabel>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A host window: the control under test between two plain boxes.
struct Janela {
    QWidget w;
    QLineEdit* antes;
    gMask* m;
    QLineEdit* depois;
    explicit Janela(int tipo = 0, const QString& mask = {})
    {
        auto* l = new QVBoxLayout(&w);
        antes = new QLineEdit(&w);
        m = new gMask(&w);
        depois = new QLineEdit(&w);
        l->addWidget(antes);
        l->addWidget(m);
        l->addWidget(depois);
        m->setDataType(tipo);
        m->setMask(mask);
        w.resize(300, 200);
        w.show();
        QApplication::setActiveWindow(&w);
        (void)QTest::qWaitForWindowExposed(&w);
        m->setFocus();
    }
    QWidget* caixa() { return CaixaVisivel(m); }
    void digita(const QString& s) { QTest::keyClicks(caixa(), s); }
};

// The calculator's display as the user reads it.
QString Mostrado(const frmCalc* calc)
{
    const auto* lab = calc->findChild<QLabel*>(QStringLiteral("lab"));
    EXPECT_NE(lab, nullptr);
    return lab ? lab->text() : QString();
}

struct Contador {
    int click = 0, change = 0, abre = 0, fecha = 0, botao = 0;
    void liga(gMask* m)
    {
        QObject::connect(m, &gMask::Click, [this] { ++click; });
        QObject::connect(m, &gMask::Change, [this] { ++change; });
        QObject::connect(m, &gMask::DropDown, [this](bool& s) { s ? ++abre : ++fecha; });
        QObject::connect(m, &gMask::ButtonClick, [this](bool&) { ++botao; });
    }
};

class FennickGMaskGui : public ::testing::Test {
protected:
    RegionalFixo regional{true, QStringLiteral(",")};
};

TEST_F(FennickGMaskGui, LiteraisEBackspaceNaCaixa)
{
    Janela j(0, QStringLiteral("99/99"));
    j.digita(QStringLiteral("123"));
    EXPECT_EQ(j.m->Text(), QStringLiteral("12/3"));
    EXPECT_EQ(j.m->SelStart(), 4);
    QTest::keyClick(j.caixa(), Qt::Key_Backspace);
    EXPECT_EQ(j.m->Text(), QStringLiteral("12/"));
    EXPECT_EQ(j.m->SelStart(), 3);
    QTest::keyClick(j.caixa(), Qt::Key_Backspace);
    EXPECT_EQ(j.m->Text(), QStringLiteral("12"));
    j.digita(QStringLiteral("34"));
    EXPECT_EQ(j.m->Text(), QStringLiteral("12/34"));
    j.m->setSelStart(2);
    QTest::keyClick(j.caixa(), Qt::Key_Delete);
    EXPECT_EQ(j.m->Text(), QStringLiteral("12/4"));
}

TEST_F(FennickGMaskGui, NumerosComAgrupamentoDecimaisESinal)
{
    struct Caso { const char* mask; const char* teclas; const char* texto; int caret; };
    const Caso casos[] = {
        {"9.999", "1234", "1.234", 5},
        {"9.999.999,99", "1234567.89", "1.234.567,89", 12},
        {"999,99", "1.5,", "1,5", 3},
        {"999,99", "-12", "-12", 3},
        {"999,99", "1-2", "12", 2},
        {"999,99", "12,345", "12,34", 5},
    };
    for (const Caso& c : casos) {
        Janela j(1, QString::fromUtf8(c.mask));
        EXPECT_EQ(NomeCaixaVisivel(j.m), QStringLiteral("txt1"));
        j.digita(QString::fromUtf8(c.teclas));
        EXPECT_EQ(j.m->Text(), QString::fromUtf8(c.texto)) << c.mask << " " << c.teclas;
        EXPECT_EQ(j.m->SelStart(), c.caret) << c.mask << " " << c.teclas;
    }
}

TEST_F(FennickGMaskGui, MaiusculasEColarComSeparadores)
{
    Janela j(0, QStringLiteral("@!"));
    j.digita(QStringLiteral("abc"));
    EXPECT_EQ(j.m->Text(), QStringLiteral("ABC"));

    Janela n(1, QStringLiteral("9.999,99"));
    QApplication::clipboard()->setText(QStringLiteral("1.234,56"));
    QTest::keyClick(n.caixa(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(n.m->Text(), QStringLiteral("1.234,50").left(0) + QStringLiteral("1.234,56"));
    n.m->setSelStart(0);
    n.m->setSelLength(int(n.m->Text().size()));
    QTest::keyClick(n.caixa(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("1.234,56"));

    // a memo pastes in the case its template asks for, as typed text would be
    Janela memo(4, QStringLiteral("@!"));
    QApplication::clipboard()->setText(QStringLiteral("linha um\nDois"));
    QTest::keyClick(memo.caixa(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(memo.m->Text(), QStringLiteral("LINHA UM\nDOIS"));
}

TEST_F(FennickGMaskGui, TravadoENavegacaoSoRecebemTeclasDeMover)
{
    for (int modo = 0; modo < 2; ++modo) {
        Janela j(0, QString());
        j.m->setText(QStringLiteral("abc"));
        if (modo == 0)
            j.m->setLocked(true);
        else
            j.m->setWhatsThisHelpID(-1);
        QList<int> teclas;
        int pressionadas = 0;
        QObject::connect(j.m, &gMask::KeyDown, [&](int& k, int&) { teclas << k; });
        QObject::connect(j.m, &gMask::KeyPress, [&](int&) { ++pressionadas; });
        j.m->setSelStart(3);
        j.digita(QStringLiteral("xy"));
        QTest::keyClick(j.caixa(), Qt::Key_Backspace);
        QTest::keyClick(j.caixa(), Qt::Key_PageDown);
        QTest::keyClick(j.caixa(), Qt::Key_F4);
        EXPECT_EQ(j.m->Text(), QStringLiteral("abc"));
        EXPECT_EQ(pressionadas, 0);
        EXPECT_EQ(teclas, (QList<int>{34, 115}));
    }
}

TEST_F(FennickGMaskGui, EnterMoveOFocoEMemoQuebraLinha)
{
    Janela j(0, QString());
    j.digita(QStringLiteral("x"));
    QTest::keyClick(j.caixa(), Qt::Key_Return);
    EXPECT_TRUE(j.depois->hasFocus());
    j.m->setFocus();
    QTest::keyClick(j.caixa(), Qt::Key_Up);
    EXPECT_TRUE(j.antes->hasFocus());

    Janela memo(4, QString());
    EXPECT_EQ(NomeCaixaVisivel(memo.m), QStringLiteral("txt2"));
    EXPECT_TRUE(memo.m->MultiLine());
    memo.digita(QStringLiteral("a"));
    QTest::keyClick(memo.caixa(), Qt::Key_Return);
    memo.digita(QStringLiteral("b"));
    EXPECT_EQ(memo.m->Text(), QStringLiteral("a\nb"));
    EXPECT_TRUE(memo.caixa()->hasFocus());
    QTest::keyClick(memo.caixa(), Qt::Key_Tab);
    EXPECT_TRUE(memo.depois->hasFocus());
    EXPECT_EQ(memo.m->Text(), QStringLiteral("a\nb"));
    memo.m->setFocus();
    memo.m->setDataType(0);
    EXPECT_FALSE(memo.m->MultiLine());
    EXPECT_EQ(NomeCaixaVisivel(memo.m), QStringLiteral("txt0"));
}

TEST_F(FennickGMaskGui, FormataAoSairEValorNumerico)
{
    Janela j(1, QStringLiteral("9.999,99"));
    j.digita(QStringLiteral("1234.5"));
    j.depois->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(j.m->Text(), QStringLiteral("1.234,50"));
    EXPECT_DOUBLE_EQ(j.m->Value().toDouble(), 1234.5);
    j.m->setValue(12345.0);
    EXPECT_EQ(j.m->Text(), QStringLiteral("####,##")); // never cut to fit
    j.m->setValue(0.5);
    EXPECT_EQ(j.m->Text(), QStringLiteral("0,50"));
}

TEST_F(FennickGMaskGui, DataPorOrdemRegional)
{
    for (bool diaPrimeiro : {true, false}) {
        RegionalFixo r(diaPrimeiro, diaPrimeiro ? QStringLiteral(",") : QStringLiteral("."));
        Janela j(2, QStringLiteral("99/99/9999"));
        EXPECT_FALSE(j.m->Value().isValid()); // empty date is Null
        j.digita(QStringLiteral("05032024"));
        EXPECT_EQ(j.m->Text(), QStringLiteral("05/03/2024"));
        EXPECT_EQ(j.m->Value().toDate(), diaPrimeiro ? QDate(2024, 3, 5) : QDate(2024, 5, 3));
        j.m->setValue(QDate(2024, 12, 25));
        EXPECT_EQ(j.m->Text(), diaPrimeiro ? QStringLiteral("25/12/2024") : QStringLiteral("12/25/2024"));
        j.m->setText(QStringLiteral("31/31/2024"));
        EXPECT_FALSE(j.m->Value().isValid());
    }
}

TEST_F(FennickGMaskGui, TextoVazioENaoEClick)
{
    Janela j(0, QString());
    Contador c;
    c.liga(j.m);
    QStringList avisos;
    QObject::connect(j.m, &gMask::propriedadeAlterada, [&](const QString& n) { avisos << n; });
    j.m->gValueAtual = 5;
    j.m->setText(QString());
    EXPECT_FALSE(j.m->gValueAtual.isValid());
    j.m->NaoEClick = 1;
    avisos.clear();
    const int antes = c.change;
    j.m->setText(QStringLiteral("x"));
    EXPECT_EQ(c.change, antes);
    EXPECT_FALSE(avisos.contains(QStringLiteral("Text")));
    j.m->NaoEClick = -2;
    j.m->setText(QStringLiteral("y"));
    EXPECT_EQ(c.change, antes);
    EXPECT_TRUE(avisos.contains(QStringLiteral("Text")));
    EXPECT_TRUE(avisos.contains(QStringLiteral("Value")));
}

TEST_F(FennickGMaskGui, BooleanoAlternaComEspacoEClique)
{
    Janela j(5, QString());
    j.m->setCaption(QStringLiteral("Ativo"));
    Contador c;
    c.liga(j.m);
    EXPECT_EQ(j.m->Value().toBool(), false);
    j.m->setFocus();
    QTest::keyClick(j.m, Qt::Key_Space);
    EXPECT_TRUE(j.m->Value().toBool());
    EXPECT_EQ(j.m->ValueChk(), -1);
    QTest::mouseClick(j.m->findChild<QLabel*>(QStringLiteral("lab")), Qt::LeftButton);
    EXPECT_FALSE(j.m->Value().toBool());
    EXPECT_EQ(c.click, 2);
    EXPECT_EQ(c.change, 2);
    // a host that zeroes the key's code in KeyDown still gets the Space as a character
    const auto zera = QObject::connect(j.m, &gMask::KeyDown, [](int& KeyCode, int&) { KeyCode = 0; });
    QTest::keyClick(j.m, Qt::Key_Space);
    EXPECT_TRUE(j.m->Value().toBool());
    QObject::disconnect(zera);
    QTest::keyClick(j.m, Qt::Key_Space);
    EXPECT_FALSE(j.m->Value().toBool());
    j.m->setBrowseVisible(1);
    EXPECT_EQ(j.m->BrowseVisible(), 0);
    j.m->setLocked(true);
    QTest::keyClick(j.m, Qt::Key_Space);
    EXPECT_FALSE(j.m->Value().toBool());
}

TEST_F(FennickGMaskGui, GrupoDeOpcoes)
{
    QWidget w;
    auto* l = new QVBoxLayout(&w);
    gMask* op[3];
    Contador c[3];
    for (int i = 0; i < 3; ++i) {
        op[i] = new gMask(&w);
        op[i]->setObjectName(QStringLiteral("opTipo"));
        op[i]->setIndex(i);
        op[i]->setDataType(6);
        l->addWidget(op[i]);
        c[i].liga(op[i]);
    }
    auto* outro = new gMask(&w);
    outro->setObjectName(QStringLiteral("opOutro"));
    outro->setDataType(6);
    w.show();
    op[1]->setValue(2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(op[i]->Value().toInt(), 2);
    EXPECT_EQ(outro->Value().toInt(), 0);
    EXPECT_EQ(c[1].click, 1);
    EXPECT_EQ(c[0].click + c[2].click, 0);
    QTest::mouseClick(op[0], Qt::LeftButton);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(op[i]->Value().toInt(), 0);
    // an option with no index of its own chooses nothing and tells nothing
    Contador semIndice;
    semIndice.liga(outro);
    QTest::mouseClick(outro, Qt::LeftButton);
    EXPECT_EQ(outro->Value().toInt(), 0);
    EXPECT_EQ(semIndice.click + semIndice.change, 0);
}

TEST_F(FennickGMaskGui, SpinnerLimitesEValor)
{
    Janela j(3, QString());
    j.m->setMin(1);
    j.m->setMax(10);
    Contador c;
    c.liga(j.m);
    j.m->setValue(4);
    EXPECT_EQ(j.m->Text(), QStringLiteral("4"));
    EXPECT_EQ(c.change, 0);
    auto* scrV = j.m->findChild<QScrollBar*>(QStringLiteral("scrV"));
    auto* scrH = j.m->findChild<QScrollBar*>(QStringLiteral("scrH"));
    ASSERT_TRUE(scrV && scrH);
    EXPECT_TRUE(scrV->isVisible()); // a vertical spinner
    EXPECT_EQ(scrV->value(), 4);
    j.m->setValue(40); // refused by the bars: nothing changes
    EXPECT_EQ(j.m->Text(), QStringLiteral("4"));
    j.m->setText(QString());
    j.m->setFocus();
    j.digita(QStringLiteral("25"));
    EXPECT_EQ(j.m->Text(), QStringLiteral("2")); // back to the spinner value
    j.m->setText(QString());
    j.digita(QStringLiteral("0"));
    EXPECT_EQ(j.m->Text(), QStringLiteral("0"));
    EXPECT_EQ(scrV->value(), 2);
    const int antes = c.change;
    scrV->triggerAction(QAbstractSlider::SliderSingleStepAdd); // the user spins
    EXPECT_EQ(j.m->Text(), QStringLiteral("3"));
    EXPECT_EQ(scrH->value(), 3);
    EXPECT_EQ(c.change, antes + 1);
}

// The spin bar runs from Min at its top to Max at its bottom, and from Max at its left to
// Min at its right, whichever end is larger: the up and right arrows step towards Min.
TEST_F(FennickGMaskGui, SpinnerSetasVaoParaAsPontasDaBarra)
{
    const struct {
        int orientacao;  // 0 vertical, 1 horizontal
        int min, max;
        QStyle::SubControl seta;  // SubLine: up or left; AddLine: down or right
        int depois;              // from 5
    } casos[] = {{0, 1, 10, QStyle::SC_ScrollBarSubLine, 4},  {0, 1, 10, QStyle::SC_ScrollBarAddLine, 6},
                 {0, 10, 1, QStyle::SC_ScrollBarSubLine, 6},  {0, 10, 1, QStyle::SC_ScrollBarAddLine, 4},
                 {1, 1, 10, QStyle::SC_ScrollBarSubLine, 6},  {1, 1, 10, QStyle::SC_ScrollBarAddLine, 4},
                 {1, 10, 1, QStyle::SC_ScrollBarSubLine, 4},  {1, 10, 1, QStyle::SC_ScrollBarAddLine, 6}};
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.orientacao << " " << c.min << ".." << c.max << " " << int(c.seta));
        Janela j(3, QString());
        j.m->setOrientation(c.orientacao);
        j.m->setMin(c.min);
        j.m->setMax(c.max);
        j.m->resize(j.m->width(), std::max(j.m->height(), 40));
        j.m->setValue(5);
        auto* barra = j.m->findChild<QScrollBar*>(c.orientacao == 1 ? QStringLiteral("scrH") : QStringLiteral("scrV"));
        ASSERT_TRUE(barra && barra->isVisible());
        QTest::mouseClick(barra, Qt::LeftButton, {}, SetaDaBarra(barra, c.seta));
        EXPECT_EQ(j.m->Text(), QString::number(c.depois));
        EXPECT_EQ(j.m->Value().toInt(), c.depois);
    }
}

// The caption's colour by default is the system's button text, whatever the window text is:
// a new control has it, stores nothing for it, and a design without it loads it.
TEST_F(FennickGMaskGui, CorDaLegendaPadraoEOTextoDoBotao)
{
    const QPalette antes = QApplication::palette();
    QPalette p = antes;
    p.setColor(QPalette::ButtonText, QColor(200, 0, 0));
    p.setColor(QPalette::WindowText, QColor(0, 0, 200));
    QApplication::setPalette(p);
    {
        gMask a;
        EXPECT_EQ(a.CaptionColor(), QColor(200, 0, 0));
        EXPECT_FALSE(a.SalvaPropriedades().contains(QStringLiteral("CaptionColor")));
        gMask b;
        b.CarregaPropriedades({{QStringLiteral("Caption"), QStringLiteral("Nome")}});
        EXPECT_EQ(b.CaptionColor(), QColor(200, 0, 0));
    }
    QApplication::setPalette(antes);
}

TEST_F(FennickGMaskGui, PropriedadesGuardadasSemPadroes)
{
    gMask a;
    EXPECT_TRUE(a.SalvaPropriedades().isEmpty());
    a.setMin(5);
    a.setMax(20);
    a.setCaption(QStringLiteral("Nome"));
    a.setMask(QStringLiteral("999,99"));
    a.setDataType(1);
    a.setCaptionOffset(80);
    const QVariantMap p = a.SalvaPropriedades();
    EXPECT_EQ(p.value(QStringLiteral("Min")).toInt(), 5);
    EXPECT_EQ(p.value(QStringLiteral("Max")).toInt(), 20);
    EXPECT_EQ(p.value(QStringLiteral("CaptionOffSet")).toInt(), 80);
    EXPECT_FALSE(p.contains(QStringLiteral("Appearance")));
    gMask b;
    b.CarregaPropriedades(p);
    EXPECT_EQ(b.Min(), 5);
    EXPECT_EQ(b.Max(), 20);
    EXPECT_EQ(b.Caption(), QStringLiteral("Nome"));
    EXPECT_EQ(b.SalvaPropriedades(), p);
    b.setValue(1.5);
    EXPECT_EQ(b.Text(), QStringLiteral("1,50")); // the stored mask's two decimals
    // a stored text shows as stored at run time
    QVariantMap comTexto = p;
    comTexto.insert(QStringLiteral("Text"), QStringLiteral("123"));
    gMask c;
    c.CarregaPropriedades(comTexto);
    EXPECT_EQ(c.Text(), QStringLiteral("123"));
    EXPECT_EQ(qobject_cast<gMask*>(CriaControle(QStringLiteral("Fennick.gMask"))) != nullptr, true);
    EXPECT_EQ(CriaControle(QStringLiteral("Outro.Controle")), nullptr);
}

TEST_F(FennickGMaskGui, BotaoSemPopupCanceladoETravado)
{
    Janela j(0, QString());
    j.m->setBrowseVisible(2);
    Contador c;
    c.liga(j.m);
    QTest::mouseClick(j.m->botao(), Qt::LeftButton);
    EXPECT_EQ(c.botao, 1);
    EXPECT_EQ(c.abre, 0);

    Janela d(2, QStringLiteral("99/99/9999"));
    d.m->setBrowseVisible(1);
    Contador cd;
    cd.liga(d.m);
    QObject::connect(d.m, &gMask::ButtonClick, [](bool& cancel) { cancel = true; });
    d.m->PressionaBotao();
    EXPECT_EQ(cd.abre, 0);
    EXPECT_TRUE(d.caixa()->hasFocus());
    d.m->setLocked(true);
    d.m->PressionaBotao();
    EXPECT_EQ(cd.botao, 1);
}

// The mouse events as the host gets them over the text box and over the caption: a move
// with no button held is told once, a press and a release name their button and the keys
// held (left 1, right 2; Shift 1, Ctrl 2, Alt 4).
TEST_F(FennickGMaskGui, EventosDoMouseComBotaoETeclas)
{
    Janela j(0);
    j.m->setCaption(QStringLiteral("Nome"));
    j.m->setCaptionOffset(2);
    QApplication::processEvents();
    struct Evento {
        char tipo;
        int botao, shift;
    };
    std::vector<Evento> vistos;
    QObject::connect(j.m, &gMask::MouseMove, [&](int b, int s, double, double) { vistos.push_back({'M', b, s}); });
    QObject::connect(j.m, &gMask::MouseDown, [&](int b, int s, double, double) { vistos.push_back({'D', b, s}); });
    QObject::connect(j.m, &gMask::MouseUp, [&](int b, int s, double, double) { vistos.push_back({'U', b, s}); });
    auto* lab = j.m->findChild<QLabel*>(QStringLiteral("lab"));
    ASSERT_NE(lab, nullptr);
    ASSERT_TRUE(lab->isVisible());
    for (QWidget* alvo : {j.caixa(), static_cast<QWidget*>(lab)}) {
        const QPoint meio = alvo->rect().center();
        vistos.clear();
        QTest::mouseMove(alvo, meio + QPoint(1, 0));
        QTest::mouseMove(alvo, meio);
        ASSERT_FALSE(vistos.empty()) << alvo->objectName().toStdString();
        EXPECT_EQ(vistos.back().tipo, 'M');
        EXPECT_EQ(vistos.back().botao, 0);
        vistos.clear();
        QTest::mousePress(alvo, Qt::RightButton, Qt::ShiftModifier, meio);
        QTest::mouseRelease(alvo, Qt::RightButton, Qt::ControlModifier | Qt::AltModifier, meio);
        const auto conta = [&](char t) { return std::count_if(vistos.begin(), vistos.end(), [&](const Evento& e) { return e.tipo == t; }); };
        EXPECT_EQ(conta('D'), 1) << alvo->objectName().toStdString();
        EXPECT_EQ(conta('U'), 1) << alvo->objectName().toStdString();
        for (const Evento& e : vistos) {
            if (e.tipo == 'D') {
                EXPECT_EQ(e.botao, 2);
                EXPECT_EQ(e.shift, 1);
            } else if (e.tipo == 'U') {
                EXPECT_EQ(e.botao, 2);
                EXPECT_EQ(e.shift, 6);
            }
        }
    }
}

// MousePointer Custom shows MouseIcon; the icon is kept with the stored properties.
TEST_F(FennickGMaskGui, PonteiroPersonalizadoEGuardado)
{
    Janela j(0);
    QPixmap icone(16, 16);
    icone.fill(Qt::red);
    j.m->setMousePointer(int(gMask::Ponteiro::Custom));
    EXPECT_EQ(j.m->cursor().shape(), Qt::ArrowCursor);  // no icon yet
    j.m->setMouseIcon(icone);
    EXPECT_EQ(j.m->cursor().shape(), Qt::BitmapCursor);
    const QVariantMap guardado = j.m->SalvaPropriedades();
    ASSERT_TRUE(guardado.contains(QStringLiteral("MouseIcon")));
    gMask outro;
    outro.CarregaPropriedades(guardado);
    EXPECT_EQ(outro.MousePointer(), 99);
    EXPECT_EQ(outro.cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(outro.MouseIcon().size(), QSize(16, 16));
    j.m->setMousePointer(int(gMask::Ponteiro::HourGlass));
    EXPECT_EQ(j.m->cursor().shape(), Qt::WaitCursor);
    EXPECT_FALSE(gMask().SalvaPropriedades().contains(QStringLiteral("MouseIcon")));  // none: not written
}

TEST_F(FennickGMaskGui, CalendarioEscolheDiaEEscFecha)
{
    Janela j(2, QStringLiteral("99/99/9999"));
    j.m->setBrowseVisible(1);
    j.m->setText(QStringLiteral("10/03/2024"));
    Contador c;
    c.liga(j.m);
    QTest::keyClick(j.caixa(), Qt::Key_F4);
    frmCalend* cal = PopupAberto();
    ASSERT_NE(cal, nullptr);
    ASSERT_TRUE(cal->isVisible());
    EXPECT_EQ(c.abre, 1);
    // March 2024 starts on a Friday: day 5, a Tuesday, is in row 3, column 2
    QTest::mouseClick(cal, Qt::LeftButton, {}, cal->celula(3, 2).center());
    EXPECT_FALSE(cal->isVisible());
    EXPECT_EQ(j.m->Text(), QStringLiteral("05/03/2024"));
    EXPECT_EQ(c.fecha, 1);

    QTest::keyClick(j.caixa(), Qt::Key_F4);
    ASSERT_TRUE(cal->isVisible());
    // The page's seven columns fill the width the control opens it with (1720 twips, 114
    // pixels), to a column's rounding, and another month keeps the page's size.
    const QSize pagina = cal->size();
    EXPECT_GT(pagina.width(), 114 - 7);
    EXPECT_LE(pagina.width(), 114 + 1);
    QTest::mouseClick(cal, Qt::LeftButton, {}, cal->celula(0, 0).center()); // previous month
    EXPECT_EQ(cal->size(), pagina);
    QTest::mouseClick(cal, Qt::LeftButton, {}, cal->celula(1, 3).center()); // weekday row: nothing
    EXPECT_TRUE(cal->isVisible());
    QTest::keyClick(cal, Qt::Key_Escape);
    EXPECT_FALSE(cal->isVisible());
    EXPECT_EQ(j.m->Text(), QStringLiteral("05/03/2024"));
    EXPECT_EQ(c.abre, 2);
    EXPECT_EQ(c.fecha, 2);

    // The previous month's page: February 2024 starts on a Thursday, so row 3, column 2 is
    // Tuesday the 6th.
    QTest::keyClick(j.caixa(), Qt::Key_F4);
    ASSERT_TRUE(cal->isVisible());
    QTest::mouseClick(cal, Qt::LeftButton, {}, cal->celula(0, 0).center());
    QTest::mouseClick(cal, Qt::LeftButton, {}, cal->celula(3, 2).center());
    EXPECT_FALSE(cal->isVisible());
    EXPECT_EQ(j.m->Text(), QStringLiteral("06/02/2024"));
}

TEST(FennickCalendarioRegional, AbreNoMesDoTextoEEscreveNaOrdemRegional)
{
    struct Caso { bool diaPrimeiro; const char* mask; const char* texto; const char* escolhido; };
    const Caso casos[] = {
        {true, "99/99/9999", "10/03/2024", "05/03/2024"},
        {false, "99/99/9999", "03/10/2024", "03/05/2024"},
        {true, "", "10/03/24", "05/03/24"},
        {false, "", "03/10/24", "03/05/24"},
    };
    for (const Caso& c : casos) {
        RegionalFixo r(c.diaPrimeiro, c.diaPrimeiro ? QStringLiteral(",") : QStringLiteral("."));
        Janela j(2, QString::fromUtf8(c.mask));
        j.m->setBrowseVisible(1);
        j.m->setText(QString::fromUtf8(c.texto));
        QTest::mouseClick(j.m->botao(), Qt::LeftButton);
        frmCalend* cal = PopupAberto();
        ASSERT_TRUE(cal && cal->isVisible()) << c.texto;
        // Opened on the text's month: March 2024 starts on a Friday: day 5, a Tuesday, is in row 3, column 2
        QTest::mouseClick(cal, Qt::LeftButton, {}, cal->celula(3, 2).center());
        EXPECT_FALSE(cal->isVisible());
        EXPECT_EQ(j.m->Text(), QString::fromUtf8(c.escolhido)) << c.texto;
        EXPECT_EQ(j.m->Value().toDate(), QDate(2024, 3, 5)) << c.texto;
    }
}

TEST_F(FennickGMaskGui, CalculadoraEscreveResultadoMasNaoErro)
{
    Janela j(1, QStringLiteral("9999,99"));
    j.m->setBrowseVisible(1);
    j.m->setText(QStringLiteral("200"));
    Contador c;
    c.liga(j.m);
    j.m->PressionaBotao();
    frmCalc* calc = frmCalc::existente();
    ASSERT_NE(calc, nullptr);
    ASSERT_TRUE(calc->isVisible());
    EXPECT_EQ(Mostrado(calc), QStringLiteral("200,00"));
    // it opens with the memory keys off, a positive value too
    for (const char* m : {"bot12", "bot13", "bot14", "bot15"})
        EXPECT_FALSE(calc->findChild<QWidget*>(QLatin1String(m))->isEnabled()) << m;
    QTest::keyClick(calc, Qt::Key_Plus, Qt::KeypadModifier);
    QTest::keyClick(calc, Qt::Key_1, Qt::KeypadModifier);
    QTest::keyClick(calc, Qt::Key_0, Qt::KeypadModifier);
    calc->Pressiona(Calculadora::Porcento);
    EXPECT_EQ(Mostrado(calc), QStringLiteral("220,00"));
    QTest::keyClick(calc, Qt::Key_Return);
    EXPECT_FALSE(calc->isVisible());
    EXPECT_EQ(j.m->Text(), QStringLiteral("220,00"));
    EXPECT_EQ(c.abre, 1);
    EXPECT_EQ(c.fecha, 1);

    j.m->PressionaBotao();
    ASSERT_TRUE(calc->isVisible());
    calc->Pressiona(Calculadora::Divide);
    calc->Pressiona(Calculadora::Digito0);
    calc->Pressiona(Calculadora::Igual);
    EXPECT_EQ(Mostrado(calc), Calculadora::textoErro());
    calc->Pressiona(Calculadora::Confirma);
    EXPECT_TRUE(calc->isVisible());
    EXPECT_EQ(j.m->Text(), QStringLiteral("220,00"));
    QTest::keyClick(calc, Qt::Key_Escape);
    EXPECT_FALSE(calc->isVisible());
    EXPECT_EQ(c.fecha, 2);
}

TEST_F(FennickGMaskGui, CliqueForaFechaPopupTambemEmDialogoModal)
{
    QDialog dlg;
    auto* l = new QVBoxLayout(&dlg);
    auto* m = new gMask(&dlg);
    auto* outro = new QLineEdit(&dlg);
    l->addWidget(m);
    l->addWidget(outro);
    m->setDataType(2);
    m->setMask(QStringLiteral("99/99/9999"));
    m->setBrowseVisible(1);
    Contador c;
    c.liga(m);
    dlg.setModal(true);
    dlg.show();
    (void)QTest::qWaitForWindowExposed(&dlg);
    m->PressionaBotao();
    frmCalend* cal = PopupAberto();
    ASSERT_TRUE(cal && cal->isVisible());
    // a click inside keeps it open
    QTest::mouseClick(cal, Qt::LeftButton, {}, cal->celula(0, 3).center());
    EXPECT_TRUE(cal->isVisible());
    // a click on the dialog, outside the pop-up, closes it
    QTest::mouseClick(cal, Qt::LeftButton, {}, cal->mapFromGlobal(outro->mapToGlobal(QPoint(3, 3))));
    EXPECT_FALSE(cal->isVisible());
    EXPECT_EQ(c.abre, 1);
    EXPECT_EQ(c.fecha, 1);
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(FennickGMaskGui, ListaDoHospedeiro)
{
    Janela j(0, QString());
    j.m->AddItem(QStringLiteral("Alfa"));
    j.m->AddItem(QStringLiteral("Beta"));
    j.m->AddItem(QStringLiteral("Bravo"));
    EXPECT_EQ(j.m->ListFields(), QStringLiteral("Alfa|Beta|Bravo"));
    EXPECT_EQ(j.m->ListCount(), 3);
    Contador c;
    c.liga(j.m);
    // incremental search: one letter starts at the top, more letters from the chosen entry
    j.digita(QStringLiteral("b"));
    EXPECT_EQ(j.m->Text(), QStringLiteral("Beta"));
    EXPECT_EQ(j.m->ListBoxSearch, QStringLiteral("b"));
    j.digita(QStringLiteral("r"));
    EXPECT_EQ(j.m->Text(), QStringLiteral("Bravo"));
    j.digita(QStringLiteral("x")); // no entry: a list box drops the whole search text
    EXPECT_TRUE(j.m->ListBoxSearch.isEmpty());
    EXPECT_EQ(j.m->Text(), QStringLiteral("Bravo"));
    QTest::keyClick(j.caixa(), Qt::Key_Up);
    EXPECT_EQ(j.m->Text(), QStringLiteral("Beta"));
    EXPECT_EQ(j.m->ListIndex(), 1);
    j.m->RemoveItem(1);
    EXPECT_EQ(j.m->ListFields(), QStringLiteral("Alfa|Bravo"));
    EXPECT_EQ(j.m->Text(), QString());
    // the list opens under the field and a click writes the entry
    j.m->setBrowseVisible(1);
    j.m->PressionaBotao();
    frmCalend* lst = PopupAberto();
    ASSERT_TRUE(lst && lst->isVisible());
    EXPECT_EQ(c.abre, 1);
    QListWidget* lb = lst->lista();
    QTest::mouseClick(lb->viewport(), Qt::LeftButton, {}, lb->visualItemRect(lb->item(1)).center());
    EXPECT_FALSE(lst->isVisible());
    EXPECT_EQ(j.m->Text(), QStringLiteral("Bravo"));
    EXPECT_EQ(c.fecha, 1); // one close event, not two
    // keys move the selection without writing; a click then waits for Enter
    j.m->PressionaBotao();
    ASSERT_TRUE(lst->isVisible());
    QTest::keyClick(lb, Qt::Key_Up);
    EXPECT_EQ(lb->currentRow(), 0);
    EXPECT_EQ(j.m->Text(), QStringLiteral("Bravo"));
    QTest::mouseClick(lb->viewport(), Qt::LeftButton, {}, lb->visualItemRect(lb->item(0)).center());
    EXPECT_TRUE(lst->isVisible());
    EXPECT_EQ(j.m->Text(), QStringLiteral("Bravo"));
    QTest::keyClick(lb, Qt::Key_Return);
    EXPECT_FALSE(lst->isVisible());
    EXPECT_EQ(j.m->Text(), QStringLiteral("Alfa"));
    EXPECT_EQ(j.m->NaoEClick, 0);
    // the next opening takes clicks again
    j.m->PressionaBotao();
    ASSERT_TRUE(lst->isVisible());
    QTest::mouseClick(lb->viewport(), Qt::LeftButton, {}, lb->visualItemRect(lb->item(1)).center());
    EXPECT_FALSE(lst->isVisible());
    EXPECT_EQ(j.m->Text(), QStringLiteral("Bravo"));
    // F4 in the field opens the list as its button does
    const int abertas = c.abre;
    QTest::keyClick(j.caixa(), Qt::Key_F4);
    EXPECT_TRUE(lst->isVisible());
    EXPECT_EQ(c.abre, abertas + 1);
    QTest::keyClick(lb, Qt::Key_Escape);
    EXPECT_FALSE(lst->isVisible());
}

TEST_F(FennickGMaskGui, ApostrofoNaoBuscaNemEscreve)
{
    Janela j(0, QString());
    j.m->setListFields(QStringLiteral("A'b|Cd"));
    j.digita(QStringLiteral("'"));
    EXPECT_EQ(j.m->Text(), QString());
    EXPECT_TRUE(j.m->ListBoxSearch.isEmpty());
}

TEST(FennickLayout, CaptionLampadaEBotao)
{
    using namespace Fennick;
    EntradaLayout e;
    e.SW = 1350; e.SH = 270;
    SaidaLayout s = CalculaLayout(e);
    EXPECT_EQ(s.pic, QRect(0, 0, 1350, 270));
    EXPECT_EQ(s.caixa.topLeft(), QPoint(30, 30)); // 2 pixels inside

    e.temCaption = true; e.Lw = 600; e.Lh = 195; e.SW = 3000; e.SH = 1000;
    s = CalculaLayout(e);
    EXPECT_EQ(s.pic.top(), 195 + 50);
    EXPECT_EQ(s.lab.top(), 0);
    EXPECT_EQ(s.larguraMinima, 600 + s.w0);
    e.botao = true;
    EXPECT_EQ(CalculaLayout(e).larguraMinima, 600 + s.w0 + 255);
    e.botao = false;

    e.alinhamento = 2;
    s = CalculaLayout(e);
    EXPECT_EQ(s.pic.topLeft(), QPoint(650, 0));
    e.alinhamento = 3;
    s = CalculaLayout(e);
    EXPECT_EQ(s.pic.left(), 0);
    EXPECT_EQ(s.lab.left(), s.pic.width() + 50);

    e.alinhamento = 0; e.fillOn = 0;
    s = CalculaLayout(e);
    EXPECT_EQ(s.m, 200);
    EXPECT_EQ(s.pic.left(), 200 + 15);
    EXPECT_EQ(s.lampada.width(), 600 + 400 + 200 + 15);
    e.SW = 1000;
    EXPECT_EQ(CalculaLayout(e).m, 83);

    e = EntradaLayout();
    e.tipo = TipoDeCampo::Spinner; e.orientacao = 1; e.SW = 1500; e.SH = 600;
    s = CalculaLayout(e);
    EXPECT_FALSE(s.scrH.isNull());
    EXPECT_EQ(s.scrH.bottom() + 1 + 30, s.pic.height());
    EXPECT_EQ(s.larguraMinima % 15, 0);
    EXPECT_GE(s.larguraMinima, s.w0 + e.larguraScrV);
}

} // namespace

namespace {

TEST_F(FennickGMaskGui, FecharPorForaOuPeloBrowseVisibleDaUmEventoSo)
{
    Janela j(0, QString());
    j.m->setListFields(QStringLiteral("Um|Dois|Tres"));
    Contador c;
    c.liga(j.m);
    j.m->PressionaBotao();
    frmCalend* lst = PopupAberto();
    ASSERT_TRUE(lst && lst->isVisible());
    QTest::mouseClick(lst, Qt::LeftButton, {}, lst->mapFromGlobal(j.antes->mapToGlobal(QPoint(3, 3))));
    EXPECT_FALSE(lst->isVisible());
    EXPECT_EQ(c.abre, 1);
    EXPECT_EQ(c.fecha, 1);
    EXPECT_TRUE(j.m->Text().isEmpty());

    j.m->PressionaBotao();
    ASSERT_TRUE(lst->isVisible());
    j.m->setBrowseVisible(2);
    EXPECT_FALSE(lst->isVisible());
    EXPECT_EQ(c.fecha, 2);

    Janela n(1, QStringLiteral("999,99"));
    n.m->setBrowseVisible(1);
    Contador cn;
    cn.liga(n.m);
    QTest::keyClick(n.caixa(), Qt::Key_F4);
    frmCalc* calc = frmCalc::existente();
    ASSERT_TRUE(calc && calc->isVisible());
    n.m->setBrowseVisible(0);
    EXPECT_FALSE(calc->isVisible());
    EXPECT_EQ(cn.abre, 1);
    EXPECT_EQ(cn.fecha, 1);
}

TEST_F(FennickGMaskGui, NavegacaoSoNaoAbreNemAvisa)
{
    Janela j(2, QStringLiteral("99/99/9999"));
    j.m->setBrowseVisible(1);
    j.m->setWhatsThisHelpID(-1);
    Contador c;
    c.liga(j.m);
    QTest::mouseClick(j.m->botao(), Qt::LeftButton);
    QTest::keyClick(j.caixa(), Qt::Key_F4);
    EXPECT_EQ(c.botao, 0);
    EXPECT_EQ(c.abre, 0);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(FennickGMaskGui, DesabilitadoPassaOFoco)
{
    Janela j(0, QString());
    j.m->setEnabledControle(false);
    j.antes->setFocus();
    QTest::keyClick(j.antes, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_FALSE(j.m->caixa(0)->hasFocus());
}

} // namespace

namespace {

TEST_F(FennickGMaskGui, AlcaAlargaAListaMasNaoEstreita)
{
    Janela j(0, QString());
    j.m->setListFields(QStringLiteral("Um|Dois|Tres"));
    j.m->PressionaBotao();
    frmCalend* lst = PopupAberto();
    ASSERT_TRUE(lst && lst->isVisible());
    auto* alca = lst->findChild<QLabel*>(QStringLiteral("alcaLista"));
    ASSERT_TRUE(alca && alca->isVisible());
    const int largura = lst->width();
    const QPoint p = alca->rect().center();
    QTest::mousePress(alca, Qt::LeftButton, {}, p);
    QMouseEvent mover(QEvent::MouseMove, QPointF(p + QPoint(40, 0)), alca->mapToGlobal(QPointF(p + QPoint(40, 0))),
                      Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(alca, &mover);
    QTest::mouseRelease(alca, Qt::LeftButton, {}, p + QPoint(40, 0));
    EXPECT_EQ(lst->width(), largura + 40);
    QTest::mousePress(alca, Qt::LeftButton, {}, p);
    QMouseEvent encolher(QEvent::MouseMove, QPointF(p - QPoint(80, 0)), alca->mapToGlobal(QPointF(p - QPoint(80, 0))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(alca, &encolher);
    QTest::mouseRelease(alca, Qt::LeftButton, {}, p);
    EXPECT_EQ(lst->width(), largura + 40);
    QTest::keyClick(lst->lista(), Qt::Key_Escape);
    EXPECT_FALSE(lst->isVisible());
}

} // namespace

namespace {

TEST_F(FennickGMaskGui, LampadaSoComEstiloDePreenchimentoESegueOFoco)
{
    Janela j(0, QString());
    j.m->setCaption(QStringLiteral("Nome"));
    j.m->setShapeBorderColor(Qt::magenta);
    j.m->setFocus();
    QApplication::processEvents();
    // The pixels of the painted control in a colour, as a bounding box (null: none).
    auto pintado = [&](const QColor& cor) {
        const QImage img = j.m->grab().toImage();
        QRect r;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y) == cor)
                    r |= QRect(x, y, 1, 1);
        return r;
    };
    // both fill styles transparent: no lamp, neither its fill nor its border
    EXPECT_TRUE(pintado(j.m->ColorOnFocus()).isNull());
    EXPECT_TRUE(pintado(Qt::magenta).isNull());
    j.m->setFillStyleOnFocus(0);
    QApplication::processEvents();
    ASSERT_FALSE(pintado(j.m->ColorOnFocus()).isNull());
    const QWidget* campo = j.m->findChild<QWidget*>(QStringLiteral("pic"));
    const QLabel* rotulo = j.m->findChild<QLabel*>(QStringLiteral("lab"));
    ASSERT_TRUE(campo && rotulo);
    const QRect geometriaCampo = campo->geometry();
    j.m->setShape(0);
    j.m->setShapeBorderColor(Qt::blue);
    j.m->setCaptionColor(Qt::darkGreen);
    EXPECT_EQ(campo->geometry(), geometriaCampo); // drawing settings move nothing
    const QRect lampada = pintado(j.m->ColorOnFocus());
    ASSERT_FALSE(lampada.isNull());
    // the lamp's strip left of the caption and the field: filled while the control has the
    // focus, see-through (fill style 1) without it
    const QPoint faixa(lampada.left() + 4, lampada.center().y());
    ASSERT_LT(faixa.x(), std::min(rotulo->geometry().left(), geometriaCampo.left()));
    auto cor = [&] { return j.m->grab().toImage().pixelColor(faixa); };
    j.m->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(cor(), j.m->ColorOnFocus());
    j.depois->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(cor(), j.w.palette().color(QPalette::Window));
}

// What a person does with the mouse alone, inside a modal dialog: spin, open each pop-up
// from its button, pick a value in it, and close it by clicking elsewhere in the dialog.
TEST_F(FennickGMaskGui, PessoaUsaOsPopupsComOMouseNumDialogoModal)
{
    QDialog dlg;
    auto* l = new QVBoxLayout(&dlg);
    auto novo = [&](int tipo, const QString& mask, int botao) {
        auto* m = new gMask(&dlg);
        m->setDataType(tipo);
        m->setMask(mask);
        m->setBrowseVisible(botao);
        l->addWidget(m);
        return m;
    };
    gMask* spin = novo(3, QString(), 0);
    gMask* data = novo(2, QStringLiteral("99/99/9999"), 1);
    gMask* num = novo(1, QStringLiteral("9999,99"), 1);
    gMask* lista = novo(0, QString(), 1);
    spin->setMin(0);
    spin->setMax(10);
    spin->setValue(5);
    lista->AddItem(QStringLiteral("Alfa"));
    lista->AddItem(QStringLiteral("Beta"));
    dlg.resize(320, 320);
    dlg.setModal(true);
    dlg.show();
    (void)QTest::qWaitForWindowExposed(&dlg);
    // the pop-ups open under their controls, never over the first one
    auto cliqueFora = [&](QWidget* popup) {
        QTest::mouseClick(popup, Qt::LeftButton, {}, popup->mapFromGlobal(spin->mapToGlobal(QPoint(3, 3))));
    };

    // spinning: the bar's arrows step the value and show it in the box
    auto* barra = spin->findChild<QScrollBar*>(QStringLiteral("scrV"));
    ASSERT_TRUE(barra && barra->isVisible());
    const auto seta = [barra](QStyle::SubControl sc) { return SetaDaBarra(barra, sc); };
    const QPoint mais = seta(QStyle::SC_ScrollBarAddLine), menos = seta(QStyle::SC_ScrollBarSubLine);
    QTest::mouseClick(barra, Qt::LeftButton, {}, mais);
    const QString depoisMais = spin->Text();
    QTest::mouseClick(barra, Qt::LeftButton, {}, menos);
    QTest::mouseClick(barra, Qt::LeftButton, {}, menos);
    EXPECT_NE(depoisMais, QStringLiteral("5"));
    EXPECT_EQ(spin->Text().toInt() + 2, depoisMais.toInt()) << "each arrow moves one step";

    struct Caso {
        gMask* m;
        std::function<QWidget*()> janela;
        std::function<void(QWidget*)> escolhe;
        QString texto;
    };
    const Caso casos[] = {
        {data, [&]() -> QWidget* { return PopupAberto(); },
         [&](QWidget* w) {
             auto* cal = static_cast<frmCalend*>(w);
             QTest::mouseClick(cal, Qt::LeftButton, {}, cal->celula(0, 0).center()); // previous month
             QTest::mouseClick(cal, Qt::LeftButton, {}, cal->celula(0, 6).center()); // and back
             QTest::mouseClick(cal, Qt::LeftButton, {}, cal->celula(4, 3).center()); // a day of week three
         },
         {}},
        {num, [&]() -> QWidget* { return frmCalc::existente(); },
         [&](QWidget* w) {
             auto* calc = static_cast<frmCalc*>(w);
             for (int b : {Calculadora::Digito0 + 5, int(Calculadora::Soma), Calculadora::Digito0 + 7,
                           int(Calculadora::Igual), int(Calculadora::Confirma)})
                 QTest::mouseClick(calc->findChild<QToolButton*>(QStringLiteral("bot%1").arg(b)), Qt::LeftButton);
         },
         QStringLiteral("12,00")},
        {lista, [&]() -> QWidget* { return PopupAberto(); },
         [&](QWidget* w) {
             QListWidget* lb = static_cast<frmCalend*>(w)->lista();
             QTest::mouseClick(lb->viewport(), Qt::LeftButton, {}, lb->visualItemRect(lb->item(1)).center());
         },
         QStringLiteral("Beta")},
    };
    for (const Caso& c : casos) {
        Contador n;
        n.liga(c.m);
        // opened and closed by a click elsewhere in the dialog, the text untouched
        const QString antes = c.m->Text();
        QTest::mouseClick(c.m->botao(), Qt::LeftButton);
        QWidget* popup = c.janela();
        ASSERT_TRUE(popup && popup->isVisible()) << c.m->DataType();
        EXPECT_EQ(QApplication::activePopupWidget(), popup);
        cliqueFora(popup);
        EXPECT_FALSE(popup->isVisible()) << c.m->DataType();
        EXPECT_EQ(c.m->Text(), antes);
        EXPECT_EQ(n.abre, 1);
        EXPECT_EQ(n.fecha, 1);
        // the control's own button, pressed while its pop-up is open, only closes it
        QTest::mouseClick(c.m->botao(), Qt::LeftButton);
        ASSERT_TRUE(popup->isVisible());
        QTest::mouseClick(popup, Qt::LeftButton, {}, popup->mapFromGlobal(c.m->botao()->mapToGlobal(QPoint(2, 2))));
        EXPECT_FALSE(popup->isVisible()) << c.m->DataType();
        EXPECT_EQ(n.abre, 2);
        EXPECT_EQ(n.fecha, 2);
        // opened again, a value picked with the mouse is written and the pop-up goes
        QTest::mouseClick(c.m->botao(), Qt::LeftButton);
        ASSERT_TRUE(popup->isVisible());
        c.escolhe(popup);
        EXPECT_FALSE(popup->isVisible()) << c.m->DataType();
        if (!c.texto.isEmpty())
            EXPECT_EQ(c.m->Text(), c.texto);
        else
            EXPECT_TRUE(data->Value().toDateTime().isValid()) << c.m->Text().toStdString();
        EXPECT_EQ(n.abre, 3);
        EXPECT_EQ(n.fecha, 3);
        EXPECT_TRUE(dlg.isVisible());
    }
}

} // namespace
