/*
 * Turns one raw measurement frame into named label fields and full-precision doubles.
 * MostraGrand() creates a Decodificador, which works out the scaling once, then runs its steps in
 * a fixed order over a shared Grandezas. Each step picks byte positions and units by device family
 * and brings the values to common units. Values reach the labels through poe(), where a non-finite
 * number becomes an error text, and positions past the end of a short frame read as 0. The phase R
 * and totals step must come first, because the kvar step reuses its totals.
 */
#include "MostraGrand.h"

#include "Conversoes.h"
#include "ModelosEquipamento.h"
#include "Registros.h"

#include <QtEndian>
#include <cmath>
#include <cstring>

namespace OnLine {

int ComparaVersao(const QString& a, const QString& b) { return Coleta::ComparaVersoes(a, b); }

// Both defaults of FlagsEscala are overwritten. Flag b is set only when the model answers
// PorTabela; any other answer leaves it false.
FlagsEscala CalculaFlags(const QString& ref, const QString& versao, bool portatil)
{
    const Modelos::Modelo m = Modelos::PelosSete(ref);
    FlagsEscala f;
    f.a = m.escalaCorrente(versao);
    f.b = m.ponteiraPortatil(portatil, versao) == Modelos::PonteiraPortatil::PorTabela;
    return f;
}

int PontosOnda(const QString& ref, const QString& versao, int pontosTabela)
{
    // A table count of 0 or less is raised to 1, so the result is at least one sample.
    return Modelos::PelosSete(ref).ondaLonga(versao) ? 120 : std::max(pontosTabela, 1);
}

QString Campo::texto(QChar separador) const
{
    switch (estado) {
    case Intocado:
    case Vazio:
        return {};
    case Erro:
        return textoErro;
    case Valor:
        break;
    }
    // A power factor is written with a point whatever the regional settings.
    if (fp)
        return FormataFP(valor);
    // QString::number() writes a point and no thousands separators, so the replacement below can
    // only touch the decimal mark: 1234.5 with one decimal and ',' gives "1234,5".
    QString s = QString::number(valor, 'f', decimais);
    if (separador != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), separador);
    return s;
}

// Takes a raw 16-bit value in 1/1024 units, negative numbers in two's complement. The band from
// 1024 to 64512 lies outside plus or minus 1023 and gives exactly 1. Thus 512 gives 0.5, 65024
// becomes -512 and gives -0.5, and 2000 gives 1. An already negative argument, as fpDe() may pass,
// is simply divided.
double FatorPotencia(double v)
{
    if (v > 1023 && v < 64513)
        return 1;
    if (v > 32768)
        v = -(65536 - v);
    return v / 1024;
}

// Raw 16384 gives 254 * 5 / 1000 = 1.27, and 49152 wraps to -16384 and gives -1.27.
double PotenciaS1(double v)
{
    if (v > 32768)
        v -= 65536;
    return v * 254 / 16384 * 5 / 1000;
}

// Bounds check behind all the readers: positions are 1-based, and anything outside the frame
// yields 0 instead of an invalid access.
static quint8 Byte(const QByteArray& f, int p) { return p >= 1 && p <= f.size() ? quint8(f.at(p - 1)) : 0; }

// High byte first: bytes 01 02 give 258.
int U16(const QByteArray& f, int p) { return (Byte(f, p) << 8) | Byte(f, p + 1); }

// The high word is made unsigned before the shift, since shifting an int of 32768 or more by 16
// would run into the sign bit.
double U32(const QByteArray& f, int p) { return double((quint32(U16(f, p)) << 16) | quint32(U16(f, p + 2))); }

// Copies the bit pattern, not the numeric value; memcpy avoids the undefined behaviour of a
// pointer cast. The result may be NaN or infinite, which poe() catches later.
static double Float(quint32 u)
{
    float x;
    std::memcpy(&x, &u, 4);
    return double(x);
}

// Least significant byte first, unlike U16(), so the four bytes are assembled one by one.
double FLE(const QByteArray& f, int p)
{
    return Float(quint32(Byte(f, p)) | quint32(Byte(f, p + 1)) << 8 | quint32(Byte(f, p + 2)) << 16
                 | quint32(Byte(f, p + 3)) << 24);
}

