// Mask compiler, strip/insert, formatting and value conversions, without a control.
#include "Mascara.h"
#include "ModFennick.h"
#include "RegionalFixo.h"

#include <gtest/gtest.h>

using T = TipoDeCampo;

// One row of the compiler table: the first three fields are the input of Mascara::Compila, the
// others are compared with the MascaraCompilada it returns. Rows are filled by position, so a
// field added or moved here must be added or moved in each row; two swapped bools would still
// compile.
struct CasoCompila {
    const char* mask;
    T tipo;
    const char* listFields;
    // The expected model keeps one position per mask character for numbers, separators included:
    // "999,99" becomes six nines, not five. Commands such as "@!" are taken out, so " @! @A XX"
    // leaves "XX".
    const char* modelo;
    // Digit places without separators, filled for Numeric and Spinner masks: "9.999.999,99" gives
    // 7 and 2 although its model has 12 positions. Text and date rows expect 0 in both.
    int digInt, digDec;
    // True in the rows whose numeric mask has a "." between integer places; "999,99" and "9999"
    // ask for no grouping.
    bool agrupa;
    int maxLength; // -1: left as the host set it
    bool maiusc, minusc, letras;
};

// The empty fixture only ties the row type to the suite, so that GetParam() in the body returns a
// CasoCompila.
class FennickCompilaTabela : public ::testing::TestWithParam<CasoCompila> {};

TEST_P(FennickCompilaTabela, ModeloContagensEFlags)
{
    // Nothing reads r again; it is built before Compila so that the mask is compiled with day
    // first and a decimal comma.
    RegionalFixo r(true, QStringLiteral(","));
    const CasoCompila& c = GetParam();
    const MascaraCompilada m = Mascara::Compila(QString::fromUtf8(c.mask), c.tipo, QString::fromUtf8(c.listFields));
    // EXPECT rather than ASSERT lets one run report each field of the row that differs, instead of
    // stopping at the first.
    EXPECT_EQ(m.modelo, QString::fromUtf8(c.modelo));
    EXPECT_EQ(m.digInteiros, c.digInt);
    EXPECT_EQ(m.digDecimais, c.digDec);
    EXPECT_EQ(m.agrupa, c.agrupa);
    EXPECT_EQ(m.maxLength, c.maxLength);
    EXPECT_EQ(m.maiusculas, c.maiusc);
    EXPECT_EQ(m.minusculas, c.minusc);
    EXPECT_EQ(m.soLetras, c.letras);
}

// Google Test names these cases by their index, so a row inserted in the middle renumbers the ones
// after it. A date written with letters compiles to digit positions, except that "mmm" becomes
// "!aa", one capital and two small letters as in "Mar". An empty date mask still gets the model
// "99/99/99" but leaves maxLength at -1. When listFields is filled, the mask is dropped: empty
// model, no places and maxLength 0.
INSTANTIATE_TEST_SUITE_P(Mascaras, FennickCompilaTabela, ::testing::Values(
    CasoCompila{"999,99", T::Numeric, "", "999999", 3, 2, false, 6, false, false, false},
    CasoCompila{"9.999.999,99", T::Numeric, "", "999999999999", 7, 2, true, 12, false, false, false},
    CasoCompila{"9.999,99", T::Spinner, "", "99999999", 4, 2, true, 8, false, false, false},
    CasoCompila{"9999", T::Numeric, "", "9999", 4, 0, false, 4, false, false, false},
    CasoCompila{"", T::Numeric, "", "", 0, 0, false, -1, false, false, false},
    CasoCompila{"@!", T::Character, "", "", 0, 0, false, -1, true, false, false},
    CasoCompila{"@a", T::Character, "", "", 0, 0, false, -1, false, true, false},
    CasoCompila{"@A", T::Character, "", "", 0, 0, false, -1, false, false, true},
    CasoCompila{" @! @A XX", T::Character, "", "XX", 0, 0, false, -1, true, false, true},
    CasoCompila{"@zAAA", T::Character, "", "AAA", 0, 0, false, -1, false, false, false},
    CasoCompila{"99/99/9999", T::Date, "", "99/99/9999", 0, 0, false, 10, false, false, false},
    CasoCompila{"dd/mmm/yyyy", T::Date, "", "99/!aa/9999", 0, 0, false, 11, false, false, false},
    CasoCompila{"", T::Date, "", "99/99/99", 0, 0, false, -1, false, false, false},
    CasoCompila{"99:99", T::Date, "", "99:99", 0, 0, false, 5, false, false, false},
    CasoCompila{"(99) 9999-9999", T::Character, "", "(99) 9999-9999", 0, 0, false, 14, false, false, false},
    CasoCompila{"999,99", T::Numeric, "A|B", "", 0, 0, false, 0, false, false, false},
    CasoCompila{"99/99", T::Character, "X", "", 0, 0, false, 0, false, false, false}));

