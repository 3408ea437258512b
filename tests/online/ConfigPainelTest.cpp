// The panels' settings: defaults with no stored keys, values no page item can show, and
// Gravar followed by a fresh start-up reading.
#include "ConfigPainel.h"
#include "Configuracao.h"
#include "ConfigTeste.h"

#include <gtest/gtest.h>

using namespace OnLine;
using namespace modGeral;

namespace {

// Checks the path of the panel settings between the stored section, the vgPn globals and the page
// object ConfigPainelED. A test that writes keys directly must call LeConfiguracao before Carrega,
// while Grava checks the page, then updates both store and globals. The fixture empties the
// section around each of its tests, because store and globals are shared.
const QString kSecao = QStringLiteral("CNF_PNED");

class ConfigPainel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clearing the keys is not enough: the globals keep earlier values until LeConfiguracao
        // reads the emptied section.
        ApagaConfigTeste(kSecao);
        LeConfiguracao();
    }
    void TearDown() override
    {
        // Leaves the defaults behind for whichever test runs next in the same process.
        ApagaConfigTeste(kSecao);
        LeConfiguracao();
    }
};

TEST(ConfigPainelLinhas, RowsThatFitTheScreen)
{
    struct {
        int alturaPx;
        // The count is held between 2 and 14, however small or tall the screen.
        int linhas;
    } const casos[] = {{0, 2}, {400, 2}, {768, 3}, {1080, 5}, {1440, 7}, {2880, 14}, {10000, 14}};
    for (const auto& c : casos)
        EXPECT_EQ(LinhasDaTela(c.alturaPx), c.linhas) << c.alturaPx;
}

TEST_F(ConfigPainel, NoStoredKeysGiveTheDefaults)
{
    const ConfigPainelED c = ConfigPainelED::Carrega(1080);
    // Indexes start at 1: k runs over four groups and j over two entries in each.
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(c.varSel[k], 1);
        EXPECT_EQ(c.unidade[k][1], 0);
        EXPECT_EQ(c.unidade[k][2], 1);
        for (int j = 1; j <= 2; ++j) {
            EXPECT_EQ(c.vlrMin[k][j], 0);
            EXPECT_EQ(c.vlrMax[k][j], kSemLimite);
            EXPECT_EQ(c.vlrAlm[k][j], 0);
            EXPECT_TRUE(c.outroMed[k][j].isEmpty());
        }
        EXPECT_EQ(c.cor[k][1], 0xC000);
        EXPECT_EQ(c.cor[k][2], 0xFF);
    }
    EXPECT_TRUE(c.focar[1]);
    EXPECT_TRUE(c.focar[2]);
    // With no stored LINHAS_PN the row count comes from the height, 5 for 1080 as in the table
    // above.
    EXPECT_EQ(c.linhas, 5);
    // 0 means no invalid entry; otherwise the result is the number k of the offending group.
    EXPECT_EQ(c.EntradaInvalida(), 0);
}

TEST_F(ConfigPainel, StoredValuesOutsideThePageAreBroughtIntoRange)
{
    struct {
        const char* linhasPn;
        const char* unidade;
        int linhas;
        // Numbers outside the range go to its nearest end: 20 rows become 14, unit 7 becomes 2.
        // Text that is no number gives the default, 3 rows for a height of 768 and unit 0. A
        // stored 9 stays, although that screen would get 3.
        int unidadeLida;
    } const casos[] = {{"20", "7", 14, 2}, {"1", "-1", 2, 0}, {"-3", "2", 2, 2}, {"abc", "x", 3, 0}, {"9", "1", 9, 1}};
    for (const auto& c : casos) {
        GravaConfig(kSecao, QStringLiteral("LINHAS_PN"), QString::fromLatin1(c.linhasPn));
        // The two digits ending the key are k and j, so this one lands in unidade[3][2].
        GravaConfig(kSecao, QStringLiteral("NomeUnidVar32"), QString::fromLatin1(c.unidade));
        LeConfiguracao();
        const ConfigPainelED cfg = ConfigPainelED::Carrega(768);
        EXPECT_EQ(cfg.linhas, c.linhas) << c.linhasPn;
        EXPECT_EQ(cfg.unidade[3][2], c.unidadeLida) << c.unidade;
    }
}

