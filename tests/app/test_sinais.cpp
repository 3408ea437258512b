// A logout, kill or Ctrl+C ends the program through its closing path once the embedded
// database is open: the Firebird client, which takes SIGINT and SIGTERM on its first
// attach, must neither swallow the signal nor shut its engine down under the program.
#include "Aplicacao.h"
#include "Principal.h"

#include "BancoTeste.h"
#include "platform/Dialogos.h"
#include "shell/Configuracao.h"
#include "shell/Globais.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>

namespace {

const QString kFormatoDtEnd = QStringLiteral("dd/MM/yyyy hh:mm:ss");

// Whether process pid holds the file open (the database attached).
bool TemArquivoAberto(qint64 pid, const QString& arquivo)
{
    const QString alvo = QFileInfo(arquivo).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo& f : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        if (f.symLinkTarget() == alvo)
            return true;
    return false;
}

// The database the program used opens cleanly afterwards and can be read.
void ConfereBancoReabre(BancoTeste& banco)
{
    ASSERT_TRUE(banco.abre());
    QSqlQuery q(banco.db());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM O_T2_VERSAO"))) << q.lastError().text().toStdString();
    ASSERT_TRUE(q.next());
    EXPECT_GE(q.value(0).toInt(), 1);
}

struct CasoSinal {
    const char* nome;
    int sinal;
    int vezes;        // a second signal arrives while the first is being handled
    int esperaMs;     // after the database is attached; 0: during start-up
};

void PrintTo(const CasoSinal& c, std::ostream* os) { *os << c.nome; }

class SinalNoPrograma : public ::testing::TestWithParam<CasoSinal> {};

}  // namespace