// MascaraData turns a model of nines into a picture with letters. Slashed pairs become day and
// month in the regional order, pairs with colons become hours, minutes and seconds in either
// order, and an empty model counts as "99/99/99". A picture already in letters comes back
// unchanged, and a "99" after the year stays as digits.
TEST(FennickMascaraData, OrdemDoDiaMesEHoras)
{
    struct Caso { bool diaPrimeiro; const char* modelo; const char* esperado; };
    const Caso casos[] = {
        {true, "99/99/9999", "dd/mm/yyyy"}, {false, "99/99/9999", "mm/dd/yyyy"},
        {true, "99/99/99", "dd/mm/yy"}, {false, "99/99/99", "mm/dd/yy"},
        {true, "99:99", "hh:mm"}, {false, "99:99:99", "hh:mm:ss"},
        {true, "", "dd/mm/yy"}, {false, "", "mm/dd/yy"}, {true, "dd/mm/yyyy", "dd/mm/yyyy"},
        {true, "99/99/9999 99", "dd/mm/yyyy 99"},
    };
    for (const Caso& c : casos) {
        // Built anew in each pass, so a row runs under its own day order and not under the one
        // left by the row before. The decimal separator follows the order: comma with day first,
        // point with month first.
        RegionalFixo r(c.diaPrimeiro, c.diaPrimeiro ? QStringLiteral(",") : QStringLiteral("."));
        EXPECT_EQ(Mascara::MascaraData(QString::fromUtf8(c.modelo)), QString::fromUtf8(c.esperado)) << c.modelo;
    }
}

// Strip takes the mask's literals out of a text and Insert puts them back; the pairs below pin
// down what counts as a literal for each data type and where the work starts.
TEST(FennickStripInsert, LiteraisSaemEVoltam)
{
    RegionalFixo r(true, QStringLiteral(","));
    // The slash is the third character: a start of 1 covers it and it goes, while the start of 4
    // further down lies beyond it and it stays.
    EXPECT_EQ(Mascara::Strip(QStringLiteral("12/34"), 1, QStringLiteral("99/99"), T::Character), QStringLiteral("1234"));
    EXPECT_EQ(Mascara::Insert(QStringLiteral("1234"), 0, QStringLiteral("99/99")), QStringLiteral("12/34"));
    // positions before start stay as they are
    EXPECT_EQ(Mascara::Strip(QStringLiteral("12/34"), 4, QStringLiteral("99/99"), T::Character), QStringLiteral("12/34"));
    // a blank is data at an "A" position, a literal at a "9" position
    EXPECT_EQ(Mascara::Strip(QStringLiteral("A B"), 1, QStringLiteral("AAA"), T::Character), QStringLiteral("A B"));
    EXPECT_EQ(Mascara::Strip(QStringLiteral("1 2"), 1, QStringLiteral("999"), T::Character), QStringLiteral("12"));
    // "#" makes the blank data everywhere
    EXPECT_EQ(Mascara::Strip(QStringLiteral("1 2"), 1, QStringLiteral("9#9"), T::Character), QStringLiteral("1 2"));
    // numbers keep their separators and sign
    EXPECT_EQ(Mascara::Strip(QStringLiteral("-1.234,5"), 1, QStringLiteral("99999999"), T::Numeric), QStringLiteral("-1.234,5"));
    // the deletion mark always goes
    EXPECT_EQ(Mascara::Strip(QStringLiteral("1\u00FF2"), 1, QString(), T::Character), QStringLiteral("12"));
    // two literals in a row: only the first comes back before the next character
    EXPECT_EQ(Mascara::Insert(QStringLiteral("123"), 0, QStringLiteral("9/-99")), QStringLiteral("1/23"));
    // The literal ")" comes back before the 3, but the blank after it does not, so the 3 takes the
    // blank's position and 4567 fill the next four nines. The hyphen then falls before the 8, and
    // the result has 13 characters against the mask's 14.
    EXPECT_EQ(Mascara::Insert(QStringLiteral("1234567890"), 0, QStringLiteral("(99) 9999-9999")), QStringLiteral("(12)34567-890"));
}

