// Backup and restore through the services API: Debian's gbak reads our backups, a
// damaged backup is refused with the live file untouched, and a restored file that is
// newer or carries external code never replaces the live one.
#include "BancoTeste.h"
#include "Cabine.h"
#include "Dialeto.h"
#include "OutraEstacao.h"
#include "Textos.h"
#include "ServicosBanco.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

using namespace modArquivo;

namespace {

class Servicos : public TesteComBanco
{
protected:
    void Exec(const QString& sql)
    {
        QSqlQuery q(banco->db());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << " " << q.lastError().text().toStdString();
    }
    QString Em(const char* nome) { return QDir(banco->pasta()).filePath(QString::fromUtf8(nome)); }
    // One value read from a database file on a connection of its own.
    QVariant Valor(const QString& arquivo, const QString& sql)
    {
        const QString nome = QUuid::createUuid().toString();
        QVariant v;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", nome);
            db.setDatabaseName(arquivo);
            db.setUserName("SYSDBA");
            db.setConnectOptions("ISC_DPB_LC_CTYPE=WIN1252");
            EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                v = q.value(0);
            db.close();
        }
        QSqlDatabase::removeDatabase(nome);
        return v;
    }
};

TEST_F(Servicos, BackupIsRestoredByGbakAndByUs)
{
    Exec(QString::fromUtf8("INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('001','Ana D''Ávila')"));
    Exec("ALTER SEQUENCE GEN_EQUIP RESTART WITH 41");
    ServicosBanco s;
    ASSERT_TRUE(s.Backup(banco->caminho(), Em("b.fbk"))) << s.erro().toStdString();

    QProcess gbak;
    gbak.start("gbak", {"-c", "-user", "SYSDBA", Em("b.fbk"), Em("gbak.fdb")});
    ASSERT_TRUE(gbak.waitForFinished(120000));
    EXPECT_EQ(gbak.exitCode(), 0) << gbak.readAllStandardError().toStdString();
    EXPECT_EQ(Valor(Em("gbak.fdb"), "SELECT NOME FROM CLIENTES WHERE CODIGO='001'").toString(), QString::fromUtf8("Ana D'Ávila"));

    ASSERT_TRUE(s.Restaura(Em("b.fbk"), Em("novo.fdb"))) << s.erro().toStdString();
    QString erro;
    EXPECT_TRUE(VerificaRestaurado(Em("novo.fdb"), "001.000.000", &erro)) << erro.toStdString();
    EXPECT_EQ(Valor(Em("novo.fdb"), "SELECT NOME FROM CLIENTES WHERE CODIGO='001'").toString(), QString::fromUtf8("Ana D'Ávila"));
    EXPECT_EQ(Valor(Em("novo.fdb"), "SELECT GEN_ID(GEN_EQUIP,0) FROM RDB$DATABASE").toLongLong(), 41);
    EXPECT_FALSE(Valor(Em("novo.fdb"), "SELECT VER_CON FROM O_T2_VERSAO").toString().isEmpty());
    // a restore never writes over an existing file
    EXPECT_FALSE(s.Restaura(Em("b.fbk"), Em("novo.fdb")));
}

TEST_F(Servicos, DamagedBackupRefusedAndLiveFileUntouched)
{
    ServicosBanco s;
    ASSERT_TRUE(s.Backup(banco->caminho(), Em("b.fbk"))) << s.erro().toStdString();
    QFile f(Em("b.fbk"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray b = f.readAll();
    for (int i = b.size() / 3; i < b.size() / 3 + 4096 && i < b.size(); ++i)
        b[i] = char(b[i] ^ 0xA5);
    f.seek(0);
    f.write(b);
    f.close();
    banco->fecha();
    const QByteArray antes = HashArquivo(banco->caminho());
    EXPECT_FALSE(s.Restaura(Em("b.fbk"), Em("novo.fdb")));
    EXPECT_FALSE(QFile::exists(Em("novo.fdb")));
    EXPECT_EQ(HashArquivo(banco->caminho()), antes);
    ASSERT_TRUE(banco->abre());
}

struct CasoVerificacao {
    const char* nome;
    const char* ddl;
    bool aceito;
};

class VerificacaoRestaurado : public Servicos, public ::testing::WithParamInterface<CasoVerificacao> {};

TEST_P(VerificacaoRestaurado, OnlyAPlainDatabaseOfOurVersionReplacesTheLiveOne)
{
    const CasoVerificacao& c = GetParam();
    if (c.ddl)
        Exec(QString::fromUtf8(c.ddl));
    ServicosBanco s;
    ASSERT_TRUE(s.Backup(banco->caminho(), Em("b.fbk"))) << s.erro().toStdString();
    ASSERT_TRUE(s.Restaura(Em("b.fbk"), Em("novo.fdb"))) << s.erro().toStdString();
    QString erro;
    EXPECT_EQ(VerificaRestaurado(Em("novo.fdb"), "001.000.000", &erro), c.aceito) << erro.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Casos, VerificacaoRestaurado,
    ::testing::Values(CasoVerificacao{"Igual", nullptr, true},
                      CasoVerificacao{"MaisNovo", "UPDATE O_T2_VERSAO SET VER_CON='002.000.000'", false},
                      CasoVerificacao{"GatilhoDeConexao", "CREATE TRIGGER TG_CONECTA ON CONNECT AS BEGIN END", false},
                      CasoVerificacao{"FuncaoExterna",
                                      "DECLARE EXTERNAL FUNCTION XABS INTEGER RETURNS INTEGER BY VALUE"
                                      " ENTRY_POINT 'abs' MODULE_NAME 'ib_udf'",
                                      false}),
    [](const ::testing::TestParamInfo<CasoVerificacao>& i) { return std::string(i.param.nome); });

TEST_F(Servicos, ExclusiveUseRefusedWhileAnotherAttachmentExists)
{
    QString erro;
    EXPECT_TRUE(UsoExclusivo(banco->db(), &erro));
    {
        OutraEstacao outra(banco->caminho(), {}, false, -1);
        EXPECT_FALSE(UsoExclusivo(banco->db(), &erro));
        EXPECT_EQ(erro, TextoRes(410));
    }
    EXPECT_TRUE(UsoExclusivo(banco->db(), &erro));
}

TEST_F(Servicos, SwapKeepsTheOldFile)
{
    ServicosBanco s;
    ASSERT_TRUE(s.Backup(banco->caminho(), Em("b.fbk"))) << s.erro().toStdString();
    ASSERT_TRUE(s.Restaura(Em("b.fbk"), Em("novo.fdb"))) << s.erro().toStdString();
    banco->fecha();
    const QByteArray velho = HashArquivo(banco->caminho());
    const QByteArray novo = HashArquivo(Em("novo.fdb"));
    QString anterior, erro;
    ASSERT_TRUE(TrocaBanco(banco->caminho(), Em("novo.fdb"), &anterior, &erro)) << erro.toStdString();
    EXPECT_EQ(HashArquivo(anterior), velho);
    EXPECT_EQ(HashArquivo(banco->caminho()), novo);
    EXPECT_TRUE(banco->abre());
}

}  // namespace
