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

// Tests through a Firebird server on loopback (host:path); skipped where none runs.
class ServidorTeste : public AberturaTeste
{
protected:
    void SetUp() override
    {
        AberturaTeste::SetUp();
        QTcpSocket s;
        // The same name the connection uses: a stock server may listen on [::1] only.
        s.connectToHost(QStringLiteral("localhost"), 3050);
        if (!s.waitForConnected(2000))
            GTEST_SKIP() << "no Firebird server listening on localhost:3050";
        s.abort();
        QString usuario;
        if (!Credenciais(usuario, senha))
            GTEST_SKIP() << "no credentials for the Firebird server";
        arquivo = QStringLiteral("/var/lib/firebird/3.0/data/quelmar-teste-%1.fdb").arg(QCoreApplication::applicationPid());
        modGeral::vgServidorBanco = QStringLiteral("localhost");
        modGeral::vgCaminhoBanco = arquivo;
        modGeral::vgUsuarioBanco = usuario;
        modGeral::vgSenhaBanco = senha;
    }
    void TearDown() override
    {
        FechaBanco();
        if (!arquivo.isEmpty())
            QFile::remove(arquivo);
        modGeral::vgUsuarioBanco.clear();
        modGeral::vgSenhaBanco.clear();
        AberturaTeste::TearDown();
    }
    QString arquivo, senha;
};

TEST_F(ServidorTeste, CriaEAbrePeloServidor)
{
    dialogos.responde(Dialogos::Sim);
    const bool aberto = AbreComoInicio();
    ASSERT_TRUE(aberto) << (dialogos.mostradas().isEmpty() ? std::string() : dialogos.mostradas().last().texto.toStdString());
    EXPECT_EQ(Versao(), modData::VersaoPrograma());
    EXPECT_EQ(modData::vgConexao().hostName(), QStringLiteral("localhost"));
}

// Through a server the structure run keeps its pause after each statement.
TEST_F(ServidorTeste, AdaptacaoPausaEntreComandos)
{
    QList<int> pausas;
    const ResultadoAdaptacao r = CriaEAdapta(pausas);
    ASSERT_TRUE(r.completo) << r.erro.toStdString();
    EXPECT_GE(pausas.size(), r.executados);
    EXPECT_GE(r.msPausas, 200 * r.executados);
}

// A wrong password is no missing database: nothing is offered for creation.
TEST_F(ServidorTeste, SenhaRecusadaNaoOfereceCriacao)
{
    modGeral::vgSenhaBanco = senha + QStringLiteral("-errada");
    EXPECT_FALSE(AbreBanco(false, false, true, true, 3, false, true, true));
    for (const auto& m : dialogos.mostradas())
        EXPECT_FALSE(m.texto.contains(QStringLiteral("Deseja criar um novo?"))) << m.texto.toStdString();
    EXPECT_EQ(Mostrou(9089), 1);
    EXPECT_FALSE(QFile::exists(arquivo));
}