// One row for FormatText: the regional setting, the mask with its type and filler, then the text
// given and the text wanted.
struct CasoFormato {
    bool diaPrimeiro;
    // The decimal separator in force. It governs how entrada is read and how the result is
    // written, but not how the mask is written.
    const char* sep;
    // Masks use "," for decimals and "." for grouping under both settings: "9.999,99" with sep "."
    // still yields "1,234.50".
    const char* mask;
    T tipo;
    // Filler for a text shorter than its mask: "0" with "999999" turns "12" into "000012", padding
    // on the left. The other rows leave it empty.
    const char* stuff;
    const char* entrada;
    const char* esperado;
};

class FennickFormatTextTabela : public ::testing::TestWithParam<CasoFormato> {};

// The mask and the input go into the failure message because CasoFormato has no printer of its
// own, and Google Test would show it as raw bytes.
TEST_P(FennickFormatTextTabela, FormataPelaMascara)
{
    const CasoFormato& c = GetParam();
    RegionalFixo r(c.diaPrimeiro, QString::fromUtf8(c.sep));
    EXPECT_EQ(FormatText(QString::fromUtf8(c.entrada), QString::fromUtf8(c.mask), c.tipo, QString::fromUtf8(c.stuff)),
              QString::fromUtf8(c.esperado))
        << c.mask << " " << c.entrada;
}

// Rounding comes before the check for room: 999,999 rounds to 1000,00, which needs four integer
// places, so "999,99" shows the marker. The marker follows the digit places and has no grouping,
// hence "####,##" for "9.999,99". A minus sign takes no digit place, so -1234 still fits that
// mask. Empty text gives ",00" without a leading zero, while 1,5E-3 rounded to two places gives
// "0,00".
INSTANTIATE_TEST_SUITE_P(Casos, FennickFormatTextTabela, ::testing::Values(
    CasoFormato{true, ",", "999,99", T::Numeric, "", "12,5", "12,50"},
    CasoFormato{true, ",", "999,99", T::Numeric, "", "", ",00"},
    // a value the mask cannot hold is never cut: the overflow marker shows instead
    CasoFormato{true, ",", "999,99", T::Numeric, "", "1234", "###,##"},
    CasoFormato{true, ",", "9.999,99", T::Numeric, "", "1234,5", "1.234,50"},
    CasoFormato{true, ",", "9.999,99", T::Numeric, "", "-1234", "-1.234,00"},
    CasoFormato{true, ",", "9.999,99", T::Numeric, "", "12345", "####,##"},
    CasoFormato{true, ",", "9.999.999,99", T::Numeric, "", "1234567", "1.234.567,00"},
    // decimals are rounded, not dropped
    CasoFormato{true, ",", "999,99", T::Numeric, "", "12,345", "12,35"},
    CasoFormato{true, ",", "999,99", T::Numeric, "", "12,344", "12,34"},
    CasoFormato{true, ",", "999,99", T::Numeric, "", "9,999", "10,00"},
    CasoFormato{true, ",", "999,99", T::Numeric, "", "999,999", "###,##"},
    CasoFormato{true, ",", "9999", T::Numeric, "", "12,5", "13"},
    CasoFormato{true, ",", "9999", T::Numeric, "", "12,4", "12"},
    CasoFormato{true, ",", "9.999", T::Numeric, "", "-12,5", "-13"},
    CasoFormato{true, ",", "999,99", T::Numeric, "", "1,5E-3", "0,00"},
    CasoFormato{true, ",", "99,9999", T::Numeric, "", "1,5E-3", "0,0015"},
    // decimal point settings
    CasoFormato{false, ".", "9.999,99", T::Numeric, "", "1234.5", "1,234.50"},
    CasoFormato{false, ".", "999,99", T::Numeric, "", "12.5", "12.50"},
    CasoFormato{false, ".", "9.999,99", T::Numeric, "", "1,234.567", "1,234.57"},
    // text masks
    CasoFormato{true, ",", "999999", T::Character, "0", "12", "000012"},
    CasoFormato{true, ",", "99/99", T::Character, "", "1234", "12/34"},
    CasoFormato{true, ",", "", T::Numeric, "", "1234,567", "1234,567"},
    CasoFormato{true, ",", "99/99/9999", T::Date, "", "05032024", "05/03/2024"}));

