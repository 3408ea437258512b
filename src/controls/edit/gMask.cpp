#include "gMask.h"

#include "Layout.h"
#include "ModFennick.h"
#include "MotorEdicao.h"
#include "Teclas.h"
#include "frmCalc.h"
#include "frmCalend.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QClipboard>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

using namespace modFennick;
using Fennick::TextoDoValor;

namespace {

constexpr int Tpp = 15; // twips per pixel at the usual screen density

int px(int twips) { return int(std::lround(twips / double(Tpp))); }
QRect px(const QRect& r) { return QRect(px(r.x()), px(r.y()), px(r.width()), px(r.height())); }

QColor CorSistema(QPalette::ColorRole r) { return QApplication::palette().color(r); }

} // namespace

// The field box: draws the frame and, for Boolean and Option, the check or option glyph.
class CampoMascara : public QWidget {
public:
    explicit CampoMascara(gMask* dono) : QWidget(dono), m_dono(dono) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const bool boolOpt = m_dono->tipo() == TipoDeCampo::Boolean || m_dono->tipo() == TipoDeCampo::Option;
        if (!boolOpt)
            p.fillRect(rect(), m_dono->BackColor());
        const int PW = width(), PH = height(), q = 1;
        auto linha = [&](int x1, int y1, int x2, int y2, const QColor& c) { p.setPen(c); p.drawLine(x1, y1, x2, y2); };
        const QColor sombra = CorSistema(QPalette::Mid), luz = CorSistema(QPalette::Light);
        const QColor escuro = CorSistema(QPalette::Shadow), claro = CorSistema(QPalette::Midlight);
        if (boolOpt) {
            m_dono->pintaGlifo(p, rect());
            return;
        }
        if (m_dono->Appearance() == 1) {
            linha(0, PH, 0, 0, sombra);
            linha(0, 0, PW - q, 0, sombra);
            linha(PW - q, 0, PW - q, PH - q, luz);
            linha(PW - q, PH - q, 0, PH - q, luz);
            linha(q, PH - 2 * q, q, q, escuro);
            linha(q, q, PW - 2 * q, q, escuro);
            linha(PW - 2 * q, q, PW - 2 * q, PH - 2 * q, claro);
            linha(PW - 2 * q, PH - 2 * q, q, PH - 2 * q, claro);
        } else if (m_dono->BorderStyle() == 1) {
            linha(0, PH, 0, 0, escuro);
            linha(0, 0, PW - q, 0, escuro);
            linha(PW - q, 0, PW - q, PH - q, escuro);
            linha(PW - q, PH - q, 0, PH - q, escuro);
        }
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (m_dono->tipo() == TipoDeCampo::Boolean || m_dono->tipo() == TipoDeCampo::Option) {
            m_dono->setFocus(Qt::MouseFocusReason);
            m_dono->alterna();
            e->accept();
            return;
        }
        QWidget::mousePressEvent(e);
    }

private:
    gMask* m_dono;
};

// ---------------------------------------------------------------- creation

gMask::gMask(QWidget* parent) : QWidget(parent)
{
    LeRegional();
    atualizandoGrupo() = false;
    m_backColor = CorSistema(QPalette::Base);
    m_foreColor = CorSistema(QPalette::Text);
    m_shapeBorderColor = CorSistema(QPalette::WindowText);
    m_captionColor = CorSistema(QPalette::ButtonText);

    m_pic = new CampoMascara(this);
    m_pic->setObjectName(QStringLiteral("pic"));
    m_txt0 = new QLineEdit(m_pic);
    m_txt1 = new QLineEdit(m_pic);
    m_txt1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_txt2 = new QPlainTextEdit(m_pic);
    m_txt2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    for (QLineEdit* t : {m_txt0, m_txt1}) {
        t->setFrame(false);
        t->setMaxLength(32767);
        t->setContextMenuPolicy(Qt::NoContextMenu); // typing goes through the mask only
        t->setDragEnabled(false);
        t->setAcceptDrops(false);
    }
    m_txt2->setFrameShape(QFrame::NoFrame);
    m_txt2->setTabChangesFocus(true); // Tab leaves the memo as it leaves every other box
    m_txt2->setContextMenuPolicy(Qt::NoContextMenu);
    m_txt2->setAcceptDrops(false);
    for (int i = 0; i < 3; ++i) {
        QWidget* c = caixa(i);
        c->installEventFilter(this);
        c->setObjectName(QStringLiteral("txt%1").arg(i));
        c->hide();
    }
    m_txt2->viewport()->installEventFilter(this);
    // moves are told with no button held too
    for (QWidget* w : {static_cast<QWidget*>(m_txt0), static_cast<QWidget*>(m_txt1), m_txt2->viewport(),
                       static_cast<QWidget*>(m_pic), static_cast<QWidget*>(this)})
        w->setMouseTracking(true);
    connect(m_txt0, &QLineEdit::textChanged, this, [this] { mudouTexto(0); });
    connect(m_txt1, &QLineEdit::textChanged, this, [this] { mudouTexto(1); });
    connect(m_txt2, &QPlainTextEdit::textChanged, this, [this] { mudouTexto(2); });

    m_scrV = new QScrollBar(Qt::Vertical, m_pic);
    m_scrH = new QScrollBar(Qt::Horizontal, m_pic);
    m_scrV->setObjectName(QStringLiteral("scrV"));
    m_scrH->setObjectName(QStringLiteral("scrH"));
    for (QScrollBar* b : {m_scrV, m_scrH}) {
        b->setSingleStep(1);
        b->setPageStep(10);
        b->setFocusPolicy(Qt::NoFocus);
        b->hide();
        connect(b, &QScrollBar::valueChanged, this, [this](int v) { barraMudou(v); });
        connect(b, &QAbstractSlider::actionTriggered, this, [this, b](int acao) { inverteAcaoBarra(b, acao); });
    }
    defineFaixaBarras();
    m_bot = new QToolButton(m_pic);
    m_bot->setObjectName(QStringLiteral("bot"));
    m_bot->setFocusPolicy(Qt::NoFocus);
    m_bot->hide();
    connect(m_bot, &QToolButton::clicked, this, [this] { PressionaBotao(); });

    m_lab = new QLabel(this);
    m_lab->setObjectName(QStringLiteral("lab"));
    m_lab->hide();
    m_lab->installEventFilter(this);
    m_lab->setMouseTracking(true);

    setFocusPolicy(Qt::StrongFocus);
    escolheCaixa();
    configuraBotaoEBarras();
}

gMask::~gMask()
{
    if (controleDono() == this)
        defineControleDono(nullptr);
    if (m_calend) {
        m_calend->desligaDono();
        delete m_calend;
    }
    if (m_calcAberto && frmCalc::existente())
        frmCalc::existente()->hide();
}

QWidget* gMask::caixa(int i) const
{
    switch (i) {
    case 0: return m_txt0;
    case 1: return m_txt1;
    default: return m_txt2;
    }
}

bool gMask::somenteNavegacao() const { return m_travado || m_helpId == -1; }

// ---------------------------------------------------------------- simple properties

void gMask::compila()
{
    const MascaraCompilada c = Mascara::Compila(m_mask, m_tipo, m_listFields);
    if (!m_listFields.isEmpty())
        m_mask.clear();
    m_comp = c;
    if (c.maxLength >= 0)
        m_maxLength = c.maxLength;
}

void gMask::setMask(const QString& v)
{
    m_mask = v;
    compila();
    notifica("Mask");
}

void gMask::setDataType(int v)
{
    m_tipo = TipoDeCampo(std::clamp(v, 0, 6));
    configuraBotaoEBarras();
    m_multiLine = m_tipo == TipoDeCampo::Memo;
    compila();
    escolheCaixa();
    relayout();
    notifica("DataType");
}

void gMask::setSelectOnFocus(bool v)
{
    m_selectOnFocus = v;
    escolheCaixa();
    relayout();
    notifica("SelectOnFocus");
}

void gMask::setMultiLine(bool v)
{
    m_multiLine = v;
    escolheCaixa();
    relayout();
    notifica("MultiLine");
}

void gMask::escolheCaixa()
{
    const bool boolOpt = m_tipo == TipoDeCampo::Boolean || m_tipo == TipoDeCampo::Option;
    if (ComLstExt())
        m_ativa = 0;
    else {
        switch (m_tipo) {
        case TipoDeCampo::Character: m_ativa = m_multiLine ? 2 : 0; break;
        case TipoDeCampo::Memo: m_ativa = 2; break;
        case TipoDeCampo::Numeric:
        case TipoDeCampo::Spinner: m_ativa = m_listFields.isEmpty() ? 1 : 0; break;
        default: m_ativa = 0;
        }
    }
    for (int i = 0; i < 3; ++i)
        caixa(i)->setVisible(!boolOpt && i == m_ativa);
    if (boolOpt) {
        setFocusProxy(nullptr);
        setFocusPolicy(Qt::StrongFocus);
    } else {
        setFocusProxy(caixa(m_ativa));
        setFocusPolicy(Qt::StrongFocus);
    }
    m_pic->update();
}

