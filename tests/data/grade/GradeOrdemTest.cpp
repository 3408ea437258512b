// Sorting a grid by a column and the remembered order, on a real recordset.
#include "BaseGrade.h"
#include "OrdemGrade.h"

#include <cstdio>
#include <cstdlib>

namespace {

class GradeOrdenacao : public BaseGrade
{
protected:
    void SetUp() override
    {
        BaseGrade::SetUp();
        insere({1, QStringLiteral("Carla"), 3.0, QVariant(), 1, QVariant(), 1, QVariant()});
        insere({2, QStringLiteral("Ana"), 1.0, QVariant(), 1, QVariant(), 1, QVariant()});
        insere({3, QStringLiteral("Bruno"), 2.0, QVariant(), 1, QVariant(), 1, QVariant()});
    }
    QStringList nomes()
    {
        QStringList n;
        for (const QVariant& v : valores(QStringLiteral("NOME")))
            n << v.toString();
        return n;
    }
    QString gravado() { return registro.valores.value(QStringLiteral("SelReg/W_frmCliente")); }
};

TEST_F(GradeOrdenacao, CicloComOValorGravado)
{
    abre();
    grade.DefineSelecaoColunas(1, 1);
    OrdenaColuna(grade, QStringLiteral("frmCliente"));
    EXPECT_EQ(gravado(), QStringLiteral("ANOME"));
    EXPECT_EQ(grade.Coluna(1).titulo, QStringLiteral("Nome  \\/"));
    EXPECT_TRUE(rs.Source().contains(QStringLiteral("ORDER BY NOME")));

    OrdenaColuna(grade, QStringLiteral("frmCliente"));
    EXPECT_EQ(gravado(), QStringLiteral("DNOME"));
    EXPECT_EQ(grade.Coluna(1).titulo, QStringLiteral("Nome  /\\"));
    const QStringList desc = nomes();
    EXPECT_EQ(desc.first().toUpper(), QStringLiteral("CARLA"));

    OrdenaColuna(grade, QStringLiteral("frmCliente"));
    EXPECT_EQ(gravado(), QStringLiteral("ANOME"));

    // Another column takes the arrow.
    grade.DefineSelecaoColunas(2, 2);
    OrdenaColuna(grade, QStringLiteral("frmCliente"));
    EXPECT_EQ(gravado(), QStringLiteral("AVALOR"));
    EXPECT_EQ(grade.Coluna(1).titulo, QStringLiteral("Nome"));
    EXPECT_EQ(grade.Coluna(2).titulo, QStringLiteral("Valor  \\/"));
    EXPECT_EQ(nomes(), (QStringList{QStringLiteral("Ana"), QStringLiteral("Bruno"), QStringLiteral("Carla")}));
    EXPECT_FALSE(rs.Bof() || rs.Eof());
}

TEST_F(GradeOrdenacao, RestauraOrdemGravadaOuPadrao)
{
    struct Caso { QString gravado; QStringList esperado; int colunaSeta; QString seta; };
    const Caso casos[] = {
        {QString(), {QStringLiteral("CODIGO")}, 1, QStringLiteral("  \\/")},  // nothing stored: the default
        {QStringLiteral("DVALOR"), {}, 2, QStringLiteral("  /\\")},
        {QStringLiteral("DXYZ"), {}, 1, QStringLiteral("  \\/")},  // unknown field: the default
        {QStringLiteral("ANOME, (SELECT 1)"), {}, 1, QStringLiteral("  \\/")},
    };
    for (const Caso& c : casos) {
        registro.valores.clear();
        if (!c.gravado.isEmpty())
            registro.valores.insert(QStringLiteral("SelReg/W_frmCliente"), c.gravado);
        abre();
        RestauraOrdem(grade, QStringLiteral("frmCliente"), QStringLiteral("NOME"));
        EXPECT_TRUE(grade.Coluna(c.colunaSeta).titulo.endsWith(c.seta)) << qPrintable(c.gravado);
        const QStringList n = nomes();
        if (c.colunaSeta == 2)
            EXPECT_EQ(n, (QStringList{QStringLiteral("Carla"), QStringLiteral("Bruno"), QStringLiteral("Ana")}));
        else
            EXPECT_EQ(n.first(), QStringLiteral("Ana")) << qPrintable(c.gravado);
    }
}

TEST_F(GradeOrdenacao, TextoQueNaoEhSelectOrdenaNoCliente)
{
    abre(QStringLiteral("WITH C AS (SELECT * FROM CLIENTES) SELECT * FROM C"));
    RestauraOrdem(grade, QStringLiteral("frmCliente"), QStringLiteral("VALOR"));
    EXPECT_FALSE(rs.SortAtual().isEmpty());
    EXPECT_EQ(nomes(), (QStringList{QStringLiteral("Ana"), QStringLiteral("Bruno"), QStringLiteral("Carla")}));
}

// The tip is remembered for the run and for the user. A run is a process: each row of the
// table is one fresh run of its own (a child process that starts from the settings the row
// gives), which opens data windows and says on stderr what it saw.
TEST_F(GradeOrdenacao, DicaDaGradeUmaVezPorExecucaoEPorUsuario)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Execucao {
        const char* nome;
        QString gravadoAntes;   // "Geral/MsgOrdGrd1" when the run starts; empty: never written
        bool apagaEntreJanelas; // the setting goes back to "0" after the first window
        const char* esperado;   // what the run reports
    };
    const Execucao execucoes[] = {
        // the user's first run: shown on the first of two windows, and written down
        {"primeira", QString(), false, "dicas=1 gravado=1 titulo=Navegar/Consultar texto=Você pode acessar"},
        // a later run of that user: the setting says it was shown
        {"seguinte", QStringLiteral("1"), false, "dicas=0 gravado=1 "},
        // the run itself remembers it, whatever the setting holds by the second window
        {"memoria da execucao", QStringLiteral("0"), true, "dicas=1 gravado=0 "},
    };
    for (const Execucao& e : execucoes) {
        EXPECT_EXIT(
            {
                if (!e.gravadoAntes.isEmpty())
                    registro.valores.insert(QStringLiteral("Geral/MsgOrdGrd1"), e.gravadoAntes);
                abre();
                RestauraOrdem(grade, QStringLiteral("frmCliente"), QStringLiteral("NOME"));
                if (e.apagaEntreJanelas)
                    registro.valores.insert(QStringLiteral("Geral/MsgOrdGrd1"), QStringLiteral("0"));
                RestauraOrdem(grade, QStringLiteral("frmEquip"), QStringLiteral("NOME"));
                const auto& m = dialogos.mostradas();
                std::fprintf(stderr, "dicas=%d gravado=%s titulo=%s texto=%s\n", int(m.size()),
                             qPrintable(registro.valores.value(QStringLiteral("Geral/MsgOrdGrd1"))),
                             m.isEmpty() ? "" : m[0].titulo.toUtf8().constData(),
                             m.isEmpty() ? "" : m[0].texto.toUtf8().constData());
                std::fflush(stderr);
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), e.esperado)
            << e.nome;
    }
}

} // namespace
