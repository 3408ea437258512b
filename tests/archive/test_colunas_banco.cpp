// Several tables described at once give each table what describing it alone gives: its
// columns (none of another table's), its key in key order, and why it cannot be archived.
#include "BancoTeste.h"
#include "ColunasBanco.h"
#include "Dialeto.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace modArquivo;

namespace {

std::string Texto(const ColunaBanco& c)
{
    return QStringLiteral("%1 g%2 t%3 p%4 e%5 d%6 l%7 o%8")
        .arg(c.nome)
        .arg(int(c.genero))
        .arg(c.tamanho)
        .arg(c.precisao)
        .arg(c.escala)
        .arg(c.dupla)
        .arg(c.largo)
        .arg(c.obrigatoria)
        .toStdString();
}

std::vector<std::string> Textos(const QList<ColunaBanco>& cols)
{
    std::vector<std::string> v;
    for (const ColunaBanco& c : cols)
        v.push_back(Texto(c));
    return v;
}

class TabelasDoBanco : public TesteComBanco
{
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // a key declared in another order than its columns; a computed column; no key;
        // an array column; a column of every type an archived table may have
        for (const char* ddl :
             {"CREATE TABLE T_CHAVE (A INTEGER NOT NULL, B VARCHAR(5) NOT NULL, C NUMERIC(15,3),"
              " CONSTRAINT PK_T_CHAVE PRIMARY KEY (B, A))",
              "CREATE TABLE T_CALCULO (X INTEGER, DOBRO COMPUTED BY (X * 2), Y DOUBLE PRECISION)",
              "CREATE TABLE T_MATRIZ (K INTEGER, V INTEGER[3])",
              "CREATE TABLE T_TIPOS (P SMALLINT, I INTEGER, G BIGINT, N NUMERIC(15,2), M NUMERIC(4,1), D DOUBLE PRECISION,"
              " F FLOAT, B BLOB, X BLOB SUB_TYPE TEXT, L BOOLEAN, C CHAR(3), V VARCHAR(53), DT DATE, H TIME, TS TIMESTAMP)"}) {
            QSqlError e;
            ASSERT_TRUE(ExecutaSQL(banco->db(), QString::fromUtf8(ddl), {}, false, &e)) << ddl << " " << e.text().toStdString();
        }
    }
};

TEST_F(TabelasDoBanco, EveryTableOfTheDatabaseReadTogetherAsAlone)
{
    QStringList tabelas;
    QSqlQuery q(banco->db());
    ASSERT_TRUE(q.exec("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG=0"
                       " AND RDB$VIEW_BLR IS NULL ORDER BY 1"));
    while (q.next())
        tabelas << q.value(0).toString();
    ASSERT_GT(tabelas.size(), 10);
    // in the reverse of the engine's order, one twice, one the database lacks
    QStringList pedidas = tabelas;
    std::reverse(pedidas.begin(), pedidas.end());
    pedidas << tabelas.first() << QStringLiteral("T_NENHUMA");

    QHash<QString, TabelaBanco> lidas;
    QString erro;
    ASSERT_TRUE(LeTabelasBanco(banco->db(), pedidas, &lidas, &erro)) << erro.toStdString();
    EXPECT_EQ(lidas.size(), tabelas.size() + 1);
    for (const QString& t : tabelas) {
        SCOPED_TRACE(t.toStdString());
        const TabelaBanco& lida = lidas.value(t);
        QList<ColunaBanco> so;
        QString erroSo;
        if (ColunasTabela(banco->db(), t, &so, &erroSo)) {
            EXPECT_TRUE(lida.erro.isEmpty()) << lida.erro.toStdString();
            EXPECT_EQ(Textos(lida.colunas), Textos(so));
        } else {
            EXPECT_TRUE(lida.colunas.isEmpty());
            EXPECT_EQ(lida.erro.toStdString(), erroSo.toStdString());
        }
        const QStringList chave = ChavePrimaria(banco->db(), t, &erroSo);
        EXPECT_EQ(lida.chave, chave);
        EXPECT_EQ(lida.restricaoChave.isEmpty(), chave.isEmpty());
        EXPECT_EQ(lida.indiceChave.isEmpty(), chave.isEmpty());
    }
    EXPECT_EQ(lidas.value("T_NENHUMA").erro.toStdString(), "tabela T_NENHUMA não encontrada");
}

