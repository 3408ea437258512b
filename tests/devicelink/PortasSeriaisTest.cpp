// The port lists: which rows a list shows for the ports a machine has, the device named
// on each row, and the number behind each row, which is the number the link opens.
#include "PortasSeriais.h"
#include "PtyAberta.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

const QString kAuto = QStringLiteral("Automático");
const QString kTraco = QStringLiteral(" \u2014 ");

QList<PortaSistema> DezenovePlacaMaisUsb()
{
    QList<PortaSistema> l;
    for (int i = 0; i < 21; ++i)
        l.append({QStringLiteral("ttyS%1").arg(i), QStringLiteral("/dev/ttyS%1").arg(i), {}});
    l.append({QStringLiteral("ttyUSB0"), QStringLiteral("/dev/ttyUSB0"), QStringLiteral("FT232R USB UART")});
    return l;
}

TEST(ListaPortas, OpcoesDeCadaMaquina)
{
    const PortaSistema s0{QStringLiteral("ttyS0"), QStringLiteral("/dev/ttyS0"), {}};
    const PortaSistema s1{QStringLiteral("ttyS1"), QStringLiteral("/dev/ttyS1"), QStringLiteral("  ")};
    const PortaSistema usb0{QStringLiteral("ttyUSB0"), QStringLiteral("/dev/ttyUSB0"), QStringLiteral("FT232R USB UART")};
    const PortaSistema acm0{QStringLiteral("ttyACM0"), QStringLiteral("/dev/ttyACM0"), QStringLiteral("CP2102N")};
    // (numbers no pseudo-terminal of this machine has: the list names a port the collector
    // service holds, and a service another test runs may hold a low-numbered one)
    const PortaSistema pts4{QStringLiteral("pts/9904"), QStringLiteral("/dev/pts/9904"), {}};
    const PortaSistema pts12{QStringLiteral("pts/9912"), QStringLiteral("/dev/pts/9912"), {}};
    const int todas = ListaPortas::Automatica | ListaPortas::PonteUsb;
    const struct {
        const char* nome;
        QList<PortaSistema> maquina;
        int extras;
        PortaGuardada guardada;
        QList<OpcaoPorta> esperadas;
    } casos[] = {
        {"sem_portas_so_automatica_e_ponte", {}, todas, {-1}, {{0, kAuto}, {20, "USBs485"}}},
        {"sem_portas_sem_extras_lista_vazia", {}, ListaPortas::SoPortas, {-1}, {}},
        {"adaptador_depois_da_porta_da_placa",
         {usb0, s0},
         todas,
         {0},
         {{0, kAuto}, {1, "COM1" + kTraco + "/dev/ttyS0"}, {2, "COM2" + kTraco + "/dev/ttyUSB0, FT232R USB UART"},
          {20, "USBs485"}}},
        // A pseudo-terminal (the simulator's end of a pair) comes after every port of the
        // machine, so that starting one never renumbers the adapters.
        {"pseudoterminais_depois_dos_adaptadores", {pts12, usb0, pts4, s0}, ListaPortas::SoPortas, {-1},
         {{1, "COM1" + kTraco + "/dev/ttyS0"}, {2, "COM2" + kTraco + "/dev/ttyUSB0, FT232R USB UART"},
          {3, "COM3" + kTraco + "/dev/pts/9904"}, {4, "COM4" + kTraco + "/dev/pts/9912"}}},
        {"descricao_em_branco_nao_aparece", {s1}, ListaPortas::SoPortas, {-1}, {{1, "COM1" + kTraco + "/dev/ttyS1"}}},
        {"dois_adaptadores_por_nome", {usb0, acm0}, ListaPortas::SoPortas, {-1},
         {{1, "COM1" + kTraco + "/dev/ttyACM0, CP2102N"}, {2, "COM2" + kTraco + "/dev/ttyUSB0, FT232R USB UART"}}},
        // The adapter that was COM5 is unplugged: the stored COM5 stays a choice, in order.
        {"guardada_sem_porta_fica_na_ordem", {s0, usb0}, todas, {5},
         {{0, kAuto}, {1, "COM1" + kTraco + "/dev/ttyS0"}, {2, "COM2" + kTraco + "/dev/ttyUSB0, FT232R USB UART"},
          {5, "COM5"}, {20, "USBs485"}}},
        {"guardada_que_existe_uma_vez", {s0, usb0}, ListaPortas::SoPortas, {2},
         {{1, "COM1" + kTraco + "/dev/ttyS0"}, {2, "COM2" + kTraco + "/dev/ttyUSB0, FT232R USB UART"}}},
        {"guardada_antes_das_existentes", {usb0}, ListaPortas::SoPortas, {1}, {{1, "COM1" + kTraco + "/dev/ttyUSB0, FT232R USB UART"}}},
        {"ponte_guardada_so_onde_ha_ponte", {s0}, ListaPortas::SoPortas, {20}, {{1, "COM1" + kTraco + "/dev/ttyS0"}}},
        {"automatica_guardada_nao_vira_com", {s0}, ListaPortas::PonteUsb, {0}, {{1, "COM1" + kTraco + "/dev/ttyS0"}, {20, "USBs485"}}},
    };
    for (const auto& c : casos) {
        const QList<OpcaoPorta> r = ListaPortas(c.maquina).opcoes(c.extras, c.guardada, kAuto);
        ASSERT_EQ(r.size(), c.esperadas.size()) << c.nome;
        for (int i = 0; i < r.size(); ++i) {
            EXPECT_EQ(r.at(i).numero, c.esperadas.at(i).numero) << c.nome << " row " << i;
            EXPECT_EQ(r.at(i).texto.toStdString(), c.esperadas.at(i).texto.toStdString()) << c.nome << " row " << i;
        }
    }
}

