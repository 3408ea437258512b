#include <gtest/gtest.h>

#include "Ambiente.h"
#include "clsMascara.h"

namespace {
struct Digitado {
    QString texto;
    int cursor;
    bool bip;
};

// Types the keys one by one into box 0 of a mask; "." goes round again as the separator,
// as the window would send it.
Digitado digita(clsMascara& m, clsMascara::Caixa& c, const QString& teclas)
{
    bool bip = false;
    for (QChar k : teclas) {
        auto r = m.AplicaTecla(0, c, k.unicode());
        if (r.acao == clsMascara::Acao::ReenviaSeparador)
            r = m.AplicaTecla(0, c, modGeral::vgSepDecimal.at(0).unicode());
        bip = bip || r.bip;
    }
    return {c.texto, c.cursor, bip};
}

Digitado digita(const QString& mascara, int tipo, const QString& teclas, int maximo = 0)
{
    clsMascara m;
    m.Inicializa(QStringLiteral("EdBox"));
    m.Mascara(0, mascara, tipo);
    clsMascara::Caixa c;
    c.maximo = maximo;
    return digita(m, c, teclas);
}
}  // namespace

class MascaraLocal : public ::testing::TestWithParam<const char*> {
protected:
    LocalidadeFixa local{QString::fromLatin1(GetParam())};
    QString sep() const { return modGeral::vgSepDecimal; }
};

INSTANTIATE_TEST_SUITE_P(Localidades, MascaraLocal, ::testing::ValuesIn(kLocalidades));

TEST_P(MascaraLocal, TypingIntoMasks)
{
    struct Caso {
        const char* mascara;
        int tipo;
        const char* teclas;
        int maximo;
        const char* esperado;  // "," stands for the decimal separator
    };
    const Caso casos[] = {
        {"99:99:99", 10, "123456", 8, "12:34:56"},
        {"99:99:99", 10, "12a3b4", 8, "12:34"},
        {"99:99:99", 10, "1234567", 8, "12:34:56"},
        {"99:99:99", 10, "1234567", 0, "12:34:567"},  // no maximum: beyond the mask anything goes
        {"99.999.999/9999-99", 10, "11222333000181", 0, "11.222.333/0001-81"},
        {"@!", 10, "abc1", 0, "ABC1"},
        {" @!  9x", 10, "5b", 0, "5B"},
        {"9999", 3, "+12", 0, "+12"},
        {"9999", 3, "-1a2", 0, "-12"},
        {"##", 10, "1 2", 2, "1 "},
        {"999,99", 6, "123", 0, "123,"},
        {"999,99", 6, "123456", 0, "123,45"},
        {"999,99", 6, "12.3", 0, "12,3"},
        {"999,99", 6, "1,5", 0, "1,5"},
        {"AAA", 10, "a1b", 0, "ab"},
        {"NNN", 10, "a1.", 0, "a1"},
        {"@A", 10, "aç1 B", 5, "aç B"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.mascara) + " / " + c.teclas);
        // A "," in a case means the separator of the settings.
        const QString teclas = QString::fromUtf8(c.teclas).replace(QLatin1Char(','), sep());
        const QString esperado = QString::fromUtf8(c.esperado).replace(QLatin1Char(','), sep());
        EXPECT_EQ(digita(QString::fromLatin1(c.mascara), c.tipo, teclas, c.maximo).texto, esperado);
    }
}

TEST_P(MascaraLocal, DecimalsCaretAndSecondSeparator)
{
    clsMascara m;
    m.Inicializa(QStringLiteral("EdBox"));
    m.Mascara(0, QStringLiteral("999,99"), 6);
    clsMascara::Caixa c;
    auto d = digita(m, c, QStringLiteral("123"));
    EXPECT_EQ(d.texto, QStringLiteral("123") + sep());
    EXPECT_EQ(d.cursor, 4);  // after the separator
    d = digita(m, c, QStringLiteral("4") + sep());
    EXPECT_TRUE(d.bip);
    EXPECT_EQ(d.texto, QStringLiteral("123") + sep() + QStringLiteral("4"));
}

