// Programming a KM5600T gateway against the simulated one on 127.0.0.1: the checks of
// the fields, a write confirmed at the new address and recorded, a refused register, a
// gateway that moves before its port is written, and a device that only answers the probe.
#include "Banco.h"
#include "BancoTeste.h"
#include "ConfigGateway.h"
#include "Configuracao.h"
#include "GatewaySimulado.h"
#include "LinkFixture.h"
#include "Textos.h"

#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTcpServer>

namespace {

// A free loopback port a gateway may be programmed to (500-60000).
quint16 portaLivre()
{
    for (int i = 0; i < 200; ++i) {
        const quint16 p = quint16(20000 + QRandomGenerator::global()->bounded(30000));
        QTcpServer s;
        if (s.listen(QHostAddress::LocalHost, p))
            return p;
    }
    return 0;
}

const QString kCampos[13] = {"127", "000", "000", "001", "127", "000", "000", "254", "255", "255", "255", "000", "00502"};

struct CasoValidacao {
    const char* nome;
    int campo;
    const char* valor;
    int texto;  // 0: accepted
    int foco;
};
void PrintTo(const CasoValidacao& c, std::ostream* os) { *os << c.nome; }

class GatewayValida : public ::testing::TestWithParam<CasoValidacao> {};

TEST_P(GatewayValida, Campos)
{
    JanelaLinkMemoria j;
    ConfigGateway g(&j, QSqlDatabase());
    for (int i = 0; i < 13; ++i)
        g.campo[i] = kCampos[i];
    g.campo[GetParam().campo] = QString::fromLatin1(GetParam().valor);
    const ConfigGateway::Recusa r = g.valida();
    if (GetParam().texto == 0) {
        EXPECT_TRUE(r.texto.isEmpty()) << r.texto.toStdString();
    } else {
        EXPECT_EQ(r.texto, TextoRes(GetParam().texto));
        EXPECT_EQ(r.campo, GetParam().foco);
    }
}

INSTANTIATE_TEST_SUITE_P(Casos, GatewayValida,
                         ::testing::Values(CasoValidacao{"Ip9", 0, "009", 9787, 0},
                                           CasoValidacao{"Ip193", 0, "193", 9787, 0},
                                           CasoValidacao{"Ip10", 0, "010", 0, -1},
                                           CasoValidacao{"Ip192", 0, "192", 0, -1},
                                           CasoValidacao{"Mascara256", 9, "256", 9788, 9},
                                           CasoValidacao{"Roteador9", 4, "009", 9789, 4},
                                           CasoValidacao{"Porta499", 12, "00499", 9790, 12},
                                           CasoValidacao{"Porta500", 12, "00500", 0, -1},
                                           CasoValidacao{"Porta601", 12, "00601", 0, -1},
                                           CasoValidacao{"Porta60000", 12, "60000", 0, -1},
                                           CasoValidacao{"Porta60001", 12, "60001", 9790, 12}));

class Gateway : public LinkTeste {
protected:
    void SetUp() override
    {
        LinkTeste::SetUp();
        dialogos = std::make_unique<DialogosRoteiro>(true);
        dialogos->defineSemRoteiro(Dialogos::Ok);
        banco = std::make_unique<BancoTeste>();
        ASSERT_TRUE(banco->ok()) << banco->erro().toStdString();
        gw.tcp = &tcp;
        tcp.adiciona(&gw.dispositivo);
        ASSERT_TRUE(tcp.escuta());
        portaNova = portaLivre();
        ASSERT_NE(portaNova, 0);
        cfg = std::make_unique<ConfigGateway>(&janela, modData::vgConexao());
        // Never the factory address: only the simulated gateway, old and new.
        cfg->candidatos = [this] {
            return QList<EnderecoGateway>{{"127.0.0.1", tcp.porta()}};
        };
        cfg->pausaOcupadoMs = 10;
        cfg->pausaAposEscritaMs = 100;
        GravaConfig("GATEWAY", "IP2", "10.9.9.9");
    }
    void TearDown() override
    {
        cfg.reset();
        banco.reset();
        dialogos.reset();
        LinkTeste::TearDown();
    }
    // Finds and reads the gateway, then types the new settings.
    void achaEPreenche()
    {
        cfg->bBuscar = true;
        cfg->tick();
        ASSERT_TRUE(cfg->bDetectado);
        for (int i = 0; i < 13; ++i)
            cfg->campo[i] = kCampos[i];
        cfg->campo[12] = QString::number(portaNova);
        cfg->externo = false;  // no external access
    }
    int linhasGateway()
    {
        QSqlQuery q(modData::vgConexao());
        EXPECT_TRUE(q.exec("SELECT COUNT(*) FROM TBGATEWAY"));
        return q.next() ? q.value(0).toInt() : -1;
    }
    bool escreveu(int reg) const
    {
        for (const EscritaSimulada& e : gw.dispositivo.escritas)
            if (e.funcao == 6 && e.inicio == reg)
                return true;
        return false;
    }
    bool coil0() const
    {
        for (const EscritaSimulada& e : gw.dispositivo.escritas)
            if (e.funcao == 5 && e.inicio == 0)
                return true;
        return false;
    }

