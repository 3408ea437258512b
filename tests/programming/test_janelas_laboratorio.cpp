// The laboratory windows from the main window's menu: the user-output simulator sends its
// frames on a pseudo-terminal, the calibrator connects a simulated device, shows its
// measurements in its grids and writes one of its registers; both close with their
// button. The "Detectar" buttons choose the port the detection dialog returns, the
// counters and the communication switch of the calibrator, its USB bridge port. Captions
// in Portuguese and Spanish.
#include "BancoTeste.h"
#include "PortaLink.h"
#include "Banco.h"
#include "CalibradorSimulado.h"
#include "ColetorFalso.h"
#include "Dialogos.h"
#include "DialogosRoteiro.h"
#include "Globais.h"
#include "ContextoLink.h"
#include "SLABCP2110b.h"
#include "PortasSeriais.h"
#include "Principal.h"
#include "Quadros.h"
#include "RegistroJanelas.h"
#include "Simuladores.h"
#include "LinkFixture.h"
#include "Textos.h"
#include "frmCalibra.h"
#include "frmTestIU.h"
#include "gGrid.h"

#include <QAction>
#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QStatusBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSerialPort>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QCheckBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

void RegistraJanelasCalibracao(const std::shared_ptr<ContextoLink>& link);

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

// The machine's serial ports as the system would list them: the given devices as the
// built-in ports ttyS0, ttyS1 … (COM1, COM2 …), in that order: the list the windows' link
// finds (installed in the link for each test).
std::shared_ptr<PortasDoTeste>& Maquina()
{
    static std::shared_ptr<PortasDoTeste> m;
    return m;
}
void DefineMaquina(const QList<PortaSistema>& portas)
{
    Maquina()->lista = [portas] { return portas; };
}
void PortasDaMaquina(const QStringList& caminhos)
{
    QList<PortaSistema> r;
    for (int i = 0; i < caminhos.size(); ++i)
        r.append({QStringLiteral("ttyS%1").arg(i), caminhos.at(i), {}});
    DefineMaquina(r);
}

// "COM1 — /dev/pts/3"
QString Rotulo(int numero, const QString& caminho)
{
    return QStringLiteral("COM%1 \u2014 ").arg(numero) + caminho;
}

QStringList Itens(const QComboBox* lista)
{
    QStringList r;
    for (int i = 0; i < lista->count(); ++i)
        r << lista->itemText(i);
    return r;
}

