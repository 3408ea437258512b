// Records of a meter's memory areas decoded into rows: measurements and occurrences,
// harmonic waveforms, consumption and digital inputs, and the model facts they depend on.
#include "Registros.h"

#include <QMap>
#include <cmath>
#include <gtest/gtest.h>

using namespace Coleta;

namespace {

// The hand-decoded periodic record of a KM8530R "2.30" (15/03/2024 10:30:00).
QByteArray RegistroBase()
{
    // Byte 1 is the code, bytes 2 to 7 the instant, byte 8 the frequency in quarters of a hertz
    // (0xF0 = 240 -> 60.0). Three words per phase follow: voltage in 1/64 V (0x1FE0 = 8160 ->
    // 127.5), current, and signed power factor in 1/1024. Byte 2 also carries the phase flags
    // above the day: 0x8F is day 15 with the R flag set. Byte 30 is the connection letter, 0x59 =
    // 'Y'.
    return QByteArray::fromHex("018F03180A1E00F0"
                               "1FE007D00366"
                               "201007D4FE00"
                               "000000000000"
                               "000000590000");
}

// Facts that the base record's expected values rest on: 220 V nominal, 100 A nominal and a voltage
// multiplier of 1. The helpers below start from these and change what their cases need, so a
// change here moves the limits of many cases.
Fatos FatosBase()
{
    Fatos f;
    f.hr1 = 220;
    f.hr2 = 100;
    f.hr17 = 1;
    return f;
}

// A fixed clock, 13.5 hours after the base record, so that the date checks give the same answer
// whenever the tests run.
const QDateTime kAgora(QDate(2024, 3, 16), QTime(0, 0));

// One byte to overwrite in a record. Only the low eight bits of the value survive the cast in
// Aplica.
struct Troca {
    int byte;  // counted from 1, as the record layout is documented
    int valor;
};

// Works on its own copy, so the caller's record stays as it was. Positions must lie between 1 and
// the record's size, as nothing here checks them.
QByteArray Aplica(QByteArray rec, const std::vector<Troca>& trocas)
{
    // Changes go in list order, so when a byte is listed twice the later value stays.
    for (const Troca& t : trocas)
        rec[t.byte - 1] = char(t.valor);
    return rec;
}

// Troca pair for a 16-bit big-endian word at byte n.
std::vector<Troca> Palavra(int n, int w) { return {{n, w >> 8}, {n + 1, w & 0xFF}}; }
// Joins changes to several fields into one list. A bare braced list cannot be an operand of +,
// which is why the cases spell out std::vector<Troca>{...} before adding a Palavra.
std::vector<Troca> operator+(std::vector<Troca> a, const std::vector<Troca>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

using Resultado = DecodificadorMedidas::Resultado;

// One record and what it must decode to. The cases fill it by position, so the order of the
// members matters; colunas comes last because its default lets most cases leave it out.
struct CasoMedida {
    const char* nome;
    const char* ref;
    // Applied to the base record; an empty list decodes it as it is. Changing byte 8 to 241 gives
    // 60.25 Hz, expected as 60.2, and 243 gives 60.75, expected as 60.8: ties go to the even
    // decimal.
    std::vector<Troca> trocas;
    Fatos fatos;
    // The clock the record is judged by. A record may lie up to 0.9 day (21 h 36 min) ahead: at
    // 14/03 12:00 the limit is 15/03 09:36 and the base record of 10:30 is refused; at 13:00 the
    // limit is 10:36 and it passes.
    QDateTime agora;
    Resultado resultado;
    QMap<QString, QVariant> esperado;  // columns checked (all others not looked at)
    int colunas = -1;                  // number of columns of the row, -1 not checked
};
// GoogleTest finds this by argument type and shows the case name in its messages; without it the
// parameter would be printed as raw bytes.
void PrintTo(const CasoMedida& c, std::ostream* os) { *os << c.nome; }

// With temModos set, mode, nominal voltage and multiplier come from bytes 28, 29 and 31-32 of the
// record. The cases give hr1 a value other than byte 29 to show which one counts: hr1 = 220 with
// byte 29 = 127 must give TN 127.
Fatos ComModos(int hr1)
{
    Fatos f = FatosBase();
    f.hr1 = hr1;
    f.temModos = true;
    return f;
}
// The multiplier applies to voltages and leaves currents alone: 115 V x 60 = 6900 V, while CR
// stays 50. That result is neither refused by the 600 V limit nor held at twice the nominal.
Fatos ComTP(double tp)
{
    Fatos f = FatosBase();
    f.hr17 = tp;
    return f;
}
// Lifts the limit of 1.5 times the nominal current. Word 6400 is 160 A against a limit of 150:
// refused with FatosBase, a row with these facts.
Fatos ComModoIU()
{
    Fatos f = FatosBase();
    f.modoIU = true;
    return f;
}

// The complete row of the base record, which is why its case also checks for 21 columns. Power
// factors are cut, not rounded: 870 / 1024 = 0.8496 gives 0.84. The zero word of phase T gives a
// factor of 1.0. Values written as doubles are compared with a tolerance, the others as text, so
// the literal's type matters.
const QMap<QString, QVariant> kExemplo{
    {"COD_EQUIP", 7},   {"CLIENTE", ""},  {"DATA", QDateTime(QDate(2024, 3, 15), QTime(10, 30))},
    {"CODIGO", "01"},   {"GERAC_R", 1},   {"GERAC_S", 0},
    {"GERAC_T", 0},     {"TP", 1.0},      {"FREQ", 60.0},
    {"VR", 127.5},      {"CR", 50.0},     {"FPR", 0.84},
    {"VS", 128.25},     {"CS", 50.1},     {"FPS", -0.5},
    {"VT", 0.0},        {"CT", 0.0},      {"FPT", 1.0},
    {"TN", 220},        {"LIGACAO", "Y"}, {"MODO", 1}};

class RegistroMedida : public ::testing::TestWithParam<CasoMedida> {};

// Decodes a single changed record with a new decoder, so no case depends on another. The model is
// fixed by the reference and version "2.30"; the facts and the clock come from the case.
TEST_P(RegistroMedida, DecodificaComoEsperado)
{
    const CasoMedida& c = GetParam();
    const Modelo m = Modelo::De(QString::fromLatin1(c.ref), QStringLiteral("12345"),
                                QStringLiteral("2.30"), false, 0);
    DecodificadorMedidas d(7, QString(), QString::fromLatin1(c.ref), m, c.fatos, QStringLiteral("3"));
    d.iniciaArea();
    const auto s = d.decodifica(Aplica(RegistroBase(), c.trocas), true, c.agora);
    // The casts make a failure print plain numbers. A wrong result ends the test here, since the
    // column checks below would then say nothing useful.
    ASSERT_EQ(int(s.resultado), int(c.resultado));
    for (auto it = c.esperado.cbegin(); it != c.esperado.cend(); ++it) {
        // Checked before the value is read, so that a column left out is reported as missing and
        // not as a wrong value.
        ASSERT_TRUE(s.linha.tem(it.key())) << it.key().toStdString();
        const QVariant v = s.linha.valor(it.key());
        // The expected value's type picks the comparison. Text suits the counters above the int
        // range, such as "4294967294", whatever integer type the row holds.
        if (it.value().typeId() == QMetaType::Double)
            EXPECT_NEAR(v.toDouble(), it.value().toDouble(), 1e-9) << it.key().toStdString();
        else
            EXPECT_EQ(v.toString(), it.value().toString()) << it.key().toStdString();
    }
    if (c.colunas >= 0) {
        EXPECT_EQ(s.linha.colunas.size(), c.colunas);
    }
    // A record that gives no row must leave no columns behind, or a caller could store part of a
    // refused record.
    if (c.resultado != Resultado::Linha) {
        EXPECT_TRUE(s.linha.colunas.isEmpty());
    }
}

// Limits worked out: 700 V is above 600 and refused, while 500 V is held at 2 x 220 = 440. On
// phase R 160 A refuses the record, yet 300 A on phase S is held at 200. 30 Hz is refused with
// voltage present and kept without it. Power factor words 0x0400 and 0xFC00 (1024 and -1024) both
// give 1.0, but 0xFC01 gives -0.99. Load bytes are written lowest bit first: 0x05 -> "10100000".
INSTANTIATE_TEST_SUITE_P(
    Casos, RegistroMedida,
    ::testing::Values(
        CasoMedida{"exemplo_a_mao", "KM8530R", {}, FatosBase(), kAgora, Resultado::Linha, kExemplo, 21},
        CasoMedida{"fp_0200", "KM8530R", Palavra(13, 0x0200), FatosBase(), kAgora, Resultado::Linha, {{"FPR", 0.5}}},
        CasoMedida{"fp_FE00", "KM8530R", Palavra(13, 0xFE00), FatosBase(), kAgora, Resultado::Linha, {{"FPR", -0.5}}},
        CasoMedida{"fp_0400_um", "KM8530R", Palavra(13, 0x0400), FatosBase(), kAgora, Resultado::Linha, {{"FPR", 1.0}}},
        CasoMedida{"fp_FC00_um", "KM8530R", Palavra(13, 0xFC00), FatosBase(), kAgora, Resultado::Linha, {{"FPR", 1.0}}},
        CasoMedida{"fp_FC01", "KM8530R", Palavra(13, 0xFC01), FatosBase(), kAgora, Resultado::Linha, {{"FPR", -0.99}}},
        CasoMedida{"sessenta_hz_sem_tensao", "KM8530R", Palavra(9, 0) + Palavra(15, 0), FatosBase(), kAgora,
                   Resultado::Linha, {{"FREQ", 60.0}, {"CR", 0.0}, {"CS", 0.0}, {"FPR", 1.0}, {"FPS", 1.0}}},
        CasoMedida{"trinta_hz_com_tensao", "KM8530R", {{8, 120}}, FatosBase(), kAgora, Resultado::Implausivel, {}},
        CasoMedida{"trinta_hz_sem_tensao", "KM8530R", std::vector<Troca>{{8, 120}} + Palavra(9, 0) + Palavra(15, 0),
                   FatosBase(), kAgora, Resultado::Linha, {{"FREQ", 30.0}}},
        CasoMedida{"freq_quarto_para_par_abaixo", "KM8530R", {{8, 241}}, FatosBase(), kAgora, Resultado::Linha,
                   {{"FREQ", 60.2}}},
        CasoMedida{"freq_quarto_para_par_acima", "KM8530R", {{8, 243}}, FatosBase(), kAgora, Resultado::Linha,
                   {{"FREQ", 60.8}}},
        CasoMedida{"tensao_acima_de_600", "KM8530R", Palavra(9, 700 * 64), FatosBase(), kAgora, Resultado::Implausivel, {}},
        CasoMedida{"tensao_presa_ao_dobro_da_nominal", "KM8530R", Palavra(9, 500 * 64), FatosBase(), kAgora,
                   Resultado::Linha, {{"VR", 440.0}}},
        CasoMedida{"corrente_acima_de_1_5_nominal", "KM8530R", Palavra(11, 6400), FatosBase(), kAgora,
                   Resultado::Implausivel, {}},
        CasoMedida{"corrente_sem_limite_com_modo_iu", "KM8530R", Palavra(11, 6400), ComModoIU(), kAgora,
                   Resultado::Linha, {{"CR", 160.0}}},
        CasoMedida{"corrente_s_presa_ao_dobro", "KM8530R", Palavra(17, 12000), FatosBase(), kAgora,
                   Resultado::Linha, {{"CS", 200.0}}},
        CasoMedida{"tp_de_media_tensao", "KM8530R", Palavra(9, 115 * 64), ComTP(60), kAgora,
                   Resultado::Linha, {{"TP", 60.0}, {"VR", 6900.0}, {"CR", 50.0}}},
        CasoMedida{"delta_com_modos", "KM8530R", std::vector<Troca>{{28, 2}, {29, 220}, {30, 'D'}} + Palavra(31, 1),
                   ComModos(127), kAgora, Resultado::Linha, {{"TN", 380}, {"MODO", 2}, {"LIGACAO", "D"}, {"TP", 1.0}}},
        CasoMedida{"modos_tp_acima_de_16000", "KM8530R", std::vector<Troca>{{28, 3}, {29, 127}} + Palavra(31, 16001),
                   ComModos(220), kAgora, Resultado::Linha, {{"TN", 127}, {"MODO", 3}, {"TP", 1.0}}},
        CasoMedida{"letra_desconhecida", "KM8530R", {{30, 'x'}}, FatosBase(), kAgora, Resultado::Linha, {{"LIGACAO", " "}}},
        CasoMedida{"ocorrencia_flags", "KM8530R", {{1, 17}, {2, 0x6F}}, FatosBase(), kAgora, Resultado::Linha,
                   {{"CODIGO", "17"}, {"GERAC_R", 0}, {"GERAC_S", 1}, {"GERAC_T", 1}}},
        CasoMedida{"codigo_72", "KM8530R", {{1, 72}}, FatosBase(), kAgora, Resultado::Ignorado, {}},
        CasoMedida{"apagado", "KM8530R", {{1, 255}, {2, 255}, {3, 255}, {4, 255}, {5, 255}, {6, 255}, {7, 255}},
                   FatosBase(), kAgora, Resultado::Apagado, {}},
        CasoMedida{"mes_13", "KM8530R", {{3, 13}}, FatosBase(), kAgora, Resultado::SemInstante, {}},
        CasoMedida{"ano_30_e_2030", "KM8530R", {{4, 30}}, FatosBase(), QDateTime(QDate(2031, 1, 1), QTime(0, 0)),
                   Resultado::Linha, {{"DATA", QDateTime(QDate(2030, 3, 15), QTime(10, 30))}}},
        CasoMedida{"ano_99_e_2099", "KM8530R", {{4, 99}}, FatosBase(), QDateTime(QDate(2099, 12, 1), QTime(0, 0)),
                   Resultado::Linha, {{"DATA", QDateTime(QDate(2099, 3, 15), QTime(10, 30))}}},
        CasoMedida{"ano_2000_invalido", "KM8530R", {{4, 0}}, FatosBase(), kAgora, Resultado::DataInvalida, {}},
        CasoMedida{"futuro_alem_de_0_9_dia", "KM8530R", {}, FatosBase(), QDateTime(QDate(2024, 3, 14), QTime(12, 0)),
                   Resultado::DataInvalida, {}},
        CasoMedida{"futuro_dentro_de_0_9_dia", "KM8530R", {}, FatosBase(), QDateTime(QDate(2024, 3, 14), QTime(13, 0)),
                   Resultado::Linha, {{"CODIGO", "01"}}},
        CasoMedida{"km7600c_contadores_sem_sinal", "KM7600C",
                   Palavra(11, 400) + Palavra(15, 256) + Palavra(17, 128) + Palavra(19, 0xFFFF) + Palavra(21, 0xFFFE)
                       + Palavra(23, 0x8000) + Palavra(25, 0) + std::vector<Troca>{{31, 0x05}, {32, 0x80}},
                   FatosBase(), kAgora, Resultado::Linha,
                   {{"VR", 127.5}, {"VS", 127.5}, {"VT", 127.5}, {"CR", 50.0}, {"CS", 50.0}, {"FPT", 0.84},
                    {"DEM_ATIVA", 256}, {"DEM_REATIVA", 128}, {"CONS_ATIVO", "4294967294"},
                    {"CONS_REATIVO", "2147483648"}, {"CARGAS1", "10100000"}, {"CARGAS2", "00000001"}},
                   27}));

// In the measurement area a record of code 54 carries text instead of measurements: the row stays
// short and the text goes to eventos() with the record's instant.
TEST(RegistroMedidaTexto, GuardaOTextoAteOMarcador)
{
    struct Caso {
        const char* bytes;  // bytes 9 onward
        const char* texto;
    };
    // A '#' ends the text even when a ']' comes before it; ']' ends it when there is no '#'. With
    // neither, the text runs to the zero bytes. Spaces at both ends are dropped.
    const Caso casos[] = {{"Casa 12#resto", "Casa 12"},
                          {"  Poste 4]x#y", "Poste 4]x"},
                          {"  Poste 4]xy", "Poste 4"},
                          {"Sala", "Sala"},
                          {"Sala B  ", "Sala B"}};
    for (const Caso& c : casos) {
        QByteArray rec = Aplica(RegistroBase(), {{1, 54}});
        // Clears bytes 9 to 32 first, or a short text such as "Sala" would be followed by the
        // measurement bytes of the base record.
        rec.replace(8, 24, QByteArray(24, '\0'));
        const QByteArray t(c.bytes);
        // Replaces as many bytes as it writes, so the record keeps its 32 bytes as long as the
        // text has at most 24.
        rec.replace(8, t.size(), t);
        // A new decoder per text keeps the list of events at one entry for the checks below.
        DecodificadorMedidas d(7, QString(), QStringLiteral("KM8530R"),
                               Modelo::De("KM8530R", "1", "2.30", false, 0), FatosBase(), "3");
        const auto s = d.decodifica(rec, true, kAgora);
        ASSERT_EQ(int(s.resultado), int(Resultado::Linha)) << c.bytes;
        EXPECT_EQ(s.linha.colunas.size(), 4) << c.bytes;
        EXPECT_EQ(s.linha.valor("CODIGO").toString(), "54");
        // Stops here on an empty list, before at(0) reads past its end.
        ASSERT_EQ(d.eventos().size(), 1);
        EXPECT_EQ(d.eventos().at(0).texto, QString::fromLatin1(c.texto));
        EXPECT_EQ(d.eventos().at(0).instante, QDateTime(QDate(2024, 3, 15), QTime(10, 30)));
    }
    // In the occurrence area code 54 is an ordinary occurrence.
    DecodificadorMedidas d(7, QString(), "KM8530R", Modelo::De("KM8530R", "1", "2.30", false, 0), FatosBase(), "3");
    // The second argument tells the area: false means occurrences, so the same code now yields
    // voltages and no event.
    const auto s = d.decodifica(Aplica(RegistroBase(), {{1, 54}}), false, kAgora);
    EXPECT_TRUE(s.linha.tem("VR"));
    EXPECT_TRUE(d.eventos().isEmpty());
}

// Sequences: what one record means depends on the records before it.
struct Passo {
    // Applied to a fresh base record, so changes do not carry over from one step to the next; only
    // the decoder's state does.
    std::vector<Troca> trocas;
    bool medidas;
    Resultado resultado;
};
// A list of records for one decoder, and the state it must hold after the last of them.
struct CasoSequencia {
    const char* nome;
    std::vector<Passo> passos;
    QDateTime ultimo;  // latest instant counted after the sequence
    // How many records the decoder refused as implausible over the whole sequence.
    int implausiveis;
};
void PrintTo(const CasoSequencia& c, std::ostream* os) { *os << c.nome; }
class RegistroSequencia : public ::testing::TestWithParam<CasoSequencia> {};

// One decoder takes the steps in order, which is what lets a record's result depend on the one
// before.
TEST_P(RegistroSequencia, SegueOsRegistrosAnteriores)
{
    const CasoSequencia& c = GetParam();
    DecodificadorMedidas d(7, QString(), "KM8530R", Modelo::De("KM8530R", "1", "2.30", false, 0), FatosBase(), "3");
    // Called once, before the first step: calling it inside the loop would start a new area at
    // each record.
    d.iniciaArea();
    int i = 0;
    for (const Passo& p : c.passos) {
        const auto s = d.decodifica(Aplica(RegistroBase(), p.trocas), p.medidas, kAgora);
        // A wrong step does not stop the sequence, so the later steps and the final totals are
        // still reported.
        EXPECT_EQ(int(s.resultado), int(p.resultado)) << "passo " << i;
        ++i;
    }
    EXPECT_EQ(d.ultimoInstante(), c.ultimo);
    EXPECT_EQ(d.implausiveis(), c.implausiveis);
}

// Instant of the unchanged base record.
const QDateTime k1030(QDate(2024, 3, 15), QTime(10, 30));
// What ultimoInstante() gives while no record has counted.
const QDateTime k1980(QDate(1980, 1, 1), QTime(0, 0));

// A periodic record is dropped when it repeats the instant of a code 3 record, but not after code
// 5 or at another second. In that last case the latest instant stays 10:30:01 although the final
// record is of 10:30:00. Refused records do not move it: after a row at 10:00, two 30 Hz records
// at 10:30:00 and 10:30:05 leave it at 10:00 and count 2.
INSTANTIATE_TEST_SUITE_P(
    Casos, RegistroSequencia,
    ::testing::Values(
        CasoSequencia{"periodico_repetindo_evento_de_inicio",
                      {{{{1, 3}}, true, Resultado::Linha}, {{}, true, Resultado::Ignorado}}, k1030, 0},
        CasoSequencia{"periodico_apos_outro_evento",
                      {{{{1, 5}}, true, Resultado::Linha}, {{}, true, Resultado::Linha}}, k1030, 0},
        CasoSequencia{"periodico_apos_inicio_em_outro_instante",
                      {{{{1, 3}, {7, 1}}, true, Resultado::Linha}, {{}, true, Resultado::Linha}}, k1030.addSecs(1), 0},
        CasoSequencia{"codigo_72_nao_conta_o_instante", {{{{1, 72}}, true, Resultado::Ignorado}}, k1980, 0},
        CasoSequencia{"trinta_hz_apos_registro_gravado_e_pulado",
                      {{{{6, 0}}, true, Resultado::Linha}, {{{8, 120}}, true, Resultado::Implausivel},
                       {{{8, 120}, {7, 5}}, true, Resultado::Implausivel}},
                      k1030.addSecs(-1800), 2},
        CasoSequencia{"datas_invalidas_nao_contam", {{{{4, 0}}, true, Resultado::DataInvalida}}, k1980, 0}));

// Erased records in a row give nothing and mark no date invalid; the record after them is
// a row; a record of 2000 marks the dates invalid.
TEST(RegistroMedidaEstado, ApagadosEDatasInvalidasMarcadas)
{
    // The same decoder is used to the end, because the mark for invalid dates is state it keeps
    // between records.
    DecodificadorMedidas d(7, QString(), "KM8530R", Modelo::De("KM8530R", "1", "2.30", false, 0), FatosBase(), "3");
    const QByteArray apagado(32, char(0xFF));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(d.decodifica(apagado, true, kAgora).resultado, Resultado::Apagado) << i;
    EXPECT_EQ(d.decodifica(RegistroBase(), true, kAgora).resultado, Resultado::Linha);
    // Must be asked before the record of 2000 goes in, as that record sets the mark.
    EXPECT_FALSE(d.datasInvalidas());
    d.decodifica(Aplica(RegistroBase(), {{4, 0}}), true, kAgora);
    EXPECT_TRUE(d.datasInvalidas());
}

// --- model facts -----------------------------------------------------------------------

TEST(RegistroVersao, ComparaComoNumeros)
{
    struct Caso {
        const char* a;
        const char* b;
        int r;
    };
    // Parts are compared as whole numbers. As text "10.00" would come before "3.00", and as a
    // decimal 1.10 would be below 1.9; here both are the greater. A missing part counts as zero,
    // so "4" equals "4.00", and outer spaces are ignored.
    const Caso casos[] = {{"10.00", "3.00", 1}, {"3.00", "10.00", -1}, {"2.30", "2.30", 0},
                          {"1.10", "1.9", 1},  {"2.29", "2.30", -1},   {"4", "4.00", 0},
                          {"4.01", "4.00", 1}, {" 3.10 ", "3.10", 0}};
    for (const Caso& c : casos)
        EXPECT_EQ(ComparaVersoes(c.a, c.b), c.r) << c.a << " vs " << c.b;
}

// What identifies a meter, then the facts Modelo::De must derive from it. Filled by position.
struct CasoModelo {
    const char* nome;
    const char* ref;
    const char* serie;
    const char* versao;
    bool portatil;
    // Samples per wave given by the meter's table. It may be overruled: 64 becomes 120 for a
    // KM8530R at 2.30 but stays 64 at 2.10, and a table of 1 stays 1.
    int chTR;
    int nAmostras;
    // Four flags in a row, in this order; swapping two in a case would still compile.
    bool escala, portNovo, portMedio, km7300cf;
    // Start of the consumption area, 0 when the meter has none. In these cases it is set when the
    // serial ends in D.
    int consInicio;
};
void PrintTo(const CasoModelo& c, std::ostream* os) { *os << c.nome; }
class RegistroModelo : public ::testing::TestWithParam<CasoModelo> {};

TEST_P(RegistroModelo, FlagsPelaVersaoNumerica)
{
    const CasoModelo& c = GetParam();
    const Modelo m = Modelo::De(c.ref, c.serie, c.versao, c.portatil, c.chTR);
    EXPECT_EQ(m.nAmostras, c.nAmostras);
    EXPECT_EQ(m.escalaCorrente, c.escala);
    EXPECT_EQ(m.portNovo, c.portNovo);
    EXPECT_EQ(m.portMedio, c.portMedio);
    EXPECT_EQ(m.km7300cf, c.km7300cf);
    EXPECT_EQ(m.consInicio, c.consInicio);
    // The quantity follows from the start: 417 with an area, 0 without one.
    EXPECT_EQ(m.consQtd, c.consInicio ? 417 : 0);
}

// Version 10.00 stands beside 3.00 on purpose: compared as text it would fall below the limit and
// lose the current scale. For the portable KM8700R, 3.50 is the middle generation and 10.00 the
// new one; the same model not marked portable gets neither flag.
INSTANTIATE_TEST_SUITE_P(
    Casos, RegistroModelo,
    ::testing::Values(
        CasoModelo{"km8530r_2_30", "KM8530R", "123", "2.30", false, 64, 120, true, false, false, false, 0},
        CasoModelo{"km8530r_2_10_amostras_da_tabela", "KM8530R", "123", "2.10", false, 64, 64, true, false, false, false, 0},
        CasoModelo{"km8530r_1_90_sem_escala", "KM8530R", "123", "1.90", false, 64, 64, false, false, false, false, 0},
        CasoModelo{"km8530r_serie_d_consumo", "KM8530R", "123D", "2.30", false, 64, 120, true, false, false, false, 8737},
        CasoModelo{"km4150t_10_00_acima_de_3", "KM4150T", "9D", "10.00", false, 64, 120, true, false, false, false, 8737},
        CasoModelo{"km4150t_3_00", "KM4150T", "9", "3.00", false, 64, 64, false, false, false, false, 0},
        CasoModelo{"km4150t_tabela_de_1_amostra", "KM4150T", "9", "4.00", false, 1, 1, true, false, false, false, 0},
        CasoModelo{"km8700r_portatil_10_00_novo", "KM8700R", "9", "10.00", true, 0, 0, true, true, false, false, 0},
        CasoModelo{"km8700r_portatil_3_50_medio", "KM8700R", "9", "3.50", true, 0, 0, true, false, true, false, 0},
        CasoModelo{"km8700r_3_00_sem_escala", "KM8700R", "9", "3.00", true, 0, 0, false, false, false, false, 0},
        CasoModelo{"km8700r_fixo_nao_portatil", "KM8700R", "9", "4.00", false, 0, 0, true, false, false, false, 0},
        CasoModelo{"km7300c_f", "KM7300C", "55F", "1.00", false, 0, 0, true, false, false, true, 0},
        CasoModelo{"km4300c_serie_sem_d", "KM4300C", "55", "1.00", false, 0, 0, true, false, false, false, 0}));

// hr2 can be an index, a code or the current itself. With probes {20, 200, 1000}, 2 picks the
// third entry, 1000, while 3 is past the end and stands for 3 A. A 5 means 500 for the KM4300T or
// under regra500. The KM7700C divides by 20, with ties to even: 2010 / 20 = 100.5 -> 100.
TEST(RegistroCorrente, NominalPelosFatos)
{
    struct Caso {
        const char* ref;
        int hr2;
        bool regra500;
        QList<qint16> ponteiras;
        int esperado;
    };
    const Caso casos[] = {{"KM8530R", 100, false, {}, 100},
                          {"KM8530R", 2, false, {20, 200, 1000}, 1000},
                          {"KM8530R", 3, false, {20, 200, 1000}, 3},
                          {"KM4300T", 5, false, {}, 500},
                          {"KM8530R", 5, true, {}, 500},
                          {"KM7700C", 2010, false, {}, 100},
                          {"KM7700C", 30, false, {}, 2}};  // 1.5 rounds to even
    for (const Caso& c : casos) {
        Fatos f;
        f.hr2 = c.hr2;
        f.regra500 = c.regra500;
        f.ponteiras = c.ponteiras;
        EXPECT_EQ(CorrenteNominal(c.ref, Modelo::De(c.ref, "1", "1.00", false, 0), f), c.esperado) << c.ref << " " << c.hr2;
    }
}

// Portable KM8700R: the probe code of each record gives the nominal current.
TEST(RegistroCorrente, PonteiraDoRegistroPortatil)
{
    struct Caso {
        const char* versao;
        int codigo;
        Resultado resultado;
        double cr;
    };
    // CR word 2000 -> 2000 x (In / 5) / 100 / 8 = In / 2
    const Caso casos[] = {{"3.50", 1, Resultado::Linha, 100.0},   // fixed table: 200 A
                          {"3.50", 8, Resultado::Linha, 3000.0},  // 6000 A
                          {"3.50", 9, Resultado::Ignorado, 0},    // no such probe
                          {"4.00", 1, Resultado::Linha, 50.0}};   // probe table {20, 100, ...}
    for (const Caso& c : casos) {
        Fatos f = FatosBase();
        f.ponteiras = {20, 100, 300};
        DecodificadorMedidas d(7, QString(), "KM8700R", Modelo::De("KM8700R", "1", c.versao, true, 0), f, "3");
        // Byte 27 holds the probe code in a portable meter's record.
        const auto s = d.decodifica(Aplica(RegistroBase(), {{27, c.codigo}}), true, kAgora);
        ASSERT_EQ(int(s.resultado), int(c.resultado)) << c.versao << " " << c.codigo;
        // An ignored record has no columns, so there is no CR to compare.
        if (c.resultado == Resultado::Linha) {
            EXPECT_DOUBLE_EQ(s.linha.valor("CR").toDouble(), c.cr) << c.versao << " " << c.codigo;
        }
    }
}

// --- harmonic records ------------------------------------------------------------------

QByteArray RegistroHarmonico(char letra, int segundo, double h3, double h5)
{
    // Code and instant up to the minute; the second and the channel letter complete the 8-byte
    // header. The samples start at byte 9, two bytes each, giving 248 bytes in all.
    QByteArray rec = QByteArray::fromHex("098F03180A1E");
    rec.append(char(segundo));
    rec.append(letra);
    for (int i = 0; i < 120; ++i) {
        // The 120 samples span exactly one cycle, 3 degrees apart, so the harmonics come out
        // without leaking into each other.
        const double x = 2 * M_PI * i / 120;
        // The wave swings around 2048 with a fundamental of 1000, so h3 = 100 is a content of 10
        // %. With the largest values used here, 200 and 50, samples stay positive and fit the two
        // bytes. Rounding to whole steps is why the tests allow a small tolerance.
        const int v = int(std::lround(2048 + 1000 * std::sin(x) + h3 * std::sin(3 * x) + h5 * std::sin(5 * x)));
        rec.append(char(v >> 8));
        rec.append(char(v & 0xFF));
    }
    return rec;
}

// Contents are percentages of the fundamental, and the total leaves the fundamental out: sqrt(10²
// + 5²) = 11.18. The 26 columns are the total followed by the 25 odd orders from 1 to 49.
TEST(RegistroHarmonica, ConteudosDaOnda)
{
    // Starts at the opposite of the expected value, so the check also shows that the call sets it.
    bool aceito = false;
    const auto g = DecodificaHarmonica(RegistroHarmonico('R', 0, 100, 50), 120, kAgora, &aceito);
    ASSERT_TRUE(g.has_value());
    ASSERT_TRUE(aceito);
    ASSERT_EQ(g->colunas.size(), 26);
    // Wraps the group's columns in a row just to look them up by name.
    const Linha l{"CH", g->colunas};
    EXPECT_NEAR(l.valor("CHV_1R").toDouble(), 100.0, 0.02);
    EXPECT_NEAR(l.valor("CHV_3R").toDouble(), 10.0, 0.02);
    EXPECT_NEAR(l.valor("CHV_5R").toDouble(), 5.0, 0.02);
    EXPECT_NEAR(l.valor("CHV_7R").toDouble(), 0.0, 0.02);
    EXPECT_NEAR(l.valor("CHV_TR").toDouble(), 11.18, 0.02);
    EXPECT_EQ(g->colunas.at(0).first, "CHV_TR");
    EXPECT_EQ(g->colunas.at(25).first, "CHV_49R");
}

// Two kinds of refusal: an impossible date gives no group at all, while a date of 2000 or in the
// future gives a group with aceito false. A caller has to look at both.
TEST(RegistroHarmonica, InstantesRecusados)
{
    struct Caso {
        const char* nome;
        int byte, valor;
        bool temInstante, aceito;
    };
    const Caso casos[] = {{"mes_0", 3, 0, false, false},
                          {"ano_2000", 4, 0, true, false},
                          {"ano_30_futuro", 4, 30, true, false},
                          {"valido", 4, 24, true, true}};
    for (const Caso& c : casos) {
        QByteArray rec = RegistroHarmonico('R', 0, 100, 50);
        rec[c.byte - 1] = char(c.valor);
        bool aceito = true;
        const auto g = DecodificaHarmonica(rec, 120, kAgora, &aceito);
        EXPECT_EQ(g.has_value(), c.temInstante) << c.nome;
        EXPECT_EQ(aceito, c.aceito) << c.nome;
    }
}

// Groups of one instant share a row of 3 + 26 columns per distinct channel. A capital letter is
// the phase's voltage (CHV), a small one its current (CHC), and 'x' counts as voltage R.
TEST(RegistroHarmonica, GruposDoMesmoInstanteFazemUmaLinha)
{
    struct Caso {
        const char* nome;
        const char* letras;
        std::vector<int> segundos;
        int linhas;
        int colunasPrimeira;
        const char* colunaVazia;  // a column that must stay out of the first row, or nullptr
    };
    const Caso casos[] = {
        {"seis_grupos", "RrSsTt", {0, 0, 0, 0, 0, 0}, 1, 3 + 6 * 26, nullptr},
        {"so_tensao_r", "R", {0}, 1, 3 + 26, "CHC_TR"},
        {"letra_x_e_tensao_r", "x", {0}, 1, 3 + 26, "CHV_TS"},
        {"dois_instantes", "RrR", {0, 0, 1}, 2, 3 + 2 * 26, nullptr},
        {"r_repetido_substitui", "RR", {0, 0}, 1, 3 + 26, nullptr}};
    for (const Caso& c : casos) {
        QList<GrupoCH> grupos;
        // Walks the letters to the closing zero, so segundos needs at least one entry per letter.
        for (int i = 0; c.letras[i]; ++i) {
            // The repeated "R" carries another 3rd harmonic: the later one must win.
            const double h3 = (i == 1 && c.letras[i] == 'R') ? 200 : 100;
            // The optional is read without a check, which holds because these records carry a
            // valid instant earlier than kAgora.
            grupos << *DecodificaHarmonica(RegistroHarmonico(c.letras[i], c.segundos[size_t(i)], h3, 50), 120, kAgora);
        }
        const QList<Linha> linhas = JuntaHarmonicas(7, QString(), grupos);
        ASSERT_EQ(linhas.size(), c.linhas) << c.nome;
        EXPECT_EQ(linhas.at(0).colunas.size(), c.colunasPrimeira) << c.nome;
        EXPECT_EQ(linhas.at(0).valor("CLIENTE").toString(), "") << c.nome;
        if (c.colunaVazia) {
            EXPECT_FALSE(linhas.at(0).tem(c.colunaVazia)) << c.nome;
        }
        // Compares the text of the name; == on the two char pointers would compare addresses.
        if (QByteArray(c.nome) == "r_repetido_substitui") {
            // 200 over a fundamental of 1000 is 20 %; the first record's 100 would have given 10.
            EXPECT_NEAR(linhas.at(0).valor("CHV_3R").toDouble(), 20.0, 0.05);
        }
        if (QByteArray(c.nome) == "seis_grupos") {
            EXPECT_NEAR(linhas.at(0).valor("CHC_5T").toDouble(), 5.0, 0.02);
        }
    }
}

// --- consumption and digital inputs ----------------------------------------------------

TEST(RegistroConsumo, DuasLinhasComContadoresSemSinal)
{
    // There is no code byte here: the record starts at the day. Four 32-bit counters follow the
    // six bytes of the instant, then two volumes (0x0001E240 = 123456) and two more bytes, 32 in
    // all.
    const QByteArray rec = QByteArray::fromHex("EF03180A1E00"      // high bits of the day ignored
                                               "00000064" "FFFFFFFF" "80000000" "00000000"
                                               "0001E240" "00000007" "0000");
    EstadoConsumo e = EstadoConsumo::SemInstante;
    const auto l = DecodificaConsumo(rec, 9, QString(), kAgora, &e);
    ASSERT_TRUE(l.has_value());
    EXPECT_EQ(int(e), int(EstadoConsumo::Ok));
    const QDateTime t(QDate(2024, 3, 15), QTime(10, 30));
    // Holds the full consumption row, so its size is also the expected number of columns. The LL
    // values do not fit an int: reading 0xFFFFFFFF as signed would give -1.
    const QMap<QString, QVariant> consumo{{"COD_EQUIP", 9}, {"PORTA", 0}, {"CLIENTE", ""}, {"DATA", t},
                                          {"CODIGO", "01"}, {"CONS_ATIVO", 100}, {"CONS_REATIVO", 4294967295LL},
                                          {"CONS_ATIVO_FORNECIDO", 2147483648LL}, {"CONS_REATIVO_FORNECIDO", 0}};
    // Five of the seven columns; the two VAZAO columns are checked apart because they have no
    // value.
    const QMap<QString, QVariant> entradas{{"COD_EQUIP", 9}, {"CLIENTE", ""}, {"DATA", t},
                                           {"VOLUME_1", 123456}, {"VOLUME_2", 7}};
    EXPECT_EQ(l->consumo.tabela, "MED_CONSUMO");
    EXPECT_EQ(l->consumo.colunas.size(), consumo.size());
    for (auto it = consumo.cbegin(); it != consumo.cend(); ++it)
        EXPECT_EQ(l->consumo.valor(it.key()).toString(), it.value().toString()) << it.key().toStdString();
    EXPECT_EQ(l->entradas.tabela, "MOV_ED");
    EXPECT_EQ(l->entradas.colunas.size(), 7);
    for (auto it = entradas.cbegin(); it != entradas.cend(); ++it)
        EXPECT_EQ(l->entradas.valor(it.key()).toString(), it.value().toString()) << it.key().toStdString();
    // The flow columns must be present and null, which differs from being left out of the row.
    EXPECT_TRUE(l->entradas.tem("VAZAO_1"));
    EXPECT_TRUE(l->entradas.valor("VAZAO_1").isNull());
    EXPECT_TRUE(l->entradas.valor("VAZAO_2").isNull());
}

TEST(RegistroConsumo, InstantesRecusados)
{
    struct Caso {
        const char* nome;
        int byte, valor;
        EstadoConsumo estado;
    };
    // An impossible day, hour or month leaves no instant; a real date that is 2000 or ahead of the
    // clock is an invalid one. Positions are one lower than in the measurement records, as there
    // is no code byte.
    const Caso casos[] = {{"dia_0", 1, 0, EstadoConsumo::SemInstante},
                          {"hora_24", 4, 24, EstadoConsumo::SemInstante},
                          {"ano_2000", 3, 0, EstadoConsumo::DataInvalida},
                          {"ano_2030_futuro", 3, 30, EstadoConsumo::DataInvalida},
                          {"apagado", 2, 255, EstadoConsumo::SemInstante}};
    for (const Caso& c : casos) {
        QByteArray rec = QByteArray::fromHex("0F03180A1E00") + QByteArray(26, '\0');
        rec[c.byte - 1] = char(c.valor);
        // Starts at Ok, a state none of the cases expects, so a call that left it alone would fail
        // the check.
        EstadoConsumo e = EstadoConsumo::Ok;
        EXPECT_FALSE(DecodificaConsumo(rec, 9, QString(), kAgora, &e).has_value()) << c.nome;
        EXPECT_EQ(int(e), int(c.estado)) << c.nome;
    }
}

}  // namespace
