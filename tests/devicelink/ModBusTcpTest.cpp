// The ModBus master against the simulator over 127.0.0.1: ModBus TCP and RTU over TCP,
// every function, the answer faults and the connection faults.
#include "LinkFixture.h"
#include "MemoriaSimulada.h"
#include "PortaRecusada.h"
#include "Textos.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

namespace {

// A real link sends requests through a local socket to a simulator whose device can be told to
// fail, and the tests check the result, error code, log, timing and number of connections. The
// fixture below runs its tests once per framing, true meaning RTU over TCP and false ModBus TCP;
// the fault suite pairs framings with a table of faults, and the last group builds its own
// simulator in each test. In all of them the simulator must be listening before the link is
// pointed at it, because the port is known only then. Faults are set on the device before the
// request they are meant to spoil.
class LinkModBusTcp : public LinkTeste, public ::testing::WithParamInterface<bool> {
protected:
    // The base fixture creates the link, so it runs first. Family 0 is then chosen in the settings
    // to match the simulated device.
    void SetUp() override
    {
        LinkTeste::SetUp();
        sim = std::make_unique<SimuladorTcp>(&dev, GetParam() ? SimuladorTcp::RtuTcp : SimuladorTcp::ModbusTcp);
        ASSERT_TRUE(sim->escuta());
        usaTcp(link(), *sim, GetParam());
        mudaSelecao(link(), [&](SelecaoLink& s) { s.tipoEquip = 0; });
    }
    // The simulator keeps working with this device through a pointer, so the device is declared
    // first and destroyed last.
    DispositivoSimulado dev{0, 1};
    std::unique_ptr<SimuladorTcp> sim;
};

TEST_P(LinkModBusTcp, FuncoesDeLeituraEEscrita)
{
    dev.holding[100] = 0x1234;
    dev.holding[101] = 0xABCD;
    dev.input[7] = 0x0042;
    dev.coils[3] = true;
    auto r = pede(1, 3, 100, 2);
    EXPECT_EQ(r.estado, RespostaModBus::Dados);
    EXPECT_EQ(r.dados, hex("12 34 AB CD"));
    EXPECT_EQ(pede(1, 4, 7, 1).dados, hex("00 42"));
    // Coils are packed from the lowest bit: coil 3 of the eight read gives 08.
    EXPECT_EQ(pede(1, 1, 0, 8).dados, hex("08"));
    EXPECT_EQ(pede(1, 5, 9, 0, {0xFF00}).texto(), "OK");
    EXPECT_TRUE(dev.coils.value(9));
    EXPECT_EQ(pede(1, 6, 200, 0, {77}).texto(), "OK");
    EXPECT_EQ(pede(1, 16, 300, 3, {1, 2, 3}).texto(), "OK");
    EXPECT_EQ(dev.holding.value(302), 3);
    // Over TCP function 16 always carries the byte count, even for family 0.
    EXPECT_EQ(dev.recebidos.last(), hex("01 10 01 2C 00 03 06 00 01 00 02 00 03"));
    r = pede(1, 17, 0, 0);
    EXPECT_TRUE(r.dados.startsWith("KM4300T  1.23 123456"));
    EXPECT_EQ(r.codigoErro, 0);
    EXPECT_EQ(sim->conexoes(), 1);  // the socket is reused
}

// A seven-record block of a banked ring over the wire: the bank chosen by function 6,
// the read running past the ring's end into its start, a refused bank as an exception.
TEST_P(LinkModBusTcp, BlocoDaMemoriaComVoltaEBanco)
{
    MemoriaSimulada mem(dev);
    // The last offset is 9, so each of the two banks holds ten records; sixteen records leave six
    // in bank 1.
    mem.defineMedidas(0, 9, 2);
    GeradorMedidas g(3, QDateTime(QDate(2024, 3, 15), QTime(0, 0)));
    mem.gravaMedidas(g, 16);  // bank 0 full, bank 1 holds 0 … 5
    // Register 13 is the write pointer inside the current bank, 20 the bank being written and 21
    // the bank that reads come from.
    EXPECT_EQ(pede(1, 3, 13, 1).dados, hex("00 06"));
    EXPECT_EQ(pede(1, 3, 20, 1).dados, hex("00 01"));
    EXPECT_EQ(pede(1, 6, 21, 0, {0}).texto(), "OK");
    QByteArray esperado;
    for (int a : {6, 7, 8, 9, 0, 1, 2})
        esperado += mem.registro(AreaMemoria::Medidas, a, 0);
    // Seven records of 16 registers are 112. From record 6 the answer reaches 9 and continues at
    // 0, still in bank 0.
    EXPECT_EQ(pede(1, 4, 6, 112).dados.toHex(' '), esperado.toHex(' '));
    EXPECT_EQ(pede(1, 6, 21, 0, {1}).texto(), "OK");
    EXPECT_EQ(pede(1, 4, 5, 16).dados, mem.registro(AreaMemoria::Medidas, 5, 1));
    // Bank 1 has been written only up to record 5. Bank 0 has data at 6, so an erased answer also
    // shows that the bank changed.
    EXPECT_EQ(pede(1, 4, 6, 16).dados, RegistroSimulado::Apagado());
    const auto r = pede(1, 6, 21, 0, {2});
    EXPECT_EQ(r.estado, RespostaModBus::Excecao);
    EXPECT_EQ(r.codigoExcecao, 3);
    // The refused bank 2 leaves the earlier choice in force.
    EXPECT_EQ(mem.bancoSelecionado(), 1);
}

// The text is the data on success, "-2" for a standard exception and "-1" for other failures. The
// code is the exception's own number, or the link's: 100 for a wrong address or function, 101 for
// a short answer, 102 for a bad CRC and 103 for none.
struct CasoFalha {
    const char* nome;
    FalhasSimulador falha;
    QByteArray texto;
    int codigo;
    const char* linhaLog;  // a line the log must hold ("" none)
};
void PrintTo(const CasoFalha& c, std::ostream* os) { *os << c.nome; }

// The framing is part of the parameter here, so the test body builds the device and simulator
// itself.
class LinkFalhasTcp : public LinkTeste, public ::testing::WithParamInterface<std::tuple<bool, CasoFalha>> {};

TEST_P(LinkFalhasTcp, ResultadoCodigoELog)
{
    const auto& [rtu, c] = GetParam();
    DispositivoSimulado dev(0, 1);
    SimuladorTcp sim(&dev, rtu ? SimuladorTcp::RtuTcp : SimuladorTcp::ModbusTcp);
    ASSERT_TRUE(sim.escuta());
    usaTcp(link(), sim, rtu);
    // The log lines are compared with the real message texts, so the text service must be in place
    // before the request.
    link().servicos.texto = [](int n) { return TextoRes(n); };
    dev.falhas = c.falha;
    const auto r = pede(1, 3, 0, 2);
    EXPECT_EQ(r.texto(), c.texto);
    EXPECT_EQ(r.codigoErro, c.codigo);
    // An empty string means that the case expects no particular log line.
    if (*c.linhaLog) {
        EXPECT_TRUE(linhasLog().contains(QString::fromUtf8(c.linhaLog))) << linhasLog().join('\n').toStdString();
    }
}

// These faults do not depend on the framing. Where the answer is only slow, broken up or followed
// by extra bytes, the four zero data bytes of the two unset registers must still come through. A
// fault without a repeat count applies to every attempt, so retrying does not hide it.
const CasoFalha kFalhasComuns[] = {
    {"excecao_padrao", comFalhas([](auto& x) { x.excecaoPadrao = 2; }), "-2", 2, ""},
    {"excecao_fabricante", comFalhas([](auto& x) { x.excecaoFabricante = 4; }), "-1", 4, ""},
    {"endereco_errado", comFalhas([](auto& x) { x.enderecoErrado = true; }), "-1", 100,
     "Resposta c/ Equip.diferente (01<-02)"},
    {"funcao_errada", comFalhas([](auto& x) { x.funcaoErrada = true; }), "-1", 100,
     "Resposta c/ Função.diferente (03<-10)"},
    {"registro_a_menos", comFalhas([](auto& x) { x.registroAMenos = true; }), "-1", 101, ""},
    {"partida", comFalhas([](auto& x) { x.partidaMs = 30; }), hex("00 00 00 00"), 0, ""},
    {"gotejada", comFalhas([](auto& x) { x.gotejamentoMs = 5; }), hex("00 00 00 00"), 0, ""},
    {"bytes_a_mais", comFalhas([](auto& x) { x.sobra = "\x01\x02\x03"; }), hex("00 00 00 00"), 0, ""},
    {"atraso_dentro_do_prazo", comFalhas([](auto& x) { x.atrasoMs = 300; }), hex("00 00 00 00"), 0, ""},
    // Bytes arrive every time, never a whole answer: no answer after three attempts.
    {"sempre_incompleta", comFalhas([](auto& x) { x.cortaFinal = 1; }), "-1", 103, ""},
};

// Two framings by ten faults give twenty tests. The prefix keeps their names apart, which the test
// library requires.
INSTANTIATE_TEST_SUITE_P(Comuns, LinkFalhasTcp, ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(kFalhasComuns)),
                         [](const auto& i) {
                             return std::string(std::get<0>(i.param) ? "rtu_" : "mbap_") + std::get<1>(i.param).nome;
                         });