// The real program, started in a home of its own on a private copy of the test database.
TEST_P(SinalNoPrograma, FechaPeloCaminhoNormal)
{
    const CasoSinal& c = GetParam();
    BancoTeste banco;
    ASSERT_TRUE(banco.ok()) << banco.erro().toStdString();
    banco.fecha();

    QTemporaryDir casa;
    ASSERT_TRUE(casa.isValid());
    const QString raiz = casa.path();
    QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
    amb.insert(QStringLiteral("HOME"), raiz);
    amb.insert(QStringLiteral("XDG_CONFIG_HOME"), raiz + QStringLiteral("/.config"));
    amb.insert(QStringLiteral("XDG_DATA_HOME"), raiz + QStringLiteral("/.local/share"));
    amb.insert(QStringLiteral("XDG_CACHE_HOME"), raiz + QStringLiteral("/.cache"));
    amb.insert(QStringLiteral("XDG_STATE_HOME"), raiz + QStringLiteral("/.local/state"));
    amb.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString config = raiz + QStringLiteral("/.config/Quelmar/") + QFileInfo(ArquivoConfiguracao()).fileName();
    {
        QSettings s(config, QSettings::IniFormat);
        s.setValue(QStringLiteral("Geral/AC_USER"), QStringLiteral("SYSDBA"));
        s.setValue(QStringLiteral("Geral/AC_SERVIDOR"), QString());
        s.setValue(QStringLiteral("Geral/AC_BANCO"), banco.caminho());
    }

    QProcess programa;
    programa.setProcessEnvironment(amb);
    programa.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    programa.setStandardOutputFile(QProcess::nullDevice());
    const QDateTime inicio = QDateTime::currentDateTime().addSecs(-1);
    programa.start(QStringLiteral(QUELMAR_PROGRAMA), {});
    ASSERT_TRUE(programa.waitForStarted(10000));
    const qint64 pid = programa.processId();

    QElapsedTimer t;
    t.start();
    while (!TemArquivoAberto(pid, banco.caminho()) && programa.state() == QProcess::Running && t.elapsed() < 60000)
        QThread::msleep(20);
    ASSERT_TRUE(TemArquivoAberto(pid, banco.caminho())) << "the program never attached its database";
    if (c.esperaMs > 0)
        QThread::msleep(c.esperaMs);

    for (int i = 0; i < c.vezes; ++i) {
        ASSERT_EQ(::kill(pid_t(pid), c.sinal), 0);
        QThread::msleep(30);
    }
    t.restart();
    const bool terminou = programa.waitForFinished(15000);
    const qint64 levou = t.elapsed();
    if (!terminou) {
        programa.kill();
        programa.waitForFinished(5000);
    }
    ASSERT_TRUE(terminou) << "the program did not end after the signal";
    EXPECT_EQ(programa.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(programa.exitCode(), 0);
    EXPECT_LT(levou, 10000);

    // The closing path ran: end time and layout saved, database closed.
    QSettings s(config, QSettings::IniFormat);
    const QDateTime fim = QDateTime::fromString(s.value(QStringLiteral("Controle/DtEnd")).toString(), kFormatoDtEnd);
    ASSERT_TRUE(fim.isValid()) << "no end time saved";
    EXPECT_GE(fim, inicio);
    EXPECT_LE(fim, QDateTime::currentDateTime().addSecs(1));
    EXPECT_TRUE(s.contains(QStringLiteral("Window/1State"))) << "no layout saved";
    ConfereBancoReabre(banco);
}

INSTANTIATE_TEST_SUITE_P(Sinais, SinalNoPrograma,
                         ::testing::Values(CasoSinal{"sigterm", SIGTERM, 1, 1500},
                                           CasoSinal{"sigint", SIGINT, 1, 1500},
                                           CasoSinal{"sighup", SIGHUP, 1, 1500},
                                           CasoSinal{"sigterm_duas_vezes", SIGTERM, 2, 1500},
                                           CasoSinal{"sigterm_durante_arranque", SIGTERM, 1, 0}),
                         [](const auto& info) { return std::string(info.param.nome); });

// A modal dialog open when the signal comes (the settings dialog here) is dismissed as
// its Cancel would, and the program then closes as it does for the session ending.
TEST(SinalComModal, DispensaDialogoEFecha)
{
    BancoTeste banco;
    ASSERT_TRUE(banco.ok()) << banco.erro().toStdString();
    banco.fecha();
    GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_USER"), QStringLiteral("SYSDBA"));
    GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_SERVIDOR"), QString());
    GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_BANCO"), banco.caminho());
    ApagaConfig(QStringLiteral("Controle"), QStringLiteral("DtEnd"));
    DialogosRoteiro dialogos(true);
    dialogos.defineSemRoteiro(Dialogos::Sim);
    modGeral::vgIniciado = false;

    Aplicacao a;
    a.atendeSinais();
    ASSERT_TRUE(a.inicia());
    Principal* p = a.principal();
    ASSERT_NE(p, nullptr);
    bool descarregada = false;
    QObject::connect(p, &Principal::descarregada, [&] { descarregada = true; });

    QWidget* modal = nullptr;
    QTimer::singleShot(300, [&] {
        modal = QApplication::activeModalWidget();
        ::raise(SIGTERM);
    });
    // Without the closing path the dialog would stay up for ever: a last resort ends it.
    QTimer::singleShot(20000, [] {
        if (QWidget* m = QApplication::activeModalWidget())
            m->hide();
    });
    QElapsedTimer t;
    t.start();
    p->acao(QStringLiteral("mnuOpcoes"))->trigger();
    EXPECT_NE(modal, nullptr) << "the settings dialog was not open when the signal came";
    EXPECT_LT(t.elapsed(), 5000);
    while (!descarregada && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(descarregada);
    EXPECT_FALSE(p->isVisible());
    EXPECT_FALSE(modGeral::vgBancoAberto);
    EXPECT_TRUE(QDateTime::fromString(LeConfig(QStringLiteral("Controle"), QStringLiteral("DtEnd")), kFormatoDtEnd).isValid());
    ConfereBancoReabre(banco);
}
