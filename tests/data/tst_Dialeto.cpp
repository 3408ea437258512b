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
    EXPECT_EQ(FaixaHorariaSQL(QStringLiteral("M.DATA"), QStringLiteral("22:00:00"), QStringLiteral("06:00:00")),
              QStringLiteral("(CAST(M.DATA AS TIME) BETWEEN '22:00:00' AND '23:59:59' OR "
                             "CAST(M.DATA AS TIME) BETWEEN '00:00:00' AND '06:00:00')"));
    EXPECT_EQ(FaixaHorariaSQL(QStringLiteral("DATA"), QStringLiteral("18:00:00"), QStringLiteral("18:00:00")),
              QStringLiteral("(CAST(DATA AS TIME) BETWEEN '18:00:00' AND '18:00:00')"));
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
