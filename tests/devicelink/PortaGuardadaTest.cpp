// The serial port the settings keep is opened by its identity while the machine's ports
// come and go: a pseudo-terminal pair ending before it, a second adapter at a lower place,
// an adapter back under another name. A kept port that is gone names itself and the ports
// there are, and no other port is opened. The device answers on one pseudo-terminal pair;
// nothing answers on the other, whose far end the test reads.
#include "LinkFixture.h"
#include "Configuracao.h"
#include "ConfigTeste.h"
#include "Globais.h"
#include "PortasSeriais.h"
#include "Filhos.h"
#include "Textos.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QThread>

namespace {

const QString kIdA = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0");
const QString kIdB = QStringLiteral("/dev/serial/by-id/usb-Arduino__www.arduino.cc__0043_8573-if00");
const QString kIdC = QStringLiteral("/dev/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0");
const QString kSemPorta = QStringLiteral("/nao/existe/ttyS0");
const QString kSecao = QStringLiteral("Comunicação");

class LinkPortaGuardada : public LinkTeste {
protected:
    void SetUp() override
    {
        LinkTeste::SetUp();
        ASSERT_TRUE(parDispositivo.pronto());
        ASSERT_TRUE(parOutro.pronto());
        ASSERT_TRUE(sim.abre(parDispositivo.lado(1)));
        outro.setPortName(parOutro.lado(1));
        ASSERT_TRUE(outro.open(QIODevice::ReadWrite));
        ContextoLink& l = link();
        l.servicos.portas = portas;
        l.servicos.texto = [](int n) { return TextoRes(n); };
        defineMeio(l, QStringLiteral("S"));
        mudaSelecao(l, [&](SelecaoLink& s) {
            s.ref = "KM4300T";
            s.serie = "123456";
        });
        ApagaConfigTeste(kSecao, QStringLiteral("Serial"));
        ApagaConfigTeste(kSecao, QStringLiteral("SerialId"));
    }
    // The machine's ports as the link lists them from now on.
    void maquina(const QList<PortaSistema>& lista)
    {
        portas->lista = [lista] { return lista; };
    }
    // The choice as the settings dialog stores it, read as the program reads its settings
    // and told to the link.
    void guarda(const QString& serial, const QString& serialId = {})
    {
        ASSERT_TRUE(GravaConfig(kSecao, QStringLiteral("Serial"), serial));
        if (!serialId.isEmpty()) {
            ASSERT_TRUE(GravaConfig(kSecao, QStringLiteral("SerialId"), serialId));
        }
        LeConfiguracao();
        ComunicacaoLink c = link().comunicacao();
        c.portaSerial = modGeral::vgPortaSerial;
        c.idPortaSerial = modGeral::vgIdPortaSerial;
        link().defineComunicacao(c);
    }
    // What reached the port where nothing answers.
    QByteArray noOutro()
    {
        outro.waitForReadyRead(100);
        recebidoOutro += outro.readAll();
        return recebidoOutro;
    }
    PortaSistema semPorta() const { return {QStringLiteral("ttyS0"), kSemPorta, {}, {}}; }
    PortaSistema dispositivo(const QString& nome, const QString& id) const
    {
        return {nome, parDispositivo.lado(0), QStringLiteral("FT232R USB UART"), id};
    }
    PortaSistema outraPorta(const QString& nome, const QString& id) const { return {nome, parOutro.lado(0), {}, id}; }

