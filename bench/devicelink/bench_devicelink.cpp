// Timed runs of the device link against the simulator; prints its figures.
//  - transactions per second over loopback TCP (both framings) and over a pty;
//  - the link's own time per transaction beyond the prescribed pauses and the wire;
//  - CPU used while waiting for an answer that never comes, over TCP and over the bridge
//    (silent device, failing read, unplugged);
//  - requests over the USB bridge on the fake backend: time each, and how often the
//    bridge was enumerated, opened and configured for them.
#include "Simuladores.h"
#include "PortasSeriais.h"
#include "PortaLink.h"
#include "modComm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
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
    const int n = argc > 1 ? std::atoi(argv[1]) : 2000;
    ContextoLink& l = *enlace;
    l.servicos.pastaLogs = [] { return QStringLiteral("/nonexistent-quelmar-bench"); };  // unlogged, as without a log folder
    DispositivoSimulado dev(0, 1);

    for (bool rtu : {false, true}) {
        SimuladorTcp sim(&dev, rtu ? SimuladorTcp::RtuTcp : SimuladorTcp::ModbusTcp);
        sim.escuta();
        l.vgMeio = QStringLiteral("T");
        l.vgIP = QStringLiteral("127.0.0.1");
        l.vgPorta = sim.porta();
        l.vgTcpDireto = rtu;
        int falhas = 0;
        mede(enlace, 10, &falhas);  // connect first
        falhas = 0;
        const double ms = mede(enlace, n, &falhas);
        // Prescribed: 1 ms after each send, 10 ms more with RTU framing.
        relata(rtu ? "RTU over TCP" : "ModBus TCP", n, ms, rtu ? 11.0 : 1.0, falhas);
        l.Wsk().fecha();
    }

    {
        ParPty par;
        if (par.pronto()) {
            SimuladorSerial sim(&dev);
            sim.abre(par.lado(1));
            auto p = std::make_shared<PortaUnica>();
            p->c = par.lado(0);
            l.servicos.portas = p;
            l.vgMeio = QStringLiteral("S");
            l.vgPortaSerial = 1;
            AbrePorta(*enlace);
            int falhas = 0;
            const int ns = std::max(20, n / 50);
            const double ms = mede(enlace, ns, &falhas);
            // Prescribed: 10 ms before and 50 ms after each send (RS-485 turn-around).
            relata("serial (pty)", ns, ms, 60.0, falhas);
            FechaPorta(*enlace);
        } else {
            std::printf("serial (pty): socat not available\n");
        }
    }

    {
        SimuladorTcp sim(&dev, SimuladorTcp::ModbusTcp);
        sim.escuta();
        l.vgMeio = QStringLiteral("T");
        l.vgPorta = sim.porta();
        l.vgTcpDireto = false;
        PortaLink(enlace).troca(PedidoModBus{1, 3, 0, 1, {}}, false);
        dev.falhas.silencio = true;
        cpuDaEspera(enlace, "TCP, silent device");
        dev.falhas.silencio = false;
        l.Wsk().fecha();
    }

    {
        // The bridge has no input signal: its waits poll. A silent device, a read that
        // fails and an unplugged bridge must all leave the core idle.
        auto hid = std::make_shared<BackendHidFalso>();
        l.servicos.hid = hid;
        l.vgMeio = QStringLiteral("S");
        l.vgUsaHid = true;
        l.vgHidSerial = QStringLiteral("CP-A");
        hid->pontes.append({QStringLiteral("CP-A"), &dev, true});
        dev.falhas.silencio = true;
        cpuDaEspera(enlace, "bridge, silent device");
        dev.falhas.silencio = false;
        hid->pontes[0].leituraFalha = true;
        cpuDaEspera(enlace, "bridge, read fails");
        hid->pontes.clear();
        cpuDaEspera(enlace, "bridge, unplugged");
        if (l.vgHidHandle > 0)
            FechaHid(*enlace, l.vgHidHandle);
        l.vgHidHandle = 0;
        l.vgUsaHid = false;
    }

    {
        auto hid = std::make_shared<HidContado>();
        hid->pontes.append({QStringLiteral("CP-A"), &dev, true});
        l.servicos.hid = hid;
        l.vgMeio = QStringLiteral("S");
        l.vgUsaHid = true;
        l.vgHidSerial = QStringLiteral("CP-A");
        int falhas = 0;
        mede(enlace, 1, &falhas);  // the bridge opened once
        const int e0 = hid->enumeracoes, a0 = hid->aberturas, c0 = hid->configuracoes;
        falhas = 0;
        const int nh = std::max(20, n / 10);
        const double ms = mede(enlace, nh, &falhas);
        relata("bridge (fake backend)", nh, ms, 0.0, falhas);
        std::printf("bridge per %d requests: %d enumerations, %d opens, %d UART configurations\n", nh,
                    hid->enumeracoes - e0, hid->aberturas - a0, hid->configuracoes - c0);
        if (l.vgHidHandle > 0)
            FechaHid(*enlace, l.vgHidHandle);
        l.vgHidHandle = 0;
        l.vgUsaHid = false;
    }
    return 0;
}
