// Value and Text of each data type on a control, under day-first and month-first settings.
#include "RegionalFixo.h"
#include "gMask.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

struct CasoValor {
    bool diaPrimeiro;
    const char* sep;
    int tipo;
    const char* mask;
    QVariant valor;      // written through Value
    const char* texto;   // shown afterwards
    QVariant lido;       // Value read back (invalid: Null)
};

class FennickValorTabela : public ::testing::TestWithParam<CasoValor> {};

TEST_P(FennickValorTabela, EscreveMostraELe)
{
    const CasoValor& c = GetParam();
    RegionalFixo r(c.diaPrimeiro, QString::fromUtf8(c.sep));
    gMask m;
    m.setDataType(c.tipo);
    m.setMask(QString::fromUtf8(c.mask));
    m.setValue(c.valor);
    EXPECT_EQ(m.Text(), QString::fromUtf8(c.texto)) << c.tipo << " " << c.mask;
    const QVariant lido = m.Value();
    if (!c.lido.isValid())
        EXPECT_FALSE(lido.isValid()) << c.tipo << " " << c.mask;
    else if (c.lido.metaType().id() == QMetaType::Double)
        EXPECT_DOUBLE_EQ(lido.toDouble(), c.lido.toDouble()) << c.tipo << " " << c.mask;
    else if (c.lido.metaType().id() == QMetaType::QDate)
        EXPECT_EQ(lido.toDate(), c.lido.toDate()) << c.tipo << " " << c.mask;
    else
        EXPECT_EQ(lido.toString(), c.lido.toString()) << c.tipo << " " << c.mask;
}

const QDate marco5(2024, 3, 5);

INSTANTIATE_TEST_SUITE_P(Tipos, FennickValorTabela, ::testing::Values(
    // Character and Memo
    CasoValor{true, ",", 0, "", QStringLiteral("abc"), "abc", QStringLiteral("abc")},
    CasoValor{true, ",", 0, "99/99", QStringLiteral("1234"), "12/34", QStringLiteral("12/34")},
    CasoValor{true, ",", 0, "", QVariant(), "", QString()},
    CasoValor{true, ",", 4, "", QStringLiteral("a\nb"), "a\nb", QStringLiteral("a\nb")},
    // Numeric under both separators, with rounding and the overflow marker
    CasoValor{true, ",", 1, "9.999,99", 1234.5, "1.234,50", 1234.5},
    CasoValor{false, ".", 1, "9.999,99", 1234.5, "1,234.50", 1234.5},
    CasoValor{true, ".", 1, "9.999,99", 1234.5, "1,234.50", 1234.5},
    CasoValor{true, ",", 1, "999,99", 12.345, "12,35", 12.35},
    CasoValor{true, ",", 1, "999,99", 1234, "###,##", 1234.0},
    CasoValor{true, ",", 1, "9.999,99", QStringLiteral("12345,678"), "####,##", 12345.678},
    // the marker itself given back stands for no number: Null, never 0
    CasoValor{true, ",", 1, "999,99", QStringLiteral("###,##"), "###,##", QVariant()},
    CasoValor{true, ",", 1, "999,99", QVariant(), "", 0.0},
    CasoValor{false, ".", 1, "99,9999", 0.00015, "0.0002", 0.0002},
    // a number given as text in the "." form keeps its magnitude
    CasoValor{true, ",", 1, "999,99", QStringLiteral("12.5"), "12,50", 12.5},
    CasoValor{true, ",", 1, "9.999,99", QStringLiteral("1.234"), "1.234,00", 1234.0},
    CasoValor{true, ".", 1, "999,99", QStringLiteral("12.5"), "12.50", 12.5},
    CasoValor{true, ",", 3, "", QStringLiteral("12.4"), "12", 12.0},
    // Date in both orders
    CasoValor{true, ",", 2, "99/99/9999", marco5, "05/03/2024", marco5},
    CasoValor{false, ".", 2, "99/99/9999", marco5, "03/05/2024", marco5},
    CasoValor{true, ".", 2, "99/99/9999", marco5, "05/03/2024", marco5},
    CasoValor{true, ",", 2, "", marco5, "05/03/24", marco5},
    CasoValor{false, ".", 2, "", marco5, "03/05/24", marco5},
    CasoValor{true, ",", 2, "dd/mmm/yyyy", marco5, "05/Mar/2024", marco5},
    CasoValor{true, ",", 2, "99/99/9999", QStringLiteral("05/03/2024"), "05/03/2024", marco5},
    CasoValor{true, ",", 2, "99/99/9999", QVariant(), "", QVariant()},
    // Spinner: the position of the bars
    CasoValor{true, ",", 3, "", 12, "12", 12.0},
    // Boolean and Option
    CasoValor{true, ",", 5, "", true, "", true},
    CasoValor{true, ",", 5, "", 0, "", false},
    CasoValor{true, ",", 6, "", 2, "", 2}));

// A grid loads its editor with the cell's text: the overflow marker written back over itself
// keeps the number it stands for.
TEST(FennickValorEstouro, MarcadorEscritoDeNovoGuardaONumero)
{
    RegionalFixo r(true, QStringLiteral(","));
    gMask m;
    m.setDataType(1);
    m.setMask(QStringLiteral("999,99"));
    m.setValue(1234);
    ASSERT_EQ(m.Text(), QStringLiteral("###,##"));
    m.setText(m.Text());
    EXPECT_DOUBLE_EQ(m.Value().toDouble(), 1234.0);
}

TEST(FennickValorLista, ListaDoHospedeiroNumerica)
{
    RegionalFixo r(true, QStringLiteral(","));
    gMask m;
    m.setDataType(1);
    m.setListFields(QStringLiteral("Zero|Um|Dois"));
    m.setValue(2);
    EXPECT_EQ(m.Text(), QStringLiteral("Dois"));
    EXPECT_EQ(m.Value().toInt(), 2);
    m.setValue(5); // beyond the list: nothing changes
    EXPECT_EQ(m.Text(), QStringLiteral("Dois"));
    m.setListIndex(-1);
    EXPECT_EQ(m.Value().toInt(), -1);
}

} // namespace
