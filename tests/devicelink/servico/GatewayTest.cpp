// Programming a KM5600T gateway against the simulated one on 127.0.0.1: the checks of
// the fields, a write confirmed at the new address and recorded, a refused register, a
// gateway that moves before its port is written, and a device that only answers the probe.
#include "Banco.h"
#include "PortaLink.h"
#include "BancoTeste.h"
#include "ConfigGateway.h"
#include "Configuracao.h"
#include "DispositivoFalso.h"
#include "GatewaySimulado.h"
#include "LinkFixture.h"
#include "PeloMenu.h"
#include "PortaDispositivo.h"
#include "Relogio.h"
#include "Globais.h"
#include "Principal.h"
#include "Textos.h"
#include "frmGateway.h"
#include "DialogosRoteiro.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>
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
    DispositivoFalso porta;
    DialogosRoteiro dialogos;
    ConfigGateway g(porta, porta, porta, Relogio::atual(), dialogos, QSqlDatabase(), {});
    ConfigGateway::Campos c;
    for (int i = 0; i < 13; ++i)
        c.campo[i] = kCampos[i];
    if (GetParam().campo == ConfigGateway::kCampoPortaExterna) {
        c.externo = true;
        c.ipExterno = QStringLiteral("gw.example.net");
        c.portaExterna = QString::fromLatin1(GetParam().valor);
    } else {
        c.campo[GetParam().campo] = QString::fromLatin1(GetParam().valor);
    }
    g.defineCampos(c);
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
                                           CasoValidacao{"Porta60001", 12, "60001", 9790, 12},
                                           // the external port: a TCP port in an INTEGER column, never cut
                                           CasoValidacao{"PortaExternaVazia", 25, "", 0, -1},
                                           CasoValidacao{"PortaExterna65535", 25, "65535", 0, -1},
                                           CasoValidacao{"PortaExterna65536", 25, "65536", 9790, 25},
                                           CasoValidacao{"PortaExterna99999", 25, "99999", 9790, 25},
                                           CasoValidacao{"PortaExterna3000000000", 25, "3000000000", 9790, 25},
                                           CasoValidacao{"PortaExterna4294967296", 25, "4294967296", 9790, 25}));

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
        // Never the factory address: only the simulated gateway, old and new.
        cria([this] { return QList<EnderecoGateway>{{"127.0.0.1", tcp.porta()}}; });
        GravaConfig("GATEWAY", "IP2", "10.9.9.9");
    }
    // The settings' search over these addresses.
    void cria(ConfigGateway::Candidatos candidatos)
    {
        cfg = std::make_unique<ConfigGateway>(porta, porta, porta, Relogio::atual(), *dialogos, modData::vgConexao(),
                                              std::move(candidatos));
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
        cfg->pedeBusca();
        cfg->tick();
        ASSERT_TRUE(cfg->detectado());
        ConfigGateway::Campos c = cfg->campos();
        for (int i = 0; i < 13; ++i)
            c.campo[i] = kCampos[i];
        c.campo[12] = QString::number(portaNova);
        c.externo = false;  // no external access
        cfg->defineCampos(c);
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
    PortaLink porta{link_, &janela};
    std::unique_ptr<ConfigGateway> cfg;
};

TEST_F(Gateway, BuscaLeIdentificacaoMacEConfiguracao)
{
    cfg->pedeBusca();
    cfg->tick();
    EXPECT_TRUE(cfg->detectado());
    EXPECT_EQ(cfg->lbEquip0(), TextoRes(21640) + "KM5600T - " + TextoRes(21641) + "560001");
    EXPECT_EQ(cfg->lbEquip1(), "MAC: 00-1A-2B-3C-4D-5E");
    EXPECT_EQ(cfg->campos().campo[0], "010");
    EXPECT_EQ(cfg->campos().campo[12], "00502");
    EXPECT_TRUE(cfg->campos().externo);  // no external address known yet
    EXPECT_EQ(LeConfig("GATEWAY", "PORTA"), QString::number(tcp.porta()));
}

