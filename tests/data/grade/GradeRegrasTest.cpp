// Rules of the grid tools that need no data: sort order, menu state, wheel step, value
// texts and the search criteria.
#include "FerramentasGrade.h"
#include "FormatoGrade.h"
#include "Globais.h"
#include "OrdemGrade.h"
#include "PesquisaRegistro.h"

#include <gtest/gtest.h>

// Runs tables of input and expected result through the grid's free functions and prints the
// failing input beside each mismatch. The sort tests cover both halves of one round trip: a title
// click yields a text to store, whose first letter is the direction, and the stored text is read
// back against the columns of the grid. The search tests do the same for criteria and their stored
// form. The tests share one piece of state, the global decimal separator, so a test that formats
// numbers sets it first and leaves it as a comma.
TEST(GradeOrdem, CicloAscendenteDescendente)
{
    // atual is the order in force and campo the column clicked; ordem and desc are the order that
    // must follow, and gravar is that order as one text, A or D and then the field.
    struct Caso { QString atual, campo, ordem; bool desc; QString gravar; };
    // Only a column that is already the sole ascending order turns descending: "NOME" gives
    // "DNOME". From "NOME DESC", another column or the pair "NOME, SERIE", a click on NOME starts
    // again at "ANOME". The first row also shows the field name being upper-cased.
    const Caso casos[] = {
        {QString(), QStringLiteral("nome"), QStringLiteral("NOME"), false, QStringLiteral("ANOME")},
        {QStringLiteral("NOME"), QStringLiteral("NOME"), QStringLiteral("NOME"), true, QStringLiteral("DNOME")},
        {QStringLiteral("NOME DESC"), QStringLiteral("NOME"), QStringLiteral("NOME"), false, QStringLiteral("ANOME")},
        {QStringLiteral("SERIE"), QStringLiteral("NOME"), QStringLiteral("NOME"), false, QStringLiteral("ANOME")},
        {QStringLiteral("NOME, SERIE"), QStringLiteral("NOME"), QStringLiteral("NOME"), false, QStringLiteral("ANOME")},
    };
    for (const Caso& c : casos) {
        const ProximaOrdem p = CalculaProximaOrdem(c.atual, c.campo);
        EXPECT_EQ(p.ordem.campo, c.ordem) << qPrintable(c.atual);
        EXPECT_EQ(p.ordem.descendente, c.desc) << qPrintable(c.atual);
        EXPECT_EQ(p.gravar, c.gravar) << qPrintable(c.atual);
    }
}

// What follows the first letter must equal a whole column name, whatever its case. Anything longer
// or unknown falls back to the default field, and the stored direction is dropped with it:
// "DSERIE" gives NOME ascending, not descending.
TEST(GradeOrdem, OrdemGravadaSoComCampoDaGrade)
{
    const QStringList campos{QStringLiteral("CODIGO"), QStringLiteral("NOME"), QStringLiteral("VALOR")};
    struct Caso { QString gravado; QString campo; bool desc; };
    const Caso casos[] = {
        {QStringLiteral("DVALOR"), QStringLiteral("VALOR"), true},
        {QStringLiteral("Acodigo"), QStringLiteral("CODIGO"), false},
        {QStringLiteral("XVALOR"), QStringLiteral("VALOR"), false},  // any other letter: ascending
        {QStringLiteral("DSERIE"), QStringLiteral("NOME"), false},   // not a column: the default
        {QStringLiteral("ANOME; DROP TABLE CLIENTES"), QStringLiteral("NOME"), false},
        {QStringLiteral("ANOME DESC"), QStringLiteral("NOME"), false},
        {QStringLiteral("D(SELECT 1)"), QStringLiteral("NOME"), false},
        {QString(), QStringLiteral("NOME"), false},
    };
    for (const Caso& c : casos) {
        const OrdemGrade o = InterpretaOrdemGravada(c.gravado, QStringLiteral("NOME"), campos);
        EXPECT_EQ(o.campo, c.campo) << qPrintable(c.gravado);
        EXPECT_EQ(o.descendente, c.desc) << qPrintable(c.gravado);
    }
    // A default that is no column either leaves the order alone.
    EXPECT_TRUE(InterpretaOrdemGravada(QStringLiteral("AXYZ"), QStringLiteral("DATA"), campos).campo.isEmpty());
}