void gMask::configuraBotaoEBarras()
{
    if (m_tipo == TipoDeCampo::Boolean || m_tipo == TipoDeCampo::Option)
        m_browse = 0;
    if (m_browse == 0)
        m_bot->hide();
    else {
        m_bot->setText(m_browse == 2 ? QStringLiteral("...") : QString());
        m_bot->setArrowType(m_browse == 1 ? Qt::DownArrow : Qt::NoArrow);
        m_bot->setVisible(true);
        m_bot->setEnabled(!m_travado && m_habilitado);
    }
    if (m_tipo != TipoDeCampo::Spinner) {
        m_scrV->hide();
        m_scrH->hide();
    } else {
        QScrollBar* vis = m_orientacao == 1 ? m_scrH : m_scrV;
        QScrollBar* outra = m_orientacao == 1 ? m_scrV : m_scrH;
        outra->hide();
        vis->show();
        vis->setEnabled(!m_travado && m_habilitado);
    }
}

void gMask::setBrowseVisible(int v)
{
    m_browse = v;
    configuraBotaoEBarras();
    if (m_calendAberto && m_calend)
        m_calend->Descarrega(this);
    if (m_calcAberto && frmCalc::existente())
        frmCalc::existente()->Descarrega(this);
    relayout();
    notifica("BrowseVisible");
}

void gMask::setOrientation(int v)
{
    m_orientacao = v;
    configuraBotaoEBarras();
    relayout();
    notifica("Orientation");
}

void gMask::setColorNoFocus(const QColor& c)
{
    m_corNo = c;
    update();
    notifica("ColorNoFocus");
}

void gMask::setFillStyleOnFocus(int v)
{
    m_fillOn = v;
    relayout();
    notifica("FillStyleOnFocus");
}

void gMask::setFillStyleNoFocus(int v)
{
    m_fillNo = v;
    relayout();
    notifica("FillStyleNoFocus");
}

void gMask::setEnabledControle(bool v)
{
    m_habilitado = v;
    for (int i = 0; i < 3; ++i)
        caixa(i)->setEnabled(v);
    m_lab->setEnabled(v);
    configuraBotaoEBarras();
    update();
    notifica("Enabled");
}

void gMask::setLocked(bool v)
{
    m_travado = v;
    m_txt0->setReadOnly(v || m_textoFixo);
    m_txt1->setReadOnly(v || m_textoFixo);
    m_txt2->setReadOnly(v || m_textoFixo);
    configuraBotaoEBarras();
    notifica("Locked");
}

void gMask::setTextoFixo(bool v)
{
    m_textoFixo = v;
    m_txt0->setReadOnly(m_travado || v);
    m_txt1->setReadOnly(m_travado || v);
    m_txt2->setReadOnly(m_travado || v);
}

void gMask::setBackColor(const QColor& c)
{
    m_backColor = c;
    for (int i = 0; i < 3; ++i) {
        QPalette p = caixa(i)->palette();
        p.setColor(QPalette::Base, c);
        caixa(i)->setPalette(p);
    }
    relayout();
    notifica("BackColor");
}

void gMask::setForeColor(const QColor& c)
{
    m_foreColor = c;
    for (int i = 0; i < 3; ++i) {
        QPalette p = caixa(i)->palette();
        p.setColor(QPalette::Text, c);
        caixa(i)->setPalette(p);
    }
    notifica("ForeColor");
}

void gMask::setPasswordChar(const QString& v)
{
    m_passwordChar = v.left(1);
    for (QLineEdit* t : {m_txt0, m_txt1})
        t->setEchoMode(m_passwordChar.isEmpty() ? QLineEdit::Normal : QLineEdit::Password);
    notifica("PasswordChar");
}

int gMask::LargeChange() const { return m_scrH->pageStep(); }
int gMask::SmallChange() const { return m_scrH->singleStep(); }

void gMask::setLargeChange(int v)
{
    if (v > 0) {
        m_scrV->setPageStep(v);
        m_scrH->setPageStep(v);
    }
    notifica("LargeChange");
}

void gMask::setSmallChange(int v)
{
    if (v > 0) {
        m_scrV->setSingleStep(v);
        m_scrH->setSingleStep(v);
    }
    notifica("SmallChange");
}

void gMask::setMin(int v)
{
    const bool antes = m_atualizando;
    m_atualizando = true;
    m_min = v;
    defineFaixaBarras();
    m_atualizando = antes;
    notifica("Min");
}

void gMask::setMax(int v)
{
    const bool antes = m_atualizando;
    m_atualizando = true;
    m_max = v;
    defineFaixaBarras();
    m_atualizando = antes;
    notifica("Max");
}

void gMask::defineFaixaBarras()
{
    for (QScrollBar* b : {m_scrV, m_scrH}) {
        // A bar whose top (left) end holds the larger value is drawn and wheeled the other
        // way; its arrows and page steps are turned in inverteAcaoBarra.
        const bool invertida = (b == m_scrV) == (m_min > m_max);
        b->setRange(std::min(m_min, m_max), std::max(m_min, m_max));
        b->setInvertedAppearance(invertida);
        b->setInvertedControls(invertida);
    }
}

void gMask::inverteAcaoBarra(QScrollBar* b, int acao)
{
    if ((b == m_scrV) != (m_min > m_max))
        return;
    // The up (left) arrow steps towards the larger value that end holds, the other arrow
    // and the page steps alike; the value itself is not applied yet.
    const int v = b->value();
    switch (acao) {
    case QAbstractSlider::SliderSingleStepAdd: b->setSliderPosition(v - b->singleStep()); break;
    case QAbstractSlider::SliderSingleStepSub: b->setSliderPosition(v + b->singleStep()); break;
    case QAbstractSlider::SliderPageStepAdd: b->setSliderPosition(v - b->pageStep()); break;
    case QAbstractSlider::SliderPageStepSub: b->setSliderPosition(v + b->pageStep()); break;
    case QAbstractSlider::SliderToMinimum: b->setSliderPosition(b->maximum()); break;
    case QAbstractSlider::SliderToMaximum: b->setSliderPosition(b->minimum()); break;
    default: break;
    }
}

void gMask::setCaptionColor(const QColor& c)
{
    m_captionColor = c;
    QPalette p = m_lab->palette();
    p.setColor(QPalette::WindowText, c);
    m_lab->setPalette(p);
    notifica("CaptionColor");
}

QFont gMask::CaptionFont() const { return m_lab->font(); }

void gMask::setCaptionFont(const QFont& f)
{
    m_lab->setFont(f);
    relayout();
    notifica("CaptionFont");
}

void gMask::setFonte(const QFont& f)
{
    setFont(f);
    for (int i = 0; i < 3; ++i)
        caixa(i)->setFont(f);
    relayout();
    notifica("Font");
}

void gMask::setCaption(const QString& v)
{
    m_caption = v;
    m_lab->setText(v);
    m_lab->adjustSize();
    relayout();
    update();
    notifica("Caption");
}

