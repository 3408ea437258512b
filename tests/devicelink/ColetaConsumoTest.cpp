// The consumption collectors on a real embedded database, against hand-computed readings:
// counters past 2^31, the pulse inputs of a KM4800T, the multipliers, the Kron and ABB
// layouts, the date of a reading, and a failed multiplier read.
#include "BancoTeste.h"
#include "ModelosEquipamento.h"
#include "Banco.h"
#include "ColetaConsumo.h"
#include "Dialeto.h"
#include "DispositivoDireto.h"
#include "EstadoColeta.h"
#include "Relogio.h"
#include "RelogioFixo.h"
#include "DialogosRoteiro.h"
#include "Globais.h"
#include "MedidorConsumo.h"

#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace Coleta;

namespace {

// Runs the consumption collectors against simulated meters and checks what they leave in the
// database. Each case fills the registers of a device, runs a collection either directly through
// ColetaConsumo or by ticks of EstadoColeta, then reads the tables back with SQL. The cases of one
// test share its database, so most of them clear the tables they count before running. Time comes
// from a fixed moment, so dates and pauses are exact. Two tests at the start touch no device and
// check only how the collector and its route are chosen.
constexpr qint32 kCodConsumo = 11;
// The 42 seconds matter: they show whether a stored date was cut to the minute or kept to the
// second.
const QDateTime kAgoraConsumo(QDate(2024, 6, 1), QTime(10, 15, 42));

// One row of MED_CONSUMO. The field order is that of the SELECT in Leituras and of the braced
// expected values, so the three must change together.
struct Leitura {
    int porta;
    double ativo, reativo, ativoForn, reativoForn, demAtiva;
};

// Rows come sorted by PORTA so that tests can compare them by position. A failed query is reported
// here and gives an empty list. A NULL column reads as 0, so this cannot tell NULL from a stored
// zero.
QList<Leitura> Leituras()
{
    QList<Leitura> r;
    QSqlQuery q(modData::vgConexao());
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT PORTA, CONS_ATIVO, CONS_REATIVO, CONS_ATIVO_FORNECIDO, "
                                      "CONS_REATIVO_FORNECIDO, DEM_ATIVA FROM MED_CONSUMO ORDER BY PORTA")));
    while (q.next())
        r.append({q.value(0).toInt(), q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble(),
                  q.value(4).toDouble(), q.value(5).toDouble()});
    return r;
}

// The registers of a 32-bit value, high word first.
void Poe32(QMap<int, quint16>& m, int reg, quint32 v)
{
    // For example 0x80000000 at register 27 becomes 0x8000 in 27 and 0x0000 in 28.
    m[reg] = quint16(v >> 16);
    m[reg + 1] = quint16(v & 0xFFFF);
}

// The four inputs of a KM4800T from register 67: counters/volumes and flows, type words
// (0 energy), unit words.
void Km4800(QMap<int, quint16>& in, const quint32 (&v)[4][2], const int (&tipo)[4], const int (&unidade)[4])
{
    // Each input takes four registers, two for the counter and two for the flow. Input 4 (i = 3)
    // has its counter at 79-80 and its flow at 81-82, which ends just before the type words at 83;
    // its type is at 86 and its unit at 90.
    for (int i = 0; i < 4; ++i) {
        Poe32(in, 67 + 4 * i, v[i][0]);
        Poe32(in, 67 + 4 * i + 2, v[i][1]);
        in[83 + i] = quint16(tipo[i]);
        in[87 + i] = quint16(unidade[i]);
    }
}

