/*
 * A picture-and-caption button painted by hand, with its border, pressed shift, hover picture and
 * separators held as plain state. Setters and size, font or show events go through dispoe, which
 * computes the layout and picks a border; PoeBorda is where the border changes afterwards, and
 * paintEvent only reads the result. Real mouse events, keyboard presses and replayed double clicks
 * share aoDescer, aoMover and aoSubir, which change the state first and then emit the signal.
 * Hover of the flat look is shared by the whole process: passoHover raises a button and starts one
 * timer, and AtivaBotao polls the cursor to lower it again.
 */
#include "GBotao.h"

#include "TeclasVirtuais.h"

#include <QtCore/QPointer>
#include <QtGui/QCursor>
#include <QtGui/QFontMetrics>
#include <QtGui/QKeyEvent>
#include <QtGui/QKeySequence>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

namespace {

// Hover state shared by every button of the process. Only the timer owner's timer runs,
// and it watches one button at a time.
struct EstadoCompartilhado
{
    // Written by LePropriedades of whichever button loaded last, so it holds for all buttons at
    // once and not per instance.
    bool modoExecucao = false;
    // The button last raised by hover. Like the other two it is a QPointer, which turns null when
    // the button dies, so the destructor has nothing to unregister.
    QPointer<GBotao> quente;
    // The button whose AtivaBotao the timer calls; it need not be the button that owns the timer.
    QPointer<GBotao> vigiado;
    // The button whose m_timer does the polling. It is the first one loaded in run mode, and
    // passoHover picks another when this is null.
    QPointer<GBotao> dono;
};

// A function-local static is built on first use, so buttons created during static initialization
// still find it ready.
EstadoCompartilhado& compartilhado()
{
    static EstadoCompartilhado estado;
    return estado;
}

// One button as one number, used for press and release. Other buttons, such as the side ones, give
// 0.
short botaoDoMouse(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

// The set of held buttons as a bit sum, used for moves: left and right together give 1 + 2 = 3,
// and 0 means the mouse moves with nothing held, which passoHover requires before raising.
short botoesDoMouse(Qt::MouseButtons b)
{
    return short((b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0));
}

// Modifiers as a bit sum: Shift 1, Ctrl 2, Alt 4, so Ctrl+Alt gives 6.
short shiftDe(Qt::KeyboardModifiers m)
{
    return short((m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0));
}

// Key codes as the hosts of the control know them (the Windows virtual-key numbers).
short codigoDaTecla(const QKeyEvent* e)
{
    return short(TeclasVirtuais::Virtual(e->key(), e->modifiers() & Qt::KeypadModifier));
}

// Values without a case here, among them Default, Icon and Custom, end as the arrow.
// aplicaPonteiro deals with Default and with a Custom that has a picture before calling this.
Qt::CursorShape formaDoPonteiro(GBotao::Ponteiro p)
{
    switch (p) {
    case GBotao::Cross: return Qt::CrossCursor;
    case GBotao::IBeam: return Qt::IBeamCursor;
    case GBotao::Size: case GBotao::SizeAll: return Qt::SizeAllCursor;
    case GBotao::SizeNESW: return Qt::SizeBDiagCursor;
    case GBotao::SizeNS: return Qt::SizeVerCursor;
    case GBotao::SizeNWSE: return Qt::SizeFDiagCursor;
    case GBotao::SizeWE: return Qt::SizeHorCursor;
    case GBotao::UpArrow: return Qt::UpArrowCursor;
    case GBotao::HourGlass: return Qt::WaitCursor;
    case GBotao::NoDrop: return Qt::ForbiddenCursor;
    case GBotao::ArrowHourglass: return Qt::BusyCursor;
    case GBotao::ArrowQuestion: return Qt::WhatsThisCursor;
    default: return Qt::ArrowCursor;
    }
}

} // namespace

// The message follows from the number, so callers can test numero() instead of comparing text.
ErroGBotao::ErroGBotao(Numero numero)
    : std::runtime_error(numero == SoEmProjeto ? "Property can be set only at design time"
                                               : "Property can be set only at run time")
    , m_numero(numero)
{
}

GBotao::GBotao(QWidget* parent)
    : QWidget(parent)
{
    // Without tracking, Qt sends move events only while a button is held, and passoHover would
    // never see a plain hover.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    m_timer.setInterval(200);
    // The slot looks up the watched button at each tick instead of using this, because the running
    // timer may belong to a different button.
    connect(&m_timer, &QTimer::timeout, this, [] {
        if (GBotao* vigiado = compartilhado().vigiado)
            vigiado->AtivaBotao();
    });
    // Loading an empty map gives the defaults and also switches the shared mode to running; a
    // design host must follow with IniciaPropriedades or a load with modoUsuario false.
    LePropriedades({}, true);
}

GBotao::~GBotao() = default;

// Guard for design-time setters. They call it before touching any field, so a throw leaves the
// button unchanged.
void GBotao::exigeProjeto() const
{
    if (compartilhado().modoExecucao)
        throw ErroGBotao(ErroGBotao::SoEmProjeto);
}

// ---- stored properties

void GBotao::LePropriedades(const QVariantMap& p, bool modoUsuario)
{
    // Fields are written directly instead of through the setters, since these would throw in run
    // mode and setValue would emit Click. A missing key gives its default, except Font, which then
    // stays as it was.
    auto& c = compartilhado();
    c.modoExecucao = modoUsuario;
    m_corFundo = p.value(QStringLiteral("BackColor")).value<QColor>();
    m_corTexto = p.value(QStringLiteral("ForeColor")).value<QColor>();
    setEnabled(p.value(QStringLiteral("Enabled"), true).toBool());
    if (p.contains(QStringLiteral("Font")))
        setFont(p.value(QStringLiteral("Font")).value<QFont>());
    m_legenda = p.value(QStringLiteral("Caption")).toString();
    m_ponteiro = Ponteiro(p.value(QStringLiteral("MousePointer"), int(Default)).toInt());
    m_iconeMouse = p.value(QStringLiteral("MouseIcon")).value<QPixmap>();
    m_alinhamento = PosiCaption(p.value(QStringLiteral("CaptionAlign"), int(Center)).toInt());
    m_estilo = EstiloBotao(p.value(QStringLiteral("ButtonStyle"), int(Normal)).toInt());
    m_tipo = TipoBotao(p.value(QStringLiteral("Buttontype"), int(PushButton)).toInt());
    m_deslocamentoLegenda = p.value(QStringLiteral("CaptionOffset"), PolvinMedidas::DeslocamentoLegenda).toInt();
    // Kept in upper case, as setGroupName does, so that the comparison in passoPressao ignores the
    // case of the names.
    m_grupo = p.value(QStringLiteral("GroupName")).toString().toUpper();
    m_valor = p.value(QStringLiteral("Value"), false).toBool();
    m_separadorEsquerdo = p.value(QStringLiteral("LeftSeparator"), false).toBool();
    m_separadorTopo = p.value(QStringLiteral("TopSeparator"), false).toBool();
    m_juncao = JuntaSeparadores(p.value(QStringLiteral("JoinSeparators"), int(JoinNone)).toInt());
    m_mostraFoco = p.value(QStringLiteral("ShowFocus"), true).toBool();
    m_travado = p.value(QStringLiteral("Locked"), false).toBool();
    m_esticar = p.value(QStringLiteral("Stretch"), false).toBool();
    // The order must match the enum Figura, because the index is used as the picture number here
    // and in GravaPropriedades.
    const char* chaves[4] = {"Picture", "PictureDisabled", "PictureDown", "PictureMouseOver"};
    for (int i = 0; i < 4; ++i) {
        const QVariant v = p.value(QLatin1String(chaves[i]));
        // The stored type decides the drawing: a QIcon is marked as not a bitmap and keeps its
        // size, anything else is read as a pixmap and scaled to its box.
        if (v.typeId() == QMetaType::QIcon) {
            defineFigura(Figura(i), v.value<QIcon>());
        } else {
            m_figuras[i].imagem = v.value<QPixmap>();
            m_figuras[i].bitmap = true;
        }
    }
    // A two-state button loaded with Value true must look pressed from the start, without a press
    // having happened.
    m_deslocado = m_tipo == TwoState && m_valor;
    m_borda = BordaPlana; // remembered without painting
    if (modoUsuario && !c.dono)
        c.dono = this;
    m_linhasExternas = m_estilo == Normal;
    aplicaPonteiro();
    aplicaTeclaDeAcesso();
    dispoe();
    update();
}

// Writes only what differs from the defaults, so the keys and default values here must stay equal
// to those in LePropriedades; otherwise an omitted key would come back with another value.
// GroupItem is not stored.
QVariantMap GBotao::GravaPropriedades() const
{
    QVariantMap p;
    auto grava = [&p](const char* chave, const QVariant& valor, const QVariant& padrao) {
        if (valor != padrao)
            p.insert(QLatin1String(chave), valor);
    };
    if (m_corFundo.isValid())
        p.insert(QStringLiteral("BackColor"), m_corFundo);
    if (m_corTexto.isValid())
        p.insert(QStringLiteral("ForeColor"), m_corTexto);
    grava("Enabled", isEnabled(), true);
    // The attribute is set only when a font was given to this widget explicitly; an inherited font
    // is left out, so the button goes on following its parent.
    if (testAttribute(Qt::WA_SetFont))
        p.insert(QStringLiteral("Font"), font());
    grava("Caption", m_legenda, QString());
    grava("MousePointer", int(m_ponteiro), int(Default));
    if (!m_iconeMouse.isNull())
        p.insert(QStringLiteral("MouseIcon"), m_iconeMouse);
    grava("CaptionAlign", int(m_alinhamento), int(Center));
    grava("ButtonStyle", int(m_estilo), int(Normal));
    grava("Buttontype", int(m_tipo), int(PushButton));
    grava("CaptionOffset", m_deslocamentoLegenda, PolvinMedidas::DeslocamentoLegenda);
    grava("GroupName", m_grupo, QString());
    grava("Value", m_valor, false);
    grava("LeftSeparator", m_separadorEsquerdo, false);
    grava("TopSeparator", m_separadorTopo, false);
    grava("JoinSeparators", int(m_juncao), int(JoinNone));
    grava("ShowFocus", m_mostraFoco, true);
    grava("Locked", m_travado, false);
    grava("Stretch", m_esticar, false);
    const char* chaves[4] = {"Picture", "PictureDisabled", "PictureDown", "PictureMouseOver"};
    for (int i = 0; i < 4; ++i) {
        if (!m_figuras[i].existe())
            continue;
        // Saving an icon picture as a QIcon is what lets LePropriedades restore the bitmap flag.
        if (m_figuras[i].bitmap)
            p.insert(QLatin1String(chaves[i]), m_figuras[i].imagem);
        else
            p.insert(QLatin1String(chaves[i]), QIcon(m_figuras[i].imagem));
    }
    return p;
}

void GBotao::IniciaPropriedades()
{
    LePropriedades({}, false);
}

// ---- properties

void GBotao::setBackColor(const QColor& cor)
{
    m_corFundo = cor;
    update();
}

void GBotao::setForeColor(const QColor& cor)
{
    m_corTexto = cor;
    // A disabled caption is painted in the palette's Dark color, so the new color does not show
    // yet; changeEvent repaints when the button is enabled.
    if (isEnabled())
        update();
}

void GBotao::setCaption(const QString& legenda)
{
    m_legenda = legenda;
    aplicaTeclaDeAcesso();
    dispoe();
    update();
}

void GBotao::setMousePointer(Ponteiro ponteiro)
{
    m_ponteiro = ponteiro;
    aplicaPonteiro();
}

void GBotao::setMouseIcon(const QPixmap& icone)
{
    m_iconeMouse = icone;
    aplicaPonteiro();
}

void GBotao::setCaptionAlign(PosiCaption alinhamento)
{
    m_alinhamento = alinhamento;
    dispoe();
    update();
}

void GBotao::setButtonStyle(EstiloBotao estilo)
{
    exigeProjeto();
    m_estilo = estilo;
    // The flat look turns the focus rectangle off, and going back to Normal does not turn it on
    // again.
    if (estilo == Plano)
        m_mostraFoco = false;
    m_linhasExternas = estilo == Normal;
    dispoe();
    update();
}

void GBotao::setButtonType(TipoBotao tipo)
{
    exigeProjeto();
    m_tipo = tipo;
    // The border and the pressed shift have to follow the current value at once. Going back to
    // PushButton drops the value, since dispoe, tiraQuente and AtivaBotao read it to choose a
    // border.
    if (tipo == TwoState) {
        m_deslocado = m_valor;
        PoeBorda(m_valor ? BordaAfundada : BordaElevada);
    } else {
        m_valor = false;
        m_deslocado = false;
    }
}

void GBotao::setCaptionOffset(int twips)
{
    exigeProjeto();
    m_deslocamentoLegenda = twips;
    dispoe();
    update();
}

void GBotao::setGroupName(const QString& grupo)
{
    exigeProjeto();
    m_grupo = grupo.toUpper();
}

void GBotao::setGroupItem(int item)
{
    // The reverse of exigeProjeto: this property is refused while the host is not running.
    if (!compartilhado().modoExecucao)
        throw ErroGBotao(ErroGBotao::SoEmExecucao);
    m_itemGrupo = item;
}

// Emits Click on each call, even when the value does not change, so a Click handler that sets
// Value on its own button calls itself again. It does not release the other buttons of the group;
// only passoPressao does that. On a PushButton the value is stored without changing the look.
void GBotao::setValue(bool valor)
{
    m_valor = valor;
    if (m_tipo == TwoState) {
        m_corFundo = QColor();
        m_deslocado = valor;
        PoeBorda(valor ? BordaAfundada : BordaElevada);
    }
    emit Click();
}

void GBotao::setLeftSeparator(bool ligado)
{
    exigeProjeto();
    m_separadorEsquerdo = ligado;
    dispoe();
    update();
}

void GBotao::setTopSeparator(bool ligado)
{
    exigeProjeto();
    m_separadorTopo = ligado;
    dispoe();
    update();
}

void GBotao::setJoinSeparators(JuntaSeparadores juncao)
{
    exigeProjeto();
    m_juncao = juncao;
    dispoe();
    update();
}

void GBotao::setShowFocus(bool mostra)
{
    exigeProjeto();
    m_mostraFoco = mostra;
    update();
}

void GBotao::setLocked(bool travado)
{
    m_travado = travado;
    // A locked flat button stays raised, because passoHover and the presses ignore it; dispoe
    // makes the same choice for it.
    if (travado && m_estilo == Plano && compartilhado().modoExecucao)
        PoeBorda(BordaElevada);
}

void GBotao::setStretch(bool esticar)
{
    m_esticar = esticar;
    dispoe();
    update();
}

// The picture's size feeds the layout, so the boxes are computed again before the repaint.
void GBotao::defineFigura(Figura i, const QPixmap& imagem, bool bitmap)
{
    m_figuras[i].imagem = imagem;
    m_figuras[i].bitmap = bitmap;
    dispoe();
    update();
}

void GBotao::defineFigura(Figura i, const QIcon& icone)
{
    // An icon keeps the largest size it offers.
    QSize tamanho(PolvinMedidas::Caixa, PolvinMedidas::Caixa);
    // The search starts from the box size, so with several sizes all smaller than the box the box
    // size is asked for. A single size is taken as it is, even when smaller. A null icon clears
    // the picture.
    const QList<QSize> tamanhos = icone.availableSizes();
    for (const QSize& t : tamanhos)
        if (t.width() * t.height() > tamanho.width() * tamanho.height() || tamanhos.size() == 1)
            tamanho = t;
    defineFigura(i, icone.isNull() ? QPixmap() : icone.pixmap(tamanho), false);
}

void GBotao::aplicaPonteiro()
{
    if (m_ponteiro == Default)
        unsetCursor();
    else if (m_ponteiro == Custom && !m_iconeMouse.isNull())
        setCursor(QCursor(m_iconeMouse));
    else
        setCursor(formaDoPonteiro(m_ponteiro));
}

// Releases the old shortcut before grabbing the new one, or the letter of the former caption would
// go on answering. "&Salvar" gives Alt+S; a "&" at the very end gives no key.
void GBotao::aplicaTeclaDeAcesso()
{
    if (m_atalho) {
        releaseShortcut(m_atalho);
        m_atalho = 0;
    }
    // The character after the first "&", when there is one, is the access key.
    const qsizetype e = m_legenda.indexOf(u'&');
    if (e >= 0 && e < m_legenda.size() - 1)
        m_atalho = grabShortcut(QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(m_legenda.at(e + 1).toUpper().unicode()))));
}

