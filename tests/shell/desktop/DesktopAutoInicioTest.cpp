// The per-user autostart entry.
#include "AutoInicio.h"
#include "Globais.h"
#include "Textos.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Writes, replaces and removes the autostart entry in a temporary configuration folder and
// compares the resulting file as text. The fixture redirects XDG_CONFIG_HOME before each test, so
// ArquivoAutoInicio and DefineAutoInicio both resolve to that folder and the user's own entries
// stay out of it. The quoting of the command line is also tested directly through LinhaExec, which
// needs no folder.
class DesktopAutoInicio : public ::testing::Test
{
protected:
    void SetUp() override
    {
        antigo_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", antigo_); }
    // Returns an empty string for a file that can't be opened, the same as for an empty one, so a
    // missing entry shows up as failed text checks.
    QString le(const QString& arquivo)
    {
        QFile f(arquivo);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QTemporaryDir dir_;
    QByteArray antigo_;
};

TEST_F(DesktopAutoInicio, GravaTrocaERemove)
{
    const QString arquivo = ArquivoAutoInicio(QStringLiteral("Quelmar"));
    EXPECT_EQ(arquivo, dir_.path() + QStringLiteral("/autostart/quelmar.desktop"));

    QString erro;
    ASSERT_TRUE(DefineAutoInicio(true, QStringLiteral("Quelmar"), QStringLiteral("/opt/q/quelmar"), &erro)) << qPrintable(erro);
    // The second call uses the same name with another path, so it has to replace the first entry;
    // the checks below look for one Exec line with the new path.
    ASSERT_TRUE(DefineAutoInicio(true, QStringLiteral("Quelmar"), QStringLiteral("/opt/novo/quelmar")));
    const QString texto = le(arquivo);
    EXPECT_TRUE(texto.startsWith(QStringLiteral("[Desktop Entry]\n")));
    // The leading newline ties the match to the start of a line; without it "Exec=" would also be
    // counted inside "TryExec=".
    EXPECT_EQ(texto.count(QStringLiteral("\nExec=")), 1);
    EXPECT_EQ(texto.count(QStringLiteral("\nTryExec=")), 1);
    EXPECT_TRUE(texto.contains(QStringLiteral("\nExec=/opt/novo/quelmar\n")));
    EXPECT_EQ(QDir(dir_.path() + QStringLiteral("/autostart")).entryList(QDir::Files).size(), 1);

    EXPECT_TRUE(DefineAutoInicio(false, QStringLiteral("Quelmar"), {}));
    EXPECT_FALSE(QFile::exists(arquivo));
    // Removing what is not there changes nothing and is no failure.
    EXPECT_TRUE(DefineAutoInicio(false, QStringLiteral("Quelmar"), {}));
}

// The entry names its program in TryExec, so that once the program is removed (apt
// remove) the desktop passes over it instead of starting what is not there; the value is
// a string of the entry, with its escapes, and the file passes desktop-file-validate.
TEST_F(DesktopAutoInicio, TryExecNomeiaOPrograma)
{
    // The two expected values differ because Exec is escaped twice, first as a quoted argument and
    // then as a string of the entry, while TryExec gets only the string escape. One backslash in
    // the path thus becomes two in TryExec and four in Exec. Only Exec gets quotes around a space
    // and a doubled percent sign, since field codes such as %f exist only there.
    struct Caso {
        QString programa, tryExec, exec;
    };
    const Caso casos[] = {
        {QStringLiteral("/usr/bin/quelmar"), QStringLiteral("/usr/bin/quelmar"), QStringLiteral("/usr/bin/quelmar")},
        {QStringLiteral("/opt/My Apps/quelmar"), QStringLiteral("/opt/My Apps/quelmar"),
         QStringLiteral("\"/opt/My Apps/quelmar\"")},
        {QStringLiteral("/opt/a\\b/quelmar"), QStringLiteral("/opt/a\\\\b/quelmar"),
         QStringLiteral("\"/opt/a\\\\\\\\b/quelmar\"")},
        {QStringLiteral("/opt/100%/quelmar"), QStringLiteral("/opt/100%/quelmar"), QStringLiteral("/opt/100%%/quelmar")},
    };
    const QString arquivo = ArquivoAutoInicio(QStringLiteral("Quelmar"));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.programa.toStdString());
        QString erro;
        ASSERT_TRUE(DefineAutoInicio(true, QStringLiteral("Quelmar"), c.programa, &erro)) << qPrintable(erro);
        const QStringList linhas = le(arquivo).split(u'\n');
        // Comparing the whole filtered list also proves that there is exactly one such line,
        // although each case overwrites the file of the case before.
        EXPECT_EQ(linhas.filter(QRegularExpression(QStringLiteral("^TryExec="))),
                  QStringList{QStringLiteral("TryExec=") + c.tryExec});
        EXPECT_EQ(linhas.filter(QRegularExpression(QStringLiteral("^Exec="))), QStringList{QStringLiteral("Exec=") + c.exec});
        QProcess valida;
        // Merges the error output into what readAll returns, so a failure message carries the
        // validator's complaints wherever it prints them.
        valida.setProcessChannelMode(QProcess::MergedChannels);
        valida.start(QStringLiteral("desktop-file-validate"), {arquivo});
        // Also false when the program can't be started, so this test needs desktop-file-validate
        // installed.
        ASSERT_TRUE(valida.waitForFinished(30000));
        EXPECT_EQ(valida.exitCode(), 0) << valida.readAll().toStdString();
    }
}

