// Timed runs of the laboratory tools; prints its figures.
//  - the calibrator's measurement cycle with both links at 9600 bps (each device on its
//    own pty pair), against its 1250 ms tick: on the bare pty, and with the answers held
//    back by the time the frames take on a 9600 bps line;
//  - the calibrator window (offscreen): the time from "&Fechar" to the window closed, in
//    the middle of a cycle against slow devices and just after a cycle;
//  - the user-output simulator window sending its frames on a pty at 110 8N1: the
//    interval between consecutive frames received and its deviation from 1 s, then the
//    time from its "&Fechar" to the window closed.
// Usage: bench_calibracao [frames]  (frames of the user-output run, default 1000: about
// that many seconds).
#include "BancoBench.h"
#include "ContextoLink.h"
#include "PortaLink.h"
#include "Calibrador.h"
#include "CalibradorSimulado.h"
#include "EsperaBench.h"
#include "PortasSeriais.h"
#include "Relogio.h"
#include "Simuladores.h"
#include "frmCalibra.h"
#include "frmTestIU.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Programacao;

namespace {

// Bytes of one measurement exchange (function 4, registers 1 to 25) on the line: the
// request and the 50-byte answer with its head and check, 10 bits a byte.
constexpr double kFio9600Ms = (8 + 55) * 10 * 1000.0 / 9600;

// The two devices of the calibrator, each behind its own pty pair: the device under test
// at address 1 on port 1, the reference standard at address 187 on port 2.
class Bancada
{
public:
    Bancada()
    {
        calibrador::Define(devs[0], QStringLiteral("KM4100T"), QStringLiteral("000111"));
        calibrador::Define(devs[1], QStringLiteral("KM4100T"), QStringLiteral("000222"));
        calibrador::DefineMedicoes(devs[1], 14221, 800, 870);  // the standard reads 1 % more voltage
        for (DispositivoSimulado& d : devs)
            d.defineRelogio(QDateTime::currentDateTime());
        pronta_ = true;
        for (int i = 0; i < 2; ++i) {
            pares_[i] = std::make_unique<ParPty>();
            if (!pares_[i]->pronto()) {
                pronta_ = false;
                return;
            }
            sims_[i] = std::make_unique<SimuladorSerial>(&devs[i]);
            pronta_ = pronta_ && sims_[i]->abre(pares_[i]->lado(1));
        }
    }
    bool pronta() const { return pronta_; }
    QString porta(int n) const { return pronta_ && n >= 1 && n <= 2 ? pares_[n - 1]->lado(0) : QString(); }
    // Every answer this much later.
    void atraso(int ms)
    {
        for (DispositivoSimulado& d : devs)
            d.falhas.atrasoMs = ms;
    }

