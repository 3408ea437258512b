// The monthly monitor's state in the EQUIP row of a real database.
#include "BancoTeste.h"
#include "Demanda.h"

#include <QSqlQuery>

using namespace OnLine;

namespace {

// Inserts device 7 with the start day held in dia, so a derived fixture must set dia before
// calling this SetUp.
class MonitorBanco : public TesteComBanco {
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        // A fatal failure inside the base SetUp returns from that function alone, so the database
        // is checked again before use.
        ASSERT_TRUE(banco && banco->ok()) << (banco ? banco->erro().toStdString() : "");
        QSqlQuery q(banco->db());
        q.prepare("INSERT INTO EQUIP (CODIGO, REF, SERIE, DIAMES) VALUES (7, 'KM8200R', '123456', ?)");
        q.addBindValue(dia);
        ASSERT_TRUE(q.exec());
    }
    QVariant coluna(const char* nome)
    {
        // A column name cannot be bound as a parameter, so it goes into the SQL text.
        QSqlQuery q(banco->db());
        q.exec(QStringLiteral("SELECT %1 FROM EQUIP WHERE CODIGO = 7").arg(QLatin1String(nome)));
        return q.next() ? q.value(0) : QVariant();
    }
    // A typed null, bound as SQL NULL: the row then has no start day, and the first test expects
    // day 1.
    QVariant dia = QVariant(QMetaType(QMetaType::Int));
};

TEST_F(MonitorBanco, PrimeiraVezGravaSoAjustesSemLeituras)
{
    MonitorMensal m;
    ASSERT_TRUE(m.LoadConsumo(banco->db(), 7, QDateTime(QDate(2024, 3, 5), QTime(17, 50))));
    EXPECT_EQ(m.diaInicialMes, 1);
    EXPECT_EQ(m.dataEntradaKwh, MonitorMensal::Nunca());
    m.tarifaConsumo = 0.5;
    m.metaPonta = 100;
    ASSERT_TRUE(m.SaveConsumo(banco->db(), 7));
    EXPECT_DOUBLE_EQ(coluna("TARIFA_C").toDouble(), 0.5);
    EXPECT_EQ(coluna("OKWH2_META").toInt(), 100);
    // Without a meter reading the entry date stays at Nunca() and is stored as NULL, while the
    // settings are written.
    EXPECT_TRUE(coluna("DATA_ENTRADA_KWH2").isNull());
    EXPECT_TRUE(coluna("OKWH1_PRIMEIRA").isNull());
}

TEST_F(MonitorBanco, MesSobreviveAReabertura)
{
    MonitorMensal m;
    ASSERT_TRUE(m.LoadConsumo(banco->db(), 7, QDateTime(QDate(2024, 3, 5), QTime(17, 50))));
    const QDateTime t0(QDate(2024, 3, 5), QTime(17, 55));
    // Counting starts at 1000, not at the first reading of 990. The flag of the later reading
    // decides where a difference goes: 1010 - 1000 = 10 on peak, 1050 - 1010 = 40 off peak.
    m.atualiza(t0, false, 990, *dialogos);
    m.atualiza(t0.addSecs(60), false, 1000, *dialogos);
    m.atualiza(t0.addSecs(120), true, 1010, *dialogos);
    m.atualiza(t0.addSecs(180), false, 1050, *dialogos);
    ASSERT_TRUE(m.SaveConsumo(banco->db(), 7));

    // Reopened the next day: the month goes on from the meter's last reading.
    MonitorMensal n;
    ASSERT_TRUE(n.LoadConsumo(banco->db(), 7, QDateTime(QDate(2024, 3, 6), QTime(9, 0))));
    EXPECT_DOUBLE_EQ(n.consumoPonta(), 10);
    EXPECT_DOUBLE_EQ(n.consumoForaPonta(), 40);
    EXPECT_EQ(n.dataEntradaKwh, QDate(2024, 3, 5));
    // Projected from the opening: 7740 minutes of the 44640 of March gone.
    EXPECT_EQ(n.projecaoPonta, 58);
    // 40 * 44640 / 7740 = 230.7, rounded to 231; on peak, 10 * 44640 / 7740 = 57.7 gives 58.
    EXPECT_EQ(n.projecaoForaPonta, 231);
    const QDateTime t1(QDate(2024, 3, 6), QTime(9, 0));
    // The stored 1050 is the base for the new session: 1065 - 1050 = 15 more on peak, and 10 + 15
    // = 25.
    n.atualiza(t1, true, 1060, *dialogos);
    n.atualiza(t1.addSecs(60), true, 1065, *dialogos);
    EXPECT_DOUBLE_EQ(n.consumoPonta(), 25);
    EXPECT_DOUBLE_EQ(n.consumoForaPonta(), 40);
    ASSERT_TRUE(n.SaveConsumo(banco->db(), 7));

    MonitorMensal o;
    ASSERT_TRUE(o.LoadConsumo(banco->db(), 7, QDateTime(QDate(2024, 3, 6), QTime(9, 5))));
    EXPECT_DOUBLE_EQ(o.consumoPonta(), 25);
    EXPECT_DOUBLE_EQ(o.consumoForaPonta(), 40);
}

class MonitorBancoDiaFora : public MonitorBanco {
protected:
    void SetUp() override
    {
        dia = 45;
        MonitorBanco::SetUp();
    }
};

TEST_F(MonitorBancoDiaFora, DiaAcimaDe31ViraUltimoDia)
{
    MonitorMensal m;
    ASSERT_TRUE(m.LoadConsumo(banco->db(), 7, QDateTime(QDate(2024, 4, 10), QTime(8, 0))));
    EXPECT_EQ(m.diaInicialMes, 31);
    // On 10 April the period starting on day 31 has been running since 31 March.
    EXPECT_EQ(m.inicioPeriodo(QDate(2024, 4, 10)), QDate(2024, 3, 31));
    // A date stored in the future is taken as today.
    QSqlQuery q(banco->db());
    ASSERT_TRUE(q.exec("UPDATE EQUIP SET DATA_ENTRADA_KWH2 = '2030-01-01' WHERE CODIGO = 7"));
    ASSERT_TRUE(m.LoadConsumo(banco->db(), 7, QDateTime(QDate(2024, 4, 10), QTime(8, 0))));
    EXPECT_EQ(m.dataEntradaKwh, QDate(2024, 4, 10));
}

}  // namespace