class ColetaConsumoTeste : public TesteComBanco {
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        // The same moment that corre hands to its collector. The tests that run EstadoColeta use
        // this object and move it by hand to get past a pause.
        relogio = std::make_unique<RelogioFixo>(kAgoraConsumo, true);
    }
    // Runs one collection with the collector given by the caller, so neither the reference nor the
    // family has to lead to it. Each pair in recusa is a Modbus read function (3 holding, 4 input)
    // and a register whose read is to fail; left out, nothing is refused. The rows are stored
    // under kCodConsumo.
    ResultadoColeta corre(DispositivoSimulado& dev, const QString& ref, const QString& serie, long familia,
                          Coletor c, QSet<QPair<int, int>> recusa = {})
    {
        DispositivoDireto d(dev);
        d.recusa = recusa;
        EquipColeta e;
        e.codigo = kCodConsumo;
        e.ref = ref;
        e.serie = serie;
        ColetaConsumo col(modData::vgConexao(), d, e, familia, [] { return kAgoraConsumo; });
        return col.executa(c);
    }
    std::unique_ptr<RelogioFixo> relogio;
};

TEST(EscolheColetor, PorFamiliaEModelo)
{
    // The family decides for Kron (2) and ABB (1). In family 0 the model does: a KM7800C takes the
    // single reading even with the flag off, while a KM8530R takes it only with the flag on and
    // otherwise has its memory read.
    EXPECT_EQ(EscolheColetor(QStringLiteral("KRON"), 2, false), Coletor::Kron);
    EXPECT_EQ(EscolheColetor(QStringLiteral("ABB"), 1, false), Coletor::ABB);
    EXPECT_EQ(EscolheColetor(QStringLiteral("KM7800C"), 0, false), Coletor::ConsumoModBus);
    EXPECT_EQ(EscolheColetor(QStringLiteral("KM8530R"), 0, true), Coletor::ConsumoModBus);
    EXPECT_EQ(EscolheColetor(QStringLiteral("KM8530R"), 0, false), Coletor::Memoria);
}

// What a request runs, by mode, the two automatic settings, model, serial and medium.
TEST(EscolheDespacho, PorModoConfiguracaoEMeio)
{
    // The inputs of EscolheDespacho, then the two things it decides: what to read and by which
    // route.
    struct Caso {
        const char* nome;
        QString ref, serie;
        long familia;
        QString meio;
        bool automatico, somenteConsumo, somenteConsED;
        Coletor coletor;
        Despacho::Caminho caminho;
    };
    // The two settings act only in automatic mode: manual_central has both on and still reads the
    // memory. With both on, consumption alone wins, even for a serial ending in D. The D counts
    // only on some models: KM8530R and KM4300T give their consumption memory, KM8200R a single
    // reading. Medium "A" turns a manual memory collection into Remota, but single readings stay
    // Leitura on it.
    const Caso casos[] = {
        {"manual_serie_d", "KM8530R", "1234D", 0, "S", false, false, true, Coletor::Memoria, Despacho::Memoria},
        {"auto_ed_serie_d", "KM8530R", "1234D", 0, "S", true, false, true, Coletor::Memoria,
         Despacho::MemoriaConsumoED},
        {"auto_ed_serie_d_central", "KM4300T", "77D", 0, "A", true, false, true, Coletor::Memoria,
         Despacho::MemoriaConsumoED},
        {"auto_ed_serie_sem_d", "KM8530R", "1234", 0, "S", true, false, true, Coletor::ConsumoModBus,
         Despacho::Leitura},
        {"auto_ed_outro_modelo", "KM8200R", "1234D", 0, "T", true, false, true, Coletor::ConsumoModBus,
         Despacho::Leitura},
        {"auto_as_duas", "KM8530R", "1234D", 0, "S", true, true, true, Coletor::ConsumoModBus, Despacho::Leitura},
        {"auto_ed_km7800c", "KM7800C", "1234", 0, "S", true, false, true, Coletor::ConsumoModBus,
         Despacho::Leitura},
        {"auto_ed_kron", "KRON", "1", 2, "S", true, false, true, Coletor::Kron, Despacho::Leitura},
        {"auto_so_consumo_central", "KM8530R", "1234", 0, "A", true, true, false, Coletor::ConsumoModBus,
         Despacho::Leitura},
        {"auto_sem_ajustes", "KM8530R", "1234D", 0, "S", true, false, false, Coletor::Memoria, Despacho::Memoria},
        {"manual_km7800c_central", "KM7800C", "1234", 0, "A", false, false, false, Coletor::ConsumoModBus,
         Despacho::Leitura},
        {"manual_central", "KM8530R", "1234", 0, "A", false, true, true, Coletor::Memoria, Despacho::Remota},
        {"manual_abb_central", "ABB", "1", 1, "A", false, false, false, Coletor::ABB, Despacho::Leitura},
    };
    for (const Caso& c : casos) {
        // Names the row in a failure message, since every row goes through the same checks.
        SCOPED_TRACE(c.nome);
        const Despacho d = EscolheDespacho(c.ref, c.serie, c.familia, c.meio, c.automatico, c.somenteConsumo,
                                           c.somenteConsED);
        EXPECT_EQ(d.coletor, c.coletor);
        EXPECT_EQ(d.caminho, c.caminho);
    }
}

