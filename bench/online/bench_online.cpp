// Timed runs of the on-line cycle; prints its figures.
//  - the cycle's own time per tick beyond the time spent inside the link's exchanges, per
//    family, on pages 1 and 2, against the simulator over loopback TCP (goal < 5 ms);
//  - recording an hour of 1-second readings with a fake clock into an embedded database:
//    3600 MEDIDAS and CH rows, none missing or doubled, and the time per reading (< 5 ms).
#include "BancoBench.h"
#include "ContextoLink.h"
#include "PortaLink.h"
#include "PortaBench.h"
#include "CicloOnLine.h"
#include "Dialogos.h"
#include "GravaOnLine.h"
#include "OnLineSimulado.h"
#include "Relogio.h"
#include "RelogioFixo.h"
#include "Simuladores.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <cstdio>

using namespace OnLine;

namespace {

// The program's link, timing what is spent inside it.
class PortaCronometrada : public PortaLink {
public:
    using PortaLink::PortaLink;
    // Nanoseconds summed over troca, identifica and leRelogio. It only grows, so the caller sets
    // it to zero where a measured span begins.
    qint64 dentroNs = 0;
    RespostaModBus troca(const PedidoModBus& p, bool sensivel) override
    {
        QElapsedTimer t;
        t.start();
        RespostaModBus r = PortaLink::troca(p, sensivel);
        dentroNs += t.nsecsElapsed();
        return r;
    }
    Identificacao identifica() override
    {
        QElapsedTimer t;
        t.start();
        Identificacao r = PortaLink::identifica();
        dentroNs += t.nsecsElapsed();
        return r;
    }
    std::optional<QDateTime> leRelogio() override
    {
        QElapsedTimer t;
        t.start();
        auto r = PortaLink::leRelogio();
        dentroNs += t.nsecsElapsed();
        return r;
    }
};

// Builds the one equipment record both runs use, always code 1 at address 1 on the local host. The
// TCP run passes its simulator's port; the recording run passes 0, since its port object opens no
// connection.
DadosEquip Equip(int familia, quint16 porta, const QString& serie)
{
    DadosEquip e;
    e.codigo = 1;
    e.ref = QStringLiteral("KM%1000X").arg(familia);
    e.serie = serie;
    e.meio = QStringLiteral("T");
    e.ender = 1;
    e.ip = QStringLiteral("127.0.0.1");
    e.porta = porta;
    e.tipoEquip = familia;
    e.fase = 3;
    e.consumos = true;
    e.chTM = e.chCM = 120;
    e.chTMO = e.chCMO = true;
    e.intervalo = 1;
    return e;
}

// Gets the cycle's own time by subtraction: the whole tick loop is timed from outside,
// PortaCronometrada adds up the time inside the link, and the difference is what is left. Each
// family has its own simulator and each page a new port and cycle, so no cycle state carries over.
// ticks divides both averages and must be at least 1.
void CicloPorFamilia(const std::shared_ptr<ContextoLink>& enlace, int ticks)
{
    std::printf("cycle's own time per tick (beyond the link's exchanges), loopback ModBus TCP, %d ticks:\n", ticks);
    for (int familia = 0; familia <= 3; ++familia) {
        DispositivoSimulado d(familia, 1);
        d.modelo = QStringLiteral("KM%1000X").arg(familia);
        d.defineRelogio(QDateTime::currentDateTime());
        OnLineSimulado sim(d);
        sim.define(ValoresOnLine());
        for (int n = 0; n < 6; ++n)
            sim.defineOnda(n, 120, 1500);
        SimuladorTcp tcp(&d, SimuladorTcp::ModbusTcp);
        // The server listens before its port number is read for the equipment record below.
        tcp.escuta();
        const DadosEquip e = Equip(familia, tcp.porta(), d.serie);
        for (int pagina : {1, 2}) {
            PortaCronometrada porta(enlace, nullptr);
            // The same object fills both link parameters of the cycle. The lookup answers any
            // serial and reference with e, held by reference, so e must outlive the cycle.
            CicloOnLine ciclo(porta, porta, Relogio::atual(), Dialogos::atual(),
                              [&e](const QString&, const QString&) { return std::optional<DadosEquip>(e); });
            ciclo.pedeComunicacao(true);
            ciclo.seleciona(e.serie, e.ref);
            ciclo.tick();  // connection, identification, parameters
            ciclo.pedePagina(pagina);
            // Cleared after the connecting tick, so that connection and identification count
            // neither in the link time nor in the total.
            porta.dentroNs = 0;
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < ticks; ++i)
                ciclo.tick();
            // For example, 50 ticks in 600 ms give 12 ms per tick; with 500 ms of that in the
            // link, dentro is 10 ms and the own time 2 ms.
            const double total = double(t.nsecsElapsed()) / 1e6 / ticks;
            const double dentro = double(porta.dentroNs) / 1e6 / ticks;
            // A tick that decodes nothing would look fast, so an empty list of fields is flagged
            // beside the figures.
            std::printf("  family %d page %d: %7.3f ms per tick, %7.3f ms in the link, own %6.3f ms%s\n", familia, pagina,
                        total, dentro, total - dentro, ciclo.grandezas().campos.isEmpty() ? "  (no frame decoded!)" : "");
            // The context is shared by all passes and outlives both the port and the simulator, so
            // its sockets are closed before the next pass connects.
            enlace->fechaSockets();
        }
    }
}

