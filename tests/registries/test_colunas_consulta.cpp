// Columns of the register query windows: the designed sets and the layout per model
// (visible columns and captions) on a grid of our own that records what is set.
#include "ColunasConsulta.h"

#include "shell/Globais.h"

#include <QSet>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A grid without a widget: the setters write into the column list and the tests read it back. The
// selection, record-set and repaint members answer with nothing, since these layouts are set
// through the columns alone.
class GradeFalsa : public GradeDados
{
public:
    explicit GradeFalsa(QList<ColunaGrade> colunas) : colunas_(std::move(colunas)) {}
    int ContaColunas() const override { return int(colunas_.size()); }
    ColunaGrade Coluna(int i) const override { return colunas_.at(i); }
    void DefineVisivel(int i, bool v) override { colunas_[i].visivel = v; }
    void DefineTitulo(int i, const QString& t) override { colunas_[i].titulo = t; }
    void DefineLargura(int i, int l) override { colunas_[i].largura = l; }
    int SelStartCol() const override { return -1; }
    int SelEndCol() const override { return -1; }
    void DefineSelecaoColunas(int, int) override {}
    QList<Recordset::Bookmark> SelBookmarks() const override { return {}; }
    void Scroll(int, int) override {}
    Recordset* Dados() override { return nullptr; }
    void Religa() override {}
    void MostraAtual() override {}
    void RepintaAtual() override {}

    // Gives positions, which suit the designed order; CamposVisiveis() gives field names, for a
    // grid whose columns have moved.
    std::vector<int> Visiveis() const
    {
        std::vector<int> r;
        for (int i = 0; i < colunas_.size(); ++i)
            if (colunas_[i].visivel)
                r.push_back(i);
        return r;
    }
    QStringList CamposVisiveis() const
    {
        QStringList r;
        for (const ColunaGrade& c : colunas_)
            if (c.visivel)
                r << c.campo;
        return r;
    }

private:
    QList<ColunaGrade> colunas_;
};

// Both ends are included: {{0, 5}, {12, 20}} gives 0 to 5 and 12 to 20, 15 numbers.
std::vector<int> Faixa(std::initializer_list<std::pair<int, int>> faixas)
{
    std::vector<int> r;
    for (auto [de, ate] : faixas)
        for (int i = de; i <= ate; ++i)
            r.push_back(i);
    return r;
}

class ComLingua : public testing::Test
{
protected:
    void SetUp() override
    {
        // The language is a global that other tests in the process share, so the value found is
        // put back in TearDown(). The expected captions are Portuguese, hence 0.
        antes_ = modGeral::vgLingua;
        modGeral::vgLingua = 0;
    }
    void TearDown() override { modGeral::vgLingua = antes_; }

private:
    int antes_ = 0;
};

// ---- measurements

struct CasoMedidas {
    const char* nome;
    const char* modelo;
    int protocolo;
    int fase;
    std::vector<int> visiveis;
    bool integrador;
};

class LayoutMedidas : public ComLingua, public testing::WithParamInterface<CasoMedidas>
{
};

TEST_P(LayoutMedidas, ColunasETitulosDoModelo)
{
    const CasoMedidas& c = GetParam();
    const QString modelo = QLatin1String(c.modelo);
    GradeFalsa nova(ColunasMedidas());
    // the same grid after another model's layout: every rule must show as well as hide
    GradeFalsa usada(ColunasMedidas());
    // The two earlier layouts leave the grid in a state the tested model has to undo. A model with
    // phase captions follows KM7600C, whose captions have no phase letter, and KM7600C follows
    // KM4300T, which sets them with the letter R.
    AjustaColunasMedidas(usada, QStringLiteral("KM7200C"), 1, 1);
    AjustaColunasMedidas(usada, c.integrador ? QStringLiteral("KM4300T") : QStringLiteral("KM7600C"), 2, 3);
    for (GradeFalsa* g : {&nova, &usada}) {
        AjustaColunasMedidas(*g, modelo, c.protocolo, c.fase);
        EXPECT_EQ(g->Visiveis(), c.visiveis);
        const QStringList esperados = c.integrador ? QStringList{"Tensão", "Corrente", "Fat.Pot."}
                                                   : QStringList{"Tensão R", "Corrente R", "Fat.Pot. R"};
        EXPECT_EQ((QStringList{g->Coluna(3).titulo, g->Coluna(4).titulo, g->Coluna(5).titulo}), esperados);
    }
}