// Hand-computed readings, one MED_CONSUMO row each (PORTA, energies, demand).
TEST_F(ColetaConsumoTeste, LeiturasCalculadas)
{
    struct Caso {
        const char* nome;
        QString ref, serie;
        long familia;
        Coletor coletor;
        // Writes the registers of the case before the collector runs; what it leaves out keeps the
        // device's initial value.
        std::function<void(DispositivoSimulado&)> prepara;
        QList<Leitura> esperadas;
    };
    const Caso casos[] = {
        {"contador_acima_de_2_31_vezes_hr17", "KM7300C", "1234", 0, Coletor::ConsumoModBus,
         [](DispositivoSimulado& d) {
             // 2147483648 x 2 = 4294967296. Read as signed the counter would be negative, and a
             // product kept in 32 bits would wrap to 0, so both the read and the multiplication
             // need a wider type.
             Poe32(d.input, 27, 0x80000000u);
             d.holding[17] = 2;
         },
         {{0, 4294967296.0, 0, 0, 0, 0}}},
        {"km7300c_f_multiplicador_hr58_a_60", "KM7300C", "1234F", 0, Coletor::ConsumoModBus,
         [](DispositivoSimulado& d) {
             // The F serial takes its multiplier from a ratio: 1000 x 100 / 5 = 20000, with the
             // divisor in HR 58 and the 32-bit factor in HR 59-60.
             Poe32(d.input, 27, 1000);
             d.holding[58] = 5;
             Poe32(d.holding, 59, 100);
             d.holding[17] = 7;  // not used by this variant
         },
         {{0, 20000, 0, 0, 0, 0}}},
        {"abb_inteiro_e_milesimos", "ABB", "1", 1, Coletor::ABB,
         [](DispositivoSimulado& d) {
             // Each energy is a whole part followed by a register of thousandths: 1234 + 567 /
             // 1000 = 1234.567. The four energies sit three registers apart, at 128, 131, 134 and
             // 137, in the order active, reactive, active supplied, reactive supplied.
             d.input[128] = 0x04D2;  // bytes 3-4: 1234
             d.input[129] = 0x0237;  // bytes 5-6: 567 thousandths
             d.input[131] = 65535;   // reactive: unsigned, never negative
             d.input[132] = 999;
             d.input[134] = 7;
             d.input[135] = 1;
             d.input[137] = 0;
             d.input[138] = 5;
         },
         {{0, 1234.567, 65535.999, 7.001, 0.005, 0}}},
        {"kron_single_little_endian", "KRON", "1", 2, Coletor::Kron,
         [](DispositivoSimulado& d) {
             // The four bytes run from least to most significant across both registers, so 00 40
             // 9A 44 is the single 0x449A4000. Swapping only the words would not be enough; the
             // bytes inside each word are reversed too.
             d.input[52] = 0x0040;  // 00 40 9A 44: 1234.0
             d.input[53] = 0x9A44;
             d.input[54] = 0x0000;  // 00 00 48 42: 50.0
             d.input[55] = 0x4842;
         },
         {{0, 1234, 50, 0, 0, 0}}},
        {"familia_3_fornecida_negativa_absoluta", "KM9000T", "1", 3, Coletor::ConsumoModBus,
         [](DispositivoSimulado& d) {
             // Word-swapped singles: 1000.0 = 447A 0000, -500.0 = C3FA 0000, 12.5 = 4148 0000.
             d.holding[156] = 0x0000;
             // Here only the words are swapped, low word first, unlike Kron. The -500.0 at 180-181
             // must be stored as 500 in the supplied column, and the demand comes from input
             // registers, not holding ones.
             d.holding[157] = 0x447A;
             d.holding[180] = 0x0000;
             d.holding[181] = 0xC3FA;
             d.input[118] = 0x0000;
             d.input[119] = 0x4148;
         },
         {{0, 1000, 0, 500, 0, 12.5}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Leituras reads the whole table, so a row left by the case before would break the size
        // check.
        ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM MED_CONSUMO"));
        DispositivoSimulado dev(c.familia == 3 ? 3 : 0, 1);
        c.prepara(dev);
        const ResultadoColeta r = corre(dev, c.ref, c.serie, c.familia, c.coletor);
        ASSERT_EQ(r.estado, ResultadoColeta::Concluida) << r.motivo.toStdString();
        const QList<Leitura> l = Leituras();
        // Must stop the test on a mismatch, because the loop below indexes both lists by the same
        // position.
        ASSERT_EQ(l.size(), c.esperadas.size());
        for (int i = 0; i < l.size(); ++i) {
            EXPECT_EQ(l[i].porta, c.esperadas[i].porta);
            // Allows the last-bit rounding of values such as 1234.567, which are built from two
            // registers.
            EXPECT_DOUBLE_EQ(l[i].ativo, c.esperadas[i].ativo);
            EXPECT_DOUBLE_EQ(l[i].reativo, c.esperadas[i].reativo);
            EXPECT_DOUBLE_EQ(l[i].ativoForn, c.esperadas[i].ativoForn);
            EXPECT_DOUBLE_EQ(l[i].reativoForn, c.esperadas[i].reativoForn);
            EXPECT_DOUBLE_EQ(l[i].demAtiva, c.esperadas[i].demAtiva);
        }
    }
}

// A KM4800T: energy inputs make MED_CONSUMO rows by input, pulse inputs one MOV_ED row
// (NULL for the energy inputs), volumes and flows x 1000 unless the unit word is 1.
TEST_F(ColetaConsumoTeste, Km4800Entradas)
{
    // A null QVariant in volume or vazao means that the column must be NULL, which is how an
    // energy input appears in the MOV_ED row.
    struct Caso {
        const char* nome;
        int tipo[4];
        int unidade[4];
        QList<int> portas;
        bool movEd;
        QVariant volume[4];
        QVariant vazao[4];
    };
    // Input 3 holds volume 1500 and flow 25. Unit 2 stores 1500000 and 25000; unit 1 stores 1500
    // and 25 unchanged. With four energy inputs there must be no MOV_ED row at all, so the empty
    // braces of that case are not compared.
    const Caso casos[] = {
        {"entradas_1_2_energia_3_4_pulsos_unidade_2", {0, 0, 1, 1}, {0, 0, 2, 2}, {1, 2}, true,
         {QVariant(), QVariant(), 1500000.0, 3000000.0}, {QVariant(), QVariant(), 25000.0, 26000.0}},
        {"pulsos_unidade_1", {0, 0, 1, 1}, {0, 0, 1, 1}, {1, 2}, true,
         {QVariant(), QVariant(), 1500.0, 3000.0}, {QVariant(), QVariant(), 25.0, 26.0}},
        {"quatro_de_energia", {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 2, 3, 4}, false, {}, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM MED_CONSUMO"));
        ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM MOV_ED"));
        DispositivoSimulado dev(0, 1);
        // One pair of counter and flow per input. Input 2 is 2415919104, which a signed 32-bit
        // read would turn into -1879048192.
        const quint32 valores[4][2] = {{100, 0}, {0x90000000u, 0}, {1500, 25}, {3000, 26}};
        Km4800(dev.input, valores, c.tipo, c.unidade);
        const ResultadoColeta r = corre(dev, QStringLiteral("KM4800T"), QStringLiteral("1"), 0, Coletor::ConsumoModBus);
        ASSERT_EQ(r.estado, ResultadoColeta::Concluida) << r.motivo.toStdString();
        // PORTA counts from 1 on this meter, where the single-point meters above store 0. Pulse
        // inputs must not show up in this list.
        QList<int> portas;
        for (const Leitura& l : Leituras()) {
            portas.append(l.porta);
            if (l.porta == 2) {
                EXPECT_DOUBLE_EQ(l.ativo, double(0x90000000u));  // past 2^31, kept
            }
        }
        EXPECT_EQ(portas, c.portas);
        QSqlQuery q(modData::vgConexao());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT VOLUME_1, VAZAO_1, VOLUME_2, VAZAO_2, VOLUME_3, VAZAO_3, VOLUME_4, "
                                          "VAZAO_4, CLIENTE FROM MOV_ED")));
        // This call also places the query on the row that the checks below read, so it cannot be
        // dropped when a row is expected.
        ASSERT_EQ(q.next(), c.movEd);
        if (!c.movEd)
            continue;
        for (int i = 0; i < 4; ++i) {
            // Columns alternate volume and flow: i = 2 looks at columns 4 and 5, VOLUME_3 and
            // VAZAO_3.
            SCOPED_TRACE(i);
            EXPECT_EQ(q.value(2 * i).isNull(), c.volume[i].isNull());
            EXPECT_EQ(q.value(2 * i + 1).isNull(), c.vazao[i].isNull());
            if (!c.volume[i].isNull()) {
                EXPECT_DOUBLE_EQ(q.value(2 * i).toDouble(), c.volume[i].toDouble());
                EXPECT_DOUBLE_EQ(q.value(2 * i + 1).toDouble(), c.vazao[i].toDouble());
            }
        }
        EXPECT_EQ(q.value(8).toString(), QString());
        // A NULL also converts to an empty string, so this check is the one that tells an empty
        // CLIENTE from a missing one.
        EXPECT_FALSE(q.value(8).isNull());
    }
}