TEST_F(TabelasDoBanco, EachTableAsItIs)
{
    struct Caso {
        const char* tabela;
        std::vector<std::string> colunas;
        QStringList chave;
        const char* restricao;
        const char* erro;
        const char* copia;  // the table as the archive copy creates it
    };
    const std::vector<Caso> casos{
        {"t_chave", {"A g0 t4 p0 e0 d1 l0 o1", "B g7 t5 p0 e0 d1 l0 o1", "C g1 t8 p15 e3 d1 l1 o0"}, {"B", "A"},
         "PK_T_CHAVE", "", "CREATE TABLE T_CHAVE (A INTEGER,B VARCHAR(5),C DECIMAL TEXT(12,3))"},
        {"T_CALCULO", {"X g0 t4 p0 e0 d1 l0 o0", "Y g2 t8 p0 e0 d1 l0 o0"}, {}, "", "", "CREATE TABLE T_CALCULO (X INTEGER,Y )"},
        {"T_MATRIZ", {}, {}, "", "T_MATRIZ.V: colunas de matriz não podem ser arquivadas", ""},
        {"T_NENHUMA", {}, {}, "", "tabela T_NENHUMA não encontrada", ""},
        // a SMALLINT is one, a scaled one a decimal; DOUBLE PRECISION, BLOB and BOOLEAN untyped
        {"T_TIPOS",
         {"P g0 t2 p0 e0 d1 l0 o0", "I g0 t4 p0 e0 d1 l0 o0", "G g0 t8 p0 e0 d1 l0 o0", "N g1 t8 p15 e2 d1 l1 o0",
          "M g1 t2 p4 e1 d1 l0 o0", "D g2 t8 p0 e0 d1 l0 o0", "F g2 t4 p0 e0 d0 l0 o0", "B g9 t8 p0 e0 d1 l0 o0",
          "X g8 t8 p0 e0 d1 l0 o0", "L g10 t1 p0 e0 d1 l0 o0", "C g6 t3 p0 e0 d1 l0 o0", "V g7 t53 p0 e0 d1 l0 o0",
          "DT g3 t4 p0 e0 d1 l0 o0", "H g4 t4 p0 e0 d1 l0 o0", "TS g5 t8 p0 e0 d1 l0 o0"},
         {}, "", "",
         "CREATE TABLE T_TIPOS (P SMALLINT,I INTEGER,G INTEGER,N DECIMAL TEXT(13,2),M DECIMAL TEXT(3,1),D ,F FLOAT,B ,"
         "X TEXT,L ,C CHAR(3),V VARCHAR(53),DT DATE,H TIME,TS TIMESTAMP)"},
    };
    QStringList pedidas;
    for (const Caso& c : casos)
        pedidas << c.tabela;
    QHash<QString, TabelaBanco> lidas;
    QString erro;
    ASSERT_TRUE(LeTabelasBanco(banco->db(), pedidas, &lidas, &erro)) << erro.toStdString();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tabela);
        const TabelaBanco t = lidas.value(QString::fromLatin1(c.tabela).toUpper());
        EXPECT_EQ(Textos(t.colunas), c.colunas);
        EXPECT_EQ(t.chave, c.chave);
        EXPECT_EQ(t.restricaoChave.toStdString(), c.restricao);
        EXPECT_EQ(t.erro.toStdString(), c.erro);
        if (*c.copia) {
            EXPECT_EQ(CriaTabelaSQLite(QString::fromLatin1(c.tabela).toUpper(), t.colunas).toStdString(), c.copia);
        }
    }
}

TEST_F(TabelasDoBanco, ClosedDatabaseLeavesWhatWasRead)
{
    QHash<QString, TabelaBanco> lidas;
    ASSERT_TRUE(LeTabelasBanco(banco->db(), {"T_CHAVE"}, &lidas));
    banco->db().close();
    QString erro;
    EXPECT_FALSE(LeTabelasBanco(banco->db(), {"T_CALCULO"}, &lidas, &erro));
    EXPECT_FALSE(erro.isEmpty());
    EXPECT_EQ(lidas.keys(), QStringList{"T_CHAVE"});
}

}  // namespace