// Two registers, the low word first.
double FWS(const QByteArray& f, int p) { return Float(quint32(U16(f, p + 2)) << 16 | quint32(U16(f, p))); }

QByteArray QuadroFamilia1(const QByteArray& a, const QByteArray& b)
{
    // The frame is brought to exactly 80 bytes, zero filled, before copying, because the copies
    // below write by index up to position 64.
    QByteArray f = a.left(80);
    f.append(QByteArray(80 - f.size(), '\0'));
    // Copies positions de..ate, both included and 1-based. It reads from the untouched answers,
    // not from f, so overlapping ranges cannot disturb each other.
    const auto copia = [&f](int de, int ate, const QByteArray& origem, int origemDe) {
        for (int p = de; p <= ate; ++p)
            f[p - 1] = char(Byte(origem, origemDe + (p - de)));
    };
    copia(7, 12, a, 13);
    copia(31, 38, a, 29);
    copia(41, 48, a, 37);
    copia(51, 52, a, 53);
    // Second answer: its byte 3 is register 128, since byte 1 is register 127 and each register
    // takes two bytes.
    copia(53, 56, b, 3);
    copia(57, 58, b, 19);
    copia(63, 64, b, 21);
    return f;
}

// Within a list each block starts where the previous one ends, so answers joined in list order
// leave no gap. For family 3 that makes 40 + 41 + 41 = 122 registers or 244 bytes, just enough for
// the last float read at position 241. An unknown family gives an empty list.
QList<Bloco> BlocosQuadro(int familia, bool tcpDireto)
{
    switch (familia) {
    case 0:
        return tcpDireto ? QList<Bloco>{{1, 20}, {21, 20}} : QList<Bloco>{{1, 40}, {41, 40}};
    case 1:
        return {{100, 27}, {127, 22}};
    case 2:
        return tcpDireto ? QList<Bloco>{{6, 8}, {14, 30}, {44, 30}, {74, 30}}
                         : QList<Bloco>{{6, 8}, {14, 45}, {59, 35}};
    case 3:
        return {{6, 40}, {46, 41}, {87, 41}};
    default:
        return {};
    }
}

namespace {

// Working state of one decoding. The configuration and the frame are held by reference, so an
// instance must not outlive the call that supplied them; the results gather in g.
struct Decodificador {
    const ConfigGrand& c;
    const QByteArray& f;
    Grandezas g;
    FlagsEscala flags;
    // Decimals for powers and energies: 1 for family 0, 3 for the others.
    int dFmt;
    bool kvar32;

    Decodificador(const ConfigGrand& cfg, const QByteArray& quadro)
        : c(cfg), f(quadro), flags(CalculaFlags(cfg.ref, cfg.versao, cfg.portatil)),
          dFmt(cfg.familia == 0 ? 1 : 3), kvar32(Modelos::PelosSete(cfg.ref).kvarEm32avos(cfg.versao))
    {
    }

    // Probe scaling, applied when either flag is set: correntePonteira 500 gives factor 1 and 1000
    // gives 2. Dividing by 5.0 keeps the fraction that an integer division would drop.
    double pf(double v) const { return flags.algum() ? v * (c.correntePonteira / 5.0) / 100 : v; }

    // Stores a field under its label name, replacing an earlier one. NaN and infinity are stored
    // as an error with the given text, so bad floats or a division by zero never print as numbers.
    void poe(const QString& nome, double v, int decimais, const char* erro = "ERR ")
    {
        Campo k;
        k.decimais = decimais;
        if (std::isfinite(v)) {
            k.estado = Campo::Valor;
            k.valor = v;
        } else {
            k.estado = Campo::Erro;
            k.textoErro = QLatin1String(erro);
        }
        g.campos.insert(nome, k);
    }
    void poeFP(const QString& nome, double v)
    {
        // poe() has to run first, as it inserts a fresh field and would clear the fp mark.
        poe(nome, v, 3);
        g.campos[nome].fp = true;
    }
    // Differs from leaving the name out: a blank field clears the label, while a missing one reads
    // as Intocado and the label keeps its text.
    void vazio(const QString& nome)
    {
        Campo k;
        k.estado = Campo::Vazio;
        g.campos.insert(nome, k);
    }

    // Family 1 power factor from its powers.
    static double fpDe(double p, double s) { return FatorPotencia(s == 0 ? 1024 : p / s * 1024); }