// The date of a reading: the minute for the maker's meters, the second for Kron and ABB.
TEST_F(ColetaConsumoTeste, DataDaLeitura)
{
    // hora is the time expected in DATA for a reading taken at 10:15:42.
    struct Caso {
        const char* nome;
        long familia;
        Coletor coletor;
        QTime hora;
    };
    for (const Caso c : {Caso{"consumo_modbus", 0, Coletor::ConsumoModBus, QTime(10, 15)},
                         Caso{"kron", 2, Coletor::Kron, QTime(10, 15, 42)}, Caso{"abb", 1, Coletor::ABB, QTime(10, 15, 42)}}) {
        SCOPED_TRACE(c.nome);
        ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM MED_CONSUMO"));
        DispositivoSimulado dev(0, 1);
        dev.holding[17] = 1;
        // The reference stays KM7300C even for Kron and ABB: the collector is passed explicitly,
        // and the date must follow from that and the family.
        ASSERT_EQ(corre(dev, QStringLiteral("KM7300C"), QStringLiteral("1"), c.familia, c.coletor).estado,
                  ResultadoColeta::Concluida);
        QSqlQuery q(modData::vgConexao());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT DATA, CLIENTE, CODIGO FROM MED_CONSUMO")));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toDateTime(), QDateTime(kAgoraConsumo.date(), c.hora));
        // CODIGO is text with a leading zero, not a number.
        EXPECT_EQ(q.value(2).toString(), QStringLiteral("01"));
    }
}