namespace {
// The mouse events' Button and Shift: left 1, right 2, middle 4; Shift 1, Ctrl 2, Alt 4.
// A press or release names its button, a move the buttons held.
int BotaoDoEvento(const QMouseEvent* m)
{
    const Qt::MouseButtons b = m->type() == QEvent::MouseMove ? m->buttons() : Qt::MouseButtons(m->button());
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

int ShiftDoEvento(const QMouseEvent* m)
{
    const Qt::KeyboardModifiers k = m->modifiers();
    return (k & Qt::ShiftModifier ? 1 : 0) | (k & Qt::ControlModifier ? 2 : 0) | (k & Qt::AltModifier ? 4 : 0);
}
} // namespace

void gMask::setMousePointer(int v)
{
    m_mousePointer = v;
    static const Qt::CursorShape formas[] = {Qt::ArrowCursor, Qt::ArrowCursor, Qt::CrossCursor, Qt::IBeamCursor,
        Qt::ArrowCursor, Qt::SizeAllCursor, Qt::SizeBDiagCursor, Qt::SizeVerCursor, Qt::SizeFDiagCursor,
        Qt::SizeHorCursor, Qt::UpArrowCursor, Qt::WaitCursor, Qt::ForbiddenCursor, Qt::BusyCursor,
        Qt::WhatsThisCursor, Qt::SizeAllCursor};
    if (v == int(Ponteiro::Custom))
        setCursor(m_mouseIcon.isNull() ? QCursor(Qt::ArrowCursor) : QCursor(m_mouseIcon));
    else if (v >= 0 && v < int(std::size(formas)))
        setCursor(formas[v]);
    notifica("MousePointer");
}

void gMask::setMouseIcon(const QPixmap& icone)
{
    m_mouseIcon = icone;
    if (m_mousePointer == int(Ponteiro::Custom))
        setCursor(m_mouseIcon.isNull() ? QCursor(Qt::ArrowCursor) : QCursor(m_mouseIcon));
    notifica("MouseIcon");
}

// ---------------------------------------------------------------- layout and drawing

void gMask::relayout()
{
    if (!m_dispostoOk)
        return;
    Fennick::EntradaLayout e;
    e.SW = width() * Tpp;
    e.SH = height() * Tpp;
    e.temCaption = !m_caption.isEmpty();
    const QSize lab = m_lab->sizeHint();
    e.Lw = e.temCaption ? lab.width() * Tpp : 0;
    e.Lh = e.temCaption ? lab.height() * Tpp : 0;
    e.off = m_captionOffset;
    e.alinhamento = m_alinhamento;
    e.fillOn = m_fillOn;
    e.fillNo = m_fillNo;
    e.bordaShapePx = m_shapeBorderWidth;
    e.tipo = m_tipo;
    e.botao = m_browse > 0;
    e.orientacao = m_orientacao;
    e.larguraScrV = m_scrV->sizeHint().width() * Tpp;
    e.alturaScrH = m_scrH->sizeHint().height() * Tpp;
    e.aparencia = m_aparencia;
    e.borda = m_borda;
    const QFontMetrics fm(font());
    e.h0Texto = fm.height() * Tpp;
    e.w0Texto = fm.horizontalAdvance(QLatin1Char('0')) * Tpp;
    e.tpp = Tpp;
    const Fennick::SaidaLayout s = Fennick::CalculaLayout(e);

    setMinimumSize(px(s.larguraMinima), px(s.alturaMinima));
    if (width() < px(s.larguraMinima) || height() < px(s.alturaMinima)) {
        resize(std::max(width(), px(s.larguraMinima)), std::max(height(), px(s.alturaMinima)));
        return; // the resize lays the control out again
    }
    m_pic->setGeometry(px(s.pic));
    m_lab->setVisible(e.temCaption);
    if (e.temCaption) {
        m_lab->setGeometry(px(s.lab));
        m_lab->raise();
    }
    m_rectLampada = s.framed ? px(s.lampada) : QRect();
    const QRect cx = px(s.caixa);
    for (int i = 0; i < 3; ++i)
        caixa(i)->setGeometry(cx);
    if (m_browse > 0)
        m_bot->setGeometry(px(s.bot));
    if (!s.scrV.isNull())
        m_scrV->setGeometry(px(s.scrV));
    if (!s.scrH.isNull())
        m_scrH->setGeometry(px(s.scrH));
    m_pic->update();
    update();
}

void gMask::resizeEvent(QResizeEvent*) { relayout(); }

void gMask::showEvent(QShowEvent*)
{
    if (!m_dispostoOk) {
        escolheCaixa();
        m_dispostoOk = true;
        relayout();
    }
}

void gMask::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int estilo = m_lampadaComFoco ? m_fillOn : m_fillNo;
    if (!m_rectLampada.isNull()) {
        const QColor cor = m_lampadaComFoco ? m_corOn : m_corNo;
        static const Qt::BrushStyle pinceis[] = {Qt::SolidPattern, Qt::NoBrush, Qt::HorPattern, Qt::VerPattern,
            Qt::BDiagPattern, Qt::FDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        p.setBrush(QBrush(cor, pinceis[std::clamp(estilo, 0, 7)]));
        static const Qt::PenStyle canetas[] = {Qt::NoPen, Qt::SolidLine, Qt::DashLine, Qt::DotLine,
            Qt::DashDotLine, Qt::DashDotDotLine, Qt::SolidLine};
        p.setPen(QPen(m_shapeBorderColor, m_shapeBorderWidth, canetas[std::clamp(m_shapeBorderStyle, 0, 6)]));
        QRect r = m_rectLampada.adjusted(0, 0, -1, -1);
        if (m_shape == 1 || m_shape == 3 || m_shape == 5) {
            const int lado = std::min(r.width(), r.height());
            r = QRect(r.center().x() - lado / 2, r.center().y() - lado / 2, lado, lado);
        }
        if (m_shape == 2 || m_shape == 3)
            p.drawEllipse(r);
        else if (m_shape == 4 || m_shape == 5)
            p.drawRoundedRect(r, 4, 4);
        else
            p.drawRect(r);
    }
    const bool boolOpt = m_tipo == TipoDeCampo::Boolean || m_tipo == TipoDeCampo::Option;
    if (boolOpt && hasFocus() && m_habilitado && m_lab->isVisible()) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(m_lab->geometry().adjusted(-1, -1, 1, 0));
    }
}