// ModBus TCP frames carry no CRC, so this fault exists only for RTU and the suite below fixes the
// framing to true.
const CasoFalha kFalhasRtu[] = {
    {"crc_errado", comFalhas([](auto& x) { x.crcErrado = true; }), "-1", 102, ""},
};
INSTANTIATE_TEST_SUITE_P(SoRtu, LinkFalhasTcp, ::testing::Combine(::testing::Values(true), ::testing::ValuesIn(kFalhasRtu)),
                         [](const auto& i) { return std::string("rtu_") + std::get<1>(i.param).nome; });

TEST_P(LinkModBusTcp, ExcecaoDeEscritaCompletaPeloComprimentoDaExcecao)
{
    // A 5-byte exception answer must complete at once, not wait out the time limit.
    dev.falhas.excecaoPadrao = 3;
    QElapsedTimer t;
    t.start();
    const RespostaModBus r = pede(1, 16, 10, 2, {1, 2});
    EXPECT_EQ(r.texto(), "-2");
    EXPECT_EQ(r.codigoErro, 3);
    // The bound is far below the 3 or 4 s that one attempt may wait, so passing it means the
    // answer was recognised by its length.
    EXPECT_LT(t.elapsed(), 1000);
}

TEST_P(LinkModBusTcp, SilencioEsgotaTresTentativasComCodigo103)
{
    link().servicos.texto = [](int n) { return TextoRes(n); };
    dev.falhas.silencio = true;
    QElapsedTimer t;
    t.start();
    const auto r = pede(1, 3, 0, 1);
    EXPECT_EQ(r.texto(), "-1");
    EXPECT_EQ(r.codigoErro, 103);
    EXPECT_EQ(r.textoErro, "Sem resposta");
    EXPECT_EQ(dev.pedidos, 3);
    // One attempt waits 4 s with RTU framing and 3 s with ModBus TCP. Three silent attempts
    // therefore take about 12 or 9 s; the margins absorb timer granularity and the work between
    // attempts.
    const qint64 limite = GetParam() ? 4000 : 3000;
    EXPECT_GE(t.elapsed(), 3 * limite - 100);
    EXPECT_LT(t.elapsed(), 3 * limite + 2000);
}

