/*
 * Checks the functions that handle a QVariantList as an array edited in place: last index,
 * appending, inserting, removing, sorting and searching. Lookups that find nothing are expected to
 * give -1, and inserts or removals at an index outside the list to leave it unchanged.
 */
#include <gtest/gtest.h>

#include "Conversoes.h"
#include "Vetores.h"

TEST(Vetores, BoundsAndAppending)
{
    QVariantList v;
    // An empty list and a value that is no list both give -1, so a loop from 0 up to the limit
    // runs zero times.
    EXPECT_EQ(LimiteVetor(v), -1);
    EXPECT_EQ(LimiteVetor(QVariant(5)), -1);
    EXPECT_EQ(LimiteVetor(QVariant(QVariantList{1, 2, 3, 4, 5})), 4);
    AdicionaVetor(v, QStringLiteral("a"));
    AdicionaVetor(v, 2);
    EXPECT_EQ(v, (QVariantList{QStringLiteral("a"), 2}));
    EXPECT_EQ(LimiteVetor(v), 1);
}

TEST(Vetores, InsertAndRemove)
{
    struct Caso {
        const char* nome;
        QVariantList antes;
        int indice;
        QVariantList depois;
    };
    // The index must name an existing element: 3 on three elements does not append. The one
    // exception is index 0 of an empty list.
    const Caso insercoes[] = {
        {"at the start", {10, 20, 30}, 0, {5, 10, 20, 30}},
        {"in the middle", {10, 20, 30}, 2, {10, 20, 5, 30}},
        {"above the top", {10, 20, 30}, 3, {10, 20, 30}},
        {"below zero", {10, 20, 30}, -1, {10, 20, 30}},
        {"unsized, index 0", {}, 0, {5}},
        {"unsized, index 1", {}, 1, {}},
    };
    for (const auto& c : insercoes) {
        QVariantList v = c.antes;
        InsereVetor(v, c.indice, 5);
        EXPECT_EQ(v, c.depois) << c.nome;
    }
    const Caso remocoes[] = {
        {"middle", {10, 20, 30}, 1, {10, 30}},
        {"only element", {10}, 0, {}},
        {"outside", {10, 20}, 2, {10, 20}},
        {"unsized", {}, 0, {}},
    };
    for (const auto& c : remocoes) {
        QVariantList v = c.antes;
        RemoveVetor(v, c.indice);
        EXPECT_EQ(v, c.depois) << c.nome;
    }
}

TEST(Vetores, SortingSearchingAndPrefixes)
{
    QVariantList n{3, 1, 2};
    OrdenaVetor(n);
    EXPECT_EQ(n, (QVariantList{1, 2, 3}));
    // Capitals sort first because the order follows character codes: A is 65, B 66, a 97, b 98.
    QVariantList t{QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("A")};
    OrdenaVetor(t);
    EXPECT_EQ(t, (QVariantList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("b")}));
    QVariantList misto{3, QStringLiteral("2"), 1};  // numeric texts compare as numbers
    OrdenaVetor(misto);
    EXPECT_EQ(misto, (QVariantList{1, QStringLiteral("2"), 3}));
    // A comparison that cannot be made ends the sort where it stands.
    QVariantList parado{2, 1, QStringLiteral("x"), 0};
    OrdenaVetor(parado);
    // 2 and 1 have changed places before the text stops the sort; 0 is still last, where a
    // finished sort would have moved it forward.
    EXPECT_EQ(parado[0], QVariant(1));
    EXPECT_EQ(parado[3], QVariant(0));

    const QVariantList modelos{QStringLiteral("KM4300T"), QStringLiteral("KM7600C")};
    EXPECT_EQ(IndicePrefixo(modelos, QStringLiteral("KM76")), 1);
    // Every text starts with the empty prefix, so the first index wins; an empty list still gives
    // -1.
    EXPECT_EQ(IndicePrefixo(modelos, QString()), 0);
    EXPECT_EQ(IndicePrefixo(modelos, QStringLiteral("KM8")), -1);
    EXPECT_EQ(IndicePrefixo({}, QString()), -1);
    EXPECT_EQ(IndiceVetor(modelos, QStringLiteral("KM7600C")), 1);
    // 2.0 equals the integer 2, and of the two equal elements the lower index is returned.
    EXPECT_EQ(IndiceVetor(QVariantList{1, 2, 2}, 2.0), 1);
    EXPECT_EQ(IndiceVetor(QVariantList{1, 2}, Nulo()), -1);
    EXPECT_EQ(IndiceVetor(QVariant(3), 3), -1);
}
