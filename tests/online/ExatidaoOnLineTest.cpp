// The numbers the on-line recording and the panels store, checked by the engine's own
// text on a real embedded database: the page's values cut in decimal where the column
// keeps fewer decimals, the others rounded in decimal at the column's scale, and a value
// the column cannot hold stored as unknown rather than wrapped.
#include "BancoTeste.h"
#include "Demanda.h"
#include "Dialeto.h"
#include "GravaOnLine.h"
#include "PortaFalsa.h"
#include "ValoresExatos.h"
#include "RelogioFixo.h"
#include "DialogosRoteiro.h"

#include <QSqlQuery>
#include <limits>

using namespace OnLine;

namespace {

Campo Mostrado(double valor, int decimais)
{
    Campo c;
    c.estado = Campo::Valor;
    c.valor = valor;
    c.decimais = decimais;
    return c;
}

class ExatidaoOnLine : public TesteComBanco
{
protected:
    RelogioFixo relogio{QDateTime(QDate(2024, 1, 15), QTime(10, 0, 0)), true};
    PortaFalsa porta{relogio};
    DadosEquip dados = EquipTeste(3);
    DialogosRoteiro perguntas;
    CicloOnLine ciclo{porta, porta, relogio, perguntas,
                      [this](const QString&, const QString&) { return std::optional<DadosEquip>(dados); }, nullptr,
                      BancoOnLine{}};

    void SetUp() override
    {
        TesteComBanco::SetUp();
        perguntas.defineSemRoteiro(Dialogos::Nao);
        ciclo.seleciona(dados.serie, dados.ref);
        ciclo.tick();
        ASSERT_EQ(ciclo.equip().codigo, dados.codigo);
    }
    QString guardado(const char* tabela, const char* coluna, const QDateTime& data)
    {
        return ValoresExatos::Guardado(
            banco->db(), QString::fromLatin1(tabela), QString::fromLatin1(coluna),
            QStringLiteral("COD_EQUIP=%1 AND DATA='%2'").arg(dados.codigo).arg(data.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))));
    }
};

// One label at a time, in a reading of its own: the column it lands in and its text.
TEST_F(ExatidaoOnLine, MedidasComoAPaginaMostra)
{
    struct Caso {
        const char* rotulo;
        Campo campo;
        const char* coluna;
        const char* guardado;
    };
    const Caso casos[] = {
        {"R7", Mostrado(281470681677825.0, 3), "CONS_ATIVO", "281470681677825.000"},
        {"R7", Mostrado(9000000000000.125, 3), "CONS_ATIVO", "9000000000000.125"},
        {"R9", Mostrado(640265.32, 2), "DEM_ATIVA", "640265.320"},       // cut in decimal, not to .319
        {"R10", Mostrado(-9000000000000.125, 3), "DEM_REATIVA", "-9000000000000.125"},
        {"R1", Mostrado(640265.32, 2), "VR", "640265.32"},
        {"R1", Mostrado(-2.999, 3), "VR", "-2.99"},                       // cut toward zero
        {"R3", Mostrado(60.005, 3), "FREQ", "60.01"},                     // rounded half away from zero
        {"R0", Mostrado(-0.8125, 4), "FPR", "-0.813"},
        {"R8", Mostrado(1e16, 0), "CONS_REATIVO", "NULL"},                // no room: unknown
    };
    QDateTime t(QDate(2024, 1, 15), QTime(10, 0, 0));
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.rotulo) + " " + c.coluna);
        t = t.addSecs(5);
        GravadorBanco gravador(banco->db(), ciclo);
        Grandezas g;
        g.campos.insert(QString::fromLatin1(c.rotulo), c.campo);
        ASSERT_TRUE(gravador.gravaMedidas(t, g));
        EXPECT_EQ(guardado("MEDIDAS", c.coluna, t), QString::fromLatin1(c.guardado));
    }
}