// Several boxes of one array, masked out of order: each box types by its own mask, a
// mask given again replaces the box's, and another array starts with no masks at all.
TEST(Mascara, CompilingMasks)
{
    const auto digitaEm = [](clsMascara& m, int indice, const QString& teclas) {
        clsMascara::Caixa c;
        for (QChar k : teclas)
            m.AplicaTecla(indice, c, k.unicode());
        return c.texto;
    };
    struct Caso {
        int indice;
        const char* teclas;
        const char* esperado;
    };
    clsMascara m;
    m.Inicializa(QStringLiteral("EdBox"));
    EXPECT_EQ(m.NControle(), -1);
    m.Mascara(3, QStringLiteral("  @! 9x"), 10);
    m.Mascara(1, QStringLiteral("999,999999"), 5);
    m.Mascara(2, QStringLiteral("@A"), 10);
    // "," stands for the decimal separator.
    const Caso antes[] = {
        {0, "a1-b", "a1-b"},            // never masked: anything
        {3, "5b", "5B"},                // blanks and "@!" before the mask
        {3, "b5", "5"},                 // the first place is a digit
        {1, "1,12345678", "1,123456"},  // six decimals
        {2, "a1b", "ab"},               // letters, as typed
    };
    const auto comSeparador = [](const char* t) {
        return QString::fromLatin1(t).replace(QLatin1Char(','), modGeral::vgSepDecimal);
    };
    for (const Caso& c : antes)
        EXPECT_EQ(digitaEm(m, c.indice, comSeparador(c.teclas)), comSeparador(c.esperado)) << c.indice << " " << c.teclas;
    // A text type has no decimals: the comma stays a place of the mask, no separator is taken.
    m.Mascara(1, QStringLiteral("999,99"), 10);
    EXPECT_EQ(digitaEm(m, 1, QStringLiteral("12345")), QStringLiteral("123"));
    EXPECT_EQ(digitaEm(m, 1, QStringLiteral("1.5")), QStringLiteral("15"));
    m.Mascara(4, QStringLiteral("999"), 10);
    EXPECT_EQ(m.Ajusta(4, QStringLiteral("7")), QStringLiteral("007"));

    // Another box array: the masks of the previous one are gone.
    m.Inicializa(QStringLiteral("txtCampo"));
    for (int i = 0; i <= 4; ++i)
        EXPECT_EQ(m.Ajusta(i, QStringLiteral("7")), QStringLiteral("7")) << i;
}

TEST(Mascara, EditingKeys)
{
    clsMascara m;
    m.Inicializa(QStringLiteral("EdBox"));
    m.Mascara(0, QStringLiteral("99:99:99"), 10);

    clsMascara::Caixa c{QStringLiteral("12:34:56"), 0, 0, 8, 8};
    EXPECT_EQ(digita(m, c, QStringLiteral("9")).texto, QStringLiteral("9"));  // typing replaces the selection

    c = {QStringLiteral("12:3"), 3, 3, 0, 8};  // caret just after the literal
    m.AplicaTecla(0, c, 8);
    EXPECT_EQ(c.texto, QStringLiteral("12:3"));
    EXPECT_EQ(c.cursor, 2);

    c = {QStringLiteral("12:34"), 0, 0, 0, 8};
    m.AplicaTecla(0, c, 8);
    EXPECT_EQ(c.texto, QStringLiteral("12:34"));
    EXPECT_EQ(c.cursor, 0);

    c = {QStringLiteral("12:34:56"), 3, 3, 0, 8};
    m.AplicaTecla(0, c, clsMascara::kApagar);
    EXPECT_EQ(c.texto, QStringLiteral("12:45:6"));

    EXPECT_EQ(m.AplicaTecla(0, c, 13).tecla, 13);
    EXPECT_EQ(m.AplicaTecla(0, c, 27).tecla, 27);
    EXPECT_EQ(m.AplicaTecla(0, c, clsMascara::kAbaixo).acao, clsMascara::Acao::Tab);
    EXPECT_EQ(m.AplicaTecla(0, c, clsMascara::kAcima).acao, clsMascara::Acao::TabReverso);
}

// Boxes of the array that were never given a mask take what is typed as it is typed.
TEST(Mascara, BoxesWithoutAMask)
{
    clsMascara m;
    m.Inicializa(QStringLiteral("EdBox"));
    m.Mascara(0, QStringLiteral("99"), 10);
    m.Mascara(2, QStringLiteral("99"), 10);
    for (int indice : {1, 3, 7}) {
        SCOPED_TRACE(indice);
        clsMascara::Caixa c;
        for (QChar k : QStringLiteral("Rua 7-B"))
            EXPECT_EQ(m.AplicaTecla(indice, c, k.unicode()).tecla, 0);
        EXPECT_EQ(c.texto, QStringLiteral("Rua 7-B"));
        EXPECT_EQ(c.cursor, 7);
        EXPECT_EQ(m.Ajusta(indice, c.texto), QStringLiteral("Rua 7-B"));
    }
}

TEST(Mascara, LeavingABox)
{
    clsMascara m;
    m.Inicializa(QStringLiteral("EdBox"));
    m.Mascara(0, QStringLiteral("999"), 10);
    m.Mascara(1, QStringLiteral("###"), 10);
    m.Mascara(2, QStringLiteral("9999"), 3);
    m.Mascara(3, QStringLiteral("99:99"), 10);
    m.Mascara(4, QString(), 3);
    m.Mascara(5, QStringLiteral("99"), 10);
    EXPECT_EQ(m.Ajusta(0, QStringLiteral("7")), QStringLiteral("007"));
    EXPECT_EQ(m.Ajusta(0, QStringLiteral("12345")), QStringLiteral("345"));
    EXPECT_EQ(m.Ajusta(1, QStringLiteral(" 7")), QStringLiteral("  7"));
    EXPECT_EQ(m.Ajusta(2, QString()), QStringLiteral("0"));
    EXPECT_EQ(m.Ajusta(2, QStringLiteral("12")), QStringLiteral("12"));
    EXPECT_EQ(m.Ajusta(3, QStringLiteral("1")), QStringLiteral("1"));
    EXPECT_EQ(m.Ajusta(4, QString()), QString());
}
