// The charts' rows read straight from the client library hold what the driver's values
// gave: seconds from the start, codes, numbers bit for bit, Nulls as the charts' Null
// (MEDIDAS) or 0 (the computed charts), the client filter.
#include "BancoTeste.h"
#include "FonteCalc.h"
#include "MontaGraf.h"
#include "TrataErro.h"

#include <QSqlError>
#include <QSqlQuery>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

using namespace dadosGraf;

namespace {

// Compares the bytes, so two Nulls held as the same NaN count as equal, which == would deny, and a
// 0 and a -0 count as different.
bool Igual(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class FonteNativa : public TesteComBanco
{
protected:
    void SetUp() override
    {
        // The base class goes first: banco, which it provides, is used on the next line.
        TesteComBanco::SetUp();
        QSqlQuery q(banco->db());
        ASSERT_TRUE(q.prepare(QStringLiteral(
            "INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,GERAC_R,GERAC_S,GERAC_T,FREQ,VR,CR,FPR,VS,CS,FPS,VT,CT,FPT)"
            " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")));
        const QDateTime t0(QDate(2024, 3, 1), QTime(0, 0, 30));
        for (int i = 0; i < 300; ++i) {
            // Rows 3, 14, 25 up to 289 hold Null in every measured column, 27 rows in all.
            // COD_EQUIP, CLIENTE, DATA and CODIGO are filled in each row.
            const bool nulos = i % 11 == 3;
            auto v = [nulos](const QVariant& x) { return nulos ? QVariant() : x; };
            q.addBindValue(5);
            q.addBindValue(i < 200 ? QStringLiteral("001") : QStringLiteral("002"));
            // Rows are 600 s apart with up to 2 s and 600 ms added, too little to change their
            // order, so reading by DATA gives back the insertion order. The last one falls on 3
            // March, well inside the period the tests ask for.
            q.addBindValue(t0.addSecs(qint64(i) * 600 + (i % 3)).addMSecs(i % 7 * 100));
            q.addBindValue(i % 50 == 7 ? QStringLiteral("02") : QStringLiteral("01"));
            q.addBindValue(v(i % 2));
            q.addBindValue(v(1));
            q.addBindValue(v(0));
            q.addBindValue(v(59.9 + (i % 3) * 0.07));
            q.addBindValue(v(220.13 + i * 0.37));
            q.addBindValue(v(i * 1.91 - 40));
            q.addBindValue(v(-0.873 + (i % 9) * 0.011));
            q.addBindValue(v(219.5 + i * 0.01));
            q.addBindValue(v(i * 0.77));
            q.addBindValue(v(0.999));
            q.addBindValue(v(221.07));
            q.addBindValue(v(i % 13 * 3.33));
            q.addBindValue(v(-0.5));
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
    }
};

TEST_F(FonteNativa, MedidasComoOsValoresDoDriver)
{
    // The first pass sets no client and expects all 300 rows; the second expects just the 100 rows
    // from i = 200 on.
    for (const QString& cliente : {QString(), QStringLiteral("002")}) {
        Equipamento e;
        e.codEquip = 5;
        e.cliente = cliente;
        const QDateTime a(QDate(2024, 3, 1), QTime(0, 0)), b(QDate(2024, 3, 10), QTime(0, 0));
        QString erro;
        auto f = AbreMedidas(banco->db(), e, a, b, &erro);
        ASSERT_TRUE(f) << erro.toStdString();
        QSqlQuery q(banco->db());
        // The reference query goes through the driver with the same filter and order as the
        // source. The CAST gives the bare parameter a type that DATEDIFF can work with.
        ASSERT_TRUE(q.prepare(QStringLiteral(
            "SELECT DATEDIFF(SECOND FROM CAST(? AS TIMESTAMP) TO DATA), CODIGO, VR, VS, VT, CR, CS, CT, FPR, FPS, FPT,"
            " FREQ, GERAC_R, GERAC_S, GERAC_T FROM MEDIDAS WHERE COD_EQUIP=5 AND DATA>=? AND DATA<=?%1"
            " ORDER BY DATA, CODIGO")
                                  .arg(cliente.isEmpty() ? QString() : QStringLiteral(" AND CLIENTE='002'"))));
        // The start is bound twice: once as the origin of the seconds, once as the lower limit of
        // DATA.
        q.addBindValue(a);
        q.addBindValue(a);
        q.addBindValue(b);
        ASSERT_TRUE(q.exec());
        auto num = [&q](int i) { return q.value(i).isNull() ? kNulo : q.value(i).toDouble(); };
        LinhaMedida l;
        int n = 0;
        while (f->Proxima(l)) {
            // Both readers advance together. A source with too many rows stops here; one with too
            // few is caught by the q.next() after the loop.
            ASSERT_TRUE(q.next());
            ++n;
            EXPECT_EQ(l.segundos, q.value(0).toLongLong());
            EXPECT_EQ(l.codigo, q.value(1).toString());
            // The order must follow the SELECT list: entry k is compared with column 2 + k, from
            // VR in column 2 to FREQ in column 11.
            const double lidos[] = {l.vr, l.vs, l.vt, l.cr, l.cs, l.ct, l.fpr, l.fps, l.fpt, l.freq};
            for (int k = 0; k < 10; ++k)
                EXPECT_TRUE(Igual(lidos[k], num(2 + k))) << n << " col " << k << ": " << lidos[k] << " " << num(2 + k);
            // Unlike the measured values, a Null here is expected as 0, which is what toInt gives
            // for it.
            EXPECT_EQ(l.geracR, q.value(12).toInt());
            EXPECT_EQ(l.geracS, q.value(13).toInt());
            EXPECT_EQ(l.geracT, q.value(14).toInt());
        }
        EXPECT_FALSE(q.next());
        EXPECT_EQ(n, cliente.isEmpty() ? 300 : 100);
    }
}

TEST_F(FonteNativa, CalculadosNuloEZero)
{
    Equipamento e;
    e.codEquip = 5;
    const QDateTime a(QDate(2024, 3, 1), QTime(0, 0)), b(QDate(2024, 3, 10), QTime(0, 0));
    QString erro;
    // The values come in the order of the requested columns: v[0] is VR and v[1] is FPT.
    auto f = AbreCalc(banco->db(), TabelaCalc::Medidas, e, a, b, {QStringLiteral("VR"), QStringLiteral("FPT")}, &erro);
    ASSERT_TRUE(f) << erro.toStdString();
    LinhaCalc l;
    int n = 0, nulos = 0;
    while (f->Proxima(l)) {
        ASSERT_EQ(l.v.size(), 2u);
        // n repeats the index i of the insertion, which holds because the rows come in time order.
        // For these rows a Null VR must arrive as 0, not as kNulo.
        if (n % 11 == 3) {
            EXPECT_EQ(l.v[0], 0);
            ++nulos;
        } else {
            // The margin of 0.006 leaves room for a value rounded to two decimals, which moves it
            // by 0.005 at most.
            EXPECT_TRUE(Igual(l.v[0], 220.13 + n * 0.37) || std::abs(l.v[0] - (220.13 + n * 0.37)) < 0.006);
            EXPECT_EQ(l.v[1], -0.5);
        }
        EXPECT_EQ(l.porta, 0);
        ++n;
    }
    EXPECT_EQ(n, 300);
    // Makes sure that the Null branch really ran; the seeded rows give 27.
    EXPECT_GT(nulos, 20);
    // a query that cannot run says why
    auto ruim = AbreCalc(banco->db(), TabelaCalc::Medidas, e, a, b, {QStringLiteral("NAO_EXISTE")}, &erro);
    // Failing to open gives an empty pointer and a message, whereas a failure during the reading
    // throws, as the next test shows.
    EXPECT_FALSE(ruim);
    EXPECT_FALSE(erro.isEmpty());
}

// A fetch that fails part way through the rows (here: the connection closed under the
// reading) is an error, for both sources, not a period that ends early.
TEST_F(FonteNativa, FalhaDeLeituraNaoEncerraAsLinhas)
{
    Equipamento e;
    e.codEquip = 5;
    const QDateTime a(QDate(2024, 3, 1), QTime(0, 0)), b(QDate(2024, 3, 10), QTime(0, 0));
    // The two sources have different types and row structures; the functions hide this so that one
    // loop can test both.
    struct Caso {
        const char* nome;
        std::function<bool()> abre;  // opens the source, reads its first row
        std::function<bool()> proxima;
    };
    // Declared outside the lambdas, which hold them by reference: the source opened by abre must
    // still be there for proxima.
    std::unique_ptr<FonteLinhas> medidas;
    std::unique_ptr<FonteCalc> calc;
    LinhaMedida lm;
    LinhaCalc lc;
    const Caso casos[] = {
        {"AbreMedidas", [&] { return (medidas = AbreMedidas(banco->db(), e, a, b)) && medidas->Proxima(lm); },
         [&] { return medidas->Proxima(lm); }},
        {"AbreCalc",
         [&] {
             return (calc = AbreCalc(banco->db(), TabelaCalc::Medidas, e, a, b, {QStringLiteral("VR")})) &&
                    calc->Proxima(lc);
         },
         [&] { return calc->Proxima(lc); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // One row is read before the close, so the failure hits a reading already under way and
        // not the opening.
        ASSERT_TRUE(c.abre());
        banco->fecha();
        int lidas = 0;
        EXPECT_THROW(
            {
                while (c.proxima())
                    ++lidas;
            },
            ErroQuelmar);
        EXPECT_LE(lidas, 1);  // at most the row fetched before the close
        // The sources made on the closed connection are released before it is opened again. The
        // next case needs it open, with the seeded rows still there.
        medidas.reset();
        calc.reset();
        ASSERT_TRUE(banco->abre());
    }
}

}  // namespace