void gMask::pintaGlifo(QPainter& p, const QRect& r)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QRect q = r.adjusted(0, 0, -1, -1);
    p.setPen(palette().color(m_habilitado ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.setBrush(m_backColor);
    if (m_tipo == TipoDeCampo::Boolean) {
        p.drawRect(q);
        if (m_valueChk != 0) {
            QPainterPath v;
            v.moveTo(q.left() + q.width() * 0.2, q.top() + q.height() * 0.5);
            v.lineTo(q.left() + q.width() * 0.42, q.top() + q.height() * 0.75);
            v.lineTo(q.left() + q.width() * 0.8, q.top() + q.height() * 0.25);
            p.setPen(QPen(p.pen().color(), 2));
            p.setBrush(Qt::NoBrush);
            p.drawPath(v);
        }
    } else {
        p.drawEllipse(q);
        const bool escolhido = m_index < 0 || m_index == m_valueChk;
        if (escolhido) {
            p.setBrush(p.pen().color());
            p.drawEllipse(q.adjusted(q.width() / 4, q.height() / 4, -q.width() / 4, -q.height() / 4));
        }
    }
}

// ---------------------------------------------------------------- text and value

QString gMask::textoCaixa(int i) const
{
    if (i == 0) return m_txt0->text();
    if (i == 1) return m_txt1->text();
    return m_txt2->toPlainText();
}

void gMask::setTextoCaixa(int i, const QString& t)
{
    if (textoCaixa(i) == t)
        return;
    if (i == 0) m_txt0->setText(t);
    else if (i == 1) m_txt1->setText(t);
    else m_txt2->setPlainText(t);
}

void gMask::aplicaTextoCaixas(const QString& t)
{
    // the inactive boxes follow silently; the active one raises Change
    const bool antes = m_atualizando;
    m_atualizando = true;
    for (int i = 0; i < 3; ++i)
        if (i != m_ativa)
            setTextoCaixa(i, t);
    m_atualizando = antes;
    setTextoCaixa(m_ativa, t);
}

QString gMask::Text() const { return textoCaixa(m_ativa); }

// The number a text shown as the overflow marker stands for. The marker given back as the
// text stands for no number (it would read as 0): the one it stood for stays when it is the
// text already shown, otherwise there is none (Null).
QVariant gMask::valorDoEstouro(const QString& dado, const QString& formatado, const QVariant& numero) const
{
    if (!Mascara::numerico(m_tipo) || !Mascara::Estourou(formatado))
        return QVariant();
    if (!Mascara::Estourou(dado))
        return numero;
    return formatado == Text() ? m_valorEstouro : QVariant();
}

void gMask::setText(const QString& t)
{
    const int nao = NaoEClick;
    const bool antes = m_atualizando;
    if (nao != 0)
        m_atualizando = true;
    if (!t.isEmpty()) {
        const QString formatado = FormatText(t);
        m_valorEstouro = valorDoEstouro(t, formatado, QVariant(LeNumero(t)));
        aplicaTextoCaixas(formatado);
    } else {
        aplicaTextoCaixas(QString());
        gValueAtual = QVariant();
    }
    if (nao != 0) {
        m_atualizando = antes;
        if (nao != -2)
            return;
    }
    notifica("Text");
    notifica("Value");
}

QString gMask::FormatText(const QString& St) const
{
    return ::FormatText(St, m_mask, m_tipo, m_stuff, m_listFields);
}

QVariant gMask::FieldValue(const QString& St, TipoDeCampo Tp, const QString& MA, const QString& LstCp) const
{
    return ::FieldValue(St, Tp, MA, LstCp);
}

QString gMask::FormatField(const QVariant& New_Value, const QString& MA, TipoDeCampo Tp, const QString& LstCp) const
{
    return ::FormatField(New_Value, MA, Tp, LstCp);
}

QVariant gMask::Value() const
{
    if (ComLstExt()) {
        if (gValueAtual.isValid())
            return gValueAtual;
        switch (m_tipo) {
        case TipoDeCampo::Character:
        case TipoDeCampo::Memo: return QString();
        case TipoDeCampo::Date: return QVariant();
        case TipoDeCampo::Boolean: return false;
        default: return QVariant::fromValue<qint16>(0);
        }
    }
    const QString t = Text();
    switch (m_tipo) {
    case TipoDeCampo::Numeric:
        if (!m_listFields.isEmpty() && m_modoUsuario)
            return QVariant::fromValue<qint16>(qint16(m_listIndex));
        if (Mascara::Estourou(t))
            return m_valorEstouro; // the number behind the marker, unchanged
        return ValorNumerico(t);
    case TipoDeCampo::Spinner:
        return ValorNumerico(t);
    case TipoDeCampo::Date: {
        if (t.isEmpty() || !TextoParaData(t).isValid())
            return m_modoUsuario ? QVariant() : QVariant(QString());
        const QDateTime d = TextoParaData(FormataData(t, Mascara::MascaraData(m_mask)));
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case TipoDeCampo::Boolean:
        return m_valueChk != 0;
    case TipoDeCampo::Option:
        return QVariant::fromValue<qint16>(qint16(m_valueChk));
    default:
        if (m_modoUsuario && !m_listFields.isEmpty()) {
            auto* self = const_cast<gMask*>(this);
            const int nao = self->NaoEClick;
            self->NaoEClick = 1;
            QString alvo = t;
            alvo.replace(SepLista(), QStringLiteral("\t"));
            self->m_listIndex = int(m_itens.indexOf(alvo));
            self->NaoEClick = nao;
        }
        return t;
    }
}

static bool EhNumero(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Int: case QMetaType::UInt:
    case QMetaType::Long: case QMetaType::LongLong: case QMetaType::ULongLong: case QMetaType::Float:
    case QMetaType::Double: return true;
    default: return false;
    }
}

void gMask::setValue(const QVariant& v)
{
    if (ComLstExt() && m_modoUsuario) {
        gValueAtual = v;
        const bool antes = m_atualizando;
        m_atualizando = true;
        aplicaTextoCaixas(SelecionaItem(v));
        m_atualizando = antes;
        notifica("Value");
        return;
    }
    const bool nulo = !v.isValid() || v.isNull();
    if (nulo && (m_tipo == TipoDeCampo::Character || m_tipo == TipoDeCampo::Memo || m_tipo == TipoDeCampo::Numeric ||
                 m_tipo == TipoDeCampo::Date)) {
        aplicaTextoCaixas(QString()); // Null shows as an empty box
        notifica("Value");
        return;
    }
    switch (m_tipo) {
    case TipoDeCampo::Spinner: {
        bool ok = false;
        const double d = v.metaType().id() == QMetaType::QString ? LeNumero(Fennick::NumeroNaFormaRegional(v.toString()))
                                                                 : v.toDouble(&ok);
        const long long n = std::llround(d);
        if (n >= std::min(m_min, m_max) && n <= std::max(m_min, m_max)) {
            const bool antes = m_atualizando;
            m_atualizando = true;
            m_scrV->setValue(int(n));
            m_scrH->setValue(int(n));
            barraMudou(int(n));
            m_atualizando = antes;
        }
        break;
    }
    case TipoDeCampo::Date:
        if (v.metaType().id() == QMetaType::QDateTime || v.metaType().id() == QMetaType::QDate)
            aplicaTextoCaixas(FormataData(v.toDateTime(), Mascara::MascaraData(m_mask)));
        else
            aplicaTextoCaixas(FormataData(TextoDoValor(v).trimmed(), Mascara::MascaraData(m_mask)));
        break;
    case TipoDeCampo::Boolean: {
        const bool novo = v.metaType().id() == QMetaType::QString ? LeNumero(v.toString()) != 0 || v.toString() == QLatin1String("True")
                                                                   : v.toBool();
        if (novo != (m_valueChk != 0)) {
            m_valueChk = novo ? -1 : 0;
            m_pic->update();
            update();
            emit Click();
            emit Change();
        }
        break;
    }
    case TipoDeCampo::Option: {
        const int novo = int(std::llround(v.toDouble()));
        if (novo != m_valueChk) {
            if (!atualizandoGrupo()) {
                atualizandoGrupo() = true;
                QWidget* janela = window();
                const auto membros = janela->findChildren<gMask*>(objectName());
                for (gMask* g : membros)
                    if (g->m_tipo == TipoDeCampo::Option && !objectName().isEmpty())
                        g->setValue(novo);
                m_valueChk = novo;
                atualizandoGrupo() = false;
                m_pic->update();
                emit Click();
                emit Change();
            } else {
                m_valueChk = novo;
                m_pic->update();
            }
        }
        break;
    }
    default:
        if (!(m_modoUsuario && !m_listFields.isEmpty()) || (!EhNumero(v) && m_tipo != TipoDeCampo::Numeric)) {
            // a number given as text in the "." form keeps its magnitude under a decimal comma
            const QString texto = Mascara::numerico(m_tipo) && v.metaType().id() == QMetaType::QString
                                      ? Fennick::NumeroNaFormaRegional(TextoDoValor(v)) : TextoDoValor(v);
            const QString formatado = FormatText(texto);
            m_valorEstouro = valorDoEstouro(texto, formatado, QVariant(EhNumero(v) ? v.toDouble() : LeNumero(texto)));
            aplicaTextoCaixas(formatado);
        } else {
            const int i = int(std::llround(v.toDouble()));
            if (i >= 0 && i < m_itens.size()) {
                m_listIndex = i;
                aplicaTextoCaixas(QString(m_itens.at(i)).replace(QLatin1Char('\t'), SepLista()));
            }
        }
    }
    notifica("Value");
}

QString gMask::SelText() const
{
    if (m_ativa == 2)
        return m_txt2->textCursor().selectedText();
    return static_cast<QLineEdit*>(caixa(m_ativa))->selectedText();
}

int gMask::SelStart() const
{
    if (m_ativa == 2)
        return m_txt2->textCursor().selectionStart();
    auto* t = static_cast<QLineEdit*>(caixa(m_ativa));
    return t->hasSelectedText() ? t->selectionStart() : t->cursorPosition();
}

int gMask::SelLength() const
{
    if (m_ativa == 2) {
        const QTextCursor c = m_txt2->textCursor();
        return c.selectionEnd() - c.selectionStart();
    }
    return int(static_cast<QLineEdit*>(caixa(m_ativa))->selectedText().size());
}

void gMask::setSelText(const QString& v)
{
    if (!m_modoUsuario)
        return; // cannot be set at design time
    if (m_ativa == 2)
        m_txt2->textCursor().insertText(v);
    else
        static_cast<QLineEdit*>(caixa(m_ativa))->insert(v);
    notifica("SelText");
}

void gMask::setSelStart(int v)
{
    if (!m_modoUsuario)
        return;
    if (m_ativa == 2) {
        QTextCursor c = m_txt2->textCursor();
        c.setPosition(std::clamp(v, 0, int(m_txt2->toPlainText().size())));
        m_txt2->setTextCursor(c);
    } else
        static_cast<QLineEdit*>(caixa(m_ativa))->setCursorPosition(v);
    notifica("SelStart");
}

void gMask::setSelLength(int v)
{
    if (!m_modoUsuario)
        return;
    const int ini = SelStart();
    if (m_ativa == 2) {
        QTextCursor c = m_txt2->textCursor();
        c.setPosition(ini);
        c.setPosition(std::clamp(ini + v, 0, int(m_txt2->toPlainText().size())), QTextCursor::KeepAnchor);
        m_txt2->setTextCursor(c);
    } else
        static_cast<QLineEdit*>(caixa(m_ativa))->setSelection(ini, v);
    notifica("SelLength");
}

// ---------------------------------------------------------------- keyboard and mouse

bool gMask::eventFilter(QObject* o, QEvent* e)
{
    int indice = -1;
    for (int i = 0; i < 3; ++i)
        if (o == caixa(i) || (i == 2 && o == m_txt2->viewport()))
            indice = i;
    if (o == m_lab) {
        if (e->type() == QEvent::MouseButtonPress && (m_tipo == TipoDeCampo::Boolean || m_tipo == TipoDeCampo::Option)) {
            setFocus(Qt::MouseFocusReason);
            alterna();
            return true;
        }
        return false;
    }
    if (indice < 0)
        return QWidget::eventFilter(o, e);
    switch (e->type()) {
    case QEvent::KeyPress: {
        if (o != caixa(indice))
            return false;
        bool consumir = false;
        trataTecla(indice, static_cast<QKeyEvent*>(e), consumir);
        return consumir;
    }
    case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(e);
        int codigo = CodigoTecla(k), shift = EstadoShift(k);
        emit KeyUp(codigo, shift);
        return false;
    }
    case QEvent::FocusIn: {
        if (o != caixa(indice))
            return false;
        if (!m_comFoco)
            entrouControle();
        if (m_selectOnFocus && indice != 2) {
            auto* t = static_cast<QLineEdit*>(caixa(indice));
            QTimer::singleShot(0, t, [t] { t->selectAll(); });
        }
        return false;
    }
    case QEvent::FocusOut: {
        if (o != caixa(indice))
            return false;
        auto* f = static_cast<QFocusEvent*>(e);
        if (m_modoUsuario && m_formatLostFocus && indice == m_ativa && f->reason() != Qt::PopupFocusReason) {
            const QString formatado = FormatText(textoCaixa(indice));
            if (formatado != textoCaixa(indice))
                setTextoCaixa(indice, formatado);
        }
        QTimer::singleShot(0, this, [this] {
            QWidget* f = QApplication::focusWidget();
            if (m_comFoco && !(f && (f == this || isAncestorOf(f))) && !popupAberto())
                saiuControle();
        });
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(e);
        const QPointF p = static_cast<QWidget*>(o)->mapTo(this, m->position().toPoint());
        const int shift = ShiftDoEvento(m);
        const int botao = BotaoDoEvento(m);
        if (e->type() == QEvent::MouseButtonPress) {
            ListBoxSearch.clear();
            emit MouseDown(botao, shift, p.x(), p.y());
        } else if (e->type() == QEvent::MouseButtonRelease) {
            emit MouseUp(botao, shift, p.x(), p.y());
            emit Click();
        } else {
            emit MouseMove(botao, shift, p.x(), p.y());
            // the caption does nothing with a move: told once, not again by the control
            return o == m_lab;
        }
        return false;
    }
    default:
        return false;
    }
}