// ---- painting and layout

int GBotao::FiguraVisivel() const
{
    if (m_borda == BordaAfundada && m_figuras[ImgDown].existe())
        return ImgDown;
    if (!isEnabled() && m_figuras[ImgDisabled].existe())
        return ImgDisabled;
    if (m_sobreposta && m_figuras[ImgMouseOver].existe())
        return ImgMouseOver;
    if (m_figuras[ImgPicture].existe())
        return ImgPicture;
    return -1;
}

// The pressed shift applies only when the picture on screen is the one passoPressao chose, so a
// different picture appearing meanwhile stays in its place.
QRect GBotao::RetanguloFigura() const
{
    const int i = FiguraVisivel();
    if (i < 0)
        return {};
    QRect r = m_layout.figuras[i];
    if (m_deslocado && i == m_figuraPressionada)
        r.translate(PolvinMedidas::Deslocamento, PolvinMedidas::Deslocamento);
    return r;
}

QRect GBotao::RetanguloLegenda() const
{
    QRect r = m_layout.legenda;
    if (m_deslocado && !r.isNull())
        r.translate(PolvinMedidas::Deslocamento, PolvinMedidas::Deslocamento);
    return r;
}

// Computes the boxes and then the resting border. Until the first showEvent it does nothing, so
// properties can be set in any order before that and are laid out together when the button
// appears.
void GBotao::dispoe()
{
    if (!m_mostrado)
        return;
    Polvin::EntradaLayout e;
    e.controle = size();
    e.faixaEsquerda = m_separadorEsquerdo;
    e.faixaTopo = m_separadorTopo;
    e.deslocamentoLegenda = PolvinMedidas::Pixels(m_deslocamentoLegenda);
    e.alinhamento = m_alinhamento;
    e.esticar = m_esticar;
    for (int i = 0; i < 4; ++i)
        e.figuras[i] = {m_figuras[i].imagem.size(), m_figuras[i].bitmap};
    // Measured with the mnemonic flag, as paintEvent draws it, so the "&" takes no width. An empty
    // caption leaves the default size in the input.
    if (!m_legenda.isEmpty())
        e.legenda = QFontMetrics(font()).size(Qt::TextShowMnemonic, m_legenda);
    m_layout = Polvin::CalculaLayout(e);

    // The order matters: a two-state button that is down stays sunk even in the flat look. Flat
    // applies only when running and unlocked; at design time the flat button is shown raised.
    if (m_tipo == TwoState && m_valor)
        PoeBorda(BordaAfundada);
    else if (m_estilo == Plano && compartilhado().modoExecucao && !m_travado)
        PoeBorda(BordaPlana);
    else
        PoeBorda(BordaElevada);
    // A two-state button goes back to the palette's button face at each layout, so a BackColor set
    // on it does not survive a resize or a caption change.
    if (m_tipo == TwoState)
        m_corFundo = QColor();
}