// Harmonic contents cut to two decimals; one over a fundamental of nothing (an idle
// phase's current) is unknown, and the rest of the reading is stored.
TEST_F(ExatidaoOnLine, HarmonicasForaDaFaixaFicamNulas)
{
    GravadorBanco gravador(banco->db(), ciclo);
    std::array<std::array<float, 26>, 6> h{};
    h[0][1] = 99.99f;
    h[0][2] = 12.5f;
    h[3][0] = std::numeric_limits<float>::infinity();
    h[3][2] = 1e30f;
    std::array<bool, 6> lidas{true, false, false, true, false, false};
    const QDateTime t(QDate(2024, 1, 15), QTime(10, 0, 0));
    ASSERT_TRUE(gravador.gravaCH(t, h, lidas));
    EXPECT_EQ(guardado("CH", "CHV_1R", t), QStringLiteral("99.98"));  // the float lies just below 99.99
    EXPECT_EQ(guardado("CH", "CHV_3R", t), QStringLiteral("12.50"));
    EXPECT_EQ(guardado("CH", "CHC_TR", t), QStringLiteral("NULL"));
    EXPECT_EQ(guardado("CH", "CHC_3R", t), QStringLiteral("NULL"));
    EXPECT_EQ(guardado("CH", "CHC_1R", t), QStringLiteral("0.00"));
}

TEST_F(ExatidaoOnLine, VolumesEVazoes)
{
    GravadorBanco gravador(banco->db(), ciclo);
    const double valores[4] = {4503599627370495.5, 1234567.1234565, -281470681677825.0, 1e20};
    const QDateTime t(QDate(2024, 1, 15), QTime(10, 0, 0));
    ASSERT_TRUE(gravador.gravaMovED(t, valores));
    EXPECT_EQ(guardado("MOV_ED", "VOLUME_1", t), QStringLiteral("4503599627370495.500"));
    EXPECT_EQ(guardado("MOV_ED", "VAZAO_1", t), QStringLiteral("1234567.123457"));
    EXPECT_EQ(guardado("MOV_ED", "VOLUME_2", t), QStringLiteral("-281470681677825.000"));
    EXPECT_EQ(guardado("MOV_ED", "VAZAO_2", t), QStringLiteral("NULL"));
}

// The month's consumption settings: the tariff typed in goes in at its column's six
// decimals, rounded in decimal.
TEST_F(ExatidaoOnLine, TarifaDoMes)
{
    ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE) VALUES (7, 'KM8200R', '123456')")));
    struct Caso {
        double tarifa;
        const char* guardado;  // kRecusado: refused
    };
    const Caso casos[] = {{0.4567895, "0.456790"},
                          {1234567.1234565, "1234567.123457"},
                          {-0.0000005, "-0.000001"},
                          {9300000000000.0, ValoresExatos::kRecusado}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tarifa);
        ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("UPDATE EQUIP SET TARIFA_C=NULL WHERE CODIGO=7")));
        MonitorMensal m;
        m.tarifaConsumo = c.tarifa;
        m.diaInicialMes = 1;
        EXPECT_EQ(m.SaveConsumo(banco->db(), 7), c.guardado != ValoresExatos::kRecusado);
        EXPECT_EQ(ValoresExatos::Guardado(banco->db(), QStringLiteral("EQUIP"), QStringLiteral("TARIFA_C"),
                                          QStringLiteral("CODIGO=7")),
                  c.guardado ? QString::fromLatin1(c.guardado) : QStringLiteral("NULL"));
    }
}

// Leaving the equipment: a contracted demand its SMALLINT column cannot hold is refused,
// never stored wrapped into a negative one.
TEST_F(ExatidaoOnLine, DemandaContratadaForaDaFaixa)
{
    ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, DEM_PT) VALUES (7, 'KM8200R', '123456', 5)")));
    struct Caso {
        int demanda;
        const char* guardado;
        bool ok;
    };
    for (const Caso& c : {Caso{32767, "32767", true}, Caso{40000, "32767", false}, Caso{77, "77", true}}) {
        SCOPED_TRACE(c.demanda);
        AjustesOnLine a = ciclo.ajustes();
        a.vgDemContrato[1] = c.demanda;
        ciclo.defineAjustes(a);
        EXPECT_EQ(GuardaEquipamento(banco->db(), ciclo), c.ok);
        EXPECT_EQ(ValoresExatos::Guardado(banco->db(), QStringLiteral("EQUIP"), QStringLiteral("DEM_PT"),
                                          QStringLiteral("CODIGO=7")),
                  QString::fromLatin1(c.guardado));
    }
}

}  // namespace
