// Timed runs of the installation panels; prints its figures.
//  - full passes of the cycle over 10 and 50 simulated meters, 0 and 5 of them silent, on
//    one pty and on loopback ModBus TCP: pass time, the cycle's own time per device beyond
//    the link's exchanges (goal < 5 ms), CPU while waiting (goal < 5 % of a core), and that
//    later passes spend nothing on the silent ones;
//  - rebuild and paint of 50 tiles (goal < 100 ms), and the link untouched while the
//    tiles animate.
// Arguments: "rapido" leaves out the runs with silent meters (each costs its time-outs).
#include "BancoBench.h"
#include "ContextoLink.h"
#include "CicloPainel.h"
#include "Dialogos.h"
#include "PortasSeriais.h"
#include "Relogio.h"
#include "Simuladores.h"
#include "Textos.h"
#include "PortaPainelLink.h"
#include "frmPainel.h"

#include <QApplication>
#include <QScrollArea>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

using namespace OnLine;

namespace {

// Returns the user and system CPU time of the whole process in milliseconds, so simulator work
// done in this process counts as well as the cycle's. For example, 1 s plus 250000 µs gives 1250
// ms. Only the difference between two calls is meaningful.
double CpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// The program's link, timing what is spent inside it.
class PortaCronometrada : public PortaPainelLink {
public:
    using PortaPainelLink::PortaPainelLink;
    // Accumulates over every call below until the caller zeroes it. Passadas does so before each
    // pass and takes what is left of the pass time as the cycle's own.
    qint64 dentroNs = 0;
    // Keeps the result of f in a variable so the clock can be read after the call. f must
    // therefore return a value.
    template <typename F>
    auto mede(F f)
    {
        QElapsedTimer t;
        t.start();
        auto r = f();
        dentroNs += t.nsecsElapsed();
        return r;
    }
    bool conecta() override { return mede([&] { return PortaPainelLink::conecta(); }); }
    void fecha() override
    {
        // The 0 is a dummy result, because mede cannot hold the void that fecha gives.
        mede([&] {
            PortaPainelLink::fecha();
            return 0;
        });
    }
    RespostaModBus troca(const PedidoModBus& p, bool sensivel) override
    {
        return mede([&] { return PortaPainelLink::troca(p, sensivel); });
    }
    Identificacao identifica() override { return mede([&] { return PortaPainelLink::identifica(); }); }
    std::optional<QDateTime> leRelogio() override { return mede([&] { return PortaPainelLink::leRelogio(); }); }
    bool acertaRelogio() override { return mede([&] { return PortaPainelLink::acertaRelogio(); }); }
};

// A view that draws nothing, so the passes time the cycle without any widget work.
struct VistaNula : VistaPainel {
    // The devices read so far, as the info line announced each reading.
    int polidos = 0;
    void monta(const std::vector<EquipPainel>&) override {}
    void ativa(int) override {}
    void falha(int) override {}
    void exibe(int, const ExibicaoEquip&) override {}
    void info(const QString& t) override
    {
        // Counts by the wording of the message: if the cycle announced a reading with another
        // text, the polled figure would stay at 0.
        if (t.startsWith(TextoRes(4345) + QStringLiteral("...")))
            ++polidos;
    }
    void painel(const QString&, const QString&) override {}
    void traz(int) override {}
};

// The path is looked up on each call of portas(), so it can be filled in after the catalogue has
// been handed to the link. In the TCP runs it stays empty.
struct PortaPty : CatalogoPortas {
    QString caminho;
    // COM1, a USB adapter: the port a search tries.
    QList<PortaSistema> portas() const override { return {{QStringLiteral("ttyUSB0"), caminho, {}, {}}}; }
};

// Binds v to the question marks in order. A failed statement is only printed and the run goes on,
// so figures that follow such a line may rest on missing rows.
void Executa(QSqlDatabase db, const QString& sql, const QVariantList& v = {})
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& x : v)
        q.addBindValue(x);
    if (!q.exec())
        std::printf("  SQL failed: %s\n", qPrintable(sql));
}

