// The registries' list writer (the collection plan's and the contracted demands' OK) on a
// real embedded database: every number lands as its column takes it, checked by the
// engine's own text, and a list with one number its column cannot hold is refused whole.
#include "BancoTeste.h"
#include "Dialeto.h"
#include "ListaMemoria.h"
#include "ValoresExatos.h"

#include <QSqlError>

namespace {

class ExatidaoCadastro : public TesteComBanco
{
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        for (int codigo = 1; codigo <= 3; ++codigo)
            ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, DEM_CONTRATO) "
                                                               "VALUES (?, 'KM8530R', ?, 10)"),
                                   {codigo, QString::number(codigo)}));
    }
    QString texto(int codigo, const char* coluna)
    {
        return ValoresExatos::Guardado(banco->db(), QStringLiteral("EQUIP"), QString::fromLatin1(coluna),
                                       QStringLiteral("CODIGO=%1").arg(codigo));
    }
    const QString sql = QStringLiteral("UPDATE EQUIP SET KWH_PRIMEIRA=?, TARIFA_C=?, DEM_CONTRATO=?, COLETA_DIAS=? "
                                       "WHERE CODIGO=?");
};

TEST_F(ExatidaoCadastro, ListaGravadaExata)
{
    struct Linha {
        QVariantList valores;      // KWH_PRIMEIRA, TARIFA_C, DEM_CONTRATO, COLETA_DIAS
        QStringList guardados;
    };
    const Linha linhas[] = {
        {{281470681677825.0, 0.4567895, 2147483647, 32767},
         {"281470681677825.000", "0.456790", "2147483647", "32767"}},
        {{-9000000000000.125, 1234567.1234565, -2147483648.0, -2.5},
         {"-9000000000000.125", "1234567.123457", "-2147483648", "-3"}},
        {{4503599627370495.5, -0.0000005, 2.5, 1.5}, {"4503599627370495.500", "-0.000001", "3", "2"}},
    };
    QList<QVariantList> lista;
    int codigo = 0;
    for (const Linha& l : linhas)
        lista << l.valores + QVariantList{++codigo};
    QSqlError erro;
    ASSERT_TRUE(GravaEmTransacao(banco->db(), sql, lista, &erro)) << erro.text().toStdString();
    codigo = 0;
    for (const Linha& l : linhas) {
        ++codigo;
        SCOPED_TRACE(codigo);
        int k = 0;
        for (const char* coluna : {"KWH_PRIMEIRA", "TARIFA_C", "DEM_CONTRATO", "COLETA_DIAS"}) {
            SCOPED_TRACE(coluna);
            EXPECT_EQ(texto(codigo, coluna), l.guardados.at(k++));
        }
    }
}

// The last row holds a number past its column: nothing of the list is written.
TEST_F(ExatidaoCadastro, ListaComNumeroForaDaFaixaRecusadaInteira)
{
    const QVariantList foraDaFaixa[] = {
        {9300000000000000.0, 0, 1, 1},   // past NUMERIC(18,3)
        {0, 9300000000000.0, 1, 1},      // past NUMERIC(18,6)
        {0, 0, qlonglong(3000000000), 1},  // past INTEGER
        {0, 0, 1, 40000},                // past SMALLINT
    };
    for (const QVariantList& ruim : foraDaFaixa) {
        SCOPED_TRACE(ruim.at(0).toString().toStdString() + " " + ruim.at(2).toString().toStdString());
        const QList<QVariantList> lista{{1.5, 0.5, 20, 3, 1}, {2.5, 0.25, 30, 4, 2}, ruim + QVariantList{3}};
        QSqlError erro;
        EXPECT_FALSE(GravaEmTransacao(banco->db(), sql, lista, &erro));
        EXPECT_TRUE(erro.isValid());
        for (int codigo = 1; codigo <= 3; ++codigo) {
            SCOPED_TRACE(codigo);
            EXPECT_EQ(texto(codigo, "DEM_CONTRATO"), QStringLiteral("10"));
            EXPECT_EQ(texto(codigo, "KWH_PRIMEIRA"), QStringLiteral("NULL"));
        }
    }
}

}  // namespace