// FieldValue reads the text of a field back into a typed value; the data type, the mask and the
// list decide how the text is understood.
TEST(FennickFieldValue, TextoParaValorPorTipo)
{
    RegionalFixo r(true, QStringLiteral(","));
    // With a list, the value is the zero-based position of the text in it, for Numeric as well as
    // Option. "B" in "A|B|C" gives 1, and a text that is not in the list gives -1.
    EXPECT_EQ(FieldValue(QStringLiteral("B"), T::Numeric, {}, QStringLiteral("A|B|C")).toInt(), 1);
    EXPECT_EQ(FieldValue(QStringLiteral("D"), T::Numeric, {}, QStringLiteral("A|B|C")).toInt(), -1);
    EXPECT_EQ(FieldValue(QStringLiteral("A"), T::Option, {}, QStringLiteral("A|B|C")).toInt(), 0);
    EXPECT_DOUBLE_EQ(FieldValue(QStringLiteral("1.234,5"), T::Numeric, QStringLiteral("9.999,99"), {}).toDouble(), 1234.5);
    EXPECT_EQ(FieldValue(QString(), T::Numeric, {}, {}).toInt(), 0);
    // The overflow marker stands for a number that could not be shown, so it must come back as an
    // invalid value and not as 0, which is what empty text reads as.
    EXPECT_FALSE(FieldValue(QStringLiteral("###,##"), T::Numeric, QStringLiteral("999,99"), {}).isValid());
    // Character text keeps its outer blanks; nothing is trimmed on the way to the value.
    EXPECT_EQ(FieldValue(QStringLiteral(" x "), T::Character, {}, {}).toString(), QStringLiteral(" x "));
    EXPECT_TRUE(FieldValue(QStringLiteral("X"), T::Boolean, {}, {}).toBool());
    // For Boolean a text of blanks counts as false, which matches the single blank that
    // FormatField writes for false.
    EXPECT_FALSE(FieldValue(QStringLiteral("  "), T::Boolean, {}, {}).toBool());
    EXPECT_FALSE(FieldValue(QString(), T::Date, QStringLiteral("99/99/9999"), {}).isValid());
    // 31 February has the right shape but is no calendar day, so it must give an invalid value
    // rather than roll over into March.
    EXPECT_FALSE(FieldValue(QStringLiteral("31/02/2024"), T::Date, QStringLiteral("99/99/9999"), {}).isValid());
    // 05/03/2024 is a real date in both orders, so reading it with the wrong one would give 3 May
    // and not an error; the exact QDate is what catches that.
    EXPECT_EQ(FieldValue(QStringLiteral("05/03/2024"), T::Date, QStringLiteral("99/99/9999"), {}).toDate(), QDate(2024, 3, 5));
}