// Columns 0 to 2 are date, occurrence and frequency, 3 to 11 the readings of phases R, S and T, 12
// to 17 demand, consumption and loads, and 18 to 20 the GERAC fields. KM7600C shows 12 to 17 and
// hides 6 to 11 even when the phase argument is 3. KM7200C with protocol 1 loses 1 and 2. Matching
// differs by model: KM7600CX and RTA8400 are not taken for KM7600C and RTA840, while KM7300C-2
// still counts as KM7300C.
const CasoMedidas kMedidas[] = {
    {"Integrador", "KM7600C", 2, 1, Faixa({{0, 5}, {12, 20}}), true},
    {"IntegradorIgnoraFaseEProtocolo", "KM7600C", 1, 3, Faixa({{0, 5}, {12, 20}}), true},
    {"IntegradorSoCodigoExato", "KM7600CX", 2, 3, Faixa({{0, 11}, {18, 20}}), false},
    {"Trifasico", "KM4300T", 2, 3, Faixa({{0, 11}, {18, 20}}), false},
    {"Monofasico", "KM4100T", 2, 1, Faixa({{0, 5}, {18, 20}}), false},
    {"KM7200CSemOcorrenciaNemFrequencia", "KM7200C", 1, 3, Faixa({{0, 0}, {3, 11}, {18, 20}}), false},
    {"KM7300CPelosSeteCaracteres", "KM7300C-2", 0, 1, Faixa({{0, 0}, {3, 5}, {18, 20}}), false},
    {"KM7400CProtocolo2MostraTudo", "KM7400C", 2, 3, Faixa({{0, 11}, {18, 20}}), false},
    {"KM8200R", "KM8200R", 1, 1, Faixa({{0, 0}, {3, 5}, {18, 20}}), false},
    {"KM8300RSemFrequencia", "KM8300R", 1, 3, Faixa({{0, 1}, {3, 11}, {18, 20}}), false},
    {"RTA840SemFrequencia", "RTA840", 1, 1, Faixa({{0, 1}, {3, 5}, {18, 20}}), false},
    {"RTA840Protocolo2", "RTA840", 2, 1, Faixa({{0, 5}, {18, 20}}), false},
    {"RTA840SoCodigoExato", "RTA8400", 1, 1, Faixa({{0, 5}, {18, 20}}), false},
};

INSTANTIATE_TEST_SUITE_P(Tabela, LayoutMedidas, testing::ValuesIn(kMedidas),
                         [](const testing::TestParamInfo<CasoMedidas>& i) { return std::string(i.param.nome); });

TEST_F(ComLingua, LayoutMedidasAchaColunasPeloCampo)
{
    // a saved layout that moved the columns: the rules follow the fields
    QList<ColunaGrade> colunas = ColunasMedidas();
    // With 21 columns, reversing moves position i to 20 - i, so Vr goes from 3 to 17. The caption
    // rule must still reach it there, and the visible fields come out in reverse order.
    std::reverse(colunas.begin(), colunas.end());
    GradeFalsa g(colunas);
    AjustaColunasMedidas(g, QStringLiteral("KM7600C"), 2, 1);
    EXPECT_EQ(g.CamposVisiveis(), (QStringList{"GERAC_T", "GERAC_S", "GERAC_R", "CARGAS2", "CARGAS1", "CONS_REATIVO",
                                               "CONS_ATIVO", "DEM_REATIVA", "DEM_ATIVA", "FPr", "Cr", "Vr", "Freq",
                                               "Codigo", "Data"}));
    EXPECT_EQ(g.Coluna(20 - 3).titulo, QStringLiteral("Tensão"));
}

// ---- harmonic content

enum Ordens { Nenhuma, AteSete, Todas };

// tensao and corrente tell how many orders each quantity shows: none, the odd orders 1 to 7, or
// the odd orders 1 to 49.
struct CasoCH {
    const char* nome;
    const char* modelo;
    int protocolo;
    int fase;
    Ordens tensao, corrente;
};