// The arrow is removed only with the two blanks before it. With a single blank, "Nome /\" counts
// as part of the title and comes back unchanged.
TEST(GradeOrdem, SetaNoTitulo)
{
    EXPECT_EQ(TiraSeta(QStringLiteral("Nome  \\/")), QStringLiteral("Nome"));
    EXPECT_EQ(TiraSeta(QStringLiteral("Nome  /\\")), QStringLiteral("Nome"));
    EXPECT_EQ(TiraSeta(QStringLiteral("Nome /\\")), QStringLiteral("Nome /\\"));
    EXPECT_EQ(TiraSeta(QStringLiteral("Nome")), QStringLiteral("Nome"));
}

// Sorting and totalling need exactly one selected column, and hiding needs at least one. Totalling
// and export also need records, so the row without them loses both. The fourth flag follows the
// column counts: it is on where vis is below cols, as with 5 of 6.
TEST(GradeMenu, EntradasConformeSelecao)
{
    struct Caso { int sel, vis, cols; bool regs; int botao; bool ordena; EstadoMenuGrade esperado; };
    const Caso casos[] = {
        // right click, nothing selected: sorting, hiding and totalling off, export on
        {0, 6, 6, true, 2, true, {true, false, false, false, false, true}},
        // left click, nothing selected: no menu
        {0, 6, 6, true, 1, true, {}},
        {1, 6, 6, true, 1, true, {true, true, true, false, true, true}},
        {1, 6, 6, true, 1, false, {true, false, true, false, true, true}},
        {2, 5, 6, true, 2, true, {true, false, true, true, false, true}},
        {1, 6, 6, false, 2, true, {true, true, true, false, false, false}},
        {1, 6, 6, true, 3, true, {}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(CalculaMenuGrid(c.sel, c.vis, c.cols, c.regs, c.botao, c.ordena), c.esperado)
            << c.sel << " " << c.botao;
    // Query windows: right button only; sorting keeps what it had.
    EXPECT_EQ(CalculaMenuGrade(0, 6, 6, true, 1, true), EstadoMenuGrade{});
    // The expected value stands in parentheses because the macro would otherwise split its braces
    // at the commas.
    EXPECT_EQ(CalculaMenuGrade(1, 6, 6, true, 2, false), (EstadoMenuGrade{true, false, true, false, true, true}));
    // With nothing selected, sorting stays on here because ordena was on, where CalculaMenuGrid
    // turns it off. The fourth flag is on because 4 of 6 columns are visible.
    EXPECT_EQ(CalculaMenuGrade(0, 4, 6, false, 2, true), (EstadoMenuGrade{true, true, false, true, false, false}));
}

// One notch is 120 units and moves three lines, with the sign reversed: -240 gives 6. A part of a
// notch counts in proportion, so -40 gives 1.
TEST(GradeRoda, TresLinhasPorEntalhe)
{
    struct Caso { int delta, linhas; };
    // A fast turn toward the user (-240) scrolls down twice as far, not up.
    const Caso casos[] = {{-120, 3}, {120, -3}, {-240, 6}, {240, -6}, {0, 0}, {-40, 1}};
    for (const Caso& c : casos)
        EXPECT_EQ(LinhasRoda(c.delta), c.linhas) << c.delta;
}

TEST(GradeFormato, TextosDeExportacaoEListagem)
{
    // The listing texts depend on this global, so it is set here and not left to whichever test
    // ran before.
    modGeral::vgSepDecimal = QStringLiteral(",");
    struct Caso { QVariant valor; TipoCampo tipo; QString exporta, lista; };
    // Fifty characters with a line break at the tenth. The expected text has the break turned into
    // a blank and is cut to 30 characters: ten from the start and twenty x.
    const QString longo = QStringLiteral("123456789\n") + QString(40, u'x');
    // Real is the type whose two texts differ: 12.5 is exported with a point and listed with the
    // separator. A null value gives empty texts, and a Booleano may arrive as a bool or as a
    // number.
    const Caso casos[] = {
        {QVariant(), TipoCampo::Real, QString(), QString()},
        {12.5, TipoCampo::Real, QStringLiteral("12.5"), QStringLiteral("12,5")},
        {QStringLiteral("1234,56"), TipoCampo::Decimal, QStringLiteral("1234,56"), QStringLiteral("1234,56")},
        {1234.5, TipoCampo::Decimal, QStringLiteral("1234,5"), QStringLiteral("1234,5")},
        {qlonglong(-7), TipoCampo::Inteiro, QStringLiteral("-7"), QStringLiteral("-7")},
        {QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)), TipoCampo::DataHora, QStringLiteral("05/03/2024 14:07:09"),
         QStringLiteral("05/03/2024 14:07:09")},
        {QDate(2024, 3, 5), TipoCampo::Data, QStringLiteral("05/03/2024"), QStringLiteral("05/03/2024")},
        {true, TipoCampo::Booleano, QStringLiteral("Sim"), QStringLiteral("Sim")},
        {0, TipoCampo::Booleano, QStringLiteral("Não"), QStringLiteral("Não")},
        {longo, TipoCampo::TextoLongo, QStringLiteral("123456789 ") + QString(20, u'x'),
         QStringLiteral("123456789 ") + QString(20, u'x')},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(TextoExportacao(c.valor, c.tipo), c.exporta) << qPrintable(c.valor.toString());
        EXPECT_EQ(TextoListagem(c.valor, c.tipo), c.lista) << qPrintable(c.valor.toString());
    }
    // The field is wrapped in quotes and each inner quote is doubled, the usual CSV form.
    EXPECT_EQ(CampoCsv(QStringLiteral("diz \"oi\"")), QStringLiteral("\"diz \"\"oi\"\"\""));
}

