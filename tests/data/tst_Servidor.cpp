#include "ApoioBanco.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>

namespace {

// The server's SYSDBA credentials: from the environment, else the file the Debian
// package writes at installation.
bool Credenciais(QString& usuario, QString& senha)
{
    usuario = qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA"));
    senha = qEnvironmentVariable("ISC_PASSWORD");
    if (!senha.isEmpty())
        return true;
    QFile f(QStringLiteral("/etc/firebird/3.0/SYSDBA.password"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const auto m = QRegularExpression(QStringLiteral("ISC_PASSWORD=\"?([^\"\\n]+)\"?")).match(QString::fromLocal8Bit(f.readAll()));
    senha = m.captured(1);
    return m.hasMatch();
}

}  // namespace

// The one test through a Firebird server on loopback (host:path); skipped where none runs.
TEST_F(AberturaTeste, CriaEAbrePeloServidor)
{
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), 3050);
    if (!s.waitForConnected(2000))
        GTEST_SKIP() << "no Firebird server listening on 127.0.0.1:3050";
    s.abort();
    QString usuario, senha;
    if (!Credenciais(usuario, senha))
        GTEST_SKIP() << "no credentials for the Firebird server";

    const QString arquivo = QStringLiteral("/var/lib/firebird/3.0/data/quelmar-teste-%1.fdb")
                                .arg(QCoreApplication::applicationPid());
    modGeral::vgServidorBanco = QStringLiteral("localhost");
    modGeral::vgCaminhoBanco = arquivo;
    modGeral::vgUsuarioBanco = usuario;
    modGeral::vgSenhaBanco = senha;
    dialogos.responde(Dialogos::Sim);
    const bool aberto = AbreComoInicio();
    const QString versao = aberto ? Versao() : QString();
    const QString host = modData::vgConexao().hostName();
    FechaBanco();
    QFile::remove(arquivo);
    modGeral::vgUsuarioBanco.clear();
    modGeral::vgSenhaBanco.clear();
    ASSERT_TRUE(aberto) << (dialogos.mostradas().isEmpty() ? std::string() : dialogos.mostradas().last().texto.toStdString());
    EXPECT_EQ(versao, modData::VersaoPrograma());
    EXPECT_EQ(host, QStringLiteral("localhost"));
}