void gMask::trataTecla(int indice, QKeyEvent* e, bool& consumir)
{
    const int k = e->key();
    if ((k == Qt::Key_Tab || k == Qt::Key_Backtab) && !(e->modifiers() & Qt::ControlModifier)) {
        consumir = false; // the focus chain moves on
        return;
    }
    int KeyCode = CodigoTecla(e);
    const int Shift = EstadoShift(e);
    const int codigoOriginal = KeyCode;
    if (KeyCode != 0)
        keyDownCaixa(KeyCode, Shift);
    // as with the platform's own boxes, a key the key-down step dropped still types its character
    int KeyAscii = CodigoCaractere(e);
    if (KeyAscii != 0) {
        ProcuraLetra(indice, KeyAscii);
        consumir = KeyAscii == 0 || KeyCode == 0;
        return;
    }
    // Delete and the arrows were answered in the key-down step; navigation keys reach the box
    consumir = KeyCode == 0 || (indice != 2 && (codigoOriginal == 46 || codigoOriginal == 38 || codigoOriginal == 40));
}

void gMask::keyDownCaixa(int& KeyCode, int Shift)
{
    const bool nav = somenteNavegacao();
    if (nav && !(KeyCode == 13 || (KeyCode >= 33 && KeyCode <= 40) || KeyCode == 115)) {
        KeyCode = 0;
        return;
    }
    emit KeyDown(KeyCode, Shift);
    if (KeyCode == 0)
        return;
    if (m_listFields.isEmpty() || m_travado || !m_habilitado || nav) {
        int r = KeyCode;
        switch (KeyCode) {
        case 115:
            if (m_browse != 0)
                PressionaBotao();
            KeyCode = 0;
            break;
        case 46: aplicaMotor(MotorEdicao::Delete, KeyCode, r); KeyCode = r; break;
        case 38: aplicaMotor(MotorEdicao::Acima, KeyCode, r); KeyCode = r; break;
        case 40: aplicaMotor(MotorEdicao::Abaixo, KeyCode, r); KeyCode = r; break;
        case 9:
            if (Shift == 2)
                KeyCode = 0;
            break;
        default: break;
        }
        return;
    }
    teclaLista(KeyCode);
    if (!(KeyCode == 13 || KeyCode == 37 || KeyCode == 39))
        KeyCode = 0;
}

void gMask::aplicaMotor(int codigo, int tecla, int& retorno)
{
    CaixaTexto cx;
    cx.texto = textoCaixa(m_ativa);
    cx.selStart = SelStart();
    cx.selLength = SelLength();
    ContextoMotor ctx;
    ctx.maxLength = m_ativa == 2 ? 0 : m_maxLength;
    ctx.memo = m_ativa == 2;
    ctx.somenteNavegacao = somenteNavegacao();
    ctx.desabilitado = !m_habilitado;
    if (codigo == 22)
        ctx.areaTransferencia = QApplication::clipboard()->text();
    const QString antes = cx.texto;
    const ResultadoMotor r = MotorEdicao::Executa(codigo, tecla, cx, m_comp, m_tipo, ctx);
    retorno = r.tecla;
    if (r.copiar) {
        QApplication::clipboard()->clear();
        QApplication::clipboard()->setText(r.copiado);
    }
    if (r.bip)
        QApplication::beep();
    if (r.mover != ResultadoMotor::Nenhum) {
        moveFoco(r.mover == ResultadoMotor::Proximo);
        return;
    }
    if (ctx.memo) {
        if (codigo == 22) {
            // pasted as typed: in the case the template asks for
            const QString colado = m_comp.maiusculas   ? ctx.areaTransferencia.toUpper()
                                   : m_comp.minusculas ? ctx.areaTransferencia.toLower()
                                                       : ctx.areaTransferencia;
            m_txt2->textCursor().insertText(colado);
        }
        return;
    }
    if (cx.texto != antes)
        setTextoCaixa(m_ativa, cx.texto);
    if (m_ativa != 2) {
        auto* t = static_cast<QLineEdit*>(caixa(m_ativa));
        t->deselect();
        t->setCursorPosition(cx.selStart);
    }
}

void gMask::moveFoco(bool proximo)
{
    // the focus moves along the host window's tab order, as Tab and Shift+Tab move it
    focusNextPrevChild(proximo);
}

void gMask::ProcuraLetra(int Index, int& KeyAscii)
{
    const bool encaminhado = Index == -11;
    if (encaminhado)
        Index = m_ativa;
    if (somenteNavegacao() && KeyAscii != 13) {
        KeyAscii = 0;
        return;
    }
    if (!encaminhado) {
        emit KeyPress(KeyAscii);
        if (KeyAscii == 0)
            return;
    }
    if (m_listFields.isEmpty()) {
        if (encaminhado)
            return;
        int r = 0;
        aplicaMotor(KeyAscii, KeyAscii, r);
        KeyAscii = r;
        return;
    }
    // a list: the letters search it
    if (KeyAscii != 39 && KeyAscii != 8 && KeyAscii != 13 && KeyAscii >= 32) {
        gMask* anterior = controleDono();
        if (!encaminhado)
            defineControleDono(this);
        const QString textoAntes = Text();
        const int indiceAntes = m_listIndex;
        ListBoxSearch = buscaIncremental(ListBoxSearch + QChar(KeyAscii), encaminhado);
        if (encaminhado) {
            if (m_calend)
                m_calend->MostraBusca(ListBoxSearch);
        } else {
            defineControleDono(modFennick::popupAberto() ? anterior : nullptr);
            if ((ComLstExt() && Text() != textoAntes) || (!ComLstExt() && m_listIndex != indiceAntes)) {
                emit Click();
                emit Change();
            }
        }
    }
    if (encaminhado)
        return;
    if (KeyAscii == 13)
        moveFoco(true);
    KeyAscii = 0;
}

void gMask::keyPressEvent(QKeyEvent* e)
{
    // the control itself holds the focus only as a Boolean or Option
    if (m_tipo != TipoDeCampo::Boolean && m_tipo != TipoDeCampo::Option) {
        e->ignore();
        return;
    }
    int KeyCode = CodigoTecla(e), Shift = EstadoShift(e);
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) {
        if (Shift & 2)
            return;
        QWidget::keyPressEvent(e);
        return;
    }
    emit KeyDown(KeyCode, Shift);
    if (KeyCode == 38) { moveFoco(false); return; }
    if (KeyCode == 40) { moveFoco(true); return; }
    // The character is handled on its own, whatever the host did with the key's code.
    int KeyAscii = CodigoCaractere(e);
    if (KeyAscii == 0)
        return;
    emit KeyPress(KeyAscii);
    if (KeyAscii == 13)
        moveFoco(true);
    else if (KeyAscii == 32)
        alterna();
}

void gMask::mousePressEvent(QMouseEvent* e)
{
    if (m_tipo == TipoDeCampo::Boolean || m_tipo == TipoDeCampo::Option)
        alterna();
    emit MouseDown(BotaoDoEvento(e), ShiftDoEvento(e), e->position().x(), e->position().y());
}

void gMask::mouseReleaseEvent(QMouseEvent* e)
{
    emit MouseUp(BotaoDoEvento(e), ShiftDoEvento(e), e->position().x(), e->position().y());
}

void gMask::mouseMoveEvent(QMouseEvent* e)
{
    emit MouseMove(BotaoDoEvento(e), ShiftDoEvento(e), e->position().x(), e->position().y());
}

void gMask::focusInEvent(QFocusEvent* e)
{
    if (!m_comFoco)
        entrouControle();
    update();
    QWidget::focusInEvent(e);
}

void gMask::focusOutEvent(QFocusEvent* e)
{
    if (m_comFoco && !popupAberto())
        saiuControle();
    update();
    QWidget::focusOutEvent(e);
}

void gMask::alterna()
{
    if (!m_habilitado || somenteNavegacao())
        return;
    if (m_tipo == TipoDeCampo::Boolean)
        setValue(m_valueChk == 0);
    else if (m_tipo == TipoDeCampo::Option && m_index >= 0)
        setValue(m_index);
}

void gMask::entrouControle()
{
    m_comFoco = true;
    if (ListBoxSearch.startsWith(QChar(0xFF)))
        ListBoxSearch.remove(0, 1);
    else
        ListBoxSearch.clear();
    m_lampadaComFoco = true;
    update();
    if (!m_habilitado)
        QTimer::singleShot(0, this, [this] { moveFoco(true); });
}

void gMask::saiuControle()
{
    m_comFoco = false;
    m_lampadaComFoco = false;
    update();
}

void gMask::mudouTexto(int indice)
{
    if (m_atualizando)
        return;
    // an emptied box is no number: the spinner keeps its value
    if (m_tipo == TipoDeCampo::Spinner && m_modoUsuario && indice == m_ativa && !textoCaixa(indice).trimmed().isEmpty()) {
        const double d = LeNumero(textoCaixa(indice));
        const int lo = std::min(m_min, m_max), hi = std::max(m_min, m_max);
        if (d >= lo && d <= hi && d >= -32768 && d <= 32767) {
            const bool antes = m_atualizando;
            m_atualizando = true;
            m_scrV->setValue(int(std::lround(d)));
            m_scrH->setValue(int(std::lround(d)));
            m_atualizando = antes;
        } else if (d > lo) {
            const bool antes = m_atualizando;
            m_atualizando = true;
            setTextoCaixa(indice, FormatText(QString::number(m_scrH->value())));
            if (indice != 2)
                static_cast<QLineEdit*>(caixa(indice))->end(false);
            m_atualizando = antes;
        }
    }
    if (indice == m_ativa)
        emit Change();
    notifica("Value");
}

