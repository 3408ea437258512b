/*
 * Feeds hand-built register frames to MostraGrand and compares the shown texts and numeric fields
 * with results worked out by hand, for device families 0 to 3. Quadro lays out register values as
 * bytes, while Km8200r and ExemploFamilia0 give the configuration and frame that several tests
 * share. Family 1 arrives in two blocks, which QuadroFamilia1 rearranges into the family 0 layout
 * before MostraGrand reads them. Other tests take the helpers on their own: power factor, signed
 * power, float readers, scale flags and wave points.
 */
#include "MostraGrand.h"

#include <gtest/gtest.h>
#include <cmath>
#include <map>

using namespace OnLine;

namespace {

// A frame from register values: register r sits at bytes 2r-1, 2r (1-based), counted from
// the frame's first register.
QByteArray Quadro(const std::map<int, int>& regs, int primeiro = 1, int quantidade = 80)
{
    // Registers not listed stay 0. A listed one must lie between primeiro and primeiro +
    // quantidade - 1, or the write falls outside the array: register 106 of a frame from 100 goes
    // to offsets 12 and 13.
    QByteArray f(quantidade * 2, '\0');
    for (const auto& [r, v] : regs) {
        const int p = (r - primeiro) * 2;
        // High byte first: 14080 is 0x3700 and is stored as 37 00.
        f[p] = char((v >> 8) & 0xFF);
        f[p + 1] = char(v & 0xFF);
    }
    return f;
}

ConfigGrand Km8200r()
{
    ConfigGrand c;
    c.familia = 0;
    c.ref = QStringLiteral("KM8200R");
    c.versao = QStringLiteral("2.00");
    c.correntePonteira = 200;  // probe factor 200 / 5 / 100 = 0.4
    c.relacaoTP = 1;
    c.fpReferencia = 0.92;     // register 3 = 92
    c.consumos = true;
    return c;
}

QByteArray ExemploFamilia0()
{
    // The raw values behind the expected texts: 14080 / 64 = 220.0 V, 1000 / 8 * 0.4 = 50.00 A,
    // 704 / 32 * 0.4 = 8.8 kW, 240 / 4 = 60.0 Hz. Energy spans two registers, high word first:
    // (65536 + 34464) * 0.4 = 40000.
    return Quadro({{1, 14080}, {2, 14144}, {3, 14016}, {4, 1000}, {5, 1000}, {6, 1000},
                   {7, 64717}, {8, 64717}, {9, 64717}, {10, 64717}, {11, 704}, {12, 704}, {13, 704},
                   {14, 0}, {15, 66}, {16, 528}, {17, 528}, {18, 528}, {19, 0}, {20, 49},
                   {21, 880}, {22, 880}, {23, 880}, {24, 0}, {25, 83}, {26, 240},
                   {27, 1}, {28, 34464}, {30, 0}, {31, 50000}});
}

}  // namespace

