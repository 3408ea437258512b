// The maintenance console against a simulated meter on 127.0.0.1: the services of the
// model from CMD_EQUIP, a service done, a refused one, and a tick whose error report is
// answered Abort.
#include "Banco.h"
#include "PortaLink.h"
#include "BancoTeste.h"
#include "Dialeto.h"
#include "ExecucaoPropria.h"
#include "Globais.h"
#include "LinkFixture.h"
#include "Manutencao.h"
#include "PeloMenu.h"
#include "PortaDispositivo.h"
#include "Relogio.h"
#include "Textos.h"
#include "frmManut.h"
#include "DialogosRoteiro.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <algorithm>

void RegistraJanelasServico(const std::shared_ptr<ContextoLink>& link);

namespace {

class Manutencao : public LinkTeste {
protected:
    void SetUp() override
    {
        LinkTeste::SetUp();
        dialogos = std::make_unique<DialogosRoteiro>(true);
        dialogos->defineSemRoteiro(Dialogos::Ok);
        banco = std::make_unique<BancoTeste>();
        ASSERT_TRUE(banco->ok()) << banco->erro().toStdString();
        dev.modelo = QStringLiteral("KM8530R");
        // Coil 9 is a service this device refuses.
        dev.extensao = [](const QByteArray& pdu) -> std::optional<QByteArray> {
            if (pdu.size() >= 4 && pdu[1] == 5 && pdu[3] == 9)
                return pdu.left(1) + char(0x85) + char(2);
            return std::nullopt;
        };
        ASSERT_TRUE(tcp.escuta());
        QSqlQuery q(modData::vgConexao());
        q.prepare(QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, IP, PORTA, LOCALIZACAO) "
                                 "VALUES (9, 'KM8530R', ?, 'T', 1, '127.0.0.1', ?, 'Subestação')"));
        q.addBindValue(dev.serie);
        q.addBindValue(int(tcp.porta()));
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        for (const char* s : {"INSERT INTO CMD_EQUIP (REF, ENDER, DESCRICAO) VALUES ('KM8530R', 7, 'Zerar Memória')",
                              "INSERT INTO CMD_EQUIP (REF, ENDER, DESCRICAO) VALUES ('KM8530R', 9, 'Apagar Alarmes')",
                              "INSERT INTO CMD_EQUIP (REF, ENDER, DESCRICAO) VALUES ('KM4300T', 3, 'Outro Modelo')"})
            ASSERT_TRUE(ExecutaSQL(modData::vgConexao(), QString::fromUtf8(s)));
    }
    void TearDown() override
    {
        banco.reset();
        dialogos.reset();
        LinkTeste::TearDown();
    }
    // The window opened from the menu lists the one equipment; choosing it fills the
    // command list with the model's two services. *cbCmd stays null if any step fails.
    void escolheEquipamento(frmManut* f, QComboBox** cbCmd)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return f->cbEquip()->count() == 1; }, 5000));
        auto* lista = f->findChild<QComboBox*>(QStringLiteral("cbCmd"));
        ASSERT_NE(lista, nullptr);
        emit f->cbEquip()->activated(0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return lista->count() == 2; }, 15000));
        *cbCmd = lista;
    }
    DispositivoSimulado dev{0, 1};
    SimuladorTcp tcp{&dev, SimuladorTcp::ModbusTcp};
    std::unique_ptr<DialogosRoteiro> dialogos;
    std::unique_ptr<BancoTeste> banco;
    PortaLink porta{link_, &janela};
};

struct CasoServico {
    const char* nome;
    int bobina;
    const char* status;
};
void PrintTo(const CasoServico& c, std::ostream* os) { *os << c.nome; }

class ManutencaoServicos : public Manutencao, public ::testing::WithParamInterface<CasoServico> {};

