/*
 * Runs the SQLite helpers against real files: opening and closing them, executing statements,
 * applying a structure script and asking what kind of object a name belongs to. Each test has its
 * own temporary folder and connection name, so neither files nor registered connections are shared
 * between them. A handle filled by AbreSQLite serves the other helpers until FechaSQLite, and it
 * has to be closed before the same name opens again with another mode.
 */
#include "ApoioBanco.h"
#include "BancoTeste.h"
#include "Dialogos.h"
#include "DialogosRoteiro.h"
#include "Estrutura.h"
#include "SQLite.h"
#include "Textos.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(SQLite, AbreSoArquivosSQLite)
{
    QTemporaryDir pasta;
    QSqlDatabase db;
    const QString ausente = pasta.filePath(QStringLiteral("ausente.db"));
    EXPECT_FALSE(AbreSQLite(db, QStringLiteral("t1"), ausente, true));
    EXPECT_FALSE(QFile::exists(ausente));  // reading never creates

    const QString texto = pasta.filePath(QStringLiteral("texto.db"));
    QFile f(texto);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Long enough to hold SQLite's 100-byte header but without its signature, so the content is
    // what gets it refused. An empty file would not do here, because SQLite takes one as a new
    // database.
    f.write(QByteArray(2048, 'z'));
    f.close();
    EXPECT_FALSE(AbreSQLite(db, QStringLiteral("t1"), texto, true));
    EXPECT_FALSE(AbreSQLite(db, QStringLiteral("t1"), texto, false));

    const QString novo = pasta.filePath(QStringLiteral("novo.db"));
    ASSERT_TRUE(AbreSQLite(db, QStringLiteral("t1"), novo, false));
    EXPECT_TRUE(ExecutaSQLite(db, QStringLiteral("CREATE TABLE MEDIDAS (A INTEGER)")));
    EXPECT_FALSE(ExecutaSQLite(db, QStringLiteral("CREATE TABLE MEDIDAS (A INTEGER)")));
    EXPECT_TRUE(ExecutaSQLite(db, QStringLiteral("INSERT INTO MEDIDAS VALUES (1)")));
    EXPECT_TRUE(ExisteTabelaSQLite(db, QStringLiteral("MEDIDAS")));
    EXPECT_FALSE(ExisteTabelaSQLite(db, QStringLiteral("CH")));
    // Pasted into the query text, this name would close the quote and make the condition true for
    // whatever is in the catalogue. Compared as a plain name it matches nothing.
    EXPECT_FALSE(ExisteTabelaSQLite(db, QStringLiteral("X' OR '1'='1")));
    FechaSQLite(db);

    ASSERT_TRUE(AbreSQLite(db, QStringLiteral("t1"), novo, true));
    EXPECT_TRUE(ExisteTabelaSQLite(db, QStringLiteral("MEDIDAS")));
    EXPECT_FALSE(ExecutaSQLite(db, QStringLiteral("INSERT INTO MEDIDAS VALUES (2)")));  // read-only
    FechaSQLite(db);
    // Closing must also remove the name from Qt's connection list, not just close the file.
    EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("t1")));
}

TEST(SQLite, ScriptDeEstrutura)
{
    QTemporaryDir pasta;
    DialogosRoteiro dialogos(true);
    QSqlDatabase db;
    ASSERT_TRUE(AbreSQLite(db, QStringLiteral("t2"), pasta.filePath(QStringLiteral("arq.db")), false));
    ASSERT_TRUE(modSQLite::AdaptaFB(db, Fixture("sqlite.def")));
    // A dialog is how a failed statement shows itself, so an empty list means the script ran
    // without one. It also makes the count of two further down belong to the bad script alone.
    EXPECT_TRUE(dialogos.mostradas().isEmpty());
    const QSqlRecord rec = db.record(QStringLiteral("ARQ"));
    EXPECT_EQ(rec.count(), 3);
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT type FROM pragma_table_info('ARQ') WHERE name='TEXTO'")) && q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("VARCHAR(255)"));
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM ARQ")) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);

    // a statement that fails for another reason stops the run, with the message
    QFile ruim(pasta.filePath(QStringLiteral("ruim.def")));
    ASSERT_TRUE(ruim.open(QIODevice::WriteOnly));
    ruim.write("SELECT NADA FROM ARQ\r\n#$$$#001.000.000\r\n");
    ruim.close();
    EXPECT_FALSE(modSQLite::AdaptaFB(db, ruim.fileName()));
    ASSERT_EQ(dialogos.mostradas().size(), 2);
    EXPECT_TRUE(dialogos.mostradas()[0].texto.startsWith(TextoRes(9028)));
    EXPECT_EQ(dialogos.mostradas()[1].texto, TextoRes(9033));
    EXPECT_FALSE(modSQLite::AdaptaFB(db, pasta.filePath(QStringLiteral("nao-existe.def"))));
    // The COUNT query still stands on its row, so it is ended before its connection closes.
    q.finish();
    FechaSQLite(db);
}

// Only a table is a table: a view, an index or a trigger of the name is not, in any
// letter case (a view in a restored archive could expand into any number of rows).
TEST(SQLite, SoTabelasSaoTabelas)
{
    QTemporaryDir pasta;
    QSqlDatabase db;
    ASSERT_TRUE(AbreSQLite(db, QStringLiteral("t3"), pasta.filePath(QStringLiteral("v.db")), false));
    // M0 comes first because the index and the trigger need an existing table.
    for (const char* c : {"CREATE TABLE M0 (A INTEGER)", "CREATE VIEW MEDIDAS AS SELECT * FROM M0",
                          "CREATE INDEX CH ON M0 (A)", "CREATE TRIGGER COLETAS AFTER INSERT ON M0 BEGIN SELECT 1; END"})
        ASSERT_TRUE(ExecutaSQLite(db, QString::fromLatin1(c))) << c;
    const struct {
        const char* nome;
        bool tabela;
        const char* tipo;
    } casos[] = {{"M0", true, "table"},   {"m0", true, "table"},   {"MEDIDAS", false, "view"},
                 {"medidas", false, "view"}, {"CH", false, "index"}, {"COLETAS", false, "trigger"},
                 {"MOV_ED", false, ""}};
    for (const auto& c : casos) {
        EXPECT_EQ(ExisteTabelaSQLite(db, QString::fromLatin1(c.nome)), c.tabela) << c.nome;
        EXPECT_EQ(TipoObjetoSQLite(db, QString::fromLatin1(c.nome)), QString::fromLatin1(c.tipo)) << c.nome;
    }
    FechaSQLite(db);
}