    // Reads phase R and the totals into locals in the family's own units, then applies relacaoTP
    // to the voltage and the powers and fatorX3 to the current and the powers in one place. Fills
    // indexes 1 and 4 of P, Q, S and FP, which kvar() needs later.
    void faseRTotais()
    {
        const double tp = c.relacaoTP, x3 = c.fatorX3;
        double v = 0, i = 0, p1 = 0, p4 = 0, q1 = 0, q4 = 0, s1 = 0, s4 = 0, fp1 = 0, fp4 = 0, hz = 0;
        switch (c.familia) {
        // Fixed-point registers: voltage in 1/64 (8128 is 127.0), current in 1/8, phase powers in
        // 1/32 and frequency in 1/4. Total powers are 32-bit and carry no fraction.
        case 0:
            v = U16(f, 1) / 64.0;
            i = pf(U16(f, 7)) / 8;
            p1 = pf(U16(f, 21)) / 32;
            p4 = pf(U32(f, 27));
            q1 = pf(U16(f, 31)) / 32;
            q4 = pf(U32(f, 37));
            s1 = pf(U16(f, 41)) / 32;
            s4 = pf(U32(f, 47));
            hz = U16(f, 51) / 4.0;
            break;
        // Same positions as family 0 thanks to QuadroFamilia1(), but full scale is 16384: that raw
        // value means 5 for the current and 100 for the frequency. Totals are 16-bit and signed
        // here.
        case 1:
            v = U16(f, 1) / 64.0;
            i = U16(f, 7) / 16384.0 * 5;
            p1 = PotenciaS1(U16(f, 21));
            p4 = PotenciaS1(U16(f, 27));
            q1 = PotenciaS1(U16(f, 31));
            q4 = PotenciaS1(U16(f, 37));
            s1 = PotenciaS1(U16(f, 41));
            s4 = PotenciaS1(U16(f, 47));
            hz = U16(f, 51) / 163.84;
            break;
        // Little-endian floats; dividing by 1000 brings the powers to the kW and kVAr the later
        // steps expect.
        case 2:
            v = FLE(f, 21);
            i = FLE(f, 33);
            p1 = FLE(f, 45) / 1000;
            p4 = FLE(f, 13) / 1000;
            q1 = FLE(f, 57) / 1000;
            q4 = FLE(f, 9) / 1000;
            s1 = FLE(f, 69) / 1000;
            s4 = FLE(f, 5) / 1000;
            fp1 = FLE(f, 81);
            fp4 = FLE(f, 1);
            hz = FLE(f, 17);
            break;
        default:
            v = FWS(f, 1);
            // Judged on the voltage before relacaoTP is applied; exactly 200 still counts as 127.
            g.tn = v > 200 ? 220 : 127;
            i = FWS(f, 17);
            p1 = FWS(f, 33);
            p4 = FWS(f, 45);
            q1 = FWS(f, 49);
            q4 = FWS(f, 61);
            s1 = FWS(f, 65);
            s4 = FWS(f, 77);
            fp1 = FWS(f, 81);
            fp4 = FWS(f, 93);
            hz = FWS(f, 97);
            break;
        }
        // Families 2 and 3 send the factor as a float, family 0 as a raw register. Family 1
        // derives it from P / S: 0.8 over 1.0 becomes 819.2 and returns 0.8, and a zero S counts
        // as 1.
        if (c.familia == 0) {
            fp1 = FatorPotencia(U16(f, 13));
            fp4 = FatorPotencia(U16(f, 19));
        } else if (c.familia == 1) {
            fp1 = fpDe(p1, s1);
            fp4 = fpDe(p4, s4);
        }
        g.P[1] = p1 * x3 * tp;
        g.P[4] = p4 * x3 * tp;
        g.Q[1] = q1 * x3 * tp;
        g.Q[4] = q4 * x3 * tp;
        g.S[1] = s1 * x3 * tp;
        g.S[4] = s4 * x3 * tp;
        g.FP[1] = fp1;
        g.FP[4] = fp4;
        poe(QStringLiteral("R1"), v * tp, 1);
        poe(QStringLiteral("R2"), i * x3, 2);
        poe(QStringLiteral("R4"), g.P[1], dFmt);
        poe(QStringLiteral("TOT4"), g.P[4], dFmt);
        poe(QStringLiteral("R6"), g.Q[1], dFmt);
        poe(QStringLiteral("TOT6"), g.Q[4], dFmt);
        poe(QStringLiteral("R5"), g.S[1], dFmt);
        poeFP(QStringLiteral("R0"), fp1);
        poeFP(QStringLiteral("TOT0"), fp4);
        poe(QStringLiteral("TOT5"), g.S[4], dFmt);
        poe(QStringLiteral("R3"), hz, 1);
    }

