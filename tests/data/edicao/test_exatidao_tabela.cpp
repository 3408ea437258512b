// A data window's record set, as the record-editing framework works on it, writes numbers
// into exact columns as they are, on a real embedded database: a new row and a changed
// one, checked by the engine's own text, a number past its column refused as a failure of
// the save.
#include "BancoTeste.h"
#include "Dialeto.h"
#include "Recordset.h"
#include "ValoresExatos.h"
#include "data/edicao/RegistrosRecordset.h"

namespace {

class ExatidaoRegistros : public TesteComBanco
{
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        ASSERT_TRUE(ExecutaSQL(banco->db(), ValoresExatos::TabelaExata()));
    }
};

TEST_F(ExatidaoRegistros, LinhaNovaELinhaAlterada)
{
    for (const bool nova : {true, false}) {
        SCOPED_TRACE(nova ? "new row" : "changed row");
        ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("DELETE FROM EX_COLUNAS")));
        int id = 0;
        for (const ValoresExatos::Caso& c : ValoresExatos::Casos()) {
            SCOPED_TRACE(ValoresExatos::Descreve(c));
            ++id;
            if (!nova) {
                ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("INSERT INTO EX_COLUNAS (ID) VALUES (%1)").arg(id)));
            }
            Recordset rs;
            ASSERT_TRUE(rs.Open(banco->db(), QStringLiteral("SELECT * FROM EX_COLUNAS ORDER BY ID")));
            RegistrosRecordset tabela(rs, banco->db());
            if (nova) {
                tabela.AddNew();
                tabela.defineValor(QStringLiteral("ID"), id);
            } else {
                tabela.MoveLast();
                ASSERT_EQ(tabela.valor(QStringLiteral("ID")).toInt(), id);
            }
            tabela.defineValor(QString::fromLatin1(c.coluna), c.valor);
            bool gravou = true;
            try {
                tabela.Update();
            } catch (const ErroRegistro&) {
                gravou = false;
            }
            const QString guardado = ValoresExatos::Guardado(banco->db(), QStringLiteral("EX_COLUNAS"),
                                                             QString::fromLatin1(c.coluna), QStringLiteral("ID=%1").arg(id));
            if (c.guardado == ValoresExatos::kRecusado) {
                EXPECT_FALSE(gravou);
                EXPECT_EQ(guardado, nova ? QStringLiteral("(no row)") : QStringLiteral("NULL"));
            } else {
                EXPECT_TRUE(gravou);
                EXPECT_EQ(guardado, QString::fromLatin1(c.guardado));
            }
        }
    }
}

}  // namespace
