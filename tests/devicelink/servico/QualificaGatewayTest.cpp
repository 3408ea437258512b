// Qualifying the recorded gateways against simulated ones on 127.0.0.1: the report of
// two gateways (the third device of the second one silent), the registration of the
// devices found (each gateway's old devices lose its address, in one transaction), a
// gateway with no devices, and an external port above 32767.
#include "platform/Caminhos.h"
#include "PortaLink.h"
#include "Banco.h"
#include "BancoTeste.h"
#include "Cp1252.h"
#include "Dialeto.h"
#include "GatewaySimulado.h"
#include "LinkFixture.h"
#include "PortaDispositivo.h"
#include "QualificaGateway.h"
#include "Relogio.h"
#include "RelogioFixo.h"
#include "Globais.h"
#include "Principal.h"
#include "Textos.h"
#include "frmQlGateway.h"
#include "DialogosRoteiro.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QDesktopServices>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

// The documents the program hands to the desktop to open, in order.
class DocumentosAbertos : public QObject {
    Q_OBJECT
public:
    // Kept in call order, so a test can check both that a document was opened exactly once and
    // which one it was.
    QList<QUrl> urls;
public slots:
    // QDesktopServices finds this slot by the name "abre", given as a string in SetUp. Renaming it
    // or changing its single QUrl parameter breaks the hand-over at run time, not at compile time.
    void abre(const QUrl& u) { urls << u; }
};

namespace {

class Qualifica : public LinkTeste {
protected:
    // The dialogs and the database come before q, which is built from *dialogos and from the
    // connection in modData.
    void SetUp() override
    {
        LinkTeste::SetUp();
        dialogos = std::make_unique<DialogosRoteiro>(true);
        // The answer for a dialog no test has scripted. It is Ok, not Sim, so a test that wants a
        // yes to a question has to queue it with responde().
        dialogos->defineSemRoteiro(Dialogos::Ok);
        banco = std::make_unique<BancoTeste>();
        ASSERT_TRUE(banco->ok()) << banco->erro().toStdString();
        // The one PortaLink fills three of the constructor's parameters.
        q = std::make_unique<QualificaGateway>(porta, porta, porta, relogio, *dialogos, modData::vgConexao());
        // The handler is process-wide: from here to TearDown, file URLs go to documentos instead
        // of opening a program on the desktop.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &documentos, "abre");
        // Stands in for the save dialog. It notes the folder proposed and returns a name without
        // extension; relatorio() then reads "lista.TXT", so a report that was written without the
        // extension added reads as empty.
        q->defineEscolheArquivo([this](const QString&, const QString& p, const QString&) {
            pastaDialogo = p;
            return pasta.filePath("lista");  // without the extension
        });
    }
    // The handler goes first, since it points at a member of this fixture. Then q is released
    // before the database and the dialogs it was built on.
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        q.reset();
        banco.reset();
        dialogos.reset();
        LinkTeste::TearDown();
    }
    void gravaGateway(const QString& serie, int porta, const QString& ex, int portaEx)
    {
        QSqlQuery s(modData::vgConexao());
        s.prepare("INSERT INTO TBGATEWAY (REF, SERIE, IP1, IP2, IP3, IP4, PORTA, IPDNS_EX, PORTAEX) "
                  "VALUES ('KM5600T', ?, 127, 0, 0, 1, ?, ?, ?)");
        s.addBindValue(serie);
        s.addBindValue(porta);
        s.addBindValue(ex);
        s.addBindValue(portaEx);
        ASSERT_TRUE(s.exec()) << s.lastError().text().toStdString();
    }
    // Records a device as it stood before the qualification. Tests vary the IP and port, which
    // decide whether it counts as one of a gateway's old devices.
    void gravaEquip(int codigo, const QString& serie, const QString& ip, int porta)
    {
        QSqlQuery s(modData::vgConexao());
        s.prepare("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, IP, PORTA) VALUES (?, 'KM4300T', ?, 'T', 5, ?, ?)");
        s.addBindValue(codigo);
        s.addBindValue(serie);
        s.addBindValue(ip);
        s.addBindValue(porta);
        ASSERT_TRUE(s.exec()) << s.lastError().text().toStdString();
    }
    // A missing row or a failed query gives {"?", -1}, which cannot be mistaken for {"", 0}, the
    // reading of a device whose address was cleared.
    QPair<QString, int> enderecoDe(const QString& serie)
    {
        QSqlQuery s(modData::vgConexao());
        s.prepare("SELECT IP, PORTA FROM EQUIP WHERE SERIE = ?");
        s.addBindValue(serie);
        if (!s.exec() || !s.next())
            return {QStringLiteral("?"), -1};
        return {s.value(0).toString(), s.value(1).toInt()};
    }
    // The report is in Windows-1252 and is decoded before comparing. A file that cannot be opened
    // gives an empty string, so the checks for expected text fail.
    QString relatorio() const
    {
        QFile f(pasta.filePath("lista.TXT"));
        return f.open(QIODevice::ReadOnly) ? DeCp1252(f.readAll()) : QString();
    }

