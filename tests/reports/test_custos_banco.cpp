// The cost preparations on a real database: cost rows, apportionment, installation
// totals and digital-input costs, with the stored tariff rows left as they were; and what
// the progress window shows while they and the outage pairing run.
#include "BancoTeste.h"
#include "CustosInstalacao.h"
#include "Faltas.h"
#include "FormulasRelatorio.h"
#include "ProgressoGravado.h"
#include "Rateio.h"

#include "data/Dialeto.h"
#include "shell/Globais.h"
#include "shell/Textos.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace modRelat;

namespace {

// Each test inserts meters and readings through the small insert helpers, calls one preparation
// function directly with a request struct, and reads the rows it left in the TMP_ work tables
// through linhas(). The period, the peak hours and the database are shared by the tests, and the
// messages a run shows are collected in dialogos, so a loop that checks them clears them between
// runs. Where the tariff table must stay untouched, tarifas() dumps it as text before and after
// the run. RateioTeste adds a set of related meters on top, and its pedido() takes the main meter
// from cod, which must be filled first. The last test passes a recording progress window as an
// extra argument and compares the sequence of texts and bar positions it received.
class CustosTeste : public TesteComBanco {
protected:
    void sql(const QString& s, const QVariantList& v = {})
    {
        // A fatal assertion returns only from this helper, not from the test that called it: after
        // a failed insert the test goes on and its later checks may fail too. The statement text
        // is printed to tell which insert was the cause.
        ASSERT_TRUE(ExecutaSQL(banco->db(), s, v)) << s.toStdString();
    }
    // The contract demands are fixed at 5 and 8 for every meter, and the location is built from
    // the code ("Local 7" for code 7); the expected texts and demands below depend on both. rel
    // goes to EQUIP_REL_CONSUMO and filiado to EQUIP_FILIADO, and 0 means no such link.
    void equip(qint32 cod, const char* serie, qint32 instala, qint32 rel = 0, qint32 filiado = 0)
    {
        sql(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,LOCALIZACAO,MEIO,ENDER,TAXA,COD_INSTALA,"
                           "EQUIP_REL_CONSUMO,EQUIP_FILIADO,DEM_CONTRATO,DEM_CONT_PT) VALUES (?,'KM4100T',?,?,'S',1,4,?,?,?,5,8)"),
            {cod, QString::fromLatin1(serie), QStringLiteral("Local %1").arg(cod), instala, rel, filiado});
    }
    // Stores an absolute counter reading, not a consumption: the preparation has to take the
    // differences between successive readings of the same channel. One reading at zero and one at
    // the end are therefore enough to give a meter a known consumption.
    void contador(qint32 cod, const QDateTime& t, double v, int porta = 0)
    {
        sql(QStringLiteral("INSERT INTO MED_CONSUMO (COD_EQUIP,CLIENTE,DATA,PORTA,CONS_ATIVO) VALUES (?,'000',?,?,?)"),
            {cod, t, porta, v});
    }
    // Worked day: star, 220 V, factor -0.8, 17:00-19:00 every 15 minutes, 10 A then 20 A.
    void diaTrabalhado(qint32 cod, const QDate& dia)
    {
        // Nine rows, both ends included. Three phases at 220 V, 10 A and 0.8 give 5.28 kW, and 20
        // A give 10.56 kW.
        for (int i = 0; i <= 8; ++i) {
            const QDateTime t = QDateTime(dia, QTime(17, 0)).addSecs(i * 900);
            // The row at exactly 18:00 already has 20 A, and the peak in pt starts at the same
            // instant. The five rows from 18:00 to 19:00, each billing the quarter hour before it,
            // make 5 x 2.64 = 13.2 kWh of peak consumption.
            const double a = t.time() < QTime(18, 0) ? 10 : 20;
            sql(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR,CR,FPR,VS,CS,FPS,VT,CT,FPT,LIGACAO) "
                               "VALUES (?,'000',?,'01',220,?,-0.8,220,?,-0.8,220,?,-0.8,'Y')"),
                {cod, t, a, a, a});
        }
    }
    // Copies the rows out, so the query is finished before the caller runs another preparation on
    // the same connection.
    QList<QSqlRecord> linhas(const QString& s, const QVariantList& v = {})
    {
        QSqlQuery q(banco->db());
        q.prepare(s);
        for (const QVariant& x : v)
            q.addBindValue(x);
        // A non-fatal check, because a fatal one can't be used in a function that returns a value.
        // A failed query gives an empty list, which is why callers assert the size before they
        // index it.
        EXPECT_TRUE(q.exec()) << s.toStdString();
        QList<QSqlRecord> l;
        while (q.next())
            l << q.record();
        return l;
    }
    // Ordered by equipment so that two dumps of the same rows are equal as strings whatever order
    // the database would return them in.
    QString tarifas() { return Despejo(QStringLiteral("SELECT * FROM TAB_TARIFA ORDER BY COD_EQUIP")); }
    QString Despejo(const QString& s)
    {
        QString t;
        for (const QSqlRecord& r : linhas(s)) {
            // The separator after each value keeps neighbouring columns apart: without it "1" and
            // "23" would read the same as "12" and "3". A null and an empty text look alike in the
            // dump, so a change from one to the other would not be noticed.
            for (int i = 0; i < r.count(); ++i)
                t += r.value(i).toString() + u'|';
            t += u'\n';
        }
        return t;
    }
    // A tariff with one single consumption price; the other fields keep their defaults. The bill
    // is then simply consumption times c, with no split between peak and off-peak.
    static RegistroTarifa GrupoB(double c)
    {
        RegistroTarifa r;
        r.vgTarifaC = c;
        return r;
    }
    // The end is the last second of the day so that readings of 30 June are still inside. The
    // period is 122 days long, and the percentages expected from the progress gauge are worked out
    // on that length.
    const QDateTime ini{QDate(2024, 3, 1), QTime(0, 0)}, fim{QDate(2024, 6, 30), QTime(23, 59, 59)};
    // The peak runs from 18:00 to 21:00, in positions 1 and 2.
    std::array<QString, 5> pt{QString(), QStringLiteral("18:00:00"), QStringLiteral("21:00:00"), QString(), QString()};
};

