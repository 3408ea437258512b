#include <QDateTime>
#include <QString>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <random>

#include "Ambiente.h"
#include "Conversoes.h"

// Every case here must hold under both regional settings.
class ConversoesLocal : public ::testing::TestWithParam<const char*> {
protected:
    LocalidadeFixa local{QString::fromLatin1(GetParam())};
};

INSTANTIATE_TEST_SUITE_P(Localidades, ConversoesLocal, ::testing::ValuesIn(kLocalidades));

TEST_P(ConversoesLocal, Alignment)
{
    EXPECT_EQ(AlinhaEsquerda(QStringLiteral("ab"), 5, QStringLiteral(".")), QStringLiteral("ab..."));
    EXPECT_EQ(AlinhaEsquerda(QStringLiteral("  ab "), 5, QStringLiteral(".-")), QStringLiteral("ab..."));
    EXPECT_EQ(AlinhaEsquerda(QStringLiteral(" ab"), 5, QStringLiteral("."), false), QStringLiteral(" ab.."));
    EXPECT_EQ(AlinhaEsquerda(QStringLiteral("abcdef"), 3), QStringLiteral("abc"));
    EXPECT_EQ(AlinhaEsquerda(QStringLiteral("abc"), 0), QString());
    EXPECT_EQ(AlinhaDireita(7, 3, QStringLiteral("0")), QStringLiteral("007"));
    EXPECT_EQ(AlinhaDireita(QStringLiteral("12345"), 3, QStringLiteral("0")), QStringLiteral("345"));
    EXPECT_EQ(AlinhaDireita(QStringLiteral(" 7 "), 3, QStringLiteral("0")), QStringLiteral("007"));
    EXPECT_EQ(AlinhaDireita(2.5, 5, QStringLiteral("0")), QStringLiteral("002.5"));  // "." whatever the settings
    EXPECT_EQ(Centraliza(QStringLiteral("ab"), 7, QStringLiteral("*")), QStringLiteral("**ab***"));
    EXPECT_EQ(Centraliza(QStringLiteral(" abcdefgh "), 4), QStringLiteral("abcd"));
}

TEST_P(ConversoesLocal, ComparisonOfGeneralValues)
{
    // Equal values and comparisons with null give the second argument.
    const QVariant cinco(5), cincoReal(5.0);
    EXPECT_EQ(Maior(cinco, cincoReal).typeId(), QMetaType::Double);
    EXPECT_EQ(Menor(cinco, cincoReal).typeId(), QMetaType::Double);
    EXPECT_EQ(Maior(Nulo(), 5), QVariant(5));
    EXPECT_TRUE(EhNulo(Maior(5, Nulo())));
    EXPECT_EQ(Maior(3, QStringLiteral("10")).toString(), QStringLiteral("10"));  // numeric text: numerically
    EXPECT_EQ(Maior(QStringLiteral("3"), QStringLiteral("10")).toString(), QStringLiteral("3"));  // texts: by codes
    EXPECT_EQ(Menor(QStringLiteral("B"), QStringLiteral("a")).toString(), QStringLiteral("B"));
    EXPECT_EQ(Menor(2, 3), QVariant(2));
    EXPECT_EQ(Maior(QDate(2024, 1, 2), QDate(2024, 1, 1)), QVariant(QDate(2024, 1, 2)));
    EXPECT_EQ(Maior(true, 0), QVariant(0));  // True is -1
    EXPECT_FALSE(ComparaValores(1, QStringLiteral("x")).has_value());
    EXPECT_EQ(ComparaValores(QVariant(), 0), 0);
    EXPECT_EQ(ComparaValores(QVariant(), QString()), 0);
}

