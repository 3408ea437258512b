// Timed runs of the device link against the simulator; prints its figures.
//  - transactions per second over loopback TCP (both framings) and over a pty, the
//    simulator answering from a process of its own;
//  - the link's own time per transaction beyond the prescribed pauses and the wire, and
//    over ModBus TCP beside libmodbus's client reading the same registers of the same
//    simulator (the reference: the same wire and the same server's time);
//  - CPU used while waiting for an answer that never comes, over TCP and over the bridge
//    (silent device, failing read, unplugged);
//  - requests over the USB bridge on the fake backend: time each, and how often the
//    bridge was enumerated, opened and configured for them.
//   bench_devicelink [transactions] [--tcp]   (--tcp: the ModBus TCP pair alone, for
//   counting instructions: valgrind --tool=callgrind, then the inclusive counts of
//   PortaLink::troca and modbus_read_registers over the transactions)
#include "Simuladores.h"
#include "PortasSeriais.h"
#include "PortaLink.h"
#include "modComm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <cstdio>
#include <modbus.h>
#include <optional>
#include <sys/resource.h>

namespace {

double cpuSegundos()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct PortaUnica : CatalogoPortas {
    QString c;
    QList<PortaSistema> portas() const override { return {{QStringLiteral("ttyUSB0"), c, {}, {}}}; }
};

// The simulator program (a process of its own, so that its work is not timed here) on
// 127.0.0.1 or a pty end.
class SimuladorPrograma {
public:
    explicit SimuladorPrograma(const QStringList& argumentos)
    {
        p_.setProcessChannelMode(QProcess::SeparateChannels);
        p_.start(QStringLiteral(QUELMAR_SIMULADOR), argumentos);
        if (!p_.waitForStarted(5000))
            return;
        if (!argumentos.contains(QStringLiteral("--tcp"))) {
            pronto_ = true;
            return;
        }
        static const QRegularExpression escuta(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
        QByteArray saida;
        while (p_.waitForReadyRead(5000)) {
            saida += p_.readAllStandardOutput();
            const auto m = escuta.match(QString::fromLatin1(saida));
            if (m.hasMatch()) {
                porta_ = quint16(m.captured(1).toUInt());
                pronto_ = true;
                return;
            }
        }
    }
    ~SimuladorPrograma()
    {
        p_.kill();
        p_.waitForFinished(3000);
    }
    bool pronto() const { return pronto_; }
    quint16 porta() const { return porta_; }

private:
    QProcess p_;
    quint16 porta_ = 0;
    bool pronto_ = false;
};

// libmodbus's client: n reads of the same 10 registers; ms per transaction.
std::optional<double> medeLibModbus(quint16 porta, int n, int* falhas)
{
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", porta);
    if (!ctx)
        return std::nullopt;
    modbus_set_slave(ctx, 1);
    if (modbus_connect(ctx) != 0) {
        modbus_free(ctx);
        return std::nullopt;
    }
    uint16_t regs[10];
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i)
        if (modbus_read_registers(ctx, 0, 10, regs) != 10)
            ++*falhas;
    const double ms = double(t.nsecsElapsed()) / 1e6 / n;
    modbus_close(ctx);
    modbus_free(ctx);
    return ms;
}

// Runs n reads of 10 registers; returns ms per transaction.
double mede(const std::shared_ptr<ContextoLink>& enlace, int n, int* falhas)
{
    PortaLink porta{enlace};
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i)
        if (porta.troca(PedidoModBus{1, 3, 0, 10, {}}, false).falhou())
            ++*falhas;
    return double(t.nsecsElapsed()) / 1e6 / n;
}

void relata(const char* meio, int n, double ms, double pausasMs, int falhas)
{
    std::printf("%-22s %6d transactions  %8.1f /s  %7.3f ms each  own time beyond pauses %6.3f ms  failures %d\n", meio,
                n, 1000.0 / ms, ms, ms - pausasMs, falhas);
}

