// The tariff panel by report code and tariff group, the values its boxes show, and the
// options boxes brought to their spin controls when they lose the focus.
#include "CaixasRelatorio.h"
#include "Tarifas.h"

#include "shell/Conversoes.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <vector>

using namespace modRelat;

namespace {

struct CasoPainel {
    const char* relatorio;
    int grupo;
    const char* controle;
    bool visivel;
    bool habilitado;
    int legenda;  // 0: not checked
};

void PrintTo(const CasoPainel& c, std::ostream* os)
{
    *os << c.relatorio << " group " << c.grupo << " " << c.controle;
}

class PainelTarifasTabela : public ::testing::TestWithParam<CasoPainel> {};

TEST_P(PainelTarifasTabela, ControleComoOGrupoPede)
{
    const CasoPainel& c = GetParam();
    const auto painel = PainelTarifas(QString::fromLatin1(c.relatorio), c.grupo);
    const QString nome = QString::fromLatin1(c.controle);
    ASSERT_TRUE(painel.contains(nome)) << c.controle;
    EXPECT_EQ(painel[nome].visivel, c.visivel);
    EXPECT_EQ(painel[nome].habilitado, c.habilitado);
    if (c.legenda) {
        EXPECT_EQ(painel[nome].legenda, c.legenda);
    }
}

// The controls asked of one report code and group.
struct ControlesDoGrupo {
    const char* relatorio;
    int grupo;
    struct Controle {
        const char* nome;
        bool visivel;
        bool habilitado;
        int legenda;
    };
    std::vector<Controle> controles;
};

std::vector<CasoPainel> CasosPainel(std::initializer_list<ControlesDoGrupo> grupos)
{
    std::vector<CasoPainel> casos;
    for (const ControlesDoGrupo& g : grupos)
        for (const auto& c : g.controles)
            casos.push_back({g.relatorio, g.grupo, c.nome, c.visivel, c.habilitado, c.legenda});
    return casos;
}

INSTANTIATE_TEST_SUITE_P(
    Grupos, PainelTarifasTabela,
    ::testing::ValuesIn(CasosPainel({
        // group B: consumption tariff and a fixed demand, nothing else
        {"RELCUSTO", 0, {
            {"EdBox10", true, true, 0}, {"Label10", true, true, 451}, {"Frame2", true, false, 456},
            {"EdBox11", true, false, 0}, {"Label11", true, false, 20480}, {"EdBox12", false, true, 0},
            {"Label12", false, true, 0}, {"Frame1_11", false, true, 482}, {"EdBox15", false, false, 0},
            {"Frame1_12", false, true, 0}, {"Frame14", true, true, 448}, {"Frame23", false, true, 0}
        }},
        // conventional: demand tariffs in the peak demand box, no reactive demand
        {"RELCUSTO", 1, {
            {"Frame2", true, true, 0}, {"EdBox11", true, true, 0}, {"Label11", true, true, 20480},
            {"Frame1_11", true, true, 482}, {"Frame10", false, true, 0}, {"Frame11", true, true, 4380},
            {"EdBox14", true, true, 0}, {"Label14", true, true, 447}, {"EdBox15", true, true, 0},
            {"Label15", true, true, 446}, {"EdBox22", false, true, 0}, {"Label22", false, true, 0},
            {"Frame1_12", false, true, 0}
        }},
        // green: no consumption tariff box, peak consumption "R$ :", single demand off peak
        {"RELCUSTO", 2, {
            {"EdBox10", false, true, 0}, {"Label10", false, true, 0}, {"Label11", true, true, 20480},
            {"EdBox12", false, true, 0}, {"Frame1_11", true, true, 459}, {"Frame10", true, true, 436},
            {"Label13", true, true, 447}, {"EdBox23", true, true, 0}, {"EdBox19", true, true, 0},
            {"Frame11", false, true, 0}, {"EdBox14", false, true, 0}, {"Frame1_12", true, true, 432},
            {"Label16", true, true, 447}, {"EdBox17", true, true, 0}, {"EdBox21", true, true, 0}
        }},
        // blue: peak and off-peak demands, "R$ Seco :", every tariff
        {"RELCUSTO", 3, {
            {"EdBox10", false, true, 0}, {"Label11", true, true, 458}, {"EdBox12", true, true, 0},
            {"Label12", true, true, 457}, {"Frame1_11", true, true, 459}, {"Label13", true, true, 443},
            {"Frame11", true, true, 0}, {"EdBox22", true, true, 0}, {"Label22", true, true, 444},
            {"Label16", true, true, 443}, {"EdBox24", true, true, 0}, {"Label24", true, true, 438}
        }},
        // the group list is fixed on group B for the apportionment and the installation
        {"RELCUSTO2", 0, {{"cbGrupo", true, false, 0}}},
        {"RELCUSTO3", 0, {{"cbGrupo", true, false, 0}}},
        {"RELCUSTO", 0, {{"cbGrupo", true, true, 0}}},
        {"RELCUSTO_P", 2, {{"Frame2", true, true, 20484}}},
        {"RELCUSTO_P", 3, {{"EdBox12", true, true, 0}}},
        // digital inputs of one equipment: one tariff and its unit
        {"CUSTODIGITAL", 1, {
            {"Frame1_10", true, true, 6821}, {"Label51", true, true, 6822}, {"Label10", true, true, 20481},
            {"EdBox10", true, true, 0}, {"cbUnidade", true, true, 0}, {"Label1_3", true, true, 0},
            {"Frame14", true, false, 0}, {"Frame2", false, true, 0}, {"Frame1_11", false, true, 0},
            {"Frame1_12", false, true, 0}
        }},
        // digital inputs of the installation: four tariffs in two rows of two
        {"CUSTODIGITAL_INST", -1, {
            {"Frame1_11", true, true, 451}, {"Frame10", true, true, 3144}, {"Frame11", true, true, 3146},
            {"Frame23", true, true, 20482}, {"Frame24", true, true, 20483}, {"Label23", true, true, 20481},
            {"Label15", true, true, 20481}, {"Label27", true, true, 20481}, {"Label9", true, true, 20481},
            {"EdBox13", false, true, 0}, {"Label19", false, true, 0}, {"EdBox14", false, true, 0},
            {"EdBox22", false, true, 0}, {"cbGrupo", false, true, 0}, {"Label51", false, true, 0},
            {"cbUnidade1_1", true, true, 0}, {"cbUnidade1_2", true, true, 0}, {"Frame14", false, false, 0},
            {"Frame1_10", false, true, 0}, {"Frame2", false, true, 0}, {"Frame1_12", false, true, 0}
        }},
    })));

// A box listed for a group is shown with its label; any other box is hidden with it.
TEST(PainelTarifas, CaixaERotuloJuntos)
{
    for (const char* rel : {"RELCUSTO", "RELCUSTO_P", "CUSTODIGITAL", "CUSTODIGITAL_INST"})
        for (int grupo = -1; grupo <= 3; ++grupo) {
            const auto painel = PainelTarifas(QString::fromLatin1(rel), grupo);
            for (int n : {5, 7, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}) {
                const QString caixa = QStringLiteral("EdBox%1").arg(n);
                ASSERT_TRUE(painel.contains(caixa) && painel.contains(RotuloDaCaixa(n))) << rel << n;
                EXPECT_EQ(painel[caixa].visivel, painel[RotuloDaCaixa(n)].visivel) << rel << grupo << n;
                EXPECT_EQ(painel[caixa].habilitado, painel[RotuloDaCaixa(n)].habilitado) << rel << grupo << n;
            }
        }
}

// What each box shows: the record's field of the group, so that the check stores back
// what the user sees (and the hidden boxes keep the loaded values).
TEST(PainelTarifas, ValoresPorGrupo)
{
    RegistroTarifa t;
    t.vgTarifaC = 1;
    t.vgDemandaContrato = 2;
    t.vgTarifaD = 3;
    t.vgTarifaE = 4;
    t.vgDemandaContPT = 5;
    t.vgDemandaContFP = 6;
    t.vgTarifaCPT = 7;
    t.vgTarifaCFP = 8;
    t.vgTarifaDPT = 9;
    t.vgTarifaDFP = 10;
    t.vgTarifaEPT = 11;
    t.vgTarifaEFP = 12;
    t.vgTarifaCPTUmido = 13;
    t.vgTarifaCFPUmido = 14;
    t.vgTarifaCREPT = 15;
    t.vgTarifaCREFP = 16;
    t.vgTarifaDREPT = 17;
    t.vgTarifaDREFP = 18;
    t.vgTarifaVolume = {0, 21, 22, 23, 24};
    struct Caso {
        const char* relatorio;
        int grupo, entrada;
        QMap<int, double> esperado;
    };
    const Caso casos[] = {
        {"RELCUSTO", 0, 0, {{10, 1}, {11, 2}, {14, 3}, {15, 4}}},
        {"RELCUSTO", 1, 1, {{10, 1}, {11, 2}, {14, 3}, {15, 4}}},
        {"RELCUSTO", 2, 0, {{10, 8}, {11, 2}, {13, 7}, {23, 13}, {19, 15}, {16, 8}, {24, 14}, {20, 16}, {17, 3}, {18, 4}, {21, 18}}},
        {"RELCUSTO", 3, 1, {{10, 1}, {11, 5}, {12, 6}, {13, 7}, {23, 13}, {19, 15}, {14, 9}, {15, 11}, {22, 17}, {16, 8},
                            {24, 14}, {20, 16}, {17, 10}, {18, 12}, {21, 18}}},
        {"CUSTODIGITAL", 0, 2, {{10, 23}}},
        {"CUSTODIGITAL", 0, 3, {{10, 24}}},
        {"CUSTODIGITAL_INST", -1, -1, {{23, 21}, {15, 22}, {7, 23}, {5, 24}}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ValoresTarifas(QString::fromLatin1(c.relatorio), c.grupo, c.entrada, t), c.esperado)
            << c.relatorio << " " << c.grupo << " " << c.entrada;
    EXPECT_EQ(FormataCaixaTarifa(11, 50), QStringLiteral("50"));
    EXPECT_EQ(FormataCaixaTarifa(13, 0.55), QStringLiteral("0.550000"));
}

// The boxes of the options panel on leaving: whole values of the spin control, within
// its limits; the kVAr box in half units.
TEST(CaixasOpcoes, ArredondaNoLimiteDoControle)
{
    struct Caso {
        int caixa;
        const char* texto;
        int minimo, maximo;
        CaixaArredondada esperado;
    };
    const Caso casos[] = {
        {1, "12.3", 0, 1999, {25, QStringLiteral("12.5")}},
        {1, "12.2", 0, 1999, {24, QStringLiteral("12.0")}},
        {1, "2000", 0, 1999, {1999, QStringLiteral("999.5")}},
        {1, "-3", 0, 1999, {0, QStringLiteral("0.0")}},
        {1, "", 0, 1999, {0, QStringLiteral("0.0")}},
        {0, "70", 80, 99, {80, QStringLiteral("80")}},
        {0, "97", 80, 99, {97, QStringLiteral("97")}},
        {4, "0", 1, 60, {1, QStringLiteral("1")}},
        {4, "75", 1, 60, {60, QStringLiteral("60")}},
        {4, "15", 1, 60, {15, QStringLiteral("15")}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ArredondaCaixa(c.caixa, QString::fromLatin1(c.texto), c.minimo, c.maximo), c.esperado)
            << c.caixa << " '" << c.texto << "'";
}

}  // namespace

namespace {

// Under a comma locale the boxes show a comma, and the check reads back what they show
// (a point there is a thousands separator: 0.550000 would be read as 550000).
TEST(CaixasOpcoes, SeparadorDoUsuarioLidoDeVolta)
{
    const QLocale antes;
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const QString tarifa = FormataCaixaTarifa(13, 0.55);
    const CaixaArredondada kvar = ArredondaCaixa(1, QStringLiteral("12,3"), 0, 1999);
    QLocale::setDefault(antes);
    EXPECT_EQ(tarifa, QStringLiteral("0,550000"));
    EXPECT_EQ(kvar, (CaixaArredondada{25, QStringLiteral("12,5")}));
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const double lida = NumDbl(tarifa);
    const float kvarLido = NumSng(kvar.texto);
    QLocale::setDefault(antes);
    EXPECT_DOUBLE_EQ(lida, 0.55);
    EXPECT_FLOAT_EQ(kvarLido, 12.5f);
}

}  // namespace