void Passadas(const std::shared_ptr<ContextoLink>& enlace, QSqlDatabase db, int n, int silenciosos, bool serial)
{
    // All runs share one database and number their meters from 1, so rows of the previous run
    // would clash with the new ones and be polled too.
    Executa(db, QStringLiteral("DELETE FROM EQUIP"));
    // The simulators below keep raw pointers to these devices. Declared first, the devices are
    // destroyed last; likewise the pty pair outlives the line simulator opened on it.
    std::vector<std::unique_ptr<DispositivoSimulado>> devs;
    std::vector<std::unique_ptr<SimuladorTcp>> tcps;
    std::unique_ptr<ParPty> par;
    std::unique_ptr<SimuladorSerial> linha;
    auto portas = std::make_shared<PortaPty>();
    enlace->servicos.portas = portas;
    if (serial) {
        par = std::make_unique<ParPty>();
        portas->caminho = par->lado(0);
        ComunicacaoLink c;
        c.portaSerial = 1;
        enlace->defineComunicacao(c);
    }
    for (int i = 0; i < n; ++i) {
        // Serial meters share one line and need distinct addresses, 1 to n. Each TCP meter has a
        // server and port of its own, so address 1 serves for all.
        auto d = std::make_unique<DispositivoSimulado>(0, serial ? i + 1 : 1);
        d->modelo = QStringLiteral("KM4300T");
        d->serie = QStringLiteral("%1").arg(300000 + i);
        d->defineRelogio(QDateTime::currentDateTime());
        d->holding[2] = 500;
        d->holding[17] = 1;
        d->input[28] = quint16(1000 + i);
        // The silent meters are the first ones, indexes 0 to silenciosos - 1; the request counts
        // below rely on that.
        d->falhas.silencio = i < silenciosos;
        quint16 porta = 0;
        if (serial) {
            if (!linha) {
                linha = std::make_unique<SimuladorSerial>(d.get());
                linha->abre(par->lado(1));
            } else {
                linha->adiciona(d.get());
            }
        } else {
            // The port is read only once the server listens, and goes into the meter's row so that
            // the cycle can find it.
            tcps.push_back(std::make_unique<SimuladorTcp>(d.get(), SimuladorTcp::ModbusTcp));
            tcps.back()->escuta();
            porta = tcps.back()->porta();
        }
        Executa(db,
                QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, IP, PORTA, COD_INSTALA) "
                               "VALUES (?, 'KM4300T', ?, ?, ?, '127.0.0.1', ?, 1)"),
                {i + 1, d->serie, serial ? QStringLiteral("S") : QStringLiteral("T"), serial ? i + 1 : 1, porta});
        // Moving the unique_ptr leaves the device where it is, so the pointers already given to
        // the simulators stay valid.
        devs.push_back(std::move(d));
    }
    PortaCronometrada porta(enlace, nullptr);
    VistaNula vista;
    LeitorConsumo leitor;
    // The same timed port fills both link roles, so exchanges made through either one are left out
    // of the cycle's own time.
    CicloPainel ciclo(porta, porta, Relogio::atual(), Dialogos::atual(), leitor, vista, db, nullptr);
    ciclo.ativa();
    ciclo.selecionaInstalacao(1);
    // Cycle and devices carry over between the passes, so the second shows whether meters that
    // were silent in the first are still asked.
    for (int passada = 1; passada <= 2; ++passada) {
        porta.dentroNs = 0;
        const int antes = vista.polidos;
        int pedidosSilenciosos = 0;
        // The device counters run on across passes: subtracting before and adding after leaves
        // this pass's requests. Counts of 3 before and 5 after give 2.
        for (int i = 0; i < silenciosos; ++i)
            pedidosSilenciosos -= devs[std::size_t(i)]->pedidos;
        QElapsedTimer t;
        t.start();
        const double cpu0 = CpuMs();
        for (int i = 0; i < n; ++i)
            ciclo.tick();
        const double total = double(t.nsecsElapsed()) / 1e6;
        const double cpu = CpuMs() - cpu0;
        for (int i = 0; i < silenciosos; ++i)
            pedidosSilenciosos += devs[std::size_t(i)]->pedidos;
        const double dentro = double(porta.dentroNs) / 1e6;
        // Own time is spread over all n meters, silent ones included: 120 ms in total with 70 ms
        // inside the link over 10 meters gives 5 ms each. The floor of 1 ms keeps the CPU
        // percentage from dividing by almost nothing.
        std::printf("  %2d meters, %d silent, %-6s pass %d: %9.1f ms, polled %2d, own %6.3f ms per device, "
                    "CPU %5.1f %% of a core, requests to the silent ones %d\n",
                    n, silenciosos, serial ? "pty" : "tcp", passada, total, vista.polidos - antes,
                    (total - dentro) / n, 100.0 * cpu / std::max(total, 1.0), pedidosSilenciosos);
    }
    // The link context is shared with the next run, so the connection is closed while this run's
    // simulators still exist.
    porta.fecha();
}

