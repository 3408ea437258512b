/*
 * Draws one meter's tile from plain state fields and supplies the label, box and light helpers
 * that the four-channel tile reuses. Public calls and timer callbacks change the fields, then
 * mudou() copies them into the child controls, whose paint code reads colours and digit size back
 * from palette and font. SetActive() starts a blinking phase that timerAtivo() ends after three
 * seconds; the inactive, fail and alarm calls cancel it. Unit, meter name and location bypass the
 * fields and go straight to their labels.
 */
#include "ucPainelConsumo.h"

#include "SeteSegmentos.h"
#include "Textos.h"

#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace OnLine {

namespace {
// Layout in twips (15 to a pixel).
QRectF Tw(double x, double y, double w, double h) { return QRectF(x / 15, y / 15, w / 15, h / 15); }
// The total and day labels both lie here, at pixels 6, 30 with size 239 by 71, and clicks in the
// same rectangle switch the view.
const QRectF kValor = Tw(90, 450, 3585, 1065);
const QRectF kLuz = Tw(4050, 510, 255, 255);
const QRectF kAlarme = Tw(4050, 900, 255, 255);
} // namespace

QString FormataInteiro(double v)
{
    const double r = std::round(v);
    return QString::number(static_cast<qint64>(r == 0 ? 0 : r));
}

QString FormataUmaCasa(double v)
{
    // Rounding to whole tenths first lets the sign be settled apart from the digits: -12.34 gives
    // -123 and "-12.3", -0.5 gives -5 and keeps its minus although 5 / 10 is 0, and -0.04 gives 0
    // and "0.0" without one.
    const qint64 decimos = std::llround(v * 10);
    const qint64 a = decimos < 0 ? -decimos : decimos;
    return QStringLiteral("%1%2.%3")
        .arg(decimos < 0 ? QStringLiteral("-") : QString())
        .arg(a / 10)
        .arg(a % 10);
}

RotuloDigitos::RotuloDigitos(const QString& nome, QWidget* pai, bool caixa) : QLabel(pai), caixa_(caixa)
{
    setObjectName(nome);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void RotuloDigitos::mostra(const RotuloValor& r)
{
    setText(r.texto);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, CorBGR(r.fundo));
    pal.setColor(QPalette::WindowText, CorBGR(r.digitos));
    setPalette(pal);
    QFont f = font();
    f.setPointSizeF(r.tamanho);
    setFont(f);
    setVisible(r.visivel);
    update();
}

// Colours and digit size come from what mostra() stored in the palette and font. The 96 / 72 turns
// points into pixels and 0.7 scales them to the digit height, so 45.75 pt becomes 61 px and digits
// 42.7 px high.
void RotuloDigitos::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF area = QRectF(rect()).adjusted(0, 0, -1, -1);
    if (caixa_) {
        p.fillRect(area, palette().color(QPalette::Window));
        p.setPen(Qt::black);
        p.drawRect(area);
    }
    // Digit height from the design's point size (cell height of the digits).
    DesenhaSeteSegmentos(p, area.adjusted(2, 2, -2, -2), text(), font().pointSizeF() * 96 / 72 * 0.7,
                         palette().color(QPalette::WindowText));
}

QLabel* NovoRotulo(const QString& nome, QWidget* pai, const QRectF& lugar, int corBGR, const QFont& fonte,
                   Qt::Alignment alinhamento)
{
    auto* l = new QLabel(pai);
    l->setObjectName(nome);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    l->setGeometry(lugar.toRect());
    l->setAlignment(alinhamento);
    l->setFont(fonte);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, CorBGR(corBGR));
    l->setPalette(pal);
    return l;
}

QWidget* NovaCaixa(QWidget* pai)
{
    auto* caixa = new QWidget(pai);
    caixa->setObjectName(QStringLiteral("CxEquip"));
    caixa->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A plain child widget doesn't fill its background by itself; without this the colour set by
    // PintaCaixa() would not show.
    caixa->setAutoFillBackground(true);
    return caixa;
}

void PintaCaixa(QWidget* caixa, int bgr)
{
    QPalette pal = caixa->palette();
    pal.setColor(QPalette::Window, CorBGR(bgr));
    caixa->setPalette(pal);
}

LuzRedonda::LuzRedonda(const QString& nome, QWidget* pai, int borda, int larguraBorda)
    : QWidget(pai), borda_(CorBGR(borda)), larguraBorda_(larguraBorda)
{
    setObjectName(nome);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LuzRedonda::pinta(int bgr)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, CorBGR(bgr));
    setPalette(pal);
    update();
}

