// The on-line cycle on the real link against the simulated device of each family,
// over ModBus TCP on 127.0.0.1: connection, identification, page 1 and commands.
#include "../devicelink/LinkFixture.h"
#include "PortaLink.h"
#include "CicloOnLine.h"
#include "Dialogos.h"
#include "DialogosRoteiro.h"
#include "Relogio.h"
#include "OnLineSimulado.h"

using namespace OnLine;

namespace {

// One row per device family: the simulated model and values, then the texts page 1 must show for
// them. The texts also pin the number of decimals, which differs between families.
struct CasoFamilia {
    int familia;
    const char* modelo;
    ValoresOnLine valores;
    const char* r1;     // voltage R as shown
    const char* r2;     // current R
    const char* tot4;   // total active power
    const char* r3;     // frequency
    const char* r7;     // active energy ("": not measured)
};

ValoresOnLine Pequenos()
{
    // Family 1's registers hold at most 20 A and 2.54 kW.
    ValoresOnLine v;
    v.v = {127, 127, 127};
    v.i = {2.5, 2.5, 2.5};
    v.p = {0.25, 0.25, 0.25};
    v.q = {0.1, 0.1, 0.1};
    v.s = {0.3, 0.3, 0.3};
    // The totals agree with the phases: 3 * 0.25 = 0.75 kW, and likewise 0.3 kVAr and 0.9 kVA.
    v.pTot = 0.75;
    v.qTot = 0.3;
    v.sTot = 0.9;
    v.freq = 60;
    v.kwh = 1234.5;
    return v;
}

class OnLineDispositivo : public LinkTeste, public ::testing::WithParamInterface<CasoFamilia> {
};

TEST_P(OnLineDispositivo, ConectaIdentificaEMostraAPagina1)
{
    const CasoFamilia& c = GetParam();
    // The simulator is given a pointer to d, and the cycle works through porta, so the declaration
    // order matters: destruction runs in reverse.
    DispositivoSimulado d(c.familia, 1);
    d.modelo = QLatin1String(c.modelo);
    d.defineRelogio(QDateTime::currentDateTime());
    OnLineSimulado sim(d);
    sim.define(c.valores);
    SimuladorTcp tcp(&d, SimuladorTcp::ModbusTcp);
    ASSERT_TRUE(tcp.escuta());

    // The row copies model and serial from the simulated device, so identification meets the
    // device that the row describes. The port is taken from the simulator after it has started
    // listening.
    DadosEquip e;
    e.codigo = 1;
    e.ref = QLatin1String(c.modelo);
    e.serie = d.serie;
    e.meio = QStringLiteral("T");
    e.ender = 1;
    e.ip = QStringLiteral("127.0.0.1");
    e.porta = tcp.porta();
    e.tipoEquip = c.familia;
    e.relogio = true;
    e.fase = 3;
    e.consumos = true;
    DialogosRoteiro dialogos(true);
    // The answer for a question no script foresees; the test later demands that no dialog was
    // shown at all.
    dialogos.defineSemRoteiro(Dialogos::Nao);
    PortaLink porta(link_, &janela);
    // The same porta fills two parameters. The lookup returns e whatever it is asked for and holds
    // it by reference, so e must outlive the cycle.
    CicloOnLine ciclo(porta, porta, Relogio::atual(), dialogos,
                      [&e](const QString&, const QString&) { return std::optional<DadosEquip>(e); }, &janela,
                      BancoOnLine{.carregaPonteiras = [](const QString&, const QString&) {
                          Ponteiras p;
                          p.multiplicadores = {200};  // the probe table: index 0 is the 200 A probe
                          return p;
                      }});
    ciclo.pedeComunicacao(true);
    ciclo.seleciona(e.serie, e.ref);
    EXPECT_EQ(ciclo.tick(), 1400);
    // A failed identification would have told so and switched communication off.
    ASSERT_TRUE(ciclo.comunicacao()) << "identification failed";
    ciclo.tick();
    EXPECT_TRUE(dialogos.mostradas().isEmpty()) << dialogos.mostradas().value(0).texto.toStdString();
    const Grandezas& g = ciclo.grandezas();
    // Stops here if no frame was decoded, so that a silent link is not reported as a row of wrong
    // texts.
    ASSERT_NE(g.campo(QStringLiteral("R1")).estado, Campo::Intocado) << "no frame decoded";
    EXPECT_EQ(g.campo(QStringLiteral("R1")).texto(), QLatin1String(c.r1));
    EXPECT_EQ(g.campo(QStringLiteral("R2")).texto(), QLatin1String(c.r2));
    EXPECT_EQ(g.campo(QStringLiteral("TOT4")).texto(), QLatin1String(c.tot4));
    EXPECT_EQ(g.campo(QStringLiteral("R3")).texto(), QLatin1String(c.r3));
    EXPECT_EQ(g.campo(QStringLiteral("R7")).texto(), QLatin1String(c.r7));
}

// Families 0 and 3 run with the default values, 1 and 2 with the smaller ones. The same active
// power shows as 26.4 in family 0 and as 26.400 in family 3.
INSTANTIATE_TEST_SUITE_P(
    Familias, OnLineDispositivo,
    ::testing::Values(CasoFamilia{0, "KM8200R", ValoresOnLine(), "220.0", "50.00", "26.4", "60.0", "40000.0"},
                      CasoFamilia{1, "KM1100M", Pequenos(), "127.0", "2.50", "0.750", "60.0", "1234.500"},
                      CasoFamilia{2, "KM2200N", Pequenos(), "127.0", "2.50", "0.750", "60.0", "1234.500"},
                      CasoFamilia{3, "KM3300P", ValoresOnLine(), "220.0", "50.00", "26.400", "60.0", ""}));

// Takes a family 0 device through occurrences, bank commands and bank settings. After a command it
// checks both the simulator's state and what the cycle read back.
TEST_F(LinkTeste, OnLineComandosVoltamNaLeitura)
{
    DispositivoSimulado d(0, 1);
    d.modelo = QStringLiteral("KM8200R");
    d.defineRelogio(QDateTime::currentDateTime());
    OnLineSimulado sim(d);
    sim.define(ValoresOnLine());
    sim.numBancos = 4;
    sim.acionamentos = {5, 6, 7, 8};
    sim.tempos = {50, 60, 70, 80};
    // 30 is more than one chunk of 25, so the full list needs a second read for the last 5.
    for (int i = 0; i < 30; ++i)
        sim.ocorrencias.append(i + 1);
    SimuladorTcp tcp(&d, SimuladorTcp::RtuTcp);
    ASSERT_TRUE(tcp.escuta());
    DadosEquip e;
    e.codigo = 1;
    e.ref = d.modelo;
    e.serie = d.serie;
    e.meio = QStringLiteral("T");
    e.ender = 1;
    e.ip = QStringLiteral("127.0.0.1");
    e.porta = tcp.porta();
    e.saidas = 4;
    e.fase = 3;
    DialogosRoteiro dialogos(true);
    // Unscripted questions are answered yes, so that a confirmation would not hold up a command.
    dialogos.defineSemRoteiro(Dialogos::Sim);
    PortaLink porta(link_, &janela);
    CicloOnLine ciclo(porta, porta, Relogio::atual(), dialogos,
                      [&e](const QString&, const QString&) { return std::optional<DadosEquip>(e); }, &janela,
                      BancoOnLine{.carregaPonteiras = [](const QString&, const QString&) {
                          Ponteiras p;
                          p.multiplicadores = {200};  // the probe table: index 0 is the 200 A probe
                          return p;
                      }});
    // Sends the cycle's messages to the link's log, where the command lines are counted at the
    // end.
    ciclo.defineRegistro([&porta](const QString& t) { porta.registraLog(t); });
    ciclo.pedeComunicacao(true);
    ciclo.seleciona(e.serie, e.ref);
    // The simulator speaks RTU over TCP here, so the link is switched to it before the first tick.
    defineTcpDireto(link(), true);
    ciclo.tick();
    ASSERT_TRUE(ciclo.comunicacao()) << "identification failed";
    defineTcpDireto(link(), true);  // RTU frames over TCP: occurrences in chunks of 25
    ciclo.pedePagina(5);
    ciclo.tick();
    EXPECT_EQ(ciclo.CodOcorrencia().size(), 30);
    EXPECT_EQ(ciclo.CodOcorrencia().last(), QStringLiteral("30"));
    ciclo.pedePagina(1);
    ciclo.tick();
    ASSERT_EQ(ciclo.NumBancos(), 4);
    // The request waits for the next tick, which sends it and brings the new state back into
    // botSDTag.
    ASSERT_TRUE(ciclo.pedeBanco(2));
    ciclo.tick();
    EXPECT_TRUE(sim.bancos[2]);
    EXPECT_EQ(ciclo.botSDTag()[2], QStringLiteral("1"));
    // Taken once: the next tick sends nothing more.
    const qsizetype comandos = sim.comandos.size();
    ciclo.tick();
    EXPECT_EQ(sim.comandos.size(), comandos);
    // The same call now turns the bank off: a request means a change from the current state, not a
    // fixed on.
    ASSERT_TRUE(ciclo.pedeBanco(2));
    ciclo.tick();
    EXPECT_FALSE(sim.bancos[2]);
    EXPECT_EQ(ciclo.botSDTag()[2], QStringLiteral("0"));
    ciclo.pedePagina(6);
    ciclo.tick();
    EXPECT_EQ(ciclo.AcionamentosBanco(), (QList<qint64>{5, 6, 7, 8}));
    EXPECT_EQ(ciclo.TempoBanco(), (QList<qint64>{50, 60, 70, 80}));
    // Every command is in the communication log with its result.
    int linhas = 0;
    for (const QString& l : linhasLog())
        linhas += l.contains(QStringLiteral("ON-LINE BANCO 2")) && l.contains(QStringLiteral("OK"));
    // One line for switching on and one for switching off; the idle tick between them adds none.
    EXPECT_EQ(linhas, 2);
}

}  // namespace