// Sets the border and keeps the outer lines and the shared hover state in step with it. The side
// effects run even when the border is already the requested one; only the repaint depends on a
// change, so callers that alter anything else call update themselves.
void GBotao::PoeBorda(int Posicao)
{
    auto& c = compartilhado();
    if (Posicao == BordaPlana) {
        m_sobreposta = false;
        // Only the hot button's own flattening ends the hover watch; another button
        // being laid out flat must not strand the hot one raised.
        if (c.quente == this || !c.quente) {
            // The timer to stop is the owner's, which may be another button's.
            if (c.dono)
                c.dono->LigaDeslTimer(false);
            c.vigiado = nullptr;
            c.quente = nullptr;
        }
    } else if (Posicao == BordaAfundada) {
        m_linhasExternas = false;
    } else if (Posicao == BordaElevada) {
        if (m_estilo == Normal)
            m_linhasExternas = true;
        // Puts the button above its siblings, so an overlapping neighbour does not cover the
        // raised edges.
        raise();
    }
    if (Posicao != m_borda) {
        m_borda = Posicao;
        update();
    }
}

// Paints from back to front: face, picture, caption, border, separators, focus. It changes no
// state, so whatever affects the look must be set before update is called.
void GBotao::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    const int W = width();
    const int H = height();
    p.fillRect(rect(), m_corFundo.isValid() ? m_corFundo : pal.color(QPalette::Button));

    const int i = FiguraVisivel();
    if (i >= 0) {
        const QRect r = RetanguloFigura();
        // Bitmaps are scaled to their box; icons are scaled only with Stretch on and enough width
        // for the stretch margin.
        if (m_figuras[i].bitmap || (m_esticar && W > PolvinMedidas::MargemEsticada)) {
            p.drawPixmap(r, m_figuras[i].imagem);
        } else {
            // An icon larger than the box is cut, not scaled.
            p.drawPixmap(r.topLeft(), m_figuras[i].imagem, QRect(QPoint(0, 0), r.size()));
        }
    }

    if (!m_legenda.isEmpty()) {
        p.setFont(font());
        p.setPen(isEnabled() ? (m_corTexto.isValid() ? m_corTexto : pal.color(QPalette::ButtonText))
                             : pal.color(QPalette::Dark));
        p.drawText(RetanguloLegenda(), Qt::TextShowMnemonic | Qt::AlignLeft | Qt::AlignTop, m_legenda);
    }

    // Border lines: top, right, bottom, left.
    const bool normal = m_estilo == Normal;
    // With a separator the border starts one pixel past the strip, leaving the strip outside the
    // button's frame.
    const int sx = m_separadorEsquerdo ? PolvinMedidas::Faixa + 1 : 0;
    const int sy = m_separadorTopo ? PolvinMedidas::Faixa + 1 : 0;
    QColor topoEsquerda, baixoDireita;
    switch (m_borda) {
    case BordaAfundada:
        topoEsquerda = pal.color(normal ? QPalette::Shadow : QPalette::Dark);
        baixoDireita = pal.color(QPalette::Light);
        break;
    case BordaElevada:
        topoEsquerda = pal.color(QPalette::Light);
        baixoDireita = pal.color(QPalette::Dark);
        break;
    default:
        // The flat border is drawn in the button face color, which hides it as long as no
        // BackColor is set.
        topoEsquerda = baixoDireita = pal.color(QPalette::Button);
        break;
    }
    const int largura = normal ? 2 : 1;
    auto linha = [&p](const QColor& cor, int largura, QPoint a, QPoint b) {
        p.setPen(QPen(cor, largura, Qt::SolidLine, Qt::SquareCap));
        p.drawLine(a, b);
    };
    linha(topoEsquerda, largura, {sx, sy}, {W, sy});
    linha(baixoDireita, largura, {W - 1, sy}, {W - 1, H});
    linha(baixoDireita, largura, {sx + 1, H - 1}, {W, H - 1});
    linha(topoEsquerda, largura, {sx, sy}, {sx, H});
    // Drawn after the shaded lines because it covers the outermost pixel of the right and bottom
    // edges.
    if (normal && m_linhasExternas) {
        linha(pal.color(QPalette::WindowText), 1, {W - 1, sy}, {W - 1, H});
        linha(pal.color(QPalette::WindowText), 1, {sx, H - 1}, {W, H - 1});
    }

    // Etched separators, Plano only: a shadow line beside a highlight line.
    if (!normal) {
        const QColor sombra = pal.color(QPalette::Dark);
        const QColor luz = pal.color(QPalette::Light);
        // Offsets are in twips: the shadow line at 60 - 22 = 38, the highlight at 60, and a joined
        // line starts at 22 + 60 = 82, just past the crossing strip's highlight.
        const int escura = PolvinMedidas::Pixels(60 - 22);
        const int clara = PolvinMedidas::Pixels(60);
        const int juncao = PolvinMedidas::Pixels(22 + 60);
        if (m_separadorEsquerdo) {
            // With both separators, JoinHorizontal runs the vertical line from the top edge and
            // starts the horizontal one at 82 twips; JoinVertical does the opposite. With JoinNone
            // each starts after the other's strip.
            int y0 = m_separadorTopo ? PolvinMedidas::Faixa : 0;
            if (m_juncao == JoinHorizontal)
                y0 = 0;
            else if (m_juncao == JoinVertical)
                y0 = m_separadorTopo ? juncao : 0;
            linha(sombra, 1, {escura, y0}, {escura, H});
            linha(luz, 1, {clara, y0}, {clara, H});
        }
        if (m_separadorTopo) {
            int x0 = m_separadorEsquerdo ? PolvinMedidas::Faixa : 0;
            if (m_juncao == JoinHorizontal)
                x0 = m_separadorEsquerdo ? juncao : 0;
            else if (m_juncao == JoinVertical)
                x0 = 0;
            linha(sombra, 1, {x0, escura}, {W, escura});
            linha(luz, 1, {x0, clara}, {W, clara});
        }
    }

    if (m_temFoco && m_mostraFoco && normal && compartilhado().modoExecucao && isEnabled()) {
        const int m = PolvinMedidas::MargemFoco;
        p.setPen(QPen(pal.color(QPalette::ButtonText), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // drawRect with a one-pixel pen covers one pixel more than the width given, hence the - 1.
        // With W = 75 and m = 4 the width is 66, the line ends at 70, and 4 pixels remain on the
        // right.
        p.drawRect(QRect(m, m, W - 2 * m - 1, H - 2 * m - 1));
    }
}

void GBotao::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    dispoe();
}