    QTemporaryDir pasta;
    QString pastaDialogo;
    DocumentosAbertos documentos;
    // A shorthand for the list inside documentos, not a copy: it follows each URL added later. It
    // has to stay declared after documentos.
    const QList<QUrl>& abertos = documentos.urls;
    std::unique_ptr<DialogosRoteiro> dialogos;
    std::unique_ptr<BancoTeste> banco;
    PortaLink porta{link_, &janela};
    // A fixed instant, so whatever is dated from this clock comes out the same on every run.
    RelogioFixo relogio{QDateTime(QDate(2025, 3, 2), QTime(10, 20, 30))};
    std::unique_ptr<QualificaGateway> q;
};

// A simulated meter answering at unit address ender, with the serial number by which the tests
// look it up in EQUIP.
DispositivoSimulado medidor(int ender, const char* serie)
{
    DispositivoSimulado d(0, ender);
    d.serie = QString::fromLatin1(serie);
    return d;
}

TEST_F(Qualifica, RelatorioDeDoisGatewaysERegistro)
{
    GatewaySimulado a(QStringLiteral("560001")), b(QStringLiteral("560002"));
    DispositivoSimulado a1 = medidor(1, "100001"), a2 = medidor(2, "100002");
    DispositivoSimulado b1 = medidor(1, "200001"), b2 = medidor(2, "200002");
    // Each simulator holds pointers to its gateway and meters. Declared after them, it is
    // destroyed before them.
    SimuladorTcp ta(&a.dispositivo, SimuladorTcp::ModbusTcp), tb(&b.dispositivo, SimuladorTcp::ModbusTcp);
    ta.adiciona(&a1);
    ta.adiciona(&a2);
    tb.adiciona(&b1);
    tb.adiciona(&b2);  // unit 3 is listed but nobody answers
    a.enderecos = {1, 2};
    b.enderecos = {1, 2, 3};
    ASSERT_TRUE(ta.escuta());
    ASSERT_TRUE(tb.escuta());
    // The ports are read after escuta(), once the simulators are listening, so the rows can be
    // written only now.
    gravaGateway("560001", ta.porta(), "", 0);
    gravaGateway("560002", tb.porta(), "gw.exemplo.net", 8502);
    // Devices once behind each gateway, now gone, and one elsewhere.
    gravaEquip(50, "900001", "127.0.0.1", ta.porta());
    gravaEquip(51, "900002", "gw.exemplo.net", 8502);
    gravaEquip(52, "900003", "10.1.1.1", 502);
    gravaEquip(53, "200001", "10.2.2.2", 502);  // found again behind the second gateway

    ASSERT_TRUE(q->EncheLista());
    ASSERT_EQ(q->gateways().size(), 2);
    EXPECT_FALSE(q->gateways()[0].marcado);  // several rows: none ticked
    q->marca(0, true);
    q->marca(1, true);
    // Queued before tick(), because the question is asked while the command runs inside it.
    dialogos->responde(Dialogos::Sim);  // register the devices found
    // pedeComando() leaves the command waiting and tick() carries it out. Command 0 tests the
    // gateways, 1 rebuilds, 2 writes the list and offers to register the devices.
    q->pedeComando(2);
    q->tick();

    // The documents folder when it exists, else home: never a folder the dialog cannot open.
    EXPECT_EQ(pastaDialogo, Caminhos::documentos());
    EXPECT_TRUE(QFileInfo(pastaDialogo).isDir());
    ASSERT_EQ(abertos.size(), 1);
    EXPECT_EQ(abertos[0].toLocalFile(), pasta.filePath("lista.TXT"));
    QString obtido = relatorio();
    // The simulators' ports can change between runs, so they become fixed marks before the
    // comparison with the stored report.
    obtido.replace(QString::number(ta.porta()), "<PA>").replace(QString::number(tb.porta()), "<PB>");
    QFile g(QStringLiteral(QUELMAR_DADOS_SERVICO "/lista-gateways.TXT"));
    ASSERT_TRUE(g.open(QIODevice::ReadOnly)) << "golden missing; produced:\n" << obtido.toStdString();
    EXPECT_EQ(obtido, DeCp1252(g.readAll())) << obtido.toStdString();

    EXPECT_EQ(enderecoDe("100001"), qMakePair(QString("127.0.0.1"), int(ta.porta())));
    EXPECT_EQ(enderecoDe("200002"), qMakePair(QString("gw.exemplo.net"), 8502));
    EXPECT_EQ(enderecoDe("200001"), qMakePair(QString("gw.exemplo.net"), 8502));
    EXPECT_EQ(enderecoDe("900001"), qMakePair(QString(""), 0));
    EXPECT_EQ(enderecoDe("900002"), qMakePair(QString(""), 0));
    EXPECT_EQ(enderecoDe("900003"), qMakePair(QString("10.1.1.1"), 502));
    QSqlQuery s(modData::vgConexao());
    // 100002 had no row before, so these are the values a newly inserted device gets. ENDER is its
    // unit address behind the gateway, 2.
    ASSERT_TRUE(s.exec("SELECT LOCALIZACAO, COD_INSTALA, MEIO, ENDER FROM EQUIP WHERE SERIE = '100002'"));
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.value(0).toString(), "GT");
    EXPECT_EQ(s.value(1).toInt(), 0);
    EXPECT_EQ(s.value(2).toString(), "T");
    EXPECT_EQ(s.value(3).toInt(), 2);
}

