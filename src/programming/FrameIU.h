#pragma once
// The user-output (IU) frames a meter sends once a second, as the laboratory simulator
// builds them: seconds left in the demand interval, tariff post, quadrant, output flags
// and two pulse counters, closed by a check.
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>

namespace Programacao {

struct OpcoesIU {
    bool estendido = true;  // CRC-16 (two bytes) instead of the inverted XOR (one byte)
    int posto = 0;          // 0 "Fora de Ponta", 1 "Hora de Ponta", 2 "Reservado"
    int quadrante = 1;      // 1 to 4
    bool tr = false, l = false, c = false, rd = false;
    bool incKwh = false, incKvarh = false;
};

class GeradorIU
{
public:
    // Sending starts: the interval counts down from 900 again.
    void inicia() { segundos_ = 900; }
    // The next frame; the counters move as one frame went out.
    QByteArray proximo(const OpcoesIU& o);

    int segundos() const { return segundos_; }

private:
    int segundos_ = 900;
    int quadros_ = 0;
    bool minuto_ = false;
    quint32 kwh_ = 0, kvarh_ = 0;
};

// The frame for a state, without moving it.
QByteArray FrameIU(int segundos, bool minuto, quint32 kwh, quint32 kvarh, const OpcoesIU& o);

}  // namespace Programacao

class Dialogos;
class QSerialPort;
class Relogio;

namespace Programacao {

// The simulator's own serial port (it does not use the device link).
class PortaIU
{
public:
    virtual ~PortaIU() = default;
    virtual bool aberta() const = 0;
    // 110 baud, 8 data bits, no parity, 1 stop bit, no handshake; DTR pulsed on then off.
    virtual bool abre(const QString& nome) = 0;
    virtual bool envia(const QByteArray& quadro) = 0;
    virtual void fecha() = 0;
    virtual QString nome() const = 0;
    virtual QString erro() const = 0;
};

class PortaIUSerial : public PortaIU
{
public:
    PortaIUSerial();
    ~PortaIUSerial() override;
    bool aberta() const override;
    bool abre(const QString& nome) override;
    bool envia(const QByteArray& quadro) override;
    void fecha() override;
    QString nome() const override;
    QString erro() const override;

private:
    QSerialPort* porta_;
    // The port the last abre() left alone because the collector service holds it.
    QString servico_;
};

// The one-second tick of the user-output simulator: opens its port at the first tick
// after "Iniciar", then sends one frame per tick and logs it. The ticks keep to whole
// seconds of the monotonic clock from the cycle's start, so that the frames count the
// demand interval's seconds without drifting.
class CicloIU
{
public:
    enum class Lampada { Parada, Branca, Azul, Verde, Vermelha };
    static constexpr int kIntervaloMs = 1000;

    // porta: the simulator's own serial port; a failure is shown through dialogos.
    CicloIU(PortaIU& porta, Relogio& relogio, Dialogos& dialogos, std::function<QString(int)> nomePorta);
    // Where the frames sent are logged (none: not logged).
    void defineRegistro(std::function<void(const QString&)> r) { registraLog_ = std::move(r); }

    // "Iniciar"/"Parar". A port chosen while stopped is the one the next start opens.
    void alterna();
    // "&Fechar": the next tick closes the port.
    void pedeFechar() { bFechar = true; }
    // The interval to the first tick; the ticks count from now.
    int inicia();
    // One tick. Returns the interval to the next one, -1 once the port is closed and the
    // window is to close.
    int tick();

    bool enviando() const { return bEnviando; }
    // The port (list index + 1): one chosen while stopped is the one the next start opens.
    void escolhePorta(int n) { porta = n; }
    // The frame's options, taken by the next frame sent.
    void defineOpcoes(const OpcoesIU& o) { opcoes = o; }
    // Told of a failure inside a tick, before its message.
    void defineAoFalhar(std::function<void(const QString&)> f) { aoFalhar = std::move(f); }
    GeradorIU gerador;

    QString status;
    Lampada lampada = Lampada::Parada;
    QByteArray ultimoQuadro;

private:
    int porta = 1;  // port number (list index + 1)
    OpcoesIU opcoes;
    // A failure inside a tick: sending stops, this is told and the text is shown.
    std::function<void(const QString&)> aoFalhar;
    bool bFechar = false;
    bool bEnviando = false;

    void passo();
    int proximoIntervalo();

    PortaIU& porta_;
    Relogio& relogio_;
    Dialogos& dlg_;
    std::function<QString(int)> nomePorta_;
    std::function<void(const QString&)> registraLog_;
    bool piscar_ = false;
    qint64 proximo_ = 0;  // when the next tick is due (monotonic clock)
};

}  // namespace Programacao