TEST_F(Gateway, EnvioConfirmadoNoNovoEnderecoEGravado)
{
    achaEPreenche();
    dialogos->responde({Dialogos::Ok, Dialogos::Sim});  // the port warning, the confirmation
    cfg->pedeEnviar();
    cfg->tick();
    ASSERT_EQ(tcp.porta(), portaNova);  // the gateway took its settings
    EXPECT_EQ(janela.Painel(PainelLink::Stat), TextoRes(5225));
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
    cfg->pedeEnviar();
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
    cfg->pedeEnviar();
    cfg->tick();
    EXPECT_EQ(tcp.porta(), portaNova);
    for (int reg = 3; reg <= 15; ++reg)
        EXPECT_TRUE(escreveu(reg)) << reg;
    EXPECT_TRUE(coil0());
    EXPECT_EQ(linhasGateway(), 1);
    EXPECT_EQ(link().selecao().porta, portaNova);
    EXPECT_EQ(LeConfig("GATEWAY", "PORTA"), QString::number(portaNova));
    // It moved once, before register 7: coil 0 found it at its new port already.
    EXPECT_EQ(gw.portaMudancas, 1);
    for (const auto& m : dialogos->mostradas())
        EXPECT_FALSE(m.texto.startsWith(TextoRes(20864))) << m.texto.toStdString();
}

// A search past an address where nobody listens: the probe there goes quietly (no beep);
// the gateway found at the next one beeps once, with its MAC.
TEST_F(Gateway, BuscaSemBipOndeNinguemEscuta)
{
    const quint16 vazia = portaLivre();
    ASSERT_NE(vazia, 0);
    cria([&] { return QList<EnderecoGateway>{{"127.0.0.1", vazia}, {"127.0.0.1", tcp.porta()}}; });
    cfg->pedeBusca();
    cfg->tick();
    ASSERT_TRUE(cfg->detectado());
    EXPECT_EQ(cfg->lbEquip1(), "MAC: 00-1A-2B-3C-4D-5E");
    EXPECT_EQ(bips, 1);
    EXPECT_EQ(link().selecao().porta, tcp.porta());
}

TEST_F(Gateway, SemConfirmacaoNadaEnviado)
{
    achaEPreenche();
    dialogos->responde({Dialogos::Ok, Dialogos::Nao});
    cfg->pedeEnviar();
    cfg->tick();
    EXPECT_FALSE(escreveu(3));
    EXPECT_EQ(linhasGateway(), 0);
}

// Another device answers the probe at unit 250: nothing is sent to it.
TEST_F(Gateway, OutroEquipamentoNaoRecebeEnvio)
{
    gw.dispositivo.modelo = QStringLiteral("KM4300T");
    achaEPreenche();
    cfg->pedeEnviar();
    cfg->tick();
    ASSERT_FALSE(dialogos->mostradas().isEmpty());
    EXPECT_EQ(dialogos->mostradas().last().texto, TextoRes(20862));
    EXPECT_FALSE(escreveu(3));
}

}  // namespace

// --- the windows as the Serviço menu opens them ------------------------------------------

void RegistraJanelasServico(const std::shared_ptr<ContextoLink>& link);