TEST(MostraGrand, ExemploFamilia0CalculadoAMao)
{
    const Grandezas g = MostraGrand(Km8200r(), ExemploFamilia0());
    struct Caso {
        const char* campo;
        const char* texto;
    };
    const Caso casos[] = {
        {"R1", "220.0"}, {"S1", "221.0"}, {"T1", "219.0"},
        {"R2", "50.00"}, {"S2", "50.00"}, {"T2", "50.00"},
        {"R4", "8.8"}, {"S4", "8.8"}, {"T4", "8.8"}, {"TOT4", "26.4"},
        {"R6", "6.6"}, {"S6", "6.6"}, {"T6", "6.6"}, {"TOT6", "19.6"},
        {"R5", "11.0"}, {"S5", "11.0"}, {"T5", "11.0"}, {"TOT5", "33.2"},
        {"R3", "60.0"}, {"R7", "40000.0"}, {"R8", "20000.0"},
        // Computed missing kVAr: 19.6 - sqrt((26.4 / 0.92)^2 - 26.4^2), already in kVAr.
        {"R15", "8.35"}, {"R16", "0.00"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(g.campo(QLatin1String(c.campo)).texto(), QLatin1String(c.texto)) << c.campo;
    // The raw 64717 is 64717 - 65536 = -819 as a signed number, and -819 / 1024 = -0.7998, hence
    // the tolerance.
    for (const char* fp : {"R0", "S0", "T0", "TOT0"}) {
        EXPECT_NEAR(g.valor(QLatin1String(fp)), -0.800, 0.0005) << fp;
        EXPECT_TRUE(g.campo(QLatin1String(fp)).texto().trimmed().startsWith(QStringLiteral("-0."))) << fp;
    }
    EXPECT_DOUBLE_EQ(g.kwh, 40000.0);
    EXPECT_NEAR(g.P[1] + g.P[2] + g.P[3], 26.4, 1e-9);
    // The decimal separator is the display's business, not the value's; a power factor is
    // written with a point under any separator.
    EXPECT_EQ(g.campo(QStringLiteral("R1")).texto(QLatin1Char(',')), QStringLiteral("220,0"));
    EXPECT_EQ(g.campo(QStringLiteral("R0")).texto(QLatin1Char(',')), g.campo(QStringLiteral("R0")).texto());
    // Demands are not written when the device does not measure them.
    EXPECT_EQ(g.campo(QStringLiteral("R9")).estado, Campo::Intocado);
}

TEST(MostraGrand, RegraDoFatorDePotencia)
{
    // Small values are divided by 1024. From 64513 up the value is a negative 16-bit number, so
    // 65535 gives -1 / 1024. The edge 64512, which would come out as -1, counts as 1.
    const struct {
        double bruto, fp;
    } casos[] = {
        {1023, 1023.0 / 1024}, {1024, 1}, {64512, 1}, {64513, -1023.0 / 1024},
        {0, 0}, {65535, -1.0 / 1024}, {512, 0.5},
    };
    for (const auto& c : casos)
        EXPECT_DOUBLE_EQ(FatorPotencia(c.bruto), c.fp) << c.bruto;
}

TEST(MostraGrand, PotenciaComSinalDaFamilia1)
{
    // Not plain two's complement: 65535 is one step below zero, yet 32768, with its top bit set,
    // is still positive: 32768 * 254 / 16384 * 5 / 1000 = 2.54 kW.
    EXPECT_LT(PotenciaS1(65535), 0);
    EXPECT_DOUBLE_EQ(PotenciaS1(65535), -1 * 254.0 / 16384 * 5 / 1000);
    EXPECT_NEAR(PotenciaS1(32768), 2.54, 1e-12);
    EXPECT_GT(PotenciaS1(32768), 0);
}

TEST(MostraGrand, LeitoresDeFloat)
{
    // Both strings hold the float 0x435C8000, which is 220.5. FWS expects the low word first with
    // the high byte leading in each word; FLE expects all four bytes reversed.
    const QByteArray ws = QByteArray::fromHex("8000435C");
    const QByteArray le = QByteArray::fromHex("00805C43");
    EXPECT_DOUBLE_EQ(FWS(ws, 1), 220.5);
    EXPECT_DOUBLE_EQ(FLE(le, 1), 220.5);
    // Positions are 1-based and bytes past the end read as 0.
    EXPECT_DOUBLE_EQ(FLE(QByteArray(2, '\0') + le, 3), 220.5);
    EXPECT_EQ(U16(QByteArray::fromHex("12"), 1), 0x1200);
}

TEST(MostraGrand, Familia1RearranjadaNasPosicoesDaFamilia0)
{
    // Registers 100..126 and 127..148 as the device answers them.
    std::map<int, int> a{{100, 14080}, {101, 14144}, {102, 14016}, {106, 16384}, {107, 3276},
                         {108, 6553}, {110, 100}, {126, 16384}};
    std::map<int, int> b{{128, 1234}, {129, 567}, {136, 700}, {137, 800}};
    // 27 registers from 100 and 22 from 127 join without a gap, 100 to 148.
    const QByteArray fa = Quadro(a, 100, 27), fb = Quadro(b, 127, 22);
    const QByteArray f = QuadroFamilia1(fa, fb);
    ASSERT_EQ(f.size(), 80);
    const struct {
        int reg0, esperado;
    } posicoes[] = {
        {1, 14080}, {2, 14144}, {3, 14016},   // voltages stay in place
        {4, 16384}, {5, 3276}, {6, 6553},     // currents from 106..108
        {11, 100},                            // active power R from 110
        {26, 16384},                          // frequency from 126
        {27, 1234}, {28, 567},                // energy, whole and thousandths
        {29, 700}, {32, 800},                 // demands from 136 and 137
    };
    // U16 takes a 1-based byte position: register 27 starts at byte 2 * 27 - 1 = 53.
    for (const auto& p : posicoes)
        EXPECT_EQ(U16(f, 2 * p.reg0 - 1), p.esperado) << "register " << p.reg0;

    ConfigGrand c;
    c.familia = 1;
    c.ref = QStringLiteral("KM1000X");
    c.consumos = true;
    const Grandezas g = MostraGrand(c, f);
    EXPECT_EQ(g.campo(QStringLiteral("R1")).texto(), QStringLiteral("220.0"));
    EXPECT_EQ(g.campo(QStringLiteral("R2")).texto(), QStringLiteral("5.00"));
    // 16384 stands for 5 A, so 3276 gives 3276 * 5 / 16384 = 0.9998, shown as 1.00.
    EXPECT_EQ(g.campo(QStringLiteral("S2")).texto(), QStringLiteral("1.00"));
    EXPECT_EQ(g.campo(QStringLiteral("R3")).texto(), QStringLiteral("100.0"));
    EXPECT_EQ(g.campo(QStringLiteral("R7")).texto(), QStringLiteral("1234.567"));
    // No apparent power: power factor 1.
    EXPECT_DOUBLE_EQ(g.FP[4], 1);
}

TEST(MostraGrand, EstouroMostraERR)
{
    ConfigGrand c;
    c.familia = 2;
    c.ref = QStringLiteral("KM2000X");
    c.consumos = true;
    c.demanda = true;
    QByteArray f(240, '\0');
    const QByteArray inf = QByteArray::fromHex("0000807F");  // +inf, little-endian
    // Replacing four bytes by four keeps the frame at 240 bytes; these offsets are 0-based, one
    // below the position.
    f.replace(92, 4, inf);                                    // active energy, position 93
    f.replace(112, 4, inf);                                   // active demand, position 113
    const Grandezas g = MostraGrand(c, f);
    // The energy text carries a trailing blank and the demand text does not. The numeric kwh
    // becomes 0, so the infinity does not reach its users.
    EXPECT_EQ(g.campo(QStringLiteral("R7")).texto(), QStringLiteral("ERR "));
    EXPECT_EQ(g.campo(QStringLiteral("R9")).texto(), QStringLiteral("ERR"));
    EXPECT_DOUBLE_EQ(g.kwh, 0);
    // Family 2 has no register for these: left blank rather than read inside its floats.
    for (const char* vazio : {"R10", "R11", "R14", "R17", "R18"})
        EXPECT_EQ(g.campo(QLatin1String(vazio)).estado, Campo::Vazio) << vazio;
}

TEST(MostraGrand, Familia3FloatsComPalavrasTrocadas)
{
    ConfigGrand c;
    c.familia = 3;
    c.ref = QStringLiteral("KM3000X");
    QByteArray f(246, '\0');
    // Low word first: 8000 435C is 0x435C8000 (220.5), and 0000 4270 is 0x42700000 (60.0).
    f.replace(0, 4, QByteArray::fromHex("8000435C"));   // voltage R 220.5
    f.replace(96, 4, QByteArray::fromHex("00004270"));  // frequency 60.0
    const Grandezas g = MostraGrand(c, f);
    EXPECT_EQ(g.campo(QStringLiteral("R1")).texto(), QStringLiteral("220.5"));
    EXPECT_EQ(g.campo(QStringLiteral("R3")).texto(), QStringLiteral("60.0"));
    EXPECT_EQ(g.tn, 220);
}

TEST(MostraGrand, FlagsDeEscalaComVersoesNumericas)
{
    // Versions compare as numbers: as text, 10.00 would sort before 3.00 and lose the flag.
    // KM4100T still lacks flag a at exactly 3.00, while KM8500R has it at exactly 2.00. Among
    // these rows flag b needs the portable KM8700R.
    const struct {
        const char* ref;
        const char* versao;
        bool portatil, a, b;
    } casos[] = {
        {"KM4100T", "3.00", false, false, false},
        {"KM4100T", "10.00", false, true, false},  // 10.00 is above 3.00
        {"KM8500R", "1.90", false, false, false},
        {"KM8500R", "2.00", false, true, false},
        {"KM8700R", "3.00", false, false, false},
        {"KM8700R", "4.00", true, true, true},
        {"KM8700R", "4.00", false, true, false},
        {"KM8200R", "1.00", false, true, false},
    };
    for (const auto& c : casos) {
        const FlagsEscala f = CalculaFlags(QLatin1String(c.ref), QLatin1String(c.versao), c.portatil);
        EXPECT_EQ(f.a, c.a) << c.ref << " " << c.versao;
        EXPECT_EQ(f.b, c.b) << c.ref << " " << c.versao;
    }
    // 120 overrides the 64 passed in; KM4100T at 3.00 keeps the 64, and KM8200R given 0 gets 1, so
    // the count is not zero.
    EXPECT_EQ(PontosOnda(QStringLiteral("KM4100T"), QStringLiteral("10.00"), 64), 120);
    EXPECT_EQ(PontosOnda(QStringLiteral("KM4100T"), QStringLiteral("3.00"), 64), 64);
    EXPECT_EQ(PontosOnda(QStringLiteral("KM8500R"), QStringLiteral("2.20"), 0), 120);
    EXPECT_EQ(PontosOnda(QStringLiteral("KM8200R"), QStringLiteral("9.99"), 0), 1);
}

TEST(MostraGrand, SemFlagsEscalaSemFatorDaPonteira)
{
    ConfigGrand c = Km8200r();
    c.ref = QStringLiteral("KM4100T");
    c.versao = QStringLiteral("3.00");
    // Version 3.00 leaves flag a off, so the probe factor 0.4 is not applied: 1000 / 8 = 125.00
    // and 704 / 32 = 22.0, against 50.00 and 8.8 with it.
    const Grandezas g = MostraGrand(c, Quadro({{4, 1000}, {11, 704}}));
    EXPECT_EQ(g.campo(QStringLiteral("R2")).texto(), QStringLiteral("125.00"));
    EXPECT_EQ(g.campo(QStringLiteral("R4")).texto(), QStringLiteral("22.0"));
}

TEST(MostraGrand, MonofasicoNaoEscreveFasesSeT)
{
    // The frame still carries S and T values; turning trifasico off is what keeps them from being
    // written.
    ConfigGrand c = Km8200r();
    c.trifasico = false;
    const Grandezas g = MostraGrand(c, ExemploFamilia0());
    EXPECT_TRUE(g.campo(QStringLiteral("R1")).temValor());
    EXPECT_EQ(g.campo(QStringLiteral("S1")).estado, Campo::Intocado);
    EXPECT_EQ(g.campo(QStringLiteral("T4")).estado, Campo::Intocado);
}
