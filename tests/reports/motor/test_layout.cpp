// Layout loading: a broken layout is refused with the file, the element and the cause.
#include "Apoio.h"
#include "LayoutRelatorio.h"
#include "Textos.h"

namespace {

struct CasoLayout {
    const char* nome;
    const char* json;
    const char* elemento;  // expected in the message
    int causa;             // numbered cause expected in the message
};

const char* kBase = R"J({"conjuntos":[{"alias":"M","colunas":["A"]}],
  "formulas":[{"nome":"F","formula":"{M.A} + 1"}%1],
  "relatorio":{"conjunto":"M","detalhe":{"altura":5,"elementos":[%2]}}%3})J";

QByteArray Monta(const char* formulas, const char* elementos, const char* resto = "")
{
    return QString::fromUtf8(kBase).arg(QString::fromUtf8(formulas), QString::fromUtf8(elementos), QString::fromUtf8(resto)).toUtf8();
}

class LayoutQuebrado : public ::testing::TestWithParam<CasoLayout> {};

TEST_P(LayoutQuebrado, RecusadoComArquivoElementoECausa)
{
    const CasoLayout& c = GetParam();
    motor::ErroAbertura e;
    auto r = motor::Relatorio::AbreTexto(QByteArray(c.json), QStringLiteral("/x/QUEBRADO.json"), &e);
    EXPECT_FALSE(r);
    EXPECT_FALSE(e.ausente);
    EXPECT_TRUE(e.mensagem.contains(QStringLiteral("QUEBRADO.json"))) << e.mensagem.toStdString();
    EXPECT_TRUE(e.mensagem.contains(QString::fromUtf8(c.elemento))) << e.mensagem.toStdString();
    EXPECT_TRUE(e.mensagem.contains(TextoRes(c.causa))) << e.mensagem.toStdString();
}

std::vector<CasoLayout> Casos()
{
    static const QByteArray repetida = Monta(R"J(,{"nome":"f","literal":"x"})J", "");
    static const QByteArray aliasDesconhecido = Monta(R"J(,{"nome":"G","formula":"{N.A}"})J", "");
    static const QByteArray colunaDesconhecida = Monta(R"J(,{"nome":"G","formula":"{M.B}"})J", "");
    static const QByteArray formulaDesconhecida = Monta("", R"J({"tipo":"texto","formula":"{@Nada}"})J");
    static const QByteArray naoAnalisa = Monta(R"J(,{"nome":"G","formula":"If 1 Then"})J", "");
    static const QByteArray circular =
        Monta(R"J(,{"nome":"G","formula":"{@H}"},{"nome":"H","formula":"{@G} + 1"})J", "");
    static const QByteArray tipo = Monta("", R"J({"tipo":"grafico"})J");
    static const QByteArray sub = Monta("", R"J({"tipo":"subrelatorio","nome":"Outro"})J");
    static const QByteArray imagem = Monta("", R"J({"tipo":"imagem","arquivo":"nao_existe.png"})J");
    static const QByteArray imagemNomeada = Monta("", R"J({"tipo":"imagem","nome":"G","arquivo":"nao_existe.png"})J");
    static const QByteArray imagemSemNada = Monta("", R"J({"tipo":"imagem"})J");
    static const QByteArray conjunto = R"J({"conjuntos":[{"alias":"M"},{"alias":"m"}],"relatorio":{"conjunto":"M"}})J";
    static const QByteArray apelido =
        R"J({"conjuntos":[{"alias":"M","apelidos":["N"]},{"alias":"n"}],"relatorio":{"conjunto":"M"}})J";
    static const QByteArray semConjunto = R"J({"conjuntos":[{"alias":"M"}],"relatorio":{"conjunto":"X"}})J";
    static const QByteArray funcao = Monta(R"J(,{"nome":"G","formula":"NaoExiste(1)"})J", "");
    static const QByteArray aridade = Monta(R"J(,{"nome":"G","formula":"SecToTime(1, 2)"})J", "");
    return {
        {"json", "{ nada", "offset", 20401},
        {"formula repetida", repetida.constData(), "formulas[f]", 20402},
        {"conjunto repetido", conjunto.constData(), "conjuntos[m]", 20402},
        {"apelido repetido", apelido.constData(), "conjuntos[n]", 20402},
        {"alias desconhecido", aliasDesconhecido.constData(), "formulas[G]", 20404},
        {"coluna desconhecida", colunaDesconhecida.constData(), "formulas[G]", 20404},
        {"formula desconhecida", formulaDesconhecida.constData(), "relatorio.detalhe.elementos[0]", 20404},
        {"nao analisa", naoAnalisa.constData(), "formulas[G]", 20404},
        {"circular", circular.constData(), "formulas[G]", 20406},
        {"tipo de elemento", tipo.constData(), "relatorio.detalhe.elementos[0]", 20407},
        {"subrelatorio desconhecido", sub.constData(), "relatorio.detalhe.elementos[0]", 20403},
        {"imagem ausente", imagem.constData(), "relatorio.detalhe.elementos[0]", 20405},
        {"imagem nomeada com arquivo ausente", imagemNomeada.constData(), "relatorio.detalhe.elementos[0]", 20405},
        {"imagem sem arquivo nem nome", imagemSemNada.constData(), "relatorio.detalhe.elementos[0]", 20405},
        {"conjunto do corpo", semConjunto.constData(), "relatorio.conjunto", 20403},
        {"funcao desconhecida", funcao.constData(), "formulas[G]", 20404},
        {"argumentos de mais", aridade.constData(), "formulas[G]", 20404},
    };
}