TEST_P(LinkModBusTcp, AbortarTerminaDentroDeUmaSondagemSemLinhaRcv)
{
    dev.falhas.silencio = true;
    // The timer fires inside the request, which keeps the event loop running while it waits. From
    // 200 ms the link has until 400 ms to notice.
    QTimer::singleShot(200, [this] { link().defineAbortar(true); });
    QElapsedTimer t;
    t.start();
    const RespostaModBus r = pede(1, 3, 0, 1);
    EXPECT_EQ(r.texto(), "-1");
    EXPECT_LT(t.elapsed(), 400);
    // Giving up on demand is not a communication error, so the code stays 0 although the text is
    // "-1".
    EXPECT_EQ(r.codigoErro, 0);
    for (const QString& l : linhasLog())
        EXPECT_FALSE(l.startsWith("Rcv:")) << l.toStdString();
}

// The log is kept in its folder only: nothing while the folder is missing, and once it is
// made (the link looks at it once a second) the frames of each exchange.
TEST_P(LinkModBusTcp, RegistroComecaQuandoAPastaExiste)
{
    const QString pasta = logs.path() + QStringLiteral("/sub");
    link().servicos.pastaLogs = [pasta] { return pasta; };
    dev.holding[0] = 0x0102;
    EXPECT_EQ(pede(1, 3, 0, 1).dados, hex("01 02"));
    // The link must not create the folder itself; its absence is how logging stays off.
    EXPECT_FALSE(QDir(pasta).exists());
    ASSERT_TRUE(QDir().mkpath(pasta));
    // A little over one second, so that the next periodic look at the folder is due.
    PausaLink(link(), std::chrono::milliseconds(1100));
    EXPECT_EQ(pede(1, 3, 0, 1).dados, hex("01 02"));
    const QStringList linhas = linhasLog();
    // Exactly one frame each way: the exchange made before the folder existed is not written
    // later.
    EXPECT_EQ(linhas.filter(QStringLiteral("Snd: ")).size(), 1) << linhas.join('\n').toStdString();
    EXPECT_EQ(linhas.filter(QStringLiteral("Rcv: ")).size(), 1) << linhas.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Framing, LinkModBusTcp, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? "rtu_sobre_tcp" : "modbus_tcp"; });