class LayoutCH : public ComLingua, public testing::WithParamInterface<CasoCH>
{
};

// The fields a layout shows: Data, then per quantity its distortion and the orders it
// shows, in the phases of the model.
QSet<QString> CamposCH(Ordens tensao, Ordens corrente, bool trifasico)
{
    // Up to order 7 in three phases, a quantity has 3 x (1 + 4) = 15 fields, so both with Data
    // make 31. With all orders it has 3 x (1 + 25) = 78, and the total is 157, the whole grid. A
    // quantity with no orders loses its distortion fields too.
    QSet<QString> r{QStringLiteral("Data")};
    const QStringList fases = trifasico ? QStringList{"R", "S", "T"} : QStringList{"R"};
    for (auto [grandeza, ordens] : {std::pair{"CHV_", tensao}, std::pair{"CHC_", corrente}}) {
        if (ordens == Nenhuma)
            continue;
        for (const QString& f : fases) {
            r << QLatin1String(grandeza) + QLatin1Char('T') + f;
            for (int k = 1; k <= (ordens == Todas ? 49 : 7); k += 2)
                r << QLatin1String(grandeza) + QString::number(k) + f;
        }
    }
    return r;
}

TEST_P(LayoutCH, OrdensEFasesDoModelo)
{
    const CasoCH& c = GetParam();
    GradeFalsa nova(ColunasCH());
    GradeFalsa usada(ColunasCH());
    // The second layout shows all the columns again after the first hid the voltages, so the
    // tested model starts from a full grid and has to hide what it does not show.
    AjustaColunasCH(usada, QStringLiteral("KM7400C"), 1, 1);
    AjustaColunasCH(usada, QStringLiteral("KM4300T"), 2, 3);
    for (GradeFalsa* g : {&nova, &usada}) {
        AjustaColunasCH(*g, QLatin1String(c.modelo), c.protocolo, c.fase);
        const QStringList visiveis = g->CamposVisiveis();
        // Compared as sets, so column order is not checked here but in OrdemLarguraEFormato. Only
        // a phase of 3 brings in S and T.
        EXPECT_EQ(QSet<QString>(visiveis.begin(), visiveis.end()), CamposCH(c.tensao, c.corrente, c.fase == 3));
    }
}

// The protocol changes the result for one model: KM7400C shows no voltage with 0 or 1, limits the
// current to order 7 with 1, and shows everything with 2.
const CasoCH kCH[] = {
    {"TrifasicoProtocolo2", "KM4300T", 2, 3, Todas, Todas},
    {"Monofasico", "KM4100T", 2, 1, Todas, Todas},
    {"KM7200CProtocolo1", "KM7200C", 1, 3, AteSete, AteSete},
    {"KM7300CMonofasico", "KM7300C", 1, 1, AteSete, AteSete},
    {"KM8200RProtocolo1", "KM8200R", 1, 3, AteSete, AteSete},
    {"KM8400RProtocolo1", "KM8400R", 1, 3, AteSete, AteSete},
    {"KM8200RProtocolo2", "KM8200R", 2, 3, Todas, Todas},
    {"KM7400CProtocolo1", "KM7400C", 1, 3, Nenhuma, AteSete},
    {"KM8300RProtocolo1", "KM8300R", 1, 1, Nenhuma, AteSete},
    {"RTA840Protocolo1", "RTA840", 1, 3, Nenhuma, AteSete},
    {"KM7400CProtocolo0", "KM7400C", 0, 3, Nenhuma, Todas},
    {"KM7200CProtocolo0", "KM7200C", 0, 3, Todas, Todas},
    {"KM7400CProtocolo2", "KM7400C", 2, 3, Todas, Todas},
};

INSTANTIATE_TEST_SUITE_P(Tabela, LayoutCH, testing::ValuesIn(kCH),
                         [](const testing::TestParamInfo<CasoCH>& i) { return std::string(i.param.nome); });