void GBotao::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Set before dispoe, which returns at once while this is false.
    m_mostrado = true;
    dispoe();
}

void GBotao::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    // A new font changes the caption's size, so the layout is redone; enabling and palette changes
    // only need a repaint.
    if (e->type() == QEvent::FontChange)
        dispoe();
    if (e->type() == QEvent::EnabledChange || e->type() == QEvent::FontChange || e->type() == QEvent::PaletteChange)
        update();
}

void GBotao::Refresh()
{
    update();
}

// ---- hover

void GBotao::LigaDeslTimer(bool Sta)
{
    if (Sta)
        m_timer.start();
    else
        m_timer.stop();
}

// Lowers the button left behind when the mouse goes straight to another one, without waiting for
// the timer. Flattening the hot button also stops the timer and clears the shared pointers through
// PoeBorda.
void GBotao::tiraQuente()
{
    auto& c = compartilhado();
    GBotao* outro = c.quente;
    if (!outro || outro == this)
        return;
    outro->m_sobreposta = false;
    outro->PoeBorda(outro->m_valor ? BordaAfundada : BordaPlana);
    outro->update();
}

// Hover step of each move. Moving over a Normal button, or with a mouse button held, still lowers
// the previous hot button but raises nothing.
void GBotao::passoHover(short botoes)
{
    auto& c = compartilhado();
    if (!c.modoExecucao || m_travado || !isEnabled())
        return;
    // Must come before c.quente is replaced: afterwards the old button could no longer be found
    // and would stay raised.
    tiraQuente();
    if (botoes != 0 || m_estilo != Plano)
        return;
    // A two-state button that is down stays sunk under the mouse; it becomes the hot one without
    // being raised.
    const bool abaixado = m_tipo == TwoState && m_valor;
    if (m_borda != BordaElevada && !abaixado) {
        PoeBorda(BordaElevada);
        if (m_figuras[ImgMouseOver].existe()) {
            m_sobreposta = true;
            update();
        }
    }
    if (abaixado && m_corFundo.isValid()) {
        m_corFundo = QColor();
        PoeBorda(BordaAfundada);
        update();
    }
    c.quente = this;
    c.vigiado = this;
    // A timer owner that went away with its form is replaced, so hover keeps working.
    if (!c.dono)
        c.dono = this;
    c.dono->LigaDeslTimer(true);
}