void gMask::barraMudou(int valor)
{
    if (m_travado || somenteNavegacao() || m_sincronizandoBarras)
        return;
    const bool antes = m_atualizando;
    m_sincronizandoBarras = true; // the other bar follows without handling its change again
    m_scrV->setValue(valor);
    m_scrH->setValue(valor);
    m_sincronizandoBarras = false;
    // the new position shows in the text; a user's spin raises Change through it
    if (m_modoUsuario)
        aplicaTextoCaixas(FormatText(QString::number(valor)));
    if (!antes && isVisible())
        caixa(m_ativa)->setFocus();
}

// ---------------------------------------------------------------- stored properties

namespace {
struct Chave {
    const char* nome;
    QVariant padrao;
};
} // namespace

QVariantMap gMask::SalvaPropriedades() const
{
    const QColor capPadrao = CorSistema(QPalette::ButtonText);
    const QVariantMap v{
        {"LargeChange", LargeChange()}, {"DataType", DataType()}, {"Enabled", m_habilitado},
        {"MousePointer", m_mousePointer}, {"Min", m_min}, {"Max", m_max}, {"SmallChange", SmallChange()},
        {"Value", m_scrH->value()}, {"Orientation", m_orientacao}, {"Appearance", m_aparencia},
        {"BorderStyle", m_borda}, {"Mask", m_mask}, {"BoundColumn", m_boundColumn}, {"ListFields", m_listFields},
        {"StuffChar", m_stuff}, {"BrowseVisible", m_browse}, {"MultiLine", m_multiLine},
        {"SelectOnFocus", m_selectOnFocus}, {"CaptionOffSet", m_captionOffset}, {"ValueChk", m_valueChk},
        {"ColorOnFocus", m_corOn}, {"Caption", m_caption}, {"CaptionColor", m_captionColor},
        {"CaptionFont", m_lab->font()}, {"ColorNoFocus", m_corNo}, {"Alignment", m_alinhamento},
        {"Shape", m_shape}, {"ShapeBorderColor", m_shapeBorderColor}, {"ShapeBorderWidth", m_shapeBorderWidth},
        {"ShapeBorderStyle", m_shapeBorderStyle}, {"FillStyleOnFocus", m_fillOn}, {"FillStyleNoFocus", m_fillNo},
        {"BookMark", m_bookMark}, {"Font", font()}, {"BackColor", m_backColor}, {"ForeColor", m_foreColor},
        {"PasswordChar", m_passwordChar}, {"MaxLength", m_maxLength}, {"Locked", m_travado}, {"Text", Text()},
        {"LinkTimeOut", m_linkTimeOut}};
    const QVariantMap padroes{
        {"LargeChange", 10}, {"DataType", 0}, {"Enabled", true}, {"MousePointer", 0}, {"Min", 0}, {"Max", 32767},
        {"SmallChange", 1}, {"Value", 0}, {"Orientation", 0}, {"Appearance", 1}, {"BorderStyle", 1},
        {"Mask", QString()}, {"BoundColumn", QString()}, {"ListFields", QString()}, {"StuffChar", QString()},
        {"BrowseVisible", 0}, {"MultiLine", false}, {"SelectOnFocus", true}, {"CaptionOffSet", 50},
        {"ValueChk", 0}, {"ColorOnFocus", QColor(0, 255, 0)}, {"Caption", QString()}, {"CaptionColor", capPadrao},
        {"CaptionFont", QApplication::font()}, {"ColorNoFocus", QColor(255, 0, 0)}, {"Alignment", 0},
        {"Shape", 2}, {"ShapeBorderColor", capPadrao}, {"ShapeBorderWidth", 1}, {"ShapeBorderStyle", 1},
        {"FillStyleOnFocus", 1}, {"FillStyleNoFocus", 1}, {"BookMark", QVariant()}, {"Font", QApplication::font()},
        {"BackColor", CorSistema(QPalette::Base)}, {"ForeColor", CorSistema(QPalette::Text)},
        {"PasswordChar", QString()}, {"MaxLength", 0}, {"Locked", false}, {"Text", QString()}, {"LinkTimeOut", 50}};
    QVariantMap r;
    if (!m_mouseIcon.isNull())
        r.insert(QStringLiteral("MouseIcon"), m_mouseIcon);
    for (auto it = v.cbegin(); it != v.cend(); ++it) {
        const QVariant p = padroes.value(it.key());
        const bool igual = (!p.isValid() && (!it.value().isValid() || it.value().toString().isEmpty())) || it.value() == p;
        if (!igual)
            r.insert(it.key(), it.value());
    }
    return r;
}

void gMask::CarregaPropriedades(const QVariantMap& p, bool modoUsuario)
{
    m_modoUsuario = modoUsuario;
    m_formatLostFocus = true;
    const bool antes = m_atualizando;
    auto val = [&](const char* k, const QVariant& padrao) { return p.contains(QLatin1String(k)) ? p.value(QLatin1String(k)) : padrao; };
    m_atualizando = true;
    setLargeChange(val("LargeChange", 10).toInt());
    m_atualizando = antes;
    m_tipo = TipoDeCampo(std::clamp(val("DataType", 0).toInt(), 0, 6));
    m_habilitado = val("Enabled", true).toBool();
    setMousePointer(val("MousePointer", 0).toInt());
    setMouseIcon(val("MouseIcon", QPixmap()).value<QPixmap>());
    m_atualizando = true;
    setMin(val("Min", 0).toInt());
    setMax(val("Max", 32767).toInt());
    setSmallChange(val("SmallChange", 1).toInt());
    m_scrV->setValue(val("Value", 0).toInt());
    m_scrH->setValue(val("Value", 0).toInt());
    m_atualizando = antes;
    m_orientacao = val("Orientation", 0).toInt();
    m_aparencia = val("Appearance", 1).toInt();
    m_borda = val("BorderStyle", 1).toInt();
    m_mask = val("Mask", QString()).toString();
    m_boundColumn = val("BoundColumn", QString()).toString();
    m_listFields = val("ListFields", QString()).toString();
    m_stuff = val("StuffChar", QString()).toString();
    m_browse = val("BrowseVisible", 0).toInt();
    m_multiLine = val("MultiLine", false).toBool();
    m_selectOnFocus = val("SelectOnFocus", true).toBool();
    m_captionOffset = val("CaptionOffSet", 50).toInt();
    m_valueChk = val("ValueChk", 0).toInt();
    m_corOn = val("ColorOnFocus", QColor(0, 255, 0)).value<QColor>();
    m_caption = val("Caption", QString()).toString();
    m_lab->setText(m_caption);
    setCaptionColor(val("CaptionColor", CorSistema(QPalette::ButtonText)).value<QColor>());
    if (p.contains(QStringLiteral("CaptionFont")))
        m_lab->setFont(p.value(QStringLiteral("CaptionFont")).value<QFont>());
    m_lab->adjustSize();
    m_corNo = val("ColorNoFocus", QColor(255, 0, 0)).value<QColor>();
    m_alinhamento = val("Alignment", 0).toInt();
    m_shape = val("Shape", 2).toInt();
    m_shapeBorderColor = val("ShapeBorderColor", CorSistema(QPalette::WindowText)).value<QColor>();
    m_shapeBorderWidth = val("ShapeBorderWidth", 1).toInt();
    m_shapeBorderStyle = val("ShapeBorderStyle", 1).toInt();
    m_fillOn = val("FillStyleOnFocus", 1).toInt();
    m_fillNo = val("FillStyleNoFocus", 1).toInt();
    m_bookMark = val("BookMark", QVariant());
    if (p.contains(QStringLiteral("Font")))
        setFonte(p.value(QStringLiteral("Font")).value<QFont>());
    setBackColor(val("BackColor", CorSistema(QPalette::Base)).value<QColor>());
    setForeColor(val("ForeColor", CorSistema(QPalette::Text)).value<QColor>());
    setPasswordChar(val("PasswordChar", QString()).toString());
    m_maxLength = val("MaxLength", 0).toInt();
    m_travado = val("Locked", false).toBool();
    for (int i = 0; i < 3; ++i) {
        caixa(i)->setEnabled(m_habilitado);
        if (i < 2) static_cast<QLineEdit*>(caixa(i))->setReadOnly(m_travado || m_textoFixo);
    }
    m_txt2->setReadOnly(m_travado || m_textoFixo);
    // a stored text is shown exactly as stored while the host runs
    const QString texto = val("Text", QString()).toString();
    m_atualizando = true;
    for (int i = 0; i < 3; ++i)
        setTextoCaixa(i, (modoUsuario || texto.isEmpty()) ? texto : FormatText(texto));
    m_atualizando = antes;
    m_linkTimeOut = val("LinkTimeOut", 50).toInt();
    m_lab->setEnabled(m_habilitado);
    compila();
    configuraBotaoEBarras();
    gRsLista.reset();
    gTpDB = 0;
    gTpTabela = false;
    escolheCaixa();
    relayout();
}

// ---------------------------------------------------------------- lookup list

bool gMask::ComLstExt() const { return gRsLista && !m_listFields.isEmpty(); }