TEST_F(CustosTeste, LinhaDeMedidasComOcorrencias)
{
    equip(7, "00123", 1);
    diaTrabalhado(7, QDate(2024, 6, 3));
    // a row without code changes nothing; after the energy return the next row bills its
    // ten minutes at 11 kW in the peak, as the charts count them (1.83 kWh)
    sql(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR,CR,FPR,LIGACAO) "
                       "VALUES (7,'000',?,'00',220,50,1,'Y')"), {QDateTime(QDate(2024, 6, 3), QTime(19, 5))});
    // Only equipment, client, instant and code are given: an event row carries no measurements, so
    // the preparation must not take power from it.
    sql(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO) VALUES (7,'000',?,'24')"),
        {QDateTime(QDate(2024, 6, 3), QTime(19, 10))});
    sql(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR,CR,FPR,LIGACAO) "
                       "VALUES (7,'000',?,'01',220,50,1,'Y')"), {QDateTime(QDate(2024, 6, 3), QTime(19, 20))});
    RegistroTarifa r;
    r.vgClassif = 3;
    r.vgTarifaCFP = 0.3;
    r.vgTarifaCPT = 1.5;
    r.vgDemandaContFP = 6;
    r.vgDemandaContPT = 8;
    // Taken before the run: the request carries its own tariff, and pricing with it must not write
    // it to the table.
    const QString antes = tarifas();
    PedidoCusto p{{7, QStringLiteral("00123"), QStringLiteral("KM4100T"), QStringLiteral("Sala")}, ini, fim, pt, r};
    ASSERT_TRUE(Cria_RTarifas(p, *dialogos));
    // One row for the meter, though the period mixes measurement rows and event rows.
    const auto l = linhas(QStringLiteral("SELECT * FROM TMP_REL_CONSUMO"));
    ASSERT_EQ(l.size(), 1);
    EXPECT_NEAR(l[0].value("CONSUMO_FP").toDouble(), 4.0, 1e-9);
    // The row at 19:20 has one phase at 220 V, 50 A and factor 1, which is 11 kW; ten minutes of
    // it are 1.8333 kWh, counted as 1.83. Counting from the row at 19:00 instead of the energy
    // return would give 3.67.
    EXPECT_NEAR(l[0].value("CONSUMO_PT").toDouble(), 13.2 + 1.83, 1e-9);
    // The peak maximum stays at the worked day's 10.56 kW: the 11 kW row after the energy return
    // adds consumption but does not become the demand.
    EXPECT_NEAR(l[0].value("DEMANDA_PT").toDouble(), 10.56, 1e-9);
    // The excess is the measured maximum less the contract in the tariff: 10.56 - 8 = 2.56.
    EXPECT_NEAR(l[0].value("EX_DEMANDA_PT").toDouble(), 2.56, 1e-9);
    EXPECT_NEAR(l[0].value("FDR_FP").toDouble(), 0.072, 1e-6);
    EXPECT_NEAR(l[0].value("FDR_PT").toDouble(), 1.584, 1e-6);
    EXPECT_EQ(l[0].value("LOCALIZACAO").toString(), QStringLiteral("Sala"));
    // A successful run still shows one message here, so true as a result does not mean that
    // nothing was told to the user.
    ASSERT_EQ(dialogos->mostradas().size(), 1);
    EXPECT_EQ(dialogos->mostradas()[0].texto, TextoRes(865));
    EXPECT_EQ(tarifas(), antes);
}