// One transaction whose answer never comes, stopped after 2 s: CPU against wall time.
void cpuDaEspera(const std::shared_ptr<ContextoLink>& enlace, const char* caso)
{
    QTimer::singleShot(2000, [&enlace] { enlace->defineAbortar(true); });
    const double c0 = cpuSegundos();
    PortaLink porta{enlace};
    QElapsedTimer t;
    t.start();
    porta.troca(PedidoModBus{1, 3, 0, 1, {}}, false);
    const double cpu = cpuSegundos() - c0;
    std::printf("waiting (%s)  %.2f s wall, %.3f s CPU: %.2f %% of one core\n", caso, t.elapsed() / 1000.0, cpu,
                100.0 * cpu / (t.elapsed() / 1000.0));
    enlace->defineAbortar(false);
}

// The fake bridge backend, counting what the link asks of it.
struct HidContado : BackendHidFalso {
    int enumeracoes = 0, aberturas = 0, configuracoes = 0;
    int conta(const QList<IdUsb>& ids) override
    {
        ++enumeracoes;
        return BackendHidFalso::conta(ids);
    }
    long abre(int indice, const QList<IdUsb>& ids) override
    {
        ++aberturas;
        return BackendHidFalso::abre(indice, ids);
    }
    bool configuraUart(long handle, int baud) override
    {
        ++configuracoes;
        return BackendHidFalso::configuraUart(handle, baud);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto enlace = std::make_shared<ContextoLink>();
    const QStringList args = QCoreApplication::arguments().mid(1);
    const bool soTcp = args.contains(QStringLiteral("--tcp"));
    int n = 2000;
    for (const QString& a : args)
        if (a.toInt() > 0)
            n = a.toInt();
    ContextoLink& l = *enlace;
    l.servicos.pastaLogs = [] { return QStringLiteral("/nonexistent-quelmar-bench"); };  // unlogged, as without a log folder
    DispositivoSimulado dev(0, 1);

    for (bool rtu : {false, true}) {
        if (rtu && soTcp)
            continue;
        QStringList argumentos{QStringLiteral("--tcp"), QStringLiteral("0")};
        if (rtu)
            argumentos << QStringLiteral("--rtu-tcp");
        SimuladorPrograma sim(argumentos);
        if (!sim.pronto()) {
            std::printf("%s: the simulator did not start\n", rtu ? "RTU over TCP" : "ModBus TCP");
            continue;
        }
        SelecaoLink s = l.selecao();
        s.meio = QStringLiteral("T");
        s.ip = QStringLiteral("127.0.0.1");
        s.porta = sim.porta();
        l.defineSelecao(s);
        ComunicacaoLink c;
        c.tcpDireto = rtu;
        l.defineComunicacao(c);
        int falhas = 0;
        mede(enlace, 10, &falhas);  // connect first
        falhas = 0;
        const double ms = mede(enlace, n, &falhas);
        // Prescribed: 1 ms after each send, 10 ms more with RTU framing.
        const double pausas = rtu ? 11.0 : 1.0;
        relata(rtu ? "RTU over TCP" : "ModBus TCP", n, ms, pausas, falhas);
        l.fechaSockets();
        if (rtu)
            continue;
        int falhasRef = 0;
        if (const auto ref = medeLibModbus(sim.porta(), n, &falhasRef)) {
            relata("ModBus TCP, libmodbus", n, *ref, 0.0, falhasRef);
            // How long the pause after sending takes on this machine now: what a loaded
            // machine's late wake-ups add is not the link's doing.
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < 200; ++i)
                Pausa(std::chrono::milliseconds(1), {});
            const double pausaReal = double(t.nsecsElapsed()) / 1e6 / 200;
            std::printf("ModBus TCP: the link's own time beside libmodbus %.3f ms a transaction; its 1 ms pause takes "
                        "%.3f ms on this machine now\n",
                        ms - pausas - *ref, pausaReal);
        }
    }
    if (soTcp)
        return 0;

