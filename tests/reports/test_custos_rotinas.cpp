// The electrical routines of the cost reports and the integration of a worked day into
// the cost row of each tariff group, by hand from the formulas.
#include "CustosEnergia.h"
#include "RotinasEletricas.h"

#include <QMap>
#include <gtest/gtest.h>

using namespace modRelat;

namespace {

// Checks the cost arithmetic without database or PDF, against figures worked out by hand. The
// first tests call the electrical routines one at a time with the 18:00 to 21:00 window built
// here; the later ones feed rows or counter readings in time order to an IntegradorCusto and look
// at its accumulators. For the billed columns, DeRegistro turns a tariff record into values that
// LinhaConsumo combines with the integrator. DiaTrabalhado supplies the same two-hour load to both
// the accumulator test and the row test, so their figures can be compared.
std::array<QString, 5> Ponta18a21()
{
    return {QString(), QStringLiteral("18:00:00"), QStringLiteral("21:00:00"), QString(), QString()};
}

QDateTime Em(int a, int m, int d, int h, int mi = 0, int s = 0) { return QDateTime(QDate(a, m, d), QTime(h, mi, s)); }

TEST(RotinasEletricas, ClassesDeInstante)
{
    // From a magnitude of 0.92 up the class is 0, on either side of zero. Below it the sign
    // decides, 1 for positive and -1 for negative, and a factor of exactly 0 has its own class, 9.
    for (auto [fp, classe] : std::initializer_list<std::pair<double, int>>{
             {0, 9}, {-0.95, 0}, {-0.91, -1}, {0.92, 0}, {0.919, 1}, {-0.92, 0}})
        EXPECT_EQ(ClassificaFP(fp), classe) << fp;

    // The reserved window takes in midnight and leaves out 06:00.
    EXPECT_TRUE(HorarioReservado(Em(2024, 3, 4, 0)));
    EXPECT_TRUE(HorarioReservado(Em(2024, 3, 4, 5, 59, 59)));
    EXPECT_FALSE(HorarioReservado(Em(2024, 3, 4, 6)));

    // The wet season runs across the turn of the year, December to April, so the test takes the
    // days on both sides of each limit.
    EXPECT_TRUE(PeriodoUmido(Em(2024, 4, 30, 12)));
    EXPECT_FALSE(PeriodoUmido(Em(2024, 5, 1, 12)));
    EXPECT_FALSE(PeriodoUmido(Em(2024, 11, 30, 12)));
    EXPECT_TRUE(PeriodoUmido(Em(2024, 12, 1, 12)));

    // The window includes its start and excludes its end, so 18:00 is peak and 21:00 is not; on
    // weekends the same hours do not count.
    const auto pt = Ponta18a21();
    EXPECT_FALSE(HorarioPonta(Em(2024, 3, 2, 19), pt));  // Saturday
    EXPECT_FALSE(HorarioPonta(Em(2024, 3, 3, 19), pt));  // Sunday
    EXPECT_TRUE(HorarioPonta(Em(2024, 3, 4, 18), pt));   // Monday
    EXPECT_FALSE(HorarioPonta(Em(2024, 3, 4, 21), pt));
    EXPECT_FALSE(HorarioPonta(Em(2024, 3, 4, 17, 59, 59), pt));
}

TEST(RotinasEletricas, PotenciaEFatorDeLigacao)
{
    // 220 V x 10 A x 0.9 / 1000 = 1.98 kW: the sign of the factor does not make the power
    // negative.
    EXPECT_NEAR(CalculaKW(220, 10, -0.9, 1), 1.98, 1e-6);
    LeituraMedida m;
    m.Ligacao = QStringLiteral("Y");
    EXPECT_FLOAT_EQ(FatorFases(m), 1.0f);
    m.Ligacao = QStringLiteral("D");
    // In delta the factor depends on which phases carry current. With CR alone it is the square
    // root of 3; once CT carries current too, even 1 A, it is the inverse.
    m.CR = 10;
    EXPECT_NEAR(FatorFases(m), std::sqrt(3.0), 1e-6);
    m.CT = 1;
    EXPECT_NEAR(FatorFases(m), 1 / std::sqrt(3.0), 1e-6);
    EXPECT_EQ(CalculaEnergia(220, 10, 1, 0, 1), 0.0f);  // two rows at one instant
    // The fourth argument divides the hour: 2200 W over four intervals gives 550 Wh for each. With
    // 0 in that place the line above expects 0 and no division.
    EXPECT_NEAR(CalculaEnergia(220, 10, 1, 4, 1), 550.0, 1e-3);
}

TEST(RotinasEletricas, EnergiaExcedenteDaHora)
{
    // The excess is the energy times 0.92 / |fp| - 1: 10 kWh at 0.8 give 10 x 0.15 = 1.5. A
    // positive factor counts only in the reserved hours and a negative one only outside them, so
    // each sign is tried at 02:00 and at 10:00. A factor of 0 gives no excess.
    struct Caso {
        double fp;
        int hora;
        double esperado;
    } casos[] = {{0.8, 2, 1.5}, {0.8, 10, 0}, {-0.8, 10, 1.5}, {-0.8, 2, 0}, {0, 10, 0}};
    for (const auto& c : casos) {
        AcumuladorHora a;
        a.Inicio = Em(2024, 3, 4, c.hora);
        a.FP = c.fp;
        a.EnergiaWh = 10000;
        SomaEnergiaExcedente(a, {1, Ponta18a21()});
        EXPECT_NEAR(a.ExcessoForaPonta, c.esperado, 1e-9) << c.fp << " " << c.hora;
        EXPECT_EQ(a.ExcessoPonta, 0);
    }
}

TEST(RotinasEletricas, DemandaCorrigida)
{
    // -0.95 in the reserved window: the correction is negative and never a maximum
    AcumuladorHora a;
    a.Inicio = Em(2024, 3, 4, 2);
    a.FP = -0.95;
    a.KWMedio = 10;
    CorrigeDemanda(a, {3, Ponta18a21()});
    EXPECT_EQ(a.MaxDemandaForaPonta, 0);
    EXPECT_EQ(a.MaxDemandaPonta, 0);
    EXPECT_TRUE(a.Novo);

    // an hour without samples closes with factor 0: nothing
    AcumuladorHora vazio;
    vazio.Inicio = Em(2024, 3, 4, 10);
    FechaHoraDemanda(vazio, {3, Ponta18a21()});
    EXPECT_EQ(vazio.FP, 0);
    EXPECT_EQ(vazio.MaxDemandaForaPonta, 0);

    // the peak maximum belongs to the blue group only
    for (int g : {2, 3}) {
        AcumuladorHora b;
        b.Inicio = Em(2024, 3, 4, 18);
        b.FP = -0.8;
        b.KWMedio = 8;
        CorrigeDemanda(b, {g, Ponta18a21()});
        // 8 kW x 0.92 / 0.8 = 9.2. The hour is 18:00 in both passes, and only the group decides
        // which maximum receives it.
        EXPECT_NEAR(g == 3 ? b.MaxDemandaPonta : b.MaxDemandaForaPonta, 9.2, 1e-9) << g;
        EXPECT_EQ(g == 3 ? b.MaxDemandaForaPonta : b.MaxDemandaPonta, 0) << g;
    }
}

TEST(RotinasEletricas, ArredondaMetadeParaPar)
{
    // A tie goes to the even neighbour, so 10.5 falls to 10 while 11.5 rises to 12.
    EXPECT_EQ(Arredonda(10.5, 0), 10);
    EXPECT_EQ(Arredonda(11.5, 0), 12);
    EXPECT_EQ(Arredonda(10.4, 0), 10);
    EXPECT_EQ(Arredonda(10.6, 0), 11);
    // The second argument is the number of decimals. 17.16 is the whole worked day, 3.96 + 13.2,
    // which LinhaPorGrupo expects as 17.2.
    EXPECT_NEAR(Arredonda(17.16, 1), 17.2, 1e-12);
}

// Star, three equal phases of 220 V, factor -0.8, rows every 15 minutes from 17:00 to
// 19:00, 10 A until 17:45 and 20 A from 18:00; peak 18:00-21:00.
IntegradorCusto DiaTrabalhado(int classif, const QDate& dia, double contratoFP, double contratoPT)
{
    IntegradorCusto c({classif, Ponta18a21()}, contratoFP, contratoPT);
    for (int i = 0; i <= 8; ++i) {
        LeituraMedida m;
        m.Data = QDateTime(dia, QTime(17, 0)).addSecs(i * 900);
        m.Codigo = QStringLiteral("01");
        m.Ligacao = QStringLiteral("Y");
        const float a = m.Data.time() < QTime(18, 0) ? 10 : 20;
        // Three phases at factor 0.8 draw 3 x 220 x 10 x 0.8 = 5.28 kW, and 10.56 kW from 18:00
        // on.
        m.VR = m.VS = m.VT = 220;
        m.CR = m.CS = m.CT = a;
        m.FPR = m.FPS = m.FPT = -0.8f;
        c.medida(m, QStringLiteral("000"));
    }
    return c;
}

TEST(CustoEnergia, DiaTrabalhadoNosAcumuladores)
{
    const IntegradorCusto c = DiaTrabalhado(3, QDate(2024, 6, 3), 0, 0);
    // Each later row adds a quarter of an hour at its own power. Off peak these are 17:15, 17:30
    // and 17:45, 3 x 1.32 = 3.96; the five rows from 18:00 to 19:00 add 5 x 2.64 = 13.2.
    EXPECT_NEAR(c.consumo[0], 3.96, 1e-9);  // the run's first row adds none
    EXPECT_NEAR(c.pontaSeco, 13.2, 1e-9);
    EXPECT_NEAR(c.demMaxFP, 5.28, 1e-5);
    EXPECT_NEAR(c.demMaxPT, 10.56, 1e-5);
    // 15 % of 5.28 and of 10.56, since 0.92 / 0.8 = 1.15. The corrected demands below are the same
    // two powers times 1.15.
    EXPECT_NEAR(c.energia.ExcessoForaPonta, 0.792, 1e-6);
    EXPECT_NEAR(c.energia.ExcessoPonta, 1.584, 1e-6);
    EXPECT_NEAR(c.demanda.MaxDemandaForaPonta, 6.072, 1e-5);
    EXPECT_NEAR(c.demanda.MaxDemandaPonta, 12.144, 1e-5);
    // the 19:00 hour stays open
    EXPECT_EQ(c.energia.Amostras, 1);
    EXPECT_EQ(c.energia.Inicio.time(), QTime(19, 0));
}

QMap<QString, QVariant> Mapa(const LinhaTabela& l)
{
    // Lets the tests look columns up by name instead of by position.
    QMap<QString, QVariant> m;
    for (const auto& c : l)
        m.insert(c.first, c.second);
    return m;
}

TEST(CustoEnergia, LinhaPorGrupo)
{
    struct Caso {
        int grupo;
        QDate dia;
        RegistroTarifa tarifa;
        QMap<QString, double> esperado;
    };
    // Sets the group and only the fields the case needs; the rest of the record keeps its
    // defaults.
    auto tarifa = [](int g, auto&& preenche) {
        RegistroTarifa r;
        r.vgClassif = qint16(g);
        preenche(r);
        return r;
    };
    // Both days are Mondays, so the peak applies. In group 2 the March day fills CONSUMO_FP2 and
    // CONSUMO_PT2 and is charged at the wet prices. Its demand has no peak share: 10.56 is 5.56
    // over the contract of 5, and the corrected 12.144 is 1.584 over 10.56.
    const QDate segundaUmida(2024, 3, 4), segundaSeca(2024, 6, 3);
    // Quantities are printed with one decimal but charged on whole kWh: group 0 shows 17.2 and
    // pays 17 x 0.5 = 8.5. In group 1 the off-peak columns hold the whole day, peak included,
    // hence 4 x 0.5 + 13 x 1.5 = 21.5.
    const Caso casos[] = {
        {0, segundaUmida, tarifa(0, [](RegistroTarifa& r) { r.vgTarifaC = 0.5; }),
         {{"CONSUMO_FP", 17.2}, {"FAT_CONSUMO_FP", 8.5}, {"DEMANDA_FP", 0}, {"DEMANDA_PT", 0}, {"EX_DEMANDA_FP", 0}}},
        {1, segundaUmida,
         tarifa(1, [](RegistroTarifa& r) { r.vgTarifaC = 0.5; r.vgTarifaCPT = 1.5; r.vgDemandaContrato = 5; }),
         {{"CONSUMO_FP", 17.2}, {"CONSUMO_PT", 13.2}, {"FAT_CONSUMO_FP", 21.5}, {"FAT_CONSUMO_PT", 19.5},
          {"DEMANDA_FP", 10.56}, {"EX_DEMANDA_FP", 5.56}, {"FDR_FP", 0}, {"FER_FP", 0}}},
        {2, segundaUmida,
         tarifa(2, [](RegistroTarifa& r) { r.vgTarifaCFPUmido = 0.3; r.vgTarifaCPTUmido = 1.5; r.vgDemandaContrato = 5; }),
         {{"CONSUMO_FP", 0}, {"CONSUMO_FP2", 4.0}, {"CONSUMO_PT", 0}, {"CONSUMO_PT2", 13.2}, {"FAT_CONSUMO_FP", 1.2},
          {"FAT_CONSUMO_PT", 19.5}, {"DEMANDA_FP", 10.56}, {"EX_DEMANDA_FP", 5.56}, {"DEMANDA_PT", 0},
          {"FER_FP", 1}, {"FER_PT", 2}, {"FDR_FP", 1.584}, {"FDR_PT", 0}}},
        {3, segundaSeca,
         tarifa(3, [](RegistroTarifa& r) {
             // Off peak the measured 5.28 stays under the contract of 6, so 6 is billed with no
             // excess, and the corrected 6.072 leaves 0.072. In the peak 10.56 passes the contract
             // of 8 by 2.56.
             r.vgTarifaCFP = 0.3; r.vgTarifaCPT = 1.5; r.vgDemandaContFP = 6; r.vgDemandaContPT = 8; }),
         {{"CONSUMO_FP", 4.0}, {"CONSUMO_PT", 13.2}, {"FAT_CONSUMO_FP", 1.2}, {"FAT_CONSUMO_PT", 19.5},
          {"DEMANDA_FP", 6}, {"EX_DEMANDA_FP", 0}, {"DEMANDA_PT", 10.56}, {"EX_DEMANDA_PT", 2.56}, {"FER_FP", 1},
          {"FER_PT", 2}, {"FDR_FP", 0.072}, {"FDR_PT", 1.584}}},
    };
    for (const Caso& c : casos) {
        const ValoresTarifa t = DeRegistro(c.tarifa);
        const IntegradorCusto ic = DiaTrabalhado(c.grupo, c.dia, t.ContratoFP, t.ContratoPT);
        EquipamentoCusto e{7, QStringLiteral("00123"), QStringLiteral("KM4100T"), QStringLiteral("Sala")};
        const auto linha = Mapa(LinhaConsumo(t, ic, 0, e, false, {}));
        // A column absent from the row reads as 0 here, because value() returns a null variant.
        for (auto it = c.esperado.cbegin(); it != c.esperado.cend(); ++it)
            EXPECT_NEAR(linha.value(it.key()).toDouble(), it.value(), 1e-5) << "grupo " << c.grupo << " "
                                                                            << it.key().toStdString();
        EXPECT_EQ(linha.value(QStringLiteral("CLASSIF")).toInt(), c.grupo);
        EXPECT_EQ(linha.contains(QStringLiteral("PORTA")), c.grupo <= 1);
    }
}

TEST(CustoEnergia, CobrancaSobreKWhInteiro)
{
    RegistroTarifa r;
    r.vgTarifaC = 0.5;
    const ValoresTarifa t = DeRegistro(r);
    for (auto [kwh, fatura] : std::initializer_list<std::pair<double, double>>{{10.4, 5.0}, {10.6, 5.5}}) {
        IntegradorCusto c({0, Ponta18a21()}, 0, 0);
        // The first reading is only the base; the second adds its difference, 10.4 or 10.6 kWh,
        // billed as 10 or 11 at 0.5.
        c.contador(0, 0, Em(2024, 3, 4, 0));
        c.contador(0, kwh, Em(2024, 3, 4, 1));
        const auto l = Mapa(LinhaConsumo(t, c, 0, {}, true, {}));
        EXPECT_DOUBLE_EQ(l.value(QStringLiteral("FAT_CONSUMO_FP")).toDouble(), fatura) << kwh;
    }
}

TEST(CustoEnergia, ContadorQueRecomeca)
{
    IntegradorCusto c({0, Ponta18a21()}, 0, 0);
    int i = 0;
    // The fall from 150 to 20 counts as a restart from zero, so the sum is 50 + 20 + 30 = 100. It
    // therefore differs from last minus first reading, which are kept as they came, 50 and 100.
    for (double v : {100.0, 150.0, 20.0, 50.0})
        c.contador(2, v, Em(2024, 3, 4, i++));
    EXPECT_DOUBLE_EQ(c.consumo[2], 100);
    EXPECT_DOUBLE_EQ(c.leituraInicial[2], 100);
    EXPECT_DOUBLE_EQ(c.leituraFinal[2], 50);
    // The flag is kept by port, and only port 2 was read.
    EXPECT_TRUE(c.visto[2]);
    EXPECT_FALSE(c.visto[0]);
}

// A "24" row or a change of client batch ends the run: nothing is integrated across it,
// and the window and hours close there.
TEST(CustoEnergia, CorridasInterrompidas)
{
    struct Caso {
        const char* nome;
        std::vector<std::tuple<int, const char*, const char*>> linhas;  // minutes from 10:00, code, batch
        double energia;
    } casos[] = {
        {"seguida", {{0, "01", "001"}, {15, "01", "001"}, {30, "01", "001"}}, 2 * 0.55},
        // the interval that ends at the return adds nothing; the next one, from the return
        // row on, counts as the charts count it
        {"24 no meio", {{0, "01", "001"}, {15, "24", "001"}, {30, "01", "001"}, {45, "01", "001"}}, 2 * 0.55},
        // a return row whose next row belongs to another batch, or comes over an hour
        // later, bridges nothing
        {"24 e outro lote", {{0, "01", "001"}, {15, "24", "001"}, {30, "01", "002"}, {45, "01", "002"}}, 0.55},
        {"24 e silencio", {{0, "01", "001"}, {15, "24", "001"}, {90, "01", "001"}, {105, "01", "001"}}, 0.55},
        {"sem codigo", {{0, "01", "001"}, {15, "00", "001"}, {30, "01", "001"}}, 1.1},
        // the second batch starts earlier than the first one ended
        {"lote anterior", {{30, "01", "001"}, {45, "01", "001"}, {0, "01", "002"}, {15, "01", "002"}}, 2 * 0.55},
    };
    for (const auto& c : casos) {
        IntegradorCusto ic({0, Ponta18a21()}, 0, 0);
        for (const auto& [min, cod, lote] : c.linhas) {
            LeituraMedida m;
            m.Data = Em(2024, 3, 4, 10).addSecs(min * 60);
            m.Codigo = QString::fromLatin1(cod);
            // One phase of 2200 W gives 0.55 kWh in 15 minutes, the unit of the expected sums. The
            // row with code 00 is skipped and does not end the run, so its neighbours are joined
            // over 30 minutes, 1.1 kWh.
            m.VR = 220;
            m.CR = 10;
            m.FPR = 1;
            ic.medida(m, QString::fromLatin1(lote));
        }
        EXPECT_NEAR(ic.consumo[0], c.energia, 1e-9) << c.nome;
        // A batch that starts before the previous one ended must not leave negative minutes in the
        // open hour.
        EXPECT_GE(ic.energia.Minutos, 0) << c.nome;
        EXPECT_EQ(ic.semCodigo, std::string(c.nome) == "sem codigo") << c.nome;
    }
}

}  // namespace