    // On the early return R7 and R8 are not written and kwh stays 0.
    void energias()
    {
        if (!c.consumos || c.familia == 3)
            return;
        // Same probe factor as pf(), times relacaoTP: correntePonteira 1000 and relacaoTP 2 give
        // 4. With no flag set it is 1.
        const double fator = flags.algum() ? (c.correntePonteira / 5.0) / 100 * c.relacaoTP : 1;
        double ativa = 0, reativa = 0;
        switch (c.familia) {
        case 0:
            ativa = U32(f, 53) * fator;
            reativa = U32(f, 59) * fator;
            break;
        case 1:
            // Whole units and thousandths come in separate registers: 12 and 345 make 12.345.
            ativa = U16(f, 53) + U16(f, 55) / 1000.0;
            reativa = U32(f, 59) * fator;
            break;
        default:
            ativa = FLE(f, 93);
            reativa = FLE(f, 97);
            break;
        }
        poe(QStringLiteral("R7"), ativa, dFmt);
        poe(QStringLiteral("R8"), reativa, dFmt);
        // The label may show an error, but the stored reading must stay a finite number.
        g.kwh = std::isfinite(ativa) ? ativa : 0;
    }

    void demandas()
    {
        if (!c.demanda)
            return;
        const int d = c.familia == 2 ? 2 : 0;
        // Same scale as PotenciaS1() without the sign, so 49152 gives 3.81 here.
        const auto dem1 = [this](int p) { return U16(f, p) * 254.0 / 16384 * 5 / 1000; };
        double ativa = 0;
        switch (c.familia) {
        case 0:
            ativa = pf(U16(f, 57));
            poe(QStringLiteral("R10"), pf(U16(f, 63)), d, "ERR");
            break;
        case 1:
            ativa = dem1(57);
            poe(QStringLiteral("R10"), dem1(63), d, "ERR");
            break;
        case 2:
            ativa = FLE(f, 113);
            // Its reactive demand and statistics would sit inside its floats: no register.
            vazio(QStringLiteral("R10"));
            break;
        default:
            ativa = FWS(f, 225);
            poe(QStringLiteral("R10"), FWS(f, 241), d, "ERR");
            break;
        }
        poe(QStringLiteral("R9"), ativa, d, "ERR");
        // Set even if the value itself came out as an error; demAtiva is then 0.
        g.temDemandaMedida = true;
        g.demAtiva = std::isfinite(ativa) ? ativa : 0;
        // R11 to R14 sit in consecutive registers at positions 65, 67, 69 and 71. Family 3 gets a
        // plain 0.
        for (int k = 0; k < 4; ++k) {
            const QString nome = QStringLiteral("R%1").arg(11 + k);
            if (c.familia == 2)
                vazio(nome);
            else if (c.familia == 3)
                poe(nome, 0, 0, "ERR");
            else
                poe(nome, pf(U16(f, 65 + 2 * k)), 0, "ERR");
        }
    }

    // Some models and versions send 1/32 units, where a scaled 64 means 2.
    double kvarMedido(int p) const
    {
        double v = pf(U16(f, p));
        if (kvar32)
            v /= 32;
        return v * c.relacaoTP;
    }

