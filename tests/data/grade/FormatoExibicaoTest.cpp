// Display formats of the query columns, under the Brazilian and the C locale.
#include "FormatoGrade.h"

#include "Globais.h"

#include <QDateTime>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

// One row of the table below: the value and format go in under the given language, and the text
// must come out exactly. The name becomes part of the test's name.
struct CasoFormato {
    const char* nome;
    QLocale::Language lingua;
    QVariant valor;
    const char* formato;
    const char* esperado;
};

class FormatoExibicao : public testing::TestWithParam<CasoFormato>
{
protected:
    void SetUp() override
    {
        // The default locale and the language number are global to the process, so both are saved
        // here and put back in TearDown; otherwise the last case would change the results of tests
        // run after it.
        anterior_ = QLocale();
        linguaAntes_ = modGeral::vgLingua;
        modGeral::vgLingua = 0;
    }
    void TearDown() override
    {
        QLocale::setDefault(anterior_);
        modGeral::vgLingua = linguaAntes_;
    }

private:
    QLocale anterior_;
    int linguaAntes_ = 0;
};

TEST_P(FormatoExibicao, TextoDaCelula)
{
    const CasoFormato& c = GetParam();
    // A language other than C is paired with Brazil, so Portuguese means pt_BR here. It must be
    // set before the call below, which receives no locale of its own.
    QLocale::setDefault(c.lingua == QLocale::C ? QLocale::c() : QLocale(c.lingua, QLocale::Brazil));
    EXPECT_EQ(FormataExibicao(c.valor, QLatin1String(c.formato)).toStdString(), std::string(c.esperado));
}

const QLocale::Language BR = QLocale::Portuguese;
const QLocale::Language C = QLocale::C;
// A null that still has a type, as a numeric column gives for NULL; it must show as empty text,
// not as 0,00.
const QVariant kNulo = QVariant(QMetaType(QMetaType::Double));
const QDateTime kInstante(QDate(2024, 3, 5), QTime(14, 7, 9));

// The format decides grouping and decimal places, while the locale decides the marks: "#.##0,00"
// and "#,##0.00" both give 1.234,50 in Brazil and 1,234.50 in C. Rounding comes before the sign,
// so -0.004 shows as 0,00 without a minus, and 42 / 3600 = 0.01166... becomes 0,011667. In dates
// mm is the month beside dd and the minutes after hh.
const CasoFormato kCasos[] = {
    {"DuasCasas", BR, 1234.5, "#.##0,00", "1.234,50"},
    {"DuasCasasC", C, 1234.5, "#.##0,00", "1,234.50"},
    {"MilhoesNuncaCortados", BR, 1234567.891, "#.##0,00", "1.234.567,89"},
    {"MilhoesNuncaCortadosC", C, 1234567.891, "#.##0,00", "1,234,567.89"},
    {"BilhoesSemMarca", BR, 98765432109.5, "#.##0,00", "98.765.432.109,50"},
    {"Negativo", BR, -1234.567, "#.##0,00", "-1.234,57"},
    {"NegativoQueArredondaAZero", BR, -0.004, "#.##0,00", "0,00"},
    {"TresCasas", BR, 12345.6789, "#.##0,000", "12.345,679"},
    {"TresCasasC", C, 12345.6789, "#.##0,000", "12,345.679"},
    {"VazaoSeisCasas", BR, 0.1, "#.##0,000000", "0,100000"},
    {"VazaoSeisCasasC", C, 0.1, "#.##0,000000", "0.100000"},
    {"VazaoArredondada", BR, 42.0 / 3600, "#.##0,000000", "0,011667"},
    {"SeisCasasSemGrupo", BR, 1234.5, "0,000000", "1234,500000"},
    {"VolumeInteiroAgrupado", BR, 1234567.6, "#.##0", "1.234.568"},
    {"InteiroSemGrupo", BR, 1234567.6, "0", "1234568"},
    {"InteiroSemGrupoC", C, 1234567.6, "0", "1234568"},
    {"NumeroEmTexto", BR, QVariant(QStringLiteral("1234.5")), "#.##0,00", "1.234,50"},
    {"HarmonicoNotacaoWindows", BR, 1234.5, "#,##0.00", "1.234,50"},
    {"HarmonicoNotacaoWindowsC", C, 1234.5, "#,##0.00", "1,234.50"},
    {"HarmonicoGrande", BR, 1234567.891, "#,##0.00", "1.234.567,89"},
    {"Instante", BR, kInstante, "dd/mm/yy hh:mm:ss", "05/03/24 14:07:09"},
    {"InstanteC", C, kInstante, "dd/mm/yy hh:mm:ss", "05/03/24 14:07:09"},
    {"SoHora", BR, kInstante, "hh:mm", "14:07"},
    {"BooleanoVerdade", BR, QVariant(1), "Booleano", "Sim"},
    {"BooleanoBool", BR, QVariant(true), "Booleano", "Sim"},
    {"BooleanoFalso", BR, QVariant(0), "Booleano", ""},
    {"BooleanoNulo", BR, QVariant(QMetaType(QMetaType::Int)), "Booleano", ""},
    {"Nulo", BR, kNulo, "#.##0,00", ""},
    {"GeralTexto", BR, QVariant(QStringLiteral("01")), "", "01"},
    {"GeralNumero", BR, 1234.25, "", "1234,25"},
    {"GeralNumeroC", C, 1234.25, "", "1234.25"},
};

// GoogleTest accepts just letters, digits and underscores in these names and refuses duplicates,
// so a new row in the table needs a fresh name without spaces.
INSTANTIATE_TEST_SUITE_P(Tabela, FormatoExibicao, testing::ValuesIn(kCasos),
                         [](const testing::TestParamInfo<CasoFormato>& i) { return std::string(i.param.nome); });

}  // namespace
