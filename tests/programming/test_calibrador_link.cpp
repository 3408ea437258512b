// The laboratory calibrator against two simulated devices, each on its own pseudo-terminal
// pair: every exchange of a link reaches only that link's device.
#include "Calibrador.h"
#include "PortaLink.h"
#include "BancoTeste.h"
#include "CalibradorSimulado.h"
#include "Dialogos.h"
#include "DialogosRoteiro.h"
#include "LinkFixture.h"
#include "Regional.h"
#include "Relogio.h"
#include "Textos.h"
#include "DispositivoFalso.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>
#include <cmath>

using namespace Programacao;

namespace {

// A calibrator that starts as if its device under test had answered the connection.
class CalibradorConectado : public CicloCalibrador {
public:
    using CicloCalibrador::CicloCalibrador;
    void defineConectado(bool c) { bConectado = c; }
};

class CalibradorLink : public LinkTeste
{
protected:
    void SetUp() override
    {
        LinkTeste::SetUp();
        ASSERT_TRUE(banco.ok()) << banco.erro().toStdString();
        link().servicos.texto = [](int n) { return TextoRes(n); };
        dialogos.defineSemRoteiro(Dialogos::Ok);
        for (int i = 0; i < 2; ++i) {
            pares[i] = std::make_unique<ParPty>();
            ASSERT_TRUE(pares[i]->pronto());
            sims[i] = std::make_unique<SimuladorSerial>(&devs[i]);
            ASSERT_TRUE(sims[i]->abre(pares[i]->lado(1)));
        }
        calibrador::Define(devs[0], QStringLiteral("KM4100T"), QStringLiteral("000111"));
        calibrador::Define(devs[1], QStringLiteral("KM4100T"), QStringLiteral("000222"));
        // The standard reads 1 % more voltage and the same current.
        calibrador::DefineMedicoes(devs[1], 14221, 800, 870);
        criaCiclo();
    }
    // Both links on their lines, to connect at the first tick.
    void criaCiclo()
    {
        ciclo = std::make_unique<CicloCalibrador>(porta, porta, Relogio::atual(), dialogos, banco.db(), [this](int n) {
            return n >= 1 && n <= 2 ? pares[n - 1]->lado(0) : QString();
        });
        ajustes = AjustesCalibrador();
        ajustes.enlaces[0].porta = 1;
        ajustes.enlaces[1].porta = 2;
        // The same address on both lines: only the port tells the devices apart.
        ajustes.enlaces[1].endereco = 1;
        ciclo->defineAjustes(ajustes);
        ciclo->definePadrao(true);
        ciclo->defineLog([this](const QString& t) { log << t; });
    }
    void TearDown() override
    {
        ciclo.reset();
        LinkTeste::TearDown();
    }
    BancoTeste banco;
    DialogosRoteiro dialogos{true};
    PortaLink porta{link_};
    DispositivoSimulado devs[2]{DispositivoSimulado(0, 1), DispositivoSimulado(0, 1)};
    std::unique_ptr<ParPty> pares[2];
    std::unique_ptr<SimuladorSerial> sims[2];
    std::unique_ptr<CicloCalibrador> ciclo;
    // What the window's fields say.
    AjustesCalibrador ajustes;
    QStringList log;
};

TEST_F(CalibradorLink, CadaTrocaChegaSoAoSeuEquipamento)
{
    ciclo->tick();  // connects both
    ASSERT_TRUE(ciclo->conectado()) << ciclo->lbIdentifica[0].toStdString();
    EXPECT_EQ(ciclo->enlace[0].serie, QStringLiteral("000111"));
    EXPECT_EQ(ciclo->enlace[1].serie, QStringLiteral("000222"));
    EXPECT_TRUE(ciclo->enlace[1].identificado);

    // The measurement cycle: each device answers its own link.
    const int antes0 = devs[0].pedidos, antes1 = devs[1].pedidos;
    ciclo->tick();
    EXPECT_EQ(devs[0].pedidos, antes0 + 1);
    EXPECT_EQ(devs[1].pedidos, antes1 + 1);
    ASSERT_TRUE(ciclo->medicoes[0] && ciclo->medicoes[1]);
    EXPECT_DOUBLE_EQ((*ciclo->medicoes[0])[0].tensao, 220.0);
    EXPECT_DOUBLE_EQ((*ciclo->medicoes[1])[0].tensao, 14221 / 64.0);
    ASSERT_TRUE(ciclo->comparacao);
    EXPECT_EQ((*ciclo->comparacao)[0].r1, QStringLiteral("-"));
    EXPECT_EQ((*ciclo->comparacao)[0].r2, QStringLiteral(":)"));

    // Manual commands go to the device under test only.
    ajustes.escritaEndereco = 100, ajustes.valor1 = 1234;
    ciclo->defineAjustes(ajustes);
    ASSERT_TRUE(ciclo->pedeComando(CicloCalibrador::EscreveRegistro));
    ciclo->tick();
    ciclo->pedeBanco(3, true);
    ciclo->tick();
    ciclo->pedeAlarme(false);
    ciclo->tick();
    EXPECT_EQ(devs[0].holding.value(100), 1234);
    EXPECT_TRUE(devs[0].coils.value(1013));
    ASSERT_EQ(devs[0].escritas.size(), 3);
    EXPECT_EQ(devs[0].escritas.at(2).inicio, 1010);
    EXPECT_EQ(devs[0].escritas.at(2).valores, QList<quint16>{0xFF00});
    EXPECT_TRUE(devs[1].escritas.isEmpty());
    EXPECT_EQ(devs[1].holding.value(100), 0);
    ASSERT_EQ(log.size(), 3);
    EXPECT_TRUE(log.at(0).contains(QStringLiteral("ESC - INFO  F6 Ender:100 ")));
    EXPECT_TRUE(log.at(1).contains(QStringLiteral("ACI - INFO  F5 Ender:1013")));
}

// The frame counters shown beside the lamp are those of the device under test: they start
// at 0 after the connection, count every request and every valid answer of its cycle and
// its commands, never the standard's exchanges, and wrap as the program's link does.
struct CasoContadores {
    const char* nome;
    int ciclos;                   // measurement ticks
    bool comando;                 // one register write instead
    FalhasSimulador falhaTeste;   // of the device under test
    long inicio;                  // counters before the ticks
    long tx, rx;
};

class ContadoresCalibrador : public CalibradorLink, public ::testing::WithParamInterface<CasoContadores> {};

TEST_P(ContadoresCalibrador, SoAsTrocasDoTeste)
{
    const CasoContadores& c = GetParam();
    ciclo->tick();
    ASSERT_TRUE(ciclo->conectado());
    ASSERT_TRUE(ciclo->enlace[1].identificado);
    EXPECT_TRUE(ciclo->contadoresLigados);
    EXPECT_EQ(ciclo->nContTx(), 0);
    EXPECT_EQ(ciclo->nContRx(), 0);
    ciclo->enlace[0].defineContadores(c.inicio, c.inicio);
    devs[0].falhas = c.falhaTeste;
    const int padraoAntes = devs[1].pedidos;
    if (c.comando) {
        ajustes.escritaEndereco = 100, ajustes.valor1 = 7;
        ciclo->defineAjustes(ajustes);
        ASSERT_TRUE(ciclo->pedeComando(CicloCalibrador::EscreveRegistro));
        ciclo->tick();
    }
    for (int i = 0; i < c.ciclos; ++i)
        ciclo->tick();
    EXPECT_EQ(ciclo->nContTx(), c.tx);
    EXPECT_EQ(ciclo->nContRx(), c.rx);
    EXPECT_EQ(devs[1].pedidos - padraoAntes, c.comando ? 0 : c.ciclos);  // the standard was read all along

    ciclo->zeraContadores();
    for (const auto& e : ciclo->enlace) {
        EXPECT_EQ(e.contTx(), 0);
        EXPECT_EQ(e.contRx(), 0);
    }
}

FalhasSimulador Silencio()
{
    FalhasSimulador f;
    f.silencio = true;
    return f;
}

FalhasSimulador Recusa()
{
    FalhasSimulador f;
    f.excecaoPadrao = 2;
    return f;
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ContadoresCalibrador,
    ::testing::Values(CasoContadores{"TresCiclos", 3, false, {}, 0, 3, 3},
                      CasoContadores{"UmComando", 0, true, {}, 0, 1, 1},
                      // three tries, no answer
                      CasoContadores{"TesteMudo", 1, false, Silencio(), 0, 3, 0},
                      // a refusal is no valid answer
                      CasoContadores{"Recusa", 0, true, Recusa(), 0, 1, 0},
                      // past 9990 both start again; the answer then counts
                      CasoContadores{"Volta", 1, false, {}, 9990, 0, 1}),
    [](const auto& i) { return std::string(i.param.nome); });

// Port 20 is the USB-HID bridge: the link finds it by its serial string, skipping bridges
// that cannot open, whose device is silent or that the other link holds, and exchanges
// through it while the standard keeps its own serial port.
struct PonteSimulada {
    const char* serial;
    int dispositivo;  // index into the case's devices, -1: nothing on its UART
    bool podeAbrir;
};

struct CasoPonte {
    const char* nome;
    QList<PonteSimulada> pontes;
    bool padraoNaPonte;  // the standard on port 20 as well
    const char* identificacao[2];
    const char* ponteDoEnlace[2];
};

class PonteCalibrador : public CalibradorLink, public ::testing::WithParamInterface<CasoPonte> {};

TEST_P(PonteCalibrador, TrocasPelaPonte)
{
    const CasoPonte& c = GetParam();
    DispositivoSimulado naPonte[2]{DispositivoSimulado(0, 1), DispositivoSimulado(0, 1)};
    calibrador::Define(naPonte[0], QStringLiteral("KM4100T"), QStringLiteral("000333"));
    calibrador::Define(naPonte[1], QStringLiteral("KM4100T"), QStringLiteral("000444"));
    for (const PonteSimulada& p : c.pontes)
        hid->pontes.append({QString::fromLatin1(p.serial), p.dispositivo < 0 ? nullptr : &naPonte[p.dispositivo],
                            p.podeAbrir, false});
    ajustes.enlaces[0].porta = kPortaPonteUsb;
    ajustes.enlaces[0].velocidade = 3;  // 9600 bit/s
    if (c.padraoNaPonte)
        ajustes.enlaces[1].porta = kPortaPonteUsb;
    ciclo->defineAjustes(ajustes);

    ciclo->tick();
    for (int l = 0; l < 2; ++l) {
        EXPECT_EQ(ciclo->lbIdentifica[l], QString::fromUtf8(c.identificacao[l])) << l;
        EXPECT_EQ(ciclo->enlace[l].ponteAberta(), QString::fromLatin1(c.ponteDoEnlace[l])) << l;
    }
    if (!ciclo->conectado()) {
        ciclo->tick();
        EXPECT_EQ(ciclo->lampada(), CicloCalibrador::Lampada::Vermelha);
        EXPECT_EQ(devs[0].pedidos, 0);
        return;
    }
    EXPECT_EQ(hid->baudConfigurado, c.padraoNaPonte ? 19200 : 9600);
    // The cycle and a command reach the device on the bridge, never the one on the
    // port the list would name COM1.
    ajustes.escritaEndereco = 100, ajustes.valor1 = 55;
    ciclo->defineAjustes(ajustes);
    ASSERT_TRUE(ciclo->pedeComando(CicloCalibrador::EscreveRegistro));
    ciclo->tick();
    ciclo->tick();
    EXPECT_EQ(naPonte[0].holding.value(100), 55);
    ASSERT_TRUE(ciclo->medicoes[0].has_value());
    ASSERT_TRUE(ciclo->medicoes[1].has_value());
    EXPECT_EQ(devs[0].pedidos, 0);
    EXPECT_TRUE(naPonte[1].escritas.isEmpty());
    EXPECT_TRUE(devs[1].escritas.isEmpty());
    // Closing hands the bridges back.
    ciclo->pedeFechar();
    ciclo->tick();
    EXPECT_EQ(hid->abertos, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, PonteCalibrador,
    ::testing::Values(
        CasoPonte{"UmaPonte", {{"PONTE-A", 0, true}}, false,
                  {"Teste: KM4100T 000333 v.1.23", "Padrão: KM4100T 000222 v.1.23"}, {"PONTE-A", ""}},
        CasoPonte{"PrimeiraMudaOutraFechada",
                  {{"PONTE-A", -1, true}, {"PONTE-B", 1, false}, {"PONTE-C", 0, true}}, false,
                  {"Teste: KM4100T 000333 v.1.23", "Padrão: KM4100T 000222 v.1.23"}, {"PONTE-C", ""}},
        CasoPonte{"DuasPontesDoisEnlaces", {{"PONTE-A", 0, true}, {"PONTE-B", 1, true}}, true,
                  {"Teste: KM4100T 000333 v.1.23", "Padrão: KM4100T 000444 v.1.23"}, {"PONTE-A", "PONTE-B"}},
        CasoPonte{"SemPonte", {}, false, {"Teste: Falha de Conexão 1.", "Padrão: KM4100T 000222 v.1.23"}, {"", ""}},
        CasoPonte{"PonteSemEquipamento", {{"PONTE-A", -1, true}}, false,
                  {"Teste: Falha de Conexão 1.", "Padrão: KM4100T 000222 v.1.23"}, {"", ""}}),
    [](const auto& i) { return std::string(i.param.nome); });

// An exception answer is a failed command, logged with the error label; the set-serial
// write reconnects only after its OK.
TEST_F(CalibradorLink, ExcecaoEhErroENaoReconecta)
{
    ciclo->tick();
    ASSERT_TRUE(ciclo->conectado());
    devs[0].falhas.excecaoFabricante = 2;
    devs[0].falhas.vezes = 1;
    ASSERT_TRUE(ciclo->aceitaSerie(QStringLiteral("4321")));
    ciclo->tick();
    EXPECT_FALSE(ciclo->reconexaoPedida());
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.at(0).contains(QStringLiteral("CMD - ERROR F6 Ender:9005"))) << log.at(0).toStdString();
    EXPECT_FALSE(log.at(0).contains(QStringLiteral("DATAr")));

    ASSERT_TRUE(ciclo->aceitaSerie(QStringLiteral("4321")));
    ciclo->tick();
    EXPECT_EQ(devs[0].holding.value(9005), 4321);
    EXPECT_TRUE(ciclo->reconexaoPedida());
    EXPECT_TRUE(devs[1].escritas.isEmpty());
    // The day's calibrator log holds both entries.
    QFile f(ArquivoMLog(link(), QDate::currentDate(), true));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray conteudo = f.readAll();
    EXPECT_TRUE(conteudo.contains("CMD - ERROR F6 Ender:9005"));
    EXPECT_TRUE(conteudo.contains("CMD - INFO  F6 Ender:9005"));
}

// An answer that is not the 50 bytes of registers 1 to 25 blanks the rows and skips the
// comparison.
TEST_F(CalibradorLink, RespostaCurtaNaoEhMedicao)
{
    ciclo->tick();
    ASSERT_TRUE(ciclo->conectado());
    devs[1].falhas.registroAMenos = true;
    ciclo->tick();
    EXPECT_TRUE(ciclo->medicoes[0].has_value());
    EXPECT_FALSE(ciclo->medicoes[1].has_value());
    EXPECT_FALSE(ciclo->comparacao.has_value());
}

// A single-phase device under test (DET_EQUIP.FASE 1) is compared on phase R only.
TEST_F(CalibradorLink, MonofasicoComparaSoAFaseR)
{
    devs[0].modelo = QStringLiteral("KM7300C");
    ciclo->tick();
    ASSERT_TRUE(ciclo->conectado());
    EXPECT_FALSE(ciclo->enlace[0].trifasico);
    EXPECT_TRUE(ciclo->enlace[1].trifasico);
    ciclo->tick();
    ASSERT_TRUE(ciclo->comparacao);
    EXPECT_TRUE((*ciclo->comparacao)[0].valida);
    EXPECT_FALSE((*ciclo->comparacao)[1].valida);
    EXPECT_FALSE((*ciclo->comparacao)[2].valida);
}

// Identification texts that are not plain model codes and serials never reach a query:
// the device is not taken as connected.
TEST_F(CalibradorLink, IdentificacaoEstranhaRecusada)
{
    devs[0].modelo = QStringLiteral("KM'1 OR");
    ciclo->tick();
    EXPECT_FALSE(ciclo->conectado());
    EXPECT_EQ(ciclo->lbIdentifica[0], QStringLiteral("Teste: Falha de Conexão 1."));
    ciclo->tick();
    EXPECT_EQ(ciclo->lampada(), CicloCalibrador::Lampada::Vermelha);
}

// The device under test's clock at connection: 100 s off passes, 101 s asks once, and a
// Yes sets it to the computer's time, field by field, day 1 first, and reads it back once.
struct CasoRelogio {
    int desvioS;
    Dialogos::Resposta resposta;  // Nenhuma: no question expected
    bool acertado;
};

class RelogioCalibrador : public CalibradorLink, public ::testing::WithParamInterface<CasoRelogio> {};

TEST_P(RelogioCalibrador, PerguntaSoAcimaDe100s)
{
    const CasoRelogio c = GetParam();
    // Both clocks run on: a slow machine between setting and reading them moves neither
    // apart. The device is set 0.3 s to the safe side of the limit, so the whole seconds
    // the two clocks show still differ by the case's deviation on either side of a tick.
    const QDateTime pc = QDateTime::currentDateTime();
    const qint64 lado = c.resposta == Dialogos::Nenhuma ? 300 : -300;
    devs[0].defineRelogio(pc.addMSecs(-1000LL * c.desvioS + lado));
    if (c.resposta != Dialogos::Nenhuma)
        dialogos.responde(c.resposta);
    // What the device under test is asked, in order: function and first register.
    QList<QPair<int, int>> pedidos;
    devs[0].extensao = [&](const QByteArray& pdu) -> std::optional<QByteArray> {
        const int inicio = pdu.size() >= 4 ? (quint8(pdu.at(2)) << 8) | quint8(pdu.at(3)) : 0;
        pedidos.append({quint8(pdu.at(1)), inicio});
        return std::nullopt;
    };
    ciclo->tick();
    devs[0].extensao = nullptr;
    ASSERT_TRUE(ciclo->conectado());
    int perguntas = 0;
    for (const auto& m : dialogos.mostradas())
        perguntas += m.texto.contains(TextoRes(1580));
    EXPECT_EQ(perguntas, c.resposta == Dialogos::Nenhuma ? 0 : 1);
    EXPECT_EQ(std::abs(devs[0].relogio().secsTo(QDateTime::currentDateTime())) <= 5, c.acertado || c.desvioS <= 5);
    const qsizetype leitura = pedidos.indexOf(QPair<int, int>{3, 22});
    ASSERT_GE(leitura, 0);
    QList<QPair<int, int>> esperados{{3, 22}};
    if (c.acertado)
        esperados += {{6, 22}, {6, 24}, {6, 23}, {6, 22}, {6, 25}, {6, 26}, {6, 27}, {3, 22}};
    EXPECT_EQ(pedidos.mid(leitura), esperados);
    EXPECT_EQ(pedidos.first(), (QPair<int, int>{17, 0}));
    EXPECT_EQ(pedidos.count(QPair<int, int>{17, 0}), 1);
}

INSTANTIATE_TEST_SUITE_P(Desvios, RelogioCalibrador,
                         ::testing::Values(CasoRelogio{100, Dialogos::Nenhuma, false},
                                           CasoRelogio{101, Dialogos::Nao, false},
                                           CasoRelogio{3600, Dialogos::Sim, true}));

// A device under test that answers later than the calibrator waits for it (1.5 and 2.5
// times its second): reads of one shape at the next addresses each get their own registers;
// at 2.5 a copy of an earlier read's answer may stand on the line when a read's own comes,
// and that read fails (no answer, or late) rather than guess.
class CalibradorAtrasado : public CalibradorLink, public ::testing::WithParamInterface<double> {};

TEST_P(CalibradorAtrasado, CadaLeituraRecebeOsSeusRegistros)
{
    constexpr double kEsperaMs = 1000;
    for (int r = 0; r < 100; ++r)
        devs[0].holding[r] = quint16(0x1000 + r);
    devs[0].falhas.atrasoMs = int(std::lround(GetParam() * kEsperaMs));
    EnlaceCalibrador& teste = ciclo->enlace[0];
    ASSERT_TRUE(teste.abre(pares[0]->lado(0)));
    for (int inicio : {1, 3, 5}) {
        SCOPED_TRACE(inicio);
        const RespostaModBus r = teste.comando(3, inicio, 2);
        if (GetParam() > 2 && r.estado != RespostaModBus::Dados) {
            EXPECT_TRUE(r.codigoErro == int(kErroSemResposta) || r.codigoErro == int(kErroRespostaAtrasada)) << r.codigoErro;
            continue;
        }
        ASSERT_EQ(r.estado, RespostaModBus::Dados) << r.codigoErro;
        QByteArray esperado;
        for (int reg : {inicio, inicio + 1})
            esperado += char(0x10) + QByteArray(1, char(reg));
        EXPECT_EQ(r.dados.toHex(' ').toStdString(), esperado.toHex(' ').toStdString());
    }
}

INSTANTIATE_TEST_SUITE_P(Atrasos, CalibradorAtrasado, ::testing::Values(1.5, 2.5),
                         [](const auto& i) { return i.param == 1.5 ? std::string("1_5") : std::string("2_5"); });

struct CasoSerie {
    const char* resposta;
    bool aceita;
};

class SerieCalibrador : public ::testing::TestWithParam<CasoSerie> {};

TEST_P(SerieCalibrador, SoNumerosCurtosDiferentesDeZero)
{
    DialogosRoteiro d(true);
    d.defineSemRoteiro(Dialogos::Ok);
    DispositivoFalso link;
    CalibradorConectado c(link, link, Relogio::atual(), d, QSqlDatabase(), [](int) { return QString(); });
    c.defineConectado(true);
    EXPECT_EQ(c.aceitaSerie(QLatin1String(GetParam().resposta)), GetParam().aceita);
    EXPECT_EQ(c.iComando(), GetParam().aceita ? int(CicloCalibrador::DefineSerie) : int(CicloCalibrador::Nenhum));
}

INSTANTIATE_TEST_SUITE_P(Respostas, SerieCalibrador,
                         ::testing::Values(CasoSerie{"0", false}, CasoSerie{"12345", false}, CasoSerie{"12a", false},
                                           CasoSerie{"4321", true}, CasoSerie{"7", true}));

// "&Fechar" while a tick runs (here, as its command's log line is shown): that same tick
// closes both links, says -1 and leaves the program's stop request cleared.
TEST_F(CalibradorLink, FecharDuranteOTickFechaNoMesmoTick)
{
    EXPECT_EQ(ciclo->tick(), CicloCalibrador::kIntervaloMs);
    ASSERT_TRUE(ciclo->conectado());
    ASSERT_TRUE(ciclo->enlace[0].aberto() && ciclo->enlace[1].aberto());
    bool pararNoClique = false;
    ciclo->defineLog([&](const QString&) {
        ciclo->pedeFechar();
        pararNoClique = porta.parar();
    });
    ajustes.leituraInicio = 1, ajustes.leituraQtd = 2;
    ciclo->defineAjustes(ajustes);
    ASSERT_TRUE(ciclo->pedeComando(CicloCalibrador::LeParametros));
    EXPECT_EQ(ciclo->tick(), -1);
    EXPECT_TRUE(pararNoClique);
    EXPECT_FALSE(ciclo->enlace[0].aberto());
    EXPECT_FALSE(ciclo->enlace[1].aberto());
    EXPECT_FALSE(porta.parar());
}

// "&Fechar" while a device is answering, at each stage of the cycle: that tick closes the
// links, and neither device gets another frame.
TEST_F(CalibradorLink, FecharEmCadaEtapaNadaMaisSai)
{
    struct Caso {
        const char* nome;
        bool conectado;  // the stage comes after the connection's tick
        int dispositivo, funcao, inicio;
        int comando;
    };
    const Caso casos[] = {
        {"identificacao_do_teste", false, 0, 17, 0, CicloCalibrador::Nenhum},
        {"escala_do_teste", false, 0, 3, 1, CicloCalibrador::Nenhum},
        {"relogio_do_teste", false, 0, 3, 22, CicloCalibrador::Nenhum},
        {"identificacao_do_padrao", false, 1, 17, 0, CicloCalibrador::Nenhum},
        {"medicao_do_teste", true, 0, 4, 1, CicloCalibrador::Nenhum},
        {"medicao_do_padrao", true, 1, 4, 1, CicloCalibrador::Nenhum},
        {"comando", true, 0, 3, 100, CicloCalibrador::LeParametros},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ciclo.reset();
        criaCiclo();
        if (c.conectado) {
            ASSERT_EQ(ciclo->tick(), CicloCalibrador::kIntervaloMs);
            ASSERT_TRUE(ciclo->conectado());
        }
        if (c.comando != CicloCalibrador::Nenhum) {
            ajustes.leituraInicio = c.inicio, ajustes.leituraQtd = 2;
            ciclo->defineAjustes(ajustes);
            ASSERT_TRUE(ciclo->pedeComando(c.comando));
        }
        int pedidosNoFechar = -1;
        devs[c.dispositivo].extensao = [&](const QByteArray& pdu) -> std::optional<QByteArray> {
            const int funcao = quint8(pdu.at(1));
            const int inicio = pdu.size() >= 4 ? (quint8(pdu.at(2)) << 8) | quint8(pdu.at(3)) : 0;
            if (pedidosNoFechar < 0 && funcao == c.funcao && inicio == c.inicio) {
                ciclo->pedeFechar();
                pedidosNoFechar = devs[0].pedidos + devs[1].pedidos;
            }
            return std::nullopt;
        };
        EXPECT_EQ(ciclo->tick(), -1);
        // A frame already on its way still reaches its device.
        for (QDeadlineTimer d(300); !d.hasExpired(); QThread::msleep(5))
            QCoreApplication::processEvents();
        devs[c.dispositivo].extensao = nullptr;
        ASSERT_GE(pedidosNoFechar, 0) << "the stage was not reached";
        EXPECT_EQ(devs[0].pedidos + devs[1].pedidos, pedidosNoFechar);
        EXPECT_FALSE(ciclo->enlace[0].aberto() || ciclo->enlace[1].aberto());
        EXPECT_FALSE(porta.parar());
    }
}

// Two bank buttons before one tick: only the last reaches the device under test (bank 5
// off: coil 1035); a bank request drops a pending alarm request (coil 1010).
TEST_F(CalibradorLink, UltimoBancoValeEAlarmeCai)
{
    ciclo->tick();  // connects both
    ASSERT_TRUE(ciclo->conectado()) << ciclo->lbIdentifica[0].toStdString();
    ciclo->pedeAlarme(true);
    ciclo->pedeBanco(2, true);
    ciclo->pedeBanco(5, false);
    EXPECT_EQ(ciclo->iComando(), int(CicloCalibrador::Acionamento));
    ciclo->tick();
    EXPECT_EQ(ciclo->iComando(), int(CicloCalibrador::Nenhum));
    ASSERT_EQ(devs[0].escritas.size(), 1);
    EXPECT_EQ(devs[0].escritas.at(0).funcao, 5);
    EXPECT_EQ(devs[0].escritas.at(0).inicio, 1035);
    EXPECT_EQ(devs[0].escritas.at(0).valores, QList<quint16>{0xFF00});
    EXPECT_TRUE(devs[1].escritas.isEmpty());
}

// A new port for the device under test drops a pending command; with the communication off
// the bank buttons ask nothing.
TEST(PedidosCalibrador, TrocaDePortaLargaOComando)
{
    DialogosRoteiro d(true);
    DispositivoFalso link;
    CicloCalibrador c(link, link, Relogio::atual(), d, QSqlDatabase(), [](int) { return QString(); });
    c.pedeAlarme(true);
    c.pedeBanco(5, false);
    EXPECT_EQ(c.iComando(), int(CicloCalibrador::Acionamento));
    c.defineComunicacao(false);
    c.trocaPorta(0);  // drops the pending command
    c.pedeBanco(1, true);
    EXPECT_EQ(c.iComando(), int(CicloCalibrador::Nenhum));
}

}  // namespace
