// The collection window against the simulated meter on 127.0.0.1: the list, the
// identification, a collection that stores the device's records, a second one that reads
// nothing new, and Fechar.
#include "BancoTeste.h"
#include "ModelosEquipamento.h"
#include "Banco.h"
#include "ConsultasTeste.h"
#include "Dialeto.h"
#include "LinkFixture.h"
#include "MemoriaSimulada.h"
#include "RegistroJanelas.h"
#include "Textos.h"
#include "frmColeta.h"
#include "DialogosRoteiro.h"
#include "ColetaTerminada.h"

#include <QComboBox>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QSet>
#include <QSqlQuery>
#include <QTest>

void RegistraJanelasColeta(const std::shared_ptr<ContextoLink>& link);

namespace {

class JanelaColeta : public LinkTeste {
protected:
    void SetUp() override
    {
        LinkTeste::SetUp();
        dialogos = std::make_unique<DialogosRoteiro>(true);
        dialogos->defineSemRoteiro(Dialogos::Ok);
        banco = std::make_unique<BancoTeste>();
        ASSERT_TRUE(banco->ok()) << banco->erro().toStdString();
    }
    void TearDown() override
    {
        banco.reset();
        dialogos.reset();
        LinkTeste::TearDown();
    }
    std::unique_ptr<DialogosRoteiro> dialogos;
    std::unique_ptr<BancoTeste> banco;
};

TEST_F(JanelaColeta, ColetaPelaJanela)
{
    DispositivoSimulado dev(0, 1);
    dev.modelo = QStringLiteral("KM8530R");
    dev.versao = QStringLiteral("2.30");  // currents scaled by the probe
    dev.defineRelogio(QDateTime::currentDateTime());
    MemoriaSimulada mem(dev);
    mem.defineMedidas(1000, 100);
    mem.defineOcorrencias(6400, 20);
    mem.defineHarmonicos(6600, 10, 64);
    // The catalogue's geometry of the model, made small.
    ASSERT_TRUE(ExecutaSQL(modData::vgConexao(),
                           QStringLiteral("UPDATE DET_EQUIP SET GRAND_EI=1000, GRAND_QR=100, OCORRE_EI=6400, "
                                          "OCORRE_QR=20, CH_EI=6600, CH_QR=10, CH_T_R=64 WHERE REF='KM8530R'")));
    Modelos::Releia(modData::vgConexao());
    mem.defineFatos(220, 100, 1);
    GeradorMedidas g(7, QDateTime::currentDateTime().addDays(-3), 900);
    g.tensaoNominal = 127;
    g.correnteMaxima = 40;
    g.escalaCorrente = 0.2;
    mem.gravaMedidas(g, 40);
    SimuladorTcp tcp(&dev, SimuladorTcp::ModbusTcp);
    ASSERT_TRUE(tcp.escuta());

    QSqlQuery q(modData::vgConexao());
    q.prepare(QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, IP, PORTA) "
                             "VALUES (9, 'KM8530R', ?, 'T', 1, '127.0.0.1', ?)"));
    q.addBindValue(dev.serie);
    q.addBindValue(int(tcp.porta()));
    ASSERT_TRUE(q.exec());
    defineTcpDireto(link(), false);

    RegistraJanelasColeta(link_);
    std::unique_ptr<QWidget> w(RegistroJanelas::cria(QStringLiteral("frmColeta"), nullptr));
    auto* f = qobject_cast<frmColeta*>(w.get());
    ASSERT_NE(f, nullptr);
    f->show();
    ASSERT_EQ(f->cbEquip()->count(), 1);
    EXPECT_EQ(f->cbEquip()->itemText(0), Coleta::TextoItemEquip(dev.serie, QStringLiteral("KM8530R")));
    f->cbEquip()->setCurrentIndex(0);
    emit f->cbEquip()->activated(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->botColetar()->isEnabled(); }, 15000));
    EXPECT_EQ(f->Painel(PainelLink::Stat), TextoRes(1510));

    f->botColetar()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ColetaTerminada(f); }, 30000))
        << f->lbStatus()->text().toStdString();
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM MEDIDAS WHERE COD_EQUIP=9 AND CLIENTE=''")), 40);

    // Nothing new: the rings are not read past their position checks.
    mem.leituras.clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->botColetar()->isVisible() && f->botColetar()->isEnabled(); }, 5000));
    f->botColetar()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ColetaTerminada(f); }, 30000))
        << f->lbStatus()->text().toStdString();
    // Only the checks are read: the measurement ring's stored record, which is also the one
    // at its write address; in the rings never written, at their start, the two checks and
    // the one record there (empty, which ends the area).
    QMap<int, int> leiturasPorEndereco;
    for (const auto& l : mem.leituras)
        ++leiturasPorEndereco[l.first];
    EXPECT_EQ(leiturasPorEndereco,
              (QMap<int, int>{{mem.enderecoEscrita(AreaMemoria::Medidas), 2}, {6400, 3}, {6600, 3}}));

    // Fechar: the window unloads at the next tick and the periods are recalculated.
    f->botFechar()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f->isVisible(); }, 5000));
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM REG_POS WHERE COD_EQUIP=9 AND RECALC=1")), 0);
}

}  // namespace
