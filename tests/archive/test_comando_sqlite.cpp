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

// The kind of a named object of a copy, any letter case; none is an empty answer, while a
// catalogue that cannot be read gives no answer at all (the restore stops on it instead of
// taking the table for absent).
TEST(ComandoSQLite, KindOfAnObjectOrNoAnswerWhenTheCatalogueCannotBeRead)
{
    QTemporaryDir pasta;
    ArquivoSQLite arq;
    ASSERT_TRUE(arq.abre(pasta.filePath("k.db"), false));
    ASSERT_TRUE(arq.executa("CREATE TABLE MEDIDAS (COD_EQUIP INTEGER)"));
    ASSERT_TRUE(arq.executa("CREATE VIEW CLIENTES AS SELECT * FROM MEDIDAS"));
    const struct {
        const char* nome;
        const char* tipo;
    } casos[] = {{"MEDIDAS", "table"}, {"medidas", "table"}, {"CLIENTES", "view"}, {"EQUIP", ""}};
    for (const auto& k : casos) {
        const std::optional<QString> tipo = arq.tipoObjetoLido(QString::fromLatin1(k.nome));
        ASSERT_TRUE(tipo.has_value()) << k.nome;
        EXPECT_EQ(*tipo, QString::fromLatin1(k.tipo)) << k.nome;
    }
    arq.fecha();
    EXPECT_FALSE(arq.tipoObjetoLido("MEDIDAS").has_value());
    EXPECT_EQ(arq.tipoObjeto("MEDIDAS"), QString());
}
