/*
 * Shows up to four channels of one device in a single tile. Setters and timer callbacks write the
 * channel records in canais_ and mudou() copies them into the controls. The three timers, the box
 * colour and the choice of total or day view belong to the whole tile, while alarm state, lamp
 * colours and divisor are kept per channel. Raising one channel's alarm therefore halts the shared
 * activation, and clearing an alarm starts tAtivo_ again.
 */
#include "ucPainelDigital.h"

#include "Textos.h"

#include <QFont>
#include <QMouseEvent>

namespace OnLine {

namespace {
QRectF RetanguloTw(double x, double y, double w, double h) { return QRectF(x / 15, y / 15, w / 15, h / 15); }
// Channel 1 top left, 2 top right, 3 bottom left, 4 bottom right.
const double kX[4] = {30, 2310, 30, 2310};
// The helpers below take an index from 0 to 3, one less than the channel number. Channel 2 is
// index 1, so its value starts at 2310 / 15 = 154 and 300 / 15 = 20 pixels.
const double kY[4] = {300, 300, 1665, 1665};
QRectF Valor(int i) { return RetanguloTw(kX[i], kY[i], 1650, 770); }
QRectF Unidade(int i) { return RetanguloTw(kX[i] + 1680, kY[i] + 600, 650, 250); }
QRectF LetraK(int i) { return RetanguloTw(kX[i] + 60, kY[i] + 485, 250, 280); }
QRectF Desc(int i) { return RetanguloTw(kX[i], kY[i] + 815, 2175, 280); }
QRectF Luz(int i) { return RetanguloTw(kX[i] + 1830, kY[i] - 50, 240, 240); }
QRectF Lampada(int i) { return RetanguloTw(kX[i] + 1800, kY[i] + 260, 300, 300); }
} // namespace

ucPainelDigital::ucPainelDigital(QWidget* pai, FabricaTemporizador fabrica) : QWidget(pai)
{
    cxEquip_ = NovaCaixa(this);
    cxEquip_->setGeometry(QRect(QPoint(0, 0), sizeHint()));
    QFont fe(QStringLiteral("Courier New"));
    fe.setPointSizeF(11.25);
    fe.setBold(true);
    lbEquip_ = NovoRotulo(QStringLiteral("lbEquip"), this, RetanguloTw(60, 0, 4470, 285), 0x80FFFF, fe,
                          Qt::AlignRight | Qt::AlignVCenter);
    lbEquip_->setText(TextoRes(21624));
    lbLocaliza_ = NovoRotulo(QStringLiteral("lbLocaliza"), this, RetanguloTw(30, 1385, 4470, 300), 0xE0E0E0,
                             QFont(QStringLiteral("Verdana"), 9), Qt::AlignLeft | Qt::AlignTop);
    lbLocaliza_->setWordWrap(true);
    lbLocaliza_->setText(TextoRes(21625));
    QFont fu(QStringLiteral("Verdana"));
    fu.setPointSizeF(8.25);
    for (int i = 0; i < 4; ++i) {
        Canal& k = canais_[std::size_t(i)];
        const auto nome = [i](const char* controle) { return QStringLiteral("%1(%2)").arg(QLatin1String(controle)).arg(i + 1); };
        k.lbConsumo = new RotuloDigitos(nome("lbConsumo"), this);
        k.lbConsumo->setGeometry(Valor(i).toRect());
        k.lbDiaConsumo = new RotuloDigitos(nome("lbDiaConsumo"), this);
        k.lbDiaConsumo->setGeometry(Valor(i).toRect());
        // Made after both value labels and without a box, as it lies on top of them in their lower
        // left corner and must leave the digits visible.
        k.lblK = new RotuloDigitos(nome("lblK"), this, false);
        k.lblK->setGeometry(LetraK(i).toRect());
        k.lbKw = NovoRotulo(nome("lbKw"), this, Unidade(i), 0xC000, fu, Qt::AlignLeft | Qt::AlignVCenter);
        k.lblEdDesc = NovoRotulo(nome("lblEdDesc"), this, Desc(i), kBranco, QFont(QStringLiteral("Arial")),
                                 Qt::AlignLeft | Qt::AlignVCenter);
        k.shLuz = new LuzRedonda(nome("shLuz"), this, 0xFF8080, 1);
        k.shLuz->setGeometry(Luz(i).toRect());
        k.shAlarme = new LuzRedonda(nome("shAlarme"), this, 0x40C0, 2);
        k.shAlarme->setGeometry(Lampada(i).toRect());
        k.valor.texto = QStringLiteral("0000");
        k.diaRot.texto = QStringLiteral("0000/D");
        k.diaRot.digitos = 0xC0C0FF;
        k.diaRot.visivel = false;
        k.diaRot.tamanho = 20.25;
        k.kCor = i == 0 ? kAmarelo : kBranco;
        k.desc = TextoRes(21626).arg(i % 2 + 1);
        // At creation every lamp shows its (still black) normal colour.
        k.lampada = k.corNormal;
    }
    tLuz_ = fabrica(500, this);
    tAtivo_ = fabrica(3000, this);
    tAlarme_ = fabrica(1000, this);
    tLuz_->aoDisparar = [this] { timerLuz(); };
    tAtivo_->aoDisparar = [this] { timerAtivo(); };
    tAlarme_->aoDisparar = [this] { timerAlarme(); };
    resize(sizeHint());
    // The channel pointers are null until the loop above fills them, and mudou() uses them
    // unchecked.
    mudou();
}

ucPainelDigital::~ucPainelDigital() = default;

QSize ucPainelDigital::sizeHint() const { return QSize(4695 / 15, 2805 / 15); }

// Turns the public 1 to 4 into the array's 0 to 3: 4 gives canais_[3], while 0 or 5 gives nullptr,
// which callers test before use.
ucPainelDigital::Canal* ucPainelDigital::c(int index)
{
    if (index < 1 || index > 4)
        return nullptr;
    return &canais_[std::size_t(index - 1)];
}

// A channel hidden here has both value flags false, so ChangeView() and clicks pass it by. Shown
// again, it comes up in the view the tile has by then, with the k only beside a total and only if
// SetK() asked for it.
void ucPainelDigital::SetPortaView(int index, bool Visible)
{
    Canal* k = c(index);
    if (!k)
        return;
    // Only the label of the current view is shown: value and day label share one place.
    k->valor.visivel = Visible && !vistaDia_;
    k->diaRot.visivel = Visible && vistaDia_;
    k->lampadaVisivel = k->luzVisivel = k->grandezaVisivel = Visible;
    k->kVisivel = Visible && k->mostraK && !vistaDia_;
    mudou();
}

void ucPainelDigital::SetDigits(int index, int NumDigits)
{
    if (Canal* k = c(index)) {
        k->valor.tamanho = NumDigits < 6 ? 30 : 26;
        mudou();
    }
}

void ucPainelDigital::SetDescED(int index, const QString& text)
{
    if (Canal* k = c(index)) {
        k->desc = text;
        k->descTamanho = text.size() < 19 ? 8.25 : 5.25;
        mudou();
    }
}

void ucPainelDigital::SetK(int index, bool Ativar)
{
    if (Canal* k = c(index)) {
        k->kVisivel = Ativar;
        // kVisivel is what shows now; mostraK remembers the wish so that ChangeView() and
        // SetPortaView() can bring the k back.
        k->mostraK = Ativar;
        mudou();
    }
}

// Enabling doesn't bring back the texts that disabling cleared: they stay empty until setMedida()
// and setDiaMedida() write them. With grandezaVisivel false, timerAtivo() also leaves the
// channel's back colour alone.
void ucPainelDigital::SetPortaEnabled(int index, bool Ativar)
{
    Canal* k = c(index);
    if (!k)
        return;
    if (Ativar) {
        k->valor.digitos = k->diaRot.digitos = k->kCor = kPreto;
    } else {
        k->valor.texto.clear();
        k->diaRot.texto.clear();
        k->valor.fundo = k->valor.digitos = corCaixaInativa_;
        k->diaRot.fundo = k->diaRot.digitos = corCaixaInativa_;
    }
    k->lampadaVisivel = k->luzVisivel = k->descVisivel = k->grandezaVisivel = Ativar;
    mudou();
}

void ucPainelDigital::SetPnBackColor(int newActiveColor, int newInactiveColor)
{
    corAtivo_ = newActiveColor;
    corInativo_ = newInactiveColor;
    for (Canal& k : canais_)
        k.valor.fundo = k.diaRot.fundo = corInativo_;
    mudou();
}

// The lamp shows and takes the colour at once; on a channel in alarm the next timerAlarme() tick
// puts the alarm colour back.
void ucPainelDigital::SetNormalColor(int index, int cor)
{
    if (Canal* k = c(index)) {
        k->corNormal = cor;
        k->lampada = cor;
        k->lampadaVisivel = true;
        mudou();
    }
}

// Nothing is repainted: the colour shows at the next SetAlarmOn() or, during an alarm, at the next
// lamp tick.
void ucPainelDigital::SetAlarmeColor(int index, int cor)
{
    if (Canal* k = c(index))
        k->corAlarme = cor;
}

void ucPainelDigital::SetActive()
{
    tAtivo_->liga();
    tLuz_->liga();
    for (Canal& k : canais_)
        k.luz = kAmarelo;
    mudou();
}

// Alarms aren't cleared: emAlarme and tAlarme_ stay as they are and only the lamp is hidden.
void ucPainelDigital::SetInactive()
{
    tAtivo_->desliga();
    tLuz_->desliga();
    caixa_ = corCaixaInativa_;
    for (Canal& k : canais_) {
        k.valor.fundo = k.diaRot.fundo = corInativo_;
        k.luz = kPreto;
        k.lampadaVisivel = false;
    }
    mudou();
}

void ucPainelDigital::SetFail()
{
    tAtivo_->desliga();
    tLuz_->desliga();
    caixa_ = corCaixaInativa_;
    for (Canal& k : canais_) {
        k.valor.fundo = k.diaRot.fundo = corInativo_;
        k.luz = kVermelho;
        // Only the total's text is replaced; setMedida() overwrites it with the next reading.
        k.valor.texto = QStringLiteral("- Err -");
        k.kCor = corCaixaInativa_;
        k.lampadaVisivel = false;
    }
    mudou();
}

void ucPainelDigital::SetAlarmOn(int index)
{
    Canal* k = c(index);
    if (!k)
        return;
    k->emAlarme = true;
    tAtivo_->desliga();
    tLuz_->desliga();
    k->valor.fundo = k->diaRot.fundo = corInativo_;
    k->luz = kPreto;
    k->valor.digitos = k->diaRot.digitos = k->kCor = kAmarelo;
    k->lampadaVisivel = true;
    k->lampada = k->corAlarme;
    tAlarme_->liga();
    mudou();
}

void ucPainelDigital::SetAlarmOff(int index)
{
    Canal* k = c(index);
    if (!k)
        return;
    // Cleared before the search below, which would otherwise find this very channel and never stop
    // the lamp timer.
    k->emAlarme = false;
    k->lampadaVisivel = true;
    // The lamp timer keeps the other channels' alarm colour: it stops only with the last alarm.
    bool algum = false;
    for (const Canal& o : canais_)
        algum = algum || o.emAlarme;
    if (!algum)
        tAlarme_->desliga();
    k->valor.digitos = k->diaRot.digitos = kPreto;
    k->kCor = kVermelho;
    k->lampada = k->corNormal;
    // Brings the active colours back after three seconds; timerAtivo() then leaves out the
    // channels still in alarm.
    tAtivo_->liga();
    mudou();
}

void ucPainelDigital::SetGrandeza(int index, const QString& Grandeza)
{
    if (Canal* k = c(index)) {
        k->grandeza = Grandeza;
        mudou();
    }
}

void ucPainelDigital::SetDivisor(int index, int Divisor)
{
    // A divisor of 0 would show infinities: such a channel shows its value as it is.
    if (Canal* k = c(index))
        k->divisor = Divisor == 0 ? 1 : Divisor;
}

QString ucPainelDigital::mostra(const Canal& k, double v) const
{
    return k.divisor == 1 ? FormataInteiro(v) : FormataUmaCasa(v / k.divisor);
}

void ucPainelDigital::setMedida(int index, double nConsumo)
{
    if (Canal* k = c(index)) {
        k->valor.texto = mostra(*k, nConsumo);
        mudou();
    }
}

void ucPainelDigital::setDiaMedida(int index, double nDiaConsumo)
{
    if (Canal* k = c(index)) {
        k->diaRot.texto = mostra(*k, nDiaConsumo) + QStringLiteral("/D");
        mudou();
    }
}

void ucPainelDigital::SetDescription(const QString& Ref, const QString& Serie, const QString& Localizacao)
{
    lbEquip_->setText(Ref + QStringLiteral(" - ") + Serie);
    lbLocaliza_->setText(Localizacao);
}

// Swaps labels only where the other one is showing, so hidden channels stay hidden and repeating
// the same view changes nothing. vistaDia_ is kept for channels that SetPortaView() shows later.
void ucPainelDigital::ChangeView(bool bDia)
{
    vistaDia_ = bDia;
    for (Canal& k : canais_) {
        if (bDia && k.valor.visivel) {
            k.valor.visivel = false;
            k.kVisivel = false;
            k.diaRot.visivel = true;
        } else if (!bDia && k.diaRot.visivel) {
            k.valor.visivel = true;
            k.diaRot.visivel = false;
            k.kVisivel = k.mostraK;
        }
    }
    mudou();
}

// luzAcesa is 1 after a tick that made the light black. It changes only here and for all channels
// together, so the lights blink in step.
void ucPainelDigital::timerLuz()
{
    for (Canal& k : canais_) {
        if (k.luzAcesa == 1) {
            k.luzAcesa = 0;
            k.luz = kAmarelo;
        } else {
            k.luzAcesa = 1;
            k.luz = kPreto;
        }
    }
    mudou();
}

void ucPainelDigital::timerAtivo()
{
    tAtivo_->desliga();
    caixa_ = corCaixaAtiva_;
    for (Canal& k : canais_) {
        // grandezaVisivel serves as the mark of a channel in use: SetPortaView() and
        // SetPortaEnabled() can clear it. An alarmed channel keeps the inactive back that
        // SetAlarmOn() gave it.
        if (k.grandezaVisivel)
            k.valor.fundo = k.diaRot.fundo = k.emAlarme ? corInativo_ : corAtivo_;
        k.luz = kPreto;
    }
    tLuz_->desliga();
    mudou();
}

// Doesn't alternate colours: each tick sets the alarm colour again on alarmed channels and the
// normal one on the rest, picking up changes made by SetAlarmeColor().
void ucPainelDigital::timerAlarme()
{
    for (Canal& k : canais_)
        k.lampada = k.emAlarme ? k.corAlarme : k.corNormal;
    mudou();
}

void ucPainelDigital::mudou()
{
    PintaCaixa(cxEquip_, caixa_);
    for (Canal& k : canais_) {
        k.lbConsumo->mostra(k.valor);
        k.lbDiaConsumo->mostra(k.diaRot);
        // The k has no stored record, so one is built here; its back colour doesn't matter because
        // a label without a box never paints it.
        RotuloValor letraK;
        letraK.texto = QStringLiteral("k");
        letraK.digitos = k.kCor;
        letraK.visivel = k.kVisivel;
        letraK.tamanho = 12;
        k.lblK->mostra(letraK);
        // The unit label is sized to its caption.
        if (k.lbKw->text() != k.grandeza) {
            k.lbKw->setText(k.grandeza);
            k.lbKw->adjustSize();
        }
        k.lbKw->setVisible(k.grandezaVisivel);
        k.lblEdDesc->setText(k.desc);
        QFont fd = k.lblEdDesc->font();
        fd.setPointSizeF(k.descTamanho);
        fd.setBold(true);
        k.lblEdDesc->setFont(fd);
        k.lblEdDesc->setVisible(k.descVisivel);
        k.shLuz->pinta(k.luz);
        k.shLuz->setVisible(k.luzVisivel);
        k.shAlarme->pinta(k.lampada);
        k.shAlarme->setVisible(k.lampadaVisivel);
    }
}

void ucPainelDigital::resizeEvent(QResizeEvent* e)
{
    cxEquip_->resize(size());
    QWidget::resizeEvent(e);
}

void ucPainelDigital::mousePressEvent(QMouseEvent* e)
{
    for (int i = 0; i < 4; ++i) {
        const Canal& k = canais_[std::size_t(i)];
        // Clicks on a hidden channel's place do nothing. Otherwise the clicked channel picks the
        // view for the whole tile: if it shows its total, all shown channels turn to the day
        // value.
        if (Valor(i).contains(e->position()) && (k.valor.visivel || k.diaRot.visivel)) {
            ChangeView(k.valor.visivel);
            break;
        }
    }
    QWidget::mousePressEvent(e);
}

} // namespace OnLine
