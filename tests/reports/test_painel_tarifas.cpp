// The tariff panel by report code and tariff group, the values its boxes show, and the
// options boxes brought to their spin controls when they lose the focus.
#include "CaixasRelatorio.h"
#include "Tarifas.h"

#include "shell/Conversoes.h"

#include <QLocale>
#include <gtest/gtest.h>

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
    if (c.legenda)
        EXPECT_EQ(painel[nome].legenda, c.legenda);
}

INSTANTIATE_TEST_SUITE_P(
    Grupos, PainelTarifasTabela,
    ::testing::Values(
        // group B: consumption tariff and a fixed demand, nothing else
        CasoPainel{"RELCUSTO", 0, "EdBox10", true, true, 0}, CasoPainel{"RELCUSTO", 0, "Label10", true, true, 451},
        CasoPainel{"RELCUSTO", 0, "Frame2", true, false, 456}, CasoPainel{"RELCUSTO", 0, "EdBox11", true, false, 0},
        CasoPainel{"RELCUSTO", 0, "Label11", true, false, 20480}, CasoPainel{"RELCUSTO", 0, "EdBox12", false, true, 0},
        CasoPainel{"RELCUSTO", 0, "Label12", false, true, 0}, CasoPainel{"RELCUSTO", 0, "Frame1_11", false, true, 482},
        CasoPainel{"RELCUSTO", 0, "EdBox15", false, false, 0}, CasoPainel{"RELCUSTO", 0, "Frame1_12", false, true, 0},
        CasoPainel{"RELCUSTO", 0, "Frame14", true, true, 448}, CasoPainel{"RELCUSTO", 0, "Frame23", false, true, 0},
        // conventional: demand tariffs in the peak demand box, no reactive demand
        CasoPainel{"RELCUSTO", 1, "Frame2", true, true, 0}, CasoPainel{"RELCUSTO", 1, "EdBox11", true, true, 0},
        CasoPainel{"RELCUSTO", 1, "Label11", true, true, 20480}, CasoPainel{"RELCUSTO", 1, "Frame1_11", true, true, 482},
        CasoPainel{"RELCUSTO", 1, "Frame10", false, true, 0}, CasoPainel{"RELCUSTO", 1, "Frame11", true, true, 4380},
        CasoPainel{"RELCUSTO", 1, "EdBox14", true, true, 0}, CasoPainel{"RELCUSTO", 1, "Label14", true, true, 447},
        CasoPainel{"RELCUSTO", 1, "EdBox15", true, true, 0}, CasoPainel{"RELCUSTO", 1, "Label15", true, true, 446},
        CasoPainel{"RELCUSTO", 1, "EdBox22", false, true, 0}, CasoPainel{"RELCUSTO", 1, "Label22", false, true, 0},
        CasoPainel{"RELCUSTO", 1, "Frame1_12", false, true, 0},
        // green: no consumption tariff box, peak consumption "R$ :", single demand off peak
        CasoPainel{"RELCUSTO", 2, "EdBox10", false, true, 0}, CasoPainel{"RELCUSTO", 2, "Label10", false, true, 0},
        CasoPainel{"RELCUSTO", 2, "Label11", true, true, 20480}, CasoPainel{"RELCUSTO", 2, "EdBox12", false, true, 0},
        CasoPainel{"RELCUSTO", 2, "Frame1_11", true, true, 459}, CasoPainel{"RELCUSTO", 2, "Frame10", true, true, 436},
        CasoPainel{"RELCUSTO", 2, "Label13", true, true, 447}, CasoPainel{"RELCUSTO", 2, "EdBox23", true, true, 0},
        CasoPainel{"RELCUSTO", 2, "EdBox19", true, true, 0}, CasoPainel{"RELCUSTO", 2, "Frame11", false, true, 0},
        CasoPainel{"RELCUSTO", 2, "EdBox14", false, true, 0}, CasoPainel{"RELCUSTO", 2, "Frame1_12", true, true, 432},
        CasoPainel{"RELCUSTO", 2, "Label16", true, true, 447}, CasoPainel{"RELCUSTO", 2, "EdBox17", true, true, 0},
        CasoPainel{"RELCUSTO", 2, "EdBox21", true, true, 0},
        // blue: peak and off-peak demands, "R$ Seco :", every tariff
        CasoPainel{"RELCUSTO", 3, "EdBox10", false, true, 0}, CasoPainel{"RELCUSTO", 3, "Label11", true, true, 458},
        CasoPainel{"RELCUSTO", 3, "EdBox12", true, true, 0}, CasoPainel{"RELCUSTO", 3, "Label12", true, true, 457},
        CasoPainel{"RELCUSTO", 3, "Frame1_11", true, true, 459}, CasoPainel{"RELCUSTO", 3, "Label13", true, true, 443},
        CasoPainel{"RELCUSTO", 3, "Frame11", true, true, 0}, CasoPainel{"RELCUSTO", 3, "EdBox22", true, true, 0},
        CasoPainel{"RELCUSTO", 3, "Label22", true, true, 444}, CasoPainel{"RELCUSTO", 3, "Label16", true, true, 443},
        CasoPainel{"RELCUSTO", 3, "EdBox24", true, true, 0}, CasoPainel{"RELCUSTO", 3, "Label24", true, true, 438},
        // the group list is fixed on group B for the apportionment and the installation
        CasoPainel{"RELCUSTO2", 0, "cbGrupo", true, false, 0}, CasoPainel{"RELCUSTO3", 0, "cbGrupo", true, false, 0},
        CasoPainel{"RELCUSTO", 0, "cbGrupo", true, true, 0},
        CasoPainel{"RELCUSTO_P", 2, "Frame2", true, true, 20484}, CasoPainel{"RELCUSTO_P", 3, "EdBox12", true, true, 0},
        // digital inputs of one equipment: one tariff and its unit
        CasoPainel{"CUSTODIGITAL", 1, "Frame1_10", true, true, 6821}, CasoPainel{"CUSTODIGITAL", 1, "Label51", true, true, 6822},
        CasoPainel{"CUSTODIGITAL", 1, "Label10", true, true, 20481}, CasoPainel{"CUSTODIGITAL", 1, "EdBox10", true, true, 0},
        CasoPainel{"CUSTODIGITAL", 1, "cbUnidade", true, true, 0}, CasoPainel{"CUSTODIGITAL", 1, "Label1_3", true, true, 0},
        CasoPainel{"CUSTODIGITAL", 1, "Frame14", true, false, 0}, CasoPainel{"CUSTODIGITAL", 1, "Frame2", false, true, 0},
        CasoPainel{"CUSTODIGITAL", 1, "Frame1_11", false, true, 0}, CasoPainel{"CUSTODIGITAL", 1, "Frame1_12", false, true, 0},
        // digital inputs of the installation: four tariffs in two rows of two
        CasoPainel{"CUSTODIGITAL_INST", -1, "Frame1_11", true, true, 451},
        CasoPainel{"CUSTODIGITAL_INST", -1, "Frame10", true, true, 3144},
        CasoPainel{"CUSTODIGITAL_INST", -1, "Frame11", true, true, 3146},
        CasoPainel{"CUSTODIGITAL_INST", -1, "Frame23", true, true, 20482},
        CasoPainel{"CUSTODIGITAL_INST", -1, "Frame24", true, true, 20483},
        CasoPainel{"CUSTODIGITAL_INST", -1, "Label23", true, true, 20481},
        CasoPainel{"CUSTODIGITAL_INST", -1, "Label15", true, true, 20481},
        CasoPainel{"CUSTODIGITAL_INST", -1, "Label27", true, true, 20481},
        CasoPainel{"CUSTODIGITAL_INST", -1, "Label9", true, true, 20481},
        CasoPainel{"CUSTODIGITAL_INST", -1, "EdBox13", false, true, 0},
        CasoPainel{"CUSTODIGITAL_INST", -1, "Label19", false, true, 0},
        CasoPainel{"CUSTODIGITAL_INST", -1, "EdBox14", false, true, 0},
        CasoPainel{"CUSTODIGITAL_INST", -1, "EdBox22", false, true, 0},
        CasoPainel{"CUSTODIGITAL_INST", -1, "cbGrupo", false, true, 0},
        CasoPainel{"CUSTODIGITAL_INST", -1, "Label51", false, true, 0},
        CasoPainel{"CUSTODIGITAL_INST", -1, "cbUnidade1_1", true, true, 0},
        CasoPainel{"CUSTODIGITAL_INST", -1, "cbUnidade1_2", true, true, 0},
        CasoPainel{"CUSTODIGITAL_INST", -1, "Frame14", false, false, 0},
        CasoPainel{"CUSTODIGITAL_INST", -1, "Frame1_10", false, true, 0},
        CasoPainel{"CUSTODIGITAL_INST", -1, "Frame2", false, true, 0},
        CasoPainel{"CUSTODIGITAL_INST", -1, "Frame1_12", false, true, 0}));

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
