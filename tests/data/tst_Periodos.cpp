#include "BancoTeste.h"
#include "ContagemMotor.h"
#include "Dialeto.h"
#include "OutraEstacao.h"
#include "Periodos.h"
#include "Relogio.h"
#include "RelogioFixo.h"

#include <QSqlQuery>

namespace {

class PeriodosTeste : public TesteComBanco
{
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        relogio.define(QDateTime(QDate(2024, 6, 15), QTime(10, 30)));
        Relogio::instala(&relogio);
        for (int c : {1, 2, 3, 4})
            Insere(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE) VALUES (?,'KM4100T',?)"), {c, QString::number(c)});
    }
    void TearDown() override
    {
        Relogio::instala(nullptr);
        TesteComBanco::TearDown();
    }
    void Insere(const QString& sql, const QVariantList& p) { ASSERT_TRUE(ExecutaSQL(banco->db(), sql, p)) << sql.toStdString(); }
    void Registro(const char* tabela, int equip, const QDateTime& d)
    {
        const QString t = QLatin1String(tabela);
        if (t == QLatin1String("MEDIDAS"))
            Insere(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO) VALUES (?,'',?,'01')"), {equip, d});
        else if (t == QLatin1String("MED_CONSUMO"))
            Insere(QStringLiteral("INSERT INTO MED_CONSUMO (COD_EQUIP,CLIENTE,DATA,PORTA) VALUES (?,'',?,1)"), {equip, d});
        else
            Insere(QStringLiteral("INSERT INTO %1 (COD_EQUIP,CLIENTE,DATA) VALUES (?,'',?)").arg(t), {equip, d});
    }
    std::tuple<QDateTime, QDateTime, int> Periodo(int equip)
    {
        QSqlQuery q(banco->db());
        q.prepare(QStringLiteral("SELECT DATA_MIN, DATA_MAX, RECALC FROM REG_POS WHERE COD_EQUIP=?"));
        q.addBindValue(equip);
        if (!q.exec() || !q.next())
            return {};
        return {q.value(0).toDateTime(), q.value(1).toDateTime(), q.value(2).toInt()};
    }
    RelogioFixo relogio;
};

QDateTime Em(int a, int m, int d, int h = 0) { return QDateTime(QDate(a, m, d), QTime(h, 0)); }

TEST_F(PeriodosTeste, PeriodoDosRegistrosDentroDosLimites)
{
    // 1: never collected; 2: consumption only; 3: registers in every table;
    // 4: only registers outside the bounds
    Registro("MED_CONSUMO", 2, Em(2024, 3, 1, 12));
    Registro("MED_CONSUMO", 2, Em(2024, 3, 9, 12));
    Registro("MEDIDAS", 3, Em(2023, 5, 5));
    Registro("MED_CONSUMO", 3, Em(2024, 1, 1));
    Registro("MOV_ED", 3, Em(2022, 2, 2));
    Registro("CH", 3, Em(2024, 7, 10));          // within now + 30 days
    Registro("MEDIDAS", 4, Em(2014, 11, 30, 23));  // before 1 Dec 2014
    Registro("CH", 4, Em(2024, 8, 1));            // more than 30 days ahead

    RecalcPeriodos();

    const QDateTime hoje = Em(2024, 6, 15), amanha = Em(2024, 6, 16);
    EXPECT_EQ(Periodo(1), std::make_tuple(hoje, amanha, 0));
    EXPECT_EQ(Periodo(2), std::make_tuple(Em(2024, 3, 1, 12), Em(2024, 3, 9, 12), 0));
    EXPECT_EQ(Periodo(3), std::make_tuple(Em(2022, 2, 2), Em(2024, 7, 10), 0));
    EXPECT_EQ(Periodo(4), std::make_tuple(hoje, amanha, 0));
}

TEST_F(PeriodosTeste, SoOsMarcadosERodarDuasVezesNadaMuda)
{
    RecalcPeriodos();
    Registro("MEDIDAS", 2, Em(2024, 5, 5));
    Registro("MEDIDAS", 3, Em(2024, 5, 5));
    ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("UPDATE REG_POS SET RECALC=1 WHERE COD_EQUIP=2")));
    RecalcPeriodos();
    EXPECT_EQ(std::get<0>(Periodo(2)), Em(2024, 5, 5));
    EXPECT_EQ(std::get<0>(Periodo(3)), Em(2024, 6, 15));  // not marked: untouched
    const auto antes = Periodo(2);
    RecalcPeriodos();
    EXPECT_EQ(Periodo(2), antes);
    QSqlQuery q(banco->db());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*), SUM(RECALC) FROM REG_POS")) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 4);
    EXPECT_EQ(q.value(1).toInt(), 0);
}