// The thousands mark is the opposite of the decimal separator: a comma gives "1.234,50" and a
// point gives "1,234.50". With 0 decimals no separator is written, and grouping starts at the
// fourth digit.
TEST(GradeFormato, Milhares)
{
    modGeral::vgSepDecimal = QStringLiteral(",");
    EXPECT_EQ(FormataMilhares(0, 2), QStringLiteral("0,00"));
    EXPECT_EQ(FormataMilhares(1234567.891, 2), QStringLiteral("1.234.567,89"));
    EXPECT_EQ(FormataMilhares(-1234.5, 2), QStringLiteral("-1.234,50"));
    EXPECT_EQ(FormataMilhares(150, 0), QStringLiteral("150"));
    EXPECT_EQ(FormataMilhares(1500, 0), QStringLiteral("1.500"));
    modGeral::vgSepDecimal = QStringLiteral(".");
    EXPECT_EQ(FormataMilhares(1234.5, 2), QStringLiteral("1,234.50"));
    // Puts the comma back, since the global outlives this test.
    modGeral::vgSepDecimal = QStringLiteral(",");
}

TEST(GradePesquisa, CriteriosPorTipo)
{
    using Op = Recordset::Operador;
    // op is the position in the operator list: 0 equal, 1 greater, 2 less, 3 and 4 the same with
    // equality, 5 different, 6 contains.
    struct Caso { TipoCampo tipo; int op; QString valor; Op comparacao; QVariant esperado; };
    // Empty input depends on the type: a number becomes 0, while a date asks for null (0) or not
    // null (5, with a null value). Numbers take a comma or a point, and quotes in a text pass
    // unchanged.
    const Caso casos[] = {
        {TipoCampo::Real, 1, QStringLiteral("12,5"), Op::Maior, 12.5},
        {TipoCampo::Decimal, 0, QStringLiteral("12.5"), Op::Igual, 12.5},
        {TipoCampo::Inteiro, 3, QString(), Op::MaiorIgual, 0.0},
        {TipoCampo::Data, 0, QString(), Op::Nulo, QVariant()},
        {TipoCampo::DataHora, 5, QStringLiteral("  "), Op::Diferente, QVariant()},
        {TipoCampo::Data, 2, QStringLiteral("05/03/2024"), Op::Menor, QDate(2024, 3, 5)},
        {TipoCampo::DataHora, 4, QStringLiteral("05/03/2024 10:20:30"), Op::MenorIgual,
         QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30))},
        {TipoCampo::Texto, 6, QStringLiteral("ab"), Op::Contem, QStringLiteral("ab")},
        {TipoCampo::Texto, 0, QStringLiteral("O'Brien \"x\""), Op::Igual, QStringLiteral("O'Brien \"x\"")},
    };
    for (const Caso& c : casos) {
        const auto crit = MontaCriterio(QStringLiteral("CAMPO"), c.tipo, c.op, c.valor);
        // Has to stop the test on failure, because the next lines read through the optional.
        ASSERT_TRUE(crit.has_value()) << qPrintable(c.valor);
        EXPECT_EQ(crit->comparacao, c.comparacao) << qPrintable(c.valor);
        EXPECT_EQ(crit->valor, c.esperado) << qPrintable(c.valor);
    }
    // No criterion comes back for a date that does not exist, for "contains" on a fixed text, or
    // for an empty field name.
    EXPECT_FALSE(MontaCriterio(QStringLiteral("DATA"), TipoCampo::Data, 0, QStringLiteral("31/02/2024")));
    EXPECT_FALSE(MontaCriterio(QStringLiteral("NOME"), TipoCampo::TextoFixo, 6, QStringLiteral("ab")));
    EXPECT_FALSE(MontaCriterio(QString(), TipoCampo::Texto, 0, QStringLiteral("ab")));
}