    GatewaySimulado gw;
    DispositivoSimulado nada{0, 99};
    SimuladorTcp tcp{&nada, SimuladorTcp::ModbusTcp};
    quint16 portaNova = 0;
    std::unique_ptr<DialogosRoteiro> dialogos;
    std::unique_ptr<BancoTeste> banco;
    std::unique_ptr<ConfigGateway> cfg;
};

TEST_F(Gateway, BuscaLeIdentificacaoMacEConfiguracao)
{
    cfg->bBuscar = true;
    cfg->tick();
    EXPECT_TRUE(cfg->bDetectado);
    EXPECT_EQ(cfg->sRef, "KM5600T");
    EXPECT_EQ(cfg->sSerie, "560001");
    EXPECT_EQ(cfg->sMac, "00-1A-2B-3C-4D-5E");
    EXPECT_EQ(cfg->campo[0], "010");
    EXPECT_EQ(cfg->campo[12], "00502");
    EXPECT_TRUE(cfg->externo);  // no external address known yet
    EXPECT_EQ(LeConfig("GATEWAY", "PORTA"), QString::number(tcp.porta()));
}

TEST_F(Gateway, EnvioConfirmadoNoNovoEnderecoEGravado)
{
    achaEPreenche();
    dialogos->responde({Dialogos::Ok, Dialogos::Sim});  // the port warning, the confirmation
    cfg->bEnviar = true;
    cfg->tick();
    ASSERT_EQ(tcp.porta(), portaNova);  // the gateway took its settings
    EXPECT_EQ(janela.Painel("stat"), TextoRes(5225));
    QSqlQuery q(modData::vgConexao());
    ASSERT_TRUE(q.exec("SELECT REF, SERIE, IP1, IP2, IP3, IP4, PORTA, IPDNS_EX, PORTAEX FROM TBGATEWAY"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "KM5600T");
    EXPECT_EQ(q.value(1).toString(), "560001");
    EXPECT_EQ(q.value(2).toInt(), 127);
    EXPECT_EQ(q.value(5).toInt(), 1);
    EXPECT_EQ(q.value(6).toInt(), portaNova);
    EXPECT_EQ(q.value(7).toString(), "127.0.0.1");
    EXPECT_EQ(q.value(8).toInt(), portaNova);
    EXPECT_EQ(LeConfig("GATEWAY", "IP2"), "127.0.0.1");
    EXPECT_EQ(LeConfig("GATEWAY", "PORTA2"), QString::number(portaNova));
    EXPECT_EQ(LeConfig("GATEWAY", "PORTA"), QString::number(portaNova));
}

TEST_F(Gateway, RegistroRecusadoNaoGravaNada)
{
    gw.registrosRecusados = {11};
    achaEPreenche();
    dialogos->responde({Dialogos::Ok, Dialogos::Sim});
    cfg->bEnviar = true;
    cfg->tick();
    ASSERT_FALSE(dialogos->mostradas().isEmpty());
    EXPECT_TRUE(dialogos->mostradas().last().texto.contains(TextoRes(20866).arg(11).arg(3)))
        << dialogos->mostradas().last().texto.toStdString();
    EXPECT_FALSE(escreveu(12));
    EXPECT_FALSE(coil0());
    EXPECT_EQ(linhasGateway(), 0);
    EXPECT_EQ(LeConfig("GATEWAY", "IP2"), "10.9.9.9");
}

// The gateway takes its new address once register 6 is written: registers 7 and 8 find
// nobody, the failure of register 9 moves the link there, and 7-9 are written again.
TEST_F(Gateway, MudaDeEnderecoAntesDoRegistro9)
{
    gw.mudaAposRegistro = 6;
    gw.portaAntecipada = portaNova;
    achaEPreenche();
    dialogos->responde({Dialogos::Ok, Dialogos::Sim});
    cfg->bEnviar = true;
    cfg->tick();
    EXPECT_EQ(tcp.porta(), portaNova);
    for (int reg = 3; reg <= 15; ++reg)
        EXPECT_TRUE(escreveu(reg)) << reg;
    EXPECT_TRUE(coil0());
    EXPECT_EQ(linhasGateway(), 1);
    EXPECT_EQ(Link().vgPorta, portaNova);
    EXPECT_EQ(LeConfig("GATEWAY", "PORTA"), QString::number(portaNova));
}

TEST_F(Gateway, SemConfirmacaoNadaEnviado)
{
    achaEPreenche();
    dialogos->responde({Dialogos::Ok, Dialogos::Nao});
    cfg->bEnviar = true;
    cfg->tick();
    EXPECT_FALSE(escreveu(3));
    EXPECT_EQ(linhasGateway(), 0);
}

// Another device answers the probe at unit 250: nothing is sent to it.
TEST_F(Gateway, OutroEquipamentoNaoRecebeEnvio)
{
    gw.dispositivo.modelo = QStringLiteral("KM4300T");
    achaEPreenche();
    cfg->bEnviar = true;
    cfg->tick();
    ASSERT_FALSE(dialogos->mostradas().isEmpty());
    EXPECT_EQ(dialogos->mostradas().last().texto, TextoRes(20862));
    EXPECT_FALSE(escreveu(3));
}

}  // namespace
