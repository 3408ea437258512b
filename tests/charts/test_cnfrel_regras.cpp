// The rules of the chart settings dialog, as tables.
#include "ConfigGrafico.h"

#include <gtest/gtest.h>

namespace {

// Tables of inputs and expected results for the rules behind the chart settings, called directly
// with no window or database. They cover how a peak window is split, which phases are stored, how
// typed text is held to a range, and which quantities a model and its firmware may list. Each test
// stands alone and shares no state with the others.
TEST(CnfRelRegras, PeakWindowCrossingMidnight)
{
    // A window within one day is repeated in both pairs, while 22:00 to 02:00 becomes 22:00 to
    // 24:00 and 00:00 to 02:00. Equal ends at midnight do not count as crossing it.
    struct Caso { const char *ini, *fim, *p1, *p2, *p3, *p4; } casos[] = {
        {"18:00", "21:00", "18:00:00", "21:00:00", "18:00:00", "21:00:00"},
        {"22:00", "02:00", "22:00:00", "24:00:00", "00:00:00", "02:00:00"},
        {"00:00", "00:00", "00:00:00", "00:00:00", "00:00:00", "00:00:00"},
    };
    for (const auto& c : casos) {
        const auto pt = cnfRel::JanelaPonta(QString::fromLatin1(c.ini), QString::fromLatin1(c.fim));
        EXPECT_EQ(pt[1], QLatin1String(c.p1));
        EXPECT_EQ(pt[2], QLatin1String(c.p2)) << c.ini << "-" << c.fim;
        EXPECT_EQ(pt[3], QLatin1String(c.p3));
        EXPECT_EQ(pt[4], QLatin1String(c.p4));
    }
}

TEST(CnfRelRegras, StoredPhases)
{
    OpcoesCnfRel med;
    med.bMed = true;
    OpcoesCnfRel ch;
    ch.bCH = true;
    // At least one phase is always stored. On harmonic charts the fourth mark alone is not enough,
    // so 0001 gains the first phase. Single-phase equipment gets 1000 whatever was marked.
    struct Caso { bool tri; OpcoesCnfRel o; const char *marcadas, *gravadas; } casos[] = {
        {true, med, "0000", "1000"},
        {true, med, "0101", "0101"},
        {true, ch, "0001", "1001"},
        {true, ch, "0000", "1000"},
        {true, ch, "0010", "0010"},
        {false, med, "0110", "1000"},
        {false, ch, "0000", "1000"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(cnfRel::FasesGravadas(c.tri, c.o, QString::fromLatin1(c.marcadas)), QLatin1String(c.gravadas))
            << c.marcadas;
}

TEST(CnfRelRegras, BoxValueHeldToItsSpin)
{
    // The text is multiplied by the factor, then held to the range: 12,5 times 2 gives 25, and
    // 1000 times 2 stops at 1999. Empty text counts as 0.
    struct Caso { const char* texto; double fator; int min, max, esperado; } casos[] = {
        {"90", 1, 0, 60, 60}, {"15", 1, 0, 60, 15}, {"", 1, 0, 60, 0}, {"12,5", 2, 0, 1999, 25},
        {"1000", 2, 0, 1999, 1999}, {"-3", 1, 0, 99, 0},
    };
    for (const auto& c : casos)
        EXPECT_EQ(cnfRel::ValorSpin(QString::fromLatin1(c.texto), c.fator, c.min, c.max), c.esperado) << c.texto;
}

TEST(CnfRelRegras, MeasuredListByFlagsAndFirmware)
{
    // Slot 0 stays unused, so an index is the quantity's own number.
    std::array<QString, 24> nomes;
    for (int i = 1; i <= 23; ++i)
        nomes[size_t(i)] = QStringLiteral("Q%1").arg(i);
    OpcoesCnfRel tela;  // as the measurement screens set it
    tela.bMed = tela.bSetPoint = tela.bPonta = tela.bOmitSelPt = tela.bFaseFase = true;
    // Versions compare as numbers: as text, 10.00 would sort before 6.01. An empty version counts
    // as recent enough, but only on a model that has generation.
    struct Caso { const char* modelo; const char* versao; bool geracao; } casos[] = {
        {"KM8700R", "5.90", false}, {"KM8700R", "6.01", true}, {"KM8700R", "10.00", true},
        {"KM8700R", "", true}, {"KM3000", "10.00", false},
    };
    for (const auto& c : casos) {
        const QList<int> itens = cnfRel::ItensMedidas(tela, QString::fromLatin1(c.modelo), QString::fromLatin1(c.versao), nomes);
        EXPECT_FALSE(itens.contains(9));
        EXPECT_FALSE(itens.contains(11));
        EXPECT_FALSE(itens.contains(14));
        EXPECT_FALSE(itens.contains(23));
        EXPECT_TRUE(itens.contains(15));
        EXPECT_EQ(itens.contains(19), c.geracao) << c.modelo << " " << c.versao;
        EXPECT_EQ(itens.contains(22), c.geracao) << c.versao;
    }
    // Starts from the same flags, so the missing items come from these two changes and the model.
    OpcoesCnfRel integra = tela;
    integra.bIntegra = true;
    integra.bFaseFase = false;
    const QList<int> itens = cnfRel::ItensMedidas(integra, QStringLiteral("KM3000"), QString(), nomes);
    for (int i : {7, 13, 15, 16, 17, 18})
        EXPECT_FALSE(itens.contains(i)) << i;
}

}  // namespace
