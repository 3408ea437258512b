#pragma once
// The user-output (IU) frames a meter sends once a second, as the laboratory simulator
// builds them: seconds left in the demand interval, tariff post, quadrant, output flags
// and two pulse counters, closed by a check.
#include <QByteArray>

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
    bool minuto() const { return minuto_; }
    quint32 pulsosKwh() const { return kwh_; }
    quint32 pulsosKvarh() const { return kvarh_; }
    void definePulsos(quint32 kwh, quint32 kvarh) { kwh_ = kwh, kvarh_ = kvarh; }

private:
    int segundos_ = 900;
    int quadros_ = 0;
    bool minuto_ = false;
    quint32 kwh_ = 0, kvarh_ = 0;
};

// The frame for a state, without moving it.
QByteArray FrameIU(int segundos, bool minuto, quint32 kwh, quint32 kvarh, const OpcoesIU& o);

}  // namespace Programacao