// Compares the global cursor position with the button's rectangle instead of relying on a leave
// event. While the cursor is inside nothing changes; outside, the button returns to its resting
// border.
void GBotao::AtivaBotao()
{
    const QPoint cursor = QCursor::pos();
    const QPoint origem = mapToGlobal(QPoint(0, 0));
    if (cursor.x() >= origem.x() && cursor.x() <= origem.x() + width()
        && cursor.y() >= origem.y() && cursor.y() <= origem.y() + height())
        return;
    if (m_tipo == PushButton && m_borda == BordaElevada) {
        GBotao* quente = compartilhado().quente;
        (quente ? quente : this)->PoeBorda(BordaPlana);
        m_sobreposta = false;
        update();
    } else {
        // Reached by two-state buttons and by push buttons not raised at the moment; one that is
        // down goes back to sunk, not flat.
        m_corFundo = QColor();
        PoeBorda(m_valor ? BordaAfundada : BordaPlana);
        update();
    }
}

// Clears the hover state of the whole process, not just this button's. The next passoHover over a
// flat button names a new timer owner, so hover works again in forms still open.
void GBotao::Finaliza()
{
    auto& c = compartilhado();
    if (!c.modoExecucao)
        return;
    if (c.dono)
        c.dono->LigaDeslTimer(false);
    c.dono = nullptr;
    c.quente = nullptr;
    c.vigiado = nullptr;
}