// The lists hold what the settings can store: COM1 … COM19. A machine with more ports
// shows the first nineteen, and the twentieth port is never taken for the USB bridge.
TEST(ListaPortas, SoAteCom19)
{
    const ListaPortas l(DezenovePlacaMaisUsb());
    QList<int> esperadas;
    for (int n = 1; n <= 19; ++n)
        esperadas.append(n);
    EXPECT_EQ(l.existentes(), esperadas);
    const QList<OpcaoPorta> r = l.opcoes(ListaPortas::PonteUsb);
    ASSERT_EQ(r.size(), 20);
    EXPECT_EQ(r.last(), (OpcaoPorta{20, QStringLiteral("USBs485")}));
    EXPECT_EQ(r.at(18).texto, "COM19" + kTraco + "/dev/ttyS18");
}

// A list filled from the machine's ports: each row's number is the one the link opens,
// and choosing by number finds the row wherever the list put it.
TEST(ListaPortas, CaixaDeListaComNumerosDoLink)
{
    const QList<PortaSistema> maquina{
        {QStringLiteral("ttyUSB3"), QStringLiteral("/dev/pts/9"), QStringLiteral("FT232R USB UART")},
        {QStringLiteral("ttyS0"), QStringLiteral("/dev/ttyS0"), {}}};
    QComboBox caixa;
    PreenchePortasSeriais(&caixa, ListaPortas(maquina), ListaPortas::Automatica | ListaPortas::PonteUsb, {2}, kAuto);
    ASSERT_EQ(caixa.count(), 4);
    EXPECT_EQ(caixa.currentText(), "COM2" + kTraco + "/dev/pts/9, FT232R USB UART");
    EXPECT_EQ(PortaEscolhida(&caixa), 2);
    EXPECT_EQ(EscolhaDaLista(&caixa), (PortaGuardada{2, QStringLiteral("/dev/pts/9")}));
    EXPECT_EQ(CaminhoDaLinha(&caixa, 2, maquina), QStringLiteral("/dev/pts/9"));
    EXPECT_EQ(ListaPortas(maquina).rotulo(2), caixa.currentText());

    // The row a user picks reads as its number; the rows are the machine's two ports, the
    // automatic choice and the bridge, whatever their order.
    const struct {
        int numero;
        bool acha;
    } escolhas[] = {{1, true}, {20, true}, {0, true}, {7, false}, {2, true}};
    for (const auto& e : escolhas) {
        const int linha = caixa.findData(e.numero);
        EXPECT_EQ(linha >= 0, e.acha) << e.numero;
        if (linha >= 0) {
            caixa.setCurrentIndex(linha);
            EXPECT_EQ(PortaEscolhida(&caixa), e.numero) << e.numero;
        }
    }

    // Nothing chosen reads as no port; a stored number with no port behind it is kept.
    QComboBox outra;
    PreenchePortasSeriais(&outra, ListaPortas(maquina), ListaPortas::SoPortas, {5});
    EXPECT_EQ(PortaEscolhida(&outra), 5);
    EXPECT_EQ(outra.currentText(), QStringLiteral("COM5"));
    EXPECT_EQ(EscolhaDaLista(&outra), (PortaGuardada{5, {}}));
    EXPECT_TRUE(CaminhoDaLinha(&outra, 5, maquina).isEmpty());
    PreenchePortasSeriais(&outra, ListaPortas(maquina), ListaPortas::SoPortas);
    EXPECT_EQ(outra.currentIndex(), -1);
    EXPECT_EQ(PortaEscolhida(&outra), 0);
}