namespace {

struct Lingua {
    const char* nome;
    int base;
    const char* titulo;  // the window's caption in that language
    const char* aviso;   // the box shown when it opens
    const char* equip;   // the gateway's model and serial as the window shows them
    const char* ipGateway;  // the caption of its address's row
};
void PrintTo(const Lingua& l, std::ostream* os) { *os << l.nome; }

void Digita(QLineEdit* caixa, const QString& texto)
{
    caixa->setFocus();
    caixa->selectAll();
    QTest::keyClicks(caixa, texto);
}

class GatewayJanela : public Gateway, public ::testing::WithParamInterface<Lingua> {
protected:
    void SetUp() override
    {
        Gateway::SetUp();
        linguaAntes = modGeral::vgLingua;
        modGeral::vgLingua = GetParam().base;
        // the window searches the link's gateway addresses: only the simulated gateway
        link_->servicos.enderecosGateway = [this] { return QList<EnderecoGateway>{{"127.0.0.1", tcp.porta()}}; };
        RegistraJanelasServico(link_);
    }
    void TearDown() override
    {
        modGeral::vgLingua = linguaAntes;
        Gateway::TearDown();
    }
    int linguaAntes = 0;
};

// Serviço › Configuração Gateway: the gateway found on 127.0.0.1 is read into the masked
// fields; the new address and port typed through the masks are written, the gateway moves
// to its new port, is found and read there again, and the write is recorded. The window's
// texts are those of the current language.
TEST_P(GatewayJanela, PeloMenuLeAlteraEGrava)
{
    Principal p;
    p.servicos.configuracoes = [] {};
    p.HabilitaMenus();
    dialogos->responde({Dialogos::Ok, Dialogos::Ok, Dialogos::Sim});  // opening box, port warning, confirmation
    const QString porta = QString::number(portaNova).rightJustified(5, QLatin1Char('0'));
    PeloMenu<frmGateway>(p, "mnuCnfGateway", [&](frmGateway* f) {
        EXPECT_EQ(f->windowTitle(), QString::fromUtf8(GetParam().titulo));
        ASSERT_TRUE(QTest::qWaitFor([&] { return f->EdBox(0)->text() == QLatin1String("010"); }, 15000))
            << f->Painel(PainelLink::Stat).toStdString();
        EXPECT_EQ(f->lbEquip(0)->text(), QString::fromUtf8(GetParam().equip));
        QStringList rotulos;
        for (const QLabel* l : f->findChildren<QLabel*>())
            rotulos << l->text();
        EXPECT_TRUE(rotulos.contains(QString::fromUtf8(GetParam().ipGateway))) << rotulos.join('|').toStdString();
        EXPECT_EQ(f->lbEquip(1)->text(), QStringLiteral("MAC: 00-1A-2B-3C-4D-5E"));
        EXPECT_EQ(f->EdBox(12)->text(), QStringLiteral("00502"));
        ASSERT_TRUE(f->botEnviar()->isEnabled());

        // The masks take digits only, up to the box's places.
        Digita(f->EdBox(0), QStringLiteral("1a2x79"));
        EXPECT_EQ(f->EdBox(0)->text(), QStringLiteral("127"));
        const char* novos[12] = {"127", "0", "0", "1", "127", "0", "0", "254", "255", "255", "255", "0"};
        for (int i = 1; i < 12; ++i)
            Digita(f->EdBox(i), QString::fromLatin1(novos[i]));
        // Enter moves on to the next field: no button is pressed, nothing is read back over
        // what was typed.
        Digita(f->EdBox(7), QStringLiteral("254"));
        QTest::keyClick(f->EdBox(7), Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return f->EdBox(8)->hasFocus(); }, 2000));
        QTest::qWait(500);
        EXPECT_EQ(f->EdBox(0)->text(), QStringLiteral("127"));
        EXPECT_EQ(f->EdBox(7)->text(), QStringLiteral("254"));
        EXPECT_TRUE(f->isVisible());
        Digita(f->EdBox(12), porta + QStringLiteral("9"));
        EXPECT_EQ(f->EdBox(12)->text(), porta);
        auto* ckExterno = f->findChild<QCheckBox*>(QStringLiteral("ckExterno"));
        ASSERT_NE(ckExterno, nullptr);
        ckExterno->setChecked(false);
        f->botEnviar()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return linhasGateway() == 1; }, 20000)) << f->Painel(PainelLink::Stat).toStdString();
        EXPECT_EQ(tcp.porta(), portaNova);
        // Found again at its new port and read there.
        ASSERT_TRUE(QTest::qWaitFor([&] { return f->Painel(PainelLink::Stat) == TextoRes(5210) && f->EdBox(0)->text() == "127"; },
                                    20000))
            << f->Painel(PainelLink::Stat).toStdString();
        EXPECT_EQ(f->EdBox(12)->text(), porta);
        f->botFechar()->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !f->isVisible(); }, 10000));
    });
    ASSERT_FALSE(dialogos->mostradas().isEmpty());
    EXPECT_EQ(dialogos->mostradas().first().texto, QString::fromUtf8(GetParam().aviso));
    QSqlQuery q(modData::vgConexao());
    ASSERT_TRUE(q.exec("SELECT SERIE, IP1, IP4, PORTA, IPDNS_EX, PORTAEX FROM TBGATEWAY"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "560001");
    EXPECT_EQ(q.value(1).toInt(), 127);
    EXPECT_EQ(q.value(2).toInt(), 1);
    EXPECT_EQ(q.value(3).toInt(), portaNova);
    EXPECT_EQ(q.value(4).toString(), "127.0.0.1");
    EXPECT_EQ(q.value(5).toInt(), portaNova);
    EXPECT_EQ(LeConfig("GATEWAY", "IP2"), "127.0.0.1");
    EXPECT_EQ(LeConfig("GATEWAY", "PORTA2"), QString::number(portaNova));
}