// A read that fails fails the reading with its reason, nothing stored: the multiplier
// (HR 17, HR 58 of the F variant), the counter, the Kron and ABB energies.
TEST_F(ColetaConsumoTeste, LeituraQueFalha)
{
    // recusa names the one read that fails; the serial picks the multiplier, since only "1F" goes
    // to HR 58.
    struct Caso {
        const char* nome;
        QString serie;
        QPair<int, int> recusa;
        Coletor coletor;
        long familia;
    };
    for (const Caso& c : {Caso{"hr17", "1", {3, 17}, Coletor::ConsumoModBus, 0},
                          Caso{"hr58", "1F", {3, 58}, Coletor::ConsumoModBus, 0},
                          Caso{"contador", "1", {4, 27}, Coletor::ConsumoModBus, 0},
                          Caso{"kron", "1", {4, 52}, Coletor::Kron, 2},
                          Caso{"abb", "1", {4, 127}, Coletor::ABB, 1}}) {
        SCOPED_TRACE(c.nome);
        DispositivoSimulado dev(0, 1);
        // Both registers hold non-zero values, so a failure comes from the refused read and not
        // from a zero multiplier.
        dev.holding[17] = 3;
        dev.holding[58] = 1;
        const ResultadoColeta r =
            corre(dev, QStringLiteral("KM7300C"), c.serie, c.familia, c.coletor, {c.recusa});
        EXPECT_EQ(r.estado, ResultadoColeta::Falhou);
        EXPECT_FALSE(r.motivo.isEmpty());
        // A refused read ends with the same code whichever collector was running.
        EXPECT_EQ(r.codigoErro, 2);
        QSqlQuery q(modData::vgConexao());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM MED_CONSUMO")));
        ASSERT_TRUE(q.next());
        // No case may store a row, which is why this loop needs no DELETE between cases.
        EXPECT_EQ(q.value(0).toInt(), 0);
    }
}