TEST(FennickFieldValue, DataNaOrdemDoMesPrimeiro)
{
    RegionalFixo r(false, QStringLiteral("."));
    EXPECT_EQ(FieldValue(QStringLiteral("03/05/2024"), T::Date, QStringLiteral("99/99/9999"), {}).toDate(), QDate(2024, 3, 5));
    // With the point as decimal separator the comma becomes grouping: "1,234.5" is 1234.5 even
    // without a mask.
    EXPECT_DOUBLE_EQ(FieldValue(QStringLiteral("1,234.5"), T::Numeric, {}, {}).toDouble(), 1234.5);
}

TEST(FennickFormatField, ValorParaTextoPorTipo)
{
    // The whole block runs under both regional settings. Lists, booleans and plain text must give
    // the same result in each, while dates and numbers switch their expected text with
    // diaPrimeiro.
    for (bool diaPrimeiro : {true, false}) {
        RegionalFixo r(diaPrimeiro, diaPrimeiro ? QStringLiteral(",") : QStringLiteral("."));
        EXPECT_EQ(FormatField(2, {}, T::Option, QStringLiteral("A|B|C")), QStringLiteral("C"));
        // Position 3 is one past the end of a three-item list. It gives empty text, as -1 and a
        // null value do in the next two checks.
        EXPECT_EQ(FormatField(3, {}, T::Option, QStringLiteral("A|B|C")), QString());
        EXPECT_EQ(FormatField(-1, {}, T::Option, QStringLiteral("A|B|C")), QString());
        EXPECT_EQ(FormatField(QVariant(), {}, T::Option, QStringLiteral("A|B|C")), QString());
        EXPECT_EQ(FormatField(1, {}, T::Numeric, QStringLiteral("A|B|C")), QStringLiteral("B"));
        EXPECT_EQ(FormatField(true, {}, T::Boolean, {}), QStringLiteral("X"));
        // False is written as one blank, not as empty text.
        EXPECT_EQ(FormatField(false, {}, T::Boolean, {}), QStringLiteral(" "));
        EXPECT_EQ(FormatField(QDate(2024, 3, 5), QStringLiteral("99/99/9999"), T::Date, {}),
                  diaPrimeiro ? QStringLiteral("05/03/2024") : QStringLiteral("03/05/2024"));
        EXPECT_EQ(FormatField(1234.5, QStringLiteral("9.999,99"), T::Numeric, {}),
                  diaPrimeiro ? QStringLiteral("1.234,50") : QStringLiteral("1,234.50"));
        // 0.0001 is the smallest step four decimal places can show; it must appear in plain
        // digits, neither as an exponent nor rounded to zero.
        EXPECT_EQ(FormatField(0.0001, QStringLiteral("9,9999"), T::Numeric, {}),
                  diaPrimeiro ? QStringLiteral("0,0001") : QStringLiteral("0.0001"));
        // Five digits do not fit three places. The result is the marker and not a shortened number
        // such as 123 or 345, which would look like a real value.
        EXPECT_EQ(FormatField(12345, QStringLiteral("999"), T::Numeric, {}), QStringLiteral("###"));
        EXPECT_EQ(FormatField(QStringLiteral("abc"), {}, T::Character, {}), QStringLiteral("abc"));
    }
}

// A number handed over as text keeps its magnitude under either decimal separator: a text
// in the "." form is read as the number it writes, not with its point taken as grouping.
struct CasoNumeroTexto {
    const char* sep;
    T tipo;
    const char* mask;
    // A QVariant so that a row can pass either a text or a double; "12.5" as text and 12.5 as a
    // number must end in the same display.
    QVariant valor;
    const char* esperado;
};

// Google Test finds this overload by the argument's namespace, so it has to stay in the same one
// as CasoNumeroTexto. It makes a failing row print its separator, mask and value instead of raw
// bytes.
void PrintTo(const CasoNumeroTexto& c, std::ostream* os)
{
    *os << c.sep << " " << c.mask << " " << c.valor.toString().toStdString();
}

class FennickFormatFieldNumero : public ::testing::TestWithParam<CasoNumeroTexto> {};