TEST_P(ManutencaoServicos, ExecutaOServicoDoModelo)
{
    EstadoManut m(porta, porta, Relogio::atual(), *dialogos, modData::vgConexao());
    ASSERT_TRUE(m.carregaEquipamentos());
    ASSERT_EQ(m.equipamentos().size(), 1);
    m.trocaEquip(0);
    EXPECT_EQ(m.tick(), EstadoManut::kIntervaloMs);
    // the line it connected to is the row's, and the device identified as it
    EXPECT_TRUE(janela.historico(PainelLink::Stat).contains(TextoRes(1480) + dev.serie + " - KM8530R"));
    EXPECT_TRUE(janela.historico(PainelLink::Stat).contains(TextoRes(1510)));
    EXPECT_EQ(m.localizacao(), QStringLiteral("Subestação"));
    // Only the model's services, by name.
    ASSERT_EQ(m.servicos().size(), 2);
    EXPECT_EQ(m.servicos()[0].descricao, QStringLiteral("Apagar Alarmes"));
    EXPECT_EQ(m.servicos()[1].bobina, 7);

    const int antes = int(dev.escritas.size());
    const auto servicosPedidos = [&] {
        return std::count_if(dev.recebidos.cbegin(), dev.recebidos.cend(),
                             [](const QByteArray& pdu) { return pdu.size() >= 2 && pdu.at(1) == 5; });
    };
    m.executa(GetParam().bobina);
    EXPECT_EQ(m.tick(), EstadoManut::kIntervaloMs);
    EXPECT_EQ(janela.Painel(PainelLink::Stat), QString::fromUtf8(GetParam().status));
    // The service goes out once: the next tick does not ask for it again.
    EXPECT_EQ(servicosPedidos(), 1);
    EXPECT_EQ(m.tick(), EstadoManut::kIntervaloMs);
    EXPECT_EQ(servicosPedidos(), 1);
    if (GetParam().bobina == 7) {
        ASSERT_EQ(dev.escritas.size(), antes + 1);
        EXPECT_EQ(dev.escritas.last().inicio, 7);
        EXPECT_TRUE(dev.coils.value(7));
    }
}

INSTANTIATE_TEST_SUITE_P(Casos, ManutencaoServicos,
                         ::testing::Values(CasoServico{"Executado", 7, "Comando executado."},
                                           CasoServico{"Recusado", 9, "Comando recusado pelo equipamento (código 2)."}));

TEST_F(Manutencao, OutroEquipamentoNaLinhaDeixaOConsoleParado)
{
    dev.serie = QStringLiteral("999999");
    EstadoManut m(porta, porta, Relogio::atual(), *dialogos, modData::vgConexao());
    ASSERT_TRUE(m.carregaEquipamentos());
    m.trocaEquip(0);
    m.tick();
    ASSERT_FALSE(dialogos->mostradas().isEmpty());
    EXPECT_TRUE(dialogos->mostradas().last().texto.startsWith(TextoRes(1500)));
    EXPECT_FALSE(janela.historico(PainelLink::Stat).contains(TextoRes(1510)));
    // no traffic until another line is picked: neither the service asked for nor the
    // identification the ticks repeat
    const int pedidos = dev.pedidos;
    m.executa(7);
    for (int i = 0; i < 21; ++i)
        m.tick();
    EXPECT_EQ(dev.pedidos, pedidos);
}

// A serial line that does not open on an equipment change: that tick says so and asks the
// device nothing; the next tick goes on with the equipment and asks its identification
// (Fechar, pressed meanwhile, ends the wait for it).
TEST_F(Manutencao, LinhaSerialQueNaoAbreEncerraOTick)
{
    auto portas = std::make_shared<PortasDoTeste>();  // no serial port on this machine
    link().servicos.portas = portas;
    definePortaSerial(link(), 1);
    ASSERT_TRUE(ExecutaSQL(modData::vgConexao(), QStringLiteral("UPDATE EQUIP SET MEIO='S' WHERE CODIGO=9")));
    EstadoManut m(porta, porta, Relogio::atual(), *dialogos, modData::vgConexao());
    ASSERT_TRUE(m.carregaEquipamentos());
    m.trocaEquip(0);
    EXPECT_EQ(m.tick(), EstadoManut::kIntervaloMs);
    EXPECT_EQ(janela.Painel(PainelLink::Stat), TextoRes(123));
    EXPECT_FALSE(janela.historico(PainelLink::Stat).contains(TextoRes(1515)));
    EXPECT_TRUE(dialogos->mostradas().isEmpty()) << dialogos->mostradas().first().texto.toStdString();

    QTimer fechar;
    fechar.setSingleShot(true);
    QObject::connect(&fechar, &QTimer::timeout, [&] { m.fecha(); });
    fechar.start(300);
    EXPECT_EQ(m.tick(), -1);
    EXPECT_TRUE(janela.historico(PainelLink::Stat).contains(TextoRes(1515)));
}