// Each test here picks its own framing and device, so nothing is set up beyond the base link.
class LinkModBusTcpSo : public LinkTeste {};

TEST_F(LinkModBusTcpSo, RespostaAtrasadaDeOutraTransacaoEPuladaERegistradaUmaVez)
{
    DispositivoSimulado dev(0, 1);
    SimuladorTcp sim(&dev, SimuladorTcp::ModbusTcp);
    ASSERT_TRUE(sim.escuta());
    usaTcp(link(), sim, false);
    dev.holding[0] = 0x0102;
    dev.falhas.duplicataAtrasada = true;
    dev.falhas.gotejamentoMs = 1;  // the late copy sits in the buffer for many passes
    const auto r = pede(1, 3, 0, 1);
    EXPECT_EQ(r.dados, hex("01 02"));
    // the request's transaction id, as its frame went out
    long id = -1;
    // After the five characters of the prefix come the two id bytes as "XX YY"; without the space
    // they parse as one hexadecimal number. The last frame sent wins.
    for (const QString& l : linhasLog())
        if (l.startsWith(QLatin1String("Snd: ")))
            id = l.mid(5, 5).remove(QLatin1Char(' ')).toLong(nullptr, 16);
    // With no frame found the id is still -1, and 0 would leave no earlier id to compare with.
    ASSERT_GT(id, 0);
    // The id expected comes first and the one received second: the late copy bears the previous
    // transaction's number.
    const QString ti = QStringLiteral("TI Diferente (%1<-%2)").arg(HexZeros(id, 4), HexZeros(id - 1, 4));
    EXPECT_EQ(linhasLog().count(ti), 1);
}