TEST_F(CustosTeste, SemLinhaDeTarifaNomeiaOEquipamento)
{
    equip(7, "00123", 1);
    PedidoCusto p{{7, QStringLiteral("00123"), QStringLiteral("KM4100T"), QStringLiteral("Sala")}, ini, fim, pt, {}};
    // The request ends with an empty tariff. The run has to refuse, name the equipment by serial
    // and model in its single message, and leave no half-made row in the work table.
    EXPECT_FALSE(Cria_RTarifas(p, *dialogos));
    ASSERT_EQ(dialogos->mostradas().size(), 1);
    EXPECT_TRUE(dialogos->mostradas()[0].texto.contains(QStringLiteral("00123 - KM4100T")));
    EXPECT_TRUE(linhas(QStringLiteral("SELECT * FROM TMP_REL_CONSUMO")).isEmpty());
}

TEST_F(CustosTeste, ContadoresPorCanal)
{
    equip(7, "00123", 1);
    int h = 0;
    // The third reading is lower than the second, as when a counter starts again. It then counts
    // whole: 50 + 20 + 30 = 100 kWh, where last minus first would give -50.
    for (double v : {100.0, 150.0, 20.0, 50.0})
        contador(7, QDateTime(QDate(2024, 3, 4), QTime(h++, 0)), v, 1);
    // The later reading is inserted first on purpose: the consumption of 10.4 comes out only if
    // the readings are taken by date and not in insertion order.
    contador(7, QDateTime(QDate(2024, 3, 4), QTime(1, 0)), 10.4, 3);
    contador(7, QDateTime(QDate(2024, 3, 4), QTime(0, 0)), 0, 3);
    PedidoCusto p{{7, QStringLiteral("00123"), QStringLiteral("KM4100T"), QStringLiteral("Sala")}, ini, fim, pt, GrupoB(0.5)};
    p.consumo = true;
    ASSERT_TRUE(Cria_RTarifas(p, *dialogos));
    const auto l = linhas(QStringLiteral("SELECT * FROM TMP_REL_CONSUMO ORDER BY PORTA"));
    // Channels 1 and 3 of the same meter give a row each; the counters of one must not be
    // subtracted from those of the other.
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].value("PORTA").toInt(), 1);
    EXPECT_DOUBLE_EQ(l[0].value("CONSUMO_FP").toDouble(), 100);
    EXPECT_DOUBLE_EQ(l[0].value("CONSUMO_INICIAL").toDouble(), 100);
    // The initial and final values are the raw readings of the period, so after a restart their
    // difference does not match the consumption of 100.
    EXPECT_DOUBLE_EQ(l[0].value("CONSUMO_FINAL").toDouble(), 50);
    EXPECT_DOUBLE_EQ(l[0].value("FAT_CONSUMO_FP").toDouble(), 50);
    EXPECT_EQ(l[0].value("LOCALIZACAO").toString(), QStringLiteral("Sala (00123 - KM4100T)"));
    EXPECT_DOUBLE_EQ(l[1].value("FAT_CONSUMO_FP").toDouble(), 5.0);  // 10.4 kWh on whole kWh

    // an empty counter period has no first instant
    LimpaTmpConsumo();
    p.inicio = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
    p.fim = QDateTime(QDate(2025, 1, 31), QTime(23, 59, 59));
    ASSERT_TRUE(Cria_RTarifas(p, *dialogos));
    const auto v = linhas(QStringLiteral("SELECT DT_INICIO,DT_FIM,CONSUMO_FP FROM TMP_REL_CONSUMO"));
    // The period without readings still yields a row, with zero consumption and the end date from
    // the request, so the report can be shown.
    ASSERT_EQ(v.size(), 1);
    EXPECT_TRUE(v[0].isNull("DT_INICIO"));
    EXPECT_EQ(v[0].value("DT_FIM").toDateTime(), p.fim);
    EXPECT_EQ(v[0].value("CONSUMO_FP").toDouble(), 0);
}

// Main 1000 kWh; A 300 with C 50 related to it; B 500 with D 120 affiliated to it.
class RateioTeste : public CustosTeste {
protected:
    // A points to C through the consumption relation and B points to D through the affiliation. In
    // the normal case codes 2 to 5 are A, B, C, D; in the reverse case they are D, C, B, A, so
    // that the linked meter comes before the one that refers to it.
    void monta(bool inverso)
    {
        // codes chosen so that the reverse case reads the rows in the other order
        const qint32 m = 1, a = inverso ? 5 : 2, b = inverso ? 4 : 3, c = inverso ? 3 : 4, d = inverso ? 2 : 5;
        // The order main, A, B, C, D is what the tests index by: cod[3] is C in both cases,
        // whatever its code in the database.
        cod = {m, a, b, c, d};
        equip(m, "M", 9);
        equip(a, "A", 9, c, 0);
        equip(b, "B", 9, 0, d);
        equip(c, "C", 9);
        equip(d, "D", 9);
        const double fins[] = {1000, 300, 500, 50, 120};
        // Each meter goes from 0 to its final value in one day, so the final reading is also its
        // consumption.
        for (int i = 0; i < 5; ++i) {
            contador(cod[i], QDateTime(QDate(2024, 3, 4), QTime(0, 0)), 0);
            contador(cod[i], QDateTime(QDate(2024, 3, 5), QTime(0, 0)), fins[i]);
        }
    }
    // Reads only cod[0], which must be set by monta() or by the test itself before the call.
    PedidoRateio pedido() const
    {
        PedidoRateio p;
        p.principal = {cod[0], QStringLiteral("M"), QStringLiteral("KM4100T"), QStringLiteral("Local 1")};
        p.codInstala = 9;
        p.inicio = ini;
        p.fim = fim;
        p.pt = pt;
        p.tarifa = GrupoB(0.5);
        return p;
    }
    std::array<qint32, 5> cod{};
};