TEST_P(ConversoesLocal, ConversionsThatDoNotFail)
{
    EXPECT_EQ(NumInt(QStringLiteral("&HFF")), 255);
    EXPECT_EQ(NumInt(QStringLiteral("&hFFFF")), -1);
    EXPECT_EQ(NumInt(QStringLiteral("40000")), 0);
    EXPECT_EQ(NumInt(2.5), 2);
    EXPECT_EQ(NumInt(3.5), 4);
    EXPECT_EQ(NumInt(-2.5), -2);
    EXPECT_EQ(NumInt(QStringLiteral(" -12 ")), -12);
    EXPECT_EQ(NumInt(QStringLiteral("1e3")), 1000);
    EXPECT_EQ(NumInt(true), -1);
    EXPECT_EQ(NumInt(QVariant()), 0);
    EXPECT_EQ(NumInt(QStringLiteral("abc")), 0);
    EXPECT_EQ(NumInt(QDate(2024, 1, 1)), 0);
    EXPECT_EQ(NumLng(QStringLiteral("abc")), 0);
    EXPECT_EQ(NumLng(QStringLiteral("-2147483648")), std::numeric_limits<qint32>::min());
    EXPECT_EQ(NumLng(2147483648.0), 0);
    EXPECT_EQ(NumLng(QStringLiteral("&H7FFFFFFF")), 2147483647);
    EXPECT_EQ(NumDbl(Nulo()), 0.0);
    EXPECT_EQ(NumDbl(QStringLiteral("12abc")), 0.0);
    EXPECT_EQ(NumSng(1e40), 0.0f);  // out of the single range
    EXPECT_FLOAT_EQ(NumSng(0.95), 0.95f);
    EXPECT_EQ(NumVal(QStringLiteral("abc")), 0.0);
    EXPECT_EQ(NumVal(true), 0.0);  // the text "True" is no number
    EXPECT_TRUE(EhNumerico(QVariant()));
    EXPECT_FALSE(EhNumerico(Nulo()));
    EXPECT_FALSE(EhNumerico(QString()));
    EXPECT_FALSE(EhNumerico(QDateTime::currentDateTime()));
    EXPECT_TRUE(EhNumerico(QStringLiteral("&H1f")));
    EXPECT_FALSE(EhNumerico(QStringLiteral("&H1G")));
}

TEST_P(ConversoesLocal, Emptiness)
{
    struct Caso {
        QVariant valor;
        bool vazio;
    };
    const Caso casos[] = {
        {QString(), true},
        {QStringLiteral("   "), true},
        {Nulo(), true},
        {0, true},
        {QVariant(), true},
        {false, true},
        {0.0, true},
        {QStringLiteral("0"), false},
        {QStringLiteral(" a "), false},
        {1, false},
        {QDate(1899, 12, 30), false},
        {QDateTime(QDate(100, 1, 2), QTime(0, 0)), true},
        {QDate(100, 1, 1), true},
    };
    for (const auto& c : casos) EXPECT_EQ(Vazio(c.valor), c.vazio) << TextoDe(c.valor).toStdString();
}

TEST_P(ConversoesLocal, WritingNumbersForSqlAndFiles)
{
    EXPECT_EQ(NumeroSQL(Nulo()), QStringLiteral("0"));
    EXPECT_EQ(NumeroSQL(2.5), QStringLiteral("2.5"));
    EXPECT_EQ(NumeroSQL(-1234567.25), QStringLiteral("-1234567.25"));
    EXPECT_EQ(NumeroSQL(42), QStringLiteral("42"));
    EXPECT_EQ(NumeroPonto(1.234567), QStringLiteral("1.23457"));
    EXPECT_EQ(NumeroPonto(2.0), QStringLiteral("2"));
    EXPECT_EQ(NumeroPonto(-0.000001), QStringLiteral("0"));
    EXPECT_FLOAT_EQ(Trunca2(1.23999), 1.23f);
    EXPECT_FLOAT_EQ(Trunca2(1.239996), 1.24f);
    EXPECT_FLOAT_EQ(Trunca3(1.23456), 1.234f);
    EXPECT_DOUBLE_EQ(Trunca6(1.23456789), 1.234567);
    EXPECT_EQ(Trunca2Ponto(1.23999), QStringLiteral("1.23"));
    EXPECT_EQ(Trunca2Ponto(-7.0), QStringLiteral("-7"));
    EXPECT_EQ(FormataVersao(QStringLiteral("1.05.0001")), QStringLiteral("001.005.001"));
    EXPECT_EQ(FormataVersao(QStringLiteral("1.5")), QStringLiteral("1.5"));
    EXPECT_EQ(FormataVersao(QStringLiteral("2.10.1234")), QStringLiteral("002.010.1234"));
}

