/*
 * Checks the peak-hour window, the demand integrator and the monthly consumption monitor with
 * hand-worked figures, using no database or window. Time comes in only as QDateTime arguments, so
 * a quarter of an hour or a month passes without waiting. The integrator and the monitor keep
 * state between calls, so the rows of their frame tables depend on the rows before and must stay
 * in time order. Questions to the user go to a scripted dialog object, whose answer is queued
 * before the call that asks.
 */
#include "Demanda.h"
#include "Dialogos.h"
#include "DialogosRoteiro.h"

#include <gtest/gtest.h>

using namespace OnLine;

namespace {
const QDate kSegunda(2024, 1, 15);  // a Monday
QDateTime Em(const QDate& d, int h, int m, int s = 0) { return QDateTime(d, QTime(h, m, s)); }
}  // namespace

TEST(HorarioPonta, JanelasEFronteiras)
{
    // A window inside one day fills both pairs of bounds, pt[1]-pt[2] and pt[3]-pt[4], with the
    // same times.
    const HorarioPonta tarde = HorarioPonta::Define(QTime(18, 0), QTime(21, 0));
    EXPECT_EQ(tarde.pt[1], QStringLiteral("18:00:00"));
    EXPECT_EQ(tarde.pt[2], QStringLiteral("21:00:00"));
    EXPECT_EQ(tarde.pt[3], QStringLiteral("18:00:00"));
    EXPECT_EQ(tarde.pt[4], QStringLiteral("21:00:00"));
    // A window over midnight is split in two: up to 24:00:00, then from 00:00:00 to 02:00:00.
    // QTime cannot hold 24:00, but the text can, and as an excluded end it keeps 23:59:59 inside.
    const HorarioPonta noite = HorarioPonta::Define(QTime(22, 0), QTime(2, 0));
    EXPECT_EQ(noite.pt[2], QStringLiteral("24:00:00"));
    EXPECT_EQ(noite.pt[3], QStringLiteral("00:00:00"));
    EXPECT_EQ(noite.pt[4], QStringLiteral("02:00:00"));

    const struct {
        const HorarioPonta* h;
        QDateTime t;
        bool ponta;
    } casos[] = {
        {&tarde, Em(kSegunda, 18, 0), true},            // start included
        {&tarde, Em(kSegunda, 20, 59, 59), true},
        {&tarde, Em(kSegunda, 21, 0), false},           // end excluded
        {&tarde, Em(kSegunda, 17, 59, 59), false},
        {&tarde, Em(kSegunda.addDays(5), 19, 0), false},  // Saturday
        {&tarde, Em(kSegunda.addDays(6), 19, 0), false},  // Sunday
        {&noite, Em(kSegunda, 23, 30), true},
        {&noite, Em(kSegunda, 1, 59, 59), true},
        {&noite, Em(kSegunda, 2, 0), false},
        {&noite, Em(kSegunda, 12, 0), false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(c.h->ePonta(c.t), c.ponta) << c.t.toString(Qt::ISODate).toStdString();
}

TEST(IntegradorDemanda, ExemploDeIntegracaoEAlarme)
{
    // Integra 15 minutes, connected at 10:00:00: the first integration half an interval on.
    IntegradorDemanda d;
    // Half of 15 minutes is taken as 7 whole minutes, so the last integration is set back to 9:53
    // and the next falls due at 10:08, then at 10:23.
    d.reinicia(Em(kSegunda, 10, 0), 15);
    EXPECT_EQ(d.ultimaIntegracao, Em(kSegunda, 9, 53));
    const HorarioPonta h = HorarioPonta::Define(QTime(18, 0), QTime(21, 0));
    const int contratoPonta = 100, contratoFora = 60;

    // Demand is the mean of the three-phase sums since the last integration: (30 + 60 + 90) / 3 =
    // 60 at 10:08, then (120 + 60) / 2 = 90 at 10:23. The average takes in the demand before: (0 +
    // 60) / 2 = 30, then (60 + 90) / 2 = 75. Between integrations both figures hold, as at 10:15.
    const struct {
        int h, m;
        double porFase;
        bool integra;
        double dem, media;
        bool alarme;
    } quadros[] = {
        {10, 0, 10, false, 0, 0, false},
        {10, 4, 20, false, 0, 0, false},
        {10, 8, 30, true, 60, 30, false},   // equal to the contract: no alarm
        {10, 15, 40, false, 60, 30, false},
        {10, 23, 20, true, 90, 75, true},
    };
    for (const auto& q : quadros) {
        const double p[3] = {q.porFase, q.porFase, q.porFase}, z[3] = {0, 0, 0};
        const QDateTime t = Em(kSegunda, q.h, q.m);
        EXPECT_EQ(d.amostra(t, p, z, z), q.integra) << q.h << ":" << q.m;
        EXPECT_DOUBLE_EQ(d.demAtiva, q.dem);
        EXPECT_DOUBLE_EQ(d.demAtivaMedia, q.media);
        // All the frames are off-peak, so the limit is 60. The 90 at 10:23 would pass under the
        // peak contract of 100, which shows that the right one is chosen.
        EXPECT_EQ(d.alarme(true, h.ePonta(t), contratoPonta, contratoFora), q.alarme);
    }
    // The monitor switched off never alarms.
    EXPECT_FALSE(d.alarme(false, false, contratoPonta, contratoFora));
}

TEST(MonitorMensal, CadaIncrementoVaiParaSeuPosto)
{
    DialogosRoteiro dialogos;
    MonitorMensal m;
    const QDateTime t0 = Em(QDate(2024, 3, 5), 17, 55);
    EXPECT_FALSE(m.atualiza(t0, false, 990, dialogos));  // first frame only starts the minute
    // An increment belongs to the period flagged on the frame that brings it: 1030 to 1050 arrives
    // off-peak and adds 20 there. The 990 of the first frame is not a base, or the first row would
    // already show 10.
    const struct {
        double leitura;
        bool ponta;
        double cPonta, cFora;
    } leituras[] = {
        {1000, false, 0, 0},  // new period
        {1010, true, 10, 0},
        {1030, true, 30, 0},
        {1050, false, 30, 20},
        {1080, false, 30, 50},
    };
    // Frames come exactly one minute apart, the least that is accepted. After the loop min is one
    // past the last frame, hence the min - 1 further down.
    int min = 1;
    for (const auto& l : leituras) {
        // The 0.7 shows that readings are cut to whole units: 1080.7 is kept as 1080, where
        // rounding would give 1081.
        EXPECT_TRUE(m.atualiza(t0.addSecs(60 * min++), l.ponta, l.leitura + 0.7, dialogos));
        EXPECT_DOUBLE_EQ(m.consumoPonta(), l.cPonta) << l.leitura;
        EXPECT_DOUBLE_EQ(m.consumoForaPonta(), l.cFora) << l.leitura;
    }
    // The stored first/last stay readings whose difference is the consumption.
    EXPECT_EQ(m.ultimaForaPonta, 1080);
    EXPECT_EQ(m.ultimaPonta, 1030);
    // Less than a minute later nothing changes.
    EXPECT_FALSE(m.atualiza(t0.addSecs(60 * (min - 1) + 30), true, 2000, dialogos));
}

TEST(MonitorMensal, LeituraMenorPergunta)
{
    DialogosRoteiro dialogos;
    MonitorMensal m;
    const QDateTime t0 = Em(QDate(2024, 3, 5), 10, 0);
    m.atualiza(t0, false, 500, dialogos);
    m.atualiza(t0.addSecs(60), false, 500, dialogos);
    m.atualiza(t0.addSecs(120), false, 540, dialogos);
    ASSERT_DOUBLE_EQ(m.consumoForaPonta(), 40);
    // No: the smaller reading counts from zero, so 25 becomes the whole consumption, and the 40
    // before it is dropped.
    dialogos.responde(Dialogos::Nao);
    m.atualiza(t0.addSecs(180), false, 25, dialogos);
    ASSERT_EQ(dialogos.mostradas().size(), 1);
    EXPECT_TRUE(dialogos.mostradas().at(0).texto.contains(QStringLiteral("540")));
    EXPECT_DOUBLE_EQ(m.consumoForaPonta(), 25);
    // Yes: the smaller reading becomes the new base, so 3 gives 0 and the later 13 gives 10.
    dialogos.responde(Dialogos::Sim);
    m.atualiza(t0.addSecs(240), false, 3, dialogos);
    EXPECT_DOUBLE_EQ(m.consumoForaPonta(), 0);
    m.atualiza(t0.addSecs(300), false, 13, dialogos);
    EXPECT_DOUBLE_EQ(m.consumoForaPonta(), 10);
}

TEST(MonitorMensal, Projecao)
{
    // A start day the month lacks falls on that month's last day, so 31 gives 30 April. A start
    // day still ahead in the current month means the period began in the month before.
    const struct {
        int dia;
        QDateTime agora;
        double consumo;
        QDate inicio;
        qint32 projecao;
    } casos[] = {
        // Day 1, the 20th at 12:00 of a 31-day month: 600 / 28080 min x 44640 min.
        {1, Em(QDate(2024, 3, 20), 12, 0), 600, QDate(2024, 3, 1), 954},
        {15, Em(QDate(2024, 3, 10), 0, 0), 0, QDate(2024, 2, 15), 0},
        {15, Em(QDate(2024, 3, 20), 0, 0), 0, QDate(2024, 3, 15), 0},
        {31, Em(QDate(2024, 4, 30), 0, 0), 0, QDate(2024, 4, 30), 0},
        {31, Em(QDate(2024, 2, 29), 0, 0), 0, QDate(2024, 2, 29), 0},
        // The previous month has no 30th: its last day.
        {30, Em(QDate(2024, 3, 10), 0, 0), 0, QDate(2024, 2, 29), 0},
    };
    for (const auto& c : casos) {
        MonitorMensal m;
        m.diaInicialMes = c.dia;
        // The base of 1000 makes the projection depend on last minus first; projecting the raw
        // reading of 1600 would miss 954.
        m.primeiraPonta = 1000;
        m.ultimaPonta = 1000 + qint32(c.consumo);
        EXPECT_EQ(m.inicioPeriodo(c.agora.date()), c.inicio) << c.dia;
        m.CalculaProjecao(c.agora);
        EXPECT_EQ(m.projecaoPonta, c.projecao) << c.dia;
    }
    // Within the first minute nothing is projected (and nothing fails).
    MonitorMensal m;
    m.ultimaPonta = 100;
    // The 7 is a marker: the earlier projection must survive untouched, not be reset to zero.
    m.projecaoPonta = 7;
    m.CalculaProjecao(Em(QDate(2024, 3, 1), 0, 0, 30));
    EXPECT_EQ(m.projecaoPonta, 7);
}

TEST(MonitorMensal, TotaisEMetas)
{
    MonitorMensal m;
    m.tarifaConsumo = 0.5;
    m.metaPonta = 100;
    m.metaForaPonta = 200;
    EXPECT_DOUBLE_EQ(m.metaTotal(), 300);
    EXPECT_DOUBLE_EQ(m.custoMetaPonta(), 50);
    EXPECT_DOUBLE_EQ(m.custoMetaForaPonta(), 100);
    // The first readings keep their defaults, which must be zero for 30 and 50 to count in full.
    // At 0.5 a unit the costs are 15 and 25.
    m.ultimaPonta = 30;
    m.ultimaForaPonta = 50;
    EXPECT_DOUBLE_EQ(m.totalConsumo(), 80);
    EXPECT_DOUBLE_EQ(m.custoPonta() + m.custoForaPonta(), 40);
}