// Qt takes the focus from a widget that is disabled, and enabling it again does not give the focus
// back.
void GBotao::TiraFoco()
{
    setEnabled(false);
    setEnabled(true);
}

// ---- mouse

bool GBotao::naFaixa(float x, float y) const
{
    return (m_separadorEsquerdo && x < PolvinMedidas::Faixa) || (m_separadorTopo && y < PolvinMedidas::Faixa);
}

// Changes the look and the value for a press; the signals are left to aoDescer. A locked button
// returns here unchanged, yet aoDescer still emits MouseDown.
void GBotao::passoPressao(short botao)
{
    if (m_travado || !isEnabled())
        return;
    // In a group the button already down cannot be released by pressing it; it goes up when
    // another one is pressed.
    if (m_tipo == TwoState && !m_grupo.isEmpty() && m_valor)
        return;
    if (botao == 1) {
        // Chooses which picture moves with the press, in the order in which FiguraVisivel would
        // show them on a sunk, enabled button.
        if (m_figuras[ImgDown].existe())
            m_figuraPressionada = ImgDown;
        else if (m_figuras[ImgMouseOver].existe() && m_estilo == Plano)
            m_figuraPressionada = ImgMouseOver;
        else
            m_figuraPressionada = ImgPicture;
        m_deslocado = !(m_deslocado || (m_tipo == TwoState && m_valor));
    }
    if (m_tipo == TwoState) {
        m_valor = !m_valor;
        m_deslocado = m_valor; // a two-state button looks pressed exactly while it is down
        m_corFundo = QColor();
        if (!m_valor) {
            PoeBorda(BordaElevada);
        } else {
            if (!m_grupo.isEmpty()) {
                // Marks this button while the others are released. setValue emits their Click, and
                // a handler may press another button of the group; the nonzero mark keeps that
                // nested search from releasing this one.
                m_itemGrupo = 1;
                // The search covers the whole window, so a group may span several containers. Each
                // button released emits its own Click, before this button's MouseDown.
                for (GBotao* outro : window()->findChildren<GBotao*>()) {
                    if (outro != this && outro->m_tipo == TwoState && outro->m_grupo == m_grupo
                        && outro->m_itemGrupo == 0 && outro->m_valor)
                        outro->setValue(false);
                }
                m_itemGrupo = 0;
            }
            PoeBorda(BordaAfundada);
        }
    } else {
        PoeBorda(BordaAfundada);
    }
    update();
}

