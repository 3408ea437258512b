// The ModBus master over a pseudo-terminal pair against the simulator: exact frames of
// each family, answer faults, stale input, a closed port and the stop request.
#include "LinkFixture.h"
#include "MemoriaSimulada.h"
#include "PortasSeriais.h"
#include "Textos.h"

#include <QElapsedTimer>
#include "Filhos.h"

#include <QProcess>
#include <QSerialPort>
#include <QTimer>
#include <termios.h>

namespace {

// The port number 1 of the link is the master's end of the pair.
struct PortasPty : CatalogoPortas {
    QString caminho;
    // COM1, a USB adapter: the port a search tries.
    QList<PortaSistema> portas() const override { return {{QStringLiteral("ttyUSB0"), caminho, {}, {}}}; }
};

class LinkSerial : public LinkTeste {
protected:
    void SetUp() override
    {
        LinkTeste::SetUp();
        ASSERT_TRUE(par.pronto());
        auto portas = std::make_shared<PortasPty>();
        portas->caminho = par.lado(0);
        link().servicos.portas = portas;
        link().servicos.texto = [](int n) { return TextoRes(n); };
        ASSERT_TRUE(sim.abre(par.lado(1)));
        defineMeio(link(), QStringLiteral("S"));
        definePortaSerial(link(), 1);
        ASSERT_TRUE(AbrePorta(link()));
    }
    ParPty par;
    DispositivoSimulado dev{0, 1};
    SimuladorSerial sim{&dev};
};

TEST_F(LinkSerial, FuncoesEFormaDoFabricanteDaFuncao16)
{
    dev.holding[0] = 0x0102;
    EXPECT_EQ(pede(1, 3, 0, 1).dados, hex("01 02"));
    EXPECT_TRUE(linhasLog().contains("Snd: 01 03 00 00 00 01 84 0A"));
    EXPECT_TRUE(linhasLog().contains("Rcv: 01 03 02 01 02 38 15"));
    EXPECT_EQ(pede(1, 16, 128, 2, {0x0010, 0x0714}).texto(), "OK");
    EXPECT_EQ(dev.recebidos.last(), hex("01 10 00 80 00 02 00 10 07 14 02"));  // family 0: count after values
    mudaSelecao(link(), [&](SelecaoLink& s) { s.tipoEquip = 2; });
    dev.familia = 2;
    EXPECT_EQ(pede(1, 16, 128, 2, {0x0010, 0x0714}).texto(), "OK");
    EXPECT_EQ(dev.recebidos.last(), hex("01 10 00 80 00 02 04 00 10 07 14"));
    EXPECT_EQ(pede(1, 5, 4, 0, {0xFF00}).texto(), "OK");
    EXPECT_EQ(pede(1, 6, 9, 0, {3}).texto(), "OK");
    EXPECT_EQ(pede(1, 1, 4, 1).dados, hex("01"));
    // The second write's echo has the bytes of the first's (same address, same count): on a
    // line that never replayed they could be the first's again, so the second is asked once
    // more and takes them when they come alone again (an answer counts once, when taken).
    EXPECT_EQ(link().contTx(), 7);
    EXPECT_EQ(link().contRx(), 6);
}

struct CasoSerial {
    const char* nome;
    FalhasSimulador falha;
    QByteArray texto;
    int codigo;
    int pedidos;           // requests the device saw
    const char* linhaLog;  // a line the log must hold ("" none)
};
void PrintTo(const CasoSerial& c, std::ostream* os) { *os << c.nome; }

class LinkFalhasSerial : public LinkSerial, public ::testing::WithParamInterface<CasoSerial> {};

TEST_P(LinkFalhasSerial, ResultadoCodigoELog)
{
    const CasoSerial& c = GetParam();
    dev.holding[0] = 0x0A0B;
    dev.falhas = c.falha;
    const auto r = pede(1, 3, 0, 1);
    EXPECT_EQ(r.texto(), c.texto);
    EXPECT_EQ(r.codigoErro, c.codigo);
    EXPECT_EQ(dev.pedidos, c.pedidos);
    if (*c.linhaLog) {
        EXPECT_TRUE(linhasLog().contains(QString::fromUtf8(c.linhaLog))) << linhasLog().join('\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Respostas, LinkFalhasSerial,
    ::testing::Values(
        CasoSerial{"excecao_padrao", comFalhas([](auto& x) { x.excecaoPadrao = 2; }), "-2", 2, 1,
                   "Rcv: 01 83 02 C0 F1"},
        CasoSerial{"excecao_fabricante", comFalhas([](auto& x) { x.excecaoFabricante = 2; }), "-1", 2, 1, ""},
        CasoSerial{"crc_errado", comFalhas([](auto& x) { x.crcErrado = true; }), "-1", 102, 3, ""},
        CasoSerial{"crc_errado_uma_vez", comFalhas([](auto& x) { x.crcErrado = true; x.vezes = 1; }), hex("0A 0B"),
                   0, 2, ""},
        CasoSerial{"endereco_errado", comFalhas([](auto& x) { x.enderecoErrado = true; }), "-1", 100, 3,
                   "Resposta c/ Equip.diferente (01<-02)"},
        CasoSerial{"funcao_errada", comFalhas([](auto& x) { x.funcaoErrada = true; }), "-1", 100, 3,
                   "Resposta c/ Função.diferente (03<-10)"},
        CasoSerial{"registro_a_menos", comFalhas([](auto& x) { x.registroAMenos = true; }), "-1", 101, 3, ""},
        CasoSerial{"silencio", comFalhas([](auto& x) { x.silencio = true; }), "-1", 103, 3, "Sem resposta"},
        CasoSerial{"partida", comFalhas([](auto& x) { x.partidaMs = 40; }), hex("0A 0B"), 0, 1, ""},
        CasoSerial{"gotejada", comFalhas([](auto& x) { x.gotejamentoMs = 3; }), hex("0A 0B"), 0, 1, ""},
        CasoSerial{"bytes_a_mais", comFalhas([](auto& x) { x.sobra = "\xAA\xBB"; }), hex("0A 0B"), 0, 1, ""},
        // Some bytes every time, never a whole answer: the answer was cut, not missing.
        CasoSerial{"sempre_incompleta", comFalhas([](auto& x) { x.cortaFinal = 2; }), "-1", int(kErroRespostaCortada), 3,
                   "Resposta incompleta"},
        CasoSerial{"atraso_alem_do_prazo", comFalhas([](auto& x) { x.atrasoMs = 2500; x.vezes = 1; }),
                   hex("0A 0B"), 0, 2, ""}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST_F(LinkSerial, CrcErradoRegistraCalculadoERecebido)
{
    dev.holding[0] = 0x0A0B;
    dev.falhas.crcErrado = true;
    dev.falhas.vezes = 1;
    pede(1, 3, 0, 1);
    const QByteArray bom = MontaRtu(hex("01 03 02 0A 0B"));
    const QString linha = QStringLiteral("Resposta c/ CRC.diferente (%1<-%2%3)")
                              .arg(ConvHLinha(bom.right(2)).remove(' '), HexZeros(quint8(bom[5]), 2),
                                   HexZeros(quint8(bom[6]) ^ 0x5A, 2));
    EXPECT_TRUE(linhasLog().contains(linha)) << linhasLog().join('\n').toStdString();
}

TEST_F(LinkSerial, EntradaVelhaNaPortaEDescartadaAntesDoPedido)
{
    dev.holding[0] = 0x0001;
    dev.holding[1] = 0x0002;
    // The answer to a request given up early arrives while nobody waits for it...
    dev.falhas.atrasoMs = 300;
    dev.falhas.vezes = 1;
    QTimer::singleShot(150, [this] { link().defineAbortar(true); });
    EXPECT_EQ(pede(1, 3, 0, 1).texto(), "-1");
    link().defineAbortar(false);
    PausaLink(link(), std::chrono::milliseconds(400));
    // ...and must not be taken for the answer of the next request.
    EXPECT_EQ(pede(1, 3, 1, 1).dados, hex("00 02"));
}

TEST_F(LinkSerial, PortaFechadaNaoEnviaECadaTentativaDa103)
{
    FechaPorta(link());
    QElapsedTimer t;
    t.start();
    const RespostaModBus r = pede(1, 3, 0, 1);
    EXPECT_EQ(r.texto(), "-1");
    EXPECT_EQ(r.codigoErro, 103);
    EXPECT_EQ(dev.pedidos, 0);
    EXPECT_GE(t.elapsed(), 3 * 2000);
}

TEST_F(LinkSerial, AbortarDuranteEsperaEFecharAJanelaNaoDeixaPortaAberta)
{
    dev.falhas.silencio = true;
    // The window's close runs inside the exchange's event loop.
    QTimer::singleShot(300, [this] {
        link().defineAbortar(true);
        FechaPorta(link());
    });
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(pede(1, 3, 0, 1).texto(), "-1");
    EXPECT_LT(t.elapsed(), 500);
    EXPECT_FALSE(link().Serial().aberto());
}

TEST_F(LinkSerial, ProcuraSemPontesAchaAPortaEConecta)
{
    FechaPorta(link());
    definePortaSerial(link(), -1);
    mudaSelecao(link(), [&](SelecaoLink& s) {
        s.ref = "KM4300T";
        s.serie = "123456";
    });
    // The port searched is shown with the device behind its number.
    ASSERT_TRUE(Conectar(link(), &janela, true));
    EXPECT_EQ(link().portaSerial(), 1);
    EXPECT_FALSE(link().usaPonte());
    EXPECT_TRUE(janela.historico(PainelLink::Stat).contains("Procurando Comm... COM1 \u2014 " + par.lado(0)))
        << janela.historico(PainelLink::Stat).join(" | ").toStdString();
    EXPECT_EQ(link().versao(), "1.23");
    EXPECT_TRUE(mensagens.isEmpty());
}

TEST_F(LinkSerial, FamiliasUmEDoisUsamDoisBitsDeParadaEAsOutrasUm)
{
    // A pty carries no timing: the stop bits are read back from the line settings the
    // port was given, after each transaction, in the order 1, 2, 1 that a change needs.
    auto* porta = link().Serial().findChild<QSerialPort*>();
    ASSERT_TRUE(porta);
    for (int familia : {0, 1, 3, 2, 0}) {
        mudaSelecao(link(), [&](SelecaoLink& s) { s.tipoEquip = familia; });
        dev.familia = familia;
        EXPECT_FALSE(pede(1, 3, 0, 1).falhou()) << familia;
        termios t{};
        ASSERT_EQ(tcgetattr(int(porta->handle()), &t), 0);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, familia == 1 || familia == 2) << familia;
    }
}

// Noise on the line before a request: the device drops it, as a real one does, and
// answers this request and the next.
struct CasoRuido {
    const char* nome;
    const char* bytes;  // hex
    int pausaMs;        // quiet on the line before the request
};
void PrintTo(const CasoRuido& c, std::ostream* os) { *os << c.nome; }

class LinkRuidoSerial : public LinkSerial, public ::testing::WithParamInterface<CasoRuido> {};

TEST_P(LinkRuidoSerial, SimuladorSeRessincroniza)
{
    dev.holding[3] = 0x0102;
    ASSERT_TRUE(link().Serial().envia(hex(GetParam().bytes)));
    PausaLink(link(), std::chrono::milliseconds(GetParam().pausaMs));
    for (int i = 0; i < 2; ++i) {
        const RespostaModBus r = pede(1, 3, 3, 1);
        EXPECT_EQ(r.dados, hex("01 02")) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ruidos, LinkRuidoSerial,
    ::testing::Values(CasoRuido{"um_byte", "AA", 0}, CasoRuido{"cabecalho_de_escrita", "01 10", 0},
                      CasoRuido{"meio_pedido_e_silencio", "01 03 00", 200},
                      CasoRuido{"rajada", "FF 00 FF 10 01 10 00 00 7F FF", 0}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST_F(LinkSerial, ProgramaSimuladorRespondeComoABiblioteca)
{
    sim.fecha();
    QProcess programa;
    MorreComOTeste(programa);
    programa.start(QStringLiteral(QUELMAR_SIMULADOR), {"--serial", par.lado(1), "--familia", "0", "--serie", "654321"});
    ASSERT_TRUE(programa.waitForStarted(5000));
    RespostaModBus r;
    for (int i = 0; i < 20 && (r = pede(1, 17, 0, 0)).falhou(); ++i)
        ;  // the program may still be opening its port
    EXPECT_TRUE(r.dados.startsWith("KM4300T  1.23 654321")) << r.dados.toStdString();
    programa.terminate();
    programa.waitForFinished(3000);
}

// The program's seeded memory equals the library's for the same seed and geometry.
TEST_F(LinkSerial, ProgramaSimuladorTemAMesmaMemoria)
{
    sim.fecha();
    DispositivoSimulado outro{0, 1};
    MemoriaSimulada ref(outro);
    ref.defineMedidas(0, 99);
    GeradorMedidas g(5, QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    ref.gravaMedidas(g, 150);
    QProcess programa;
    MorreComOTeste(programa);
    programa.start(QStringLiteral(QUELMAR_SIMULADOR),
                   {"--serial", par.lado(1), "--medidas", "0:99", "--gera", "150", "--semente", "5", "--consumo"});
    ASSERT_TRUE(programa.waitForStarted(5000));
    RespostaModBus r;
    for (int i = 0; i < 20 && (r = pede(1, 3, 13, 1)).falhou(); ++i)
        ;  // the program may still be opening its port
    EXPECT_EQ(r.dados, hex("00 32"));  // 150 records in a ring of 100: the last at 49
    QByteArray esperado;
    for (int a : {98, 99, 0, 1})
        esperado += ref.registro(AreaMemoria::Medidas, a);
    EXPECT_EQ(pede(1, 4, 98, 64).dados.toHex(' '), esperado.toHex(' '));
    EXPECT_EQ(pede(1, 4, 9154, 16).dados, RegistroSimulado::Apagado());
    programa.terminate();
    programa.waitForFinished(3000);
}

TEST_F(LinkSerial, ContadoresRecomecamJuntosDepoisDe9990)
{
    link().Motor(ContextoLink::MotorLink::Serial).defineContadores(9990, 9000);
    pede(1, 3, 0, 1);
    EXPECT_EQ(link().contTx(), 0);
    EXPECT_EQ(link().contRx(), 1);
}

} // namespace
