// A statement's columns found by name: any letter case, the first of a repeated name,
// and those of the statement prepared last.
#include "ArquivoSQLite.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace modArquivo;

TEST(ComandoSQLite, ColumnsFoundByNameOfTheStatementInHand)
{
    QTemporaryDir pasta;
    ArquivoSQLite arq;
    ASSERT_TRUE(arq.abre(pasta.filePath("c.db"), false));
    ASSERT_TRUE(arq.executa("CREATE TABLE T (COD_EQUIP INTEGER, Data TEXT, \xC3\x87ODIGO TEXT, vr REAL)"));
    ComandoSQLite c(arq);
    ASSERT_TRUE(c.prepara("SELECT *, DATA AS data FROM T"));
    const struct {
        const char* nome;
        int indice;
    } casos[] = {{"COD_EQUIP", 0}, {"cod_equip", 0}, {"DATA", 1},  {"data", 1},    {"\xC3\xA7odigo", 2},
                 {"VR", 3},        {"Vr", 3},        {"CODIGO", -1}, {"COD_EQUI", -1}, {"", -1}};
    for (const auto& k : casos)
        EXPECT_EQ(c.indice(QString::fromUtf8(k.nome)), k.indice) << k.nome;
    ASSERT_TRUE(c.prepara("SELECT vr, COD_EQUIP FROM T"));
    EXPECT_EQ(c.indice("VR"), 0);
    EXPECT_EQ(c.indice("COD_EQUIP"), 1);
    EXPECT_EQ(c.indice("DATA"), -1);
    c.finaliza();
    EXPECT_EQ(c.indice("VR"), -1);
}

// What a name is in a copy: a table, a view, nothing; and a copy that cannot be read at all
// (another process holds it locked) is told apart from one without the name, so that a
// restore never takes an unreadable copy for an empty one.
TEST(ComandoSQLite, ObjectKindOrUnreadable)
{
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath("k.db");
    ArquivoSQLite arq;
    ASSERT_TRUE(arq.abre(caminho, false));
    ASSERT_TRUE(arq.executa("CREATE TABLE MEDICOES (COD_EQUIP INTEGER)"));
    ASSERT_TRUE(arq.executa("CREATE VIEW V_MEDICOES AS SELECT * FROM MEDICOES"));
    const struct {
        const char* nome;
        const char* tipo;
    } casos[] = {{"MEDICOES", "table"}, {"medicoes", "table"}, {"V_MEDICOES", "view"}, {"CLIENTES", ""}, {"", ""}};
    for (const auto& k : casos) {
        const std::optional<QString> t = arq.tipoObjeto(QString::fromLatin1(k.nome));
        ASSERT_TRUE(t.has_value()) << k.nome;
        EXPECT_EQ(*t, QLatin1String(k.tipo)) << k.nome;
    }
    arq.fecha();

    ArquivoSQLite leitor;
    ASSERT_TRUE(leitor.abre(caminho, true));
    ArquivoSQLite dono;
    ASSERT_TRUE(dono.abre(caminho, false));
    ASSERT_TRUE(dono.executa("BEGIN EXCLUSIVE"));
    ASSERT_TRUE(dono.executa("INSERT INTO MEDICOES VALUES (1)"));
    EXPECT_FALSE(leitor.tipoObjeto(QStringLiteral("MEDICOES")).has_value());
    EXPECT_FALSE(leitor.erro().isEmpty());
    dono.desfaz();
    const std::optional<QString> depois = leitor.tipoObjeto(QStringLiteral("MEDICOES"));
    ASSERT_TRUE(depois.has_value());
    EXPECT_EQ(*depois, QLatin1String("table"));
}