TEST_P(FennickFormatFieldNumero, NuncaMudaAGrandeza)
{
    const CasoNumeroTexto& c = GetParam();
    // The day order is fixed because no row holds a date; only the separator varies.
    RegionalFixo r(true, QString::fromUtf8(c.sep));
    EXPECT_EQ(FormatField(c.valor, QString::fromUtf8(c.mask), c.tipo, {}), QString::fromUtf8(c.esperado));
}

// Under the decimal comma "1.234" is read as 1234, yet "0.125" stays a fraction and rounds to
// "0,13", so three digits after the point do not by themselves mean grouping. "1234.5" keeps its
// size too: it fits "9.999,99" as "1.234,50" and overflows "999,99" instead of turning into 12345.
INSTANTIATE_TEST_SUITE_P(Separadores, FennickFormatFieldNumero, ::testing::Values(
    // decimal comma
    CasoNumeroTexto{",", T::Numeric, "999,99", QStringLiteral("12.5"), "12,50"},
    CasoNumeroTexto{",", T::Numeric, "999,99", QStringLiteral("12,5"), "12,50"},
    CasoNumeroTexto{",", T::Numeric, "999,99", 12.5, "12,50"},
    CasoNumeroTexto{",", T::Numeric, "999,99", QStringLiteral("-0.25"), "-0,25"},
    CasoNumeroTexto{",", T::Numeric, "999,99", QStringLiteral("0.125"), "0,13"},
    CasoNumeroTexto{",", T::Numeric, "9.999,99", QStringLiteral("1234.5"), "1.234,50"},
    CasoNumeroTexto{",", T::Numeric, "999,99", QStringLiteral("1234.5"), "###,##"},
    CasoNumeroTexto{",", T::Numeric, "99,9999", QStringLiteral("1.5E-3"), "0,0015"},
    CasoNumeroTexto{",", T::Spinner, "999", QStringLiteral("12.4"), "12"},
    // grouping in the regional form stays grouping
    CasoNumeroTexto{",", T::Numeric, "9.999,99", QStringLiteral("1.234"), "1.234,00"},
    CasoNumeroTexto{",", T::Numeric, "9.999,99", QStringLiteral("1.234,5"), "1.234,50"},
    // decimal point
    CasoNumeroTexto{".", T::Numeric, "999,99", QStringLiteral("12.5"), "12.50"},
    CasoNumeroTexto{".", T::Numeric, "999,99", 12.5, "12.50"},
    CasoNumeroTexto{".", T::Numeric, "999,99", QStringLiteral("-0.25"), "-0.25"},
    CasoNumeroTexto{".", T::Numeric, "999,99", QStringLiteral("0.125"), "0.13"},
    CasoNumeroTexto{".", T::Numeric, "9.999,99", QStringLiteral("1234.5"), "1,234.50"},
    CasoNumeroTexto{".", T::Numeric, "99,9999", QStringLiteral("1.5E-3"), "0.0015"},
    // text masks are left alone
    CasoNumeroTexto{",", T::Character, "99.9", QStringLiteral("12.5"), "12.5"}));

TEST(FennickModulo, NomeCampoSQLEPegaToken)
{
    using modFennick::NomeCampoSQL;
    EXPECT_EQ(NomeCampoSQL(QStringLiteral("Nome")), QStringLiteral("Nome"));
    // A blank or a hyphen in a name calls for brackets, a plain name gets none, and a name already
    // in brackets is not wrapped a second time.
    EXPECT_EQ(NomeCampoSQL(QStringLiteral("Data Inicial")), QStringLiteral("[Data Inicial]"));
    EXPECT_EQ(NomeCampoSQL(QStringLiteral("[Data Inicial]")), QStringLiteral("[Data Inicial]"));
    // A dotted name is handled part by part: only "tab 1" needs brackets, and the dot stays
    // outside them.
    EXPECT_EQ(NomeCampoSQL(QStringLiteral("tab 1.x")), QStringLiteral("[tab 1].x"));
    EXPECT_EQ(NomeCampoSQL(QStringLiteral("a-b")), QStringLiteral("[a-b]"));

    // PegaToken returns the text before the separator and shortens resto by both, so the calls
    // below depend on their order. The last token has no separator after it: the call returns what
    // is left and empties resto, which lets a caller loop until it is empty.
    QString resto = QStringLiteral("A|B|C");
    EXPECT_EQ(modFennick::PegaToken(resto, QStringLiteral("|")), QStringLiteral("A"));
    EXPECT_EQ(resto, QStringLiteral("B|C"));
    EXPECT_EQ(modFennick::PegaToken(resto, QStringLiteral("|")), QStringLiteral("B"));
    EXPECT_EQ(modFennick::PegaToken(resto, QStringLiteral("|")), QStringLiteral("C"));
    EXPECT_TRUE(resto.isEmpty());
}

