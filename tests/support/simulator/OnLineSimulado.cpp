/*
 * Turns engineering values into the live registers of a simulated meter and answers requests that
 * depend on more than a plain register map. define encodes one set of values the way the device's
 * family keeps it, writing to the input and holding maps, and keeps a copy from which responde
 * builds the RMS block. responde also handles bank, alarm and clearing coils, waves, occurrences,
 * counters and volumes. A request it declines goes to the hook found at construction, then to the
 * device's own map. The ratio and probe settings have to be set before define, since registers
 * already written don't follow them.
 */
#include "OnLineSimulado.h"

#include <QtEndian>
#include <cmath>
#include <cstring>

namespace {

int LePalavra(const QByteArray& pdu, int pos) { return (quint8(pdu.at(pos)) << 8) | quint8(pdu.at(pos + 1)); }

quint32 BitsFloat(double v)
{
    const float f = float(v);
    quint32 u;
    std::memcpy(&u, &f, 4);
    return u;
}

// The power-factor code of family 0: 1024 for unity, negative values wrap below 65536.
quint16 CodigoFP(double fp)
{
    const long c = std::lround(fp * 1024);
    return quint16(c < 0 ? 65536 + c : c);
}

// Family 1 signed power: raw x 254 / 16384 x 5 / 1000 kW, negative above 32768.
quint16 CodigoS1(double kw)
{
    // 1 kW gives 12901 and -1 kW gives 52635. From 2.54 kW up the code reaches 32768 and reads as
    // negative.
    const long c = std::lround(kw * 1000 / 5 * 16384 / 254);
    return quint16(c < 0 ? 65536 + c : c);
}

}  // namespace

OnLineSimulado::OnLineSimulado(DispositivoSimulado& d) : d_(d), anterior_(d.extensao)
{
    // The hook holds this object's address, so it has to stay in place while the device answers.
    // anterior_ was copied before this assignment, which keeps a hook installed earlier working
    // for what responde declines.
    d_.extensao = [this](const QByteArray& pdu) -> std::optional<QByteArray> {
        if (auto r = responde(pdu))
            return r;
        return anterior_ ? anterior_(pdu) : std::nullopt;
    };
}

void OnLineSimulado::poe16(QMap<int, quint16>& m, int reg, double v)
{
    // Rounds and saturates: a negative value is stored as 0 and a large one as 65535 instead of
    // wrapping.
    m[reg] = quint16(std::clamp<long>(std::lround(v), 0, 65535));
}

void OnLineSimulado::poe32(QMap<int, quint16>& m, int reg, double v)
{
    // The high word goes first: 70000 becomes 1 and 4464. Negative values become 0.
    const quint32 u = quint32(std::max<long long>(0, std::llround(v)));
    m[reg] = quint16(u >> 16);
    m[reg + 1] = quint16(u & 0xFFFF);
}

// Little-endian single: the first register holds the two lowest bytes, lowest first.
void OnLineSimulado::poeFloatLE(int reg, double v)
{
    // 1.0 is 0x3F800000, so the registers hold 0x0000 and 0x803F.
    const quint32 u = BitsFloat(v);
    d_.input[reg] = quint16(((u & 0xFF) << 8) | ((u >> 8) & 0xFF));
    d_.input[reg + 1] = quint16((((u >> 16) & 0xFF) << 8) | ((u >> 24) & 0xFF));
}

// Single in two registers, the low word first.
void OnLineSimulado::poeFloatWS(int reg, double v)
{
    const quint32 u = BitsFloat(v);
    d_.input[reg] = quint16(u & 0xFFFF);
    d_.input[reg + 1] = quint16(u >> 16);
}