TEST_F(LinkModBusTcpSo, IdDeTransacaoVoltaA1Depois60001)
{
    DispositivoSimulado dev(0, 1);
    SimuladorTcp sim(&dev, SimuladorTcp::ModbusTcp);
    ASSERT_TRUE(sim.escuta());
    usaTcp(link(), sim, false);
    MotorModBus& m = link().Motor(ContextoLink::MotorLink::ModBusTcp);
    // 60000 transactions taken: the next request goes out with id 60001, the one after it
    // with 1
    for (int i = 0; i < 60000; ++i)
        m.reservaTransacao();
    pede(1, 3, 0, 1);
    pede(1, 3, 0, 1);
    QStringList enviados;
    for (const QString& l : linhasLog())
        if (l.startsWith(QLatin1String("Snd: ")))
            enviados << l;
    // 60001 is EA 61. After the id come two zero bytes and the length 6, which counts the unit and
    // the five bytes of the request.
    EXPECT_EQ(enviados, (QStringList{"Snd: EA 61 00 00 00 06 01 03 00 00 00 01",
                                     "Snd: 00 01 00 00 00 06 01 03 00 00 00 01"}));
}

TEST_F(LinkModBusTcpSo, ConexaoRecusadaFalhaLogoComAvisoNoPainel)
{
    // Needed for the panel message to have its text.
    link().servicos.texto = [](int n) { return TextoRes(n); };
    PortaRecusada recusada;
    ASSERT_NE(recusada.porta(), 0);
    usaTcpEm(link(), recusada.porta(), false);
    QElapsedTimer t;
    t.start();
    const RespostaModBus r = pede(1, 3, 0, 1);
    EXPECT_EQ(r.texto(), "-1");
    EXPECT_LT(t.elapsed(), 4000);  // refused at once, then the 2 s pause
    EXPECT_EQ(janela.Painel(PainelLink::Stat), " Não foi possível alcançar IP 127.0.0.1");
    EXPECT_EQ(bips, 1);
    // A connection that could not be made reports no error code, unlike silence on an open one,
    // which gives 103.
    EXPECT_EQ(r.codigoErro, 0);
    // Quiet: no beep.
    pede(1, 3, 0, 1, {}, true);
    EXPECT_EQ(bips, 1);
}

TEST_F(LinkModBusTcpSo, ConexaoDerrubadaNoPedidoReconectaNaTentativaSeguinte)
{
    DispositivoSimulado dev(0, 1);
    SimuladorTcp sim(&dev, SimuladorTcp::ModbusTcp);
    ASSERT_TRUE(sim.escuta());
    usaTcp(link(), sim, false);
    dev.holding[0] = 7;
    dev.falhas.resetConexao = true;
    // Only the first request loses its connection, so the second attempt can succeed on a new one.
    // The caller sees just the data, and the count of two connections is the only trace.
    dev.falhas.vezes = 1;
    const auto r = pede(1, 3, 0, 1);
    EXPECT_EQ(r.dados, hex("00 07"));
    EXPECT_EQ(sim.conexoes(), 2);
}

TEST_F(LinkModBusTcpSo, PortaAltaConectaESocketOciosoEReaberto)
{
    DispositivoSimulado dev(0, 1);
    SimuladorTcp sim(&dev, SimuladorTcp::ModbusTcp);
    // An ephemeral port is above 32767 on Linux: it must stay a valid port.
    ASSERT_TRUE(sim.escuta());
    // The value must not fit a signed 16-bit number, otherwise the test would not show that high
    // ports work.
    ASSERT_GT(sim.porta(), 32767);
    usaTcp(link(), sim, false);
    qint64 agora = 5000000;
    // The clock is captured by reference, so adding to the variable ages the idle socket at once
    // instead of waiting ten seconds.
    link().servicos.monotonicoMs = [&agora] { return agora; };
    EXPECT_EQ(pede(1, 3, 0, 1).estado, RespostaModBus::Dados);
    agora += 10001;  // more than 10 s without traffic
    EXPECT_EQ(pede(1, 3, 0, 1).estado, RespostaModBus::Dados);
    // The second request found the first socket too old and opened another.
    EXPECT_EQ(sim.conexoes(), 2);
}

