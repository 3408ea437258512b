#include "ApoioBanco.h"
#include "Nativo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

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

// A wrong password is no missing database: nothing is offered for creation. It is said as
// a refusal of that server, and not tried again: no try can change it.
TEST_F(ServidorTeste, SenhaRecusadaNaoOfereceCriacao)
{
    modGeral::vgSenhaBanco = senha + QStringLiteral("-errada");
    EXPECT_FALSE(AbreBanco(false, false, true, true, 3, false, true, true));
    ASSERT_EQ(dialogos.mostradas().size(), 1);
    EXPECT_EQ(dialogos.mostradas()[0].texto.toStdString(),
              "O servidor Firebird em 'localhost' recusou o usuário '" + modGeral::vgUsuarioBanco.toStdString()
                  + "' ou a sua senha.");
    EXPECT_FALSE(status.contains(TextoRes(9058)));
    EXPECT_FALSE(QFile::exists(arquivo));
}

// Through a server, an attachment of the program's own (a restore's bulk writes) opens with
// the connection's credentials, and its rows and texts reach the connection whole.
TEST_F(ServidorTeste, AnexoProprioComAsCredenciaisDaConexao)
{
    dialogos.responde(Dialogos::Sim);
    ASSERT_TRUE(AbreComoInicio());
    const QSqlDatabase db = modData::vgConexao();
    ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("CREATE TABLE NT_SERVIDOR (ID INTEGER NOT NULL PRIMARY KEY,"
                                              " V VARCHAR(20), N NUMERIC(18,3))")));
    nativo::AnexoProprio proprio(db);
    nativo::Escrita w(proprio);
    ASSERT_TRUE(w.prepara(QStringLiteral("INSERT INTO NT_SERVIDOR (ID, V, N) VALUES (?, ?, ?)")))
        << w.erro().text().toStdString();
    ASSERT_TRUE(proprio.inicia()) << proprio.erro().text().toStdString();
    w.ligaInteiro(0, 1);
    w.ligaTexto(1, QStringLiteral("Ñandu ção"));
    w.ligaReal(2, 281470681677825.0);
    ASSERT_TRUE(w.executa()) << w.erro().text().toStdString();
    ASSERT_TRUE(proprio.confirma()) << proprio.erro().text().toStdString();
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT V, CAST(N AS VARCHAR(40)) FROM NT_SERVIDOR")) && q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("Ñandu ção"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("281470681677825.000"));

    // a password the server refuses is refused here too
    QSqlDatabase::cloneDatabase(db, QStringLiteral("senha-errada"));
    {
        QSqlDatabase errada = QSqlDatabase::database(QStringLiteral("senha-errada"), false);
        errada.setPassword(senha + QStringLiteral("-errada"));
        nativo::AnexoProprio recusado(errada);
        EXPECT_FALSE(recusado.inicia());
        EXPECT_EQ(recusado.erro().type(), QSqlError::ConnectionError);
        EXPECT_FALSE(recusado.erro().text().contains(senha));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("senha-errada"));
}
