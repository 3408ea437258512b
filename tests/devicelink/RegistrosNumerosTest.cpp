// The collection's decoding worked on numbers: the two-decimal cut against the text form
// it replaces, wall-clock instants against the date-times, and the clock limit a decoder
// keeps between records.
#include "Conversoes.h"
#include "Registros.h"

#include <QRandomGenerator>
#include <cmath>
#include <iomanip>
#include <gtest/gtest.h>

using namespace Coleta;

namespace {

// What the columns have always been given: the text with five decimals, three dropped,
// written again as a number and read back.
double PeloTexto(double d) { return Trunca2Ponto(d).toDouble(); }

bool MesmoDouble(double a, double b) { return a == b && std::signbit(a) == std::signbit(b); }

}  // namespace

// Values at every kind of boundary: on and beside a cut (…99999, …995, …005), exact
// binary fractions whose sixth decimal is a 5 (ties of the five-decimal rounding), the
// device's steps (1/64 V, 1/8 A, 1/1024), zero and small negatives (no "-0"), beyond
// 15 digits; then random values of the measured range and far beyond.
TEST(RegistrosNumeros, CorteDeDuasCasasIgualAoTexto)
{
    std::vector<double> valores{0.0,        -0.0,        0.001,      -0.001,     -0.004999,  -0.005,
                                0.004999,   0.005,       0.009999,   0.0099999,  0.00999995, 1.999995,
                                1.9999949,  127.999995,  127.9999949, 60.25,     60.255,     60.26,
                                0.84,       -0.84,       0.015625,   0.984375,   1.0 / 3,    2.0 / 3,
                                99.995,     99.994999,   1e12 + 0.5, 9.99999e12, 1e13,       1.5e13,
                                -1.5e13,    1e15,        1e20,       4294967295.0, -2147483648.0};
    for (int k = 0; k < 64 * 10; ++k)
        valores.push_back(k / 64.0);
    for (int k = 0; k < 8 * 200; ++k)
        valores.push_back(k / 8.0 * 0.2);
    for (int k = -1024; k <= 1024; ++k)
        valores.push_back(k / 1024.0);
    QRandomGenerator g(20241213);
    for (int i = 0; i < 200000; ++i) {
        const double escala = std::pow(10.0, g.bounded(-3, 9));
        valores.push_back((g.generateDouble() * 2 - 1) * escala);
        valores.push_back(g.bounded(0, 1 << 16) / 64.0 * g.bounded(1, 500));
    }
    int diferentes = 0;
    for (double v : valores)
        if (!MesmoDouble(Trunca2Registro(v), PeloTexto(v)) && ++diferentes <= 10)
            ADD_FAILURE() << std::setprecision(17) << v << ": " << Trunca2Registro(v) << " != " << PeloTexto(v);
    EXPECT_EQ(diferentes, 0);
}

// Record instants as wall-clock milliseconds: the same dates the date-time form gives,
// none where it gives none (impossible days and times), and back to the same date-time.
TEST(RegistrosNumeros, InstantesDeParede)
{
    struct Caso {
        const char* nome;
        QByteArray bytes;  // day (phase flags on top), month, yy, hour, minute, second
    };
    const Caso casos[] = {
        {"comum", QByteArray::fromHex("0F03180A1E00")},
        {"flags de fase", QByteArray::fromHex("EF0318172D3B")},
        {"29 de fevereiro bissexto", QByteArray::fromHex("1D0218000000")},
        {"29 de fevereiro comum", QByteArray::fromHex("1D0219000000")},
        {"31 de abril", QByteArray::fromHex("1F0418000000")},
        {"mes 13", QByteArray::fromHex("010D18000000")},
        {"dia 0", QByteArray::fromHex("000118000000")},
        {"hora 24", QByteArray::fromHex("010118180000")},
        {"segundo 60", QByteArray::fromHex("01011800003C")},
        {"apagado", QByteArray::fromHex("FFFFFFFFFFFF")},
        {"curto", QByteArray::fromHex("0103180A1E")},
    };
    for (const Caso& c : casos) {
        for (int inicio : {0, 1}) {
            const QByteArray rec = QByteArray(inicio, '\x01') + c.bytes;
            const auto data = InstanteRegistro(rec, inicio);
            const auto ms = InstanteRegistroMs(rec, inicio);
            ASSERT_EQ(data.has_value(), ms.has_value()) << c.nome;
            if (!data)
                continue;
            EXPECT_EQ(*ms, MsParede(*data)) << c.nome;
            EXPECT_EQ(DeMsParede(*ms), *data) << c.nome;
        }
    }
    EXPECT_EQ(MsParede(QDateTime()), kSemInstante);
    EXPECT_FALSE(DeMsParede(kSemInstante).isValid());
    const QDateTime antes(QDate(1969, 12, 31), QTime(23, 59, 59, 500));
    EXPECT_EQ(MsParede(antes), -500);
    EXPECT_EQ(DeMsParede(-500), antes);
}

// A decoder judges each record by the clock it is given with it, however often the clock
// changes between records: a record 0.9 day ahead of one clock is refused, accepted with
// a later clock and refused again with the first.
TEST(RegistrosNumeros, LimiteSegueORelogio)
{
    // 16/03/2024 12:00, otherwise the hand-decoded record of RegistrosColetaTest
    const QByteArray rec = QByteArray::fromHex("019003180C0000F01FE007D00366201007D4FE00000000000000000000590000");
    ASSERT_EQ(rec.size(), 32);
    Fatos f;
    f.hr1 = 220;
    f.hr2 = 100;
    DecodificadorMedidas d(7, QString(), QStringLiteral("KM8530R"), Modelo::De("KM8530R", "1", "2.30", false, 0), f,
                           QStringLiteral("26"));
    using R = DecodificadorMedidas::Resultado;
    const struct {
        QDateTime agora;
        R esperado;
    } passos[] = {
        {QDateTime(QDate(2024, 3, 15), QTime(14, 23, 59)), R::DataInvalida},  // limit 16/03 11:59:59
        {QDateTime(QDate(2024, 3, 15), QTime(14, 24, 0)), R::Linha},          // limit 16/03 12:00:00
        {QDateTime(QDate(2024, 3, 16), QTime(0, 0)), R::Linha},
        {QDateTime(QDate(2024, 3, 15), QTime(14, 23, 59)), R::DataInvalida},
        {QDateTime(), R::DataInvalida},
        {QDateTime(QDate(2024, 3, 16), QTime(0, 0)), R::Linha},
    };
    DecodificadorMedidas::Registro r;
    for (const auto& p : passos) {
        d.iniciaArea();
        d.decodifica(rec, false, p.agora, r);
        EXPECT_EQ(r.resultado, p.esperado) << p.agora.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(d.decodifica(rec, false, p.agora).resultado, p.esperado);
    }
}