TEST_F(Qualifica, GatewaySemEquipamentos)
{
    GatewaySimulado a;
    SimuladorTcp ta(&a.dispositivo, SimuladorTcp::ModbusTcp);
    ASSERT_TRUE(ta.escuta());
    gravaGateway("560001", ta.porta(), "", 0);
    ASSERT_TRUE(q->EncheLista());
    EXPECT_TRUE(q->gateways()[0].marcado);  // the only row is ticked
    q->pedeComando(2);
    q->tick();
    const QString r = relatorio();
    // The count of 0 is followed directly by the closing rule of 66 dashes, so no device line can
    // stand between them.
    EXPECT_TRUE(r.contains(TextoRes(9739) + "0\r\n" + QString(66, '-') + "\r\n\r\n")) << r.toStdString();
    // In each request, p[1] is the ModBus function, 3 for reading holding registers, and p[3] the
    // low byte of the first register. The size test comes first so that p[3] exists.
    for (const QByteArray& p : a.dispositivo.recebidos)
        EXPECT_FALSE(p.size() >= 4 && p[1] == 3 && p[3] == char(101)) << "address list read";
    // Nothing found, nothing to register.
    for (const auto& m : dialogos->mostradas())
        EXPECT_NE(m.texto, TextoRes(9744));
}

// A port above 32767 reaches the gateway and is what its devices are registered with.
TEST_F(Qualifica, PortaExterna40000)
{
    GatewaySimulado a;
    DispositivoSimulado a1 = medidor(4, "300001");
    SimuladorTcp ta(&a.dispositivo, SimuladorTcp::ModbusTcp);
    ta.adiciona(&a1);
    a.enderecos = {4};
    // The number itself matters here: 40000 held in a signed 16-bit integer would become -25536.
    // Being fixed, it may be taken by another program, and then the test is skipped.
    if (!ta.escuta(40000))
        GTEST_SKIP() << "port 40000 in use";
    // In external mode the address comes from the typed fields. No gateway is recorded and
    // EncheLista() is not called.
    q->defineExterno(true);
    q->defineEnderecoExterno("127.0.0.1", "40000");
    dialogos->responde(Dialogos::Sim);
    q->pedeComando(2);
    q->tick();
    EXPECT_TRUE(relatorio().contains("IP PARA ACESSO EXTERNO..: 127.0.0.1 PORTA: 40000"));
    EXPECT_EQ(enderecoDe("300001"), qMakePair(QString("127.0.0.1"), 40000));
    // Each registered device is told in an information box.
    int informados = 0;
    // The registration question may be among the dialogs shown too, so the boxes are picked out by
    // how their text starts.
    for (const auto& m : dialogos->mostradas())
        if (m.texto.startsWith(TextoRes(9779))) {
            ++informados;
            EXPECT_EQ(m.icone, Dialogos::Informacao);
        }
    EXPECT_EQ(informados, 1);
}