// The seventh operator, "contains", exists for Texto alone and comes last, which makes it index 6
// in MontaCriterio. The date lengths are those of the typed forms: 10 for "05/03/2024" and 19 with
// the time.
TEST(GradePesquisa, OperadoresETamanhos)
{
    EXPECT_EQ(OperadoresDoCampo(TipoCampo::Texto).size(), 7);
    EXPECT_EQ(OperadoresDoCampo(TipoCampo::Texto).last(), QStringLiteral("LIKE (contém)"));
    for (TipoCampo t : {TipoCampo::TextoFixo, TipoCampo::TextoLongo, TipoCampo::Real, TipoCampo::Data})
        EXPECT_EQ(OperadoresDoCampo(t).size(), 6);
    EXPECT_EQ(TamanhoMaximoValor(TipoCampo::Real, 8), 0);
    EXPECT_EQ(TamanhoMaximoValor(TipoCampo::Data, 0), 10);
    EXPECT_EQ(TamanhoMaximoValor(TipoCampo::DataHora, 0), 19);
    EXPECT_EQ(TamanhoMaximoValor(TipoCampo::Texto, 40), 40);
}

// The stored text has fixed positions: two digits for the field, one for the operator, then the
// trimmed value. So 3, 1 and " 12,5 " become "03112,5", and "000" reads as the first field, the
// first operator and no value.
TEST(GradePesquisa, PesquisaGravada)
{
    EXPECT_EQ(TextoPesquisaGravada(3, 1, QStringLiteral(" 12,5 ")), QStringLiteral("03112,5"));
    const PesquisaGravada p = InterpretaPesquisaGravada(QStringLiteral("03112,5"));
    EXPECT_EQ(p.campo, 3);
    EXPECT_EQ(p.operador, 1);
    EXPECT_EQ(p.valor, QStringLiteral("12,5"));
    const PesquisaGravada padrao = InterpretaPesquisaGravada(QStringLiteral("000"));
    EXPECT_EQ(padrao.campo, 0);
    EXPECT_EQ(padrao.operador, 0);
    EXPECT_TRUE(padrao.valor.isEmpty());
    EXPECT_EQ(ChavePesquisa(QStringLiteral("frmCliente")), QStringLiteral("P_frmCliente"));
}
