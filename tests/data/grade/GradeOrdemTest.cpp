// Sorting a grid by a column and the remembered order, on a real recordset.
#include "BaseGrade.h"
#include "OrdemGrade.h"

namespace {

class GradeOrdenacao : public BaseGrade
{
protected:
    void SetUp() override
    {
        BaseGrade::SetUp();
        EsqueceDicaMostrada();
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

TEST_F(GradeOrdenacao, DicaDaGradeUmaVezPorUsuario)
{
    abre();
    RestauraOrdem(grade, QStringLiteral("frmCliente"), QStringLiteral("NOME"));
    RestauraOrdem(grade, QStringLiteral("frmEquip"), QStringLiteral("NOME"));
    ASSERT_EQ(dialogos.mostradas().size(), 1);
    EXPECT_TRUE(dialogos.mostradas()[0].texto.startsWith(QStringLiteral("Você pode acessar diversas opções")));
    EXPECT_EQ(dialogos.mostradas()[0].titulo, QStringLiteral("Navegar/Consultar"));
    EXPECT_EQ(registro.valores.value(QStringLiteral("Geral/MsgOrdGrd1")), QStringLiteral("1"));
    // A new run of the same user does not show it again.
    EsqueceDicaMostrada();
    dialogos.limpa();
    RestauraOrdem(grade, QStringLiteral("frmCliente"), QStringLiteral("NOME"));
    EXPECT_TRUE(dialogos.mostradas().isEmpty());
}

} // namespace