TEST_F(RateioTeste, DobraSubtraiEReparte)
{
    for (bool inverso : {false, true}) {
        // Both passes use codes 1 to 5, so the first pass's meters and readings have to go before
        // the second inserts its own.
        ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("DELETE FROM EQUIP")));
        ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("DELETE FROM MED_CONSUMO")));
        monta(inverso);
        const QString antes = tarifas();
        ASSERT_TRUE(Cria_Rateio(pedido(), *dialogos)) << inverso;
        EXPECT_EQ(tarifas(), antes);
        QMap<qint32, QSqlRecord> l;
        // The work table is not emptied by the test between the passes. The preparation must start
        // it afresh: code 3 is B in the first pass and the folded C in the second, so a leftover
        // row would fail the check on C.
        for (const QSqlRecord& r : linhas(QStringLiteral("SELECT * FROM TMP_REL_CONSUMO")))
            l.insert(r.value("COD_EQUIP").toInt(), r);
        ASSERT_EQ(l.size(), 4) << inverso;
        EXPECT_FALSE(l.contains(cod[3]));  // C folded into A
        struct Esperado {
            // A gets C added, 300 + 50 = 350; B loses D, 500 - 120 = 380; D keeps 120. These make
            // 850 of the main meter's 1000, and the missing 150 is shared equally among the three
            // rows, 50 kWh or 25 in money each at 0.5. The main meter itself gets no share.
            qint32 cod;
            double consumo, fatura, dif, fatDif;
        } esperados[] = {{cod[0], 1000, 500, 0, 0}, {cod[1], 350, 175, 50, 25}, {cod[2], 380, 190, 50, 25},
                         {cod[4], 120, 60, 50, 25}};
        for (const auto& e : esperados) {
            EXPECT_DOUBLE_EQ(l[e.cod].value("CONSUMO_FP").toDouble(), e.consumo) << inverso << " " << e.cod;
            EXPECT_DOUBLE_EQ(l[e.cod].value("FAT_CONSUMO_FP").toDouble(), e.fatura) << inverso << " " << e.cod;
            EXPECT_DOUBLE_EQ(l[e.cod].value("CONSUMO_DIF").toDouble(), e.dif) << inverso << " " << e.cod;
            EXPECT_DOUBLE_EQ(l[e.cod].value("FAT_CONSUMO_DIF").toDouble(), e.fatDif) << inverso << " " << e.cod;
        }
        EXPECT_EQ(l[cod[0]].value("LOCALIZACAO").toString(), QStringLiteral("*PRINCIPAL* Local 1 (M - KM4100T)"));
        // The folded meter has no row of its own any more, so its consumption is kept here, beside
        // the meter that took it in.
        const auto eq = linhas(QStringLiteral("SELECT COD_EQUIP,EQUIP_REL_CONSUMO,CONSUMO FROM TMP_CONSUMO_EQUIPS"));
        ASSERT_EQ(eq.size(), 1);
        EXPECT_EQ(eq[0].value(0).toInt(), cod[1]);
        EXPECT_EQ(eq[0].value(1).toInt(), cod[3]);
        EXPECT_DOUBLE_EQ(eq[0].value(2).toDouble(), 50);
        EXPECT_TRUE(dialogos->mostradas().isEmpty());
    }
}