// The cuts of stored values give what their text form always gave (the number written
// with five or seven decimals, the last digits dropped, read back), the float casts
// included: on and beside every step of the rounding and of the cut, over many
// magnitudes, signs kept (a negative value cut to zero stays -0).
TEST_P(ConversoesLocal, CutsOfStoredValuesAsTheirTextForm)
{
    const auto texto = [](double v, int arredonda, int mantidas) {
        return QString::number(v, 'f', arredonda).chopped(arredonda - mantidas).toDouble();
    };
    struct Corte {
        const char* nome;
        int arredonda, mantidas;
        std::function<double(double)> cortado;  // the routine's result, widened
        bool simples;                           // the result is a float
    };
    const Corte cortes[] = {
        {"Trunca2", 5, 2, [](double v) { return double(Trunca2(v)); }, true},
        {"Trunca3", 5, 3, [](double v) { return double(Trunca3(v)); }, true},
        {"Trunca6", 7, 6, [](double v) { return Trunca6(v); }, false},
    };
    const auto confere = [&](const Corte& c, double v) {
        const double t = texto(v, c.arredonda, c.mantidas);
        const double esperado = c.simples ? double(float(t)) : t;
        const double obtido = c.cortado(v);
        const std::string de = std::string(c.nome) + "(" + QString::number(v, 'g', 17).toStdString() + ")";
        if (std::isnan(esperado)) {
            EXPECT_TRUE(std::isnan(obtido)) << de;
            return std::isnan(obtido);
        }
        EXPECT_EQ(obtido, esperado) << de;
        EXPECT_EQ(std::signbit(obtido), std::signbit(esperado)) << de;
        return obtido == esperado && std::signbit(obtido) == std::signbit(esperado);
    };

    const double inf = std::numeric_limits<double>::infinity();
    const double fixos[] = {0.0, -0.0, 1.23999, 1.239996, -1.239996, 0.009996, -0.001, 0.015625, 0.9999951,
                            0.9999949, 0.12345676, 0.12345699999, 123456789.987654, 1e15, -3e16, 1e300,
                            std::numeric_limits<double>::denorm_min(), inf, -inf, std::nan("")};
    std::mt19937_64 gerador(31337);
    std::uniform_real_distribution<double> unidade(0.0, 1.0);
    std::uniform_int_distribution<int> expoente(-8, 12);
    for (const Corte& c : cortes) {
        for (double v : fixos)
            confere(c, v);
        const double passo = std::pow(10.0, -c.mantidas);
        const double meio = 0.5 * std::pow(10.0, -c.arredonda);
        for (int i = 0; i < 60000; ++i) {
            double v;
            switch (i % 4) {
            case 0:  // any magnitude
                v = unidade(gerador) * std::pow(10.0, expoente(gerador));
                break;
            case 1: {  // a few units in the last place beside a step of the cut
                v = std::floor(unidade(gerador) * 1e6) * passo - meio;
                const int lado = int(unidade(gerador) * 7) - 3;
                for (int n = 0; n < std::abs(lado); ++n)
                    v = std::nextafter(v, lado < 0 ? -inf : inf);
                break;
            }
            case 2:  // on a rounding half
                v = (std::floor(unidade(gerador) * 1e7) + 0.5) * 2 * meio;
                break;
            default:  // whole steps of the cut and their neighbours
                v = std::floor(unidade(gerador) * 1e8) * passo;
                if (i % 8 == 3)
                    v = std::nextafter(v, 0.0);
                break;
            }
            if (i % 3 == 0)
                v = -v;
            if (!confere(c, v))
                return;  // one value tells; a run of thousands of failures does not
        }
    }
}

TEST_P(ConversoesLocal, PowerFactorText)
{
    struct Caso {
        double valor;
        const char* texto;
    };
    const Caso casos[] = {
        {0.95, "+0.950"}, {-0.95, "-0.950"}, {1.0, " 1.000"}, {0.0, " 1.000"},
        {-1.0, " 1.000"}, {0.9999, "+0.999"}, {-0.5, "-0.500"}, {0.123456, "+0.123"},
    };
    for (const auto& c : casos) EXPECT_EQ(FormataFP(c.valor), QString::fromLatin1(c.texto)) << c.valor;
}

TEST_P(ConversoesLocal, TypedNumbersWithEitherSeparator)
{
    EXPECT_DOUBLE_EQ(TextoParaDbl(QStringLiteral("2,5")), 2.5);
    EXPECT_DOUBLE_EQ(TextoParaDbl(QStringLiteral("2.5")), 2.5);
    EXPECT_DOUBLE_EQ(TextoParaDbl(QStringLiteral("x")), 0.0);
    EXPECT_DOUBLE_EQ(TextoParaMoeda(QStringLiteral("1,234567")), 1.2346);
    EXPECT_DOUBLE_EQ(LeNumero(QStringLiteral("7")), 7.0);
    EXPECT_DOUBLE_EQ(Val(QStringLiteral(" 1 2.5e2xyz")), 1250.0);
    EXPECT_DOUBLE_EQ(Val(QStringLiteral("&H10")), 16.0);
    EXPECT_DOUBLE_EQ(Val(QStringLiteral("&O17")), 15.0);
    EXPECT_DOUBLE_EQ(Val(QStringLiteral("-3e")), -3.0);
    EXPECT_DOUBLE_EQ(Val(QStringLiteral("abc")), 0.0);
}