TEST(FennickModulo, LeNumeroComOsDoisSeparadores)
{
    {
        // Each setting lives in its own block, so this object is destroyed before the one with the
        // decimal point is built.
        RegionalFixo r(true, QStringLiteral(","));
        EXPECT_DOUBLE_EQ(modFennick::LeNumero(QStringLiteral("1.234,5")), 1234.5);
        EXPECT_DOUBLE_EQ(modFennick::LeNumero(QStringLiteral("2,5")), 2.5);
        // Reading stops at the first character that cannot belong to the number, so "-7abc" gives
        // -7; a text with no leading number gives 0.
        EXPECT_DOUBLE_EQ(modFennick::LeNumero(QStringLiteral("-7abc")), -7);
        EXPECT_DOUBLE_EQ(modFennick::LeNumero(QStringLiteral("abc")), 0);
        // This checks the type held by the variant, not its value: empty text must give a Short.
        EXPECT_EQ(modFennick::ValorNumerico(QString()).metaType().id(), QMetaType::Short);
    }
    {
        RegionalFixo r(false, QStringLiteral("."));
        EXPECT_DOUBLE_EQ(modFennick::LeNumero(QStringLiteral("1,234.5")), 1234.5);
    }
}

TEST(FennickModulo, TextoParaDataNasDuasOrdens)
{
    // An esperado left as {} is an invalid QDateTime and marks a text that must be refused.
    struct Caso { bool diaPrimeiro; const char* texto; QDateTime esperado; };
    const QDate d(2024, 3, 5);
    // The rows accept "/", "-" and "." between the parts, single digits and a two-digit year,
    // where 24 means 2024. Without a time the result is midnight. A number that cannot be a month
    // is not swapped into the day: 25/12/2024 is refused with month first, and 12/25/2024 with day
    // first.
    const Caso casos[] = {
        {true, "05/03/2024", QDateTime(d, QTime(0, 0))},
        {false, "03/05/2024", QDateTime(d, QTime(0, 0))},
        {false, "3-5-24", QDateTime(d, QTime(0, 0))},
        {false, "03/05/2024 10:30", QDateTime(d, QTime(10, 30))},
        {true, "05.03.2024 10:30:15", QDateTime(d, QTime(10, 30, 15))},
        // month names read in either order
        {true, "05/mar/2024", QDateTime(d, QTime(0, 0))},
        {false, "05/mar/2024", QDateTime(d, QTime(0, 0))},
        {false, "Mar/05/2024", QDateTime(d, QTime(0, 0))},
        // the year first is not reordered
        {false, "2024-03-05", QDateTime(d, QTime(0, 0))},
        // not dates
        {false, "25/12/2024", {}},
        {true, "12/25/2024", {}},
        {true, "05/xyz/2024", {}},
        {true, "abc", {}},
        {true, "  ", {}},
    };
    for (const Caso& c : casos) {
        RegionalFixo r(c.diaPrimeiro, c.diaPrimeiro ? QStringLiteral(",") : QStringLiteral("."));
        const QDateTime lida = modFennick::TextoParaData(QString::fromUtf8(c.texto));
        // Refused texts are checked through isValid(); the others must match in both date and
        // time.
        if (!c.esperado.isValid())
            EXPECT_FALSE(lida.isValid()) << c.texto << " " << c.diaPrimeiro;
        else
            EXPECT_EQ(lida, c.esperado) << c.texto << " " << c.diaPrimeiro;
    }
}
