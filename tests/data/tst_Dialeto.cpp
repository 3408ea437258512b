#include "Dialeto.h"

#include <gtest/gtest.h>

TEST(Dialeto, LiteraisDeData)
{
    struct Caso {
        QDateTime valor;
        const char* dataHora;
        const char* data;
    } casos[] = {
        {QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)), "'03/05/2024 14:07:09'", "'03/05/2024'"},
        {QDateTime(QDate(1999, 12, 31), QTime(0, 0)), "'12/31/1999 00:00:00'", "'12/31/1999'"},
        {QDateTime(QDate(2000, 1, 1), QTime(23, 59, 59)), "'01/01/2000 23:59:59'", "'01/01/2000'"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(DataHoraSQL(c.valor), QString::fromLatin1(c.dataHora));
        EXPECT_EQ(DataSQL(c.valor), QString::fromLatin1(c.data));
    }
    EXPECT_EQ(DataHoraSQL(QDate(1999, 12, 31)), QStringLiteral("'12/31/1999 00:00:00'"));
}

TEST(Dialeto, LimiteEFaixas)
{
    EXPECT_EQ(LimiteLinhas(1), QStringLiteral("FIRST 1"));
    EXPECT_EQ(LimiteLinhas(1).size(), 7);
    EXPECT_EQ(SoDataSQL(QStringLiteral("DATA")), QStringLiteral("CAST(DATA AS DATE)"));
}

// The times of a range are bound values: the statement text never carries them, so a
// value with an apostrophe or SQL in it is only a time that is not one (Null).
TEST(Dialeto, FaixaHorariaComValoresLigados)
{
    const QVariant nulo(QMetaType::fromType<QTime>());
    struct Caso {
        const char* expressao;
        const char* inicio;
        const char* fim;
        const char* sql;
        QVariantList valores;
    } casos[] = {
        {"M.DATA", "22:00:00", "06:00:00",
         "(CAST(M.DATA AS TIME) BETWEEN ? AND ? OR CAST(M.DATA AS TIME) BETWEEN ? AND ?)",
         {QTime(22, 0), QTime(23, 59, 59), QTime(0, 0), QTime(6, 0)}},
        {"DATA", "18:00:00", "18:00:00", "(CAST(DATA AS TIME) BETWEEN ? AND ?)", {QTime(18, 0), QTime(18, 0)}},
        {"DATA", "9:30", "18:00:00", "(CAST(DATA AS TIME) BETWEEN ? AND ?)", {QTime(9, 30), QTime(18, 0)}},
        {"DATA", "18:00:00' OR '1'='1", "19:00:00", "(CAST(DATA AS TIME) BETWEEN ? AND ?)", {nulo, QTime(19, 0)}},
        {"DATA", "00:00:00", "'); DELETE FROM MEDIDAS; --", "(CAST(DATA AS TIME) BETWEEN ? AND ?)",
         {QTime(0, 0), nulo}},
        // only a column name is written into the statement
        {"DATA) OR (1=1", "00:00:00", "23:59:59", "(1=0)", {}},
    };
    for (const auto& c : casos) {
        const CondicaoSQL r = FaixaHorariaSQL(QString::fromLatin1(c.expressao), QString::fromLatin1(c.inicio),
                                              QString::fromLatin1(c.fim));
        EXPECT_EQ(r.sql, QString::fromLatin1(c.sql)) << c.inicio << " " << c.fim;
        ASSERT_EQ(r.valores.size(), c.valores.size()) << c.inicio << " " << c.fim;
        for (int i = 0; i < r.valores.size(); ++i) {
            EXPECT_EQ(r.valores[i].isNull(), c.valores[i].isNull()) << c.inicio << " " << i;
            EXPECT_EQ(r.valores[i].toTime(), c.valores[i].toTime()) << c.inicio << " " << i;
        }
    }
}

// The kind of a failure comes from the engine's code; the English text plays no part.
TEST(Dialeto, ClassificaPeloCodigo)
{
    struct Caso {
        const char* codigo;
        QSqlError::ErrorType tipo;
        TipoErroBanco esperado;
    } casos[] = {
        {"-803", QSqlError::StatementError, TipoErroBanco::Duplicado},
        {"-913", QSqlError::StatementError, TipoErroBanco::Bloqueio},
        {"-901", QSqlError::StatementError, TipoErroBanco::Bloqueio},
        {"-530", QSqlError::StatementError, TipoErroBanco::ChaveEstrangeira},
        {"-607", QSqlError::StatementError, TipoErroBanco::Metadados},
        {"-206", QSqlError::StatementError, TipoErroBanco::ColunaDesconhecida},
        {"-204", QSqlError::StatementError, TipoErroBanco::TabelaDesconhecida},
        {"-802", QSqlError::StatementError, TipoErroBanco::Truncamento},
        {"-303", QSqlError::StatementError, TipoErroBanco::Truncamento},
        {"-902", QSqlError::ConnectionError, TipoErroBanco::Conexao},
        {"-104", QSqlError::StatementError, TipoErroBanco::Outro},
        {"", QSqlError::ConnectionError, TipoErroBanco::Conexao},
    };
    for (const auto& c : casos) {
        const QSqlError e(QStringLiteral("attempt to store duplicate value"), QStringLiteral("texto"), c.tipo,
                          QString::fromLatin1(c.codigo));
        EXPECT_EQ(ClassificaErro(e), c.esperado) << c.codigo;
    }
    EXPECT_EQ(ClassificaErro(QSqlError()), TipoErroBanco::Nenhum);
}

TEST(Dialeto, ExecutaSQLSemConexaoFalhaSemLancar)
{
    QSqlError erro;
    EXPECT_FALSE(ExecutaSQL(QSqlDatabase(), QStringLiteral("DELETE FROM X"), {}, true, &erro));
    EXPECT_EQ(ClassificaErro(erro), TipoErroBanco::Conexao);
}
