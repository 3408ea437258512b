/*
 * Checks, with no database, the decisions behind running a structure script: where its text is cut
 * into blocks, what kind of statement a block holds, and whether a failure may be passed over.
 * LeScript gets raw bytes, and the errors are built by hand as QSqlError values. Statement kind
 * and error handling belong together, since the same engine code can be tolerated for one kind of
 * statement and refused for another.
 */
#include "Estrutura.h"

#include <gtest/gtest.h>

TEST(Script, LeBlocosComentariosEMarcadores)
{
    // Four statements go in and three blocks come out. The dashed comment and the blank lines
    // before CREATE are dropped, and 001.000.000 closes block 0. The shorter '--- line stays as
    // text of block 1, closed by 002. The next line looks like a marker but has nothing to close,
    // so it opens block 2, which ends at 003.000.001. DELETE has no marker after it and yields no
    // block.
    const QByteArray texto =
        "'---------- comment\r\n"
        "\r\n"
        "   \r\n"
        "CREATE TABLE A (\r\n"
        "  X INTEGER)\r\n"
        "#$$$#001.000.000\r\n"
        "'--- not a comment: sent with the next statement\r\n"
        "INSERT INTO A VALUES (1)\r\n"
        "#$$$#002\r\n"
        "#$$$#002.000.000 starts a statement: nothing gathered before it\r\n"
        "DROP TABLE A\r\n"
        "#$$$#003.000.001\r\n"
        "DELETE FROM A\r\n";  // after the last marker: never runs
    const ScriptEstrutura s = LeScript(texto);
    ASSERT_EQ(s.blocos.size(), 3);
    EXPECT_EQ(s.blocos[0].sql, QStringLiteral("CREATE TABLE A (\r\n  X INTEGER)\r\n"));
    EXPECT_EQ(s.blocos[0].versao, QStringLiteral("001.000.000"));
    EXPECT_EQ(s.blocos[1].sql, QStringLiteral("'--- not a comment: sent with the next statement\r\nINSERT INTO A VALUES (1)\r\n"));
    // The version is kept as the marker writes it, not padded to three groups.
    EXPECT_EQ(s.blocos[1].versao, QStringLiteral("002"));
    EXPECT_TRUE(s.blocos[2].sql.startsWith(QStringLiteral("#$$$#002.000.000")));
    EXPECT_EQ(s.blocos[2].versao, QStringLiteral("003.000.001"));
    // The size covers the whole input, including the trailing DELETE that belongs to no block, so
    // a block's end can fall short of it.
    EXPECT_EQ(s.tamanho, texto.size());
    EXPECT_LE(s.blocos[2].fim, s.tamanho);
    EXPECT_LT(s.blocos[0].fim, s.blocos[1].fim);
}

TEST(Script, TextoEmCp1252EFinsDeLinhaSoLF)
{
    // Byte E3 is ã in Windows-1252, and followed by a plain o it is not valid UTF-8, so reading
    // the text as UTF-8 would lose the letter. The escape stops at the o only because o is no hex
    // digit; a letter from a to f there would be taken into it.
    const QByteArray texto = "INSERT INTO T VALUES ('Tens\xe3o')\n#$$$#001.000.000\n";
    const ScriptEstrutura s = LeScript(texto);
    ASSERT_EQ(s.blocos.size(), 1);
    // The input has bare LF, yet the statement comes out with CRLF: line ends are normalised, not
    // copied.
    EXPECT_EQ(s.blocos[0].sql, QStringLiteral("INSERT INTO T VALUES ('Tensão')\r\n"));
}

TEST(Script, TipoDoComando)
{
    // Leading blanks, lower case and a word between CREATE and INDEX must not change the kind.
    // INSERT stands apart from UPDATE and DELETE because a repeated key is forgiven for it alone.
    struct Caso {
        const char* sql;
        TipoComando tipo;
    } casos[] = {
        {"CREATE TABLE X (A INT)", TipoComando::Estrutura},
        {"  alter table X add B int", TipoComando::Estrutura},
        {"DROP INDEX IX", TipoComando::Estrutura},
        {"CREATE DESCENDING INDEX IX ON T (A)", TipoComando::Estrutura},
        {"INSERT INTO X VALUES (1)", TipoComando::Insercao},
        {"UPDATE X SET A=1", TipoComando::AlteracaoDados},
        {"DELETE FROM X", TipoComando::AlteracaoDados},
        {"SELECT 1 FROM RDB$DATABASE", TipoComando::Outro},
    };
    for (const auto& c : casos)
        EXPECT_EQ(TipoDe(QString::fromLatin1(c.sql)), c.tipo) << c.sql;
}

