#include "BancoTeste.h"
#include "Dialeto.h"
#include "Equipamento.h"
#include "Globais.h"
#include "Textos.h"

#include <QSqlQuery>

using namespace modEquipamento;

namespace {

class EquipamentoTeste : public TesteComBanco
{
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        QSqlQuery q(banco->db());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT FIRST 1 REF FROM DET_EQUIP WHERE FASE=3")) && q.next());
        triFasico = q.value(0).toString();
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT FIRST 1 REF FROM DET_EQUIP WHERE FASE<>3 AND REF<>'KM7600C'")) && q.next());
        monoFasico = q.value(0).toString();
    }
    void Equip(const QString& ref, const QString& serie, const QVariantList& valores)
    {
        ASSERT_TRUE(ExecutaSQL(banco->db(),
                               QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,VSEL,VSELDEM,VFASES,INITCH,VESTAT,"
                                              "INTEGRA,X3) VALUES (GEN_ID(GEN_TESTE,1),?,?,?,?,?,?,?,?,?)"),
                               QVariantList{ref, serie} + valores));
    }
    void Seleciona(const QString& ref, const QString& serie) { sel = {ref, serie}; }
    EquipamentoEscolhido sel;
    QString triFasico, monoFasico;
};

TEST_F(EquipamentoTeste, CarregaSelecoesDaLinha)
{
    ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("CREATE SEQUENCE GEN_TESTE")));
    Equip(triFasico, QStringLiteral("A1"), {QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("0110"), 0,
                                             QStringLiteral("101"), 15, 1});
    Equip(triFasico, QStringLiteral("A2"), {QString(40, u'1'), QStringLiteral("    "), QStringLiteral("    "), 7,
                                             QVariant(), 5, 0});
    Equip(monoFasico, QStringLiteral("B1"), {QVariant(), QVariant(), QStringLiteral("0111"), 1, QString(20, u'1'), 0, 1});

    struct Caso {
        QString ref;
        const char* serie;
        bool resultado;
        QString vsel, vseldem, vfases, vestat;
        qint16 initch, integra, x3;
    } casos[] = {
        {triFasico, "A1", true, QStringLiteral("1") + QString(31, u'0'), QStringLiteral("10  "), QStringLiteral("0110"),
         QStringLiteral("101") + QString(16, u'0'), 3, 15, 1},
        {triFasico, "A2", true, QString(32, u'1'), QStringLiteral("1111"), QStringLiteral("1111"), QString(19, u'0'), 7,
         5, 1},
        {monoFasico, "B1", false, QString(32, u'0'), QStringLiteral("1111"), QStringLiteral("1000"),
         QString(19, u'1'), 3, 0, 3},
    };
    for (const auto& c : casos) {
        Seleciona(c.ref, QString::fromLatin1(c.serie));
        EXPECT_EQ(CarregaEquipamento(sel), c.resultado) << c.serie;
        EXPECT_EQ(vgVSel, c.vsel) << c.serie;
        EXPECT_EQ(vgVSelDem, c.vseldem) << c.serie;
        EXPECT_EQ(vgVFases, c.vfases) << c.serie;
        EXPECT_EQ(vgVEstat, c.vestat) << c.serie;
        EXPECT_EQ(vgInitCH, c.initch) << c.serie;
        EXPECT_EQ(vgIntegra, c.integra) << c.serie;
        EXPECT_EQ(vgFatorX3, c.x3) << c.serie;
    }
    EXPECT_EQ(vgDescGrandeza[1], TextoRes(3335) + QStringLiteral(" (Vac)"));
    EXPECT_EQ(vgDescGrandeza[19], TextoRes(7590) + QStringLiteral(" (GER)  (kVA)"));
    EXPECT_EQ(vgDescDem[4], TextoRes(3675) + QStringLiteral(" (kVAr)"));
    EXPECT_EQ(vgDescEstat[16], TextoRes(4380) + QStringLiteral(" Ponta"));
    EXPECT_TRUE(dialogos->mostradas().isEmpty());
}

TEST_F(EquipamentoTeste, LinhaOuModeloAusente)
{
    ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("CREATE SEQUENCE GEN_TESTE")));
    Equip(triFasico, QStringLiteral("A1"), {QStringLiteral("1111"), QStringLiteral("10"), QStringLiteral("0110"), 9,
                                             QStringLiteral("1"), 15, 0});
    Seleciona(triFasico, QStringLiteral("A1"));
    ASSERT_TRUE(CarregaEquipamento(sel));
    // another serial of the same model with no row: defaults, not A1's choices
    Seleciona(triFasico, QStringLiteral("x' OR '1'='1"));
    EXPECT_TRUE(CarregaEquipamento(sel));
    EXPECT_EQ(vgVSel, QString(32, u'0'));
    EXPECT_EQ(vgVFases, QStringLiteral("1111"));
    EXPECT_EQ(vgInitCH, 3);
    EXPECT_EQ(vgIntegra, 0);
    // a model the catalogue does not know
    Seleciona(QStringLiteral("NAOEXISTE"), QStringLiteral("1"));
    EXPECT_FALSE(CarregaEquipamento(sel));
    ASSERT_EQ(dialogos->mostradas().size(), 1);
    EXPECT_EQ(dialogos->mostradas()[0].texto, TextoRes(9965));
    EXPECT_EQ(vgVSel, QString(32, u'0'));
}

TEST_F(EquipamentoTeste, GravaSelecoesNaLinha)
{
    ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("CREATE SEQUENCE GEN_TESTE")));
    Equip(monoFasico, QStringLiteral("O'1"), {QVariant(), QVariant(), QVariant(), 3, QVariant(), 0, 0});
    Seleciona(monoFasico, QStringLiteral("O'1"));
    vgVSel = QStringLiteral("1010") + QString(28, u'0');
    vgFatorX3 = 3;
    vgIntegra = 15;
    vgVSelDem = QStringLiteral("1100");
    vgVEstat = QString(17, u'1');
    GravaVSel(sel);
    GravaIntegra(sel);
    GravaVEstat(sel);
    GravaIntervalo(sel, {5, 10, 200, 150});
    QSqlQuery q(banco->db());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT VSEL, X3, INTEGRA, VSELDEM, VESTAT, INTERVALO, DEM_PT, DEM_FPT FROM EQUIP")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), vgVSel);
    EXPECT_EQ(q.value(1).toInt(), -1);
    EXPECT_EQ(q.value(2).toInt(), 10);  // GravaIntervalo came last
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("1100"));
    EXPECT_EQ(q.value(4).toString(), QString(17, u'1'));
    EXPECT_EQ(q.value(5).toInt(), 5);
    EXPECT_EQ(q.value(6).toInt(), 200);
    EXPECT_EQ(q.value(7).toInt(), 150);
}

}  // namespace