QStringList gMask::colunasLista() const
{
    QStringList r;
    for (const QString& c : m_listFields.split(QLatin1Char('|'), Qt::SkipEmptyParts))
        r << c.trimmed();
    return r;
}

void gMask::garanteJanelaLista()
{
    if (!m_calend)
        m_calend = new frmCalend(this);
}

void gMask::setRecordSource(std::shared_ptr<FonteLista> fonte)
{
    gRsLista.reset();
    gRsLista = std::move(fonte);
    m_linhaAtual.reset();
    m_posicaoAtual = -1;
    DBType();
    garanteJanelaLista();
    if (ComLstExt())
        m_calend->EncheLstRs(this);
    escolheCaixa();
}

int gMask::DBType()
{
    gTpDB = 0;
    gTpTabela = false;
    FazerRefresh = -1;
    if (gRsLista) {
        gTpDB = 2;
        setFilter(m_filter);
    }
    return 0;
}

void gMask::setFilter(const QString& v)
{
    m_filter = v;
    bool ok = true;
    m_filtroCompilado = gRsLista ? gRsLista->compilaFiltro(v, &ok) : QList<QPair<QString, QVariant>>();
    if (gRsLista)
        gRsLista->defineFiltro(m_selectFilter, m_filtroCompilado);
    notifica("Filter");
}

void gMask::setSelectFilter(const QString& v)
{
    m_selectFilter = v;
    if (gRsLista) {
        gRsLista->defineFiltro(m_selectFilter, m_filtroCompilado);
        FazerRefresh = -1;
        if (m_calendAberto && m_calend && ComLstExt())
            m_calend->Remonta(); // an open list shows the new rows at once
    }
}

void gMask::setListFields(const QString& v)
{
    m_listFields = v;
    if (!v.isEmpty() && m_tipo == TipoDeCampo::Character)
        m_browse = 1;
    configuraBotaoEBarras();
    if (!m_mask.isEmpty() && !v.isEmpty())
        compila();
    CarregaLista();
    escolheCaixa();
    relayout();
    notifica("ListFields");
}

QString gMask::textoDaLinha(const LinhaLista& l) const
{
    QString s;
    const QStringList cols = colunasLista();
    for (const QString& c : cols) {
        if (!s.isEmpty())
            s += SepLista();
        s += TextoDoValor(l.value(gRsLista ? gRsLista->campoReal(c) : c));
    }
    return s;
}

QString gMask::SelecionaItem(const QVariant& valor)
{
    if (!ComLstExt() || !valor.isValid() || valor.isNull())
        return {};
    const auto l = gRsLista->linhaComValor(m_boundColumn, valor);
    if (!l)
        return {};
    m_linhaAtual = l;
    return textoDaLinha(*l);
}

void gMask::CarregaLista()
{
    garanteJanelaLista();
    if (ComLstExt()) {
        if (!m_calend->EncheLstRs(this)) {
            gRsLista.reset(); // a list that names columns the source lacks is dropped
        } else {
            m_calend->IniciaCale(2);
        }
        const bool antes = m_atualizando;
        m_atualizando = true;
        aplicaTextoCaixas(SelecionaItem(gValueAtual));
        m_atualizando = antes;
    } else if (m_boundColumn.isEmpty() && !m_listFields.isEmpty()) {
        m_calend->IniciaCale(1);
        m_itens.clear();
        QString atual = Text();
        atual.replace(SepLista(), QStringLiteral("\t"));
        int achado = -1;
        for (const QString& parte : m_listFields.split(QLatin1Char('|'))) {
            m_itens << parte.trimmed();
            if (parte.trimmed() == atual)
                achado = int(m_itens.size()) - 1;
        }
        m_calend->lista()->clear();
        m_calend->lista()->addItems(m_itens);
        if (achado >= 0) {
            m_listIndex = achado;
            m_calend->lista()->setCurrentRow(achado);
        }
    }
    if (controleDono() == this)
        defineControleDono(nullptr);
}

void gMask::PreparaLista()
{
    emit SetFilter();
    if (!gRsLista)
        return;
    if (FazerRefresh != 0) {
        gRsLista->recarrega();
        FazerRefresh = 0;
    }
}

void gMask::Refresh()
{
    if (ComLstExt()) {
        garanteJanelaLista();
        m_calend->EncheLstRs(this);
        if (gRsLista)
            m_calend->Remonta();
    } else
        CarregaLista();
    relayout();
}

void gMask::Pesquisa(int Oq)
{
    if (!gRsLista)
        return;
    const int total = gRsLista->contagem();
    int p = m_posicaoAtual;
    switch (Oq) {
    case 1: p = 0; break;
    case 2: p = p - 1; break;
    case 3: p = p + 1; break;
    case 4: p = total - 1; break;
    default: return;
    }
    if (p < 0 || p >= total) {
        m_posicaoAtual = p < 0 ? -1 : total;
        m_linhaAtual.reset();
        return;
    }
    const auto l = gRsLista->linhas(p, 1);
    m_posicaoAtual = p;
    m_linhaAtual = l.isEmpty() ? std::nullopt : std::optional<LinhaLista>(l.first());
}

bool gMask::RegistroOk() const { return m_linhaAtual.has_value(); }

void gMask::AddItem(const QString& New_Item)
{
    if (!m_modoUsuario || ComLstExt())
        return;
    m_listFields = m_listFields.isEmpty() ? New_Item : m_listFields + QLatin1Char('|') + New_Item;
    m_itens << New_Item;
    garanteJanelaLista();
    m_calend->lista()->addItem(New_Item);
}

void gMask::Clear()
{
    if (!m_modoUsuario || ComLstExt())
        return;
    if (!m_listFields.isEmpty()) {
        m_listFields.clear();
        m_itens.clear();
        if (m_calend)
            m_calend->lista()->clear();
    }
    m_listIndex = -1;
    aplicaTextoCaixas(QString());
}

void gMask::RemoveItem(int New_Index)
{
    if (!m_modoUsuario || ComLstExt() || New_Index < 0 || New_Index >= m_itens.size())
        return;
    m_itens.removeAt(New_Index);
    if (m_calend)
        delete m_calend->lista()->takeItem(New_Index);
    if (m_listIndex == New_Index) {
        m_listIndex = -1;
        aplicaTextoCaixas(QString());
    } else if (m_listIndex > New_Index)
        --m_listIndex;
    m_listFields = m_itens.join(QLatin1Char('|'));
}

int gMask::ListIndex() const { return m_modoUsuario ? m_listIndex : 0; }
int gMask::ListCount() const { return m_modoUsuario ? int(m_itens.size()) : 0; }
QString gMask::List(int Index) const { return m_modoUsuario ? m_itens.value(Index) : QString(); }

void gMask::setList(int Index, const QString& texto)
{
    if (!m_modoUsuario || Index < 0 || Index >= m_itens.size())
        return;
    m_itens[Index] = texto;
    if (m_calend && m_calend->lista()->item(Index))
        m_calend->lista()->item(Index)->setText(texto);
    m_listFields = m_itens.join(QLatin1Char('|'));
    if (Index == m_listIndex)
        aplicaTextoCaixas(QString(texto).replace(QLatin1Char('\t'), SepLista()));
}

void gMask::setListIndex(int v)
{
    if (!m_modoUsuario)
        return;
    if (!m_calend || (m_itens.isEmpty() && !m_listFields.isEmpty() && !ComLstExt()))
        CarregaLista();
    if (v < 0) {
        m_listIndex = -1;
        gValueAtual = QVariant();
        if (m_calend)
            m_calend->lista()->setCurrentRow(-1);
        return;
    }
    PoeItem(v);
}

void gMask::PoeItem(int i, bool aplicar)
{
    if (i < 0 || i >= m_itens.size())
        return;
    m_listIndex = i;
    if (m_calend) {
        QSignalBlocker b(m_calend->lista());
        m_calend->lista()->setCurrentRow(i);
    }
    if (aplicar) {
        const int nao = NaoEClick;
        NaoEClick = -2;
        setText(QString(m_itens.at(i)).replace(QLatin1Char('\t'), SepLista()));
        NaoEClick = nao;
    }
}