// A gateway's own registers go in ModBus TCP even with the link set for RTU over TCP.
TEST_F(Qualifica, GatewayEmModbusTcpComOLinkEmRtu)
{
    GatewaySimulado a;
    SimuladorTcp ta(&a.dispositivo, SimuladorTcp::ModbusTcp);
    ASSERT_TRUE(ta.escuta());
    gravaGateway("560001", ta.porta(), "", 0);
    // The link is switched to RTU over TCP while the simulator is built for ModBus TCP, so the " -
    // OK" below depends on the gateway's requests keeping their own framing.
    defineTcpDireto(link(), true);
    ASSERT_TRUE(q->EncheLista());
    q->pedeComando(0);
    // tick() returns the delay in milliseconds before it should be called again.
    EXPECT_EQ(q->tick(), QualificaGateway::kIntervaloMs);
    EXPECT_EQ(q->gateways()[0].resultado, " - OK");
    EXPECT_EQ(janela.Painel(PainelLink::Stat), TextoRes(9757));
}

TEST_F(Qualifica, PortaForaDaFaixaRecusada)
{
    q->defineExterno(true);
    // One above the highest TCP port, 65535. Cut to 16 bits it would become 0, so the range has to
    // be checked on the wider number.
    q->defineEnderecoExterno("127.0.0.1", "65536");
    q->pedeComando(0);
    q->tick();
    ASSERT_EQ(dialogos->mostradas().size(), 1);
    EXPECT_EQ(dialogos->mostradas()[0].texto, TextoRes(9790));
}

}  // namespace

namespace {

// One command at a time; removing deletes the ticked gateways by their serial number.
TEST_F(Qualifica, ComandoNaFilaERemocao)
{
    // No simulator listens on these ports. This test never calls tick(), so no command gets as far
    // as the network.
    gravaGateway("560001", 502, "", 0);
    gravaGateway("560002", 503, "", 0);
    ASSERT_TRUE(q->EncheLista());
    // The serial number is padded to ten columns and the port to four digits: 503 is shown as
    // 0503.
    EXPECT_EQ(q->linhaLista(1), "560002    - 127.0.0.1:0503");
    q->marca(1, true);
    dialogos->responde(Dialogos::Sim);
    q->Remove();
    ASSERT_EQ(q->gateways().size(), 1);
    EXPECT_EQ(q->gateways()[0].serie, "560001");
    EXPECT_TRUE(q->gateways()[0].marcado);  // now the only row

    // A removal the database refuses is reported where it happened; the row stays.
    ASSERT_TRUE(ExecutaSQL(modData::vgConexao(), QStringLiteral("CREATE EXCEPTION E_RECUSA 'recusado'")));
    // The trigger raises the exception before each delete, so the database itself refuses the
    // removal.
    ASSERT_TRUE(ExecutaSQL(modData::vgConexao(), QStringLiteral("CREATE TRIGGER T_RECUSA FOR TBGATEWAY BEFORE DELETE AS "
                                                                "BEGIN EXCEPTION E_RECUSA; END")));
    // Answers are taken in the order asked: Sim confirms the removal, Ignorar closes the error
    // report that follows.
    dialogos->responde({Dialogos::Sim, Dialogos::Ignorar});
    q->Remove();
    ASSERT_FALSE(dialogos->mostradas().isEmpty());
    EXPECT_TRUE(dialogos->mostradas().last().texto.contains(QStringLiteral("frmQlGateway, botRemover_Click")))
        << dialogos->mostradas().last().texto.toStdString();
    ASSERT_EQ(q->gateways().size(), 1);
    EXPECT_EQ(q->gateways()[0].serie, "560001");

    // With no tick in between, command 0 is still waiting when 1 is asked for. The second is
    // turned down with a message and the first stays in place.
    q->pedeComando(0);
    q->pedeComando(1);
    EXPECT_EQ(q->iComando(), 0);
    ASSERT_FALSE(dialogos->mostradas().isEmpty());
    EXPECT_EQ(dialogos->mostradas().last().texto, TextoRes(9766));
    // While a command waits or runs, the rows it walks stay: nothing asked, nothing removed.
    const qsizetype mostradas = dialogos->mostradas().size();
    q->Remove();
    EXPECT_EQ(dialogos->mostradas().size(), mostradas);
    ASSERT_EQ(q->gateways().size(), 1);
    QSqlQuery c(modData::vgConexao());
    // Counted in the table as well, since the list in memory could keep a row the database had
    // lost.
    ASSERT_TRUE(c.exec("SELECT COUNT(*) FROM TBGATEWAY") && c.next());
    EXPECT_EQ(c.value(0).toInt(), 1);
}

}  // namespace