// A device that answers every read at once (no link, no clock of its own).
class PortaSilenciosa : public LinkBenchBase {
public:
    QByteArray quadro;
    RespostaModBus troca(const PedidoModBus& p, bool) override
    {
        RespostaModBus r;
        // Function 5, the ModBus write of a single coil, is answered with Ok and every other
        // function with Dados.
        r.estado = p.funcao == 5 ? RespostaModBus::Ok : RespostaModBus::Dados;
        // Two bytes per register asked for: a quantity of 10 gives 20 bytes, and each register
        // reads 0x1010, or 4112.
        r.dados = QByteArray(int(2 * p.quantidade), '\x10');
        return r;
    }
    int enderecoDispositivo() const override { return 1; }
    // One fixed address (no override mark, so it builds with ports with or without the setter).
    void defineEndereco(int) {}
    Identificacao identifica() override
    {
        Identificacao i;
        i.ok = true;
        i.versao = QStringLiteral("2.00");
        return i;
    }
    std::optional<QDateTime> leRelogio() override { return Relogio::atual().agora(); }
    bool acertaRelogio() override { return true; }
    bool parar() const override { return false; }
    void defineParar(bool) override {}
    void status(const QString&) override {}
    void mostraFalha() override {}
    // A constant, so a caller comparing two readings sees no time pass.
    qint64 monotonicoMs() const override { return 0; }
};

// Recorder that times each gravaLeitura of the base class and counts the refusals. The result is
// handed back unchanged, so the cycle acts as it would with the plain recorder.
class GravadorCronometrado : public GravadorBanco {
public:
    using GravadorBanco::GravadorBanco;
    qint64 ns = 0;
    int falhas = 0;  // due readings refused
    bool gravaLeitura(const QDateTime& t, const Grandezas* g, const Harmonicas6* h, const std::array<bool, 6>* l) override
    {
        QElapsedTimer c;
        c.start();
        const bool ok = GravadorBanco::gravaLeitura(t, g, h, l);
        ns += c.nsecsElapsed();
        falhas += ok ? 0 : 1;
        return ok;
    }
};

// Runs the cycle through an hour of fake time as fast as it can go, then counts the stored rows.
// No reading is missing when the MEDIDAS count equals the ticks, and none is doubled when the
// distinct instants equal that count too.
void GravacaoDeUmaHora(AmbienteBench& ambiente)
{
    QSqlDatabase db = NovoBancoBench(ambiente.arquivo(QStringLiteral("online.fdb")));
    RelogioFixo relogio(QDateTime(QDate(2024, 1, 15), QTime(10, 0, 0)), true);
    PortaSilenciosa porta;
    DadosEquip e = Equip(0, 0, QStringLiteral("123456"));
    CicloOnLine ciclo(porta, porta, relogio, Dialogos::atual(),
                      [&e](const QString&, const QString&) { return std::optional<DadosEquip>(e); });
    // The recorder is built on the cycle and then attached to it, so the cycle has to exist first.
    GravadorCronometrado gravador(db, ciclo);
    ciclo.defineGravador(&gravador);
    ciclo.pedeComunicacao(true);
    ciclo.seleciona(e.serie, e.ref);
    // The connecting tick runs before recording is switched on and outside the timed loop.
    ciclo.tick();
    ciclo.ligaGravacao();
    qint64 gravandoNs = 0;
    int ticks = 0;
    const QDateTime fim = relogio.agora().addSecs(3600);
    while (relogio.agora() < fim) {
        // One reading due every second.
        relogio.avanca(1000);
        QElapsedTimer t;
        t.start();
        ciclo.tick();
        gravandoNs += t.nsecsElapsed();
        ++ticks;
    }
    QSqlQuery q(db);
    // A query that fails or returns no row gives -1, which cannot be mistaken for an empty table's
    // 0.
    const auto conta = [&q](const char* sql) { return q.exec(QLatin1String(sql)) && q.next() ? q.value(0).toLongLong() : -1; };
    const qint64 medidas = conta("SELECT COUNT(*) FROM MEDIDAS");
    const qint64 distintas = conta("SELECT COUNT(DISTINCT DATA) FROM MEDIDAS");
    const qint64 ch = conta("SELECT COUNT(*) FROM CH");
    // What one commit costs on this disk, for comparison.
    QElapsedTimer tc;
    tc.start();
    // The average over 200 rounds covers beginning the transaction and preparing and running the
    // update as well as the commit.
    for (int i = 0; i < 200; ++i) {
        db.transaction();
        QSqlQuery u(db);
        u.prepare(QStringLiteral("UPDATE EQUIP SET INTERVALO = ? WHERE CODIGO = -1"));
        u.addBindValue(i);
        u.exec();
        db.commit();
    }
    std::printf("one small transaction on this disk: %.3f ms\n", double(tc.nsecsElapsed()) / 1e6 / 200);
    std::printf("an hour of 1-second readings, fake clock: %d ticks, %lld MEDIDAS (%lld distinct instants), %lld CH, "
                "%d failures, %.3f ms per tick, of which %.3f ms recording\n",
                ticks, static_cast<long long>(medidas), static_cast<long long>(distintas), static_cast<long long>(ch),
                gravador.falhas, double(gravandoNs) / 1e6 / ticks, double(gravador.ns) / 1e6 / ticks);
}

}  // namespace

// Runs the TCP timing first and the recording hour second. The argument changes only the ticks of
// the first run. The exit code is 0 whatever the figures say, so goals and row counts have to be
// read from the output.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const auto enlace = std::make_shared<ContextoLink>();
    AmbienteBench ambiente;
    // Set before the context is handed to the first port.
    enlace->servicos.pastaLogs = [] { return QStringLiteral("/nonexistent-quelmar-bench"); };
    const int ticks = argc > 1 ? std::atoi(argv[1]) : 50;
    CicloPorFamilia(enlace, ticks);
    GravacaoDeUmaHora(ambiente);
    return 0;
}
