// Backups that are not a whole database of this program, restored over the live database
// embedded and through the server (the site's own user, no administrator): another
// program's database with tables of our names and other columns, a version row that is
// NULL, our structure less one table, a version written with a leading blank. Each is
// refused with its cause before the live database is touched: the live one is the same
// database (its creation, its rows) and carries no mark.
#include "Banco.h"
#include "BancoTeste.h"
#include "Cabine.h"
#include "CopiaBanco.h"
#include "ServicosBanco.h"
#include "UsuarioDoSite.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

using namespace modArquivo;

namespace {

struct Hostil {
    const char* nome;
    const char* sql;    // run on a database of our structure (";" between statements); empty: another program's
    const char* causa;  // a part of what the refusal says
};

const Hostil kHostis[] = {
    {"AnotherProgramWithOurTableNames", "", "não é um banco de dados inteiro deste programa"},
    {"NullVersionRow", "UPDATE O_T2_VERSAO SET VER_CON=NULL", "uma linha de versão sem versão"},
    {"OurStructureLessOneTable", "DROP TABLE CNF_EMP", "sem CNF_EMP"},
    {"VersionWithALeadingBlank",
     "ALTER TABLE O_T2_VERSAO ALTER VER_CON TYPE VARCHAR(12);UPDATE O_T2_VERSAO SET VER_CON=' 002.000.000'",
     "uma linha de versão sem versão"},
};

QString Nome(QSqlDatabase db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT NOME FROM CLIENTES WHERE CODIGO='901'")) || !q.next())
        return QStringLiteral("(none)");
    return q.value(0).toString().trimmed();
}

// The backup of a hostile database into a cabinet under pasta.
bool FazBackup(const Hostil& h, const QString& pasta, QString* cabine, QString* erro)
{
    const QString fbk = QDir(pasta).filePath(QStringLiteral("FB_%1.fbk").arg(QLatin1String(h.nome)));
    if (*h.sql == 0) {
        // another program's database: a version table with a good row, and tables named as
        // ours with other columns
        const QString banco = QDir(pasta).filePath(QStringLiteral("alheio.fdb"));
        QProcess isql;
        isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA")});
        isql.waitForStarted();
        isql.write(QStringLiteral("create database '%1' default character set WIN1252;\n"
                                  "create table O_T2_VERSAO (VER_CON varchar(11));\n"
                                  "insert into O_T2_VERSAO values ('001.000.000');\n"
                                  "create table CLIENTES (ID integer, TEXTO varchar(20));\n"
                                  "create table EQUIP (ID integer);\ncreate table MEDIDAS (ID integer, V double precision);\n"
                                  "commit;\n")
                       .arg(banco)
                       .toUtf8());
        isql.closeWriteChannel();
        if (!isql.waitForFinished(60000) || !QFileInfo::exists(banco)) {
            *erro = QString::fromUtf8(isql.readAllStandardError());
            return false;
        }
        ServicosBanco s;
        if (!s.Backup(banco, fbk)) {
            *erro = s.erro();
            return false;
        }
    } else {
        BancoTeste b;
        if (!b.ok()) {
            *erro = b.erro();
            return false;
        }
        for (const QString& sql : QString::fromLatin1(h.sql).split(QLatin1Char(';'))) {
            QSqlQuery q(b.db());
            if (!q.exec(sql)) {
                *erro = q.lastError().text();
                return false;
            }
        }
        b.fecha();
        ServicosBanco s;
        if (!s.Backup(b.caminho(), fbk)) {
            *erro = s.erro();
            return false;
        }
    }
    *cabine = QDir(pasta).filePath(QStringLiteral("FB_%1.DDK").arg(QLatin1String(h.nome)));
    return Cabine::Cria(*cabine, {fbk}, erro);
}

// The restore of each hostile backup over the live database: refused, with its cause, the
// live database untouched.
void RecusaTodos(const AcessoServico& acesso, const QString& vivo, const QString& pasta,
                 const std::function<QString()>& nomeVivo)
{
    ServicosBanco s(acesso);
    const qint64 criacao = s.MarcaCriacao(vivo);
    ASSERT_GE(criacao, 0) << s.erro().toStdString();
    for (const Hostil& h : kHostis) {
        QString cabine, erro;
        ASSERT_TRUE(FazBackup(h, pasta, &cabine, &erro)) << h.nome << ": " << erro.toStdString();
        Andamento andamento;
        RestauracaoBackup r(acesso, vivo, modData::VersaoPrograma(), andamento);
        const std::atomic<bool> parar{false};
        QTemporaryDir trabalho;
        const bool ok = r.prepara(cabine, trabalho.path(), parar) && r.substitui();
        EXPECT_FALSE(ok) << h.nome;
        EXPECT_TRUE(r.desfecho().erro.contains(QString::fromUtf8(h.causa))) << h.nome << ": " << r.desfecho().erro.toStdString();
        EXPECT_EQ(r.situacao(), RestauracaoBackup::Situacao::Intacta) << h.nome;
        EXPECT_EQ(s.MarcaCriacao(vivo), criacao) << h.nome;
        EXPECT_EQ(nomeVivo().toStdString(), "VIVO") << h.nome;
        const MarcaRestauracao m = LeMarcaRestauracao(acesso, vivo);
        EXPECT_FALSE(m.presente) << h.nome;
        EXPECT_FALSE(m.pedido()) << h.nome;
    }
}

TEST(BackupAlheio, RecusadoAntesDeTocarNoVivo_Embutido)
{
    QTemporaryDir pasta;
    BancoTeste vivo;
    ASSERT_TRUE(vivo.ok()) << vivo.erro().toStdString();
    QSqlQuery q(vivo.db());
    ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('901','VIVO')")));
    q.finish();
    vivo.fecha();
    const QString caminho = vivo.caminho();
    RecusaTodos({}, caminho, pasta.path(), [&vivo] {
        vivo.abre();
        const QString n = Nome(vivo.db());
        vivo.fecha();
        return n;
    });
    // nothing of the restores left beside it
    EXPECT_FALSE(QFileInfo::exists(ArquivoRestaurando(caminho)));
}

TEST(BackupAlheio, RecusadoAntesDeTocarNoVivo_Servidor)
{
    QUELMAR_PEDE_SERVIDOR();
    QTemporaryDir pasta;
    BancoTeste banco(QString(), BancoTeste::Via::Servidor);
    ASSERT_TRUE(banco.ok()) << banco.erro().toStdString();
    QSqlQuery q(banco.db());
    ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('901','VIVO')")));
    q.finish();
    const QString fbk = QDir(pasta.path()).filePath(QStringLiteral("vivo.fbk"));
    ServicosBanco admin(AcessoDaConexao(banco.db()));
    ASSERT_TRUE(admin.Backup(banco.caminho(), fbk)) << admin.erro().toStdString();
    // the site's database, owned by the site's user
    UsuarioDoSite usuario(banco.db());
    ASSERT_TRUE(usuario.ok()) << usuario.erro.toStdString();
    const QString site = QDir(ServidorFirebird::PastaDados())
                             .filePath(QStringLiteral("quelmar-alheio-%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128).left(12)));
    const AcessoServico acesso{QStringLiteral("localhost"), usuario.nome, usuario.senha};
    ServicosBanco s(acesso);
    ASSERT_TRUE(s.Restaura(fbk, site)) << s.erro().toStdString();
    banco.fecha();
    const QString conexao = QStringLiteral("alheio-site");
    auto nome = [&] {
        QString n;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), conexao);
            db.setHostName(QStringLiteral("localhost"));
            db.setDatabaseName(site);
            db.setUserName(usuario.nome);
            db.setPassword(usuario.senha);
            n = db.open() ? Nome(db) : db.lastError().text();
            db.close();
        }
        QSqlDatabase::removeDatabase(conexao);
        return n;
    };
    RecusaTodos(acesso, site, pasta.path(), nome);
    // nothing of the restores left beside it on the server
    EXPECT_LT(s.MarcaCriacao(ArquivoRestaurando(site)), 0);
    s.Remove(site);
    s.Remove(ArquivoRestaurando(site));
    const QFileInfo fi(site);
    for (const QString& f : QDir(fi.path()).entryList({fi.fileName() + QStringLiteral("*")}, QDir::Files))
        QFile::remove(QDir(fi.path()).filePath(f));
}

}  // namespace