// --- the window as the Serviço menu opens it ----------------------------------------------

void RegistraJanelasServico(const std::shared_ptr<ContextoLink>& link);

namespace {

// One language the window is tested in. The texts are UTF-8 and are read with fromUtf8; base is
// the value given to modGeral::vgLingua.
struct LinguaQl {
    const char* nome;
    int base;
    const char* titulo;
    const char* dispositivo;  // a device's line in the list file
    const char* mac;          // the gateway's MAC address line, up to the address
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LinguaQl. Without it, a failure would print the struct's raw bytes.
void PrintTo(const LinguaQl& l, std::ostream* os) { *os << l.nome; }

class QualificaJanela : public Qualifica, public ::testing::WithParamInterface<LinguaQl> {
protected:
    // The language is a global: the old value is saved first, and the new one is set before the
    // windows are registered or opened.
    void SetUp() override
    {
        Qualifica::SetUp();
        linguaAntes = modGeral::vgLingua;
        modGeral::vgLingua = GetParam().base;
        RegistraJanelasServico(link_);
    }
    void TearDown() override
    {
        modGeral::vgLingua = linguaAntes;
        Qualifica::TearDown();
    }
    int linguaAntes = 0;
};

// Serviço › Qualificar Gateways: the only recorded gateway is ticked; its test marks the
// line OK, the rebuild polls until the gateway is done, and the list is written, opened
// and its two devices registered at the gateway's address.
TEST_P(QualificaJanela, PeloMenuTestaReconstroiEListaRegistrando)
{
    GatewaySimulado a;
    DispositivoSimulado a1 = medidor(1, "100001"), a2 = medidor(7, "100007");
    SimuladorTcp ta(&a.dispositivo, SimuladorTcp::ModbusTcp);
    ta.adiciona(&a1);
    ta.adiciona(&a2);
    // The addresses have a gap, so the 7 in the expected device line is the unit address and not
    // the device's position in the list.
    a.enderecos = {1, 7};
    ASSERT_TRUE(ta.escuta());
    gravaGateway("560001", ta.porta(), "", 0);

    Principal p;
    p.servicos.configuracoes = [] {};
    p.HabilitaMenus();
    dialogos->responde({Dialogos::Sim, Dialogos::Sim});  // rebuild, register
    QAction* menu = p.acao(QStringLiteral("mnuQlGate"));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->isEnabled());
    bool correu = false;
    // Queued before trigger(), which does not return until the modal window closes; the steps run
    // inside that window's event loop. An ASSERT that fails here leaves this lambda, not the test.
    QTimer::singleShot(0, &p, [&] {
        auto* f = p.findChild<frmQlGateway*>();
        correu = true;
        ASSERT_NE(f, nullptr);
        auto* lsGate = f->findChild<QListWidget*>(QStringLiteral("lsGate"));
        ASSERT_NE(lsGate, nullptr);
        EXPECT_EQ(f->windowTitle(), QString::fromUtf8(GetParam().titulo));
        ASSERT_EQ(lsGate->count(), 1);
        EXPECT_EQ(lsGate->item(0)->checkState(), Qt::Checked);

        // The click only asks for the command. qWaitFor keeps events running so the window can
        // carry it out and update the line.
        f->botComando(0)->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return lsGate->item(0)->text().endsWith(" - OK"); }, 10000))
            << lsGate->item(0)->text().toStdString();
        EXPECT_TRUE(lsGate->item(0)->text().startsWith("560001    - KM5600T"));

