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
