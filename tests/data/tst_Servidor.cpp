#include "ApoioBanco.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

// Tests through a Firebird server on loopback (host:path). Where none runs they are
// skipped, unless the run set the server up: then they fail.
class ServidorTeste : public AberturaTeste
{
protected:
    void SetUp() override
    {
        AberturaTeste::SetUp();
        QUELMAR_PEDE_SERVIDOR();
        QString usuario;
        ASSERT_TRUE(ServidorFirebird::Credenciais(usuario, senha));
        arquivo = QDir(ServidorFirebird::PastaDados())
                      .filePath(QStringLiteral("quelmar-teste-%1.fdb").arg(QCoreApplication::applicationPid()));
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

// The structure script of a database the server created runs without forced writes;
// they are on once it is open.
TEST_F(ServidorTeste, CriaEAbrePeloServidor)
{
    dialogos.responde(Dialogos::Sim);
    std::optional<bool> duranteOScript;
    modData::avisos().status = [&](const QString& t) {
        if (t == TextoRes(9086))
            duranteOScript = EscritaForcada();
    };
    const bool aberto = AbreComoInicio();
    modData::avisos().status = {};
    ASSERT_TRUE(aberto) << (dialogos.mostradas().isEmpty() ? std::string() : dialogos.mostradas().last().texto.toStdString());
    EXPECT_EQ(Versao(), modData::VersaoPrograma());
    EXPECT_EQ(modData::vgConexao().hostName(), QStringLiteral("localhost"));
    EXPECT_EQ(duranteOScript, std::optional<bool>(false));
    EXPECT_EQ(EscritaForcada(), std::optional<bool>(true));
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