// Only push buttons spring back; a two-state button took its final look on the press. A flat one
// goes flat even under the mouse, and the next move raises it again.
void GBotao::passoSoltura(short botao)
{
    if (m_travado || !isEnabled() || m_tipo != PushButton)
        return;
    if (botao == 1)
        m_deslocado = false;
    PoeBorda(m_estilo == Plano ? BordaPlana : BordaElevada);
    update();
}

void GBotao::aoDescer(const ArgumentosMouse& m)
{
    if (!isEnabled() || naFaixa(m.x, m.y))
        return;
    // Kept for mouseDoubleClickEvent, which replays it. The state is updated before the signal, so
    // a MouseDown handler already reads the new Value.
    m_ultimaDescida = m;
    passoPressao(m.botao);
    emit MouseDown(m.botao, m.shift, m.x, m.y);
}

void GBotao::aoMover(const ArgumentosMouse& m)
{
    if (!isEnabled() || naFaixa(m.x, m.y))
        return;
    passoHover(m.botao);
    emit MouseMove(m.botao, m.shift, m.x, m.y);
}

void GBotao::aoSubir(const ArgumentosMouse& m)
{
    if (!isEnabled() || naFaixa(m.x, m.y))
        return;
    passoSoltura(m.botao);
    emit MouseUp(m.botao, m.shift, m.x, m.y);
}

