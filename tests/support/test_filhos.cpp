// A program a test starts ends with the test, however the test ends: killed from outside
// (the parent-death signal), a library calling exit(), a crash or the case's time bound
// (the entry point's sweep of the children).
#include "ExecucaoPropria.h"
#include "Filhos.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <sys/types.h>

namespace {

// Whether pid is a process still running (a zombie has ended).
bool Vivo(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = f.readAll();
    const int fim = stat.lastIndexOf(')');
    return fim > 0 && stat.size() > fim + 2 && stat.at(fim + 2) != 'Z' && stat.at(fim + 2) != 'X';
}

struct CasoFim {
    const char* nome;
    const char* modo;  // how the starting case ends: sigkill, exit, abort, vigia
    bool ajudante;     // the child was started through MorreComOTeste
};

void PrintTo(const CasoFim& c, std::ostream* os) { *os << c.nome; }

class FilhoDoTeste : public ::testing::TestWithParam<CasoFim> {};

// Run by FilhoDoTeste in a process of its own: starts a long sleep, says its pid, and
// ends as QUELMAR_FIM_DO_TESTE tells.
TEST(FilhoDoTesteIniciador, DISABLED_IniciaEAcaba)
{
    const QByteArray modo = qgetenv("QUELMAR_FIM_DO_TESTE");
    if (modo.isEmpty())
        GTEST_SKIP() << "started by FilhoDoTeste only";
    QProcess filho;
    if (qEnvironmentVariableIntValue("QUELMAR_FIM_AJUDANTE"))
        MorreComOTeste(filho);
    filho.start(QStringLiteral("sleep"), {QStringLiteral("300")});
    ASSERT_TRUE(filho.waitForStarted(10000));
    std::printf("filho %lld\n", static_cast<long long>(filho.processId()));
    std::fflush(stdout);
    if (modo == "sigkill")
        ::raise(SIGKILL);
    else if (modo == "exit")
        std::exit(1);  // as Xlib's default error handler does
    else if (modo == "abort")
        std::abort();
    else if (modo == "vigia")
        QThread::sleep(30);  // past the case's bound
}

TEST_P(FilhoDoTeste, AcabaComQuemOIniciou)
{
    const CasoFim& c = GetParam();
    QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
    amb.insert(QStringLiteral("QUELMAR_FIM_DO_TESTE"), QLatin1String(c.modo));
    amb.insert(QStringLiteral("QUELMAR_FIM_AJUDANTE"), c.ajudante ? QStringLiteral("1") : QStringLiteral("0"));
    if (std::string(c.modo) == "vigia")
        amb.insert(QStringLiteral("QUELMAR_TEMPO_CASO"), QStringLiteral("1"));
    else
        amb.remove(QStringLiteral("QUELMAR_TEMPO_CASO"));
    QProcess iniciador;
    iniciador.setProcessEnvironment(amb);
    iniciador.setProcessChannelMode(QProcess::SeparateChannels);
    MorreComOTeste(iniciador);
    iniciador.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=FilhoDoTesteIniciador.DISABLED_IniciaEAcaba")});
    ASSERT_TRUE(iniciador.waitForFinished(60000)) << "the starting case did not end";
    const QString saida = QString::fromLocal8Bit(iniciador.readAllStandardOutput());
    const int i = saida.indexOf(QStringLiteral("filho "));
    ASSERT_GE(i, 0) << saida.toStdString() << iniciador.readAllStandardError().toStdString();
    const qint64 pid = saida.mid(i + 6).section(QLatin1Char('\n'), 0, 0).toLongLong();
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(iniciador.exitStatus() == QProcess::CrashExit || iniciador.exitCode() != 0);

    QElapsedTimer t;
    t.start();
    while (Vivo(pid) && t.elapsed() < 10000)
        QThread::msleep(20);
    const bool sobrou = Vivo(pid);
    if (sobrou)
        ::kill(pid_t(pid), SIGKILL);  // not left behind by this test either
    EXPECT_FALSE(sobrou) << "the child outlived the case that started it (" << c.modo << ")";
}

INSTANTIATE_TEST_SUITE_P(Fins, FilhoDoTeste,
                         ::testing::Values(
                             // nothing of the test runs any more: only the child's own signal
                             CasoFim{"morto_de_fora", "sigkill", true},
                             // children started without the helper: the entry point's sweep
                             CasoFim{"exit_de_uma_biblioteca", "exit", false},
                             CasoFim{"queda", "abort", false},
                             CasoFim{"tempo_do_caso_esgotado", "vigia", false}),
                         [](const auto& info) { return std::string(info.param.nome); });

// A run of a case's own: what it changes stays in its process, and a failed assertion in
// it fails the case that asked for it.
int g_estadoDoProcesso = 0;

TEST(ExecucaoPropria, MudancasFicamNoFilho)
{
    EmExecucaoPropria([] {
        g_estadoDoProcesso = 1;
        EXPECT_EQ(g_estadoDoProcesso, 1);
    });
    EXPECT_EQ(g_estadoDoProcesso, 0);
}

// The child ends without unwinding: the temporary files it leaves go with its run.
TEST(ExecucaoPropria, TemporariosDoFilhoNaoFicam)
{
    QTemporaryDir fora;
    ASSERT_TRUE(fora.isValid());
    const QByteArray antes = qgetenv("TMPDIR");
    qputenv("TMPDIR", fora.path().toLocal8Bit());
    EmExecucaoPropria([] {
        QTemporaryDir deixado;
        ASSERT_TRUE(deixado.isValid());
        QFile f(deixado.filePath(QStringLiteral("banco.fdb")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("dados");
        f.close();
        deixado.setAutoRemove(false);
    });
    if (antes.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", antes);
    EXPECT_TRUE(QDir(fora.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        << QDir(fora.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(' ').toStdString();
}

// Run by ExecucaoPropria.FalhaNoFilhoFalhaOCaso in a process of its own: its child fails
// as QUELMAR_FALHA_NO_FILHO tells.
TEST(ExecucaoPropriaIniciador, DISABLED_FalhaNoFilho)
{
    const QByteArray modo = qgetenv("QUELMAR_FALHA_NO_FILHO");
    if (modo.isEmpty())
        GTEST_SKIP() << "started by ExecucaoPropria.FalhaNoFilhoFalhaOCaso only";
    EmExecucaoPropria([&] {
        if (modo == "expect")
            ADD_FAILURE() << "falha dentro do filho";
        else
            ASSERT_TRUE(false) << "falha dentro do filho";
    });
}

TEST(ExecucaoPropria, FalhaNoFilhoFalhaOCaso)
{
    for (const char* modo : {"expect", "assert"}) {
        QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
        amb.insert(QStringLiteral("QUELMAR_FALHA_NO_FILHO"), QLatin1String(modo));
        QProcess caso;
        caso.setProcessEnvironment(amb);
        caso.setProcessChannelMode(QProcess::MergedChannels);
        MorreComOTeste(caso);
        caso.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_also_run_disabled_tests"),
                    QStringLiteral("--gtest_filter=ExecucaoPropriaIniciador.DISABLED_FalhaNoFilho")});
        ASSERT_TRUE(caso.waitForFinished(60000)) << modo;
        const QString saida = QString::fromLocal8Bit(caso.readAll());
        EXPECT_EQ(caso.exitStatus(), QProcess::NormalExit) << modo;
        EXPECT_NE(caso.exitCode(), 0) << modo << saida.toStdString();
        EXPECT_TRUE(saida.contains(QStringLiteral("falha dentro do filho"))) << modo << saida.toStdString();
        EXPECT_TRUE(saida.contains(QStringLiteral("[  FAILED  ] ExecucaoPropriaIniciador.DISABLED_FalhaNoFilho")))
            << modo << saida.toStdString();
    }
}

}  // namespace