// One collector's recalculation of its own meters: only those of them that are marked get
// their period and lose their mark; another's marked meter, and an equipment without a
// row, are left for their own recalculation.
TEST_F(PeriodosTeste, SoOsProprios)
{
    RecalcPeriodos();
    Registro("MEDIDAS", 2, Em(2024, 5, 5));
    Registro("MEDIDAS", 3, Em(2024, 5, 6));
    Insere(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE) VALUES (5,'KM4100T','5')"), {});
    ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("UPDATE REG_POS SET RECALC=1 WHERE COD_EQUIP IN (2,3)")));
    RecalcPeriodos(banco->db(), QList<qint32>{1, 2});
    EXPECT_EQ(Periodo(2), std::make_tuple(Em(2024, 5, 5), Em(2024, 5, 5), 0));
    EXPECT_EQ(std::get<2>(Periodo(3)), 1);                 // another's: still marked
    EXPECT_EQ(std::get<0>(Periodo(3)), Em(2024, 6, 15));   // and untouched
    EXPECT_EQ(std::get<2>(Periodo(1)), 0);                 // its own, not marked: untouched
    QSqlQuery q(banco->db());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM REG_POS WHERE COD_EQUIP=5")) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    // none of its own: nothing done
    RecalcPeriodos(banco->db(), QList<qint32>{});
    EXPECT_EQ(std::get<2>(Periodo(3)), 1);
}

// The stored period of a meter costs the engine the same however long the meter's history:
// its first and last instant in each register table through one walk of the key's index,
// the pages the engine fetches for a meter with years of rows no more than for a meter with
// a day of them, with the engine planning by a site's statistics.
TEST_F(PeriodosTeste, PeriodoNaoCustaOHistorico)
{
    ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER; DECLARE E INTEGER = 1; DECLARE D TIMESTAMP; BEGIN "
        "WHILE (E <= 100) DO BEGIN I = 0; WHILE (I < IIF(E = 1, 20000, 48)) DO BEGIN "
        "D = DATEADD(-30 * :I MINUTE TO TIMESTAMP '2024-06-01 00:00:00'); "
        "INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO) VALUES (:E,'',:D,'01'); "
        "INSERT INTO CH (COD_EQUIP,CLIENTE,DATA) VALUES (:E,'',:D); "
        "INSERT INTO MOV_ED (COD_EQUIP,CLIENTE,DATA) VALUES (:E,'',:D); "
        "INSERT INTO MED_CONSUMO (COD_EQUIP,CLIENTE,DATA,PORTA) VALUES (:E,'',:D,0); "
        "I = I + 1; END E = E + 1; END END")));
    RecalculaEstatisticas(banco->db());
    auto buscas = [&](int equip) {
        Insere(QStringLiteral("UPDATE OR INSERT INTO REG_POS (COD_EQUIP,RECALC) VALUES (?,1) MATCHING (COD_EQUIP)"), {equip});
        const qint64 antes = PaginasBuscadas(banco->db());
        RecalcPeriodos(banco->db());
        return PaginasBuscadas(banco->db()) - antes;
    };
    buscas(2);  // the statements' first preparation aside
    const qint64 curto = buscas(2);
    const qint64 longo = buscas(1);
    EXPECT_LE(longo, curto + 16) << "a meter of 20000 rows: " << longo << " pages, one of 48: " << curto;
    EXPECT_EQ(std::get<2>(Periodo(1)), 0);
}

// Another workstation stores a later record of a marked equipment and moves its position
// (as a collection does) while the period is being worked out: the period waits for it,
// takes the record, and no error reaches the user. Embedded and through a server.
class PeriodoComOutraEstacao : public PeriodosTeste, public ::testing::WithParamInterface<BancoTeste::Via> {
protected:
    BancoTeste::Via via() const override { return GetParam(); }
};

TEST_P(PeriodoComOutraEstacao, EsperaATerminarELevaSeusRegistros)
{
    Registro("MEDIDAS", 3, Em(2024, 5, 5));
    RecalcPeriodos();
    ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("UPDATE REG_POS SET RECALC=1 WHERE COD_EQUIP=3")));
    OutraEstacao outra(banco->caminho(),
                       {QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO) VALUES (3,'','2024-06-01 08:00:00','01')"),
                        QStringLiteral("UPDATE REG_POS SET GRAND_L=7 WHERE COD_EQUIP=3")},
                       true, 1500);
    ASSERT_TRUE(outra.ok());
    RecalcPeriodos();
    outra.termina();
    EXPECT_EQ(Periodo(3), std::make_tuple(Em(2024, 5, 5), Em(2024, 6, 1, 8), 0));
    for (const auto& m : dialogos->mostradas())
        ADD_FAILURE() << "box shown: " << m.texto.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Vias, PeriodoComOutraEstacao,
                         ::testing::Values(BancoTeste::Via::Embutido, BancoTeste::Via::Servidor),
                         [](const auto& i) { return NomeNaVia("caso", i.param); });

}  // namespace