TEST_F(RateioTeste, CicloESemSubmedidor)
{
    // A and C related to each other: the fold stops and says so
    equip(1, "M", 9);
    equip(2, "A", 9, 3);
    equip(3, "C", 9, 2);
    for (qint32 c : {1, 2, 3}) {
        contador(c, QDateTime(QDate(2024, 3, 4), QTime(0, 0)), 0);
        contador(c, QDateTime(QDate(2024, 3, 5), QTime(0, 0)), 100.0 * c);
    }
    cod = {1, 2, 3, 0, 0};
    // A circular relation is reported but does not fail the run: the result is still true, with
    // one message.
    ASSERT_TRUE(Cria_Rateio(pedido(), *dialogos));
    ASSERT_EQ(dialogos->mostradas().size(), 1);
    EXPECT_TRUE(dialogos->mostradas()[0].texto.startsWith(TextoRes(20901)));

    // a main meter alone: no share, no division by zero
    dialogos->limpa();
    // The other two meters are moved to another installation rather than deleted, so the run also
    // has to leave out meters that do not belong to installation 9.
    ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("UPDATE EQUIP SET COD_INSTALA=8 WHERE CODIGO<>1")));
    ASSERT_TRUE(Cria_Rateio(pedido(), *dialogos));
    const auto l = linhas(QStringLiteral("SELECT CONSUMO_FP,CONSUMO_DIF FROM TMP_REL_CONSUMO"));
    ASSERT_EQ(l.size(), 1);
    EXPECT_DOUBLE_EQ(l[0].value(0).toDouble(), 100);
    EXPECT_DOUBLE_EQ(l[0].value(1).toDouble(), 0);
}

// A and C measured on two channels each, C related to A: C's channels are added once, to
// one row of A.
TEST_F(RateioTeste, VariosCanaisSomadosUmaVez)
{
    equip(1, "M", 9);
    equip(2, "A", 9, 3);
    equip(3, "C", 9);
    // Indexed by meter and then by channel: A has 200 and 100, C has 30 and 20.
    const double fins[][2] = {{1000, 0}, {200, 100}, {30, 20}};
    for (qint32 c : {1, 2, 3})
        for (int porta : {0, 1}) {
            // The main meter is measured on channel 0 alone, so it has a single row.
            if (c == 1 && porta == 1)
                continue;
            contador(c, QDateTime(QDate(2024, 3, 4), QTime(0, 0)), 0, porta);
            contador(c, QDateTime(QDate(2024, 3, 5), QTime(0, 0)), fins[c - 1][porta], porta);
        }
    cod = {1, 2, 3, 0, 0};
    ASSERT_TRUE(Cria_Rateio(pedido(), *dialogos));
    const auto l = linhas(QStringLiteral("SELECT SUM(CONSUMO_FP),SUM(FAT_CONSUMO_FP),COUNT(*) FROM TMP_REL_CONSUMO "
                                         "WHERE COD_EQUIP=2"));
    ASSERT_EQ(l.size(), 1);
    // A's own 300 plus C's 50. Adding C to both rows of A would give 400, and adding only one
    // channel of C would give 320 or 330.
    EXPECT_DOUBLE_EQ(l[0].value(0).toDouble(), 350);
    EXPECT_DOUBLE_EQ(l[0].value(1).toDouble(), 175);
    // A keeps its two channel rows; only one of them carries the added consumption.
    EXPECT_EQ(l[0].value(2).toInt(), 2);
    const auto eq = linhas(QStringLiteral("SELECT CONSUMO FROM TMP_CONSUMO_EQUIPS"));
    // C's two channels are recorded as one sum of 50, not as a line per channel.
    ASSERT_EQ(eq.size(), 1);
    EXPECT_DOUBLE_EQ(eq[0].value(0).toDouble(), 50);
}

TEST_F(CustosTeste, InstalacaoTotaliza)
{
    equip(7, "A", 1);
    equip(8, "B", 1);
    diaTrabalhado(7, QDate(2024, 6, 3));
    diaTrabalhado(8, QDate(2024, 6, 3));
    RegistroTarifa r;
    r.vgClassif = 3;
    r.vgTarifaCFP = 0.3;
    r.vgTarifaCPT = 1.5;
    PedidoInstalacao p{1, QStringLiteral("Fábrica"), ini, fim, pt, r};
    ASSERT_TRUE(CriaRelCustoEx(p, *dialogos));
    const auto l = linhas(QStringLiteral("SELECT * FROM TMP_REL_CONSUMO ORDER BY COD_EQUIP"));
    ASSERT_EQ(l.size(), 3);
    // The totalling row is stored with equipment code 0, which puts it before the real meters when
    // ordered by code.
    EXPECT_EQ(l[0].value("COD_EQUIP").toInt(), 0);
    EXPECT_EQ(l[0].value("LOCALIZACAO").toString(), QStringLiteral("INSTALAÇÃO: Fábrica - TOTALIZADOR"));
    // each equipment bills against its own contract (5 off-peak, 8 peak)
    EXPECT_NEAR(l[1].value("DEMANDA_FP").toDouble(), 5.28, 1e-9);
    EXPECT_NEAR(l[1].value("DEMANDA_PT").toDouble(), 10.56, 1e-9);
    EXPECT_EQ(l[1].value("LOCALIZACAO").toString(), QStringLiteral("Equip.:A-KM4100T Local 7"));
    EXPECT_NEAR(l[0].value("DEMANDA_FP").toDouble(), 10.56, 1e-9);  // the sum of the maxima
    EXPECT_NEAR(l[0].value("DEMANDA_PT").toDouble(), 21.12, 1e-9);
    EXPECT_NEAR(l[0].value("CONSUMO_PT").toDouble(), 26.4, 1e-9);
    // The bill is on whole kWh: 26.4 kWh at 1.5 would be 39.6, while 26 whole kWh give 39.0.
    EXPECT_NEAR(l[0].value("FAT_CONSUMO_PT").toDouble(), 39.0, 1e-9);

    // an installation without equipment has no totalising row
    p.codInstala = 2;
    ASSERT_TRUE(CriaRelCustoEx(p, *dialogos));
    EXPECT_TRUE(linhas(QStringLiteral("SELECT * FROM TMP_REL_CONSUMO")).isEmpty());
}