TEST_F(ConfigPainel, GravarThenStartUpReadsTheSamePage)
{
    ConfigPainelED c = ConfigPainelED::Carrega(1080);
    c.varSel[2] = 2;
    c.focar[1] = false;
    c.unidade[4][1] = 2;
    c.outroMed[4][1] = QStringLiteral("galões");
    c.vlrMin[1][1] = 10;
    c.vlrMax[1][1] = 500;
    c.vlrMax[3][2] = 0;  // an empty box: six nines
    c.vlrAlm[2][2] = 75;
    c.cor[1][1] = 0xFFFF;
    c.linhas = 6;
    ASSERT_TRUE(c.Grava());
    // Grava puts the replacement into the page object too, so it matches what was stored.
    EXPECT_EQ(c.vlrMax[3][2], 999999);

    // Wiped so that the values compared below must come from the store, not from what Grava left
    // in memory.
    vgPnVarSel = {};
    vgPnVlrMax = {};
    LeConfiguracao();
    // A height far from 1080, so the 6 rows can only be the stored ones.
    const ConfigPainelED lido = ConfigPainelED::Carrega(100);
    EXPECT_EQ(lido.varSel, c.varSel);
    EXPECT_EQ(lido.focar, c.focar);
    EXPECT_EQ(lido.unidade, c.unidade);
    EXPECT_EQ(lido.vlrMin, c.vlrMin);
    EXPECT_EQ(lido.vlrMax, c.vlrMax);
    EXPECT_EQ(lido.vlrAlm, c.vlrAlm);
    EXPECT_EQ(lido.cor, c.cor);
    EXPECT_EQ(lido.outroMed, c.outroMed);
    EXPECT_EQ(lido.linhas, 6);
    EXPECT_EQ(LeConfig(kSecao, QStringLiteral("VlrMax32")), QStringLiteral("999999"));
}

TEST_F(ConfigPainel, MinimumAboveMaximumIsRefusedAndNothingStored)
{
    ConfigPainelED c = ConfigPainelED::Carrega(1080);
    c.linhas = 8;
    c.vlrMin[3][2] = 600;
    c.vlrMax[3][2] = 500;
    EXPECT_EQ(c.EntradaInvalida(), 3);
    EXPECT_FALSE(c.Grava());
    // The row count was valid, yet it is not stored either: one bad group refuses the whole page.
    EXPECT_TRUE(LeConfig(kSecao, QStringLiteral("LINHAS_PN")).isEmpty());
    EXPECT_EQ(vgPnVlrMin[3][2], 0);

    c.vlrMax[3][2] = 600;  // the minimum itself is in range
    EXPECT_EQ(c.EntradaInvalida(), 0);
    EXPECT_TRUE(c.Grava());
    // Grava updates the global itself, with no LeConfiguracao in between.
    EXPECT_EQ(vgPnVlrMin[3][2], 600);
}

TEST_F(ConfigPainel, KwhThresholdNeverNegative)
{
    struct {
        qint32 valor;
        const char* gravado;
    } const casos[] = {{250, "250"}, {0, "0"}, {-5, "0"}};
    for (const auto& c : casos) {
        ASSERT_TRUE(GravaAlarmeKwh(c.valor));
        EXPECT_EQ(LeConfig(kSecao, QStringLiteral("VlrAlmKwh")), QString::fromLatin1(c.gravado));
        // Read again so the global is checked as start-up would fill it; -5 was stored as "0" and
        // comes back as 0.
        LeConfiguracao();
        EXPECT_EQ(QString::number(vgPnAlarmeKwh), QString::fromLatin1(c.gravado));
    }
}

} // namespace