    DispositivoSimulado devs[2]{DispositivoSimulado(0, 1), DispositivoSimulado(0, 187)};

private:
    bool pronta_ = false;
    std::unique_ptr<ParPty> pares_[2];
    std::unique_ptr<SimuladorSerial> sims_[2];
};

struct Resumo {
    double media = 0, min = 0, max = 0, p99 = 0;
};

Resumo Resume(std::vector<double> v)
{
    Resumo r;
    if (v.empty())
        return r;
    std::sort(v.begin(), v.end());
    for (double x : v)
        r.media += x;
    r.media /= double(v.size());
    r.min = v.front();
    r.max = v.back();
    r.p99 = v.at(std::min(v.size() - 1, size_t(std::ceil(0.99 * double(v.size()))) - 1));
    return r;
}

// The machine's serial ports as the bench's windows see them through their link.
struct PortasDaBancada : CatalogoPortas {
    QList<PortaSistema> lista;
    QList<PortaSistema> portas() const override { return lista; }
};

// The bench's ports in the link for a scope, its own list back after it.
class PortasNoLink {
public:
    PortasNoLink(ContextoLink& l, const QList<PortaSistema>& portas) : l_(l), antes_(l.servicos.portas)
    {
        auto p = std::make_shared<PortasDaBancada>();
        p->lista = portas;
        l_.servicos.portas = p;
    }
    ~PortasNoLink() { l_.servicos.portas = antes_; }

private:
    ContextoLink& l_;
    std::shared_ptr<CatalogoPortas> antes_;
};

// One measurement cycle = one tick of the connected calibrator: both links read and
// compared.
void CicloA9600(const std::shared_ptr<ContextoLink>& enlace, QSqlDatabase db)
{
    Bancada b;
    if (!b.pronta()) {
        std::printf("calibrator: no pty pairs (socat missing?)\n");
        return;
    }
    PortaLink link{enlace};
    CicloCalibrador ciclo(link, link, Relogio::atual(), Dialogos::atual(), db, [&](int n) { return b.porta(n); });
    AjustesCalibrador ajustes;
    for (int i = 0; i < 2; ++i) {
        ajustes.enlaces[size_t(i)].porta = i + 1;
        ajustes.enlaces[size_t(i)].velocidade = 3;  // 9600 bps
    }
    ajustes.enlaces[1].endereco = 187;
    ciclo.defineAjustes(ajustes);
    ciclo.definePadrao(true);
    QElapsedTimer t;
    t.start();
    ciclo.tick();
    const double conexao = Ms(t);
    if (!ciclo.conectado() || !ciclo.enlace[1].identificado) {
        std::printf("calibrator: did not connect (%s / %s)\n", qPrintable(ciclo.lbIdentifica[0]),
                    qPrintable(ciclo.lbIdentifica[1]));
        return;
    }
    std::printf("calibrator connection of both links at 9600 bps: %.1f ms\n", conexao);
    struct Caso {
        const char* nome;
        int atrasoMs;
    };
    const Caso casos[] = {{"bare pty", 0}, {"answers held back by the 9600 bps line time", int(std::lround(kFio9600Ms))}};
    constexpr int kCiclos = 20;
    for (const Caso& c : casos) {
        b.atraso(c.atrasoMs);
        std::vector<double> ms;
        int comparados = 0;
        for (int i = 0; i < kCiclos; ++i) {
            t.restart();
            ciclo.tick();
            ms.push_back(Ms(t));
            comparados += ciclo.comparacao.has_value();
        }
        const Resumo r = Resume(ms);
        const double fio = c.atrasoMs ? 2 * c.atrasoMs : 0;
        std::printf("calibrator cycle, %s: mean %.1f ms, max %.1f ms of the 1250 ms tick (%.0f %%); own time "
                    "beyond the line %.1f ms; %d of %d cycles compared\n",
                    c.nome, r.media, r.max, 100 * r.max / 1250, r.media - fio, comparados, kCiclos);
    }
    b.atraso(0);
}

// "&Fechar" on the calibrator window: in the middle of a cycle whose devices answer
// 250 ms late, or just after a cycle ended (the window waits for its next tick).
void FechaCalibrador(const std::shared_ptr<ContextoLink>& enlace, QSqlDatabase db, bool noMeio)
{
    constexpr int kLimiteMs = 5000;
    Bancada b;
    if (!b.pronta())
        return;
    // The window lists the bench's two ports as the machine's COM1 and COM2, whatever
    // serial ports the machine running the bench has.
    const PortasNoLink portas(*enlace, {{QStringLiteral("ttyS0"), b.porta(1), {}, {}},
                                        {QStringLiteral("ttyS1"), b.porta(2), {}, {}}});
    {
        frmCalibra j(enlace, nullptr, db);
        for (int i = 0; i < 2; ++i) {
            j.cbList[i]->setCurrentIndex(2);  // 9600 bps
            j.cbSerial[i]->setCurrentIndex(i);
            emit j.cbSerial[i]->activated(i);
        }
        j.show();
        // Both devices named in their labels ("Teste: KM4100T 000111 v.1.23").
        const auto identificado = [&](int i) { return j.lbIdentifica[i]->text().contains(QLatin1String(" v.")); };
        if (!EsperaAte([&] { return identificado(0) && identificado(1) && j.Timer1->isActive(); }, 15000)) {
            std::printf("calibrator window: did not connect (%s / %s)\n", qPrintable(j.lbIdentifica[0]->text()),
                        qPrintable(j.lbIdentifica[1]->text()));
        } else {
            // The tick stops the window's timer while it runs and starts it again at its end.
            const int pedidos0 = b.devs[0].pedidos, pedidos1 = b.devs[1].pedidos;
            if (noMeio)
                b.atraso(250);
            const double ms = FechaQuandoMs(j, j.botFechar, [&] {
                return noMeio ? !j.Timer1->isActive() && b.devs[0].pedidos > pedidos0
                              : j.Timer1->isActive() && b.devs[1].pedidos > pedidos1;
            }, kLimiteMs);
            std::printf("calibrator window \"&Fechar\" %s: %s (goal < 100 ms)\n",
                        noMeio ? "mid-cycle (devices 250 ms late)" : "just after a cycle",
                        TextoFechamento(ms, kLimiteMs).constData());
        }
    }
}

// The user-output simulator window sending on one side of a pty pair; the other side,
// set to 110 8N1 as the simulator sets its port, is read by a thread of its own that
// stamps each frame when its last byte is in (frames complete by their length).
void QuadrosIU(const std::shared_ptr<ContextoLink>& enlace, int quadros)
{
    ParPty par;
    if (!par.pronto()) {
        std::printf("user output: no pty pair (socat missing?)\n");
        return;
    }
    const int fd = ::open(par.lado(1).toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    termios tio{};
    if (fd < 0 || tcgetattr(fd, &tio) != 0) {
        std::printf("user output: cannot open %s\n", qPrintable(par.lado(1)));
        if (fd >= 0)
            ::close(fd);
        return;
    }
    cfmakeraw(&tio);
    cfsetispeed(&tio, B110);
    cfsetospeed(&tio, B110);
    tio.c_cflag &= ~(PARENB | CSTOPB | CSIZE | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tcsetattr(fd, TCSANOW, &tio);

    // The window lists the pair's end as the machine's one port, COM1.
    const PortasNoLink portas(*enlace, {{QStringLiteral("ttyS0"), par.lado(0), {}, {}}});
    frmTestIU j{enlace};
    j.cbSerial->setCurrentIndex(0);
    j.cbModo->setCurrentIndex(0);  // extended: 9 bytes a frame
    constexpr int kBytesQuadro = 9;
    j.show();

    std::atomic<int> recebidos{0};
    std::atomic<bool> parar{false};
    std::vector<std::chrono::steady_clock::time_point> instantes;
    instantes.reserve(size_t(quadros));
    std::thread leitor([&] {
        char buf[256];
        int pendentes = 0;
        while (!parar.load() && recebidos.load() < quadros) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0)
                continue;
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0)
                continue;
            const auto agora = std::chrono::steady_clock::now();
            pendentes += int(n);
            for (; pendentes >= kBytesQuadro && recebidos.load() < quadros; pendentes -= kBytesQuadro) {
                instantes.push_back(agora);
                recebidos.fetch_add(1);
            }
        }
    });
    std::printf("user output: %d frames at one a second, about %d s...\n", quadros, quadros);
    std::fflush(stdout);
    j.botCmd->click();
    const bool todos = EsperaAte([&] { return recebidos.load() >= quadros; }, quadros * 1100 + 10000);
    parar = true;
    leitor.join();
    ::close(fd);
    // The window closes at the tick after its button.
    constexpr int kLimiteMs = 3000;
    const double fechou = FechaQuandoMs(j, j.botFechar, [] { return true; }, kLimiteMs);
    std::printf("user-output window \"&Fechar\" while sending: %s (goal < 100 ms)\n",
                TextoFechamento(fechou, kLimiteMs).constData());