// A caller that asks for a framing gets it whatever the settings say (RTU frames through a
// serial-to-Ethernet converter, ModBus TCP to a gateway); after it the settings' framing
// holds again.
TEST_F(LinkModBusTcpSo, EnquadramentoPedidoValeSobreOAjuste)
{
    using E = ModoDoLink::Enquadramento;
    // The simulator of each case speaks the framing expected on the wire, so a frame sent in the
    // other one gets no usable answer.
    struct Caso {
        const char* nome;
        bool ajusteRtu;
        E pedido;
        bool rtu;  // what goes on the wire
    };
    const Caso casos[] = {
        {"rtu_pedido_com_ajuste_modbus_tcp", false, E::Rtu, true},
        {"modbus_tcp_pedido_com_ajuste_rtu", true, E::ModBusTcp, false},
        {"ajuste_rtu", true, E::DoAjuste, true},
        {"ajuste_modbus_tcp", false, E::DoAjuste, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        DispositivoSimulado dev(0, 1);
        dev.holding[0] = 0x0102;
        SimuladorTcp sim(&dev, c.rtu ? SimuladorTcp::RtuTcp : SimuladorTcp::ModbusTcp);
        ASSERT_TRUE(sim.escuta());
        usaTcp(link(), sim, c.ajusteRtu);
        // The log is emptied for each case, so the single frame counted below belongs to it.
        limpaLog();
        {
            // The requested framing lasts as long as this named object. The inner braces end it
            // before the link's engine is checked against the settings.
            const ModoTrocaNoEscopo modo(portaDoLink, {.enquadramento = c.pedido});
            EXPECT_EQ(portaDoLink.troca(PedidoModBus{1, 3, 0, 1, {}}, false).dados, hex("01 02"));
        }
        const QStringList enviados = linhasLog().filter(QStringLiteral("Snd: "));
        ASSERT_EQ(enviados.size(), 1);
        if (c.rtu) {
            EXPECT_EQ(enviados[0], "Snd: 01 03 00 00 00 01 84 0A");
        } else {
            // The start of the frame is the transaction id, which depends on earlier requests, so
            // only the rest is compared.
            EXPECT_TRUE(enviados[0].endsWith("00 00 00 06 01 03 00 00 00 01")) << enviados[0].toStdString();
        }
        EXPECT_EQ(link().motor(), c.ajusteRtu ? ContextoLink::MotorLink::RtuTcp : ContextoLink::MotorLink::ModBusTcp);
        // The simulator goes away with this pass and the next one listens elsewhere, so the socket
        // must not be carried over.
        link().fechaSockets();
    }
}

TEST_F(LinkModBusTcpSo, TransacaoSensivelMascaraValoresNoLog)
{
    DispositivoSimulado dev(0, 1);
    SimuladorTcp sim(&dev, SimuladorTcp::RtuTcp);
    ASSERT_TRUE(sim.escuta());
    usaTcp(link(), sim, true);
    dev.holding[50] = 0x5345;
    // The last argument marks the exchange as sensitive. The device still receives the true
    // values, as the next line checks; only the log is masked.
    EXPECT_EQ(portaDoLink.troca(PedidoModBus{1, 16, 40, 2, {0x4142, 0x4344}}, true).texto(), "OK");
    EXPECT_EQ(dev.holding.value(40), 0x4142);
    EXPECT_EQ(portaDoLink.troca(PedidoModBus{1, 3, 50, 1, {}}, true).dados, hex("53 45"));
    const QString todo = linhasLog().join('\n');
    EXPECT_FALSE(todo.contains("41 42")) << todo.toStdString();
    EXPECT_FALSE(todo.contains("53 45")) << todo.toStdString();
    // Address, function, register 40 (00 28), count and byte count stay readable, and each of the
    // four value bytes becomes two asterisks.
    EXPECT_TRUE(todo.contains("Snd: 01 10 00 28 00 02 04 ** ** ** ** ")) << todo.toStdString();
}

} // namespace
