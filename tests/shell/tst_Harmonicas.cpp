#include <cmath>
#include <complex>
#include <gtest/gtest.h>

#include "Dialogos.h"
#include "DialogosRoteiro.h"
#include "Harmonicas.h"

namespace {
struct Onda {
    double nivel = 2000;
    std::vector<std::pair<int, double>> componentes;  // harmonic, amplitude
    double fase = 0.3;
};

std::vector<double> gera(const Onda& o, int n)
{
    std::vector<double> x(size_t(n), o.nivel);
    for (int i = 0; i < n; ++i)
        for (const auto& [h, a] : o.componentes) x[i] += a * std::sin(2 * M_PI * h * i / n + o.fase * h);
    return x;
}

// Plain DFT: harmonic amplitudes relative to the fundamental and the distortion.
std::pair<std::vector<double>, double> referencia(const std::vector<double>& x)
{
    const int n = int(x.size());
    std::vector<double> mag(50);
    for (int h = 1; h <= 49; ++h) {
        std::complex<double> s;
        for (int i = 0; i < n; ++i) s += x[i] * std::polar(1.0, -2 * M_PI * h * i / n);
        mag[h] = std::abs(s);
    }
    std::vector<double> rel(49);
    double soma = 0;
    for (int h = 1; h <= 49; ++h) {
        rel[h - 1] = mag[1] > 0 ? mag[h] * 100 / mag[1] : 0;
        if (h > 1) soma += rel[h - 1] * rel[h - 1];
    }
    return {rel, std::sqrt(soma)};
}
}  // namespace

TEST(Harmonicas, MatchesAPlainDftOnGeneratedWaves)
{
    struct Caso {
        const char* nome;
        Onda onda;
        int n;
        double thd;  // expected, percent
    };
    const Caso casos[] = {
        {"pure sine", {2000, {{1, 1000}}}, 256, 0},
        {"pure sine, other level and size", {500, {{1, 37}}}, 512, 0},
        {"10% third", {2000, {{1, 1000}, {3, 100}}}, 256, 10},
        {"10% third, short record", {2000, {{1, 1000}, {3, 100}}}, 128, 10},
        {"several", {2000, {{1, 1000}, {3, 80}, {5, 60}, {7, 30}, {11, 10}}}, 512, std::sqrt(80 * 80 + 60 * 60 + 30 * 30 + 10 * 10) / 10},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        std::vector<double> x = gera(c.onda, c.n);
        const auto [ref, thdRef] = referencia(x);
        std::vector<float> h;
        const float thd = GeraCH(x, h);
        ASSERT_EQ(h.size(), 49u);
        EXPECT_NEAR(h[0], 100.0, 1e-3);
        EXPECT_NEAR(thd, c.thd, 0.02 * c.thd + 0.01);
        EXPECT_NEAR(thd, thdRef, 0.02 * thdRef + 0.01);
        for (int k = 1; k < 49; ++k) EXPECT_NEAR(h[k], ref[k], 0.02 * ref[k] + 0.01) << "harmonic " << k + 1;
    }
}

TEST(Harmonicas, FlatWaveAndGlitchReplacement)
{
    std::vector<double> plano(64, 1000.0);
    std::vector<float> h;
    EXPECT_EQ(GeraCH(plano, h), 0.0f);
    for (float v : h) EXPECT_EQ(v, 0.0f);

    // Below 150 samples, values outside 255..3800 take the previous sample's value, in the
    // caller's vector too; the first sample is never replaced.
    std::vector<double> curto = gera({2000, {{1, 1000}}}, 100);
    curto[0] = 100;
    curto[5] = 200;
    curto[6] = 4000;
    const double antes4 = curto[4];
    GeraCH(curto, h);
    EXPECT_EQ(curto[0], 100);
    EXPECT_EQ(curto[5], antes4);
    EXPECT_EQ(curto[6], antes4);

    std::vector<double> longo = gera({2000, {{1, 1000}}}, 150);
    longo[5] = 200;
    GeraCH(longo, h);
    EXPECT_EQ(longo[5], 200);
}

TEST(Harmonicas, EmptyWaveIsReportedAndGivesZero)
{
    DialogosRoteiro dialogos(true);
    dialogos.responde(Dialogos::Abortar);
    std::vector<double> vazio;
    std::vector<float> h;
    EXPECT_EQ(GeraCH(vazio, h), 0.0f);
    ASSERT_EQ(dialogos.mostradas().size(), 1);
    EXPECT_TRUE(dialogos.mostradas()[0].texto.startsWith(QStringLiteral("LOCAL: modRots, GeraCH\r\n")));
}

TEST(Harmonicas, FrameSamplesStartAtTheNinthByte)
{
    std::vector<double> x = gera({2000, {{1, 1000}, {3, 100}}}, 128);
    QByteArray quadro(8, '\x55');
    for (double v : x) {
        const int s = int(std::lround(v));
        quadro.append(char(s >> 8)).append(char(s & 0xFF));
    }
    quadro.append("\x12\x34", 2);  // CRC, not a sample
    std::vector<double> arredondado;
    for (double v : x) arredondado.push_back(std::lround(v));
    std::vector<float> h;
    EXPECT_FLOAT_EQ(HarmonicaTotal(quadro, 128), GeraCH(arredondado, h));
}
