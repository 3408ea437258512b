#include "Equipamento.h"
#include "TrataErro.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

TEST(EquipamentoCalculos, BitsStatus)
{
    struct Caso {
        int valor;
        bool b7, b6, b5;
        qint16 resto;
    } casos[] = {{224, true, true, true, 0}, {31, false, false, false, 31}, {300, false, false, true, 12},
                 {128, true, false, false, 0}, {0, false, false, false, 0}};
    for (const auto& c : casos) {
        std::array<bool, 4> flags{};
        EXPECT_EQ(BitsStatus(c.valor, flags), c.resto) << c.valor;
        EXPECT_EQ(flags[1], c.b7);
        EXPECT_EQ(flags[2], c.b6);
        EXPECT_EQ(flags[3], c.b5);
    }
}

TEST(EquipamentoCalculos, SinalFator)
{
    EXPECT_FLOAT_EQ(SinalFator(-0.9, 0.95, 0.92, 10, 12), -0.833f);
    EXPECT_FLOAT_EQ(SinalFator(0.9, 0.95, 0.92, 10, 12), 0.833f);
    EXPECT_FLOAT_EQ(SinalFator(-0.9, -0.95, 0.92, 10, 12), 0.833f);
    // an unloaded phase (factor exactly 0) is left out of the sign, as a phase at 1 is
    EXPECT_FLOAT_EQ(SinalFator(0.0, 0.95, 0.92, 10, 12), 0.833f);
    EXPECT_FLOAT_EQ(SinalFator(-0.8, 0.0, 0.92, 10, 12), -0.833f);
    EXPECT_FLOAT_EQ(SinalFator(-0.8, -0.9, 0.0, 3740, 5835.12), 0.64f);
    EXPECT_FLOAT_EQ(SinalFator(-0.8, -0.9, 1.0, 10, 12), 0.833f);
    EXPECT_THROW(SinalFator(1, 1, 1, 10, 0), ErroQuelmar);
}

// The factor is the ratio rounded to five decimals with the last two then dropped, as the
// stored readings have always been; the numeric work must give the very same float
// (sign of zero included) as that text form, above all next to rounding ties.
namespace {

float FatorPeloTexto(double v)
{
    const QString texto = QString::number(v, 'f', 5);
    return texto.left(texto.size() - 2).toFloat();
}

bool MesmoFloat(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

}  // namespace

TEST(EquipamentoCalculos, SinalFatorComoOTexto)
{
    struct Caso {
        double fp1, ativa, aparente;
    } casos[] = {
        {1, 10, 12},            // 0.833333
        {-1, 10, 12},
        {1, 0.8329995, 1},      // five decimals round up into the third
        {1, 0.83299949, 1},
        {1, 0.8339999, 1},
        {1, 0.000005, 1},       // next to a tie of the fifth decimal
        {1, 0.0000049, 1},
        {-1, 0.0000049, 1},     // a negative that rounds to zero
        {-1, 0.000005, 1},
        {-1, 0, 1},
        {1, 0, 1},
        {1, 0.99999, 1},
        {1, 0.999995, 1},
        {-1, 0.9999951, 1},
        {1, 1, 1},
        {1, 0.125, 1},
        {1, 0.1234550, 1},
        {1, 0.12345, 1},
        {-1, 0.64099999, 1},
        {1, 3740, 5835.12},
        {1, 12, 10},            // above 1
        {-1, 12345.678912, 1},
        {1, 98765432.1, 1},     // beyond the numeric path
        {1, std::numeric_limits<double>::infinity(), 1},
        {1, std::numeric_limits<double>::quiet_NaN(), 1},
    };
    for (const auto& c : casos) {
        const double v = (c.fp1 < 0 ? -1 : 1) * std::fabs(c.ativa / c.aparente);
        const float obtido = SinalFator(c.fp1, 1, 1, c.ativa, c.aparente);
        EXPECT_TRUE(MesmoFloat(obtido, FatorPeloTexto(v))) << c.ativa << "/" << c.aparente << " -> " << obtido;
    }
}

TEST(EquipamentoCalculos, SinalFatorComoOTextoEmVarredura)
{
    // every thousandth and the values on both sides of each five-decimal tie, then a
    // spread of arbitrary ratios
    std::vector<double> valores;
    for (int k = -12000; k <= 12000; ++k) {
        const double base = k / 100000.0 + 0.000005;
        valores.insert(valores.end(), {k / 1000.0, k / 100000.0, base, std::nextafter(base, 0.0), std::nextafter(base, 1e9)});
    }
    std::uint64_t x = 88172645463325252ull;
    for (int i = 0; i < 100000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        valores.push_back(double(x % 4000000001ull) / 1e9 - 2.0);
    }
    int diferentes = 0;
    for (double v : valores) {
        const float obtido = SinalFator(v < 0 ? -0.5 : 0.5, 1, 1, std::fabs(v), 1);
        const double comSinal = (v < 0 ? -1 : 1) * std::fabs(v);
        if (!MesmoFloat(obtido, FatorPeloTexto(comSinal)) && ++diferentes <= 10)
            ADD_FAILURE() << "ratio " << comSinal << " gave " << obtido << ", text form " << FatorPeloTexto(comSinal);
    }
    EXPECT_EQ(diferentes, 0);
}

TEST(EquipamentoCalculos, ElementoVetor)
{
    const QList<qint16> v = {10, 11, 12, 13};
    EXPECT_EQ(ElementoVetor(2, v), 12);
    EXPECT_EQ(ElementoVetor(5, v), 5);
    EXPECT_EQ(ElementoVetor(2, {}), 2);
}
