// Raw values and texts of the programming fields: commit of typed texts, value lists,
// time fields and alarm tags.
#include "Escala.h"
#include "PaginasPrograma.h"
#include "Vocabulario.h"
#include "Regional.h"

#include <gtest/gtest.h>

using namespace Programacao;

namespace {

struct CasoCommit {
    int txBox;
    const char* texto;
    Faixa faixa;
    qint32 bruto;
    const char* mostra;
};

class Commit : public ::testing::TestWithParam<CasoCommit> {};

TEST_P(Commit, TextoDigitadoViraValorEVolta)
{
    RegionalVirgula regional;
    const CasoCommit& c = GetParam();
    const qint32 v = ValorDoTexto(c.txBox, QString::fromUtf8(c.texto), c.faixa);
    EXPECT_EQ(v, c.bruto) << "TxBox(" << c.txBox << ") " << c.texto;
    EXPECT_EQ(TextoDoValor(c.txBox, v), QString::fromUtf8(c.mostra)) << "TxBox(" << c.txBox << ") " << c.texto;
}

INSTANTIATE_TEST_SUITE_P(
    Tabela, Commit,
    ::testing::Values(
        CasoCommit{84, "0,3", {1, 100000, 1}, 300, "0,3"},        // meter constant
        CasoCommit{84, "0,300", {1, 100000, 1}, 300, "0,3"},
        CasoCommit{63, "12,3", {1, 10000, 2}, 122, "12,2"},       // critical time, increment 2
        CasoCommit{63, "12,4", {1, 10000, 2}, 124, "12,4"},
        CasoCommit{71, "-0,05", {-30000, 30000, 2}, -6, "-0,06"}, // upper power snaps down
        CasoCommit{72, "-0,05", {-30000, 30000, 2}, -4, "-0,04"}, // lower power snaps up
        CasoCommit{71, "0,05", {-30000, 30000, 2}, 4, "0,04"},
        CasoCommit{72, "0,05", {-30000, 30000, 2}, 6, "0,06"},
        CasoCommit{73, "3100", {250, 10000, 250}, 3000, "3000"},  // generator scan
        CasoCommit{73, "100", {250, 10000, 250}, 250, "250"},
        CasoCommit{29, "0,7", {1, 251, 1}, 1, "0,5"},             // bank values, half kVAr steps
        CasoCommit{29, "0,75", {1, 251, 1}, 2, "1"},
        CasoCommit{29, "1,25", {1, 251, 1}, 2, "1"},
        CasoCommit{29, "200", {1, 251, 1}, 251, "125,5"},
        CasoCommit{100, "1,27", {0, 30000, 1}, 127, "1,27"},      // hourly kW
        CasoCommit{100, "400", {0, 30000, 1}, 30000, "300"},
        CasoCommit{1000, "12,5", {1, 10000, 1}, 125, "12,5"},
        CasoCommit{0, "abc", {127, 254, 1}, 127, "127"},          // garbled: the minimum
        CasoCommit{57, "", {0, 100, 1}, 0, "0"}));

TEST(Escala, PareamentoDoQuadroControle)
{
    const std::pair<int, int> pares[] = {{61, 52}, {62, 53}, {63, 61}, {64, 62}, {69, 63},
                                         {70, 64}, {71, 69}, {72, 70}, {0, 0},   {91, 91}};
    for (const auto& [tx, up] : pares)
        EXPECT_EQ(SpinDoTexto(tx), up) << tx;
}

// The CT ratio's spinner lands on the values of the list the window builds for the model;
// a KM7700C's ratios are multiples of 5 within the range; a spinner without a list stays.
TEST(Escala, ListaDaRelacaoDoTC)
{
    const auto passo = [](const char* ref, bool portatil, const char* spin, qint32 valor, qint32 anterior) {
        DadosModelo d{QLatin1String(ref)};
        d.portatil = portatil;
        EstadoForma f;
        MontaListasValores(d, f);
        return PassoDoSpin(f, d, QLatin1String(spin), valor, anterior);
    };
    const struct {
        const char* ref;
        bool portatil;
        const char* spin;
        qint32 valor, anterior, esperado;
        const char* caso;
    } casos[] = {
        {"KM8700R", false, "Upd1(1)", 205, 200, 250, "one click up from 200"},
        {"KM8700R", false, "Upd1(1)", 195, 200, 150, "one click down from 200"},
        {"KM8700R", false, "Upd1(1)", 210, 100, 250, "typed 210 from below"},
        {"KM8700R", false, "Upd1(1)", 210, 400, 200, "typed 210 from above"},
        {"KM8700R", false, "Upd1(1)", 200, 100, 200, "a list value stays"},
        {"KM8700R", false, "Upd1(1)", 9000, 100, 5000, "beyond the list"},
        {"KM8700R", false, "Upd1(1)", 1, 5, 5, "below the list"},
        {"KM8700R", true, "Upd1(1)", 21, 20, 200, "portable probes"},
        {"KM8700R", false, "Upd1(4)", 6, 5, 10, "integration list"},
        {"KM7700C", false, "Upd1(1)", 1234, 1235, 1230, "KM7700C"},
        {"KM7700C", false, "Upd1(56)", 70000, 100, 65000, "KM7700C neutral CT"},
        {"KM8700R", false, "Upd1(2)", 1234, 1235, 1234, "no list"},
        {"KM8700R", false, "UpDn(3)", 1234, 1235, 1234, "a box's own spinner"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(passo(c.ref, c.portatil, c.spin, c.valor, c.anterior), c.esperado) << c.caso;
}

TEST(Escala, HorasDoRegistroPorHorario)
{
    const struct {
        const char* texto;
        const char* hora;  // nullptr: invalid, shown as 00:00
    } casos[] = {{"0730", "07:30"}, {"07:30", "07:30"}, {"7:30", nullptr}, {"25:00", nullptr},
                 {"ab:cd", nullptr}, {"23:59", "23:59"}, {"", nullptr}};
    for (const auto& c : casos) {
        const auto h = NormalizaHora(QLatin1String(c.texto));
        if (c.hora)
            EXPECT_EQ(h.value_or(QString()), QLatin1String(c.hora)) << c.texto;
        else
            EXPECT_FALSE(h.has_value()) << c.texto;
    }
}

// Timed recording: the final day follows a start day raised past it, and on one day the
// final time follows a start time put after it.
TEST(Escala, PeriodoDoRegistroPorHorario)
{
    const struct {
        PeriodoHorario antes;
        qint32 diaFinal;
        const char* horaFinal;
    } casos[] = {
        {{10, 10, "14:00", "09:30"}, 10, "14:00"},
        {{5, 10, "14:00", "09:30"}, 10, "09:30"},   // start day lowered: nothing follows
        {{12, 10, "14:00", "09:30"}, 12, "14:00"},  // start day raised past the final one
        {{10, 10, "09:30", "14:00"}, 10, "14:00"},
        {{10, 11, "14:00", "09:30"}, 11, "09:30"},
        {{31, 1, "00:00", "23:59"}, 31, "23:59"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.antes.diaInicio) + "-" + std::to_string(c.antes.diaFinal) + " " +
                     c.antes.horaInicio.toStdString() + "-" + c.antes.horaFinal.toStdString());
        const PeriodoHorario p = OrdenaPeriodoHorario(c.antes);
        EXPECT_EQ(p.diaInicio, c.antes.diaInicio);
        EXPECT_EQ(p.diaFinal, c.diaFinal);
        EXPECT_EQ(p.horaInicio, c.antes.horaInicio);
        EXPECT_EQ(p.horaFinal, QLatin1String(c.horaFinal));
    }
}

TEST(Escala, ArredondamentoParaOPar)
{
    EXPECT_EQ(ArredondaPar(1.5), 2);
    EXPECT_EQ(ArredondaPar(2.5), 2);
    EXPECT_EQ(ArredondaPar(-2.5), -2);
    EXPECT_EQ(ArredondaPar(122.99999999), 123);
}

}  // namespace