    std::shared_ptr<PortasDoTeste> portas = std::make_shared<PortasDoTeste>();
    ParPty parDispositivo, parOutro;
    DispositivoSimulado dev{0, 1};
    SimuladorSerial sim{&dev};
    QSerialPort outro;
    QByteArray recebidoOutro;
};

// The kept port's number now belongs to the port where nothing answers; the device's port
// has another number. The link opens the device's port and writes nothing to the other.
TEST_F(LinkPortaGuardada, AMaquinaMudaEAPortaGuardadaAbreOMesmoDispositivo)
{
    struct Caso {
        const char* nome;
        int numero;                    // as stored, with the identity of the device's port
        bool pelaLigacao;              // the identity is its by-id link, else its path
        std::function<QList<PortaSistema>()> agora;
        int numeroAgora;               // the device's port's number now
    };
    const Caso casos[] = {
        // It was COM3 after the pseudo-terminal of another pair (pts/3), which has ended.
        {"pseudoterminal_antes_dele_termina", 3, false,
         [&] {
             return QList<PortaSistema>{semPorta(), dispositivo(QStringLiteral("pts/5"), {}),
                                        outraPorta(QStringLiteral("pts/7"), {})};
         },
         2},
        // An adapter that sorts first (ttyACM0) is plugged in beside it.
        {"segundo_adaptador_em_lugar_anterior", 2, true,
         [&] {
             return QList<PortaSistema>{semPorta(), outraPorta(QStringLiteral("ttyACM0"), kIdB),
                                        dispositivo(QStringLiteral("ttyUSB0"), kIdA)};
         },
         3},
        // Replugged, it came back as ttyUSB1, and another adapter has ttyUSB0 now.
        {"adaptador_volta_como_ttyUSB1", 2, true,
         [&] {
             return QList<PortaSistema>{semPorta(), outraPorta(QStringLiteral("ttyUSB0"), kIdC),
                                        dispositivo(QStringLiteral("ttyUSB1"), kIdA)};
         },
         3},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString identidade = c.pelaLigacao ? kIdA : parDispositivo.lado(0);
        guarda(QString::number(c.numero), QStringLiteral("COM%1 ").arg(c.numero) + identidade);
        ASSERT_EQ(link().portaSerial(), c.numero);
        ASSERT_EQ(link().idPortaSerial(), identidade);
        const QList<PortaSistema> agora = c.agora();
        maquina(agora);
        ASSERT_EQ(agora.at(c.numero - 1).caminho, parOutro.lado(0));
        ASSERT_EQ(agora.at(c.numeroAgora - 1).caminho, parDispositivo.lado(0));

        const int pedidos = dev.pedidos;
        EXPECT_TRUE(Conectar(link(), &janela, true)) << (mensagens.isEmpty() ? "" : mensagens.last().texto.toStdString());
        EXPECT_EQ(link().Serial().nome(), parDispositivo.lado(0));
        EXPECT_GT(dev.pedidos, pedidos);
        EXPECT_EQ(link().versao(), "1.23");
        EXPECT_TRUE(noOutro().isEmpty()) << noOutro().toHex(' ').toStdString();
        // The choice stays as it was stored.
        EXPECT_EQ(link().portaSerial(), c.numero);
        EXPECT_EQ(link().idPortaSerial(), identidade);
        FechaPorta(link());
    }
}

// The kept adapter is unplugged and another port has its number: nothing is opened, and
// the message names the kept port (number and identity) and the ports there are.
TEST_F(LinkPortaGuardada, GuardadaAusenteSeNomeiaEOfereceAsPortasSemAbrirOutra)
{
    guarda(QStringLiteral("2"), QStringLiteral("COM2 ") + kIdA);
    maquina({semPorta(), outraPorta(QStringLiteral("ttyUSB0"), kIdC)});
    for (bool mostra : {true, false}) {
        SCOPED_TRACE(mostra ? "with messages" : "without messages");
        mensagens.clear();
        EXPECT_FALSE(Conectar(link(), &janela, mostra));
        EXPECT_FALSE(link().Serial().aberto());
        EXPECT_TRUE(noOutro().isEmpty()) << noOutro().toHex(' ').toStdString();
        EXPECT_EQ(dev.pedidos, 0);
        EXPECT_EQ(link().portaSerial(), 2);
        EXPECT_EQ(link().idPortaSerial(), kIdA);
        if (!mostra) {
            EXPECT_TRUE(mensagens.isEmpty());
            continue;
        }
        ASSERT_EQ(mensagens.size(), 1);
        const QString t = mensagens.first().texto;
        EXPECT_TRUE(t.contains(TextoRes(21420).arg(QStringLiteral("COM2 \u2014 ") + kIdA))) << t.toStdString();
        EXPECT_TRUE(t.contains(TextoRes(21421))) << t.toStdString();
        EXPECT_TRUE(t.endsWith(TextoRes(21422) + QStringLiteral("\nCOM1 \u2014 ") + kSemPorta
                               + QStringLiteral("\nCOM2 \u2014 ") + parOutro.lado(0)))
            << t.toStdString();
        EXPECT_EQ(mensagens.first().titulo, TextoRes(44));
        EXPECT_EQ(mensagens.first().icone, int(kIconeCritico));
    }
    // No port at all.
    maquina({});
    mensagens.clear();
    EXPECT_FALSE(Conectar(link(), &janela, true));
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_TRUE(mensagens.first().texto.endsWith(TextoRes(21423))) << mensagens.first().texto.toStdString();
}

// A kept path that the machine's list does not name but that is a serial device (a device
// passed into a container, a virtual serial driver, a pseudo-terminal the list leaves out)
// is opened as given, and the device answers; a kept path that is no device stays gone.
TEST_F(LinkPortaGuardada, CaminhoForaDaListaEAbertoComoDado)
{
    const struct {
        const char* nome;
        QString caminho;
        bool conecta;
    } casos[] = {
        {"o lado do par, pelo caminho dado", parDispositivo.lado(0), true},
        {"o dispositivo que o caminho aponta", QFileInfo(parDispositivo.lado(0)).canonicalFilePath(), true},
        {"caminho que nao existe", kSemPorta, false},
        {"uma pasta", QFileInfo(logs.path()).absoluteFilePath(), false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        guarda(QStringLiteral("3"), QStringLiteral("COM3 ") + c.caminho);
        maquina({outraPorta(QStringLiteral("ttyUSB0"), kIdC)});
        mensagens.clear();
        const int pedidos = dev.pedidos;
        EXPECT_EQ(Conectar(link(), &janela, true), c.conecta);
        EXPECT_TRUE(noOutro().isEmpty());
        if (c.conecta) {
            EXPECT_TRUE(mensagens.isEmpty()) << mensagens.first().texto.toStdString();
            EXPECT_GT(dev.pedidos, pedidos);
        } else {
            ASSERT_EQ(mensagens.size(), 1);
            EXPECT_TRUE(mensagens.first().texto.contains(TextoRes(21420).arg(QStringLiteral("COM3 \u2014 ") + c.caminho)))
                << mensagens.first().texto.toStdString();
        }
        FechaPorta(link());
    }
}

// "USBs485" (20) with no bridge answering: the number of the bridge is no serial port, and
// a machine with twenty ports (free pseudo-terminals count) does not get its COM20 opened.
TEST_F(LinkPortaGuardada, PonteSemRespostaNaoAbreACom20)
{
    QList<PortaSistema> portas;
    for (int i = 0; i < 19; ++i)
        portas.append({QStringLiteral("ttyS%1").arg(i), QStringLiteral("/nao/existe/ttyS%1").arg(i), {}, {}});
    portas.append(outraPorta(QStringLiteral("pts/40"), {}));
    maquina(portas);
    guarda(QStringLiteral("20"));
    EXPECT_FALSE(Conectar(link(), &janela, true));
    EXPECT_FALSE(link().Serial().aberto());
    EXPECT_TRUE(noOutro().isEmpty()) << noOutro().toHex(' ').toStdString();
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_EQ(mensagens.first().texto, TextoRes(1825));
}

// Settings of an earlier version hold the number alone: it opens the port at its place, as
// it did; once the device has answered there, the identity is kept beside the number, and
// the port is then found wherever it is listed.
TEST_F(LinkPortaGuardada, NumeroSozinhoAbreComoAntesEGuardaAIdentidade)
{
    guarda(QStringLiteral("2"));
    ASSERT_TRUE(link().idPortaSerial().isEmpty());
    maquina({semPorta(), dispositivo(QStringLiteral("ttyUSB0"), kIdA)});
    limpaLog();
    ASSERT_TRUE(Conectar(link(), &janela, true));
    EXPECT_EQ(link().Serial().nome(), parDispositivo.lado(0));
    EXPECT_EQ(link().portaSerial(), 2);
    EXPECT_EQ(link().idPortaSerial(), kIdA);
    EXPECT_EQ(LeConfig(kSecao, QStringLiteral("Serial")), QStringLiteral("2"));
    EXPECT_EQ(LeConfig(kSecao, QStringLiteral("SerialId")), QStringLiteral("COM2 ") + kIdA);
    EXPECT_TRUE(linhasLog().contains(QStringLiteral("PORTA SERIAL COM2 GUARDADA: ") + kIdA))
        << linhasLog().join(" | ").toStdString();
    FechaPorta(link());

    // An adapter plugged in before it: the next connection, settings read again, finds it.
    maquina({semPorta(), outraPorta(QStringLiteral("ttyACM0"), kIdB), dispositivo(QStringLiteral("ttyUSB0"), kIdA)});
    guarda(QStringLiteral("2"));
    EXPECT_EQ(link().idPortaSerial(), kIdA);
    EXPECT_TRUE(Conectar(link(), &janela, true));
    EXPECT_EQ(link().Serial().nome(), parDispositivo.lado(0));
    EXPECT_TRUE(noOutro().isEmpty()) << noOutro().toHex(' ').toStdString();
}

// "Automático": the search looks at the machine once and keeps the identity of the port
// the device answered on, so that the opening after it reaches that port even when a port
// before it came meanwhile.
TEST_F(LinkPortaGuardada, ProcuraGuardaAIdentidadeDaPortaAchada)
{
    int olhadas = 0;
    portas->lista = [&] {
        ++olhadas;
        if (olhadas == 1)
            return QList<PortaSistema>{dispositivo(QStringLiteral("ttyUSB0"), kIdA)};
        return QList<PortaSistema>{outraPorta(QStringLiteral("ttyACM0"), kIdB), dispositivo(QStringLiteral("ttyUSB0"), kIdA)};
    };
    definePortaSerial(link(), -1);
    link().idPortaSerial().clear();
    ASSERT_TRUE(Conectar(link(), &janela, true)) << (mensagens.isEmpty() ? "" : mensagens.last().texto.toStdString());
    EXPECT_EQ(link().portaSerial(), 1);
    EXPECT_EQ(link().idPortaSerial(), kIdA);
    EXPECT_EQ(link().Serial().nome(), parDispositivo.lado(0));
    EXPECT_TRUE(noOutro().isEmpty()) << noOutro().toHex(' ').toStdString();
    // The settings still say "Automático".
    EXPECT_TRUE(LeConfig(kSecao, QStringLiteral("SerialId")).isEmpty());
}

// The machine's list offers the free end of a pair socat made, and not the end the device
// simulator (another program) has taken; the end this program itself has open stays a
// port of it; an end let go is free again.
TEST(PortasDaMaquina, SoOsLadosLivresDoParDoSimulador)
{
    ParPty par;
    ASSERT_TRUE(par.pronto());
    const QString a = QFileInfo(par.lado(0)).canonicalFilePath(), b = QFileInfo(par.lado(1)).canonicalFilePath();
    ASSERT_TRUE(a.startsWith(QLatin1String("/dev/pts/"))) << a.toStdString();
    const auto listadas = [] {
        QStringList r;
        for (const PortaSistema& p : PortasSeriaisDoSistema())
            r << p.caminho;
        return r;
    };
    // The list once it shows (or stops showing) an end, within ten seconds.
    const auto espera = [&](const QString& lado, bool listado) {
        QElapsedTimer t;
        t.start();
        QStringList l = listadas();
        while (l.contains(lado) != listado && t.elapsed() < 10000) {
            QThread::msleep(50);
            l = listadas();
        }
        return l;
    };
    QProcess simulador;
    MorreComOTeste(simulador);
    QSerialPort propria;
    const struct {
        const char* nome;
        bool simuladorEmB;  // the simulator answers on b
        bool aAberta;       // this program has a open
        bool aListada, bListada;
    } casos[] = {
        {"par_sem_ninguem", false, false, true, true},
        {"simulador_em_b", true, false, true, false},
        {"simulador_em_b_e_a_aberta_aqui", true, true, true, false},
        {"simulador_parado", false, false, true, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.simuladorEmB && simulador.state() == QProcess::NotRunning) {
            simulador.start(QStringLiteral(QUELMAR_SIMULADOR), {"--serial", par.lado(1)});
            ASSERT_TRUE(simulador.waitForStarted(5000));
        } else if (!c.simuladorEmB && simulador.state() != QProcess::NotRunning) {
            simulador.terminate();
            ASSERT_TRUE(simulador.waitForFinished(5000));
        }
        if (c.aAberta && !propria.isOpen()) {
            propria.setPortName(par.lado(0));
            ASSERT_TRUE(propria.open(QIODevice::ReadWrite));
        } else if (!c.aAberta && propria.isOpen()) {
            propria.close();
        }
        const QStringList l = espera(b, c.bListada);
        EXPECT_EQ(l.contains(a), c.aListada) << l.join(' ').toStdString();
        EXPECT_EQ(l.contains(b), c.bListada) << l.join(' ').toStdString();
    }
    simulador.terminate();
    simulador.waitForFinished(5000);
}

} // namespace