TEST_F(DesktopAutoInicio, FalhaAoGravarEhInformadaNaLinguaDoPrograma)
{
    // A plain file where the autostart folder should be: no one can write there, root included.
    QFile bloqueio(dir_.path() + QStringLiteral("/autostart"));
    ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    // The reason in the error message comes from the text tables, so they must be loaded before
    // the first failing call.
    ASSERT_TRUE(CarregaTextos(ArquivosDeTexto()));
    const struct {
        int lingua;
        QString motivo;
    } casos[] = {{0, QStringLiteral(": não foi possível criar a pasta")},
                 {30000, QStringLiteral(": no fue posible crear la carpeta")}};
    for (const auto& c : casos) {
        modGeral::vgLingua = c.lingua;
        QString erro;
        EXPECT_FALSE(DefineAutoInicio(true, QStringLiteral("Quelmar"), QStringLiteral("/opt/q/quelmar"), &erro));
        // The message names the folder that couldn't be created, not the entry file.
        EXPECT_EQ(erro, dir_.path() + QStringLiteral("/autostart") + c.motivo);
    }
    modGeral::vgLingua = 0;
}

TEST(DesktopLinhaExec, AspasEEscapesDasEntradas)
{
    // The words are joined by single spaces, each escaped on its own. A dollar sign forces quotes
    // and a backslash, which the string escape then doubles; an empty word is written as "" so
    // that the argument isn't lost.
    struct Caso { QStringList comando; QString esperado; };
    const Caso casos[] = {
        {{QStringLiteral("/usr/bin/quelmar")}, QStringLiteral("/usr/bin/quelmar")},
        {{QStringLiteral("/opt/My Apps/quelmar")}, QStringLiteral("\"/opt/My Apps/quelmar\"")},
        {{QStringLiteral("/opt/a$b/q")}, QStringLiteral("\"/opt/a\\\\$b/q\"")},
        {{QStringLiteral("/opt/q"), QStringLiteral("100%")}, QStringLiteral("/opt/q 100%%")},
        {{QStringLiteral("/opt/q"), QString()}, QStringLiteral("/opt/q \"\"")},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(LinhaExec(c.comando), c.esperado) << qPrintable(c.comando.join(u'|'));
}

} // namespace
