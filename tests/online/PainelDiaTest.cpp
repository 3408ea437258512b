// Day values of the installation panels across midnight, and their alarm rules.
#include "PainelDia.h"
#include "Relogio.h"
#include "RelogioFixo.h"

#include <gtest/gtest.h>

using namespace OnLine;

namespace {

// An empty channel is a different result from 0.0: empty means no reading in this poll, zero means
// a reading equal to the day's first.
const std::optional<double> N = std::nullopt;

// One poll: the clock time, the four channel readings, the day values they must give, and whether
// a first reading changed and has to be stored.
struct Passo {
    QDateTime quando;
    Leituras4 leituras;
    Leituras4 esperado;
    bool grava;
};

// The steps run in order on one device memory, so each expected value depends on the steps before
// it.
struct CasoDia {
    const char* nome;
    DiaEquip inicio;
    std::vector<Passo> passos;
};

QDateTime NoDia(int dia, int h, int m = 0) { return QDateTime(QDate(2024, 3, dia), QTime(h, m)); }

// In the first case 150 replaces the 100 kept from the 9th, so 162.5 gives 12.5; at midnight 171
// becomes the new first and 180 gives 9. A first reading can also be due for storing in mid-day:
// channel 2 first answers at 09:00 with 40, while channel 3, silent in that poll, keeps its 5 and
// later gives 9 - 5 = 4.
const CasoDia kCasos[] = {
    {"primeira leitura do dia mostra zero e depois a diferenca",
     DiaEquip{QDate(2024, 3, 9), {100.0, N, N, N}},
     {{NoDia(10, 8), {150.0, N, N, N}, {0.0, N, N, N}, true},
      {NoDia(10, 9), {162.5, N, N, N}, {12.5, N, N, N}, false},
      {NoDia(10, 23, 59), {170.0, N, N, N}, {20.0, N, N, N}, false},
      {NoDia(11, 0, 0), {171.0, N, N, N}, {0.0, N, N, N}, true},
      {NoDia(11, 1), {180.0, N, N, N}, {9.0, N, N, N}, false}}},
    {"mesmo dia guardado continua da primeira guardada",
     DiaEquip{QDate(2024, 3, 10), {100.0, 10.0, N, N}},
     {{NoDia(10, 12), {130.0, 15.0, N, N}, {30.0, 5.0, N, N}, false}}},
    {"contador abaixo da primeira da zero",
     DiaEquip{QDate(2024, 3, 10), {500.0, N, N, N}},
     {{NoDia(10, 12), {20.0, N, N, N}, {0.0, N, N, N}, false}}},
    {"canal sem leitura guarda a primeira ate ler",
     DiaEquip{QDate(2024, 3, 9), {}},
     {{NoDia(10, 8), {10.0, N, 5.0, N}, {0.0, N, 0.0, N}, true},
      {NoDia(10, 9), {12.0, 40.0, N, N}, {2.0, 0.0, N, N}, true},
      {NoDia(10, 10), {13.0, 41.0, 9.0, N}, {3.0, 1.0, 4.0, N}, false}}},
    {"data guardada nula conta como dia antigo",
     DiaEquip::DoBanco(QVariant(), {QVariant(100.0), QVariant(), QVariant(), QVariant()}),
     {{NoDia(10, 8), {150.0, N, N, N}, {0.0, N, N, N}, true}}},
    {"quatro canais num dia novo",
     DiaEquip{QDate(2024, 3, 10), {1.0, 2.0, 3.0, 4.0}},
     {{NoDia(11, 0, 1), {5.0, 6.0, 7.0, 8.0}, {0.0, 0.0, 0.0, 0.0}, true},
      {NoDia(11, 6), {6.0, 8.0, 10.0, 12.0}, {1.0, 2.0, 3.0, 4.0}, false}}},
};

class DiaPainel : public ::testing::TestWithParam<CasoDia> {};

TEST_P(DiaPainel, AcrossPolls)
{
    const CasoDia& c = GetParam();
    // Both panels share the rule; each keeps its own device memory.
    for (int painel = 0; painel < 2; ++painel) {
        DiaEquip dia = c.inicio;
        RelogioFixo relogio;
        for (std::size_t i = 0; i < c.passos.size(); ++i) {
            const Passo& p = c.passos[i];
            // The update takes its date from this clock, so the clock must be set before the call.
            relogio.define(p.quando);
            const ResultadoDia r = painel == 0 ? AtualizaConsumoDia(dia, relogio, p.leituras)
                                               : AtualizaMedidaDia(dia, relogio, p.leituras);
            // Exact comparison works because the readings are whole numbers or halves, which a
            // double holds without rounding.
            EXPECT_EQ(r.consumoDia, p.esperado) << "painel " << painel << " passo " << i;
            EXPECT_EQ(r.gravaPrimeira, p.grava) << "painel " << painel << " passo " << i;
            EXPECT_EQ(dia.dataEntrada, p.quando.date());
        }
    }
}

// GoogleTest takes only letters, digits and underscores in these names, and they must stay
// distinct after the replacement.
INSTANTIATE_TEST_SUITE_P(Paineis, DiaPainel, ::testing::ValuesIn(kCasos), [](const auto& i) {
    std::string n = i.param.nome;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

TEST(DiaPainelAlarmes, ThresholdAndRange)
{
    // The limit itself raises the alarm (100 against 100), and a limit of zero or less turns it
    // off, even for 1e6.
    struct {
        double valor, limite;
        bool alarme;
    } const dia[] = {{99.9, 100, false}, {100, 100, true}, {250, 100, true}, {1e6, 0, false}, {5, -1, false}};
    for (const auto& c : dia)
        EXPECT_EQ(AlarmeDia(c.valor, c.limite), c.alarme) << c.valor << " / " << c.limite;

    // Both ends belong to the range: 10 and 20 are inside, 9.99 and 20.01 outside.
    struct {
        double leitura;
        bool fora;
    } const faixa[] = {{9.99, true}, {10, false}, {15, false}, {20, false}, {20.01, true}};
    for (const auto& c : faixa)
        EXPECT_EQ(ForaDaFaixa(c.leitura, 10, 20), c.fora) << c.leitura;
}

TEST(DiaPainelBanco, StoredColumnsToMemory)
{
    // A null column and a text that is no number both leave the channel empty, while a stored 0
    // remains a real first reading.
    const DiaEquip d = DiaEquip::DoBanco(QVariant(QDate(2024, 3, 10)),
                                         {QVariant(1.5), QVariant(), QVariant(QStringLiteral("x")), QVariant(0)});
    EXPECT_EQ(d.dataEntrada, QDate(2024, 3, 10));
    EXPECT_EQ(d.primeira, (Leituras4{1.5, N, N, 0.0}));
}

} // namespace
