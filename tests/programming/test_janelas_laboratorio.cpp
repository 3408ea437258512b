// The laboratory windows from the main window's menu: the user-output simulator sends its
// frames on a pseudo-terminal, the calibrator connects a simulated device and writes one
// of its registers; both close with their button. Captions in Portuguese and Spanish.
#include "BancoTeste.h"
#include "Banco.h"
#include "CalibradorSimulado.h"
#include "Dialogos.h"
#include "Globais.h"
#include "ContextoLink.h"
#include "Principal.h"
#include "RegistroJanelas.h"
#include "Simuladores.h"
#include "Textos.h"
#include "frmCalibra.h"
#include "frmTestIU.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSerialPort>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

void RegistraJanelasCalibracao();

namespace {

// Runs f on the modal window the menu opens, once it is up.
template <class Janela>
void NaJanelaModal(const std::function<void(Janela*)>& f)
{
    QTimer::singleShot(0, [f] {
        auto* j = qobject_cast<Janela*>(QApplication::activeModalWidget());
        ASSERT_NE(j, nullptr);
        f(j);
    });
}

void EsperaAte(const std::function<bool()>& pronto, int limiteMs)
{
    QElapsedTimer t;
    t.start();
    while (!pronto() && t.elapsed() < limiteMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class JanelasLaboratorio : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CarregaTextos(ArquivosDeTexto());
        dialogos.defineSemRoteiro(Dialogos::Ok);
        // The communication logs of these windows go to a folder of the test's own.
        ASSERT_TRUE(logs.isValid());
        pastaAntes = Link().servicos.pastaLogs;
        Link().servicos.pastaLogs = [this] { return logs.path(); };
        RegistraJanelasCalibracao();
    }
    void TearDown() override
    {
        modGeral::vgLingua = 0;
        Link().servicos.pastaLogs = pastaAntes;
    }
    DialogosRoteiro dialogos{true};
    QTemporaryDir logs;
    std::function<QString()> pastaAntes;
};

TEST_F(JanelasLaboratorio, SimuladorIUPeloMenuEnviaQuadros)
{
    ParPty par;
    ASSERT_TRUE(par.pronto());
    QSerialPort outro;
    outro.setPortName(par.lado(1));
    ASSERT_TRUE(outro.open(QIODevice::ReadWrite));
    frmTestIU::nomePorta() = [&](int n) { return n == 1 ? par.lado(0) : QString(); };

    Principal p;
    p.AplicaEstadoInicial(true, false, false);
    ASSERT_TRUE(p.acao(QStringLiteral("mnuTestIU"))->isEnabled());
    QByteArray recebido;
    QString titulo;
    NaJanelaModal<frmTestIU>([&](frmTestIU* j) {
        titulo = j->windowTitle();
        j->botCmd->click();
        EsperaAte([&] {
            outro.waitForReadyRead(10);
            recebido += outro.readAll();
            return recebido.size() >= 9;
        }, 4000);
        j->botFechar->click();
    });
    p.acao(QStringLiteral("mnuTestIU"))->trigger();  // returns when the window closed
    EXPECT_EQ(titulo, QStringLiteral("Simulador IU"));
    EXPECT_EQ(recebido.left(9).toHex(' '), QByteArray("84 03 04 00 00 00 00 35 fb"));
    EXPECT_FALSE(QDir(logs.path()).entryList({QStringLiteral("*.TXT")}, QDir::Files, QDir::Name).isEmpty());
    frmTestIU::nomePorta() = [](int) { return QString(); };
}

TEST_F(JanelasLaboratorio, CalibradorPeloMenuConectaEEscreve)
{
    BancoTeste banco;
    ASSERT_TRUE(banco.ok()) << banco.erro().toStdString();
    ParPty par;
    ASSERT_TRUE(par.pronto());
    DispositivoSimulado dev(0, 1);
    calibrador::Define(dev, QStringLiteral("KM4100T"), QStringLiteral("000111"));
    SimuladorSerial sim(&dev);
    ASSERT_TRUE(sim.abre(par.lado(1)));
    frmCalibra::nomePorta() = [&](int n) { return n == 1 ? par.lado(0) : QString(); };

    Principal p;
    p.AplicaEstadoInicial(false, true, false);
    ASSERT_TRUE(p.acao(QStringLiteral("mnuCalibra"))->isEnabled());
    QString identificacao, titulo;
    NaJanelaModal<frmCalibra>([&](frmCalibra* j) {
        titulo = j->windowTitle();
        j->cbSerial[0]->setCurrentIndex(0);
        j->cbSerial[0]->activated(0);
        EsperaAte([&] { return j->ciclo().bConectado; }, 5000);
        identificacao = j->lbIdentifica[0]->text();
        j->Upd1[2]->setValue(100);
        j->Upd1[3]->setValue(4321);
        j->botEscrita[0]->click();
        EsperaAte([&] { return dev.holding.value(100) == 4321; }, 5000);
        // The device's measurements reach its grid.
        EsperaAte([&] { return j->tabela1(0).valor(0, QStringLiteral("Tensao")).isValid(); }, 5000);
        EXPECT_DOUBLE_EQ(j->tabela1(0).valor(0, QStringLiteral("Tensao")).toDouble(), 220.0);
        j->botFechar->click();
    });
    p.acao(QStringLiteral("mnuCalibra"))->trigger();
    EXPECT_EQ(titulo, QStringLiteral("Laboratório / Calibrador"));
    EXPECT_EQ(identificacao, QStringLiteral("Teste: KM4100T 000111 v.1.23"));
    EXPECT_EQ(dev.holding.value(100), 4321);
    frmCalibra::nomePorta() = [](int) { return QString(); };
}

TEST_F(JanelasLaboratorio, LegendasEmPortuguesEEspanhol)
{
    struct Caso {
        int lingua;
        const char* calibra;
        const char* iu;
    };
    for (const Caso& c : {Caso{0, "Laboratório / Calibrador", "Simulador IU"},
                          Caso{30000, "Laboratorio / Calibrador", "Simulador IU"}}) {
        modGeral::vgLingua = c.lingua;
        Principal p;
        p.StartCaption();
        EXPECT_EQ(p.acao(QStringLiteral("mnuCalibra"))->text(), QString::fromUtf8(c.calibra));
        frmTestIU iu;
        EXPECT_EQ(iu.windowTitle(), QString::fromUtf8(c.iu));
        EXPECT_EQ(iu.botCmd->text(), TextoRes(21252));
    }
}

}  // namespace
