// The collector service's command line, through the real program: --help and --version
// answer on the standard output with status 0, before any settings are read (no settings
// file, no credential, no journal line); anything else it does not take ends with the
// settings' status (78), which systemd does not restart.
#include "Filhos.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Caso {
    const char* nome;
    QStringList argumentos;
    int status;
    const char* padrao;     // how the standard output starts ("": nothing)
    bool erroVazio;         // nothing on the error output
};

TEST(ColetorLinhaDeComando, AjudaEVersaoNoTerminal)
{
    QTemporaryDir pasta;
    const QString semArquivo = pasta.filePath(QStringLiteral("nao-existe.conf"));
    const QString versao = QStringLiteral("quelmar-coletor " QUELMAR_VERSAO_PROJETO "\n");
    const std::vector<Caso> casos = {
        {"help", {QStringLiteral("--help")}, 0, "Uso: quelmar-coletor [--config ARQUIVO]\n", true},
        {"version", {QStringLiteral("--version")}, 0, "quelmar-coletor ", true},
        {"help depois de --config", {QStringLiteral("--config"), semArquivo, QStringLiteral("--help")}, 0,
         "Uso: quelmar-coletor", true},
        {"version antes de --config", {QStringLiteral("--version"), QStringLiteral("--config"), semArquivo}, 0,
         "quelmar-coletor ", true},
        {"chave desconhecida", {QStringLiteral("--bogus")}, 78, "", false},
        {"help com um traço", {QStringLiteral("-help")}, 78, "", false},
        {"config sem arquivo", {QStringLiteral("--config")}, 78, "", false},
        // what a service without its settings does: says so and ends with 78
        {"sem configuracao", {QStringLiteral("--config"), semArquivo}, 78, "", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QProcess p;
        QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
        amb.remove(QStringLiteral("CREDENTIALS_DIRECTORY"));
        amb.remove(QStringLiteral("NOTIFY_SOCKET"));
        amb.insert(QStringLiteral("STATE_DIRECTORY"), pasta.path());
        p.setProcessEnvironment(amb);
        p.setWorkingDirectory(pasta.path());
        MorreComOTeste(p);
        p.start(QStringLiteral(QUELMAR_COLETOR), c.argumentos);
        const bool terminou = p.waitForFinished(30000);
        if (!terminou) {
            p.kill();
            p.waitForFinished(5000);
        }
        ASSERT_TRUE(terminou) << "the service did not end";
        ASSERT_EQ(p.exitStatus(), QProcess::NormalExit);
        const QString padrao = QString::fromUtf8(p.readAllStandardOutput());
        const QString erro = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), c.status) << erro.toStdString();
        if (*c.padrao) {
            EXPECT_TRUE(padrao.startsWith(QString::fromUtf8(c.padrao))) << padrao.toStdString();
        } else {
            EXPECT_TRUE(padrao.isEmpty()) << padrao.toStdString();
        }
        if (c.erroVazio) {
            EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
        } else {
            EXPECT_FALSE(erro.isEmpty());
        }
        if (c.argumentos.first() == QLatin1String("--version")) {
            EXPECT_EQ(padrao, versao);
        }
        if (c.status == 0 && padrao.startsWith(QLatin1String("Uso:"))) {
            for (const char* k : {"--config ARQUIVO ", "--help ", "--version ", "/etc/quelmar/coletor.conf", "quelmar-coletor(8)"})
                EXPECT_TRUE(padrao.contains(QLatin1String(k))) << k;
        }
        // an answer on the terminal leaves nothing behind in the state folder
        EXPECT_TRUE(QDir(pasta.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }
}

}  // namespace