QString gMask::buscaIncremental(const QString& entrada, bool DigitandoNoGrid)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restaura { ~Restaura() { QApplication::restoreOverrideCursor(); } } restaura;
    setSelLength(0);
    QString St = entrada;
    if (St.startsWith(QChar(0xFF)))
        St.remove(0, 1);
    auto seleciona = [this](int n) {
        if (m_ativa != 2) {
            auto* t = static_cast<QLineEdit*>(caixa(m_ativa));
            t->setSelection(0, n);
        }
    };
    if (!ComLstExt()) {
        const int inicio = St.size() == 1 ? 0 : std::max(0, m_listIndex);
        for (int i = inicio; i < m_itens.size(); ++i) {
            QString item = m_itens.at(i);
            item.replace(QLatin1Char('\t'), QLatin1Char(' '));
            if (item.left(St.size()).compare(St, Qt::CaseInsensitive) == 0) {
                PoeItem(i);
                seleciona(int(St.size()));
                return entrada;
            }
        }
        return {};
    }
    if (gRsLista->contagem() <= 0)
        return {};
    const QStringList cols = colunasLista();
    const QString primeira = cols.value(0);
    bool achou = false;
    if (DigitandoNoGrid && m_calend) {
        const int linha = m_calend->modelo()->linhaComPrefixo(primeira, St);
        if (linha >= 0) {
            m_calend->grade()->selectRow(linha);
            m_calend->grade()->scrollTo(m_calend->modelo()->index(linha, 0));
            achou = true;
        }
    } else {
        const auto l = gRsLista->primeiraComPrefixo(primeira, St);
        if (l) {
            const int nao = NaoEClick;
            NaoEClick = -2;
            gValueAtual = l->value(gRsLista->campoReal(m_boundColumn));
            m_linhaAtual = l;
            setText(textoDaLinha(*l));
            NaoEClick = nao;
            seleciona(int(St.size()));
            achou = true;
        }
    }
    if (achou)
        return entrada;
    QString menor = entrada;
    menor.chop(1);
    if (menor.isEmpty() || menor == QString(QChar(0xFF))) {
        if (m_calend)
            m_calend->EscondeBusca();
        return {};
    }
    if (!DigitandoNoGrid)
        seleciona(int(menor.size()) - (menor.startsWith(QChar(0xFF)) ? 1 : 0));
    return menor;
}

void gMask::teclaLista(int KeyCode)
{
    defineControleDono(this);
    if (KeyCode == 40 || KeyCode == 38) {
        ListBoxSearch.clear();
        if (m_calend)
            m_calend->EscondeBusca();
        if (ComLstExt()) {
            PreparaLista();
            const int total = gRsLista->contagem();
            if (total > 0) {
                int p = -1;
                if (gValueAtual.isValid() && m_calend) {
                    m_calend->modelo()->define(gRsLista, colunasLista());
                    p = m_calend->modelo()->linhaComValor(m_boundColumn, gValueAtual);
                }
                int novo = p;
                if (KeyCode == 40)
                    novo = Text().isEmpty() ? std::max(p, 0) : p + 1;
                else
                    novo = p - 1;
                if (p < 0 && KeyCode == 38)
                    novo = -1;
                if (novo >= 0 && novo < total) {
                    const auto l = gRsLista->linhas(novo, 1);
                    if (!l.isEmpty()) {
                        const QVariant antes = gValueAtual;
                        const int nao = NaoEClick;
                        NaoEClick = -2;
                        gValueAtual = l.first().value(gRsLista->campoReal(m_boundColumn));
                        m_linhaAtual = l.first();
                        m_posicaoAtual = novo;
                        setText(textoDaLinha(l.first()));
                        NaoEClick = nao;
                        if (m_calendAberto && m_calend)
                            m_calend->hide();
                        emit Click();
                        emit Change();
                    }
                }
            }
        } else if (!m_itens.isEmpty()) {
            const int antes = m_listIndex;
            if (KeyCode == 40 && m_listIndex < m_itens.size() - 1)
                PoeItem(m_listIndex + 1);
            else if (KeyCode == 38 && m_listIndex > 0)
                PoeItem(m_listIndex - 1);
            if (m_listIndex != antes) {
                emit Click();
                emit Change();
            }
        }
    } else if (KeyCode < 48 && KeyCode != 32 && KeyCode != 16 && KeyCode != 0) {
        ListBoxSearch.clear();
        if (KeyCode == 46) {
            gValueAtual = QVariant();
            m_listIndex = -1;
            setText(QString());
        }
    } else if (KeyCode == 115) {
        // F4 (above the keys that clear the search) presses the list's button.
        PressionaBotao();
    }
    defineControleDono(nullptr);
}

// ---------------------------------------------------------------- pop-ups

void gMask::VoltaFoco()
{
    if (caixa(m_ativa)->isVisible())
        caixa(m_ativa)->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

void gMask::ExcutaChange()
{
    VoltaFoco();
    emit Click();
    emit Change();
}

void gMask::LigaDesligaHok(quintptr Liga, bool GeraEvento)
{
    if (Liga == 0 && GeraEvento && m_eventoAbertoEmitido) {
        m_eventoAbertoEmitido = false;
        bool status = false;
        emit DropDown(status);
    }
}

QString gMask::formatoCalculadora() const
{
    if (m_comp.digDecimais > 0)
        return QString(std::max(0, m_comp.digInteiros - 1), QLatin1Char('#')) + QStringLiteral("0.") +
               QString(m_comp.digDecimais, QLatin1Char('0'));
    return QString(m_comp.digInteiros > 0 ? m_comp.digInteiros : 9, QLatin1Char('#'));
}

void gMask::PressionaBotao()
{
    if (somenteNavegacao() || m_travado)
        return;
    bool cancel = false;
    emit ButtonClick(cancel);
    if (cancel) {
        VoltaFoco();
        return;
    }
    // the press that closed this control's pop-up does not open it again
    if (m_fechouPeloBotao.isValid() && m_fechouPeloBotao.elapsed() <= 4000) {
        m_fechouPeloBotao.invalidate();
        VoltaFoco();
        return;
    }
    m_fechouPeloBotao.invalidate();
    if (m_listFields.isEmpty()) {
        if (m_tipo == TipoDeCampo::Date)
            abreCalendario();
        else if (Mascara::numerico(m_tipo))
            abreCalculadora();
        return;
    }
    abreLista();
}

void gMask::abreCalendario()
{
    defineControleDono(this);
    garanteJanelaLista();
    m_calend->resize(px(1720), px(1545));
    m_calend->IniciaCale(0);
    const QRect r(mapToGlobal(QPoint(0, 0)), size());
    QScreen* tela = screen();
    m_calend->move(Geometria::PosicionaDireita(r, m_calend->size(), tela ? tela->geometry() : QRect(0, 0, 1920, 1080)));
    m_calendAberto = true;
    if (!AbrePopup(m_calend))
        m_calendAberto = false;
}

void gMask::abreCalculadora()
{
    frmCalc* c = frmCalc::instancia();
    c->Tag = Text() + QLatin1Char('|') + formatoCalculadora();
    c->IniciaCalc();
    const QRect r(mapToGlobal(QPoint(0, 0)), size());
    QScreen* tela = screen();
    c->move(Geometria::PosicionaDireita(r, c->size(), tela ? tela->geometry() : QRect(0, 0, 1920, 1080)));
    m_calcAberto = true;
    defineControleDono(this);
    if (!AbrePopup(c))
        m_calcAberto = false;
}

void gMask::abreLista()
{
    defineControleDono(this);
    garanteJanelaLista();
    int linhas = 0;
    if (ComLstExt()) {
        PreparaLista();
        linhas = gRsLista->contagem();
    } else
        linhas = int(m_itens.size());
    if (linhas <= 0) {
        defineControleDono(nullptr);
        return;
    }
    const int largura = m_pic->width() + 2;
    m_calend->grdCount = linhas;
    m_calend->IniciaCale(ComLstExt() ? 2 : 1);
    const int n = std::min(linhas, 8);
    m_calend->alturaPorLinhas(n, largura);
    const QRect r(m_pic->mapToGlobal(QPoint(0, 0)), m_pic->size());
    QScreen* tela = screen();
    m_calend->move(Geometria::PosicionaLista(r, m_calend->size(), tela ? tela->geometry() : QRect(0, 0, 1920, 1080)));
    if (ComLstExt()) {
        m_calend->modelo()->define(gRsLista, colunasLista());
        int p = gValueAtual.isValid() ? m_calend->modelo()->linhaComValor(m_boundColumn, gValueAtual) : 0;
        if (p < 0)
            p = 0;
        m_calend->grade()->selectRow(p);
        m_calend->grade()->scrollTo(m_calend->modelo()->index(p, 0));
        m_calend->AcertaTmCol();
    } else if (m_listIndex >= 0)
        m_calend->lista()->setCurrentRow(m_listIndex);
    m_calendAberto = true;
    if (!AbrePopup(m_calend))
        m_calendAberto = false;
}

bool gMask::AbrePopup(QWidget* popup)
{
    WndForm = window() ? window()->winId() : 0;
    defineControleDono(this);
    popup->show();
    if (!popup->isVisible())
        return false;
    popup->raise();
    popup->activateWindow();
    modFennick::popupAberto() = true;
    m_eventoAbertoEmitido = true;
    bool status = true;
    emit DropDown(status);
    return true;
}

void gMask::popupFechou(QWidget* popup, bool)
{
    if (!(m_calendAberto || m_calcAberto))
        return;
    m_calendAberto = m_calcAberto = false;
    // a click on this control's own button closed it: that press must not reopen it
    const QPoint cursor = QCursor::pos();
    if (m_bot->isVisible() && m_bot->rect().contains(m_bot->mapFromGlobal(cursor)))
        m_fechouPeloBotao.start();
    if (controleDono() == this)
        defineControleDono(nullptr);
    modFennick::popupAberto() = false;
    ListBoxSearch.clear();
    LigaDesligaHok(0, true);
    if (popup && popup->isWindow())
        VoltaFoco();
}

// ---------------------------------------------------------------- factory

QWidget* CriaControle(const QString& progId, QWidget* parent)
{
    if (progId.compare(QLatin1String("Fennick.gMask"), Qt::CaseInsensitive) == 0)
        return new gMask(parent);
    return nullptr;
}