// A statement run a second time is tolerated only when the engine's code says the
// metadata (or a key) is already as the statement wants it, and only for statements
// that can be repeated.
TEST(Script, ErrosTolerados)
{
    // Code, text and statement decide together, and several cases differ in just one of them.
    // Under -803 a key violation passes for INSERT but not for UPDATE; under -206 an unknown
    // column passes for CREATE INDEX but not for UPDATE; "already exists" passes under -607 but
    // not under -104. The upper-case ALREADY EXISTS shows that the letter case of the engine's
    // text does not matter.
    struct Caso {
        const char* codigo;
        const char* descricao;
        const char* sql;
        bool tolerado;
    } casos[] = {
        {"-607", "unsuccessful metadata update - CREATE TABLE T1 failed - Table T1 already exists",
         "CREATE TABLE T1 (A INT)", true},
        {"-607", "unsuccessful metadata update - CREATE INDEX IX1 failed - Index IX1 ALREADY EXISTS",
         "CREATE INDEX IX1 ON T1(A)", true},
        {"-607", "unsuccessful metadata update - DROP INDEX NOPE failed - Index not found", "DROP INDEX NOPE", true},
        {"-607", "unsuccessful metadata update - DROP TABLE NOPE failed - Table NOPE does not exist",
         "DROP TABLE NOPE", true},
        {"-607", "unsuccessful metadata update - DROP TRIGGER NOPE failed - Trigger NOPE not found",
         "DROP TRIGGER NOPE", true},
        {"-607", "ALTER TABLE T1 failed - column ZZ does not exist in table/view T1", "ALTER TABLE T1 DROP ZZ", true},
        {"-607", "ALTER TABLE T1 failed - CONSTRAINT NOPE does not exist.", "ALTER TABLE T1 DROP CONSTRAINT NOPE",
         true},
        {"-607", "ALTER TABLE T1 failed - Attempt to define a second PRIMARY KEY for the same table",
         "ALTER TABLE T1 ADD CONSTRAINT PK2 PRIMARY KEY (A)", true},
        // key texts inside a metadata failure decide nothing (a column added again is
        // recognised by the catalogue, see the structure tests)
        {"-607", "ALTER TABLE T1 failed - violation of PRIMARY or UNIQUE KEY constraint \"RDB$INDEX_15\"",
         "ALTER TABLE T1 ADD B INTEGER", false},
        {"-607", "CREATE UNIQUE INDEX UX failed - attempt to store duplicate value", "CREATE UNIQUE INDEX UX ON T1(A)",
         false},
        {"-607", "ALTER TABLE T1 failed - New size specified for column B must be at least 10 characters.",
         "ALTER TABLE T1 ALTER B TYPE VARCHAR(5)", true},
        {"-607", "DROP VIEW NOPE failed - View NOPE does not exist", "DROP VIEW NOPE", true},
        {"-803", "violation of PRIMARY or UNIQUE KEY constraint \"PK_X\" on table \"X\"",
         "INSERT INTO X VALUES (1)", true},
        // a metadata failure that is not a repetition
        {"-607", "CREATE TABLE T2 failed - could not find UNIQUE or PRIMARY KEY constraint",
         "CREATE TABLE T2 (A INT REFERENCES T9(B))", false},
        // "Column unknown" only for structure statements, never for data changes
        {"-206", "Column unknown - ZZ", "UPDATE T1 SET ZZ=1", false},
        {"-206", "Column unknown - ZZ", "CREATE INDEX IX2 ON T1 (ZZ)", true},
        // the same texts under another code are real failures
        {"-104", "Token unknown - already exists", "CREATE TABLE T1 (A INT)", false},
        {"-803", "violation of PRIMARY or UNIQUE KEY constraint", "UPDATE X SET A=2", false},
        {"-204", "Table unknown - NOPE", "UPDATE NOPE SET A=1", false},
        {"-607", "DROP TABLE NOPE failed - Table NOPE does not exist", "SELECT 1 FROM RDB$DATABASE", false},
    };
    for (const auto& c : casos) {
        // The engine's message goes in as the database text and its code as the native error code,
        // the last argument. Swapping the two texts would leave the message in the driver's part.
        const QSqlError e(QStringLiteral("driver"), QString::fromLatin1(c.descricao), QSqlError::StatementError,
                          QString::fromLatin1(c.codigo));
        EXPECT_EQ(ErroTolerado(e, QString::fromLatin1(c.sql)), c.tolerado) << c.sql << " / " << c.codigo;
    }
}

TEST(Script, ErrosToleradosSQLite)
{
    // There is no code column: each case gets the same "1", even the UNIQUE failure, so only the
    // message and the statement can tell them apart. A syntax error near DROP passes for ALTER
    // TABLE ... DROP, which an SQLite without that clause cannot parse, while one near FROM in a
    // SELECT stays a failure.
    struct Caso {
        const char* descricao;
        const char* sql;
        bool tolerado;
    } casos[] = {
        {"table T already exists", "CREATE TABLE T (A INT)", true},
        {"no such index: IX", "DROP INDEX IX", true},
        {"no such table: T", "DROP TABLE T", true},
        {"near \"DROP\": syntax error", "ALTER TABLE T DROP A", true},
        {"UNIQUE constraint failed: T.A", "INSERT INTO T VALUES (1)", true},
        {"no such column: B", "UPDATE T SET B=1", false},
        {"near \"FROM\": syntax error", "SELECT FROM", false},
    };
    for (const auto& c : casos) {
        const QSqlError e(QStringLiteral("driver"), QString::fromLatin1(c.descricao), QSqlError::StatementError, "1");
        EXPECT_EQ(ErroToleradoSQLite(e, QString::fromLatin1(c.sql)), c.tolerado) << c.sql;
    }
}