TEST(ColunasCH, OrdemLarguraEFormato)
{
    const QList<ColunaGrade> c = ColunasCH();
    // Data, plus distortion and 25 odd orders in three phases for two quantities: 1 + 26 x 3 x 2 =
    // 157. The indexes below reach 156, so a wrong size stops the test here.
    ASSERT_EQ(c.size(), 157);
    // order k of phase p: voltage at 4 + 3(k-1)/2 + p, current at 82 + 3(k-1)/2 + p
    const std::tuple<int, const char*, int> posicoes[] = {
        {0, "Data", 111},    {1, "CHV_TR", 52},  {3, "CHV_TT", 52},   {4, "CHV_1R", 52},
        {18, "CHV_9T", 52},  {19, "CHV_11R", 58}, {78, "CHV_49T", 58}, {79, "CHC_TR", 52},
        {82, "CHC_1R", 52},  {96, "CHC_9T", 52},  {97, "CHC_11R", 59}, {156, "CHC_49T", 59}};
    // For CHC_11R the formula gives 82 + 3 x 10 / 2 + 0 = 97. The sampled widths grow at order 11,
    // from 52 to 58 for voltage and to 59 for current.
    for (const auto& [i, campo, largura] : posicoes) {
        SCOPED_TRACE(i);
        EXPECT_EQ(c[i].campo, QLatin1String(campo));
        EXPECT_EQ(c[i].titulo, QLatin1String(campo));
        EXPECT_EQ(c[i].largura, largura);
        EXPECT_EQ(c[i].formato, i == 0 ? QStringLiteral("dd/mm/yy hh:mm:ss") : QStringLiteral("#,##0.00"));
        EXPECT_EQ(c[i].alinhamento, i == 0 ? 2 : 1);
    }
}

// ---- designed columns

struct CasoColuna {
    // Medidas, ED or Consumo; any other text would fall through to the Consumo columns.
    const char* janela;
    int indice;
    const char* campo;
    const char* titulo;
    const char* formato;
    int alinhamento;  // 0 left, 1 right, 2 centre
    int largura;      // pixels
};

class ColunasDesenhadas : public ComLingua, public testing::WithParamInterface<CasoColuna>
{
};

TEST_P(ColunasDesenhadas, CampoTituloFormatoELargura)
{
    const CasoColuna& c = GetParam();
    const QString janela = QLatin1String(c.janela);
    const QList<ColunaGrade> colunas = janela == QLatin1String("Medidas") ? ColunasMedidas()
                                       : janela == QLatin1String("ED")    ? ColunasED()
                                                                          : ColunasConsumo();
    ASSERT_LT(c.indice, colunas.size());
    const ColunaGrade& k = colunas[c.indice];
    // The captions have accents, two bytes each in UTF-8, which a Latin-1 reading would turn into
    // two characters.
    EXPECT_EQ(k.campo, QString::fromUtf8(c.campo));
    EXPECT_EQ(k.titulo, QString::fromUtf8(c.titulo));
    EXPECT_EQ(k.formato, QString::fromUtf8(c.formato));
    EXPECT_EQ(k.alinhamento, c.alinhamento);
    EXPECT_EQ(k.largura, c.largura);
    EXPECT_TRUE(k.visivel);
}

const CasoColuna kDesenhadas[] = {
    {"Medidas", 0, "Data", "Data", "dd/mm/yy hh:mm:ss", 2, 111},
    {"Medidas", 1, "Codigo", "Ocorrência", "", 2, 65},
    {"Medidas", 2, "Freq", "Freqüência", "#.##0,00", 1, 62},
    {"Medidas", 11, "FPt", "Fat.Pot T", "#.##0,00", 1, 62},
    {"Medidas", 12, "DEM_ATIVA", "Demanda Ativa", "0", 1, 101},
    {"Medidas", 15, "CONS_REATIVO", "Consumo Reativo", "0", 1, 101},
    {"Medidas", 17, "CARGAS2", "Cargas 2", "", 2, 101},
    {"Medidas", 20, "GERAC_T", "(GER) T", "Booleano", 2, 60},
    {"ED", 1, "VAZAO_1", "ED1 - Vazão", "#.##0,000000", 1, 114},
    {"ED", 4, "VOLUME_2", "ED2 - Volume", "#.##0", 1, 112},
    {"ED", 5, "VAZAO_3", "ED3 - Vazão", "#.##0,000000", 0, 114},
    {"ED", 8, "VOLUME_4", "ED4 - Volume", "#.##0", 0, 101},
    {"Consumo", 1, "PORTA", "Porta", "0", 1, 38},
    {"Consumo", 3, "DEM_ATIVA", "Demanta Ativa", "#.##0,000", 1, 106},
    {"Consumo", 7, "CONS_REATIVO_FORNECIDO", "Consumo Reativo Fornecido", "#.##0,000", 1, 152},
};

