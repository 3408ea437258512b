// The column grids of the measurement-family reports, compared whole: every field the
// builder writes, blanks included, for the selection of each case.
#include "FormulasMedidas.h"

#include "shell/Globais.h"
#include "shell/Textos.h"

#include <gtest/gtest.h>
#include <functional>
#include <initializer_list>

using namespace modRelat;

namespace {

// A blank field holds this two-character text, a quoted empty literal. It differs from an empty
// QString and from a name absent from the map, so a whole-map comparison tells the three apart.
const QString V = QStringLiteral("''");

// Every field of a grid blank: a title per block (`titulo` with the block number), its
// cells and, unless the summaries are left out, their summaries and totals, and the
// sub-titles (`sub` with their number).
MapaFormulas GradeBranca(const char* titulo, int blocos, int colunas, const char* sub, bool semTotais)
{
    // The markers in `titulo` and `sub` decide where the number goes: "Tit%1" gives Tit1, "%1Tit"
    // gives 1Tit. With 12 blocks and 4 columns the map has 12 titles, 48 cells, 48 summaries, 48
    // totals and 4 sub-titles, 160 names; without totals it has 64.
    MapaFormulas m;
    for (int k = 1; k <= blocos; ++k) {
        m[QString::fromLatin1(titulo).arg(k)] = V;
        for (int c = 0; c < colunas; ++c) {
            m[QStringLiteral("Vlr%1_%2").arg(k).arg(c)] = V;
            // Without totals the Sum and Tot names are left out of the map, not set blank, so a
            // builder that wrote them as blanks would fail the comparison.
            if (!semTotais) {
                m[QStringLiteral("Sum%1_%2").arg(k).arg(c)] = V;
                m[QStringLiteral("Tot%1_%2").arg(k).arg(c)] = V;
            }
        }
    }
    // Sub-titles are counted by column, not by block: one heading serves the same column position
    // in each block.
    for (int n = 1; n <= colunas; ++n)
        m[QString::fromLatin1(sub).arg(n)] = V;
    return m;
}

// The 12-block grid: 12 titles, 4 sub-titles, 12 x 4 cells.
MapaFormulas GradeMedBranca(bool semTotais) { return GradeBranca("Tit%1", 12, 4, "Sub%1", semTotais); }

// A written column with its summaries: F "Average" or "Maximum", "" blank, nullptr none.
struct Col {
    // The block k counts from 1 and the column c from 0, as in the field names: {2, 1} is Vlr2_1,
    // the second column of the second block.
    int k, c;
    const char* valor;
    // Both "" and nullptr end with blank summaries, because the grid starts blank: "" writes the
    // blank again, nullptr skips the step. The test must check for nullptr before it reads the
    // first character.
    const char* resumo;
};

// Builds a selection from item numbers that count from 1. `fases` holds four flags in the order R,
// S, T, total, so "1001" asks for phase R and the total.
EntradaFormMed Entrada(std::initializer_list<int> itens, const char* fases, bool trifasico = true)
{
    EntradaFormMed e;
    // Starts with 32 unticked positions. Item n ticks position n - 1, so {1, 5, 12} sets indexes
    // 0, 4 and 11; an item must lie between 1 and 32 to stay inside the string.
    e.vSel = QString(32, u'0');
    for (int n : itens)
        e.vSel[n - 1] = u'1';
    e.vFases = QString::fromLatin1(fases);
    e.trifasico = trifasico;
    // The empty first entry makes the index equal to the item number: med[5] is item 5, active
    // power. A quantity inserted in the middle would shift the meaning of the items in the cases
    // below.
    const char* med[] = {"", "Tensão (Vac)", "Corrente (A)", "Fator de Potência", "Potência Aparente (kVA)",
                         "Potência Ativa (kW)", "Potência Reativa (kVAr)", "kVAr Faltante (kVAr)", "Energia Ativa (kWh)",
                         "Energia Ativa na Ponta (kWh)", "Energia Reativa (kVArh)", "Energia Reativa na Ponta (kVArh)",
                         "Frequência (Hz)", "kVAr Excedente (kVAr)", "Tensão Secundária (Vac)", "Tensão RS (Vac)",
                         "Tensão ST (Vac)", "Tensão RT (Vac)", "FP(h)", "Pot. Aparente Gerada (kVA)",
                         "Pot. Ativa Gerada (kW)", "Pot. Reativa Gerada (kVAr)", "Energia Ativa Gerada (kWh)",
                         "Energia Ativa Gerada na Ponta (kWh)"};
    // The bound must match the last index of the list above; slot 0 of the destination is not
    // written here.
    for (int i = 1; i <= 23; ++i)
        e.descGrandeza[size_t(i)] = QString::fromUtf8(med[i]);
    // The demand layout numbers its items differently: 5 is active power in the list above but
    // peak active demand here. Both lists are filled for each input, and the `demanda` flag of the
    // case tells which numbering its items follow.
    const char* dem[] = {"", "Tensão (Vac)", "Corrente (A)", "Fator de Potência", "Demanda Ativa (kW)",
                         "Demanda Ativa na Ponta (kW)", "Demanda Reativa (kVAr)", "Demanda Reativa na Ponta (kVAr)",
                         "Consumo Ativo (kWh)", "Consumo Reativo (kVArh)", "Cargas", "Frequência (Hz)",
                         "Tensão Secundária (Vac)", "FP(h)"};
    for (int i = 1; i <= 13; ++i)
        e.descGrandezaInt[size_t(i)] = QString::fromUtf8(dem[i]);
    // This text ends the active energy title when item 9, the peak energy, is selected along with
    // item 8. With item 8 alone the expected title ends in "Total" instead.
    e.foraDePonta = QStringLiteral("Fora de Ponta");
    return e;
}

// One selection and what it must write. Only the non-blank fields are listed, since the test lays
// them over a blank grid.
struct CasoMed {
    const char* nome;
    EntradaFormMed entrada;
    bool semTotais;
    bool demanda;
    // Pairs of full field name and text, read as UTF-8 because the titles carry accents. Column
    // formulas are read as Latin-1, which is enough for their plain characters.
    std::vector<std::pair<const char*, const char*>> titulosESubs;
    std::vector<Col> colunas;
};

// GoogleTest finds this overload by argument type and prints the case name on a failure, in place
// of a dump of the object's bytes.
void PrintTo(const CasoMed& c, std::ostream* os) { *os << c.nome; }

class FormMed : public ::testing::TestWithParam<CasoMed> {};

TEST_P(FormMed, GradeInteira)
{
    const CasoMed& c = GetParam();
    // The expected map starts blank and receives the case's fields on top, so a column the builder
    // fills without being asked shows up as a difference.
    MapaFormulas esperado = GradeMedBranca(c.semTotais);
    // Assignment by name also inserts: a misspelled field in a case adds a name the builder does
    // not produce, and the comparison fails instead of ignoring it.
    for (const auto& [nome, texto] : c.titulosESubs)
        esperado[QString::fromLatin1(nome)] = QString::fromUtf8(texto);
    for (const Col& col : c.colunas) {
        const QString v = QStringLiteral("Vlr%1_%2").arg(col.k).arg(col.c);
        esperado[v] = QString::fromLatin1(col.valor);
        // Leaving here when totals are off matters, because assigning to Sum or Tot would insert
        // names that the grid left out.
        if (c.semTotais || !col.resumo)
            continue;
        const QString s = QStringLiteral("Sum%1_%2").arg(col.k).arg(col.c), t = QStringLiteral("Tot%1_%2").arg(col.k).arg(col.c);
        // For block 1, column 0 and "Average" the summary is Average({@Vlr1_0},{@Grupo}) and the
        // total is Average({@Vlr1_0}). Both refer to the cell's formula by name and do not repeat
        // its database field.
        if (*col.resumo) {
            esperado[s] = QString::fromLatin1(col.resumo) + QStringLiteral("({@") + v + QStringLiteral("},{@Grupo})");
            esperado[t] = QString::fromLatin1(col.resumo) + QStringLiteral("({@") + v + QStringLiteral("})");
        } else {
            esperado[s] = esperado[t] = V;
        }
    }
    // Map equality covers names as well as values, so a missing or an extra field fails just as a
    // wrong formula does.
    EXPECT_EQ(CriaFormMed(c.entrada, c.semTotais, c.demanda), esperado);
}

// Works on a copy, so it can wrap an `Entrada` call inside a case. It also clears `trifasico`; the
// cases then expect one column per block and no sub-titles, even with phases "1111".
EntradaFormMed Km7600(EntradaFormMed e)
{
    e.km7600c = true;
    e.trifasico = false;
    return e;
}
EntradaFormMed X3(EntradaFormMed e)
{
    // The factor is expected inside the cell formula, as {Medidas.Cr}*3, so the summaries that
    // refer to the cell include it.
    e.fatorX3 = 3;
    return e;
}
EntradaFormMed Espanhol(EntradaFormMed e)
{
    // Changes only the off-peak text. The descriptions stay in Portuguese, which shows that this
    // part of the title comes from the input.
    e.foraDePonta = QStringLiteral("Fuera de Punta");
    return e;
}
EntradaFormMed Gerador(EntradaFormMed e)
{
    // Without this flag the generated quantities are ignored: item 20 alone is expected to leave
    // the whole grid blank.
    e.km8700r = true;
    return e;
}

const char* A = "Average";
// Expected for energy and consumption columns, while voltage, current, power and frequency take
// the average.
const char* M = "Maximum";

// Blocks follow the order of the selected items, not their numbers: items 1, 5 and 12 fill blocks
// 1, 2 and 3. Columns close up the same way, so with "1001" the total is column 1. A quantity
// without a value for a ticked phase leaves that cell blank, as voltage does under the total.
// FP(h) has a single value, placed in the total's column when that is ticked (3 for "1111", 1 for
// "1001") and in column 0 for "1100".
INSTANTIATE_TEST_SUITE_P(
    Medidas, FormMed,
    ::testing::Values(
        CasoMed{"NadaMarcado", Entrada({}, "1111"), false, false, {}, {}},
        CasoMed{"TensaoPotenciaFrequenciaComRTot", Entrada({1, 5, 12}, "1001"), false, false,
                {{"Tit1", "'Tensão'+chr(13)+'(Vac)*'"}, {"Tit2", "'Potência Ativa'+chr(13)+'(kW)*'"},
                 {"Tit3", "'Frequência'+chr(13)+'(Hz)*'"}, {"Sub1", "'R:'"}, {"Sub2", "'Tot:'"}},
                {{1, 0, "{Medidas.Vr}", A}, {2, 0, "{R2_Med2.PotAt_r}", A}, {2, 1, "{R2_Med2.PotAt_TOT}", A},
                 {3, 0, "{Medidas.Freq}", A}}},
        CasoMed{"KM7600CUmaColuna", Km7600(Entrada({1, 3, 5}, "1111")), false, false,
                {{"Tit1", "'Tensão'+chr(13)+'(Vac)*'"}, {"Tit2", "'Fator de Potência'"},
                 {"Tit3", "'Potência Ativa'+chr(13)+'(kW)*'"}},
                {{1, 0, "{Medidas.Vr}", A}, {2, 0, "{R2_Med2.FatPot_TOT}", ""}, {3, 0, "{R2_Med2.PotAt_r}", A}}},
        CasoMed{"CorrenteVezesTres", X3(Entrada({2}, "1000")), false, false,
                {{"Tit1", "'Corrente'+chr(13)+'(A)*'"}, {"Sub1", "'R:'"}}, {{1, 0, "{Medidas.Cr}*3", A}}},
        CasoMed{"EnergiaTotal", Entrada({8}, "0001"), false, false,
                {{"Tit1", "'Energia Ativa'+chr(13)+'(kWh) Total**'"}, {"Sub1", "'Tot:'"}},
                {{1, 0, "{R2_Med2.KWh_TOT}", M}}},
        CasoMed{"EnergiaForaDePonta", Entrada({8, 9}, "0001"), false, false,
                {{"Tit1", "'Energia Ativa'+chr(13)+'(kWh) Fora de Ponta**'"},
                 {"Tit2", "'Energia Ativa na Ponta'+chr(13)+'(kWh)**'"}, {"Sub1", "'Tot:'"}},
                {{1, 0, "{R2_Med2.KWh_TOT}", M}, {2, 0, "{R2_Med2.KWhP_TOT}", M}}},
        CasoMed{"EnergiaFueraDePunta", Espanhol(Entrada({8, 9}, "0001")), false, false,
                {{"Tit1", "'Energia Ativa'+chr(13)+'(kWh) Fuera de Punta**'"},
                 {"Tit2", "'Energia Ativa na Ponta'+chr(13)+'(kWh)**'"}, {"Sub1", "'Tot:'"}},
                {{1, 0, "{R2_Med2.KWh_TOT}", M}, {2, 0, "{R2_Med2.KWhP_TOT}", M}}},
        CasoMed{"FphTodasAsFases", Entrada({3, 18}, "1111"), false, false,
                {{"Tit1", "'Fator de Potência'"}, {"Tit2", "'FP(h)'"}, {"Sub1", "'R:'"}, {"Sub2", "'S:'"},
                 {"Sub3", "'T:'"}, {"Sub4", "'Tot:'"}},
                {{1, 0, "{Medidas.FPr}", ""}, {1, 1, "{Medidas.FPs}", ""}, {1, 2, "{Medidas.FPt}", ""},
                 {1, 3, "{R2_Med2.FatPot_TOT}", ""}, {2, 3, "{R2_Med2.FPH}", nullptr}}},
        CasoMed{"FphRTot", Entrada({18}, "1001"), false, false,
                {{"Tit1", "'FP(h)'"}, {"Sub1", "'R:'"}, {"Sub2", "'Tot:'"}}, {{1, 1, "{R2_Med2.FPH}", nullptr}}},
        CasoMed{"FphSemTotal", Entrada({18}, "1100"), false, false,
                {{"Tit1", "'FP(h)'"}, {"Sub1", "'R:'"}, {"Sub2", "'S:'"}}, {{1, 0, "{R2_Med2.FPH}", nullptr}}},
        CasoMed{"MantemTotais", Entrada({1, 5}, "1001"), true, false,
                {{"Tit1", "'Tensão'+chr(13)+'(Vac)*'"}, {"Tit2", "'Potência Ativa'+chr(13)+'(kW)*'"}, {"Sub1", "'R:'"},
                 {"Sub2", "'Tot:'"}},
                {{1, 0, "{Medidas.Vr}", A}, {2, 0, "{R2_Med2.PotAt_r}", A}, {2, 1, "{R2_Med2.PotAt_TOT}", A}}},
        CasoMed{"MonofasicoSemCabecalhos", Entrada({1, 5}, "1001", false), false, false,
                {{"Tit1", "'Tensão'+chr(13)+'(Vac)*'"}, {"Tit2", "'Potência Ativa'+chr(13)+'(kW)*'"}},
                {{1, 0, "{Medidas.Vr}", A}, {2, 0, "{R2_Med2.PotAt_r}", A}, {2, 1, "{R2_Med2.PotAt_TOT}", A}}},
        // excess kVAr alone: its total column still gets its header
        CasoMed{"TotDoExcedente", Entrada({13}, "1001"), false, false,
                {{"Tit1", "'kVAr Excedente'+chr(13)+'(kVAr)*'"}, {"Sub1", "'R:'"}, {"Sub2", "'Tot:'"}},
                {{1, 0, "{R2_Med2.ExcKVAr_r}", A}, {1, 1, "{R2_Med2.ExcKVAr_TOT}", A}}},
        CasoMed{"TensaoSecundaria", Entrada({14}, "1001"), false, false,
                {{"Tit1", "'Tensão Secundária'+chr(13)+'(Vac)*'"}, {"Sub1", "'R:'"}},
                {{1, 0, "((({Medidas.VR}*Sqr(3))+({Medidas.VS}*Sqr(3))+({Medidas.VT}*Sqr(3)))/3)/{Medidas.TP}", A}}},
        CasoMed{"GeracaoComTot", Gerador(Entrada({20, 22}, "0011")), false, false,
                {{"Tit1", "'Pot. Ativa Gerada'+chr(13)+'(kW)*'"}, {"Tit2", "'Energia Ativa Gerada'+chr(13)+'(kWh)**'"},
                 {"Sub1", "'T:'"}, {"Sub2", "'Tot:'"}},
                {{1, 0, "{R2_Med2.G_POTAT_T}", A}, {1, 1, "{R2_Med2.G_POTAT_TOT}", A}, {2, 0, "{R2_Med2.G_KWH_T}", M},
                 {2, 1, "{R2_Med2.G_KWH_TOT}", M}}},
        CasoMed{"GeracaoSemModelo", Entrada({20}, "0011"), false, false, {}, {}},
        // demand layout with R unticked: nothing under the S header but phase S
        CasoMed{"DemandaSemR", Entrada({1, 4}, "0111"), false, true,
                {{"Tit1", "'Tensão'+chr(13)+'(Vac)*'"}, {"Tit2", "'Demanda Ativa'+chr(13)+'(kW)*'"}, {"Sub1", "'S:'"},
                 {"Sub2", "'T:'"}, {"Sub3", "'Tot:'"}},
                {{1, 0, "{Medidas.Vs}", A}, {1, 1, "{Medidas.Vt}", A}, {2, 0, "{R2_Med2.PotAt_S}", A},
                 {2, 1, "{R2_Med2.PotAt_T}", A}, {2, 2, "{R2_Med2.PotAt_TOT}", A}}},
        CasoMed{"DemandaPontaEConsumo", Entrada({5, 8, 13}, "1001"), false, true,
                {{"Tit1", "'Demanda Ativa na Ponta'+chr(13)+'(kW)*'"}, {"Tit2", "'Consumo Ativo'+chr(13)+'(kWh)'"},
                 {"Tit3", "'FP(h)'"}, {"Sub1", "'R:'"}, {"Sub2", "'Tot:'"}},
                {{1, 0, "{R2_Med2.PotAt_R_Pt}", A}, {1, 1, "{R2_Med2.PotAt_TOT_Pt}", A},
                 {2, 0, "{R2_Med2.KWh_R}+{R2_Med2.KWhP_R}", M}, {2, 1, "{R2_Med2.KWh_TOT}+{R2_Med2.KWhP_TOT}", M},
                 {3, 1, "{R2_Med2.FPH}", nullptr}}},
        CasoMed{"DemandaKM7600CCargas", Km7600(Entrada({4, 9, 10, 12}, "1111")), false, true,
                {{"Tit1", "'Demanda Ativa'+chr(13)+'(kW)*'"}, {"Tit2", "'Consumo Reativo'+chr(13)+'(kVArh)'"},
                 {"Tit3", "'Cargas/1'"}, {"Tit4", "'Cargas/2'"}, {"Tit5", "'Tensão Secundária'+chr(13)+'(Vac)*'"}},
                {{1, 0, "{R2_Med2.PotAt_R}", A}, {2, 0, "{Medidas.CONS_REATIVO}", M}, {3, 0, "{@Cargas1}", nullptr},
                 {4, 0, "{@Cargas2}", nullptr}, {5, 0, "{Medidas.Vr}/{Medidas.TP}", A}}}));

// Twelve items with the loads among them give a thirteenth block, which has no fields:
// the map names only the twelve the layouts hold.
TEST(FormMedLimite, TrezeBlocosNaoPassamDeDoze)
{
    // Item 10, the loads, takes two blocks. Items 1 to 9 fill blocks 1 to 9, the loads 10 and 11,
    // frequency 12, and the secondary voltage of item 12 would be the thirteenth.
    const MapaFormulas m = CriaFormMed(Km7600(Entrada({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, "1111")), false, true);
    // Only the names are compared, against the blank grid with totals; the check below then
    // confirms that block 12 holds item 11 and was not overwritten.
    EXPECT_EQ(m.keys(), GradeMedBranca(false).keys());
    EXPECT_EQ(m.value(QStringLiteral("Vlr12_0")), QStringLiteral("{Medidas.Freq}"));
}

// Harmonic grid: 10 titles, 3 sub-titles, 10 x 3 cells.
MapaFormulas GradeCHBranca(bool semTotais) { return GradeBranca("%1Tit", 10, 3, "%1Sub", semTotais); }

// Unlike a measurement case, this one lists no cell formulas: they follow a pattern that the test
// works out from the first order and the phases.
struct CasoCH {
    const char* nome;
    EntradaFormCH entrada;
    bool semTotais;
    std::vector<const char*> titulos;  // 1Tit .. 10Tit
    std::vector<const char*> subs;
    // columns by sub-column: the field of column n is prefix + order + phase
    std::vector<std::pair<const char*, const char*>> fases;  // {prefix, phase letter}
};

void PrintTo(const CasoCH& c, std::ostream* os) { *os << c.nome; }

class FormCH : public ::testing::TestWithParam<CasoCH> {};

TEST_P(FormCH, GradeInteira)
{
    const CasoCH& c = GetParam();
    MapaFormulas e = GradeCHBranca(c.semTotais);
    for (size_t n = 0; n < c.titulos.size(); ++n)
        e[QStringLiteral("%1Tit").arg(n + 1)] = QString::fromLatin1(c.titulos[n]);
    for (size_t n = 0; n < c.subs.size(); ++n)
        e[QStringLiteral("%1Sub").arg(n + 1)] = QString::fromLatin1(c.subs[n]);
    for (int n = 1; n <= 10; ++n)
        for (size_t k = 0; k < c.fases.size(); ++k) {
            // Column 1 is the total, named T; the others step through every second order from
            // `initCH`. Starting at 3, column 2 is order 3 and column 10 is order 19; starting at
            // 5 they run from 5 to 21. Phase R then gives {CH.CHV_TR}, {CH.CHV_3R} and so on.
            const QString ordem = n == 1 ? QStringLiteral("T") : QString::number(c.entrada.initCH + 2 * (n - 2));
            const QString v = QStringLiteral("Vlr%1_%2").arg(n).arg(k);
            e[v] = QStringLiteral("{CH.") + QString::fromLatin1(c.fases[k].first) + ordem
                   + QString::fromLatin1(c.fases[k].second) + u'}';
            if (!c.semTotais) {
                e[QStringLiteral("Sum%1_%2").arg(n).arg(k)] = QStringLiteral("Average({@") + v + QStringLiteral("},{@Grupo})");
                e[QStringLiteral("Tot%1_%2").arg(n).arg(k)] = QStringLiteral("Average({@") + v + QStringLiteral("})");
            }
        }
    EXPECT_EQ(CriaFormCH(c.entrada, c.semTotais), e);
}

// Ticked phases close up to the left, so "0011" puts T in column 0. The fourth flag adds no
// column, as the grid has three. The single-phase case expects R alone and no sub-title although
// the flags are "1111".
INSTANTIATE_TEST_SUITE_P(
    Harmonicos, FormCH,
    ::testing::Values(
        CasoCH{"TensaoTresFases", {3, "1111", 3, true}, false,
               {"'V Tot '", "'V 3'", "'V 5'", "'V 7'", "'V 9'", "'V 11'", "'V 13'", "'V 15'", "'V 17'", "'V 19'"},
               {"'R:'", "'S:'", "'T:'"}, {{"CHV_", "R"}, {"CHV_", "S"}, {"CHV_", "T"}}},
        CasoCH{"SoT", {3, "0011", 3, true}, false,
               {"'V Tot '", "'V 3'", "'V 5'", "'V 7'", "'V 9'", "'V 11'", "'V 13'", "'V 15'", "'V 17'", "'V 19'"},
               {"'T:'"}, {{"CHV_", "T"}}},
        CasoCH{"SeST", {3, "0110", 3, true}, false,
               {"'V Tot '", "'V 3'", "'V 5'", "'V 7'", "'V 9'", "'V 11'", "'V 13'", "'V 15'", "'V 17'", "'V 19'"},
               {"'S:'", "'T:'"}, {{"CHV_", "S"}, {"CHV_", "T"}}},
        CasoCH{"MonofasicoSoR", {1, "1111", 3, true}, false,
               {"'V Tot '", "'V 3'", "'V 5'", "'V 7'", "'V 9'", "'V 11'", "'V 13'", "'V 15'", "'V 17'", "'V 19'"},
               {}, {{"CHV_", "R"}}},
        CasoCH{"CorrenteDesdeAQuinta", {3, "1000", 5, false}, true,
               {"'C Tot '", "'C 5'", "'C 7'", "'C 9'", "'C 11'", "'C 13'", "'C 15'", "'C 17'", "'C 19'", "'C 21'"},
               {"'R:'"}, {{"CHC_", "R"}}}));

TEST(FormConsCol, GradeInteira)
{
    for (int lingua : {0, 30000}) {
        // The builder takes no arguments, so the language reaches it through this global, which
        // must be set before the call.
        modGeral::vgLingua = lingua;
        MapaFormulas e;
        // The grid has the 12 by 4 shape of the measurement reports but puts the number first in
        // titles and sub-titles, as the harmonic one does.
        for (int n = 1; n <= 12; ++n) {
            e[QStringLiteral("%1Tit").arg(n)] = V;
            for (int k = 0; k < 4; ++k)
                for (const char* p : {"Vlr", "Sum", "Tot"})
                    e[QStringLiteral("%1%2_%3").arg(QString::fromLatin1(p)).arg(n).arg(k)] = V;
        }
        for (int n = 1; n <= 4; ++n)
            e[QStringLiteral("%1Sub").arg(n)] = V;
        // The supplied energies are wrapped in Abs, so they are shown without sign; the collected
        // ones are used as stored.
        const char* valores[] = {"{MED_CONSUMO.CONS_ATIVO}", "{MED_CONSUMO.CONS_REATIVO}",
                                 "Abs({MED_CONSUMO.CONS_ATIVO_FORNECIDO})", "Abs({MED_CONSUMO.CONS_REATIVO_FORNECIDO})"};
        const char* pt[] = {"Consumo Ativo Coletado", "Consumo Reativo Coletado", "Consumo Ativo Fornecido",
                            "Consumo Reativo Fornecido"};
        const char* es[] = {"Consumo Activo Recolectado", "Consumo Reactivo Recolectado", "Consumo Activo Suministrado",
                            "Consumo Reactivo Suministrado"};
        // Only column 0 of the first four blocks is written. Blocks 5 to 12, the other columns and
        // the sub-titles must stay blank.
        for (int n = 1; n <= 4; ++n) {
            e[QStringLiteral("%1Tit").arg(n)] = u'\'' + QString::fromUtf8(lingua ? es[n - 1] : pt[n - 1]) + QStringLiteral("**'");
            e[QStringLiteral("Vlr%1_0").arg(n)] = QString::fromLatin1(valores[n - 1]);
            e[QStringLiteral("Sum%1_0").arg(n)] = QStringLiteral("Maximum({@Vlr%1_0},{@Grupo})").arg(n);
            e[QStringLiteral("Tot%1_0").arg(n)] = QStringLiteral("Maximum({@Vlr%1_0})").arg(n);
        }
        EXPECT_EQ(CriaFormConsCol(), e) << lingua;
    }
    // Restores the global for the tests that run later in the same process. EXPECT_EQ does not
    // leave the function, so this runs after a mismatch too.
    modGeral::vgLingua = 0;
}

}  // namespace