    std::vector<double> intervalos, desvios;
    for (size_t i = 1; i < instantes.size(); ++i) {
        const double ms = std::chrono::duration<double, std::milli>(instantes[i] - instantes[i - 1]).count();
        intervalos.push_back(ms);
        desvios.push_back(std::abs(ms - 1000));
    }
    if (intervalos.empty()) {
        std::printf("user output: %d frames received, no interval\n", recebidos.load());
        return;
    }
    const Resumo i = Resume(intervalos), d = Resume(desvios);
    const double total = std::chrono::duration<double>(instantes.back() - instantes.front()).count();
    std::printf("user output, %d frames%s: interval mean %.2f ms, min %.2f, max %.2f, p99 %.2f; |deviation from 1 s| "
                "mean %.2f ms, min %.2f, max %.2f, p99 %.2f; %zu intervals over %.2f s (drift %+.2f ms a frame)\n",
                recebidos.load(), todos ? "" : " (stopped early)", i.media, i.min, i.max, i.p99, d.media, d.min,
                d.max, d.p99, intervalos.size(), total, (total * 1000 - double(intervalos.size()) * 1000) /
                double(intervalos.size()));
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const auto enlace = std::make_shared<ContextoLink>();
    AmbienteBench amb;
    amb.dialogos().defineSemRoteiro(Dialogos::Nao);
    enlace->servicos.pastaLogs = [&amb] { return amb.arquivo(QStringLiteral("logs")); };
    bool ok = false;
    const int quadros = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt(&ok) : 1000;
    if (argc > 1 && (!ok || quadros < 2)) {
        std::fprintf(stderr, "usage: %s [frames (2 or more; default 1000)]\n", argv[0]);
        return 2;
    }
    const QSqlDatabase db = NovoBancoBench(amb.arquivo(QStringLiteral("calibracao.fdb")));
    CicloA9600(enlace, db);
    for (const bool noMeio : {true, false})
        FechaCalibrador(enlace, db, noMeio);
    QuadrosIU(enlace, quadros);
    return 0;
}
