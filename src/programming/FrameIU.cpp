#include "FrameIU.h"

#include "Quadros.h"

namespace Programacao {

QByteArray FrameIU(int segundos, bool minuto, quint32 kwh, quint32 kvarh, const OpcoesIU& o)
{
    const int s = std::max(0, segundos);
    const int p = o.posto == 0 ? 2 : o.posto == 1 ? 1 : 0;
    // Quadrant bits 4-5: 0, 32, 48 and 16; each field stays in its own bits.
    static const int kQuadrante[] = {0, 32, 48, 16};
    const int q = kQuadrante[std::clamp(o.quadrante, 1, 4) - 1];
    QByteArray f;
    f.append(char(s & 0xFF));
    f.append(char(((s >> 8) & 0x0F) | (o.rd ? 16 : 0) | (minuto ? 32 : 0) | (o.c ? 64 : 0) | (o.l ? 128 : 0)));
    f.append(char(((2 + p) & 0x0F) | q | (o.tr ? 128 : 0)));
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