// The setting "consumption and digital inputs only", from the collection window's tick: in
// automatic mode a meter that keeps the consumption memory (serial ending "D") gives that
// memory and nothing else, one without it a single reading; by hand the setting does not
// act.
TEST_F(ColetaConsumoTeste, SomenteConsumoEEntradasNoTique)
{
    // Updates the KM8530R row if there is one and inserts it otherwise, so the test does not
    // depend on what the table already holds.
    ASSERT_TRUE(ExecutaSQL(modData::vgConexao(),
                           QStringLiteral("UPDATE OR INSERT INTO DET_EQUIP (REF, TIPOEQUIP, COLETAREG, PORTATIL, RELOGIO, "
                                          "GRAND_EI, GRAND_QR, OCORRE_EI, OCORRE_QR, CH_EI, CH_QR, CH_T_R, EVESTART, "
                                          "EVEEND) VALUES ('KM8530R', 0, 1, 0, 0, 1000, 100, 1200, 30, 1300, 20, 16, "
                                          "'26', '27') MATCHING (REF)")));
    // The model row was changed by SQL, so the models are loaded again before a collection looks
    // one up.
    Modelos::Releia(modData::vgConexao());
    struct Caso {
        const char* nome;
        QString serie;
        bool automatico;
        bool medidas;  // the measurement memory was read
        int movEd, medConsumo;
    };
    // The meter is given 30 consumption records. Automatic with a D serial must store those 30 in
    // both tables and leave MEDIDAS empty; without the D a single reading makes one MED_CONSUMO
    // row and no MOV_ED. By hand the same 30 arrive along with the measurements.
    const Caso casos[] = {
        {"automatica_serie_d", "00123D", true, false, 30, 30},
        {"automatica_sem_d", "00123", true, false, 0, 1},
        {"manual_serie_d", "00123D", false, true, 30, 30},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        for (const char* t : {"MEDIDAS", "CH", "MOV_ED", "MED_CONSUMO", "REG_POS", "EQUIP"})
            ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM ") + QLatin1String(t));
        // The three cases reuse one equipment code with different serials, which is why EQUIP is
        // among the tables cleared above.
        ASSERT_TRUE(ExecutaSQL(modData::vgConexao(),
                               QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER) VALUES (%1, "
                                              "'KM8530R', '%2', 'S', 1)")
                                   .arg(kCodConsumo)
                                   .arg(c.serie)));
        // 1000, 1200 and 1300 match GRAND_EI, OCORRE_EI and CH_EI of the model row above; change
        // them together.
        MedidorConsumo m(QDateTime(QDate(2024, 1, 1), QTime(0, 0)), 1000, 1200, 1300);
        m.dev.serie = c.serie;
        m.grava(60);
        m.gravaConsumo(30);
        DispositivoDireto d(m.dev);
        relogio->define(kAgoraConsumo);
        DialogosRoteiro caixas;
        // The same device object fills the first three roles, and the connection is passed as a
        // function to be called, not as a value.
        EstadoColeta e(d, d, d, *relogio, caixas, [] { return modData::vgConexao(); }, c.automatico);
        // Only the third setting is on, the one for consumption and digital inputs.
        e.defineAjustes([] { return AjustesColeta{false, false, true}; });
        e.selecionaEquip(QStringLiteral("KM8530R"), c.serie);
        // The order matters: the meter is selected first, then the collection is requested, and
        // the tick does the work. With the direct device one tick is enough to have a result in
        // ultimo.
        e.iniciaColeta(0, false);
        e.tick();
        ASSERT_TRUE(e.ultimo().has_value());
        ASSERT_EQ(e.ultimo()->estado, ResultadoColeta::Concluida) << e.ultimo()->motivo.toStdString();
        // Returns -1 when the query fails, so an expected count of 0 is not met by a broken query.
        const auto conta = [](const char* tabela) {
            QSqlQuery q(modData::vgConexao());
            const bool ok = q.exec(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE COD_EQUIP=%2")
                                       .arg(QLatin1String(tabela))
                                       .arg(kCodConsumo));
            return ok && q.next() ? q.value(0).toInt() : -1;
        };
        EXPECT_EQ(conta("MEDIDAS") > 0, c.medidas);
        EXPECT_EQ(conta("CH") > 0, c.medidas);
        EXPECT_EQ(conta("MOV_ED"), c.movEd);
        EXPECT_EQ(conta("MED_CONSUMO"), c.medConsumo);
    }
}

