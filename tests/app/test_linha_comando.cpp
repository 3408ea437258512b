// The program's command line, through the real program: --help and --version answer on
// the terminal and end (no display needed), in the language of the user's settings; an
// argument not understood is named and ends with status 2; the switches are whole words.
// None of these answers writes anything in the user's home.
#include "Filhos.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Saida {
    int status = -1;
    QString padrao, erro;
    bool terminou = false;
};

constexpr int kSemConfiguracao = -1;

// Everything under a folder, with each file's size and time of change.
QStringList Conteudo(const QString& pasta)
{
    QStringList l;
    QDirIterator it(pasta, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        l << QStringLiteral("%1 %2 %3")
                 .arg(f.filePath())
                 .arg(f.size())
                 .arg(f.lastModified().toMSecsSinceEpoch());
    }
    l.sort();
    return l;
}

// The program in a home of its own, on no display (a start of its window would fail at
// once), with the language given to its settings (0 Portuguese, 30000 Spanish), or in a
// home that never ran it (kSemConfiguracao).
Saida Roda(const QStringList& argumentos, int lingua)
{
    QTemporaryDir casa;
    if (lingua != kSemConfiguracao) {
        QSettings conf(casa.path() + QStringLiteral("/.config/Quelmar/Quelmar.conf"), QSettings::IniFormat);
        conf.setValue(QStringLiteral("Seleção/Linggem"), lingua);
    }
    const QStringList antes = Conteudo(casa.path());
    QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
    amb.insert(QStringLiteral("HOME"), casa.path());
    amb.insert(QStringLiteral("XDG_CONFIG_HOME"), casa.path() + QStringLiteral("/.config"));
    amb.insert(QStringLiteral("XDG_DATA_HOME"), casa.path() + QStringLiteral("/.local/share"));
    amb.insert(QStringLiteral("XDG_CACHE_HOME"), casa.path() + QStringLiteral("/.cache"));
    amb.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    amb.remove(QStringLiteral("DISPLAY"));
    amb.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess p;
    p.setProcessEnvironment(amb);
    MorreComOTeste(p);
    p.start(QStringLiteral(QUELMAR_PROGRAMA), argumentos);
    Saida s;
    s.terminou = p.waitForFinished(30000);
    if (!s.terminou) {
        p.kill();
        p.waitForFinished(5000);
    }
    s.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    s.padrao = QString::fromUtf8(p.readAllStandardOutput());
    s.erro = QString::fromUtf8(p.readAllStandardError());
    // An answer on the terminal writes nothing: no folder, no file, no change.
    EXPECT_EQ(Conteudo(casa.path()), antes);
    return s;
}

struct Caso {
    const char* nome;
    QStringList argumentos;
    int lingua;
    int status;
    const char* padrao;  // how the standard output starts ("" nothing)
    const char* erro;    // what the error output is ("" nothing)
};

const QString kVersao = QStringLiteral("Quelmar " QUELMAR_VERSAO_PROJETO "\n");

TEST(LinhaDeComando, RespondeNoTerminalSemJanela)
{
    const Caso casos[] = {
        {"help", {QStringLiteral("--help")}, 0, 0, "Uso: quelmar [/SETUP] [/TEST] [/CALIBRA] [/INTER]\n", ""},
        {"help em espanhol", {QStringLiteral("--help")}, 30000, 0,
         "Uso: quelmar [/SETUP] [/TEST] [/CALIBRA] [/INTER]\n\nMedición", ""},
        {"version", {QStringLiteral("--version")}, 0, 0, "Quelmar ", ""},
        {"help depois das chaves", {QStringLiteral("/setup"), QStringLiteral("/TEST"), QStringLiteral("/Calibra"),
                                    QStringLiteral("/inter"), QStringLiteral("--help")}, 0, 0, "Uso: quelmar", ""},
        {"version com opcoes do Qt",
         {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--style=Fusion"),
          QStringLiteral("-reverse"), QStringLiteral("--version")}, 0, 0, "Quelmar ", ""},
        {"chave desconhecida", {QStringLiteral("--bogus")}, 0, 2, "",
         "quelmar: chave desconhecida: --bogus\nUse \"quelmar --help\" para ver as chaves.\n"},
        {"chave desconhecida em espanhol", {QStringLiteral("-x")}, 30000, 2, "",
         "quelmar: opción desconocida: -x\nUse \"quelmar --help\" para ver las opciones.\n"},
        {"chave com letras a mais", {QStringLiteral("/TESTE")}, 0, 2, "",
         "quelmar: chave desconhecida: /TESTE\nUse \"quelmar --help\" para ver as chaves.\n"},
        {"caminho com /test", {QStringLiteral("/home/test/quelmar")}, 0, 2, "",
         "quelmar: chave desconhecida: /home/test/quelmar\nUse \"quelmar --help\" para ver as chaves.\n"},
        {"desconhecida antes do help", {QStringLiteral("/SETUPX"), QStringLiteral("--help")}, 0, 2, "",
         "quelmar: chave desconhecida: /SETUPX\nUse \"quelmar --help\" para ver as chaves.\n"},
        {"opcao do Qt sem valor", {QStringLiteral("-platform")}, 0, 2, "",
         "quelmar: chave desconhecida: -platform\nUse \"quelmar --help\" para ver as chaves.\n"},
        // A home that never ran the program: answered in Portuguese, and left empty.
        {"help numa casa nova", {QStringLiteral("--help")}, kSemConfiguracao, 0,
         "Uso: quelmar [/SETUP] [/TEST] [/CALIBRA] [/INTER]\n", ""},
        {"version numa casa nova", {QStringLiteral("--version")}, kSemConfiguracao, 0, "Quelmar ", ""},
        {"chave desconhecida numa casa nova", {QStringLiteral("--bogus")}, kSemConfiguracao, 2, "",
         "quelmar: chave desconhecida: --bogus\nUse \"quelmar --help\" para ver as chaves.\n"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Saida s = Roda(c.argumentos, c.lingua);
        ASSERT_TRUE(s.terminou) << "the program did not end";
        EXPECT_EQ(s.status, c.status) << s.erro.toStdString();
        if (*c.padrao) {
            EXPECT_TRUE(s.padrao.startsWith(QString::fromUtf8(c.padrao))) << s.padrao.toStdString();
        } else {
            EXPECT_TRUE(s.padrao.isEmpty()) << s.padrao.toStdString();
        }
        EXPECT_EQ(s.erro, QString::fromUtf8(c.erro));
        if (c.argumentos.last() == QLatin1String("--version")) {
            EXPECT_EQ(s.padrao, kVersao);
        }
        if (c.argumentos.last() == QLatin1String("--help") && c.status == 0) {
            // every switch the program takes, and the two answers, are in the help
            for (const char* k : {"/SETUP ", "/TEST ", "/CALIBRA ", "/INTER ", "--help ", "--version "})
                EXPECT_TRUE(s.padrao.contains(QLatin1String(k))) << k;
        }
    }
}

}  // namespace
