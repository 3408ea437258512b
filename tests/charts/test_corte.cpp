// The cuts of the stored values worked on the number give what the text form gave:
// hand-worked values at every kind of step, and the text form itself over many values
// on and beside the steps, under a comma and a point region.
#include "Corte.h"

#include <QLocale>
#include <QString>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace dadosGraf;

namespace {

// The text form the values were always written with.
double PeloTexto(double v, int arredonda, int mantidas)
{
    return QString::number(v, 'f', arredonda).chopped(arredonda - mantidas).toDouble();
}

// Same value and same sign (a cut negative value stays negative zero).
void Igual(double obtido, double esperado, double v)
{
    EXPECT_EQ(obtido, esperado) << QString::number(v, 'g', 17).toStdString();
    EXPECT_EQ(std::signbit(obtido), std::signbit(esperado)) << QString::number(v, 'g', 17).toStdString();
}

class Regiao : public ::testing::TestWithParam<QLocale> {
protected:
    void SetUp() override
    {
        antes_ = QLocale();
        QLocale::setDefault(GetParam());
    }
    void TearDown() override { QLocale::setDefault(antes_); }

private:
    QLocale antes_;
};

struct Caso {
    double v;
    int arredonda, mantidas;
    double esperado;
};

TEST_P(Regiao, ValoresNosDegraus)
{
    const double inf = std::numeric_limits<double>::infinity();
    const Caso casos[] = {
        // two decimals: rounded to five, three dropped
        {0.0, 5, 2, 0.0},
        {1.2349, 5, 2, 1.23},
        {1.239994, 5, 2, 1.23},
        {1.239996, 5, 2, 1.24},   // rounds up to 1.24000
        {-1.239996, 5, 2, -1.24},
        {-1.2349, 5, 2, -1.23},
        {0.009996, 5, 2, 0.01},
        {0.009994, 5, 2, 0.0},
        {2.5, 5, 2, 2.5},
        {1000000.999996, 5, 2, 1000001.0},
        {123456789.987654, 5, 2, 123456789.98},
        {0.015625, 5, 2, 0.01},   // an exact tie at the fifth decimal
        // three decimals
        {0.9999951, 5, 3, 1.0},
        {0.9999949, 5, 3, 0.999},
        {-0.75, 5, 3, -0.75},
        {0.4826, 5, 3, 0.482},
        // six decimals: rounded to seven, one dropped
        {0.12345676, 7, 6, 0.123456},
        {0.12345699999, 7, 6, 0.123457},
        {0.52, 7, 6, 0.52},
        // no ordinary digits: 0, as the text form read back gave
        {inf, 5, 2, 0.0},
        {std::nan(""), 5, 2, 0.0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(QString::number(c.v, 'g', 17).toStdString() + " " + std::to_string(c.arredonda) + "/" +
                     std::to_string(c.mantidas));
        EXPECT_EQ(ArredondaECorta(c.v, c.arredonda, c.mantidas), c.esperado);
        Igual(ArredondaECorta(c.v, c.arredonda, c.mantidas), PeloTexto(c.v, c.arredonda, c.mantidas), c.v);
    }
    // negative values that cut to zero keep their sign, as the text "-0.00" read back
    Igual(Corta2(-0.001), PeloTexto(-0.001, 5, 2), -0.001);
    Igual(Corta2(-0.0), PeloTexto(-0.0, 5, 2), -0.0);
}

TEST_P(Regiao, IgualAoTextoEmMuitosValores)
{
    struct Corte { int arredonda, mantidas; } cortes[] = {{5, 2}, {5, 3}, {7, 6}};
    std::mt19937_64 gerador(20240304);
    std::uniform_real_distribution<double> unidade(0.0, 1.0);
    std::uniform_int_distribution<int> expoente(-6, 9);
    for (const Corte& c : cortes) {
        const double passoFinal = std::pow(10.0, -c.mantidas);
        const double meio = 0.5 * std::pow(10.0, -c.arredonda);
        for (int i = 0; i < 200000; ++i) {
            double v;
            switch (i % 4) {
            case 0:  // any magnitude
                v = unidade(gerador) * std::pow(10.0, expoente(gerador));
                break;
            case 1: {  // beside a step of the cut: k * step - half a unit of the rounding
                const double k = std::floor(unidade(gerador) * 1e6);
                v = k * passoFinal - meio;
                const int lado = int(unidade(gerador) * 5) - 2;
                for (int n = 0; n < std::abs(lado); ++n)
                    v = std::nextafter(v, lado < 0 ? -1e300 : 1e300);
                break;
            }
            case 2:  // on a rounding half
                v = (std::floor(unidade(gerador) * 1e7) + 0.5) * 2 * meio;
                break;
            default:  // whole steps and their neighbours
                v = std::floor(unidade(gerador) * 1e8) * passoFinal;
                if (i % 8 == 3)
                    v = std::nextafter(v, 0.0);
                break;
            }
            if (i % 3 == 0)
                v = -v;
            const double esperado = PeloTexto(v, c.arredonda, c.mantidas);
            const double obtido = ArredondaECorta(v, c.arredonda, c.mantidas);
            ASSERT_EQ(obtido, esperado) << QString::number(v, 'g', 17).toStdString() << " " << c.arredonda << "/"
                                        << c.mantidas;
            ASSERT_EQ(std::signbit(obtido), std::signbit(esperado)) << QString::number(v, 'g', 17).toStdString();
        }
    }
}

// The largest values worked on the number (the rounded value's digits up to 2^51) and
// past them, where the text form decides: whole, halves and step neighbours, both signs.
TEST_P(Regiao, IgualAoTextoNoAltoDaFaixa)
{
    struct Corte { int arredonda, mantidas; } cortes[] = {{5, 2}, {5, 3}, {7, 6}};
    std::mt19937_64 gerador(20261217);
    std::uniform_real_distribution<double> faixa(0.5, 1.5);
    for (const Corte& c : cortes) {
        // where the digits of the value rounded to `arredonda` decimals reach 2e15
        const double limite = 2.0e15 / std::pow(10.0, c.arredonda);
        const double passoFinal = std::pow(10.0, -c.mantidas);
        const double meio = 0.5 * std::pow(10.0, -c.arredonda);
        std::vector<double> valores = {limite, std::nextafter(limite, 0.0), std::nextafter(limite, 1e300),
                                       std::floor(limite / passoFinal) * passoFinal - meio,
                                       std::floor(limite / passoFinal) * passoFinal,
                                       4503599627370495.5 / std::pow(10.0, c.arredonda), 1e15, 1e17, 1.7976931348623157e308};
        for (int i = 0; i < 50000; ++i) {
            double v = faixa(gerador) * limite;
            if (i % 3 == 1)
                v = (std::floor(v / (2 * meio)) + 0.5) * 2 * meio;  // a rounding half, as near as doubles go
            else if (i % 3 == 2)
                v = std::floor(v / passoFinal) * passoFinal - meio;  // beside a step of the cut
            valores.push_back(v);
        }
        for (double x : valores) {
            for (double v : {x, -x}) {
                const double esperado = PeloTexto(v, c.arredonda, c.mantidas);
                const double obtido = ArredondaECorta(v, c.arredonda, c.mantidas);
                ASSERT_EQ(obtido, esperado) << QString::number(v, 'g', 17).toStdString() << " " << c.arredonda << "/"
                                            << c.mantidas;
                ASSERT_EQ(std::signbit(obtido), std::signbit(esperado)) << QString::number(v, 'g', 17).toStdString();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Regioes, Regiao,
                         ::testing::Values(QLocale(QLocale::Portuguese, QLocale::Brazil), QLocale(QLocale::Spanish, QLocale::Spain),
                                           QLocale::c()),
                         [](const ::testing::TestParamInfo<QLocale>& i) {
                             return i.param.name().replace(u'_', QString()).toStdString();
                         });

}  // namespace