// Each meter is spoken to at its own line speed: the equipment's, or when it names none
// its model's, whatever the link was set to by the meter before.
TEST_F(ColetaConsumoTeste, CadaMedidorNaSuaVelocidade)
{
    // The model's own speed is 3, the value expected wherever the equipment names none.
    ASSERT_TRUE(ExecutaSQL(modData::vgConexao(),
                           QStringLiteral("UPDATE OR INSERT INTO DET_EQUIP (REF, TIPOEQUIP, COLETAREG, PORTATIL, RELOGIO, VELOC) "
                                          "VALUES ('KM8530R', 0, 1, 0, 0, 3) MATCHING (REF)")));
    Modelos::Releia(modData::vgConexao());
    // Both NULL and 0 in TAXA count as naming no speed and fall back to 3; 5 and 1 are used as
    // they are.
    const struct {
        const char* nome;
        QVariant taxa;
        int velocidade;
    } casos[] = {{"propria", 5, 5}, {"sem_taxa", QVariant(), 3}, {"taxa_zero", 0, 3}, {"outra_propria", 1, 1}};
    MedidorConsumo m(QDateTime(QDate(2024, 1, 1), QTime(0, 0)), 1000, 1200, 1300);
    DispositivoDireto d(m.dev);
    // 7 is not expected by any case, so the first one passes only if the speed was really set. The
    // device is shared by the cases, so each later one starts from the speed left by the one
    // before.
    d.selecionado.velocidade = 7;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM EQUIP"));
        // The values are bound, not written into the text, so that an empty QVariant reaches TAXA
        // as NULL.
        ASSERT_TRUE(ExecutaSQL(modData::vgConexao(),
                               QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, TAXA) VALUES (?, 'KM8530R', "
                                              "'00123', 'S', 1, ?)"),
                               {kCodConsumo, c.taxa}));
        DialogosRoteiro caixas;
        EstadoColeta e(d, d, d, *relogio, caixas, [] { return modData::vgConexao(); }, false);
        e.selecionaEquip(QStringLiteral("KM8530R"), QStringLiteral("00123"));
        // No collection is requested here: selecting the meter and one tick are enough to set the
        // speed.
        e.tick();
        EXPECT_EQ(d.selecionado.velocidade, c.velocidade);
    }
}