// The external port typed past what a TCP port can be: the usual message in the window's
// language, the focus on the box, nothing sent or recorded; the mask keeps five digits of
// a longer number. A port in range then goes through and is recorded as typed.
TEST_P(GatewayJanela, PortaExternaForaDaFaixaRecusada)
{
    Principal p;
    p.servicos.configuracoes = [] {};
    p.HabilitaMenus();
    // opening box, the refused port, then the port warning and the confirmation
    dialogos->responde({Dialogos::Ok, Dialogos::Ok, Dialogos::Ok, Dialogos::Sim});
    const QString porta = QString::number(portaNova).rightJustified(5, QLatin1Char('0'));
    PeloMenu<frmGateway>(p, "mnuCnfGateway", [&](frmGateway* f) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return f->EdBox(0)->text() == QLatin1String("010"); }, 15000))
            << f->Painel(PainelLink::Stat).toStdString();
        const char* novos[12] = {"127", "0", "0", "1", "127", "0", "0", "254", "255", "255", "255", "0"};
        for (int i = 0; i < 12; ++i)
            Digita(f->EdBox(i), QString::fromLatin1(novos[i]));
        Digita(f->EdBox(12), porta);
        auto* ckExterno = f->findChild<QCheckBox*>(QStringLiteral("ckExterno"));
        ASSERT_NE(ckExterno, nullptr);
        ckExterno->setChecked(true);
        Digita(f->EdBox(21), QStringLiteral("127.0.0.1"));
        QLineEdit* externa = f->EdBox(ConfigGateway::kCampoPortaExterna);
        ASSERT_NE(externa, nullptr);
        ASSERT_TRUE(externa->isEnabled());
        Digita(externa, QStringLiteral("3000000000"));
        EXPECT_EQ(externa->text(), QStringLiteral("30000"));
        Digita(externa, QStringLiteral("99999"));
        EXPECT_EQ(externa->text(), QStringLiteral("99999"));
        const qsizetype antes = dialogos->mostradas().size();
        f->botEnviar()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialogos->mostradas().size() > antes; }, 10000));
        EXPECT_EQ(dialogos->mostradas().at(antes).texto, TextoRes(9790));
        EXPECT_TRUE(QTest::qWaitFor([&] { return externa->hasFocus(); }, 2000));
        QTest::qWait(300);
        EXPECT_FALSE(escreveu(3));
        EXPECT_EQ(linhasGateway(), 0);

        Digita(externa, QStringLiteral("65535"));
        f->botEnviar()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return linhasGateway() == 1; }, 20000)) << f->Painel(PainelLink::Stat).toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return f->Painel(PainelLink::Stat) == TextoRes(5210); }, 20000))
            << f->Painel(PainelLink::Stat).toStdString();
        f->botFechar()->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !f->isVisible(); }, 10000));
    });
    QSqlQuery q(modData::vgConexao());
    ASSERT_TRUE(q.exec("SELECT IPDNS_EX, PORTAEX FROM TBGATEWAY"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "127.0.0.1");
    EXPECT_EQ(q.value(1).toLongLong(), 65535);
}

INSTANTIATE_TEST_SUITE_P(
    Linguas, GatewayJanela,
    ::testing::Values(Lingua{"pt", 0, "Configuração KM5600T - ModBus TCP/IP",
                             "Para efetuar a configuração corretamente, conecte o KM5600T diretamente neste computador.",
                             "REF: KM5600T - SÉRIE: 560001", "IP do KM5600T :"},
                      Lingua{"es", 30000, "Configuración KM5600T - ModBus TCP/IP",
                             "Para efectuar la configuración correctamente, conecte el KM5600T directamente en esta "
                             "computadora.",
                             "REF: KM5600T - SERIE: 560001", "IP del KM5600T :"}),
    [](const auto& i) { return std::string(i.param.nome); });

}  // namespace