// A kept port is its row by identity wherever the list numbers it now; gone, it is a row
// of its own that names its identity, never the row of the port that took its number.
TEST(ListaPortas, GuardadaPelaIdentidade)
{
    const QString idA = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0");
    const QString idB = QStringLiteral("/dev/serial/by-id/usb-Arduino_Uno_8573-if00");
    const PortaSistema s0{QStringLiteral("ttyS0"), QStringLiteral("/dev/ttyS0"), {}, {}};
    const PortaSistema acm0{QStringLiteral("ttyACM0"), QStringLiteral("/dev/ttyACM0"), {}, idB};
    const PortaSistema usb0{QStringLiteral("ttyUSB0"), QStringLiteral("/dev/ttyUSB0"), QStringLiteral("FT232R USB UART"), idA};
    const PortaSistema usb1{QStringLiteral("ttyUSB1"), QStringLiteral("/dev/ttyUSB1"), QStringLiteral("FT232R USB UART"), idA};
    const PortaSistema outroUsb0{QStringLiteral("ttyUSB0"), QStringLiteral("/dev/ttyUSB0"), {}, idB};
    const struct {
        const char* nome;
        QList<PortaSistema> maquina;
        PortaGuardada guardada;
        QList<OpcaoPorta> esperadas;
        int escolhida;  // row
    } casos[] = {
        {"no_mesmo_lugar", {s0, usb0}, {2, idA},
         {{1, "COM1" + kTraco + "/dev/ttyS0", "/dev/ttyS0"}, {2, "COM2" + kTraco + "/dev/ttyUSB0, FT232R USB UART", idA}}, 1},
        {"adaptador_antes_dela", {s0, acm0, usb0}, {2, idA},
         {{1, "COM1" + kTraco + "/dev/ttyS0", "/dev/ttyS0"}, {2, "COM2" + kTraco + "/dev/ttyACM0", idB},
          {3, "COM3" + kTraco + "/dev/ttyUSB0, FT232R USB UART", idA}},
         2},
        {"volta_como_ttyUSB1", {s0, outroUsb0, usb1}, {2, idA},
         {{1, "COM1" + kTraco + "/dev/ttyS0", "/dev/ttyS0"}, {2, "COM2" + kTraco + "/dev/ttyUSB0", idB},
          {3, "COM3" + kTraco + "/dev/ttyUSB1, FT232R USB UART", idA}},
         2},
        {"ausente_com_outra_no_numero", {s0, outroUsb0}, {2, idA},
         {{1, "COM1" + kTraco + "/dev/ttyS0", "/dev/ttyS0"}, {2, "COM2" + kTraco + "/dev/ttyUSB0", idB},
          {2, "COM2" + kTraco + idA + " (ausente)", idA}},
         2},
        // (a number past the kernel's pseudoterminals: a low one may be open on the machine,
        // and a device there is the port present)
        {"pseudoterminal_pelo_caminho", {s0}, {3, QStringLiteral("/dev/pts/999999")},
         {{1, "COM1" + kTraco + "/dev/ttyS0", "/dev/ttyS0"}, {3, "COM3" + kTraco + "/dev/pts/999999 (ausente)", "/dev/pts/999999"}},
         1},
        // Settings of an earlier version: the port at its place.
        {"numero_sozinho", {s0, usb0}, {2},
         {{1, "COM1" + kTraco + "/dev/ttyS0", "/dev/ttyS0"}, {2, "COM2" + kTraco + "/dev/ttyUSB0, FT232R USB UART", idA}}, 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const QList<OpcaoPorta> r = ListaPortas(c.maquina).opcoes(ListaPortas::SoPortas, c.guardada);
        ASSERT_EQ(r.size(), c.esperadas.size());
        for (int i = 0; i < r.size(); ++i) {
            EXPECT_EQ(r.at(i).numero, c.esperadas.at(i).numero) << "row " << i;
            EXPECT_EQ(r.at(i).texto.toStdString(), c.esperadas.at(i).texto.toStdString()) << "row " << i;
            EXPECT_EQ(r.at(i).identidade.toStdString(), c.esperadas.at(i).identidade.toStdString()) << "row " << i;
        }
        EXPECT_EQ(ListaPortas::linhaDe(r, c.guardada), c.escolhida);
    }
}

// The identity of the system's ports: the /dev/serial/by-id link that leads to the device,
// the first by name of two; a link that leads nowhere or a file that is no link is none.
TEST(ListaPortas, LigacoesPorIdDeUmaPasta)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir d(dir.path());
    ASSERT_TRUE(d.mkdir(QStringLiteral("by-id")));
    const QString pasta = d.filePath(QStringLiteral("by-id"));
    for (const char* n : {"ttyUSB0", "ttyUSB1", "nota"}) {
        QFile f(d.filePath(QString::fromLatin1(n)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const auto liga = [&](const char* link, const QString& destino) {
        ASSERT_TRUE(QFile::link(destino, pasta + QLatin1Char('/') + QString::fromLatin1(link))) << link;
    };
    liga("usb-FTDI_B-if00-port0", QStringLiteral("../ttyUSB0"));
    liga("usb-FTDI_A-if00-port0", QStringLiteral("../ttyUSB0"));
    liga("usb-Prolific_C-if00-port0", d.filePath(QStringLiteral("ttyUSB1")));
    liga("usb-Sumiu_D-if00-port0", QStringLiteral("../ttyUSB9"));
    ASSERT_TRUE(QFile::copy(d.filePath(QStringLiteral("nota")), pasta + QStringLiteral("/nota")));

    const QHash<QString, QString> r = LigacoesPorId(pasta);
    const QString usb0 = QFileInfo(d.filePath(QStringLiteral("ttyUSB0"))).canonicalFilePath();
    const QString usb1 = QFileInfo(d.filePath(QStringLiteral("ttyUSB1"))).canonicalFilePath();
    EXPECT_EQ(r.size(), 2) << QStringList(r.values()).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(r.value(usb0), pasta + QStringLiteral("/usb-FTDI_A-if00-port0"));
    EXPECT_EQ(r.value(usb1), pasta + QStringLiteral("/usb-Prolific_C-if00-port0"));
    EXPECT_TRUE(LigacoesPorId(d.filePath(QStringLiteral("nao-ha"))).isEmpty());

    // A port without a link stands for itself.
    EXPECT_EQ(IdentidadePorta({QStringLiteral("ttyS0"), QStringLiteral("/dev/ttyS0"), {}, {}}), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(IdentidadePorta({QStringLiteral("ttyUSB0"), QStringLiteral("/dev/ttyUSB0"), {}, r.value(usb0)}), r.value(usb0));
}

QStringList CaminhosDoSistema()
{
    QStringList r;
    for (const PortaSistema& p : PortasSeriaisDoSistema())
        r << p.caminho;
    return r;
}

// The machine's own list offers the free end of a pseudo-terminal pair (what socat makes
// for the simulator), after the machine's ports, and never a terminal a session runs in.
TEST(ListaPortas, PseudoTerminalLivreNaListaDaMaquina)
{
    const PtyAberta livre, sessao;
    ASSERT_FALSE(livre.caminho().isEmpty());
    ASSERT_FALSE(sessao.caminho().isEmpty());
    // A program in a session of its own whose controlling terminal is the second pair.
    QProcess lider;
    lider.start(QStringLiteral("setsid"), {QStringLiteral("sh"), QStringLiteral("-c"),
                                           QStringLiteral("exec sleep 60 <") + sessao.caminho()});
    ASSERT_TRUE(lider.waitForStarted(10000)) << "setsid (util-linux) is needed";
    QElapsedTimer t;
    t.start();
    const auto controla = [&] {
        QFile f(QStringLiteral("/proc/%1/stat").arg(lider.processId()));
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const QByteArray l = f.readAll();
        const QList<QByteArray> c = l.mid(l.lastIndexOf(')') + 1).simplified().split(' ');
        return c.size() > 4 && c.at(4) != "0";
    };
    while (!controla() && t.elapsed() < 20000)
        QThread::msleep(20);
    ASSERT_TRUE(controla()) << "the session never took its terminal";

    const QStringList caminhos = CaminhosDoSistema();
    EXPECT_TRUE(caminhos.contains(livre.caminho())) << caminhos.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(caminhos.contains(sessao.caminho())) << caminhos.join(QLatin1Char(' ')).toStdString();
    // It stands for itself.
    for (const PortaSistema& p : PortasSeriaisDoSistema())
        if (p.caminho == livre.caminho()) {
            EXPECT_EQ(IdentidadePorta(p), livre.caminho());
        }
    lider.kill();
    lider.waitForFinished(5000);
}

} // namespace