// A Kron meter that does not answer, from the collection window's tick: by hand the
// reading is tried again, paced 2.5 s apart, and logging goes on once it answers; in
// automatic mode the attempt ends at once with the reason among the messages.
TEST_F(ColetaConsumoTeste, MedidorQueFalhaNoTique)
{
    // TIPOEQUIP 2 is the family that goes to the Kron collector, as in the selection tests above.
    ASSERT_TRUE(ExecutaSQL(modData::vgConexao(),
                           QStringLiteral("INSERT INTO DET_EQUIP (REF, TIPOEQUIP, COLETAREG, PORTATIL) VALUES ('KRON01', 2, 1, 0)")));
    Modelos::Releia(modData::vgConexao());
    ASSERT_TRUE(ExecutaSQL(modData::vgConexao(), QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER) "
                                                                "VALUES (11, 'KRON01', '1', 'S', 1)")));
    // The model and equipment rows are shared by both modes; the device, clock and collection
    // state start afresh in each.
    for (const bool automatico : {false, true}) {
        SCOPED_TRACE(automatico ? "automatica" : "manual");
        ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM MED_CONSUMO"));
        DispositivoSimulado dev(2, 1);
        dev.input[52] = 0x0040;
        dev.input[53] = 0x9A44;
        DispositivoDireto d(dev);
        // Refuses the read that starts at input register 52, the first of the Kron energies, so
        // the valid 1234.0 already there is not seen until the refusal is lifted.
        d.recusa = {{4, 52}};
        relogio->define(kAgoraConsumo);
        DialogosRoteiro caixas;
        EstadoColeta e(d, d, d, *relogio, caixas, [] { return modData::vgConexao(); }, automatico);
        e.selecionaEquip(QStringLiteral("KRON01"), QStringLiteral("1"));
        e.iniciaColeta(0, false);
        e.tick();
        ASSERT_TRUE(e.ultimo().has_value());
        EXPECT_EQ(e.ultimo()->estado, ResultadoColeta::Falhou);
        if (automatico) {
            // In automatic mode the failure ends the collection itself, so there is no later tick
            // to check and the loop moves on.
            EXPECT_FALSE(e.coletar());
            ASSERT_FALSE(e.colMensagens().isEmpty());
            EXPECT_EQ(e.colMensagens().last(), e.ultimo()->motivo);
            continue;
        }
        EXPECT_TRUE(e.coletar());
        // The count of requests made so far. If it does not change over the next tick, the meter
        // was left alone during the pause.
        const int feitos = d.feitos;
        e.tick();  // within the pause: no request
        EXPECT_EQ(d.feitos, feitos);
        d.recusa.clear();
        // Moves the fixed clock by exactly the 2.5 s pause, in milliseconds, without any real
        // waiting. The refusal is lifted first so that the retry on the next tick gets an answer.
        relogio->avanca(2500);
        e.tick();
        EXPECT_EQ(e.ultimo()->estado, ResultadoColeta::Concluida);
        EXPECT_TRUE(e.coletar());  // logging goes on until Cancelar
        QSqlQuery q(modData::vgConexao());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT CONS_ATIVO FROM MED_CONSUMO WHERE COD_EQUIP=11")));
        ASSERT_TRUE(q.next());
        // The first attempt stored nothing, so this row comes from the retry: the little-endian
        // single 00 40 9A 44.
        EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 1234);
    }
}

}  // namespace