TEST_F(CustosTeste, EntradasDigitais)
{
    equip(7, "A", 1);
    equip(8, "B", 1);
    // Volumes are absolute readings too. They are passed as doubles because those of equipment 8
    // do not fit in 32 bits.
    auto mov = [&](qint32 cod, int h, double v1, double v2) {
        sql(QStringLiteral("INSERT INTO MOV_ED (COD_EQUIP,CLIENTE,DATA,VOLUME_1,VOLUME_2,VOLUME_3,VOLUME_4) "
                           "VALUES (?,'000',?,?,?,0,0)"),
            {cod, QDateTime(QDate(2024, 3, 4), QTime(h, 0)), v1, v2});
    };
    mov(7, 0, 1200, 1200);
    mov(7, 1, 1250, 1300);
    mov(7, 2, 1360, 50);  // input 2 started again
    mov(7, 3, 1360, 110);
    mov(8, 0, 3000000000.0, 10);
    mov(8, 1, 3000000040.0, 20);
    const QString antes = tarifas();
    // The same readings priced with the two units: 160 x 5.5 = 880, and with the litres flag the
    // price applies to a thousandth of the volume, giving 0.88. The consumption itself stays at
    // 160 in both.
    struct Caso {
        bool litros;
        double fatura1;
    } casos[] = {{false, 880.0}, {true, 0.88}};
    for (const auto& c : casos) {
        PedidoDigital p;
        p.equip = {7, QStringLiteral("A"), QStringLiteral("KM4100T"), QStringLiteral("Sala")};
        p.descED = {QString(), QStringLiteral("(ED1) Água"), QStringLiteral("ED2"), QStringLiteral("ED3"), QStringLiteral("ED4")};
        p.inicio = ini;
        p.fim = fim;
        // Position 1 is the price of input 1, as in descED; position 0 is left at zero in both.
        p.tarifa = {0, 5.5, 1, 0, 0};
        p.litros.fill(c.litros);
        ASSERT_TRUE(CriaRelCustoED(p, false, *dialogos));
        const auto l = linhas(QStringLiteral("SELECT * FROM TMP_REL_VOLUME"));
        ASSERT_EQ(l.size(), 1);
        EXPECT_DOUBLE_EQ(l[0].value("VOLUME_CONS1").toDouble(), 160);
        EXPECT_DOUBLE_EQ(l[0].value("FAT_VOLUME1").toDouble(), c.fatura1);
        // Input 2 falls from 1300 to 50, and the reading after the restart counts whole: 100 + 50
        // + 60 = 210.
        EXPECT_DOUBLE_EQ(l[0].value("VOLUME_CONS2").toDouble(), 210);
        EXPECT_EQ(l[0].value("VOLUME_INIC1").toLongLong(), 1200);
        EXPECT_EQ(l[0].value("VOLUME_FIM2").toLongLong(), 110);
    }
    ASSERT_TRUE(Cria_RCustoEDInst(1, ini, fim, {0, 5.5, 1, 0, 0}, {}, *dialogos));
    const auto l = linhas(QStringLiteral("SELECT * FROM TMP_REL_VOLUME ORDER BY COD_EQUIP"));
    ASSERT_EQ(l.size(), 3);
    EXPECT_EQ(l[0].value("LOCALIZACAO").toString(), QStringLiteral("TOTALIZADOR"));
    // The 160 of equipment 7 plus the 40 of equipment 8, billed at 5.5 as 1100.
    EXPECT_DOUBLE_EQ(l[0].value("VOLUME_CONS1").toDouble(), 200);
    EXPECT_DOUBLE_EQ(l[0].value("FAT_VOLUME1").toDouble(), 1100);
    // The total also adds up the final readings, 1360 + 3000000040, so a 32-bit field anywhere on
    // the way would overflow.
    EXPECT_EQ(l[0].value("VOLUME_FIM1").toLongLong(), 3000001400LL);  // beyond 32 bits
    // The call gives no input names, and the row falls back to a plain name.
    EXPECT_EQ(l[1].value("DESC_ED1").toString(), QStringLiteral("ED1"));
    EXPECT_EQ(tarifas(), antes);

    // no rows in the period: no row, no total
    ASSERT_TRUE(Cria_RCustoEDInst(1, ini.addYears(5), fim.addYears(5), {0, 5.5, 1, 0, 0}, {}, *dialogos));
    EXPECT_TRUE(linhas(QStringLiteral("SELECT * FROM TMP_REL_VOLUME")).isEmpty());
}

