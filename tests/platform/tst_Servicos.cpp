#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Caminhos.h"
#include "Dialogos.h"
#include "Relogio.h"

TEST(Caminhos, FoldersFollowTheXdgVariablesAndTheWorkFolderIsPrivate)
{
    QTemporaryDir dir;
    const QByteArray dados = qgetenv("XDG_DATA_HOME"), config = qgetenv("XDG_CONFIG_HOME"),
                     cache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("d")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("c")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", dir.filePath(QStringLiteral("k")).toLocal8Bit());

    EXPECT_EQ(Caminhos::dados(), dir.filePath(QStringLiteral("d/Quelmar")));
    EXPECT_EQ(Caminhos::logs(), dir.filePath(QStringLiteral("d/Quelmar/logs")));
    EXPECT_EQ(Caminhos::config(), dir.filePath(QStringLiteral("c/Quelmar")));
    const QString trabalho = Caminhos::trabalho();
    EXPECT_TRUE(trabalho.startsWith(dir.filePath(QStringLiteral("k"))));
    for (const QString& p : {Caminhos::dados(), Caminhos::logs(), Caminhos::config(), trabalho})
        EXPECT_TRUE(QFileInfo(p).isDir()) << p.toStdString();
    EXPECT_EQ(QFileInfo(trabalho).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                                   QFileDevice::WriteGroup | QFileDevice::WriteOther |
                                                   QFileDevice::ExeGroup | QFileDevice::ExeOther),
              QFileDevice::Permissions());

    // A relative value is not an XDG location: the home default applies.
    qputenv("XDG_DATA_HOME", "relativo");
    EXPECT_EQ(Caminhos::dados(), QDir::homePath() + QStringLiteral("/.local/share/Quelmar"));

    qputenv("XDG_DATA_HOME", dados);
    qputenv("XDG_CONFIG_HOME", config);
    qputenv("XDG_CACHE_HOME", cache);
}

TEST(Dialogos, ScriptAnswersInOrderThenTheDefaultButton)
{
    DialogosRoteiro roteiro(true);
    roteiro.responde({Dialogos::Repetir, Dialogos::Nao});
    EXPECT_EQ(Dialogos::atual().abortarRepetirIgnorar(QStringLiteral("x")), Dialogos::Repetir);
    EXPECT_EQ(Dialogos::atual().perguntaSimNao(QStringLiteral("y"), QStringLiteral("T")), Dialogos::Nao);
    // Queue empty: the default button of each box.
    EXPECT_EQ(Dialogos::atual().perguntaSimNao(QStringLiteral("z"), {}, Dialogos::Nao), Dialogos::Nao);
    EXPECT_EQ(Dialogos::atual().abortarRepetirIgnorar(QStringLiteral("w")), Dialogos::Abortar);
    roteiro.defineSemRoteiro(Dialogos::Ignorar);
    EXPECT_EQ(Dialogos::atual().abortarRepetirIgnorar(QStringLiteral("v")), Dialogos::Ignorar);

    ASSERT_EQ(roteiro.mostradas().size(), 5);
    EXPECT_EQ(roteiro.mostradas()[1].texto, QStringLiteral("y"));
    EXPECT_EQ(roteiro.mostradas()[1].titulo, QStringLiteral("T"));
    EXPECT_EQ(roteiro.mostradas()[1].botoes, Dialogos::SimNao);
    EXPECT_EQ(roteiro.mostradas()[1].icone, Dialogos::Pergunta);
    EXPECT_EQ(roteiro.mostradas()[0].titulo, QStringLiteral("Quelmar"));  // empty title: the application's name
}

TEST(Dialogos, AServiceDestroyedWhileInstalledUninstallsItself)
{
    {
        DialogosRoteiro roteiro(true);
        EXPECT_EQ(&Dialogos::atual(), &roteiro);
    }
    EXPECT_NE(dynamic_cast<DialogosTela*>(&Dialogos::atual()), nullptr);
    EXPECT_EQ(Dialogos::botoesDe(Dialogos::SimNaoCancelar),
              (QList<Dialogos::Resposta>{Dialogos::Sim, Dialogos::Nao, Dialogos::Cancelar}));
}

TEST(Dialogos, NoBoxWaitsOnAScreenNobodySees)
{
    // The test binaries run offscreen: the on-screen service must answer at once.
    DialogosTela tela;
    EXPECT_EQ(tela.perguntaSimNao(QStringLiteral("?")), Dialogos::Nenhuma);
}

TEST(Relogio, FixedClockMovesOnlyWhenTold)
{
    const QDateTime inicio(QDate(2024, 12, 31), QTime(23, 59, 59));
    {
        RelogioFixo fixo(inicio, true);
        EXPECT_EQ(Relogio::atual().agora(), inicio);
        const qint64 m = Relogio::atual().monotonicoMs();
        fixo.avanca(1500);
        EXPECT_EQ(Relogio::atual().agora(), QDateTime(QDate(2025, 1, 1), QTime(0, 0, 0, 500)));
        EXPECT_EQ(Relogio::atual().monotonicoMs() - m, 1500);
    }
    // The system clock is back, and its monotonic reading never goes backwards.
    const qint64 a = Relogio::atual().monotonicoMs();
    EXPECT_LE(a, Relogio::atual().monotonicoMs());
    EXPECT_LE(qAbs(Relogio::atual().agora().secsTo(QDateTime::currentDateTime())), 1);
}
