// The period typed in a query window's filter frame: what each pair of time texts
// lists, and which texts are refused before any query runs.
#include "ConsultaRegistros.h"

#include <gtest/gtest.h>

namespace {

// One row gives the two time texts for LePeriodo and what must come back. A texto of 0 means the
// pair is accepted and inicio and fim are compared; any other value is the expected message
// number, and then inicio and fim are not looked at.
struct CasoPeriodo {
    const char* nome;
    const char* horaInicio;
    const char* horaFim;
    int diasFim;             // end date = start date + diasFim
    const char* inicio;      // "hh:mm:ss" of the start, empty when refused
    const char* fim;         // "hh:mm:ss" of the end
    int texto;               // message when refused
};

// Order is judged on date and time together: 22:00 to 02:00 passes with diasFim 1, while 00:00 to
// 23:59 with -1 is refused. Mask characters count as blanks, so "08:__:__" reads as 08:00:00.
const CasoPeriodo kPeriodos[] = {
    {"ambas as horas", "08:30:00", "17:45:10", 0, "08:30:00", "17:45:10", 0},
    {"fim em branco vai ao fim do dia", "10:00:00", "", 0, "10:00:00", "23:59:59", 0},
    {"inicio em branco comeca o dia", "", "12:00", 0, "00:00:00", "12:00:00", 0},
    {"so a hora", "8", "9", 0, "08:00:00", "09:00:00", 0},
    {"hora e minuto", "8:05", "09:7", 0, "08:05:00", "09:07:00", 0},
    {"mascara vazia", "__:__:__", "  :  :  ", 0, "00:00:00", "23:59:59", 0},
    {"mascara pela metade", "08:__:__", "", 0, "08:00:00", "23:59:59", 0},
    {"inicio 25:00 recusado", "25:00", "23:00", 0, "", "", 2756},
    {"fim 25:00 recusado, nao vira 23:59:59", "00:00", "25:00", 0, "", "", 2756},
    {"minuto 60 recusado", "10:60", "", 0, "", "", 2756},
    {"texto recusado", "ab:cd", "", 0, "", "", 2756},
    {"fim antes do inicio", "10:00:00", "09:59:59", 0, "", "", 2755},
    {"fim no dia anterior", "00:00", "23:59", -1, "", "", 2755},
    {"fim igual ao inicio", "10:00:00", "10:00:00", 0, "10:00:00", "10:00:00", 0},
    {"fim no dia seguinte", "22:00", "02:00", 1, "22:00:00", "02:00:00", 0},
};

class PeriodoTabela : public ::testing::TestWithParam<CasoPeriodo> {};

TEST_P(PeriodoTabela, LeOuRecusa)
{
    const CasoPeriodo& c = GetParam();
    const QDate dia(2024, 3, 10);
    const PeriodoLido p = LePeriodo(dia, QString::fromUtf8(c.horaInicio), dia.addDays(c.diasFim),
                                    QString::fromUtf8(c.horaFim));
    // A refused row ends here, since its inicio and fim are empty and hold no time to compare.
    if (c.texto) {
        EXPECT_FALSE(p.ok);
        EXPECT_EQ(p.texto, c.texto);
        return;
    }
    ASSERT_TRUE(p.ok) << p.texto;
    EXPECT_EQ(p.inicio, QDateTime(dia, QTime::fromString(QString::fromLatin1(c.inicio), QStringLiteral("hh:mm:ss"))));
    EXPECT_EQ(p.fim, QDateTime(dia.addDays(c.diasFim),
                               QTime::fromString(QString::fromLatin1(c.fim), QStringLiteral("hh:mm:ss"))));
}

// The index names each case because test names may hold only letters, digits and underscores, and
// nome contains spaces. Case 0 is "ambas as horas".
INSTANTIATE_TEST_SUITE_P(Casos, PeriodoTabela, ::testing::ValuesIn(kPeriodos),
                         [](const ::testing::TestParamInfo<CasoPeriodo>& i) { return std::to_string(i.index); });

TEST(PeriodoConsulta, HoraRecusadaApareceNaMensagem)
{
    // The end is left empty, which is accepted as the end of the day, so the text in detalhe can
    // only come from the start.
    const PeriodoLido p = LePeriodo(QDate(2024, 3, 10), QStringLiteral("25:00"), QDate(2024, 3, 10), {});
    EXPECT_EQ(p.detalhe, QStringLiteral("25:00"));
}

}  // namespace