void LuzRedonda::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(borda_, larguraBorda_));
    p.setBrush(palette().color(QPalette::Window));
    // The outline is centred on the ellipse's edge, so half its width is kept free or the widget
    // would clip it.
    const qreal m = larguraBorda_ / 2.0;
    p.drawEllipse(QRectF(rect()).adjusted(m, m, -m - 1, -m - 1));
}

ucPainelConsumo::ucPainelConsumo(QWidget* pai, FabricaTemporizador fabrica) : QWidget(pai)
{
    // Made first so that it lies beneath the later controls, since sibling widgets stack in order
    // of creation.
    cxEquip_ = NovaCaixa(this);
    cxEquip_->setGeometry(QRect(QPoint(0, 0), sizeHint()));
    lbEquip_ = NovoRotulo(QStringLiteral("lbEquip"), this, Tw(60, 30, 4470, 285), 0x80FFFF,
                          QFont(QStringLiteral("Courier New"), 12, QFont::Bold), Qt::AlignRight | Qt::AlignVCenter);
    lbEquip_->setText(TextoRes(21624));
    QFont fk(QStringLiteral("Verdana"), 12, QFont::Bold);
    fk.setItalic(true);
    lbKw_ = NovoRotulo(QStringLiteral("lbKw"), this, Tw(3780, 1260, 900, 300), 0xC000, fk,
                       Qt::AlignLeft | Qt::AlignVCenter);
    SetGrandeza(QStringLiteral("kWh"));
    QFont fl(QStringLiteral("Verdana"));
    fl.setPointSizeF(11.25);
    lbLocaliza_ = NovoRotulo(QStringLiteral("lbLocaliza"), this, Tw(60, 1620, 4470, 645), 0xE0E0E0, fl,
                             Qt::AlignLeft | Qt::AlignTop);
    lbLocaliza_->setWordWrap(true);
    lbConsumo_ = new RotuloDigitos(QStringLiteral("lbConsumo"), this);
    lbDiaConsumo_ = new RotuloDigitos(QStringLiteral("lbDiaConsumo"), this);
    for (QLabel* l : {static_cast<QLabel*>(lbConsumo_), static_cast<QLabel*>(lbDiaConsumo_)})
        l->setGeometry(kValor.toRect());
    shLuz_ = new LuzRedonda(QStringLiteral("shLuz"), this, 0, 1);
    shLuz_->setGeometry(kLuz.toRect());
    shAlarme_ = new LuzRedonda(QStringLiteral("shAlarme"), this, 0, 1);
    shAlarme_->setGeometry(kAlarme.toRect());
    consumoRot_.texto = QStringLiteral("0000000");
    consumoRot_.tamanho = 45.75;
    diaRot_.texto = QStringLiteral("0000000/d");
    diaRot_.digitos = 0xE0E0E0;
    // Exactly one of the two stacked labels is visible; ChangeView() keeps the flags opposite.
    diaRot_.visivel = false;
    diaRot_.tamanho = 27.75;
    tLuz_ = fabrica(500, this);
    tAtivo_ = fabrica(3000, this);
    tAlarme_ = fabrica(1000, this);
    tLuz_->aoDisparar = [this] { timerLuz(); };
    tAtivo_->aoDisparar = [this] { timerAtivo(); };
    tAlarme_->aoDisparar = [this] { timerAlarme(); };
    resize(sizeHint());
    // Must come last: mudou() uses the box, value labels and lights without checking their
    // pointers.
    mudou();
}

ucPainelConsumo::~ucPainelConsumo() = default;

QSize ucPainelConsumo::sizeHint() const { return QSize(4695 / 15, 2295 / 15); }

// The active colour is only stored and waits for timerAtivo(), while both labels take the inactive
// one at once, even on an active tile.
void ucPainelConsumo::SetPnBackColor(int newActiveColor, int newInactiveColor)
{
    corAtivo_ = newActiveColor;
    corInativo_ = newInactiveColor;
    consumoRot_.fundo = diaRot_.fundo = corInativo_;
    mudou();
}

void ucPainelConsumo::SetActive()
{
    tAtivo_->liga();
    tLuz_->liga();
    luz_ = kAmarelo;
    mudou();
}

// Both timers must stop, or a pending timerAtivo() would turn the tile active again shortly
// afterwards.
void ucPainelConsumo::SetInactive()
{
    tAtivo_->desliga();
    tLuz_->desliga();
    caixa_ = corCaixaInativa_;
    consumoRot_.fundo = diaRot_.fundo = corInativo_;
    luz_ = kPreto;
    alarmeVisivel_ = false;
    mudou();
}

