// Start-up to the main window, on the embedded database.
//
// The headline: the real program, as a user meets it. The Quelmar binary starts in a
// fresh process (exec) in a fresh home (HOME and the XDG folders in a new folder) on an
// X display of the benchmark's own; the first-start questions are answered by keys typed
// on that display (Return on the database settings dialog's OK, then on "Sim" to creating
// the database), the prescribed waits are slept as the program sleeps them, and the time
// runs from exec until the X server maps the main window. Then, as the same real program:
//   - later starts in that home (the database exists);
//   - starts on an empty database and on a year of one-minute measurements, alternated.
//
// Secondary, as before: the start-up run again inside this process, which has already
// loaded everything, with the prescribed waits counted instead of slept:
//   1. the first start, which creates the database (its structure run included);
//   2. cold starts on that database, still empty;
//   3. the same cold starts once it holds a year of one-minute measurements.
// Every step of the start-up that touches the database is timed there, so a step whose
// time grows with the data shows in the table.
//   bench_app_arranque [passes] [rows]      (20 passes, 525600 rows by default)
#include "Aplicacao.h"
#include "Principal.h"
#include "TelaX.h"

#include "BancoBench.h"
#include "data/Banco.h"
#include "platform/Dialogos.h"
#include "DialogosRoteiro.h"
#include "shell/Configuracao.h"
#include "shell/Globais.h"
#include "shell/Textos.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <unistd.h>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Start-up with its prescribed pauses counted instead of slept and its steps timed.
class AplicacaoMedida : public Aplicacao {
public:
    qint64 pausasMs = 0;
    QMap<QString, double> passos;  // ms per step

    template <typename F>
    auto mede(const char* nome, F&& f)
    {
        QElapsedTimer t;
        t.start();
        struct Soma {
            QMap<QString, double>& m;
            const char* nome;
            QElapsedTimer& t;
            ~Soma() { m[QLatin1String(nome)] += t.nsecsElapsed() / 1e6; }
        } soma{passos, nome, t};
        return f();
    }

    void aguarda(std::chrono::milliseconds ms) override { pausasMs += ms.count(); }
    void espera(std::chrono::milliseconds ms) override { pausasMs += ms.count(); }

    bool abreBanco() override { return mede("open database", [this] { return Aplicacao::abreBanco(); }); }
    void leConfiguracao() override { mede("settings and company", [this] { Aplicacao::leConfiguracao(); }); }
    void atualizaTabelas() override { mede("fixed tables", [this] { Aplicacao::atualizaTabelas(); }); }
    void carregaPrincipal() override { mede("main window built", [this] { Aplicacao::carregaPrincipal(); }); }
    void estadoInicialMenus(bool t, bool c, bool i) override
    {
        mede("menu state", [&] { Aplicacao::estadoInicialMenus(t, c, i); });
    }
    void recalcPeriodos() override { mede("period recalculation", [this] { Aplicacao::recalcPeriodos(); }); }
    void apagaTemporarios() override { mede("leftover files", [this] { Aplicacao::apagaTemporarios(); }); }
    void habilitaMenus() override { mede("menus enabled", [this] { Aplicacao::habilitaMenus(); }); }
    void mostraPrincipal() override { mede("main window shown", [this] { Aplicacao::mostraPrincipal(); }); }

};

struct Partida {
    double ms = 0;          // to the main window shown, prescribed waits not slept
    qint64 pausasMs = 0;    // prescribed waits
    QMap<QString, double> passos;
};

Partida Inicia(DialogosRoteiro& dialogos, const char* oque)
{
    modGeral::vgIniciado = false;
    AplicacaoMedida a;
    QElapsedTimer t;
    t.start();
    const bool mostrado = a.inicia();
    Partida r{t.nsecsElapsed() / 1e6, a.pausasMs, a.passos};
    if (!mostrado || !a.principal() || !a.principal()->isVisible()) {
        std::fprintf(stderr, "start-up did not show the main window (%s)\n", oque);
        for (const auto& m : dialogos.mostradas())
            std::fprintf(stderr, "  message: %s\n", qPrintable(m.texto));
        std::exit(1);
    }
    a.principal()->fechaPorCodigo();
    QCoreApplication::processEvents();
    return r;
}