TEST_P(ConversoesLocal, DatesAndDurations)
{
    struct Caso {
        const char* texto;
        QDateTime esperado;  // invalid: null
    };
    const Caso casos[] = {
        {"15/01/2024", QDateTime(QDate(2024, 1, 15), QTime(0, 0))},
        {"5/1/2024 13:45:10", QDateTime(QDate(2024, 1, 5), QTime(13, 45, 10))},
        {"15/01/24 7:05", QDateTime(QDate(2024, 1, 15), QTime(7, 5))},
        {"2024-01-15", QDateTime(QDate(2024, 1, 15), QTime(0, 0))},
        {"2/1/100", QDateTime(QDate(100, 1, 2), QTime(0, 0))},
        {"12:30", QDateTime(QDate(1899, 12, 30), QTime(12, 30))},
        {"31/02/2024", QDateTime()},
        {"15/01/2024 25:00", QDateTime()},
        {"abc", QDateTime()},
        {"  ", QDateTime()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        const QVariant v = TextoParaData(QString::fromLatin1(c.texto));
        if (!c.esperado.isValid()) EXPECT_TRUE(EhNulo(v));
        else EXPECT_EQ(v.toDateTime(), c.esperado);
    }
    const QDate dia(2024, 1, 15);
    EXPECT_EQ(JuntaDataHora(dia, {}), QDateTime(dia, QTime(0, 0)));
    EXPECT_EQ(JuntaDataHora(dia, QStringLiteral("7")), QDateTime(dia, QTime(7, 0)));
    EXPECT_EQ(JuntaDataHora(dia, QStringLiteral("13:45:10")), QDateTime(dia, QTime(13, 45, 10)));
    EXPECT_EQ(JuntaDataHora(dia, QStringLiteral("25:00")), QDateTime(dia, QTime(23, 59, 59)));
    EXPECT_EQ(JuntaDataHora(dia, QStringLiteral("xx")), QDateTime(dia, QTime(23, 59, 59)));
    EXPECT_EQ(SegundosParaHora(3725), QStringLiteral("01:02:05"));
    EXPECT_EQ(SegundosParaHora(360000), QStringLiteral("100:00:00"));
    EXPECT_EQ(SegundosParaDias(90061), QStringLiteral("1d 01:01:01"));
    EXPECT_EQ(SegundosParaDias(3 * 86400 + 4 * 3600 + 5 * 60 + 6), QStringLiteral("3d 04:05:06"));
    EXPECT_EQ(SegundosParaDias(59), QStringLiteral("00:00:59"));
    EXPECT_DOUBLE_EQ(DataParaNumero(QDateTime(QDate(1900, 1, 1), QTime(12, 0))), 2.5);
}

// Cases whose answer depends on the regional settings.
TEST(Conversoes, RegionalReadingAndWriting)
{
    {
        LocalidadeFixa pt(QStringLiteral("pt_BR"));
        EXPECT_EQ(NumInt(QStringLiteral("1,5")), 2);
        EXPECT_DOUBLE_EQ(NumDbl(QStringLiteral("1.234,5")), 1234.5);
        EXPECT_DOUBLE_EQ(NumVal(2.5), 2.0);  // Val stops at the decimal comma
        EXPECT_DOUBLE_EQ(LeNumero(QStringLiteral("1.234,5")), 1234.5);
        EXPECT_DOUBLE_EQ(LeNumero(QStringLiteral("2,5")), 2.5);
        EXPECT_EQ(TextoDe(2.5), QStringLiteral("2,5"));
        EXPECT_EQ(TextoDeNumero(1e20), QStringLiteral("1E+20"));
        // A number against a numeric text compares by the text's regional value.
        EXPECT_EQ(ComparaValores(2.0, QStringLiteral("1,5")), 1);
        EXPECT_EQ(Maior(2.0, QStringLiteral("1,5")), QVariant(2.0));
    }
    {
        LocalidadeFixa c(QStringLiteral("C"));
        EXPECT_DOUBLE_EQ(NumDbl(QStringLiteral("1,234.5")), 1234.5);
        EXPECT_DOUBLE_EQ(NumVal(2.5), 2.5);
        EXPECT_DOUBLE_EQ(LeNumero(QStringLiteral("1,234.5")), 1234.5);
        EXPECT_EQ(TextoDe(2.5), QStringLiteral("2.5"));
        EXPECT_EQ(ComparaValores(2.0, QStringLiteral("1,5")), -1);  // the comma groups: 15
        EXPECT_EQ(ComparaValores(2.0, QStringLiteral("1.5")), 1);
    }
}
