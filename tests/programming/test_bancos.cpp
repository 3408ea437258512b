// Bank step sequences, their effect on the bank values, and the loads grid rules.
#include "Bancos.h"
#include "Globais.h"
#include "Textos.h"

#include <gtest/gtest.h>

using namespace Programacao;

namespace {

// Every sequence of n digits starts with bank 1 = 1 and never decreases; the lists for 6
// to 16 banks come from the same 22 patterns, so position p means the same pattern for
// every n (the device stores the position).
TEST(Sequencias, ListasDe2A16Bancos)
{
    const int esperados[] = {0, 0, 4, 8, 10, 16, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22};
    for (int n = 2; n <= 16; ++n) {
        QStringList l = SequenciasBancos(n);
        EXPECT_EQ(l.size(), esperados[n]) << n;
        EXPECT_EQ(QStringList(l).removeDuplicates(), 0) << "positions are distinct patterns, n = " << n;
        for (const QString& s : l) {
            EXPECT_EQ(s.size(), n) << s.toStdString();
            EXPECT_EQ(s.at(0), QLatin1Char('1')) << s.toStdString();
            for (int k = 1; k < s.size(); ++k)
                EXPECT_LE(s.at(k - 1), s.at(k)) << s.toStdString();
        }
    }
    EXPECT_EQ(SequenciasBancos(6),
              QStringList({"111111", "111112", "111122", "111222", "112222", "122222", "122224", "122244",
                           "122444", "124444", "124448", "124488", "124888", "112233", "122233", "122333",
                           "122334", "123344", "123444", "123445", "123455", "123456"}));
    EXPECT_EQ(SequenciasBancos(8).at(1), "11111222");
    EXPECT_EQ(SequenciasBancos(8).at(21), "12345666");
    EXPECT_EQ(SequenciasBancos(4).at(6), "1248");
    EXPECT_EQ(SequenciasBancos(16).at(0), QString(16, QLatin1Char('1')));
    EXPECT_TRUE(SequenciasBancos(1).isEmpty());
    EXPECT_TRUE(SequenciasBancos(17).isEmpty());
}

TEST(Sequencias, ValoresDosBancosAPartirDoPrimeiro)
{
    const auto v = ValoresSequencia("1248", 2.5f, 4);
    ASSERT_EQ(v.size(), 3);
    EXPECT_EQ(v[0], 10);  // 5 kVAr
    EXPECT_EQ(v[1], 20);  // 10 kVAr
    EXPECT_EQ(v[2], 40);  // 20 kVAr

    // Digit 8 with bank 1 at 20 kVAr would be 160 kVAr (raw 320): that bank keeps its value.
    const auto f = ValoresSequencia("1248", 20.0f, 4);
    EXPECT_EQ(f[0], 80);
    EXPECT_EQ(f[1], 160);
    EXPECT_FALSE(f[2].has_value());

    // 14 banks: banks 13 and 14 come from digits 13 and 14.
    const QString s14 = SequenciasBancos(14).at(21);  // 12345666666666
    const auto g = ValoresSequencia(s14, 1.0f, 14);
    EXPECT_EQ(g.size(), 13);
    EXPECT_EQ(g[11], 12);
    EXPECT_EQ(g[12], 12);
}

TEST(Sequencias, PosicaoAposMudarONumeroDeBancos)
{
    // 4 → 6 banks with position 3: kept (now 111122).
    EXPECT_EQ(PosicaoAposRecarga(3, 23, 6, 16), 3);
    EXPECT_EQ(SequenciasBancos(6).at(3 - 1), "111122");
    // 6 (position 20) → 3 banks: 9 items, the first sequence.
    EXPECT_EQ(PosicaoAposRecarga(20, 9, 3, 16), 1);
    // A count above the maximum leaves nothing chosen.
    EXPECT_EQ(PosicaoAposRecarga(20, 9, 3, 2), -1);
    EXPECT_EQ(PosicaoAposRecarga(-1, 1, 1, 12), -1);
}

TEST(Cargas, CompletaSemApagar)
{
    QList<Carga> c;
    CompletaCargas(c, 2);
    c[1].carga = 77;
    CompletaCargas(c, 4);
    ASSERT_EQ(c.size(), 4);
    EXPECT_EQ(c[2].banco, 3);
    EXPECT_EQ(c[2].carga, 0);
    EXPECT_EQ(c[2].repouso, 30);
    EXPECT_EQ(c[2].controle, QLatin1Char('D'));
    EXPECT_EQ(c[2].hDesligar, "21:00");
    EXPECT_EQ(c[2].hLigar, "18:00");
    CompletaCargas(c, 1);
    EXPECT_EQ(c.size(), 4) << "lowering the count deletes no row";
    EXPECT_EQ(c[1].carga, 77);
}

TEST(Cargas, ValidaCarga)
{
    const QString dem = TextoRes(4380), hor = QStringLiteral("Horário");
    const struct {
        int carga, repouso;
        const char* hd;
        const char* hl;
        int msg;
    } casos[] = {
        {250, 30, "21:00", "18:00", 0},   {251, 30, "21:00", "18:00", 536}, {10, 29, "21:00", "18:00", 537},
        {10, 30, "21:00", "18:00", 0},    {10, 240, "21:00", "18:00", 0},   {10, 241, "21:00", "18:00", 537},
        {10, 60, "25:00", "18:00", 541},  {10, 60, "", "18:00", 541},       {10, 60, "21:00", "", 542},
        {10, 60, "21:00", "18:61", 542},  {10, 60, "23:59", "00:00", 0},
    };
    for (const auto& c : casos) {
        for (const QString& ctl : {dem, hor}) {
            const LinhaCarga l{c.carga, c.repouso, ctl, QLatin1String(c.hd), QLatin1String(c.hl)};
            EXPECT_EQ(ValidaCarga(l), c.msg) << c.carga << " " << c.repouso << " " << c.hd << " " << c.hl;
        }
    }
}

TEST(Cargas, CargaPorDemandaGuardaOsHorariosPadrao)
{
    const Carga d = CargaDaLinha(2, {10, 60, TextoRes(4380), QStringLiteral("07:00"), QStringLiteral("08:00")});
    EXPECT_EQ(d.controle, QLatin1Char('D'));
    EXPECT_EQ(d.hDesligar, "21:00");
    EXPECT_EQ(d.hLigar, "18:00");
    const Carga h = CargaDaLinha(2, {10, 60, QStringLiteral("Horário"), QStringLiteral("07:00"), QStringLiteral("08:00")});
    EXPECT_EQ(h.controle, QLatin1Char('H'));
    EXPECT_EQ(h.hDesligar, "07:00");
    EXPECT_EQ(h.hLigar, "08:00");
}

}  // namespace