// The middle figure (the upper of the middle two when they are even).
double MedianaAlta(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Median of each step over the passes.
struct Serie {
    std::vector<double> total;
    QMap<QString, std::vector<double>> passos;
    qint64 pausasMs = 0;
    void soma(const Partida& a)
    {
        total.push_back(a.ms);
        for (auto it = a.passos.begin(); it != a.passos.end(); ++it)
            passos[it.key()].push_back(it.value());
        pausasMs = a.pausasMs;
    }
};

void CargaDaMaquina()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (f.open(QIODevice::ReadOnly))
        std::printf("machine load (1/5/15 min): %s", f.readLine().constData());
}

// ---- the real program ----

using namespace std::chrono_literals;

// A home of the program's own: HOME and the XDG folders in a fresh folder, the display
// of the benchmark, no desktop session.
struct Casa {
    QTemporaryDir pasta;
    QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();

    explicit Casa(const QString& tela)
    {
        const QString raiz = pasta.path();
        amb.insert(QStringLiteral("HOME"), raiz);
        amb.insert(QStringLiteral("XDG_CONFIG_HOME"), raiz + QStringLiteral("/.config"));
        amb.insert(QStringLiteral("XDG_DATA_HOME"), raiz + QStringLiteral("/.local/share"));
        amb.insert(QStringLiteral("XDG_CACHE_HOME"), raiz + QStringLiteral("/.cache"));
        amb.insert(QStringLiteral("XDG_STATE_HOME"), raiz + QStringLiteral("/.local/state"));
        QDir().mkpath(raiz + QStringLiteral("/.run"));
        QFile::setPermissions(raiz + QStringLiteral("/.run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        amb.insert(QStringLiteral("XDG_RUNTIME_DIR"), raiz + QStringLiteral("/.run"));
        amb.insert(QStringLiteral("DISPLAY"), tela);
        amb.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        for (const char* v : {"DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "QUELMAR_SOURCE_DIR"})
            amb.remove(QLatin1String(v));
    }
    QString raiz() const { return pasta.path(); }
    // A configured embedded database, as the settings dialog leaves it.
    void usaBanco(const QString& arquivo)
    {
        QSettings s(raiz() + QStringLiteral("/.config/Quelmar/") + QFileInfo(ArquivoConfiguracao()).fileName(),
                    QSettings::IniFormat);
        s.setValue(QStringLiteral("Geral/AC_USER"), QStringLiteral("SYSDBA"));
        s.setValue(QStringLiteral("Geral/AC_SERVIDOR"), QString());
        s.setValue(QStringLiteral("Geral/AC_BANCO"), arquivo);
    }
};

// One start of the real program, in ms from exec.
struct PartidaReal {
    double configuracao = 0;  // the database settings dialog mapped (first start)
    double pergunta = 0;      // the creation question mapped (first start)
    double respondida = 0;    // Return typed on the question
    double reacao = 0;        // the benchmark's own share: from each box mapped to its key typed
    double principal = 0;     // the main window mapped
    double cpu = 0;           // CPU time (user and system) the program and the tools it ran had used by then
};

// CPU time of the process and of its children it has waited for (the database tool), in ms.
double CpuMs(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray linha = f.readAll();
    // the fields after the command's name, which is in parentheses
    const QList<QByteArray> c = linha.mid(linha.lastIndexOf(')') + 2).split(' ');
    if (c.size() < 15)
        return 0;
    qint64 ticks = 0;
    for (int i = 11; i <= 14; ++i)  // utime, stime, cutime, cstime
        ticks += c[i].toLongLong();
    return ticks * 1000.0 / double(::sysconf(_SC_CLK_TCK));
}

[[noreturn]] void FalhaReal(TelaX& tela, Casa& casa, QProcess& programa, const char* oque)
{
    std::fprintf(stderr, "real start: %s\n  windows: %s\n  program running: %d\n", oque,
                 qPrintable(tela.titulos().join(QStringLiteral(" | "))), programa.state() == QProcess::Running);
    QFile log(casa.raiz() + QStringLiteral("/programa.log"));
    if (log.open(QIODevice::ReadOnly))
        std::fprintf(stderr, "  program output:\n%s\n", log.readAll().right(4000).constData());
    programa.kill();
    programa.waitForFinished(5000);
    std::exit(1);
}

// Types Return on the box as a user answers it, once it is up; again if it stays (a key
// that reached the box before it took input). Gives the moment the key went.
qint64 Responde(TelaX& tela, unsigned long caixa, const QElapsedTimer& relogio)
{
    qint64 quando = 0;
    for (int vez = 0; vez < 5; ++vez) {
        quando = relogio.nsecsElapsed();
        tela.tecla(caixa, "Return");
        if (tela.esperaSair(caixa, 3s))
            return quando;
    }
    return -1;
}

PartidaReal ExecutaReal(TelaX& tela, Casa& casa, bool primeira)
{
    QProcess programa;
    programa.setProcessEnvironment(casa.amb);
    programa.setStandardOutputFile(casa.raiz() + QStringLiteral("/programa.log"));
    programa.setStandardErrorFile(casa.raiz() + QStringLiteral("/programa.log"), QIODevice::Append);
    MorreComOBench(programa);
    PartidaReal r;
    QElapsedTimer relogio;
    relogio.start();
    programa.start(QStringLiteral(QUELMAR_PROGRAMA), {});
    if (!programa.waitForStarted(30000))
        FalhaReal(tela, casa, programa, "the program did not start");
    qint64 visto = 0;
    if (primeira) {
        const unsigned long dialogo = tela.esperaMapeada(TextoRes(10), 120s, relogio, &visto);
        if (!dialogo)
            FalhaReal(tela, casa, programa, "no database settings dialog");
        r.configuracao = visto / 1e6;
        const qint64 ok = Responde(tela, dialogo, relogio);
        if (ok < 0)
            FalhaReal(tela, casa, programa, "the settings dialog did not take Return");
        r.reacao += (ok - visto) / 1e6;
        const unsigned long pergunta = tela.esperaMapeada(QStringLiteral("Quelmar v."), 120s, relogio, &visto);
        if (!pergunta)
            FalhaReal(tela, casa, programa, "no question to create the database");
        r.pergunta = visto / 1e6;
        const qint64 sim = Responde(tela, pergunta, relogio);
        if (sim < 0)
            FalhaReal(tela, casa, programa, "the question did not take Return");
        r.reacao += (sim - visto) / 1e6;
        r.respondida = sim / 1e6;
    }
    if (!tela.esperaMapeada(QStringLiteral("Quelmar - "), 300s, relogio, &visto))
        FalhaReal(tela, casa, programa, "the main window never came up");
    r.principal = visto / 1e6;
    r.cpu = CpuMs(programa.processId());
    // the program leaves as on a logout (its closing path), so the next start finds its
    // database closed cleanly
    ::kill(pid_t(programa.processId()), SIGTERM);
    if (!programa.waitForFinished(60000)) {
        programa.kill();
        programa.waitForFinished(5000);
    }
    // its windows gone before the next start looks for them
    tela.titulos();
    return r;
}

struct Faixa {
    std::vector<double> v;
    void soma(double x) { v.push_back(x); }
    double min() const { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
    double max() const { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
    double mediana() const { return Mediana(v); }
    // the runs that took more than twice the median: a wait that is not the program's work
    std::vector<size_t> paradas() const
    {
        std::vector<size_t> r;
        for (size_t i = 0; i < v.size(); ++i)
            if (v[i] > 2 * mediana())
                r.push_back(i);
        return r;
    }
};

void Linha(const char* oque, const Faixa& f)
{
    std::printf("  %-44s %8.0f %8.0f %8.0f\n", oque, f.min(), f.mediana(), f.max());
}

// The goal beside the figures, and every stalled run with its phases so the place of the
// wait shows.
void Meta(const char* oque, const Faixa& f, double metaMs, const std::vector<PartidaReal>& partidas)
{
    const std::vector<size_t> p = f.paradas();
    std::printf("  goal, %s: median <= %.0f ms (quiet machine) and no stall (a start over twice the median) in "
                "%zu: median %.0f, worst %.0f, %zu stalled -> %s\n",
                oque, metaMs, f.v.size(), f.mediana(), f.max(), p.size(),
                f.mediana() <= metaMs && p.empty() ? "met" : "NOT met");
    for (size_t i : p) {
        const PartidaReal& r = partidas[i];
        std::printf("    stall: run %zu took %.0f ms", i + 1, f.v[i]);
        if (r.pergunta > 0)
            std::printf(" (settings dialog at %.0f, creation question at %.0f, \"Sim\" typed at %.0f)", r.configuracao,
                        r.pergunta, r.respondida);
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CACHE_HOME", (dir.path() + QStringLiteral("/cache")).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quelmar"));
    QApplication::setOrganizationName(QStringLiteral("Quelmar"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    CarregaTextos(ArquivosDeTexto());

    const int passadas = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const int linhas = argc > 2 ? std::max(1, atoi(argv[2])) : 525600;
    CargaDaMaquina();

    // ---- headline: the real program ----
    TelaX tela;
    std::unique_ptr<Casa> casa0;  // the home of the first real start, kept for the later ones
    Faixa primeiraTotal, primeiraConfig, primeiraPergunta, primeiraDepois, primeiraReacao, primeiraCpu, segunda,
        segundaCpu;
    std::vector<PartidaReal> primeiras, segundas;
    if (!tela.ok()) {
        std::printf("\nthe real program is not measured: %s\n", qPrintable(tela.erro()));
    } else {
        std::printf("\nHEADLINE: the real program (%s), exec to its main window mapped on an X display of its own\n"
                    "(%s), a fresh home each first start, the questions answered by keys typed on the display,\n"
                    "the prescribed waits slept. ms over %d runs of each (max: the worst):\n",
                    QUELMAR_PROGRAMA, qPrintable(tela.nome()), passadas);
        std::printf("  %-44s %8s %8s %8s\n", "", "min", "median", "max");
        for (int i = 0; i < passadas; ++i) {
            auto casa = std::make_unique<Casa>(tela.nome());
            const PartidaReal r = ExecutaReal(tela, *casa, true);
            primeiras.push_back(r);
            primeiraTotal.soma(r.principal);
            primeiraConfig.soma(r.configuracao);
            primeiraPergunta.soma(r.pergunta);
            primeiraDepois.soma(r.principal - r.respondida);
            primeiraReacao.soma(r.reacao);
            primeiraCpu.soma(r.cpu);
            if (!casa0)
                casa0 = std::move(casa);
        }
        Linha("first start (creates the database)", primeiraTotal);
        Linha("  exec to the database settings dialog", primeiraConfig);
        Linha("  exec to the creation question", primeiraPergunta);
        Linha("  \"Sim\" typed to the main window", primeiraDepois);
        Linha("  of which the benchmark's own answering", primeiraReacao);
        Linha("  CPU the program (and isql) used meanwhile", primeiraCpu);
        Meta("first start", primeiraTotal, 3000, primeiras);
        CargaDaMaquina();
        for (int i = 0; i < passadas; ++i) {
            const PartidaReal r = ExecutaReal(tela, *casa0, false);
            segundas.push_back(r);
            segunda.soma(r.principal);
            segundaCpu.soma(r.cpu);
        }
        Linha("later start (the database exists)", segunda);
        Linha("  CPU the program used meanwhile", segundaCpu);
        Meta("later start", segunda, 1500, segundas);
        CargaDaMaquina();
    }

    // ---- secondary: the start-up inside this process ----
    // Every question answered Yes (create the database, accept the settings dialog).
    DialogosRoteiro dialogos(true);
    dialogos.defineSemRoteiro(Dialogos::Sim);

    // A configured embedded database in the default place.
    GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_USER"), QStringLiteral("SYSDBA"));
    GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_SERVIDOR"), QString());
    GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_BANCO"), QString());

    const Partida primeiro = Inicia(dialogos, "first start");

    // The empty database as the first start left it, and a copy of it that then takes a
    // year of one-minute rows of one meter, as a collection leaves them.
    const QString vazioArq = modData::CaminhoPadraoBanco();
    const QString anoArq = QDir(dir.path()).filePath(QStringLiteral("ano.fdb"));
    if (!QFile::copy(vazioArq, anoArq)) {
        std::fprintf(stderr, "cannot copy the database\n");
        return 1;
    }
    {
        QSqlDatabase db = ConectaBench(anoArq);
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE) VALUES (1,'KM4300T','000123')")))
            FalhaBench("equipment", q.lastError());
        PreencheMedidasPorMinuto(db, linhas,
                                 QStringLiteral("COD_EQUIP, CLIENTE, DATA, CODIGO, VR, VS, VT, CR, CS, CT, FPR, FPS, "
                                                "FPT, LIGACAO"),
                                 QStringLiteral("1, 'C01', DATEADD(:I MINUTE TO TIMESTAMP '2025-01-01 00:00:00'), "
                                                "'01', 220 + MOD(:I, 13), 219 + MOD(:I, 7), 221 - MOD(:I, 5), "
                                                "MOD(:I * 7, 501) / 10.0, MOD(:I * 3, 401) / 10.0, MOD(:I, 50), "
                                                "-0.85, 0.9, 0.95, 'Y'"));
    }
    FechaBanco();
    std::printf("database files: empty %.0f MiB, a year %.0f MiB\n", QFileInfo(vazioArq).size() / 1048576.0,
                QFileInfo(anoArq).size() / 1048576.0);

    // The real program on a copy of each, in homes of its own; the starts alternate
    // between the two, so the machine's changing load falls on both alike.
    if (tela.ok()) {
        Casa casaVazio(tela.nome()), casaAno(tela.nome());
        const QString vazioReal = casaVazio.raiz() + QStringLiteral("/vazio.fdb");
        const QString anoReal = casaAno.raiz() + QStringLiteral("/ano.fdb");
        if (!QFile::copy(vazioArq, vazioReal) || !QFile::copy(anoArq, anoReal)) {
            std::fprintf(stderr, "cannot copy the databases\n");
            return 1;
        }
        casaVazio.usaBanco(vazioReal);
        casaAno.usaBanco(anoReal);
        // the first start on each: a home met for the first time, and on the year the
        // meter's period marked by the rows, recalculated
        const double vazio1 = ExecutaReal(tela, casaVazio, false).principal;
        const double ano1 = ExecutaReal(tela, casaAno, false).principal;
        Faixa vazio, ano;
        for (int i = 0; i < passadas; ++i) {
            vazio.soma(ExecutaReal(tela, casaVazio, false).principal);
            ano.soma(ExecutaReal(tela, casaAno, false).principal);
        }
        std::printf("  %-44s %8.0f\n", "first start on a configured empty database", vazio1);
        std::printf("  %-44s %8.0f\n", "first start on a year (periods recalculated)", ano1);
        Linha("starts on an empty database", vazio);
        Linha("starts on a year of data", ano);
        std::printf("  %-44s %8.0f\n", "a year minus empty (medians)", ano.mediana() - vazio.mediana());
        std::printf("  goal: a year of data within 300 ms of an empty database\n");
        CargaDaMaquina();
    }

    std::printf("\nsecondary: the start-up run again inside this process (everything already loaded, the\n"
                "prescribed waits counted, not slept): not what a user waits for\n");
    std::printf("  first start in a fresh home (database created): %.0f ms to the main window, "
                "%lld ms of prescribed splash waits not slept (%.0f ms with them)\n",
                primeiro.ms, static_cast<long long>(primeiro.pausasMs), primeiro.ms + primeiro.pausasMs);
    std::printf("    of which opening (creation and structure run): %.0f ms\n", primeiro.passos.value("open database"));

    auto usa = [](const QString& arquivo) { GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_BANCO"), arquivo); };
    usa(anoArq);
    // the first start after the rows finds the meter's period marked and recalculates it
    const Partida depois = Inicia(dialogos, "after the rows");
    std::printf("  first start after the rows: %.0f ms, of which period recalculation %.1f ms\n", depois.ms,
                depois.passos.value(QStringLiteral("period recalculation")));
    Serie vazio, ano;
    for (int i = 0; i < passadas; ++i) {
        usa(vazioArq);
        vazio.soma(Inicia(dialogos, "empty database"));
        usa(anoArq);
        ano.soma(Inicia(dialogos, "year of data"));
    }

    std::printf("  cold starts (median of %d, prescribed waits of %lld ms not slept):\n", passadas,
                static_cast<long long>(vazio.pausasMs));
    std::printf("    %-26s %10s %12s %10s\n", "step", "empty ms", "a year ms", "diff ms");
    for (auto it = ano.passos.begin(); it != ano.passos.end(); ++it) {
        const double v = MedianaAlta(vazio.passos.value(it.key())), a = MedianaAlta(it.value());
        std::printf("    %-26s %10.1f %12.1f %10.1f\n", qPrintable(it.key()), v, a, a - v);
    }
    const double v = MedianaAlta(vazio.total), a = MedianaAlta(ano.total);
    std::printf("    %-26s %10.1f %12.1f %10.1f\n", "to the main window", v, a, a - v);
    CargaDaMaquina();
    return 0;
}