INSTANTIATE_TEST_SUITE_P(Tabela, ColunasDesenhadas, testing::ValuesIn(kDesenhadas),
                         [](const testing::TestParamInfo<CasoColuna>& i) {
                             // Window and index make the name, as in Medidas11, so a pair can
                             // appear in the table only once.
                             return std::string(i.param.janela) + std::to_string(i.param.indice);
                         });

// ---- digital-input headings

struct CasoTitulosED {
    const char* nome;
    // One description per input, four in all, or an empty list when there is no equipment.
    QStringList descricoes;
    QStringList titulos;  // columns 1 to 8
};

class TitulosED : public ComLingua, public testing::WithParamInterface<CasoTitulosED>
{
};

TEST_P(TitulosED, DescricoesDasEntradas)
{
    const CasoTitulosED& c = GetParam();
    QList<ColunaGrade> colunas = ColunasED();
    colunas[3].titulo += QStringLiteral(" ▲");  // a sort mark the heading had
    GradeFalsa g(colunas);
    // The caption is replaced whole, so the mark added to column 3 is gone from the result.
    AjustaTitulosED(g, c.descricoes);
    QStringList titulos;
    for (int i = 1; i <= 8; ++i)
        titulos << g.Coluna(i).titulo;
    EXPECT_EQ(titulos, c.titulos);
    EXPECT_EQ(g.Coluna(0).titulo, QStringLiteral("Data"));
    titulos.clear();
    // Building the columns with the descriptions must give the same captions as adjusting a grid.
    // mid(1) drops Data, which belongs to no input.
    for (const ColunaGrade& k : ColunasED(c.descricoes, false).mid(1))
        titulos << k.titulo;
    EXPECT_EQ(titulos, c.titulos);
}

// Must stay above kTitulosED: namespace-scope objects of a file are initialised in order, and that
// table copies this list.
const QStringList kPadrao{"ED1 - Vaz", "ED1 - Vol", "ED2 - Vaz", "ED2 - Vol",
                          "ED3 - Vaz", "ED3 - Vol", "ED4 - Vaz", "ED4 - Vol"};

// A description of blanks counts as empty and falls back to the input's number. Any other is used
// as typed: "  Bomba " keeps its spaces and gives "  Bomba  - Vaz", with two spaces before the
// dash.
const CasoTitulosED kTitulosED[] = {
    {"TodasEmBranco", {"", "", "", ""}, kPadrao},
    {"SemEquipamento", {}, kPadrao},
    {"SoEspacosContaComoBranco", {"   ", " ", "\t", ""}, kPadrao},
    {"DescricaoSemAparar",
     {"  Bomba ", "Poço 2", "", "Rede"},
     {"  Bomba  - Vaz", "  Bomba  - Vol", "Poço 2 - Vaz", "Poço 2 - Vol", "ED3 - Vaz", "ED3 - Vol", "Rede - Vaz",
      "Rede - Vol"}},
};

INSTANTIATE_TEST_SUITE_P(Tabela, TitulosED, testing::ValuesIn(kTitulosED),
                         [](const testing::TestParamInfo<CasoTitulosED>& i) { return std::string(i.param.nome); });

TEST_F(ComLingua, TitulosLongosAntesDaEscolha)
{
    QStringList titulos;
    // With true the descriptions are ignored: Bomba is given for the first input, yet its captions
    // stay ED1 - Vazão and ED1 - Volume.
    for (const ColunaGrade& k : ColunasED({"Bomba", "", "", ""}, true).mid(1))
        titulos << k.titulo;
    EXPECT_EQ(titulos, (QStringList{"ED1 - Vazão", "ED1 - Volume", "ED2 - Vazão", "ED2 - Volume", "ED3 - Vazão",
                                    "ED3 - Volume", "ED4 - Vazão", "ED4 - Volume"}));
}

}  // namespace
