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
    const qint64 decimos = std::llround(v * 10);
    const qint64 a = decimos < 0 ? -decimos : decimos;
    return QStringLiteral("%1%2.%3")
        .arg(decimos < 0 ? QStringLiteral("-") : QString())
        .arg(a / 10)
        .arg(a % 10);
}

ucPainelConsumo::ucPainelConsumo(QWidget* pai, FabricaTemporizador fabrica) : QWidget(pai)
{
    equip_ = TextoRes(21624);
    consumoRot_.texto = QStringLiteral("0000000");
    consumoRot_.tamanho = 45.75;
    diaRot_.texto = QStringLiteral("0000000/d");
    diaRot_.digitos = 0xE0E0E0;
    diaRot_.visivel = false;
    diaRot_.tamanho = 27.75;
    tLuz_ = fabrica(500, this);
    tAtivo_ = fabrica(3000, this);
    tAlarme_ = fabrica(1000, this);
    tLuz_->aoDisparar = [this] { timerLuz(); };
    tAtivo_->aoDisparar = [this] { timerAtivo(); };
    tAlarme_->aoDisparar = [this] { timerAlarme(); };
    resize(sizeHint());
}

ucPainelConsumo::~ucPainelConsumo() = default;

QSize ucPainelConsumo::sizeHint() const { return QSize(4695 / 15, 2295 / 15); }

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
    consumoRot_.texto = diaRot_.texto = QStringLiteral("-------");
    alarmeVisivel_ = false;
    mudou();
}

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
    grandeza_ = Grandeza;
    mudou();
}

void ucPainelConsumo::setConsumo(double nConsumo)
{
    consumo_ = nConsumo;
    consumoRot_.texto = FormataInteiro(nConsumo);
    mudou();
}

void ucPainelConsumo::setDiaConsumo(double nConsumoDia)
{
    diaConsumo_ = nConsumoDia;
    diaRot_.texto = FormataInteiro(nConsumoDia) + QStringLiteral("/D");
    mudou();
}

void ucPainelConsumo::SetDescription(const QString& Ref, const QString& Serie, const QString& Localizacao)
{
    equip_ = Ref + QStringLiteral(" - ") + Serie;
    localiza_ = Localizacao;
    mudou();
}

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
    if (!alarmeVisivel_)
        return;
    alarmeCor_ = alarmeCor_ == kAmarelo ? kVermelho : kAmarelo;
    mudou();
}

void ucPainelConsumo::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), CorBGR(caixa_));
    QFont f(QStringLiteral("Courier New"), 12, QFont::Bold);
    p.setFont(f);
    p.setPen(CorBGR(0x80FFFF));
    p.drawText(Tw(60, 30, 4470, 285), Qt::AlignRight | Qt::AlignVCenter, equip_);

    const RotuloValor& r = diaRot_.visivel ? diaRot_ : consumoRot_;
    if (r.visivel) {
        p.fillRect(kValor, CorBGR(r.fundo));
        p.setPen(Qt::black);
        p.drawRect(kValor);
        // Digit height from the design's point size (cell height of the digits).
        DesenhaSeteSegmentos(p, kValor.adjusted(2, 2, -2, -2), r.texto, r.tamanho * 96 / 72 * 0.7,
                             CorBGR(r.digitos));
    }
    QFont fk(QStringLiteral("Verdana"), 12, QFont::Bold);
    fk.setItalic(true);
    p.setFont(fk);
    p.setPen(CorBGR(0xC000));
    p.drawText(Tw(3780, 1260, 900, 300), Qt::AlignLeft | Qt::AlignVCenter, grandeza_);
    QFont fl(QStringLiteral("Verdana"), 11);
    p.setFont(fl);
    p.setPen(CorBGR(0xE0E0E0));
    p.drawText(Tw(60, 1620, 4470, 645), Qt::TextWordWrap, localiza_);

    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    p.setBrush(CorBGR(luz_));
    p.drawEllipse(kLuz);
    if (alarmeVisivel_) {
        p.setBrush(CorBGR(alarmeCor_));
        p.drawEllipse(kAlarme);
    }
}

void ucPainelConsumo::mousePressEvent(QMouseEvent* e)
{
    if (kValor.contains(e->position()))
        ChangeView(consumoRot_.visivel);
    QWidget::mousePressEvent(e);
}

} // namespace OnLine
