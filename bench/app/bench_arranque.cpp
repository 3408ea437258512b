// Start-up to the main window shown, on the embedded database in a fresh home:
//   1. the first start, which creates the database (its structure run included);
//   2. cold starts on that database, still empty;
//   3. the same cold starts once it holds a year of one-minute measurements.
// Each start runs the program's start-up from scratch and stops once the main window is
// shown. The waits start-up itself prescribes (splash pauses, 500 ms before the caption)
// are counted instead of slept and printed apart. Every step of the start-up that touches
// the database is timed, so a step whose time grows with the data shows in the table.
//   bench_app_arranque [passes] [rows]      (5 passes, 525600 rows by default)
#include "Aplicacao.h"
#include "Principal.h"

#include "BancoBench.h"
#include "data/Banco.h"
#include "platform/Dialogos.h"
#include "shell/Configuracao.h"
#include "shell/Globais.h"
#include "shell/Textos.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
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

double Mediana(std::vector<double> v)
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

    // Every question answered Yes (create the database, accept the settings dialog).
    DialogosRoteiro dialogos(true);
    dialogos.defineSemRoteiro(Dialogos::Sim);

    // A configured embedded database in the default place.
    GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_USER"), QStringLiteral("SYSDBA"));
    GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_SERVIDOR"), QString());
    GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_BANCO"), QString());

    const int passadas = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const int linhas = argc > 2 ? std::max(1, atoi(argv[2])) : 525600;
    CargaDaMaquina();

    const Partida primeiro = Inicia(dialogos, "first start");
    std::printf("first start in a fresh home (database created): %.0f ms to the main window, "
                "%lld ms of prescribed splash waits not slept (%.0f ms with them)\n",
                primeiro.ms, static_cast<long long>(primeiro.pausasMs), primeiro.ms + primeiro.pausasMs);
    std::printf("  of which opening (creation and structure run): %.0f ms\n", primeiro.passos.value("open database"));
    std::printf("  goal: 10000 ms\n");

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

    // The starts alternate between the two files, so the machine's changing load falls
    // on both alike.
    auto usa = [](const QString& arquivo) { GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_BANCO"), arquivo); };
    usa(anoArq);
    // the first start after the rows finds the meter's period marked and recalculates it
    const Partida depois = Inicia(dialogos, "after the rows");
    std::printf("first start after the rows: %.0f ms, of which period recalculation %.1f ms\n", depois.ms,
                depois.passos.value(QStringLiteral("period recalculation")));
    Serie vazio, ano;
    for (int i = 0; i < passadas; ++i) {
        usa(vazioArq);
        vazio.soma(Inicia(dialogos, "empty database"));
        usa(anoArq);
        ano.soma(Inicia(dialogos, "year of data"));
    }

    std::printf("\ncold starts (median of %d, prescribed waits of %lld ms not slept):\n", passadas,
                static_cast<long long>(vazio.pausasMs));
    std::printf("  %-26s %10s %12s %10s\n", "step", "empty ms", "a year ms", "diff ms");
    for (auto it = ano.passos.begin(); it != ano.passos.end(); ++it) {
        const double v = Mediana(vazio.passos.value(it.key())), a = Mediana(it.value());
        std::printf("  %-26s %10.1f %12.1f %10.1f\n", qPrintable(it.key()), v, a, a - v);
    }
    const double v = Mediana(vazio.total), a = Mediana(ano.total);
    std::printf("  %-26s %10.1f %12.1f %10.1f\n", "to the main window", v, a, a - v);
    std::printf("goal: a year of data within 300 ms of an empty database\n");
    CargaDaMaquina();
    return 0;
}