// The progress window while a preparation runs, in both languages: the phase in the second
// line, the count of records read every 125 records and the title when it ends in the first,
// the gauge over the period (where the last record read falls in it), the second bar over
// the installation's equipment, and Cancel enabled while it can stop the run.
TEST_F(CustosTeste, ProgressoDasPreparacoes)
{
    equip(7, "A", 1);
    equip(8, "B", 1);
    // 260 records of equipment 7 (the gauge moves at the 125th and the 250th: 77 % of the
    // period, which runs from March to June), a few of 8
    const QDateTime t0(QDate(2024, 6, 3), QTime(0, 0));
    // Measurements and counters both get 260 rows, so the cost, the apportionment and the
    // installation show the same counts whichever table they read. 3 June is 94 days into the 122,
    // which is 77 %.
    for (int i = 0; i < 260; ++i) {
        sql(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR,CR,FPR,LIGACAO) "
                           "VALUES (7,'000',?,'01',220,10,0.9,'Y')"),
            {t0.addSecs(60 * i)});
        contador(7, t0.addSecs(60 * i), 10.0 * i);
    }
    diaTrabalhado(8, QDate(2024, 6, 3));
    contador(8, t0, 0);
    contador(8, t0.addSecs(3600), 40);
    for (int h = 0; h < 2; ++h)
        for (qint32 cod : {7, 8})
            sql(QStringLiteral("INSERT INTO MOV_ED (COD_EQUIP,CLIENTE,DATA,VOLUME_1,VOLUME_2,VOLUME_3,VOLUME_4) "
                               "VALUES (?,'000',?,?,0,0,0)"),
                {cod, t0.addSecs(3600 * h), 100.0 * (h + 1)});
    // twelve outages and returns (codes 32 and 33) of an equipment of another installation
    equip(9, "C", 2);
    // These are 95 days into the period, 77.9 %, and the gauge is expected at 77: the percentage
    // is cut, not rounded.
    for (int i = 0; i < 12; ++i)
        sql(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO) VALUES (9,'000',?,?)"),
            {t0.addDays(1).addSecs(600 * i), i % 2 ? QStringLiteral("33") : QStringLiteral("32")});

    const EquipamentoCusto a{7, QStringLiteral("A"), QStringLiteral("KM4100T"), QStringLiteral("Local 7")};
    const EquipamentoCusto b{8, QStringLiteral("B"), QStringLiteral("KM4100T"), QStringLiteral("Local 8")};
    RegistroTarifa grupoVerde;
    grupoVerde.vgClassif = 2;
    grupoVerde.vgTarifaCFP = 0.3;
    using Corre = std::function<bool(Dialogos&, const ProgressoRelatorio&)>;
    // The preparations take different requests, so each is wrapped to one signature and the table
    // of cases can run them in one loop. The lambdas refer to the test's local variables and must
    // not outlive it.
    const Corre custo = [&](Dialogos& d, const ProgressoRelatorio& g) {
        return Cria_RTarifas(PedidoCusto{a, ini, fim, pt, GrupoB(0.5)}, d, g);
    };
    const Corre rateio = [&](Dialogos& d, const ProgressoRelatorio& g) {
        PedidoRateio p;
        p.principal = a;
        p.codInstala = 1;
        p.inicio = ini;
        p.fim = fim;
        p.pt = pt;
        p.tarifa = GrupoB(0.5);
        return Cria_Rateio(p, d, g);
    };
    const Corre instalacao = [&](Dialogos& d, const ProgressoRelatorio& g) {
        return CriaRelCustoEx(PedidoInstalacao{1, QStringLiteral("Fábrica"), ini, fim, pt, grupoVerde}, d, g);
    };
    const Corre entrada = [&](Dialogos& d, const ProgressoRelatorio& g) {
        PedidoDigital p;
        p.equip = a;
        p.inicio = ini;
        p.fim = fim;
        p.tarifa = {0, 2, 0, 0, 0};
        return CriaRelCustoED(p, false, d, g);
    };
    const Corre entradas = [&](Dialogos& d, const ProgressoRelatorio& g) {
        return Cria_RCustoEDInst(1, ini, fim, {0, 2, 0, 0, 0}, {}, d, g);
    };
    const Corre faltas = [&](Dialogos& d, const ProgressoRelatorio& g) {
        return Cria_RFalta({9, ini, fim, QStringLiteral("32"), QStringLiteral("33")}, d, nullptr, g);
    };

    const QString calc = QStringLiteral("Calculando Medidas...");
    const QStringList lidas{QStringLiteral("125 regs."), QStringLiteral("250 regs.")};
    using Barras = QList<std::pair<int, int>>;
    // The bar's positions with their maximum: it starts before the equipment is known, and for the
    // two meters of the installation goes up to 3.
    const Barras instalada{{0, 1}, {1, 3}, {2, 3}, {3, 3}};
    struct Caso {
        const char* nome;
        int lingua;
        Corre corre;
        bool cancelar;
        bool resultado;
        QStringList linhas2;   // the second line's texts, in order
        QStringList lidos;     // the counts the first line showed before the title
        QList<int> gauges;
        Barras barras;
        bool cancelavelNoFim;
        QList<int> mensagens;
    };
    // The cancelled cases end with false and message 790. The apportionment stops at the first
    // gauge move, before the count of 125 is shown, yet the gauge is still taken to 100; the
    // digital inputs stop between equipment, before anything is read, so they have neither texts
    // nor gauge.
    const Caso casos[] = {
        {"CustoDoEquipamento", 0, custo, false, true, {calc}, lidas, {0, 77, 77, 100}, {}, false, {}},
        {"CustoAcumulado", 0, nullptr, false, true, {calc}, {}, {0, 100}, {}, true, {}},
        {"Rateio", 0, rateio, false, true, {calc, calc}, lidas, {0, 77, 77, 100, 0, 100}, {{1, 2}, {2, 2}}, false, {}},
        {"RateioCancelado", 0, rateio, true, false, {calc}, {}, {0, 77, 100}, {{1, 2}}, false, {790}},
        {"Instalacao", 0, instalacao, false, true, {calc, calc}, lidas, {0, 77, 77, 100, 0, 100}, instalada, true, {}},
        {"EntradaDigital", 0, entrada, false, true, {calc}, {}, {0, 100}, {}, false, {}},
        {"EntradasDaInstalacao", 0, entradas, false, true, {calc, calc}, {}, {0, 100, 0, 100}, instalada, false, {}},
        {"EntradasCanceladas", 0, entradas, true, false, {}, {}, {}, {{0, 1}, {1, 3}, {2, 3}}, false, {790}},
        {"Faltas", 0, faltas, false, true, {QStringLiteral("Preparando Dados..."), QStringLiteral("Preparando Título...")},
         {}, {0, 77, 77, 100}, {}, false, {}},
        {"FaltasEmEspanhol", 30000, faltas, false, true,
         {QStringLiteral("Preparando Datos..."), QStringLiteral("Preparando Título...")}, {}, {0, 77, 77, 100}, {},
         false, {}},
    };
    // A shared pointer runs its deleter even when it holds null, so the language goes back to 0 on
    // every way out, including a fatal assertion in the loop. Without this, later tests could run
    // in Spanish.
    const std::shared_ptr<void> volta(nullptr, [](void*) { modGeral::vgLingua = 0; });
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        modGeral::vgLingua = c.lingua;
        dialogos->limpa();
        // A new recorder for each case, so the sequences compared below start empty.
        ProgressoGravado janela;
        janela.cancelar = c.cancelar;
        const ProgressoRelatorio g = janela.progresso(QStringLiteral("Título"));
        bool ok = false;
        if (c.corre) {
            ok = c.corre(*dialogos, g);
        } else {
            // an equipment priced among others keeps Cancel for the next one
            PedidoCusto p{b, ini, fim, pt, GrupoB(0.5)};
            p.acumula = true;
            ok = Cria_RTarifas(p, *dialogos, g);
        }
        EXPECT_EQ(ok, c.resultado);
        EXPECT_EQ(janela.linhas2, c.linhas2);
        QStringList lidos = janela.linhas1;
        // The outage pairing is left out by the start of its name: it puts the title in the second
        // line, where linhas2 already checks it.
        if (std::string(c.nome).rfind("Faltas", 0) != 0) {
            // every way out names the run in the first line
            ASSERT_FALSE(lidos.isEmpty());
            EXPECT_EQ(janela.linha1, QStringLiteral("Preparando Título..."));
            lidos.removeAll(QStringLiteral("Preparando Título..."));
        }
        EXPECT_EQ(lidos, c.lidos);
        EXPECT_EQ(janela.gauges, c.gauges);
        EXPECT_EQ(janela.barras, c.barras);
        // A case stopped before any reading has nothing to check here, since Cancel is only
        // expected to be enabled first when records are read.
        if (!c.gauges.isEmpty() || !c.linhas2.isEmpty()) {
            // Cancel enabled while the records are read
            ASSERT_FALSE(janela.cancelaveis.isEmpty());
            EXPECT_TRUE(janela.cancelaveis.first());
        }
        EXPECT_EQ(janela.cancelavel, c.cancelavelNoFim);
        QList<int> vistas;
        // Only the cancellation text is collected, because a successful run may show other
        // messages. A second entry in the list would mean the user was told twice.
        for (const Dialogos::Mensagem& m : dialogos->mostradas())
            if (m.texto == TextoRes(790))
                vistas << 790;
        EXPECT_EQ(vistas, c.mensagens);
    }
}

}  // namespace
