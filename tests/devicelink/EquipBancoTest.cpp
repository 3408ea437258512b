// The equipment look-up and the network-id write of the link on a real database.
#include "BancoTeste.h"
#include "EquipBanco.h"
#include "modComm.h"

#include <QSqlQuery>

namespace {

class LinkEquipBanco : public TesteComBanco {
protected:
    // The device link of the test.
    std::shared_ptr<ContextoLink> link_ = std::make_shared<ContextoLink>();
    ContextoLink& link() const { return *link_; }
    void SetUp() override
    {
        TesteComBanco::SetUp();
        ASSERT_TRUE(banco && banco->ok()) << (banco ? banco->erro().toStdString() : "");
        link().reinicia();
        link().servicos.equip = std::make_shared<ConsultaEquipBanco>();
    }
    void TearDown() override
    {
        link().reinicia();
        TesteComBanco::TearDown();
    }
    void insere(int codigo, const QString& ref, const QString& serie, const QVariant& seco1, const QVariant& ponta1)
    {
        QSqlQuery q(banco->db());
        q.prepare("INSERT INTO EQUIP (CODIGO, REF, SERIE, IP, PORTA, SECO_DT1, SECO_DT2, PONTA_H1, PONTA_H2) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (const QVariant& v : {QVariant(codigo), QVariant(ref), QVariant(serie), QVariant("192.168.0.9"),
                                  QVariant(50200), seco1, QVariant(QDate(2024, 4, 30)), ponta1, QVariant("20:30")})
            q.addBindValue(v);
        ASSERT_TRUE(q.exec());
    }
    QString gprsDe(int codigo)
    {
        QSqlQuery q(banco->db());
        q.prepare("SELECT GPRSID FROM EQUIP WHERE CODIGO = ?");
        q.addBindValue(codigo);
        return q.exec() && q.next() ? q.value(0).toString() : QString("<none>");
    }
};

TEST_F(LinkEquipBanco, CarregaPelaReferenciaESerieComValoresPadrao)
{
    insere(3, "KM4300T", "123456", QVariant(QMetaType(QMetaType::QDate)), "17:45");
    insere(4, "KM4300T", "O'NEIL", QDate(2024, 10, 1), QVariant(QMetaType(QMetaType::QString)));
    link().vgRefSel = "KM4300T";
    link().vgSerieSel = "123456";
    CarregaEquipAtual(link());
    EXPECT_EQ(link().vgCodEquip, 3);
    EXPECT_EQ(link().vgIP, "192.168.0.9");
    EXPECT_EQ(link().vgPorta, 50200);
    EXPECT_EQ(link().vgSeco[0], "09/15");
    EXPECT_EQ(link().vgSeco[1], "03/25");
    EXPECT_EQ(link().vgHorarioPonta[0], "17:45");
    // A quote in the serial is a value, not SQL.
    link().vgSerieSel = "O'NEIL";
    CarregaEquipAtual(link());
    EXPECT_EQ(link().vgCodEquip, 4);
    EXPECT_EQ(link().vgSeco[0], "10/01");
    EXPECT_EQ(link().vgHorarioPonta[0], "18:00");
    EXPECT_EQ(link().vgHorarioPonta[1], "21:00");
    link().vgSerieSel = "' OR ''='";
    CarregaEquipAtual(link());
    EXPECT_EQ(link().vgSerieSel, "");
    EXPECT_EQ(link().vgCodEquip, 4);
}

TEST_F(LinkEquipBanco, IdDeRedeComAspaGravadoComoValor)
{
    insere(5, "KM4300T", "1", QVariant(QMetaType(QMetaType::QDate)), "18:00");
    ConsultaEquipBanco c;
    EXPECT_TRUE(c.gravaGprsId(5, "X' WHERE 1=1 --"));
    EXPECT_EQ(gprsDe(5), "X' WHERE 1=1 --");
}

} // namespace
