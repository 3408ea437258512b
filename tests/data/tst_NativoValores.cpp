// The native statements' decimal values (src/data/nativo/NativoValores.cpp): decimal texts and
// doubles to whole numbers of given decimals.
#include "Nativo.h"

#include <QRandomGenerator>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

// Decimal texts read exactly into a whole number of given decimals.
TEST(NativoDecimal, LeDecimal)
{
    struct Caso {
        const char* texto;
        int decimais;
        bool ok;
        qint64 inteiro;
    };
    const Caso casos[] = {
        {"12.345", 3, true, 12345},
        {"-1234.5678", 3, true, -1234568},
        {"0,5", 2, true, 50},
        {" +7 ", 0, true, 7},
        {".5", 1, true, 5},
        {"5.", 1, true, 50},
        {"0.0005", 3, true, 1},
        {"-0.0005", 3, true, -1},
        {"0.00049", 3, true, 0},
        {"9876543210987.654", 3, true, Q_INT64_C(9876543210987654)},
        {"9223372036854775.807", 3, true, std::numeric_limits<qint64>::max()},
        {"-9223372036854775.808", 3, true, std::numeric_limits<qint64>::min()},
        {"9223372036854775.808", 3, false, 0},
        {"9223372036854775.8075", 3, false, 0},
        {"99999999999999999999", 0, false, 0},
        {"1", 19, false, 0},
        {"1.2.3", 2, false, 0},
        {"1 000", 0, false, 0},
        {"1e5", 0, false, 0},
        {"", 0, false, 0},
        {"-", 0, false, 0},
        {"abc", 0, false, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        qint64 v = -999;
        EXPECT_EQ(nativo::LeDecimal(QString::fromLatin1(c.texto), c.decimais, &v), c.ok);
        EXPECT_EQ(v, c.ok ? c.inteiro : -999);
    }
}

// Doubles to a whole number of given decimals, rounded in decimal from their shortest text.
TEST(NativoDecimal, EscalaReal)
{
    struct Caso {
        double valor;
        int decimais;
        bool ok;
        qint64 inteiro;
    };
    const Caso casos[] = {
        {281470681677825.0, 3, true, Q_INT64_C(281470681677825000)},
        {1.0005, 3, true, 1001},
        {-1.0005, 3, true, -1001},
        {0.0005, 3, true, 1},
        {0.00005, 3, true, 0},
        {0.1 + 0.2, 3, true, 300},
        {1e-300, 18, true, 0},
        {5e-19, 18, true, 1},
        {-0.0, 2, true, 0},
        {123.0, 0, true, 123},
        {-2.5, 0, true, -3},
        {9.5e18, 0, false, 0},
        {std::numeric_limits<double>::quiet_NaN(), 2, false, 0},
        {std::numeric_limits<double>::infinity(), 2, false, 0},
        {1.0, 19, false, 0},
        {1.0, -1, false, 0},
        // halves of the shortest text whose double lies below or above the half
        {0.125, 2, true, 13},
        {-0.125, 2, true, -13},
        {2.675, 2, true, 268},
        {1.005, 2, true, 101},
        {-1.005, 2, true, -101},
        {0.5, 0, true, 1},
        {-0.5, 0, true, -1},
        {1.5, 0, true, 2},
        {4503599627370495.5, 0, true, Q_INT64_C(4503599627370496)},
        {0.000000000000000005, 17, true, 1},
        {12345.6789012345, 9, true, Q_INT64_C(12345678901235)},
        {1.5e-7, 7, true, 2},
        {2.5e-8, 8, true, 3},
        {-3.5e-15, 15, true, -4},
        {8.345, 2, true, 835},
        {1.0000000000000002, 16, true, Q_INT64_C(10000000000000002)},
        // 15 to 17 significant digits
        {123456789012345.0, 2, true, Q_INT64_C(12345678901234500)},
        {0.1234567890123456, 15, true, Q_INT64_C(123456789012346)},
        {0.12345678901234566, 16, true, Q_INT64_C(1234567890123457)},
        {9.999999999999998, 15, true, Q_INT64_C(9999999999999998)},
        {9.999999999999998, 14, true, Q_INT64_C(1000000000000000)},
        {-0.30000000000000004, 16, true, Q_INT64_C(-3000000000000000)},
        {0.30000000000000004, 17, true, Q_INT64_C(30000000000000004)},
        // near 2^40 after scaling, and past it
        {1099511627.7765, 3, true, Q_INT64_C(1099511627777)},
        {1099511627.7755, 3, true, Q_INT64_C(1099511627776)},
        {10995116277.765, 2, true, Q_INT64_C(1099511627777)},
        {-10995116277.755, 2, true, Q_INT64_C(-1099511627776)},
        // at the edge of the 64-bit range at the scale
        {9223372036854.775, 6, true, Q_INT64_C(9223372036854775000)},
        {-9223372036854.775, 6, true, Q_INT64_C(-9223372036854775000)},
        {9223372036854.777, 6, false, 0},
        {9.223372036854775e18, 0, true, Q_INT64_C(9223372036854775000)},
        {1e-5, 5, true, 1},
        {-0.0, 18, true, 0},
        {5e-324, 18, true, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.valor);
        qint64 v = -999;
        EXPECT_EQ(nativo::EscalaReal(c.valor, c.decimais, &v), c.ok);
        EXPECT_EQ(v, c.ok ? c.inteiro : -999);
    }
}

// A double gives the whole number its shortest text gives when read as a decimal text
// (LeDecimal), at every scale: numbers as a copy keeps them (up to 17 significant digits
// at any decimal exponent), halves and near halves, and any bit pattern.
TEST(NativoDecimal, EscalaRealComoOTextoMaisCurto)
{
    QRandomGenerator gerador(20261216);
    auto aleatorio = [&gerador](int k) -> double {
        switch (k % 4) {
        case 0: {  // d digits over 10^e, read as the double nearest the text
            const int digitos = 1 + int(gerador.bounded(17));
            QString t = QString::number(gerador.generate64() % quint64(std::pow(10.0, digitos)));
            const int e = int(gerador.bounded(22)) - 3;
            return (gerador.bounded(2) ? -1 : 1) * QStringLiteral("%1e-%2").arg(t).arg(e).toDouble();
        }
        case 1: {  // a half at some scale
            const int s = int(gerador.bounded(19));
            const double inteiro = double(gerador.bounded(2000000)) - 1000000;
            return (inteiro + 0.5) / std::pow(10.0, s);
        }
        case 2: {  // a neighbour of a half
            const int s = int(gerador.bounded(12));
            const double meio = (double(gerador.bounded(100000)) + 0.5) / std::pow(10.0, s);
            return gerador.bounded(2) ? std::nextafter(meio, 0.0) : std::nextafter(meio, 1e300);
        }
        default: {  // any finite bit pattern
            double v = 0;
            do {
                const quint64 bits = gerador.generate64();
                std::memcpy(&v, &bits, sizeof v);
            } while (!std::isfinite(v));
            return v;
        }
        }
    };
    for (int k = 0; k < 200000; ++k) {
        const double v = aleatorio(k);
        const QString texto = QString::number(v, 'f', QLocale::FloatingPointShortest);
        for (int decimais = 0; decimais <= 18; ++decimais) {
            qint64 esperado = -999, obtido = -999;
            const bool ok = nativo::LeDecimal(texto, decimais, &esperado);
            ASSERT_EQ(nativo::EscalaReal(v, decimais, &obtido), ok) << texto.toStdString() << " at " << decimais;
            ASSERT_EQ(obtido, ok ? esperado : -999) << texto.toStdString() << " at " << decimais;
        }
    }
}

}  // namespace