void ucPainelConsumo::SetFail()
{
    tAtivo_->desliga();
    tLuz_->desliga();
    caixa_ = corCaixaInativa_;
    consumoRot_.fundo = diaRot_.fundo = corInativo_;
    luz_ = kVermelho;
    // The dashes replace both readings until setConsumo() and setDiaConsumo() each write a new
    // one.
    consumoRot_.texto = diaRot_.texto = QStringLiteral("-------");
    alarmeVisivel_ = false;
    mudou();
}

// Cancels a pending activation, which would turn the light green and the backs active over the
// alarm; the box colour is left as it is.
void ucPainelConsumo::SetAlarmOn()
{
    tAtivo_->desliga();
    tLuz_->desliga();
    consumoRot_.fundo = diaRot_.fundo = corInativo_;
    luz_ = kAmarelo;
    consumoRot_.digitos = diaRot_.digitos = kAmarelo;
    alarmeVisivel_ = true;
    tAlarme_->liga();
    mudou();
}

// Doesn't resume the activation that SetAlarmOn() cancelled: the backs stay in the inactive colour
// until SetActive() runs its course.
void ucPainelConsumo::SetAlarmOff()
{
    alarmeVisivel_ = false;
    tAlarme_->desliga();
    consumoRot_.digitos = diaRot_.digitos = kPreto;
    mudou();
}

void ucPainelConsumo::ChangeView(bool bDia)
{
    diaRot_.visivel = bDia;
    consumoRot_.visivel = !bDia;
    mudou();
}

void ucPainelConsumo::SetGrandeza(const QString& Grandeza)
{
    // The unit label is sized to its caption.
    lbKw_->setText(Grandeza);
    lbKw_->adjustSize();
}

void ucPainelConsumo::setConsumo(double nConsumo)
{
    consumoRot_.texto = FormataInteiro(nConsumo);
    mudou();
}

void ucPainelConsumo::setDiaConsumo(double nConsumoDia)
{
    diaRot_.texto = FormataInteiro(nConsumoDia) + QStringLiteral("/D");
    mudou();
}

void ucPainelConsumo::SetDescription(const QString& Ref, const QString& Serie, const QString& Localizacao)
{
    lbEquip_->setText(Ref + QStringLiteral(" - ") + Serie);
    lbLocaliza_->setText(Localizacao);
}

// luzAcesa_ is 1 after a tick that made the light black, so from its initial 0 the first tick
// darkens it.
void ucPainelConsumo::timerLuz()
{
    if (luzAcesa_ == 1) {
        luzAcesa_ = 0;
        luz_ = kAmarelo;
    } else {
        luzAcesa_ = 1;
        luz_ = kPreto;
    }
    mudou();
}

void ucPainelConsumo::timerAtivo()
{
    tAtivo_->desliga();
    caixa_ = corCaixaAtiva_;
    consumoRot_.fundo = diaRot_.fundo = corAtivo_;
    tLuz_->desliga();
    luz_ = kVerde;
    mudou();
}

void ucPainelConsumo::timerAlarme()
{
    // SetInactive() and SetFail() hide the lamp but leave tAlarme_ running, so ticks can arrive
    // with nothing to blink.
    if (!alarmeVisivel_)
        return;
    alarmeCor_ = alarmeCor_ == kAmarelo ? kVermelho : kAmarelo;
    mudou();
}

// The value labels and the two lights show what the tile holds.
void ucPainelConsumo::mudou()
{
    PintaCaixa(cxEquip_, caixa_);
    lbConsumo_->mostra(consumoRot_);
    lbDiaConsumo_->mostra(diaRot_);
    shLuz_->pinta(luz_);
    shAlarme_->pinta(alarmeCor_);
    shAlarme_->setVisible(alarmeVisivel_);
}

void ucPainelConsumo::resizeEvent(QResizeEvent* e)
{
    cxEquip_->resize(size());
    QWidget::resizeEvent(e);
}

void ucPainelConsumo::mousePressEvent(QMouseEvent* e)
{
    // The labels let the mouse through, so the position is in tile coordinates. A visible total
    // passes true and brings up the day value, a hidden one passes false.
    if (kValor.contains(e->position()))
        ChangeView(consumoRot_.visivel);
    // The base class ignores the press, which lets it travel on to the parent widget.
    QWidget::mousePressEvent(e);
}

} // namespace OnLine