        // One command is taken at a time, so each click waits until its button is enabled again.
        ASSERT_TRUE(QTest::qWaitFor([&] { return f->botComando(1)->isEnabled(); }, 5000));
        f->botComando(1)->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return f->Painel(PainelLink::Stat) == TextoRes(9752); }, 60000))
            << f->Painel(PainelLink::Stat).toStdString();
        EXPECT_EQ(a.reconstrucoes, 1);

        // The save dialog: it starts in the documents folder; the name is typed without
        // the extension.
        QString pastaVista;
        bool salvou = false;
        // The save dialog is modal and holds up the code that opened it, so a timer has to work
        // it. Every 20 ms it looks for the dialog, and does nothing while another window is the
        // active modal one.
        QTimer salva;
        salva.setInterval(20);
        QObject::connect(&salva, &QTimer::timeout, [&] {
            auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            // Stopped before typing, since the keys are handled with events running and another
            // timeout would start the steps again.
            salva.stop();
            // Read before setDirectory() below replaces the proposed folder with the temporary
            // one.
            pastaVista = dlg->directory().absolutePath();
            auto* nome = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!nome) {
                // Closing the dialog lets the command end instead of waiting for a name. salvou
                // stays false, which fails the check further down.
                dlg->reject();
                return;
            }
            dlg->setDirectory(pasta.path());
            nome->clear();
            QTest::keyClicks(nome, QStringLiteral("lista"));
            QTest::keyClick(nome, Qt::Key_Return);
            salvou = true;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return f->botComando(2)->isEnabled(); }, 5000));
        salva.start();
        f->botComando(2)->click();
        // An opened document shows the list was written, but registration may still be going on;
        // the enabled button shows the command has ended.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !abertos.isEmpty() && f->botComando(2)->isEnabled(); }, 20000))
            << f->Painel(PainelLink::Stat).toStdString();
        salva.stop();
        EXPECT_TRUE(salvou);
        EXPECT_EQ(pastaVista, QDir(Caminhos::documentos()).absolutePath());
        f->botFechar()->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !f->isVisible(); }, 10000));
    });
    menu->trigger();
    // Guards against an empty pass: had the lambda not run, none of its checks would have been
    // made.
    EXPECT_TRUE(correu);
    ASSERT_EQ(abertos.size(), 1);
    const QString r = relatorio();
    EXPECT_TRUE(r.contains(TextoRes(9739) + "2\r\n")) << r.toStdString();
    EXPECT_TRUE(r.contains(QString::fromUtf8(GetParam().dispositivo) + "\r\n")) << r.toStdString();
    EXPECT_TRUE(r.contains("\r\n" + QString::fromUtf8(GetParam().mac))) << r.toStdString();
    // The gateway's lines put their values in one column, after labels as long as the MAC's.
    EXPECT_TRUE(r.contains(TextoRes(9736))) << r.toStdString();
    // Compares lengths in characters within the current language, so a changed label that shifts
    // its value out of the column fails here.
    for (int n : {9736, 9737, 9738, 9739})
        EXPECT_EQ(TextoRes(n).size(), QString::fromUtf8(GetParam().mac).size()) << TextoRes(n).toStdString();
    EXPECT_EQ(enderecoDe("100001"), qMakePair(QString("127.0.0.1"), int(ta.porta())));
    EXPECT_EQ(enderecoDe("100007"), qMakePair(QString("127.0.0.1"), int(ta.porta())));
}

// The same scenario runs once per language. The last argument names the runs "pt" and "es" instead
// of by number.
INSTANTIATE_TEST_SUITE_P(Linguas, QualificaJanela,
                         ::testing::Values(LinguaQl{"pt", 0, "Qualificar KM5600T da Rede",
                                                    "- REF: KM4300T - SÉRIE: 100007 - ENDEREÇO: 7",
                                                    "ENDEREÇO MAC............: "},
                                           LinguaQl{"es", 30000, "Calificar KM5600T de la Red",
                                                    "- REF: KM4300T - SERIE: 100007 - DIRECCIÓN: 7",
                                                    "DIRECCIÓN MAC...........: "}),
                         [](const auto& i) { return std::string(i.param.nome); });

}  // namespace

#include "QualificaGatewayTest.moc"