void OnLineSimulado::define(const ValoresOnLine& v)
{
    valores_ = v;
    QMap<int, quint16>& in = d_.input;
    QMap<int, quint16>& hr = d_.holding;
    switch (d_.familia) {
    case 0: {
        // Currents, powers and energies are kept in units of the probe: value / (rating / 500).
        const double k = correntePonteira / 5.0 / 100;
        // Voltages, powers and the energies of 27 and 30 are divided by this ratio, and holding 17
        // carries it for the reader to multiply back. Example for k: a 1000 A probe makes it 2, so
        // 100 A is stored as 100 * 8 / 2 = 400.
        const double tp = relacaoTP;
        for (int f = 0; f < 3; ++f) {
            poe16(in, 1 + f, v.v[size_t(f)] / tp * 64);
            poe16(in, 4 + f, v.i[size_t(f)] * 8 / k);
            in[7 + f] = CodigoFP(v.fp[size_t(f)]);
            poe16(in, 11 + f, v.p[size_t(f)] / tp * 32 / k);
            poe16(in, 16 + f, v.q[size_t(f)] / tp * 32 / k);
            poe16(in, 21 + f, v.s[size_t(f)] / tp * 32 / k);
        }
        in[10] = CodigoFP(v.fpTot);
        poe32(in, 14, v.pTot / tp / k);
        poe32(in, 19, v.qTot / tp / k);
        poe32(in, 24, v.sTot / tp / k);
        poe16(in, 26, v.freq * 4);
        poe32(in, 27, v.kwh / tp / k);
        poe32(in, 30, v.kvarh / tp / k);
        // The demands, like registers 63 to 66, are divided by the probe factor only, not by the
        // ratio.
        poe16(in, 29, v.demAtiva / k);
        poe16(in, 32, v.demReativa / k);
        hr[1] = quint16(tensaoNominal == 127 ? 127 : 220);
        hr[2] = quint16(indicePonteira);
        hr[3] = quint16(fpReferencia);
        hr[17] = quint16(relacaoTP);
        hr[41] = quint16(ligacao << 8);
        poe32(in, 63, v.fornecidoAtiva / k);
        poe32(in, 65, v.fornecidoReativa / k);
        break;
    }
    case 1:
        for (int f = 0; f < 3; ++f) {
            poe16(in, 100 + f, v.v[size_t(f)] * 64);
            in[110 + f] = CodigoS1(v.p[size_t(f)]);
            in[114 + f] = CodigoS1(v.q[size_t(f)]);
            in[118 + f] = CodigoS1(v.s[size_t(f)]);
        }
        poe16(in, 106, v.i[0] / 5 * 16384);
        poe16(in, 107, v.i[1] * 3276.8);
        poe16(in, 108, v.i[2] * 3276.8);
        in[113] = CodigoS1(v.pTot);
        in[117] = CodigoS1(v.qTot);
        in[121] = CodigoS1(v.sTot);
        poe16(in, 126, v.freq * 163.84);
        // The whole part and the thousandths go to separate registers: 123.456 becomes 123 and
        // 456.
        poe16(in, 128, std::floor(v.kwh));
        poe16(in, 129, (v.kwh - std::floor(v.kwh)) * 1000);
        // The scale of CodigoS1, but through poe16, so a negative demand is stored as 0 instead of
        // wrapping.
        poe16(in, 136, v.demAtiva * 1000 / 5 * 16384 / 254);
        poe16(in, 137, v.demReativa * 1000 / 5 * 16384 / 254);
        break;
    case 2: {
        // Frame byte p is register 6 + (p - 1) / 2.
        const auto reg = [](int p) { return 6 + (p - 1) / 2; };
        // A float takes four frame bytes, hence two registers: byte 1 is register 6, byte 5
        // register 8 and byte 93 register 52.
        poeFloatLE(reg(1), v.fpTot);
        poeFloatLE(reg(5), v.sTot * 1000);
        poeFloatLE(reg(9), v.qTot * 1000);
        poeFloatLE(reg(13), v.pTot * 1000);
        poeFloatLE(reg(17), v.freq);
        for (int f = 0; f < 3; ++f) {
            poeFloatLE(reg(21 + 4 * f), v.v[size_t(f)]);
            poeFloatLE(reg(33 + 4 * f), v.i[size_t(f)]);
            poeFloatLE(reg(45 + 4 * f), v.p[size_t(f)] * 1000);
            poeFloatLE(reg(57 + 4 * f), v.q[size_t(f)] * 1000);
            poeFloatLE(reg(69 + 4 * f), v.s[size_t(f)] * 1000);
            poeFloatLE(reg(81 + 4 * f), v.fp[size_t(f)]);
        }
        poeFloatLE(reg(93), v.kwh);
        poeFloatLE(reg(97), v.kvarh);
        poeFloatLE(reg(113), v.demAtiva);
        break;
    }
    default: {
        const auto reg = [](int p) { return 6 + (p - 1) / 2; };
        // Each quantity has a block of 16 frame bytes: the phases at steps of four, then a fourth
        // place that the powers and the power factor use for their total. The p values take 33, 37
        // and 41, their total 45.
        for (int f = 0; f < 3; ++f) {
            poeFloatWS(reg(1 + 4 * f), v.v[size_t(f)]);
            poeFloatWS(reg(17 + 4 * f), v.i[size_t(f)]);
            poeFloatWS(reg(33 + 4 * f), v.p[size_t(f)]);
            poeFloatWS(reg(49 + 4 * f), v.q[size_t(f)]);
            poeFloatWS(reg(65 + 4 * f), v.s[size_t(f)]);
            poeFloatWS(reg(81 + 4 * f), v.fp[size_t(f)]);
        }
        poeFloatWS(reg(45), v.pTot);
        poeFloatWS(reg(61), v.qTot);
        poeFloatWS(reg(77), v.sTot);
        poeFloatWS(reg(93), v.fpTot);
        poeFloatWS(reg(97), v.freq);
        poeFloatWS(reg(225), v.demAtiva);
        poeFloatWS(reg(241), v.demReativa);
        // Ratio numerator, denominator and probe rating, two registers each, low word first.
        const auto poeLongo = [&hr](int r, quint32 x) {
            hr[r] = quint16(x & 0xFFFF);
            hr[r + 1] = quint16(x >> 16);
        };
        poeLongo(700, quint32(relacaoTP));
        poeLongo(702, 1);
        poeLongo(704, quint32(correntePonteira));
        const quint32 fa = BitsFloat(v.fornecidoAtiva);
        hr[180] = quint16(fa & 0xFFFF);
        hr[181] = quint16(fa >> 16);
        const quint32 ea = BitsFloat(v.kwh);
        hr[156] = quint16(ea & 0xFFFF);
        hr[157] = quint16(ea >> 16);
        break;
    }
    }
}