    void kvar()
    {
        const QString falta = QStringLiteral("R15"), excesso = QStringLiteral("R16");
        if (c.faltaKvar) {
            if (c.familia == 2)
                vazio(falta);
            else
                poe(falta, c.familia == 3 ? 0 : kvarMedido(73), 2);
        } else {
            // P and Q are already kW and kVAr.
            const double p = g.P[4];
            // Without a measured value, the shortfall is worked out only for a negative total
            // factor. The root is the reactive power allowed at fpReferencia: with P 80 and
            // reference 0.8 it is sqrt(100² - 80²) = 60, so Q 75 leaves 15. The fabs keeps the
            // root real for a reference above 1, and a reference of 0 ends as an error in poe().
            const double v = g.FP[4] >= 0 ? 0
                                          : g.Q[4] - std::sqrt(std::fabs(std::pow(p / c.fpReferencia, 2) - p * p));
            poe(falta, v, 2);
        }
        // There is no calculated substitute for the excess: it is 0 unless the device measures it.
        if (c.excKvar) {
            if (c.familia == 2)
                vazio(excesso);
            else
                poe(excesso, c.familia == 3 ? 0 : kvarMedido(75), 2);
        } else {
            poe(excesso, 0, 2);
        }
    }

    // On equipment that is not three-phase nothing is written, R17 and R18 included. Phase T
    // follows S by 2 bytes in register families and by 4 in float families. Unlike phase R, no
    // fatorX3 is applied.
    void fasesST()
    {
        if (!c.trifasico)
            return;
        const double tp = c.relacaoTP;
        for (int k = 0; k < 2; ++k) {
            const QString L = k == 0 ? QStringLiteral("S") : QStringLiteral("T");
            const int n = k + 2;  // phase index in P, Q, S, FP
            double v = 0, i = 0, p = 0, q = 0, s = 0, fp = 0;
            switch (c.familia) {
            case 0:
                v = U16(f, 3 + 2 * k) / 64.0;
                i = pf(U16(f, 9 + 2 * k)) / 8;
                p = pf(U16(f, 23 + 2 * k)) / 32;
                q = pf(U16(f, 33 + 2 * k)) / 32;
                s = pf(U16(f, 43 + 2 * k)) / 32;
                fp = FatorPotencia(U16(f, 15 + 2 * k));
                break;
            case 1:
                v = U16(f, 3 + 2 * k) / 64.0;
                // The same scale as phase R: 16384 / 3276.8 is 5.
                i = U16(f, 9 + 2 * k) / 3276.8;
                p = PotenciaS1(U16(f, 23 + 2 * k));
                q = PotenciaS1(U16(f, 33 + 2 * k));
                s = PotenciaS1(U16(f, 43 + 2 * k));
                fp = fpDe(p, s);
                break;
            case 2:
                v = FLE(f, 25 + 4 * k);
                i = FLE(f, 37 + 4 * k);
                p = FLE(f, 49 + 4 * k) / 1000;
                q = FLE(f, 61 + 4 * k) / 1000;
                s = FLE(f, 73 + 4 * k) / 1000;
                fp = FLE(f, 85 + 4 * k);
                break;
            default:
                v = FWS(f, 5 + 4 * k);
                i = FWS(f, 21 + 4 * k);
                p = FWS(f, 37 + 4 * k);
                q = FWS(f, 53 + 4 * k);
                s = FWS(f, 69 + 4 * k);
                fp = FWS(f, 85 + 4 * k);
                break;
            }
            g.P[n] = p * tp;
            g.Q[n] = q * tp;
            g.S[n] = s * tp;
            g.FP[n] = fp;
            poe(L + QLatin1Char('1'), v * tp, 1);
            poe(L + QLatin1Char('2'), i, 2);
            poe(L + QLatin1Char('4'), g.P[n], dFmt);
            poe(L + QLatin1Char('6'), g.Q[n], dFmt);
            poe(L + QLatin1Char('5'), g.S[n], dFmt);
            poeFP(L + QLatin1Char('0'), fp);
        }
        // Families 1 and 3 leave these two labels untouched.
        if (c.familia == 0) {
            poe(QStringLiteral("R17"), pf(U16(f, 77)), 0, "ERR");
            poe(QStringLiteral("R18"), pf(U16(f, 79)), 0, "ERR");
        } else if (c.familia == 2) {
            vazio(QStringLiteral("R17"));
            vazio(QStringLiteral("R18"));
        }
    }
};

}  // namespace

Grandezas MostraGrand(const ConfigGrand& cfg, const QByteArray& quadro)
{
    Decodificador d(cfg, quadro);
    d.faseRTotais();
    d.energias();
    d.demandas();
    d.kvar();
    d.fasesST();
    return d.g;
}

}  // namespace OnLine