void EsperaAte(const std::function<bool()>& pronto, int limiteMs)
{
    QElapsedTimer t;
    t.start();
    while (!pronto() && t.elapsed() < limiteMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The calibrator's device under test answered its connection: the label names it
// ("Teste: KM4100T 000111 v.1.23").
bool Identificado(const frmCalibra* j) { return j->lbIdentifica[0]->text().contains(QLatin1String(" v.")); }

// The rows a grid of the window shows, each its cells' texts joined by "|", as its view
// paints them.
QStringList LinhasDaGrade(const gGrid* g)
{
    const QAbstractItemModel* m = g->Grid()->model();
    QStringList linhas;
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList celulas;
        for (int c = 0; c < m->columnCount(); ++c)
            celulas << m->index(r, c).data().toString();
        linhas << celulas.join(u'|');
    }
    return linhas;
}

// The lamp beside the counters, as the window colours it.
const QString kLampadaVermelha = QStringLiteral("background: #FF0000");
const QString kLampadaAmarela = QStringLiteral("background: #FFFF00");

// One tick of the calibrator window's timer, now; the timer is left stopped.
void TickDaJanela(frmCalibra* j)
{
    QSignalSpy tick(j->Timer1, &QTimer::timeout);
    j->Timer1->start(0);
    ASSERT_TRUE(tick.wait(5000));
    j->Timer1->stop();
}

void Negrito(QPushButton* b)
{
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
}

// A test database, and a calibrator (KM4100T 000111) answering on a pseudo-terminal that
// the machine lists as its one serial port.
struct CalibradorNaPorta {
    BancoTeste banco;
    ParPty par;
    DispositivoSimulado dev{0, 1};
    SimuladorSerial sim{&dev};
    bool simulando = false;
    CalibradorNaPorta()
    {
        calibrador::Define(dev, QStringLiteral("KM4100T"), QStringLiteral("000111"));
        simulando = par.pronto() && sim.abre(par.lado(1));
        if (simulando)
            PortasDaMaquina({par.lado(0)});
    }
    bool pronta() const { return banco.ok() && simulando; }
};

class JanelasLaboratorio : public ::testing::Test
{
protected:
    // The device link this test's windows get.
    std::shared_ptr<ContextoLink> link_ = std::make_shared<ContextoLink>();
    ContextoLink& link() const { return *link_; }
    void SetUp() override
    {
        CarregaTextos(ArquivosDeTexto());
        dialogos.defineSemRoteiro(Dialogos::Ok);
        // The communication logs of these windows go to a folder of the test's own.
        ASSERT_TRUE(logs.isValid());
        link().servicos.pastaLogs = [this] { return logs.path(); };
        Maquina() = std::make_shared<PortasDoTeste>();
        link().servicos.portas = Maquina();
        RegistraJanelasCalibracao(link_);
    }
    void TearDown() override
    {
        modGeral::vgLingua = 0;
        Maquina().reset();
    }
    DialogosRoteiro dialogos{true};
    QTemporaryDir logs;
};

TEST_F(JanelasLaboratorio, SimuladorIUPeloMenuEnviaQuadros)
{
    ParPty par;
    ASSERT_TRUE(par.pronto());
    QSerialPort outro;
    outro.setPortName(par.lado(1));
    ASSERT_TRUE(outro.open(QIODevice::ReadWrite));
    PortasDaMaquina({par.lado(0)});

    Principal p;
    p.AplicaEstadoInicial(true, false, false);
    ASSERT_TRUE(p.acao(QStringLiteral("mnuTestIU"))->isEnabled());
    QByteArray recebido;
    QString titulo;
    QStringList itens;
    NaJanelaModal<frmTestIU>([&](frmTestIU* j) {
        titulo = j->windowTitle();
        itens = Itens(j->cbSerial);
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
    // Only the machine's one port, with its device; the first is chosen.
    EXPECT_EQ(itens, QStringList{Rotulo(1, par.lado(0))});
}

TEST_F(JanelasLaboratorio, CalibradorPeloMenuConectaEEscreve)
{
    CalibradorNaPorta bancada;
    ASSERT_TRUE(bancada.pronta()) << bancada.banco.erro().toStdString();
    ParPty& par = bancada.par;
    DispositivoSimulado& dev = bancada.dev;

    Principal p;
    p.AplicaEstadoInicial(false, true, false);
    ASSERT_TRUE(p.acao(QStringLiteral("mnuCalibra"))->isEnabled());
    QString identificacao, titulo;
    NaJanelaModal<frmCalibra>([&](frmCalibra* j) {
        titulo = j->windowTitle();
        // The machine's port with its device, then the USB bridge; none chosen yet.
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(Itens(j->cbSerial[i]), (QStringList{Rotulo(1, par.lado(0)), QStringLiteral("USBs485")})) << i;
            EXPECT_EQ(j->cbSerial[i]->currentIndex(), -1) << i;
        }
        // The user picks the first row with the keyboard.
        j->cbSerial[0]->setFocus();
        QTest::keyClick(j->cbSerial[0], Qt::Key_Home);
        EXPECT_EQ(PortaEscolhida(j->cbSerial[0]), 1);
        EsperaAte([&] { return Identificado(j); }, 5000);
        identificacao = j->lbIdentifica[0]->text();
        j->Upd1[2]->setValue(100);
        j->Upd1[3]->setValue(4321);
        j->botEscrita[0]->click();
        EsperaAte([&] { return dev.holding.value(100) == 4321; }, 5000);
        // The device's measurements reach its grids, each phase under its legend; with no
        // standard its grid and the comparison show the legends alone.
        const QStringList medicoes{QStringLiteral("R:|220.0|100.00| +0.849"), QStringLiteral("S:|220.0|100.00| +0.849"),
                                   QStringLiteral("T:|220.0|100.00| +0.849")};
        EsperaAte([&] { return LinhasDaGrade(j->gGrid1[0]) == medicoes; }, 5000);
        EXPECT_EQ(LinhasDaGrade(j->gGrid1[0]), medicoes);
        EXPECT_EQ(LinhasDaGrade(j->gGrid2[0]).value(0), QStringLiteral("R:|0.0|0.0|0.0"));
        EXPECT_EQ(LinhasDaGrade(j->gGrid1[1]),
                  (QStringList{QStringLiteral("R:|||"), QStringLiteral("S:|||"), QStringLiteral("T:|||")}));
        EXPECT_EQ(LinhasDaGrade(j->gGrid1[2]),
                  (QStringList{QStringLiteral("R:||||||"), QStringLiteral("S:||||||"), QStringLiteral("T:||||||")}));
        // Each grid shows its three phases whole in the window as it opened.
        for (int i = 0; i < 3; ++i)
            for (gGrid* g : {j->gGrid1[i], j->gGrid2[i]}) {
                QTableView* t = g->Grid();
                EXPECT_LE(t->rowViewportPosition(2) + t->rowHeight(2), t->viewport()->height())
                    << i << " " << t->viewport()->height();
            }
        j->botFechar->click();
    });
    p.acao(QStringLiteral("mnuCalibra"))->trigger();
    EXPECT_EQ(titulo, QStringLiteral("Laboratório / Calibrador"));
    EXPECT_EQ(identificacao, QStringLiteral("Teste: KM4100T 000111 v.1.23"));
    EXPECT_EQ(dev.holding.value(100), 4321);
}

// Who holds the calibrator's serial port as the window connects.
enum class SeguraCalibrador { Servico, OutroPrograma, ServicoQueAcabou };
struct CasoSeguraCalibrador {
    const char* nome;
    SeguraCalibrador quem;
    int lingua;
};
void PrintTo(const CasoSeguraCalibrador& c, std::ostream* os) { *os << c.nome; }

class CalibradorPortaSegura : public JanelasLaboratorio, public ::testing::WithParamInterface<CasoSeguraCalibrador> {};

// The collector service holds the port the user picks: the window does not open it and
// its label says, in the program's language, that the service is collecting on it;
// nothing reaches the device. Another program's hold is the label's failure as before; a
// lock left by a service that ended is no hold, and the device is identified.
TEST_P(CalibradorPortaSegura, APortaDoServicoNaoAbre)
{
    const CasoSeguraCalibrador& c = GetParam();
    modGeral::vgLingua = c.lingua;
    CalibradorNaPorta bancada;
    ASSERT_TRUE(bancada.pronta()) << bancada.banco.erro().toStdString();
    const QString porta = bancada.par.lado(0);
    std::unique_ptr<ColetorFalso> programa;
    std::shared_ptr<void> trava;
    if (c.quem == SeguraCalibrador::ServicoQueAcabou) {
        trava = ColetorFalso::TravaDeServicoQueAcabou(porta);
        ASSERT_TRUE(trava);
    } else {
        programa = std::make_unique<ColetorFalso>(
            porta, c.quem == SeguraCalibrador::Servico ? QStringLiteral("quelmar-coletor") : QStringLiteral("minicom"));
        ASSERT_TRUE(programa->aberta());
    }
    const QString esperado = c.quem == SeguraCalibrador::Servico ? TextoRes(20870).arg(porta)
        : c.quem == SeguraCalibrador::OutroPrograma ? TextoRes(21660).split(QLatin1Char('|')).value(2).arg(1)
                                                     : QStringLiteral("KM4100T 000111 v.1.23");

    Principal p;
    p.AplicaEstadoInicial(false, true, false);
    QString identificacao;
    NaJanelaModal<frmCalibra>([&](frmCalibra* j) {
        j->cbSerial[0]->setFocus();
        QTest::keyClick(j->cbSerial[0], Qt::Key_Home);
        EsperaAte([&] { return j->lbIdentifica[0]->text().endsWith(esperado); }, 10000);
        identificacao = j->lbIdentifica[0]->text();
        j->botFechar->click();
    });
    p.acao(QStringLiteral("mnuCalibra"))->trigger();
    EXPECT_TRUE(identificacao.endsWith(esperado)) << identificacao.toStdString();
    if (c.quem == SeguraCalibrador::ServicoQueAcabou) {
        EXPECT_GT(bancada.dev.pedidos, 0);
    } else {
        EXPECT_EQ(bancada.dev.pedidos, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Quem, CalibradorPortaSegura,
                         ::testing::Values(CasoSeguraCalibrador{"Servico", SeguraCalibrador::Servico, 0},
                                           CasoSeguraCalibrador{"ServicoEspanhol", SeguraCalibrador::Servico, 30000},
                                           CasoSeguraCalibrador{"OutroPrograma", SeguraCalibrador::OutroPrograma, 0},
                                           CasoSeguraCalibrador{"ServicoQueAcabou", SeguraCalibrador::ServicoQueAcabou, 0}),
                         [](const auto& i) { return std::string(i.param.nome); });

class SimuladorIUPortaSegura : public JanelasLaboratorio, public ::testing::WithParamInterface<CasoSeguraCalibrador> {};

// The IU simulator's port held as it sends: the collector service's port is not opened and
// the window's failure box says, in the program's language, that the service is
// collecting on it; another program's hold is the port's own error, as before; a lock
// left by a service that ended is no hold, and the frame goes out.
TEST_P(SimuladorIUPortaSegura, APortaDoServicoNaoAbre)
{
    const CasoSeguraCalibrador& c = GetParam();
    modGeral::vgLingua = c.lingua;
    ParPty par;
    ASSERT_TRUE(par.pronto());
    QSerialPort outro;
    outro.setPortName(par.lado(1));
    ASSERT_TRUE(outro.open(QIODevice::ReadWrite));
    PortasDaMaquina({par.lado(0)});
    std::unique_ptr<ColetorFalso> programa;
    std::shared_ptr<void> trava;
    if (c.quem == SeguraCalibrador::ServicoQueAcabou) {
        trava = ColetorFalso::TravaDeServicoQueAcabou(par.lado(0));
        ASSERT_TRUE(trava);
    } else {
        programa = std::make_unique<ColetorFalso>(
            par.lado(0), c.quem == SeguraCalibrador::Servico ? QStringLiteral("quelmar-coletor") : QStringLiteral("minicom"));
        ASSERT_TRUE(programa->aberta());
    }

    Principal p;
    p.AplicaEstadoInicial(true, false, false);
    QByteArray recebido;
    NaJanelaModal<frmTestIU>([&](frmTestIU* j) {
        j->botCmd->click();
        EsperaAte([&] {
            outro.waitForReadyRead(10);
            recebido += outro.readAll();
            return recebido.size() >= 9 || !dialogos.mostradas().isEmpty();
        }, 4000);
        j->botFechar->click();
    });
    p.acao(QStringLiteral("mnuTestIU"))->trigger();
    if (c.quem == SeguraCalibrador::ServicoQueAcabou) {
        EXPECT_EQ(recebido.left(9).toHex(' '), QByteArray("84 03 04 00 00 00 00 35 fb"));
        EXPECT_TRUE(dialogos.mostradas().isEmpty()) << dialogos.mostradas().first().texto.toStdString();
        return;
    }
    EXPECT_TRUE(recebido.isEmpty()) << recebido.toHex(' ').toStdString();
    ASSERT_FALSE(dialogos.mostradas().isEmpty());
    const QString texto = dialogos.mostradas().first().texto;
    if (c.quem == SeguraCalibrador::Servico) {
        EXPECT_EQ(texto, TextoRes(20870).arg(par.lado(0)));
    } else {
        EXPECT_NE(texto, TextoRes(20870).arg(par.lado(0)));
        EXPECT_TRUE(texto.endsWith(QLatin1String(" (0)"))) << texto.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Quem, SimuladorIUPortaSegura,
                         ::testing::Values(CasoSeguraCalibrador{"Servico", SeguraCalibrador::Servico, 0},
                                           CasoSeguraCalibrador{"ServicoEspanhol", SeguraCalibrador::Servico, 30000},
                                           CasoSeguraCalibrador{"OutroPrograma", SeguraCalibrador::OutroPrograma, 0},
                                           CasoSeguraCalibrador{"ServicoQueAcabou", SeguraCalibrador::ServicoQueAcabou, 0}),
                         [](const auto& i) { return std::string(i.param.nome); });

// Typed commands from the menu's calibrator: a register address and value typed into the
// write fields go out with "F6 - Reg"; "Set Serial" asks the new serial naming the device,
// marks its button until the write went out, and the log shows both entries.
TEST_F(JanelasLaboratorio, CalibradorPeloMenuComandosDigitados)
{
    CalibradorNaPorta bancada;
    ASSERT_TRUE(bancada.pronta()) << bancada.banco.erro().toStdString();
    DispositivoSimulado& dev = bancada.dev;

    Principal p;
    p.AplicaEstadoInicial(false, true, false);
    QString log, pergunta;
    bool marcado = false;
    NaJanelaModal<frmCalibra>([&](frmCalibra* j) {
        const auto painel = [j](const char* chave) {
            return j->sBar->findChild<QLabel*>(QStringLiteral("sBar_%1").arg(QLatin1String(chave)))->text();
        };
        j->cbSerial[0]->setFocus();
        QTest::keyClick(j->cbSerial[0], Qt::Key_Home);
        EsperaAte([&] { return Identificado(j); }, 5000);
        ASSERT_TRUE(Identificado(j)) << j->lbIdentifica[0]->text().toStdString();
        // the device's clock, read as it identified, in the status bar
        EsperaAte([&] { return !painel("dhc").isEmpty(); }, 5000);
        EXPECT_EQ(painel("dhc").left(10), dev.relogio().toString(QStringLiteral("dd/MM/yyyy")));
        const auto digita = [](QSpinBox* campo, const char* texto) {
            campo->setFocus();
            campo->selectAll();
            QTest::keyClicks(campo, QLatin1String(texto));
        };
        // a read of more registers than the device gives: refused, and the status bar says so
        digita(j->Upd1[1], "200");
        j->botLeitura[1]->click();
        EsperaAte([&] { return j->txtLog[0]->toPlainText().contains(QStringLiteral("LER - ERROR")); }, 5000);
        EXPECT_TRUE(painel("stat").startsWith(TextoRes(208) + QStringLiteral("3-"))) << painel("stat").toStdString();
        digita(j->Upd1[2], "120");
        digita(j->Upd1[3], "77");
        j->botEscrita[0]->click();
        EsperaAte([&] { return dev.holding.value(120) == 77; }, 5000);
        EXPECT_EQ(dev.holding.value(120), 77);
        // a command that went well clears it
        EsperaAte([&] { return painel("stat").isEmpty(); }, 5000);
        EXPECT_EQ(painel("stat"), QString());

        // The write's entry in the log: its tick is over, a new command can be given.
        EsperaAte([&] { return j->txtLog[0]->toPlainText().contains(QStringLiteral("ESC - INFO  F6 Ender:120 ")); },
                  5000);
        dialogos.respondeTexto(QStringLiteral("4321"));
        j->botComando[1]->click();
        marcado = j->botComando[1]->font().bold();
        if (!dialogos.perguntasTexto().isEmpty())
            pergunta = dialogos.perguntasTexto().constLast().texto;
        EsperaAte([&] { return dev.holding.value(9005) == 4321; }, 5000);
        EsperaAte([&] { return j->txtLog[0]->toPlainText().contains(QStringLiteral("CMD - INFO")); }, 3000);
        log = j->txtLog[0]->toPlainText();
        j->botFechar->click();
    });
    p.acao(QStringLiteral("mnuCalibra"))->trigger();
    EXPECT_TRUE(marcado);
    EXPECT_TRUE(pergunta.endsWith(QStringLiteral("\nKM4100T 000111 v.1.23"))) << pergunta.toStdString();
    EXPECT_EQ(dev.holding.value(9005), 4321);
    EXPECT_TRUE(log.contains(QStringLiteral("ESC - INFO  F6 Ender:120 "))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("CMD - INFO  F6 Ender:9005"))) << log.toStdString();
}

// Detection from the menu's calibrator: the port found is chosen and connected, the
// counters of the device under test show and clear, and switching the communication off
// disables the pages, puts the lamp out and stops the exchanges.
TEST_F(JanelasLaboratorio, CalibradorPeloMenuDetectaContaEDesliga)
{
    CalibradorNaPorta bancada;
    ASSERT_TRUE(bancada.pronta()) << bancada.banco.erro().toStdString();
    ParPty& par = bancada.par;
    DispositivoSimulado& dev = bancada.dev;
    QStringList perguntas;  // the port each detection started from
    Principal p;
    p.servicos.detectaPorta = [&](QWidget* dono, const QString& atual) {
        EXPECT_NE(qobject_cast<frmCalibra*>(dono), nullptr);
        perguntas << atual;
        return par.lado(0);
    };
    p.AplicaEstadoInicial(false, true, false);
    NaJanelaModal<frmCalibra>([&](frmCalibra* j) {
        j->botDetecta[0]->click();
        EXPECT_EQ(j->cbSerial[0]->currentText(), Rotulo(1, par.lado(0)));
        EsperaAte([&] { return Identificado(j); }, 5000);
        ASSERT_TRUE(Identificado(j)) << j->lbIdentifica[0]->text().toStdString();
        EXPECT_EQ(j->lbIdentifica[0]->text(), QStringLiteral("Teste: KM4100T 000111 v.1.23"));

        // A few measurement cycles: one request and one answer each.
        EsperaAte([&] { return j->lblTX->text().toInt() >= 2; }, 8000);
        EXPECT_GE(j->lblTX->text().toInt(), 2);
        EXPECT_EQ(j->lblRX->text(), j->lblTX->text());
        j->btnClearLog[2]->click();
        EXPECT_EQ(j->lblTX->text(), QStringLiteral("0"));
        EXPECT_EQ(j->lblRX->text(), QStringLiteral("0"));

        j->ckComunicacao->click();
        EXPECT_EQ(j->ckComunicacao->text(), QStringLiteral("Comunicação Inativa"));
        EXPECT_FALSE(j->SSTab1->isEnabled());
        for (int i = 0; i < j->SSTab1->count(); ++i)
            EXPECT_FALSE(j->SSTab1->widget(i)->isEnabled()) << i;
        EXPECT_TRUE(j->shComm->styleSheet().isEmpty());
        const int antes = dev.pedidos;
        EsperaAte([] { return false; }, 2800);  // two ticks
        EXPECT_EQ(dev.pedidos, antes);
        EXPECT_TRUE(j->shComm->styleSheet().isEmpty());

        j->ckComunicacao->click();
        EXPECT_TRUE(j->SSTab1->isEnabled());
        EsperaAte([&] { return dev.pedidos > antes; }, 4000);
        EXPECT_GT(dev.pedidos, antes);
        j->botFechar->click();
    });
    p.acao(QStringLiteral("mnuCalibra"))->trigger();
    EXPECT_EQ(perguntas, QStringList{QString()});  // no port was chosen before
}

// What the detection dialog answers decides the port: a port in the list is chosen and
// fires the port's change (reconnection, a pending command dropped, the standard's link
// switched on); nothing found (none), or a port the list does not hold keeps the choice.
// Ports by COM number in the cases, asked and answered by identity; 0 is none.
TEST_F(JanelasLaboratorio, DetectarEscolheAPortaDevolvida)
{
    struct Caso {
        int link;
        int portaAntes;
        int resposta;
        int portaDepois;
        bool reconecta;
    };
    const Caso casos[] = {
        {0, 0, 3, 3, true},
        {0, 3, 0, 3, false},
        {0, 5, 25, 5, false},
        {0, 3, 6, 6, true},
        {0, 3, 7, 3, false},   // no such port on this machine
        {0, 3, 19, 3, false},
        {1, 0, 2, 2, true},
        {1, 2, 0, 2, false},
    };
    // The machine has COM1 … COM6.
    QStringList caminhos;
    for (int i = 0; i < 6; ++i)
        caminhos << QStringLiteral("/nao/existe/ttyS%1").arg(i);
    PortasDaMaquina(caminhos);
    // The identity of COM n of a machine with as many built-in ports; none for 0.
    const auto porta = [](int n) { return n >= 1 ? QStringLiteral("/nao/existe/ttyS%1").arg(n - 1) : QString(); };
    QString perguntada;
    QString resposta;
    Principal p;
    p.servicos.detectaPorta = [&](QWidget*, const QString& atual) {
        perguntada = atual;
        return resposta;
    };
    p.AplicaEstadoInicial(false, true, false);
    NaJanelaModal<frmCalibra>([&](frmCalibra* j) {
        // The window ticks when the test says.
        j->Timer1->stop();
        for (const Caso& c : casos) {
            SCOPED_TRACE(testing::Message() << "link " << c.link << " answer " << c.resposta);
            // The row of the port before the case, or none.
            j->cbSerial[c.link]->setCurrentIndex(c.portaAntes == 0 ? -1 : j->cbSerial[c.link]->findData(c.portaAntes));
            ASSERT_EQ(PortaEscolhida(j->cbSerial[c.link]), c.portaAntes);
            // A tick takes the reconnection of the case before (the ports do not exist:
            // it fails at once, the lamp yellow); the next one, with no device connected,
            // lights it red: only this case's click can ask for a reconnection.
            TickDaJanela(j);
            TickDaJanela(j);
            ASSERT_EQ(j->shComm->styleSheet(), kLampadaVermelha);
            // A pending command with its button marked.
            j->botLigarAlarme->click();
            Negrito(j->botLeitura[0]);
            resposta = porta(c.resposta);
            j->botDetecta[c.link]->click();
            EXPECT_EQ(perguntada, porta(c.portaAntes));
            EXPECT_EQ(PortaEscolhida(j->cbSerial[c.link]), c.portaDepois);
            if (c.portaDepois) {
                EXPECT_EQ(j->cbSerial[c.link]->currentText(), Rotulo(c.portaDepois, caminhos.at(c.portaDepois - 1)));
            }
            const bool largado = c.reconecta && c.link == 0;
            EXPECT_EQ(j->botLeitura[0]->font().bold(), !largado);
            // A command still pending refuses another, whose button would clear the mark.
            Negrito(j->botLeitura[0]);
            j->botLeitura[1]->click();
            EXPECT_EQ(j->botLeitura[0]->font().bold(), !largado) << "the alarm request still pending";
            if (c.link == 1) {
                // The standard's grids follow its link.
                EXPECT_EQ(j->gGrid1[1]->isEnabled(), c.portaDepois > 0);
            }
            // The next tick connects again (the lamp yellow) only when the click asked.
            TickDaJanela(j);
            EXPECT_EQ(j->shComm->styleSheet(), c.reconecta ? kLampadaAmarela : kLampadaVermelha);
        }
        // "Desativar" takes the standard's detection with its other controls.
        j->CheckKM4100T->click();
        EXPECT_FALSE(j->botDetecta[1]->isEnabled());
        EXPECT_FALSE(j->cbSerial[1]->isEnabled());
        EXPECT_FALSE(j->Label3->isEnabled());
        EXPECT_FALSE(j->gGrid1[1]->isEnabled());
        EXPECT_TRUE(j->botDetecta[0]->isEnabled());
        j->CheckKM4100T->click();
        EXPECT_TRUE(j->botDetecta[1]->isEnabled());
        j->Timer1->start(Programacao::CicloCalibrador::kIntervaloMs);  // the window ticks again
        j->botFechar->click();
    });
    p.acao(QStringLiteral("mnuCalibra"))->trigger();
}

// "USBs485" in the calibrator's list reaches the device through the USB bridge.
TEST_F(JanelasLaboratorio, CalibradorPelaPonteUsb)
{
    BancoTeste banco;
    ASSERT_TRUE(banco.ok()) << banco.erro().toStdString();
    ServicosLink& s = link().servicos;
    const ServicosLink antes = s;
    auto hid = std::make_shared<BackendHidFalso>();
    DispositivoSimulado dev(0, 1);
    calibrador::Define(dev, QStringLiteral("KM4100T"), QStringLiteral("000555"));
    hid->pontes.append({QStringLiteral("PONTE-1"), &dev, true, false});
    s.hid = hid;
    s.idsPonte = {kIdCp2110};
    PortasDaMaquina({});  // no serial port: the bridge is the list's one row

    Principal p;
    p.AplicaEstadoInicial(false, true, false);
    QString identificacao;
    NaJanelaModal<frmCalibra>([&](frmCalibra* j) {
        ASSERT_EQ(Itens(j->cbSerial[0]), QStringList{QStringLiteral("USBs485")});
        j->cbSerial[0]->setCurrentIndex(0);
        j->cbSerial[0]->activated(0);
        EsperaAte([&] { return Identificado(j); }, 5000);
        identificacao = j->lbIdentifica[0]->text();
        EsperaAte([&] { return LinhasDaGrade(j->gGrid1[0]).value(0).startsWith(QLatin1String("R:|220.0|")); }, 5000);
        EXPECT_EQ(LinhasDaGrade(j->gGrid1[0]).value(0).section(u'|', 0, 1), QStringLiteral("R:|220.0"));
        j->botFechar->click();
    });
    p.acao(QStringLiteral("mnuCalibra"))->trigger();
    EXPECT_EQ(identificacao, QStringLiteral("Teste: KM4100T 000555 v.1.23"));
    EXPECT_EQ(hid->abertos, 0);
    s = antes;
}

// From the menu: frames go out on COM1; stopped, the detection finds COM2, and the next
// start sends there.
TEST_F(JanelasLaboratorio, SimuladorIUPeloMenuDetectaOutraPorta)
{
    ParPty pares[2];
    QSerialPort outros[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(pares[i].pronto());
        outros[i].setPortName(pares[i].lado(1));
        ASSERT_TRUE(outros[i].open(QIODevice::ReadWrite));
    }
    PortasDaMaquina({pares[0].lado(0), pares[1].lado(0)});
    QByteArray recebido[2];
    const auto espera = [&](int i) {
        EsperaAte([&] {
            outros[i].waitForReadyRead(10);
            recebido[i] += outros[i].readAll();
            return recebido[i].size() >= 9;
        }, 4000);
    };

    Principal p;
    p.servicos.detectaPorta = [&](QWidget*, const QString&) { return pares[1].lado(0); };
    p.AplicaEstadoInicial(true, false, false);
    NaJanelaModal<frmTestIU>([&](frmTestIU* j) {
        j->botCmd->click();
        espera(0);
        j->botCmd->click();  // stopped
        j->botDetecta->click();
        EXPECT_EQ(j->cbSerial->currentText(), Rotulo(2, pares[1].lado(0)));
        j->botCmd->click();
        espera(1);
        j->botFechar->click();
    });
    p.acao(QStringLiteral("mnuTestIU"))->trigger();
    EXPECT_GE(recebido[0].size(), 9);
    // The new start counts the interval from 900 again.
    EXPECT_EQ(recebido[1].left(9).toHex(' '), QByteArray("84 03 04 00 00 00 00 35 fb"));
}

// The simulator sends on the port of the row chosen, even when an adapter that sorts
// before it is plugged in after the window listed the ports (its number then belongs to
// another port).
TEST_F(JanelasLaboratorio, SimuladorIUEnviaNaPortaDaLinhaComOutraAntesDela)
{
    ParPty pares[2];
    QSerialPort outros[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(pares[i].pronto());
        outros[i].setPortName(pares[i].lado(1));
        ASSERT_TRUE(outros[i].open(QIODevice::ReadWrite));
    }
    const PortaSistema usb0{QStringLiteral("ttyUSB0"), pares[0].lado(0), {}, QStringLiteral("/dev/serial/by-id/usb-A")};
    const PortaSistema usb1{QStringLiteral("ttyUSB1"), pares[1].lado(0), {}, QStringLiteral("/dev/serial/by-id/usb-B")};
    const PortaSistema acm0{QStringLiteral("ttyACM0"), QStringLiteral("/nao/existe/ttyACM0"), {},
                            QStringLiteral("/dev/serial/by-id/usb-C")};
    DefineMaquina(QList<PortaSistema>{usb0, usb1});
    QByteArray recebido[2];
    const auto le = [&](int i) {
        outros[i].waitForReadyRead(10);
        recebido[i] += outros[i].readAll();
    };

    Principal p;
    p.AplicaEstadoInicial(true, false, false);
    QString escolhida;
    NaJanelaModal<frmTestIU>([&](frmTestIU* j) {
        j->cbSerial->setFocus();
        QTest::keyClick(j->cbSerial, Qt::Key_End);
        escolhida = j->cbSerial->currentText();
        DefineMaquina(QList<PortaSistema>{acm0, usb0, usb1});
        j->botCmd->click();
        EsperaAte([&] {
            le(0);
            le(1);
            return recebido[1].size() >= 9;
        }, 4000);
        j->botFechar->click();
    });
    p.acao(QStringLiteral("mnuTestIU"))->trigger();
    le(0);
    EXPECT_EQ(escolhida, Rotulo(2, pares[1].lado(0)));
    EXPECT_EQ(recebido[1].left(9).toHex(' '), QByteArray("84 03 04 00 00 00 00 35 fb"));
    EXPECT_TRUE(recebido[0].isEmpty()) << recebido[0].toHex(' ').toStdString();
}

// The simulator's options from the keyboard: the "Normal" mode, quadrant 4 and TR go into
// the frames, which count the interval's seconds down one a tick.
TEST_F(JanelasLaboratorio, SimuladorIUPeloMenuOpcoesDoTeclado)
{
    ParPty par;
    ASSERT_TRUE(par.pronto());
    QSerialPort outro;
    outro.setPortName(par.lado(1));
    ASSERT_TRUE(outro.open(QIODevice::ReadWrite));
    PortasDaMaquina({par.lado(0)});

    Principal p;
    p.AplicaEstadoInicial(true, false, false);
    QByteArray recebido;
    NaJanelaModal<frmTestIU>([&](frmTestIU* j) {
        j->cbModo->setFocus();
        QTest::keyClick(j->cbModo, Qt::Key_Down);
        auto* quadrante4 = j->opQt->button(3);
        quadrante4->setFocus();
        QTest::keyClick(quadrante4, Qt::Key_Space);
        j->ckTR->setFocus();
        QTest::keyClick(j->ckTR, Qt::Key_Space);
        j->botCmd->setFocus();
        QTest::keyClick(j->botCmd, Qt::Key_Space);
        EXPECT_EQ(j->botCmd->text(), TextoRes(21253));
        EsperaAte([&] {
            outro.waitForReadyRead(10);
            recebido += outro.readAll();
            return recebido.size() >= 16;
        }, 6000);
        j->botFechar->click();
    });
    p.acao(QStringLiteral("mnuTestIU"))->trigger();
    ASSERT_GE(recebido.size(), 16);
    // 900 and 899 seconds, off-peak (2 + 2), quadrant 4 (15, a plain sum) and TR (128), the
    // inverted XOR.
    for (int i = 0; i < 2; ++i) {
        const QByteArray q = recebido.mid(8 * i, 8);
        EXPECT_EQ(quint8(q.at(0)), i == 0 ? 0x84 : 0x83) << i;
        EXPECT_EQ(quint8(q.at(1)), 0x03) << i;
        EXPECT_EQ(quint8(q.at(2)), 0x93) << i;
        EXPECT_EQ(q.right(1), CalculaXor(q.left(7))) << i;
    }
}

// The simulator's detection: a port in its list is chosen, anything else keeps the port.
TEST_F(JanelasLaboratorio, SimuladorIUDetectarEscolheAPorta)
{
    struct Caso {
        int portaAntes;
        int resposta;
        int portaDepois;
    };
    // The machine has COM1 … COM6.
    QStringList caminhos;
    for (int i = 0; i < 6; ++i)
        caminhos << QStringLiteral("/nao/existe/ttyS%1").arg(i);
    PortasDaMaquina(caminhos);
    const auto porta = [](int n) { return n >= 1 ? QStringLiteral("/nao/existe/ttyS%1").arg(n - 1) : QString(); };
    QString perguntada;
    Principal p;
    for (const Caso& c : {Caso{1, 3, 3}, Caso{5, 0, 5}, Caso{5, 20, 5}, Caso{3, 6, 6}, Caso{3, 7, 3}, Caso{3, 19, 3}}) {
        p.servicos.detectaPorta = [&](QWidget*, const QString& atual) {
            perguntada = atual;
            return porta(c.resposta);
        };
        frmTestIU j{link_};
        EXPECT_EQ(Itens(j.cbSerial).size(), 6);
        j.cbSerial->setCurrentIndex(j.cbSerial->findData(c.portaAntes));
        ASSERT_EQ(PortaEscolhida(j.cbSerial), c.portaAntes);
        j.botDetecta->click();
        EXPECT_EQ(perguntada, porta(c.portaAntes));
        EXPECT_EQ(PortaEscolhida(j.cbSerial), c.portaDepois) << c.resposta;
        EXPECT_EQ(j.cbSerial->currentText(), Rotulo(c.portaDepois, caminhos.at(c.portaDepois - 1))) << c.resposta;
        EXPECT_EQ(j.botDetecta->text(), TextoRes(24));
    }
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
        frmTestIU iu{link_};
        EXPECT_EQ(iu.windowTitle(), QString::fromUtf8(c.iu));
        EXPECT_EQ(iu.botCmd->text(), TextoRes(21252));
    }
}

// Both windows from the menu in each language: every caption, the communication switch's
// two states, the devices' identification and the sender's states are of the program's
// language.
TEST_F(JanelasLaboratorio, JanelasNoIdioma)
{
    BancoTeste banco;
    ASSERT_TRUE(banco.ok()) << banco.erro().toStdString();
    ServicosLink& s = link().servicos;
    const ServicosLink antes = s;
    auto hid = std::make_shared<BackendHidFalso>();
    DispositivoSimulado dev(0, 1);
    calibrador::Define(dev, QStringLiteral("KM4100T"), QStringLiteral("000555"));
    hid->pontes.append({QStringLiteral("PONTE-1"), &dev, true, false});
    s.hid = hid;
    s.idsPonte = {kIdCp2110};
    ParPty par;
    ASSERT_TRUE(par.pronto());
    QSerialPort outro;
    outro.setPortName(par.lado(1));
    ASSERT_TRUE(outro.open(QIODevice::ReadWrite));
    PortasDaMaquina({par.lado(0)});
    struct Caso {
        int lingua;
        QStringList abas, quadros, paineis;
        const char *ativa, *inativa, *medicoes, *padrao, *endereco, *desativar, *ligarBanco, *desligarAlarme,
            *identificacao;
        QStringList modos, ponta, saidas;
        const char *quadrante, *parado;
    };
    const Caso casos[] = {
        {0, {"Comandos", "LOGs", "Acionamentos"}, {"Teste", "Medições Padrão", "Comparativo"},
         {"Leitura Modbus", "Escrita Modbus", "Comando Modbus"}, "Comunicação Ativa", "Comunicação Inativa",
         "Medições OnLine", "Padrão", "Ender: ", "Desativar", "Ligar Bco 1", "Desligar Alarme",
         "Teste: KM4100T 000555 v.1.23", {"Extendido", "Normal"}, {"Fora de Ponta", "Hora de Ponta", "Reservado"},
         {"Ligar TR", "Ligar L", "Ligar C", "Ligar RD", "Incrementar kWh", "Incrementar kVArh"}, "Quadrante",
         "Parado!"},
        {30000, {"Comandos", "LOGs", "Accionamientos"}, {"Prueba", "Mediciones Patrón", "Comparativo"},
         {"Lectura Modbus", "Escritura Modbus", "Comando Modbus"}, "Comunicación Activa", "Comunicación Inactiva",
         "Mediciones OnLine", "Patrón", "Dir: ", "Desactivar", "Encender Bco 1", "Apagar Alarma",
         "Prueba: KM4100T 000555 v.1.23", {"Extendido", "Normal"}, {"Fuera de Punta", "Hora de Punta", "Reservado"},
         {"Encender TR", "Encender L", "Encender C", "Encender RD", "Incrementar kWh", "Incrementar kVArh"},
         "Cuadrante", "¡Detenido!"},
    };
    const auto titulos = [](QWidget* w) {
        QStringList r;
        for (const QGroupBox* g : w->findChildren<QGroupBox*>())
            r << g->title();
        return r;
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.lingua);
        modGeral::vgLingua = c.lingua;
        Principal p;
        p.AplicaEstadoInicial(false, true, false);
        QString identificacao, ativa, inativa;
        QStringList abas, grupos;
        NaJanelaModal<frmCalibra>([&](frmCalibra* j) {
            for (int i = 0; i < j->SSTab1->count(); ++i)
                abas << j->SSTab1->tabText(i);
            grupos = titulos(j);
            EXPECT_EQ(j->Label3->text(), QString::fromUtf8(c.padrao));
            EXPECT_EQ(j->upSlave[0]->prefix(), QString::fromUtf8(c.endereco));
            EXPECT_EQ(j->CheckKM4100T->text(), QString::fromUtf8(c.desativar));
            EXPECT_EQ(j->botLigarBco[0]->text(), QString::fromUtf8(c.ligarBanco));
            EXPECT_EQ(j->botDesligarAlarme->text(), QString::fromUtf8(c.desligarAlarme));
            ativa = j->ckComunicacao->text();
            const int ponte = j->cbSerial[0]->findText(QStringLiteral("USBs485"));
            ASSERT_GE(ponte, 0);
            j->cbSerial[0]->setCurrentIndex(ponte);
            j->cbSerial[0]->activated(ponte);
            EsperaAte([&] { return Identificado(j); }, 5000);
            identificacao = j->lbIdentifica[0]->text();
            j->ckComunicacao->click();
            inativa = j->ckComunicacao->text();
            j->botFechar->click();
        });
        p.acao(QStringLiteral("mnuCalibra"))->trigger();
        EXPECT_EQ(abas, c.abas);
        for (const QStringList& l : {c.quadros, c.paineis, QStringList{QString::fromUtf8(c.medicoes)}})
            for (const QString& t : l)
                EXPECT_TRUE(grupos.contains(t)) << t.toStdString() << " in " << grupos.join('|').toStdString();
        EXPECT_EQ(ativa, QString::fromUtf8(c.ativa));
        EXPECT_EQ(inativa, QString::fromUtf8(c.inativa));
        EXPECT_EQ(identificacao, QString::fromUtf8(c.identificacao));

        Principal q;
        q.AplicaEstadoInicial(true, false, false);
        QStringList modos, opcoes, saidas;
        QString parado;
        NaJanelaModal<frmTestIU>([&](frmTestIU* j) {
            modos = Itens(j->cbModo);
            grupos = titulos(j);
            for (QAbstractButton* b : j->opPt->buttons())
                opcoes << b->text();
            for (QCheckBox* k : {j->ckTR, j->ckL, j->ckC, j->ckRD, j->ckIncKwh, j->ckkVArh})
                saidas << k->text();
            j->botCmd->click();
            EsperaAte([&] { return outro.waitForReadyRead(10); }, 4000);
            j->botCmd->click();  // stopped
            EsperaAte([&] { return j->lbStatus->text() == QString::fromUtf8(c.parado); }, 4000);
            parado = j->lbStatus->text();
            j->botFechar->click();
        });
        q.acao(QStringLiteral("mnuTestIU"))->trigger();
        EXPECT_EQ(modos, c.modos);
        EXPECT_EQ(opcoes, c.ponta);
        EXPECT_EQ(saidas, c.saidas);
        EXPECT_TRUE(grupos.contains(QString::fromUtf8(c.quadrante))) << grupos.join('|').toStdString();
        EXPECT_EQ(parado, QString::fromUtf8(c.parado));
    }
    s = antes;
}

// "&Fechar" from the menu's windows: the calibrator closes within a fraction of a second
// whether it is clicked while a silent device is being connected (the exchange ends at
// its next look at the stop request) or between two ticks; the user-output simulator
// does not wait for its next frame. The program's stop request is left cleared.
TEST_F(JanelasLaboratorio, FecharFechaLogo)
{
    BancoTeste banco;
    ASSERT_TRUE(banco.ok()) << banco.erro().toStdString();
    struct Caso {
        const char* nome;
        bool calibrador;
        bool duranteConexao;
    };
    const Caso casos[] = {{"calibrador conectando", true, true},
                          {"calibrador entre dois ciclos", true, false},
                          {"simulador IU enviando", false, false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ParPty par;  // nobody answers on the other side
        ASSERT_TRUE(par.pronto());
        QSerialPort outro;
        outro.setPortName(par.lado(1));
        ASSERT_TRUE(outro.open(QIODevice::ReadWrite));
        PortasDaMaquina({par.lado(0)});

        Principal p;
        p.AplicaEstadoInicial(c.calibrador ? false : true, c.calibrador, false);
        QElapsedTimer clique;
        QTimer vigia;
        bool conectando = false;
        if (c.calibrador) {
            NaJanelaModal<frmCalibra>([&](frmCalibra* j) {
                j->cbSerial[0]->setCurrentIndex(0);
                j->cbSerial[0]->activated(0);
                if (c.duranteConexao) {
                    // The connection waits inside the tick: the click has to come from a
                    // timer that runs in that wait.
                    vigia.setInterval(20);
                    QObject::connect(&vigia, &QTimer::timeout, j, [&, j] {
                        // The identification request reached the device's line.
                        if (outro.bytesAvailable() > 0 && !clique.isValid()) {
                            conectando = true;
                            clique.start();
                            j->botFechar->click();
                        }
                    });
                    vigia.start();
                } else {
                    // After the failed connection the window idles between its ticks.
                    EsperaAte([&] { return j->lbIdentifica[0]->text().contains(QStringLiteral("Falha")); }, 8000);
                    EXPECT_TRUE(j->lbIdentifica[0]->text().contains(QStringLiteral("Falha")));
                    clique.start();
                    j->botFechar->click();
                }
            });
            p.acao(QStringLiteral("mnuCalibra"))->trigger();
        } else {
            NaJanelaModal<frmTestIU>([&](frmTestIU* j) {
                j->botCmd->click();
                QByteArray recebido;
                EsperaAte([&] {
                    outro.waitForReadyRead(10);
                    recebido += outro.readAll();
                    return recebido.size() >= 9;
                }, 4000);
                clique.start();
                j->botFechar->click();
            });
            p.acao(QStringLiteral("mnuTestIU"))->trigger();
        }
        vigia.stop();
        ASSERT_TRUE(clique.isValid());
        EXPECT_LT(clique.elapsed(), 400);
        EXPECT_EQ(conectando, c.duranteConexao);
        EXPECT_FALSE(PortaLink(link_).parar());
    }
}

}  // namespace