// Stores one sine cycle around 2048 as wave onda, whose index matches the order of inicios in
// responde. Amplitudes up to 2048 keep the samples from going below zero.
void OnLineSimulado::defineOnda(int onda, int pontos, double amplitude)
{
    std::vector<quint16>& w = ondas[size_t(onda)];
    w.assign(size_t(pontos), 0);
    for (int i = 0; i < pontos; ++i)
        w[size_t(i)] = quint16(std::lround(2048 + amplitude * std::sin(2 * M_PI * i / pontos)));
}

std::optional<QByteArray> OnLineSimulado::responde(const QByteArray& pdu)
{
    if (pdu.size() < 6)
        return std::nullopt;
    const int fn = quint8(pdu.at(1));
    const int inicio = LePalavra(pdu, 2);
    const int qtd = LePalavra(pdu, 4);
    QByteArray r = pdu.left(2);
    const auto palavras = [&r](const QList<quint16>& v) {
        r.append(char(2 * v.size()));
        for (quint16 x : v) {
            r.append(char(x >> 8));
            r.append(char(x & 0xFF));
        }
        return r;
    };
    const auto bits = [&r](quint32 b, int bytes) {
        r.append(char(bytes));
        for (int i = 0; i < bytes; ++i)
            r.append(char((b >> (8 * i)) & 0xFF));
        return r;
    };

    if (fn == 5) {
        const quint16 valor = quint16(qtd);
        comandos.append({inicio, valor});
        // The order of the tests matters: with km7800c set, coil 2 switches bank 2 and never
        // reaches the test that stops the recording. Coils 1011 to 1026 turn banks 1 to 16 on and
        // 1031 to 1046 turn them off, whatever value is written. Coil 100 is answered here, so an
        // earlier hook doesn't see it.
        if (inicio == 1010)
            alarme = valor == 0xFF00;
        else if (km7800c && inicio >= 1 && inicio <= 3)
            bancos[size_t(inicio)] = valor == 0xFF00;
        else if (inicio >= 1011 && inicio < 1011 + 16)
            bancos[size_t(inicio - 1010)] = true;
        else if (inicio >= 1031 && inicio < 1031 + 16)
            bancos[size_t(inicio - 1030)] = false;
        else if (inicio == 100)
            ocorrencias.clear();
        else if (inicio == 2 && valor == 0xFF00)
            registro46 = 0;  // the device's own recording stops
        else if (inicio == 9000) {
            for (auto& a : acionamentos)
                a = 0;
            for (auto& t : tempos)
                t = 0;
        } else
            return std::nullopt;
        return pdu.left(6);
    }
    if (fn == 1) {
        if (km7800c && inicio == 0)
            return bits(quint32(bancos[1]) | quint32(bancos[2]) << 1 | quint32(bancos[3]) << 2, 1);
        if (d_.familia == 3 && inicio == 0 && qtd == 1)
            return bits(alarme ? 1 : 0, 1);
        if (inicio == 1 && qtd == 7)
            return bits(alarme ? 1 : 0, 1);
        if (inicio == 6 && qtd == 16) {
            quint32 b = 0;
            // Bank 1 is bit 0 and bank 16 bit 15, so bank 9 opens the second byte.
            for (int i = 1; i <= 16; ++i)
                b |= quint32(bancos[size_t(i)]) << (i - 1);
            return bits(b, 2);
        }
        return std::nullopt;
    }
    if (fn == 3) {
        if (inicio == 2100 && qtd == 1)
            return palavras({quint16(numBancos)});
        if (inicio == 46 && qtd == 1)
            return palavras({registro46});
        return std::nullopt;
    }
    if (fn != 4)
        return std::nullopt;
    // RMS block: voltages x 64 and currents x 8 in probe units (family 3 too, though its
    // frame starts at register 6).
    if (inicio == 1 && qtd == 6 && (d_.familia == 0 || d_.familia == 3)) {
        const double k = correntePonteira / 5.0 / 100;
        QList<quint16> v;
        for (int f = 0; f < 3; ++f)
            v.append(quint16(std::lround(valores_.v[size_t(f)] / relacaoTP * 64)));
        for (int f = 0; f < 3; ++f)
            v.append(quint16(std::lround(valores_.i[size_t(f)] * 8 / k)));
        return palavras(v);
    }
    // The starts lie 125 registers apart, the most one read may carry, and only an exact start
    // matches. Index n is the wave given to defineOnda.
    static const int inicios[] = {100, 225, 350, 475, 600, 725};
    if (d_.familia != 1 && d_.familia != 2)
        for (int n = 0; n < 6; ++n)
            if (inicio == inicios[n]) {
                if (ondas[size_t(n)].empty())
                    return std::nullopt;
                QList<quint16> v;
                for (int i = 0; i < qtd; ++i)
                    v.append(i < int(ondas[size_t(n)].size()) ? ondas[size_t(n)][size_t(i)] : 0);
                return palavras(v);
            }
    if (inicio == 10000 && qtd == 1)
        return palavras({quint16(ocorrencias.size())});
    if (inicio > 10000 && inicio < 10101) {
        QList<quint16> v;
        for (int i = 0; i < qtd; ++i) {
            // The list begins at register 10001 and 255 fills the places past its end: with three
            // entries, two registers from 10003 give the third entry and 255.
            const int k = inicio - 10001 + i;
            v.append(quint16(k < ocorrencias.size() ? ocorrencias.at(k) : 255));
        }
        return palavras(v);
    }
    if ((inicio >= 10101 && inicio < 10117) || (inicio >= 10117 && inicio < 10133)) {
        // The start address picks the table for the whole read; value() gives 0 past its end, so a
        // read from 10116 doesn't run on into tempos.
        const QList<quint16>& fonte = inicio >= 10117 ? tempos : acionamentos;
        const int base = inicio >= 10117 ? 10117 : 10101;
        QList<quint16> v;
        for (int i = 0; i < qtd; ++i)
            v.append(fonte.value(inicio - base + i));
        return palavras(v);
    }
    if (inicio == 57 && qtd == 6)
        return palavras({quint16(volume1 >> 16), quint16(volume1 & 0xFFFF), vazao1, quint16(volume2 >> 16),
                         quint16(volume2 & 0xFFFF), vazao2});
    // Reads of the other registers define filled end here and are left to the earlier hook or the
    // device's own map.
    return std::nullopt;
}
