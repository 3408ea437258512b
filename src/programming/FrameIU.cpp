#include "FrameIU.h"

#include "Quadros.h"

namespace Programacao {

QByteArray FrameIU(int segundos, bool minuto, quint32 kwh, quint32 kvarh, const OpcoesIU& o)
{
    const int s = std::max(0, segundos);
    const int p = o.posto == 0 ? 2 : o.posto == 1 ? 1 : 0;
    // Quadrant: 0, 32, 48 and 15. Byte 3 is a plain sum, so quadrant "4" carries into the
    // post's bits: the devices are tested with that frame, byte for byte.
    static const int kQuadrante[] = {0, 32, 48, 15};
    const int q = kQuadrante[std::clamp(o.quadrante, 1, 4) - 1];
    QByteArray f;
    f.append(char(s & 0xFF));
    f.append(char(((s >> 8) & 0x0F) | (o.rd ? 16 : 0) | (minuto ? 32 : 0) | (o.c ? 64 : 0) | (o.l ? 128 : 0)));
    f.append(char((2 + p + q + (o.tr ? 128 : 0)) & 0xFF));
    f.append(char(kwh & 0xFF)).append(char((kwh >> 8) & 0xFF));
    f.append(char(kvarh & 0xFF)).append(char((kvarh >> 8) & 0xFF));
    if (o.estendido) {
        // CRC-16 started at 0, least significant byte first on the wire.
        const long crc = CalculaCRC16(f, true);
        f.append(char((crc >> 8) & 0xFF)).append(char(crc & 0xFF));
    } else {
        f.append(CalculaXor(f));
    }
    return f;
}

QByteArray GeradorIU::proximo(const OpcoesIU& o)
{
    if (++quadros_ > 59) {
        minuto_ = !minuto_;
        quadros_ = 0;
    }
    if (o.incKwh)
        ++kwh_;
    if (o.incKvarh)
        ++kvarh_;
    const QByteArray f = FrameIU(segundos_, minuto_, kwh_, kvarh_, o);
    if (--segundos_ < -2)
        segundos_ = 900;
    return f;
}

}  // namespace Programacao

#include "Dialogos.h"
#include "Relogio.h"
#include "Internos.h"
#include "Textos.h"
#include "Transporte.h"

#include <QSerialPort>

namespace Programacao {

namespace {
// The sender's states: "Parado!|Abrindo Porta...|Enviando Frame...".
constexpr int kTxtEstadosIU = 21665;
constexpr int kTxtColetorNaPortaIU = 20870;
}  // namespace

PortaIUSerial::PortaIUSerial() : porta_(new QSerialPort) {}
PortaIUSerial::~PortaIUSerial() { delete porta_; }
bool PortaIUSerial::aberta() const { return porta_->isOpen(); }

bool PortaIUSerial::abre(const QString& nome)
{
    porta_->close();
    servico_.clear();
    // The collector service's port is not opened: the failure says it is collecting there.
    if (ColetorNaPorta(nome)) {
        servico_ = nome;
        return false;
    }
    porta_->setPortName(nome);
    if (!porta_->open(QIODevice::ReadWrite))
        return false;
    // Set once the port is open, so that the line really runs at these settings.
    const bool ok = porta_->setBaudRate(110) && porta_->setDataBits(QSerialPort::Data8) &&
                    porta_->setParity(QSerialPort::NoParity) && porta_->setStopBits(QSerialPort::OneStop) &&
                    porta_->setFlowControl(QSerialPort::NoFlowControl);
    if (!ok) {
        porta_->close();
        return false;
    }
    porta_->setDataTerminalReady(true);
    porta_->setDataTerminalReady(false);
    return true;
}

bool PortaIUSerial::envia(const QByteArray& quadro)
{
    if (porta_->write(quadro) != quadro.size())
        return false;
    porta_->flush();
    return true;
}

void PortaIUSerial::fecha() { porta_->close(); }
QString PortaIUSerial::nome() const { return porta_->portName(); }
QString PortaIUSerial::erro() const
{
    if (!servico_.isEmpty())
        return TextoRes(kTxtColetorNaPortaIU).arg(servico_);
    return QStringLiteral("%1 - %2 (0)").arg(int(porta_->error())).arg(porta_->errorString());
}

CicloIU::CicloIU(PortaIU& porta, Relogio& relogio, Dialogos& dialogos, std::function<QString(int)> nomePorta)
    : porta_(porta), relogio_(relogio), dlg_(dialogos), nomePorta_(std::move(nomePorta))
{
    inicia();
}

int CicloIU::inicia()
{
    proximo_ = relogio_.monotonicoMs() + kIntervaloMs;
    return kIntervaloMs;
}

int CicloIU::proximoIntervalo()
{
    // One interval on from the tick that was due; a tick that came too late for that
    // starts the count again from now.
    const qint64 agora = relogio_.monotonicoMs();
    proximo_ += kIntervaloMs;
    if (proximo_ <= agora)
        proximo_ = agora + kIntervaloMs;
    return int(proximo_ - agora);
}

void CicloIU::alterna()
{
    if (bEnviando) {
        bEnviando = false;  // the port stays open
        return;
    }
    // The port chosen meanwhile is the one this start uses.
    if (porta_.aberta() && porta_.nome() != nomePorta_(porta))
        porta_.fecha();
    gerador.inicia();
    bEnviando = true;
}

int CicloIU::tick()
{
    // An ending program (a signal, a logout) closes the window as Fechar would.
    if (Dialogos::encerramentoPedido())
        bFechar = true;
    passo();
    return bFechar ? -1 : proximoIntervalo();
}

void CicloIU::passo()
{
    if (bFechar) {
        if (porta_.aberta())
            porta_.fecha();
        return;
    }
    if (!bEnviando) {
        lampada = Lampada::Parada;
        status = ItensTexto(kTxtEstadosIU).value(0);
        return;
    }
    lampada = Lampada::Branca;
    const auto falha = [&](const QString& texto) {
        bEnviando = false;
        lampada = Lampada::Vermelha;
        if (aoFalhar)
            aoFalhar(texto);
        dlg_.pergunta(texto, Dialogos::SoOk, Dialogos::Critico, TextoRes(21256));
    };
    if (!porta_.aberta()) {
        status = ItensTexto(kTxtEstadosIU).value(1);
        if (!porta_.abre(nomePorta_(porta))) {
            falha(porta_.erro());
            return;
        }
    }
    const int s = std::max(0, gerador.segundos());
    ultimoQuadro = gerador.proximo(opcoes);
    if (!porta_.envia(ultimoQuadro)) {
        falha(porta_.erro());
        return;
    }
    if (registraLog_)
        registraLog_(QStringLiteral("Snd TST: ") + ConvHLinha(ultimoQuadro));
    status = ItensTexto(kTxtEstadosIU).value(2) + QString::number(s);
    piscar_ = !piscar_;
    lampada = piscar_ ? Lampada::Azul : Lampada::Verde;
}

}  // namespace Programacao