// An error report in the tick answered Abort: the console keeps its timer, so Fechar
// still closes it.
TEST_F(Manutencao, AbortarNoTickMantemOTimer)
{
    ASSERT_TRUE(ExecutaSQL(modData::vgConexao(), QStringLiteral("DROP TABLE CMD_EQUIP")));
    dialogos->defineSemRoteiro(Dialogos::Abortar);
    mudaSelecao(link(), [&](SelecaoLink& s) {
        s.ref = QStringLiteral("KM8530R");
        s.serie = dev.serie;
    });
    frmManut w{link_};
    w.show();
    w.tmComm_Timer();
    EXPECT_TRUE(w.tmComm().isActive());
    w.botFechar()->click();
    w.tmComm_Timer();
    EXPECT_FALSE(w.isVisible());
}


// Serviço › Manutenção from the real main window: the equipment picked in the list is
// identified, only its model's services are offered, and the one chosen reaches the device.
TEST_F(Manutencao, PeloMenuExecutaOServicoEscolhido)
{
    RegistraJanelasServico(link_);
    Principal p;
    p.servicos.configuracoes = [] {};
    p.HabilitaMenus();
    PeloMenu<frmManut>(p, "mnuManut", [&](frmManut* f) {
        QComboBox* cbCmd = nullptr;
        escolheEquipamento(f, &cbCmd);
        ASSERT_NE(cbCmd, nullptr);
        EXPECT_EQ(f->lbLocal()->text(), QStringLiteral("Subestação"));
        const int zerar = cbCmd->findText(QStringLiteral("Zerar Memória"));
        ASSERT_GE(zerar, 0);
        cbCmd->setCurrentIndex(zerar);
        ASSERT_TRUE(QTest::qWaitFor([&] { return f->botExecutar()->isEnabled(); }, 5000));
        f->botExecutar()->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return dev.coils.value(7); }, 15000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !f->estado().executando(); }, 15000));
    });
    EXPECT_TRUE(dialogos->mostradas().isEmpty() || dialogos->mostradas().last().icone != Dialogos::Critico);
}

// Serviço › Manutenção with another meter on the line than the one picked: the box names
// the model and serial that answered, labels included, in the program's language.
TEST_F(Manutencao, PeloMenuOutroEquipamentoNoIdioma)
{
    RegistraJanelasServico(link_);
    dev.serie = QStringLiteral("999999");
    struct Caso {
        int lingua;
        const char* caixa;
        const char* titulo;
    };
    for (const Caso& c : {Caso{0, "Equipamento conectado não corresponde ao selecionado:\n\nREF: KM8530R\nSÉRIE: 999999", "ERRO:"},
                          Caso{30000, "El equipo conectado no corresponde al seleccionado:\n\nREF: KM8530R\nSERIE: 999999",
                               "ERROR:"}}) {
        SCOPED_TRACE(c.lingua);
        modGeral::vgLingua = c.lingua;
        const std::shared_ptr<void> volta(nullptr, [](void*) { modGeral::vgLingua = 0; });
        dialogos->limpa();
        Principal p;
        p.servicos.configuracoes = [] {};
        p.HabilitaMenus();
        PeloMenu<frmManut>(p, "mnuManut", [&](frmManut* f) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return f->cbEquip()->count() == 1; }, 5000));
            emit f->cbEquip()->activated(0);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogos->mostradas().isEmpty(); }, 15000));
        });
        ASSERT_FALSE(dialogos->mostradas().isEmpty());
        EXPECT_EQ(dialogos->mostradas().first().texto, QString::fromUtf8(c.caixa));
        EXPECT_EQ(dialogos->mostradas().first().titulo, QString::fromUtf8(c.titulo));
    }
}

// The program ending (a signal) while Serviço › Manutenção waits on a silent device: the
// exchange stops and the window unloads by itself, no question waiting for a person.
TEST_F(Manutencao, PeloMenuProgramaTerminando)
{
    EmExecucaoPropria([&] {
        RegistraJanelasServico(link_);
        Principal p;
        p.servicos.configuracoes = [] {};
        p.HabilitaMenus();
        bool fechou = false;
        PeloMenu<frmManut>(p, "mnuManut", [&](frmManut* f) {
            QComboBox* cbCmd = nullptr;
            escolheEquipamento(f, &cbCmd);
            ASSERT_NE(cbCmd, nullptr);
            dev.falhas.silencio = true;
            QTimer::singleShot(1500, f, [] { Dialogos::pedeEncerramento(); });
            fechou = QTest::qWaitFor([&] { return !f->isVisible(); }, 15000);
        });
        EXPECT_TRUE(fechou);
    });
}

}  // namespace
