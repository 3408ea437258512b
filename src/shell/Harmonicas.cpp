#include "Harmonicas.h"

#include <cmath>

#include "Bytes.h"
#include "Globais.h"
#include "TrataErro.h"

namespace {
constexpr double kPi = 3.1415926536;
constexpr int kHarmonicas = 49;
}  // namespace

float GeraCH(std::vector<double>& amostras, std::vector<float>& harmonicas)
{
    if (harmonicas.size() < size_t(kHarmonicas)) harmonicas.resize(kHarmonicas);
    const int n = int(amostras.size());
    if (n == 0) {
        DefineErro(9, QStringLiteral("Subscript out of range"), modGeral::vgAplicativo, 1);
        TrataErro(QStringLiteral("modRots, GeraCH"));
        LimpaErro();
        return 0;
    }
    // Short records come from devices that may send glitches; long ones are taken as sent.
    if (n < 150) {
        for (int i = 1; i < n; ++i) {
            if (amostras[i] < 255) amostras[i] = amostras[i - 1];
            if (amostras[i] > 3800) amostras[i] = amostras[i - 1];
        }
    }
    // Differences of successive samples (the period closes on its first sample): the
    // constant offset drops out and the coefficients of the wave itself remain.
    std::vector<double> dif(size_t(n) + 1);
    for (int k = 1; k <= n; ++k) dif[k] = (k < n ? amostras[k] : amostras[0]) - amostras[k - 1];
    // h·w·k only takes the N angles 2π·m/N: one table serves every harmonic.
    const double w = 2 * kPi / n;
    std::vector<double> seno(n), cosseno(n);
    for (int m = 0; m < n; ++m) {
        seno[m] = std::sin(w * m);
        cosseno[m] = std::cos(w * m);
    }
    double c1 = 0, soma = 0;
    for (int h = 1; h <= kHarmonicas; ++h) {
        double a = 0, b = 0;
        int m = 0;
        for (int k = 1; k <= n; ++k) {
            m += h;
            if (m >= n) m %= n;
            a -= dif[k] * seno[m];
            b += dif[k] * cosseno[m];
        }
        const double escala = 2.0 / (2 * kPi * h);
        const double A = a * escala, B = b * escala;
        const double C = std::sqrt(A * A + B * B);
        if (h == 1) c1 = C;
        else soma += A * A + B * B;
        harmonicas[h - 1] = c1 != 0 ? float(C * (100.0 / c1)) : 0.0f;
    }
    return c1 != 0 ? float(std::sqrt(soma) * 100.0 / c1) : 0.0f;
}

float HarmonicaTotal(const QByteArray& quadro, int n)
{
    std::vector<double> amostras(size_t(std::max(n, 0)));
    for (int i = 1; i <= n; ++i) amostras[i - 1] = GeraValorLong(quadro.mid(2 * i + 6, 2));
    std::vector<float> harmonicas(kHarmonicas);
    return GeraCH(amostras, harmonicas);
}