INSTANTIATE_TEST_SUITE_P(Casos, LayoutQuebrado, ::testing::ValuesIn(Casos()),
                         [](const auto& i) {
                             std::string n = i.param.nome;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

TEST(Layout, CodigoAusenteDizQueFalta)
{
    motor::ErroAbertura e;
    EXPECT_FALSE(motor::Relatorio::Abre(QStringLiteral("MED9"), &e));
    EXPECT_TRUE(e.ausente);
    // a code is found whatever its case
    EXPECT_TRUE(motor::Relatorio::Abre(QStringLiteral("motor_teste"), &e)) << e.mensagem.toStdString();
}

TEST(Layout, FormulasPorNomeSemCaixa)
{
    auto r = AbreTeste();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->BuscaFormula(QStringLiteral("faixa")), 1);
    EXPECT_EQ(r->BuscaFormula(QStringLiteral("GRUPO")), 3);
    EXPECT_EQ(r->BuscaFormula(QStringLiteral("NaoHa")), -1);
    EXPECT_FALSE(r->defineLiteral(QStringLiteral("NaoHa"), QStringLiteral("x")));
    QString erro;
    // A text that does not parse leaves the field as it was.
    EXPECT_FALSE(r->defineFormula(QStringLiteral("grupo"), QStringLiteral("ToText({Medidas.DATA}"), &erro));
    EXPECT_FALSE(erro.isEmpty());
    // Razao -> Grupo is fine; Grupo -> Razao -> Grupo would loop.
    EXPECT_TRUE(r->defineFormula(QStringLiteral("Razao"), QStringLiteral("{@Grupo}"), &erro)) << erro.toStdString();
    EXPECT_FALSE(r->defineFormula(QStringLiteral("Grupo"), QStringLiteral("{@Razao}"), &erro));
    EXPECT_FALSE(r->defineFormula(QStringLiteral("Grupo"), QStringLiteral("{@Grupo}"), &erro));
    EXPECT_FALSE(r->defineFormula(QStringLiteral("Grupo"), QStringLiteral("{Nada.X}"), &erro));
    EXPECT_TRUE(r->defineFormula(QStringLiteral("Titulo"), QStringLiteral("'A' + 'B'"), &erro));
}

}  // namespace

namespace {

// A data set with further names: each name reaches the same columns, checked against them.
TEST(Layout, ConjuntoComApelidos)
{
    auto r = motor::Relatorio::AbreTexto(
        R"J({"conjuntos":[{"alias":"Medidas","apelidos":["R2_Med2"],"colunas":["VR","POTAT_R"]}],
            "formulas":[{"nome":"F","formula":"''"}],
            "relatorio":{"conjunto":"Medidas","detalhe":{"altura":5,"elementos":[]}}})J",
        QStringLiteral("APELIDOS.json"));
    ASSERT_TRUE(r);
    QString erro;
    EXPECT_TRUE(r->defineFormula(QStringLiteral("F"), QStringLiteral("{R2_Med2.PotAt_r} + {Medidas.Vr}"), &erro))
        << erro.toStdString();
    EXPECT_FALSE(r->defineFormula(QStringLiteral("F"), QStringLiteral("{R2_Med2.Nada}"), &erro));
    EXPECT_EQ(r->conjuntos(), QStringList{QStringLiteral("Medidas")});
}

}  // namespace

// The columns a data set's layout reads follow the formulas defined: a preparation builds
// only those, so a column a formula came to read must be among them, and one a replaced
// formula no longer reads need not be.
TEST(Layout, ColunasUsadasSeguemAsFormulas)
{
    const QByteArray json = R"J({"conjuntos":[{"alias":"M","colunas":["A","B","C","D"]}],
      "formulas":[{"nome":"F","formula":"{M.A} + 1"},{"nome":"G","literal":""}],
      "relatorio":{"conjunto":"M","detalhe":{"altura":5,"elementos":[
        {"tipo":"texto","x":0,"y":0,"largura":20,"altura":4,"formula":"{@F}"},
        {"tipo":"texto","x":20,"y":0,"largura":20,"altura":4,"formula":"{@G}"},
        {"tipo":"texto","x":40,"y":0,"largura":20,"altura":4,"formula":"{M.d}"}]}}})J";
    motor::ErroAbertura e;
    auto r = motor::Relatorio::AbreTexto(json, QStringLiteral("COL.json"), &e);
    ASSERT_TRUE(r) << e.mensagem.toStdString();
    using Set = QSet<QString>;
    EXPECT_EQ(r->colunasUsadas(QStringLiteral("M")), (Set{QStringLiteral("A"), QStringLiteral("D")}));
    QString erro;
    ASSERT_TRUE(r->defineFormula(QStringLiteral("G"), QStringLiteral("ToText({M.B})"), &erro)) << erro.toStdString();
    ASSERT_TRUE(r->defineFormula(QStringLiteral("F"), QStringLiteral("{M.C} * 2"), &erro)) << erro.toStdString();
    EXPECT_EQ(r->colunasUsadas(QStringLiteral("m")),
              (Set{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}));
    EXPECT_TRUE(r->colunasUsadas(QStringLiteral("Outro")).isEmpty());
}