void GBotao::mousePressEvent(QMouseEvent* e)
{
    const QPointF pos = e->position();
    // Remembered for the release: a press begun on the strip must not count as a click when the
    // button is let go over the face.
    m_pressaoNaFaixa = naFaixa(float(pos.x()), float(pos.y()));
    aoDescer({botaoDoMouse(e->button()), shiftDe(e->modifiers()), float(pos.x()), float(pos.y())});
}

void GBotao::mouseMoveEvent(QMouseEvent* e)
{
    const QPointF pos = e->position();
    // Moves pass the whole set of held buttons, while press and release pass only the one that
    // changed.
    aoMover({botoesDoMouse(e->buttons()), shiftDe(e->modifiers()), float(pos.x()), float(pos.y())});
}

void GBotao::mouseReleaseEvent(QMouseEvent* e)
{
    const QPointF pos = e->position();
    const short botao = botaoDoMouse(e->button());
    // MouseUp goes out before Click, and its handler may disable the button, which is why
    // isEnabled is asked again before Click.
    aoSubir({botao, shiftDe(e->modifiers()), float(pos.x()), float(pos.y())});
    // A click is a left press and release on the control; the separator strip takes none,
    // and the release that ends a double click was already answered.
    const bool clique = botao == 1 && rect().contains(pos.toPoint()) && !m_pressaoNaFaixa && !m_aposDuploClique;
    m_aposDuploClique = false;
    if (clique && isEnabled())
        emit Click();
}

void GBotao::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (!isEnabled())
        return;
    const QPointF pos = e->position();
    m_pressaoNaFaixa = naFaixa(float(pos.x()), float(pos.y()));
    if (m_pressaoNaFaixa || e->button() != Qt::LeftButton)
        return;
    // The double click replays the remembered press and a release, and clicks once more.
    const ArgumentosMouse descida = m_ultimaDescida;
    aoDescer(descida);
    aoSubir(descida);
    // Qt still sends the release that ends the double click. This flag keeps it from giving
    // another Click, so the whole gesture gives two.
    m_aposDuploClique = true;
    emit Click();
}

// ---- keys and focus

void GBotao::keyPressEvent(QKeyEvent* e)
{
    if (!isEnabled())
        return;
    const short codigo = codigoDaTecla(e);
    // Space and Enter press a Normal button like the mouse, once until released.
    if (m_estilo == Normal && (codigo == 32 || codigo == 13) && !m_teclaPressionada) {
        // Set before the press so that auto-repeat, which sends the key again and again, sinks the
        // button once. KeyDown is still emitted for each repeat.
        m_teclaPressionada = true;
        aoDescer({1, 0, 0, 0});
    }
    emit KeyDown(codigo, shiftDe(e->modifiers()));
    if (!e->text().isEmpty())
        emit KeyPress(short(e->text().at(0).unicode()));
}

void GBotao::keyReleaseEvent(QKeyEvent* e)
{
    // Auto-repeat also sends releases while the key is held; answering them would click
    // repeatedly.
    if (!isEnabled() || e->isAutoRepeat())
        return;
    const short codigo = codigoDaTecla(e);
    if (m_teclaPressionada && (codigo == 32 || codigo == 13)) {
        // The Click comes on the release of the key, as with the mouse, and goes out after MouseUp
        // and before KeyUp.
        m_teclaPressionada = false;
        aoSubir({1, 0, 0, 0});
        emit Click();
    }
    emit KeyUp(codigo, shiftDe(e->modifiers()));
}

void GBotao::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    if (!isEnabled()) {
        TiraFoco();
        return;
    }
    m_temFoco = true;
    update();
}

void GBotao::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    m_temFoco = false;
    update();
}

// The access key grabbed in aplicaTeclaDeAcesso arrives here as a Shortcut event. It only moves
// the focus to the button and does not click it.
bool GBotao::event(QEvent* e)
{
    if (e->type() == QEvent::Shortcut) {
        setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    return QWidget::event(e);
}
