// The laboratory calibrator against two simulated devices, each on its own pseudo-terminal
// pair: every exchange of a link reaches only that link's device.
#include "Calibrador.h"
#include "BancoTeste.h"
#include "CalibradorSimulado.h"
#include "Dialogos.h"
#include "LinkFixture.h"
#include "Regional.h"
#include "Textos.h"

#include <QDir>

using namespace Programacao;

namespace {

class CalibradorLink : public LinkTeste
{
protected:
    void SetUp() override
    {
        LinkTeste::SetUp();
        ASSERT_TRUE(banco.ok()) << banco.erro().toStdString();
        Link().servicos.texto = [](int n) { return TextoRes(n); };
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
        ciclo = std::make_unique<CicloCalibrador>(banco.db(), dialogos, [this](int n) {
            return n >= 1 && n <= 2 ? pares[n - 1]->lado(0) : QString();
        });
        ciclo->enlace[0].porta = 1;
        ciclo->enlace[1].porta = 2;
        // The same address on both lines: only the port tells the devices apart.
        ciclo->enlace[1].endereco = 1;
        ciclo->bPadraoAtivo = true;
        ciclo->bReconectar = true;
        ciclo->aoLog = [this](const QString& t) { log << t; };
    }
    void TearDown() override
    {
        ciclo.reset();
        LinkTeste::TearDown();
    }
    BancoTeste banco;
    DialogosRoteiro dialogos{true};
    DispositivoSimulado devs[2]{DispositivoSimulado(0, 1), DispositivoSimulado(0, 1)};
    std::unique_ptr<ParPty> pares[2];
    std::unique_ptr<SimuladorSerial> sims[2];
    std::unique_ptr<CicloCalibrador> ciclo;
    QStringList log;
};

TEST_F(CalibradorLink, CadaTrocaChegaSoAoSeuEquipamento)
{
    ciclo->tick();  // connects both
    ASSERT_TRUE(ciclo->bConectado) << ciclo->lbIdentifica[0].toStdString();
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
    ciclo->escritaEndereco = 100, ciclo->valor1 = 1234;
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

// An exception answer is a failed command, logged with the error label; the set-serial
// write reconnects only after its OK.
TEST_F(CalibradorLink, ExcecaoEhErroENaoReconecta)
{
    ciclo->tick();
    ASSERT_TRUE(ciclo->bConectado);
    devs[0].falhas.excecaoFabricante = 2;
    devs[0].falhas.vezes = 1;
    ASSERT_TRUE(ciclo->aceitaSerie(QStringLiteral("4321")));
    ciclo->tick();
    EXPECT_FALSE(ciclo->bReconectar);
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.at(0).contains(QStringLiteral("CMD - ERROR F6 Ender:9005"))) << log.at(0).toStdString();
    EXPECT_FALSE(log.at(0).contains(QStringLiteral("DATAr")));

    ASSERT_TRUE(ciclo->aceitaSerie(QStringLiteral("4321")));
    ciclo->tick();
    EXPECT_EQ(devs[0].holding.value(9005), 4321);
    EXPECT_TRUE(ciclo->bReconectar);
    EXPECT_TRUE(devs[1].escritas.isEmpty());
    // The day's calibrator log holds both entries.
    QFile f(ArquivoMLog(QDate::currentDate(), true));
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
    ASSERT_TRUE(ciclo->bConectado);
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
    ASSERT_TRUE(ciclo->bConectado);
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
    EXPECT_FALSE(ciclo->bConectado);
    EXPECT_EQ(ciclo->lbIdentifica[0], QStringLiteral("Teste: Falha de Conexão 1."));
    ciclo->tick();
    EXPECT_EQ(ciclo->lampada, CicloCalibrador::Lampada::Vermelha);
}

// The device under test's clock at connection: 100 s off passes, 101 s asks once, and a
// Yes sets it to the computer's time.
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
    ciclo->agora = [] { return QDateTime::currentDateTime(); };
    const qint64 lado = c.resposta == Dialogos::Nenhuma ? 300 : -300;
    devs[0].defineRelogio(pc.addMSecs(-1000LL * c.desvioS + lado));
    if (c.resposta != Dialogos::Nenhuma)
        dialogos.responde(c.resposta);
    ciclo->tick();
    ASSERT_TRUE(ciclo->bConectado);
    int perguntas = 0;
    for (const auto& m : dialogos.mostradas())
        perguntas += m.texto.contains(TextoRes(1580));
    EXPECT_EQ(perguntas, c.resposta == Dialogos::Nenhuma ? 0 : 1);
    EXPECT_EQ(std::abs(devs[0].relogio().secsTo(QDateTime::currentDateTime())) <= 5, c.acertado || c.desvioS <= 5);
}

INSTANTIATE_TEST_SUITE_P(Desvios, RelogioCalibrador,
                         ::testing::Values(CasoRelogio{100, Dialogos::Nenhuma, false},
                                           CasoRelogio{101, Dialogos::Nao, false},
                                           CasoRelogio{3600, Dialogos::Sim, true}));

struct CasoSerie {
    const char* resposta;
    bool aceita;
};

class SerieCalibrador : public ::testing::TestWithParam<CasoSerie> {};

TEST_P(SerieCalibrador, SoNumerosCurtosDiferentesDeZero)
{
    DialogosRoteiro d(true);
    d.defineSemRoteiro(Dialogos::Ok);
    CicloCalibrador c(QSqlDatabase(), d, [](int) { return QString(); });
    c.bConectado = true;
    EXPECT_EQ(c.aceitaSerie(QLatin1String(GetParam().resposta)), GetParam().aceita);
    EXPECT_EQ(c.iComando, GetParam().aceita ? int(CicloCalibrador::DefineSerie) : int(CicloCalibrador::Nenhum));
}

INSTANTIATE_TEST_SUITE_P(Respostas, SerieCalibrador,
                         ::testing::Values(CasoSerie{"0", false}, CasoSerie{"12345", false}, CasoSerie{"12a", false},
                                           CasoSerie{"4321", true}, CasoSerie{"7", true}));

// Two bank buttons before one tick: only the last is sent; a bank request drops a pending
// alarm request.
TEST(PedidosCalibrador, UltimoBancoValeEAlarmeCai)
{
    DialogosRoteiro d(true);
    CicloCalibrador c(QSqlDatabase(), d, [](int) { return QString(); });
    c.pedeAlarme(true);
    c.pedeBanco(2, true);
    c.pedeBanco(5, false);
    EXPECT_EQ(c.iComando, int(CicloCalibrador::Acionamento));
    EXPECT_EQ(c.iAlarme, 0);
    EXPECT_EQ(c.iBanco, 5);
    EXPECT_EQ(c.iAcaoBanco, 2);
    c.bComunicacaoAtiva = false;
    c.iComando = CicloCalibrador::Nenhum;
    c.pedeBanco(1, true);
    EXPECT_EQ(c.iComando, int(CicloCalibrador::Nenhum));
}

}  // namespace