// Times both panel windows on the same 50 made-up meters, with no simulated device behind them.
void Tiles(const std::shared_ptr<ContextoLink>& enlace, QSqlDatabase db)
{
    std::vector<EquipPainel> equips(50);
    for (int i = 0; i < 50; ++i) {
        equips[std::size_t(i)].codigo = i + 1;
        equips[std::size_t(i)].ref = i % 5 == 0 ? QStringLiteral("KM4800T") : QStringLiteral("KM4300T");
        equips[std::size_t(i)].serie = QString::number(300000 + i);
    }
    for (int tipo = 0; tipo < 2; ++tipo) {
        std::unique_ptr<frmPainel> f;
        if (tipo == 0)
            f = std::make_unique<frmPainelConsumo>(enlace, nullptr, db);
        else
            f = std::make_unique<frmPainelDigital>(enlace, nullptr, db);
        f->show();
        QElapsedTimer t;
        double pior = 0, soma = 0;
        for (int r = 0; r < 5; ++r) {
            t.start();
            f->monta(equips);
            // grab() paints the whole inner widget at once, including tiles scrolled out of sight,
            // so painting falls inside the timed span. The form must have a scroll area of this
            // name with a widget in it.
            f->findChild<QScrollArea*>(QStringLiteral("picPainel"))->widget()->grab();
            const double ms = double(t.nsecsElapsed()) / 1e6;
            pior = std::max(pior, ms);
            soma += ms;
        }
        for (int i = 0; i < 50; ++i)
            f->ativa(i);
        // Taken after the tiles are activated, so the difference printed below covers the
        // animation alone; 0 means the link was not used.
        const long tx = enlace->contTx();
        QElapsedTimer espera;
        espera.start();
        while (espera.elapsed() < 3500)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        std::printf("  %s: rebuild and paint of 50 tiles %.1f ms average, %.1f ms worst; exchanges while they "
                    "animate 3.5 s: %ld\n",
                    tipo == 0 ? "consumption" : "digital input", soma / 5, pior, enlace->contTx() - tx);
        f->close();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform when constructed. A platform already
    // set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto enlace = std::make_shared<ContextoLink>();
    AmbienteBench ambiente;
    enlace->servicos.pastaLogs = [] { return QStringLiteral("/nonexistent-quelmar-bench"); };
    enlace->servicos.texto = [](int n) { return TextoRes(n); };
    const bool rapido = argc > 1 && std::strcmp(argv[1], "rapido") == 0;
    QSqlDatabase db = NovoBancoBench(ambiente.arquivo(QStringLiteral("paineis.fdb")));
    // The meters inserted by Passadas carry COD_INSTALA 1, the installation its cycle selects.
    Executa(db, QStringLiteral("INSERT INTO INSTALACAO (COD_INSTALA, DESC_INSTALA) VALUES (1, 'Bench')"));
    // What one stored poll costs on this disk (one bound UPDATE, committed), for comparison:
    // it is part of the cycle's own time per device.
    {
        QElapsedTimer tc;
        tc.start();
        for (int i = 0; i < 200; ++i)
            Executa(db, QStringLiteral("UPDATE EQUIP SET KWH_ULTIMA=? WHERE CODIGO=-1"), {double(i)});
        std::printf("one UPDATE committed on this disk: %.3f ms\n", double(tc.nsecsElapsed()) / 1e6 / 200);
    }
    std::printf("full passes of the panel cycle (one device per tick):\n");
    for (bool serial : {false, true})
        for (int n : {10, 50})
            for (int silenciosos : {0, 5}) {
                // With "rapido" four of the eight runs remain: 10 and 50 meters, all answering, on
                // each medium.
                if (rapido && silenciosos > 0)
                    continue;
                Passadas(enlace, db, n, silenciosos, serial);
            }
    std::printf("tiles:\n");
    Tiles(enlace, db);
    return 0;
}