    {
        ParPty par;
        std::optional<SimuladorPrograma> sim;
        if (par.pronto())
            sim.emplace(QStringList{QStringLiteral("--serial"), par.lado(1)});
        if (sim && sim->pronto()) {
            auto p = std::make_shared<PortaUnica>();
            p->c = par.lado(0);
            l.servicos.portas = p;
            SelecaoLink s = l.selecao();
            s.meio = QStringLiteral("S");
            l.defineSelecao(s);
            ComunicacaoLink c;
            c.portaSerial = 1;
            l.defineComunicacao(c);
            AbrePorta(*enlace);
            int falhas = 0;
            // The program may still be opening its end.
            for (int i = 0; i < 50 && PortaLink(enlace).troca(PedidoModBus{1, 3, 0, 1, {}}, false).falhou(); ++i)
                ;
            const int ns = std::max(20, n / 50);
            const double ms = mede(enlace, ns, &falhas);
            // Prescribed: 10 ms before and 50 ms after each send (RS-485 turn-around).
            relata("serial (pty)", ns, ms, 60.0, falhas);
            FechaPorta(*enlace);
        } else {
            std::printf("serial (pty): socat or the simulator not available\n");
        }
    }

    {
        SimuladorTcp sim(&dev, SimuladorTcp::ModbusTcp);
        sim.escuta();
        SelecaoLink s = l.selecao();
        s.meio = QStringLiteral("T");
        s.porta = sim.porta();
        l.defineSelecao(s);
        ComunicacaoLink c;
        c.tcpDireto = false;
        l.defineComunicacao(c);
        PortaLink(enlace).troca(PedidoModBus{1, 3, 0, 1, {}}, false);
        dev.falhas.silencio = true;
        cpuDaEspera(enlace, "TCP, silent device");
        dev.falhas.silencio = false;
        l.fechaSockets();
    }

    {
        // The bridge has no input signal: its waits poll. A silent device, a read that
        // fails and an unplugged bridge must all leave the core idle.
        auto hid = std::make_shared<BackendHidFalso>();
        l.servicos.hid = hid;
        SelecaoLink s = l.selecao();
        s.meio = QStringLiteral("S");
        l.defineSelecao(s);
        l.defineUsaPonte(true);
        l.definePonte(QStringLiteral("CP-A"));
        hid->pontes.append({QStringLiteral("CP-A"), &dev, true});
        dev.falhas.silencio = true;
        cpuDaEspera(enlace, "bridge, silent device");
        dev.falhas.silencio = false;
        hid->pontes[0].leituraFalha = true;
        cpuDaEspera(enlace, "bridge, read fails");
        hid->pontes.clear();
        cpuDaEspera(enlace, "bridge, unplugged");
        FechaPonte(*enlace);
        l.defineUsaPonte(false);
    }

    {
        auto hid = std::make_shared<HidContado>();
        hid->pontes.append({QStringLiteral("CP-A"), &dev, true});
        l.servicos.hid = hid;
        SelecaoLink s = l.selecao();
        s.meio = QStringLiteral("S");
        l.defineSelecao(s);
        l.defineUsaPonte(true);
        l.definePonte(QStringLiteral("CP-A"));
        int falhas = 0;
        mede(enlace, 1, &falhas);  // the bridge opened once
        const int e0 = hid->enumeracoes, a0 = hid->aberturas, c0 = hid->configuracoes;
        falhas = 0;
        const int nh = std::max(20, n / 10);
        const double ms = mede(enlace, nh, &falhas);
        relata("bridge (fake backend)", nh, ms, 0.0, falhas);
        std::printf("bridge per %d requests: %d enumerations, %d opens, %d UART configurations\n", nh,
                    hid->enumeracoes - e0, hid->aberturas - a0, hid->configuracoes - c0);
        FechaPonte(*enlace);
        l.defineUsaPonte(false);
    }
    return 0;
}
