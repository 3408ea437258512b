// The formula language on one row: arithmetic, texts, functions of the formula library,
// and literals printed exactly as typed.
#include "Apoio.h"

namespace {

// A one-row report whose detail prints formula field "X".
const char* kUmaLinha = R"({"conjuntos":[{"alias":"T","colunas":["N","Z","S","D"]}],
  "formulas":[{"nome":"X","literal":""},{"nome":"Y","literal":"{@X}"}],
  "relatorio":{"conjunto":"T","detalhe":{"altura":5,"elementos":[
    {"tipo":"texto","x":0,"y":0,"largura":190,"altura":5,"formula":"{@X}"}]}}})";

QString Resultado(const QString& texto, bool literal)
{
    motor::ErroAbertura e;
    auto r = motor::Relatorio::AbreTexto(kUmaLinha, QStringLiteral("UMA.json"), &e);
    if (!r)
        return QStringLiteral("<layout: %1>").arg(e.mensagem);
    QString erro;
    if (literal)
        r->defineLiteral(QStringLiteral("x"), texto);
    else if (!r->defineFormula(QStringLiteral("x"), texto, &erro))
        return QStringLiteral("<erro: %1>").arg(erro);
    motor::Linhas l;
    l.colunas = {QStringLiteral("N"), QStringLiteral("Z"), QStringLiteral("S"), QStringLiteral("D")};
    l.linhas << QVariantList{7.5, 0.0, QStringLiteral("O'Brien"), QDateTime(QDate(2026, 3, 1), QTime(13, 5, 9))};
    r->defineLinhas(QStringLiteral("T"), l);
    auto doc = r->leDados(QSqlDatabase());
    if (!doc)
        return QStringLiteral("<sem documento>");
    const QStringList t = TextosEmOrdem(doc->pagina(0));
    return t.isEmpty() ? QString() : t.join(u'|');
}

struct CasoFormula {
    const char* formula;
    bool literal;
    const char* esperado;
};

class Formula : public ::testing::TestWithParam<CasoFormula> {};

TEST_P(Formula, Resultado)
{
    const CasoFormula& c = GetParam();
    EXPECT_EQ(Resultado(QString::fromUtf8(c.formula), c.literal).toStdString(), std::string(c.esperado))
        << c.formula;
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Formula,
    ::testing::Values(
        CasoFormula{"1 + 2 * 3", false, "7,00"},
        CasoFormula{"(1 + 2) * 3 - 10 / 4", false, "6,50"},
        CasoFormula{"-{T.N} + 1", false, "-6,50"},
        CasoFormula{"{T.N} / {T.Z}", false, ""},              // division by zero: empty cell
        CasoFormula{"{T.N} / 0 + 1", false, ""},
        CasoFormula{"Abs(-3) + Sqr(16)", false, "7,00"},
        CasoFormula{"Sqr(-1)", false, ""},
        CasoFormula{"'a' + chr(65) + \"b\"", false, "aAb"},
        CasoFormula{"'it''s'", false, "it's"},
        CasoFormula{"If {T.N} > 7 Then 'big' Else 'small'", false, "big"},
        CasoFormula{"If {T.N} <= 7 Then 'big' Else 'small'", false, "small"},
        CasoFormula{"If {T.S} = 'O''Brien' And Not ({T.N} <> 7.5) Then 'ok'", false, "ok"},
        CasoFormula{"ToText({T.N}, 0)", false, "8"},
        CasoFormula{"ToText({T.N}, 3)", false, "7,500"},
        CasoFormula{"ToText({T.D}, 'dd/MM/yyyy HH:mm')", false, "01/03/2026 13:05"},
        CasoFormula{"ToText({T.D}, 'yyyy/MM/dd')", false, "2026/03/01"},
        CasoFormula{"SecToTime(90061)", false, "1d 01:01:01"},
        CasoFormula{"secTOtime(59)", false, "00:00:59"},
        CasoFormula{"SecToTime({T.S})", false, ""},           // a type mismatch in the library: empty
        CasoFormula{"{@Y}", false, "{@X}"},                   // a literal field prints its braces
        // Literals, never parsed: quotes, braces and operators stay as typed.
        CasoFormula{"O'Brien'+{@X}", true, "O'Brien'+{@X}"},
        CasoFormula{"'quoted' & {T.N} / 0", true, "'quoted' & {T.N} / 0"},
        CasoFormula{"", true, ""}));

}  // namespace
