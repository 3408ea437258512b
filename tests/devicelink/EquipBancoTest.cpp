// The equipment a device window points the link at, and the link's network-id write, on a
// real database.
#include "BancoTeste.h"
#include "Dialogos.h"
#include "DispositivoFalso.h"
#include "EquipBanco.h"
#include "EstadoColeta.h"
#include "Relogio.h"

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

// The equipment a device window picks is read by its model and serial with bound values
// (a quote in the serial is a value, not SQL), and the link is pointed at its code and end
// point.
TEST_F(LinkEquipBanco, EquipamentoEscolhidoPelaReferenciaESerie)
{
    insere(3, "KM4300T", "123456", QVariant(QMetaType(QMetaType::QDate)), "17:45");
    insere(4, "KM4300T", "O'NEIL", QDate(2024, 10, 1), QVariant(QMetaType(QMetaType::QString)));
    DialogosRoteiro dialogos;
    dialogos.defineSemRoteiro(Dialogos::Ok);
    const struct {
        const char* serie;
        qint32 codigo;  // 0: no row, the link is not pointed anywhere
    } casos[] = {{"123456", 3}, {"O'NEIL", 4}, {"' OR ''='", 0}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.serie);
        DispositivoFalso porta;
        // Unattended: an equipment gone from the register is a line of the attempt, not a box.
        Coleta::EstadoColeta ciclo(porta, porta, porta, Relogio::atual(), dialogos, [this] { return banco->db(); },
                                   true);
        ciclo.selecionaEquip(QStringLiteral("KM4300T"), QString::fromUtf8(c.serie));
        ciclo.tick();
        EXPECT_EQ(porta.selecionado.codigo, c.codigo);
        if (c.codigo != 0) {
            EXPECT_EQ(porta.selecionado.serie, QString::fromUtf8(c.serie));
            EXPECT_EQ(porta.selecionado.ip, "192.168.0.9");
            EXPECT_EQ(porta.selecionado.porta, 50200);
        } else {
            EXPECT_EQ(porta.selecoes, 0);
        }
    }
}

TEST_F(LinkEquipBanco, IdDeRedeComAspaGravadoComoValor)
{
    insere(5, "KM4300T", "1", QVariant(QMetaType(QMetaType::QDate)), "18:00");
    ConsultaEquipBanco c;
    // the whole id the server may give: a quote is a character, 32 characters are stored
    for (const char* id : {"X' WHERE 1=1 --", "REDE-ATIVA-0123456789-ABCDEFGHIJ"}) {
        EXPECT_TRUE(c.gravaGprsId(5, id)) << id;
        EXPECT_EQ(gprsDe(5), id);
    }
}

} // namespace
