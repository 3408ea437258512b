// Placement of the rows on the chart points, fed from rows in memory.
#include "MontaGraf.h"

#include <gtest/gtest.h>

using namespace dadosGraf;

namespace {

class FonteVetor : public FonteLinhas
{
public:
    explicit FonteVetor(std::vector<LinhaMedida> l) : linhas_(std::move(l)) {}
    bool Proxima(LinhaMedida& l) override
    {
        if (i_ >= linhas_.size())
            return false;
        l = linhas_[i_++];
        return true;
    }
    bool Vazia() override { return linhas_.empty(); }

private:
    std::vector<LinhaMedida> linhas_;
    size_t i_ = 0;
};

const QDateTime kDia0(QDate(2024, 3, 4), QTime(0, 0));  // a Monday

struct L {
    QString hora;  // "hh:mm[:ss]" on the start day, or "dd hh:mm" for another day of the month
    double vr = 220, cr = 10, fpr = -0.8;
    const char* codigo = "01";
    int geracR = 0;
};

LinhaMedida Linha(const L& x, const QDateTime& inicio)
{
    LinhaMedida l;
    QDateTime t;
    if (x.hora.contains(u' ')) {
        const int dia = x.hora.left(2).toInt();
        t = QDateTime(QDate(inicio.date().year(), inicio.date().month(), dia),
                      QTime::fromString(x.hora.mid(3), QStringLiteral("hh:mm")));
    } else {
        t = QDateTime(inicio.date(), QTime::fromString(x.hora, x.hora.size() == 5 ? QStringLiteral("hh:mm")
                                                                                   : QStringLiteral("hh:mm:ss")));
    }
    l.segundos = inicio.secsTo(t);
    l.codigo = QString::fromLatin1(x.codigo);
    l.vr = l.vs = l.vt = x.vr;  // balanced voltages; S and T carry no current
    l.cr = x.cr;
    l.fpr = x.fpr;
    l.geracR = x.geracR;
    return l;
}

PedidoGraf Pedido(TipoPeriodo tipo, std::set<int> quantidades)
{
    PedidoGraf p;
    p.tipo = tipo;
    p.inicio = tipo == TipoPeriodo::Periodo ? kDia0 : QDateTime(QDate(2024, 3, 1), QTime(0, 0));
    p.fim = tipo == TipoPeriodo::Periodo ? QDateTime(kDia0.date(), QTime(23, 59, 59))
                                         : QDateTime(QDate(2024, 3, 31), QTime(23, 59, 59));
    p.equip.trifasico = false;
    p.equip.eveFalta = QStringLiteral("02");
    p.equip.eveRetorno = QStringLiteral("03");
    p.cfg.vSel = QString(32, u'1');
    p.cfg.vFases = QStringLiteral("1111");
    p.quantidades = std::move(quantidades);
    return p;
}

ResultadoMontagem Monta(const PedidoGraf& p, const std::vector<L>& linhas, const Progresso& pr = {})
{
    std::vector<LinhaMedida> v;
    for (const auto& x : linhas)
        v.push_back(Linha(x, p.inicio));
    FonteVetor f(std::move(v));
    return MontaGrafMed(p, f, pr);
}

const GraficoMontado& Grafico(const ResultadoMontagem& r, int n)
{
    for (const auto& g : r.graficos)
        if (g.quantidade == n)
            return g;
    throw std::runtime_error("chart not built");
}

// Expected cells of series 1 over a span of points: nullopt = not drawable.
struct Trecho {
    int de, ate;
    std::optional<double> valor;
};

void Confere(const SerieMontada& s, const std::vector<Trecho>& trechos, int nPontos)
{
    std::vector<std::optional<double>> esperado(nPontos + 1);
    for (const auto& t : trechos)
        for (int p = t.de; p <= t.ate; ++p)
            esperado[p] = t.valor;
    for (int p = 1; p <= nPontos; ++p) {
        if (esperado[p]) {
            ASSERT_TRUE(s.grafia[p]) << "point " << p;
            EXPECT_NEAR(s.valor[p], *esperado[p], 1e-6) << "point " << p;
        } else {
            EXPECT_FALSE(s.grafia[p]) << "point " << p << " holds " << s.valor[p];
        }
    }
}

}  // namespace

// A day of 605 points 142.8 s apart: 10:00 is point 252, 10:15 point 258, 10:30 point 265,
// 11:00 point 277, 12:00 point 302, 12:15 point 309.
TEST(Colocacao, RegrasDoPeriodo)
{
    const std::vector<L> tres = {{"10:00", 220, 10}, {"10:15", 230, 20}, {"10:30", 240, 30}};
    struct Caso {
        const char* nome;
        int n;
        std::vector<L> linhas;
        bool geracao;
        std::vector<Trecho> esperado;
    } casos[] = {
        // hold previous: the points between rows carry the earlier row's voltage
        {"voltage", 1, tres, false, {{252, 257, 220}, {258, 264, 230}, {265, 265, 240}}},
        // hold current: they carry the later row's power
        {"active power", 5, tres, false, {{252, 252, 1.76}, {253, 258, 3.68}, {259, 265, 5.76}}},
        // keep larger: only the rows' own points
        {"generated power", 20, {{"10:00", 220, 10, -0.8, "01", 1}, {"10:15", 230, 20, -0.8, "01", 1},
                                 {"10:30", 240, 30, -0.8, "01", 1}},
         true, {{252, 252, 1.76}, {258, 258, 3.68}, {265, 265, 5.76}}},
        // two rows on one point: the larger stays ...
        {"shared point, voltage", 1, {{"10:00:00", 230}, {"10:00:30", 220}}, false, {{252, 252, 230}}},
        // ... but the line voltage and the power factor take the later row
        {"shared point, line voltage", 15, {{"10:00:00", 230}, {"10:00:30", 220}}, false,
         {{252, 252, 1.7320508 * 220}}},
        {"shared point, factor", 3, {{"10:00:00", 230, 10, -0.9}, {"10:00:30", 220, 10, -0.7}}, false,
         {{252, 252, -0.7}}},
        // power factor: a gap up to an hour is filled up to the next row ...
        {"factor, short gap", 3, {{"10:00", 220, 10, -0.8}, {"11:00", 220, 10, -0.9}}, false,
         {{252, 276, -0.8}, {277, 277, -0.9}}},
        // ... a longer one to the end of the chart, which later rows overwrite at their points
        {"factor, long gap", 3, {{"10:00", 220, 10, -0.8}, {"12:00", 220, 10, -0.9}}, false,
         {{252, 301, -0.8}, {302, 302, -0.9}, {303, 605, -0.8}}},
        {"factor, long gap then a row", 3,
         {{"10:00", 220, 10, -0.8}, {"12:00", 220, 10, -0.9}, {"12:15", 220, 10, -0.7}}, false,
         {{252, 301, -0.8}, {302, 308, -0.9}, {309, 309, -0.7}, {310, 605, -0.8}}},
        // an outage row and the row after it are not filled up to
        {"factor, outage", 3,
         {{"10:00", 220, 10, -0.8}, {"10:15", 220, 10, -0.9, "02"}, {"10:30", 220, 10, -0.7}}, false,
         {{252, 252, -0.8}, {258, 258, -0.9}, {265, 265, -0.7}}},
        {"factor, return", 3,
         {{"10:00", 220, 10, -0.8}, {"10:15", 220, 10, -0.9, "03"}, {"10:30", 220, 10, -0.7}}, false,
         {{252, 252, -0.8}, {258, 258, -0.9}, {265, 265, -0.7}}},
        // the hold rules still hold across an outage and a long silence
        {"voltage, outage", 1, {{"10:00", 220}, {"10:15", 230, 10, -0.8, "02"}, {"12:00", 240}}, false,
         {{252, 257, 220}, {258, 301, 230}, {302, 302, 240}}},
        // a Null voltage is not drawn and breaks the line
        {"voltage, Null", 1, {{"10:00", 220}, {"11:00", kNulo}, {"12:00", 230}}, false,
         {{252, 252, 220}, {302, 302, 230}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        PedidoGraf p = Pedido(TipoPeriodo::Periodo, {c.n});
        p.opcoes.geracao = c.geracao;
        const ResultadoMontagem r = Monta(p, c.linhas);
        const GraficoMontado& g = Grafico(r, c.n);
        ASSERT_EQ(g.grade.nPontos, 605);
        Confere(g.series.at(0), c.esperado, 605);
    }
}

TEST(Colocacao, MensalUmPontoPorDia)
{
    struct Caso {
        const char* nome;
        int n;
        std::vector<L> linhas;
        std::vector<Trecho> esperado;
    } casos[] = {
        {"voltage", 1, {{"01 10:00", 220}, {"01 11:00", 230}, {"02 10:00", 200}, {"15 10:00", 210}, {"31 23:00", 240}},
         {{1, 1, 225}, {2, 2, 200}, {15, 15, 210}, {31, 31, 240}}},
        // a negative daily mean is placed like any other (the hourly factor here)
        {"hourly factor", 18,
         {{"01 10:10", 220, 10, -0.8}, {"01 10:40", 220, 10, 0.6}, {"01 11:50", 220, 10, -0.6}},
         {{1, 1, (0 - 0.7 - 0.6) / 3}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const ResultadoMontagem r = Monta(Pedido(TipoPeriodo::Mensal, {c.n}), c.linhas);
        const GraficoMontado& g = Grafico(r, c.n);
        ASSERT_EQ(g.grade.nPontos, 31);
        Confere(g.series.at(0), c.esperado, 31);
    }
}

TEST(Colocacao, EstadosDoGrafico)
{
    // no rows: "SD" without grid lines
    PedidoGraf p = Pedido(TipoPeriodo::Periodo, {1, 2});
    p.cfg.vSel[1] = u'0';
    ResultadoMontagem r = Monta(p, {});
    ASSERT_EQ(r.graficos.size(), 2u);
    EXPECT_EQ(Grafico(r, 1).tag, QStringLiteral("SD"));
    EXPECT_FALSE(Grafico(r, 1).gradeY);
    // a quantity not selected comes back cancelled with nothing to copy
    EXPECT_EQ(Grafico(r, 2).tag, QStringLiteral("CL"));
    EXPECT_TRUE(Grafico(r, 2).series.empty());

    // cancel: the points placed so far stay
    std::vector<L> muitas;
    for (int i = 0; i < 3000; ++i)
        muitas.push_back({QTime(0, 0).addSecs(i * 20).toString(QStringLiteral("hh:mm:ss")), 220.0 + i % 7});
    int chamadas = 0;
    // (the caller is asked every 256 rows: a cancel at its second question stops part-way)
    r = Monta(Pedido(TipoPeriodo::Periodo, {1}), muitas, [&](int) { return ++chamadas >= 2; });
    EXPECT_TRUE(r.cancelado);
    EXPECT_EQ(Grafico(r, 1).tag, QStringLiteral("CL"));
    EXPECT_GT(r.linhas, 500);
    EXPECT_LT(r.linhas, 3000);
    EXPECT_TRUE(Grafico(r, 1).series[0].grafia[1]);

    // factors outside [-1, 1] are held and reported once for the build
    r = Monta(Pedido(TipoPeriodo::Periodo, {3}), {{"10:00", 220, 10, -1.2}, {"10:15", 220, 10, 1.5}});
    EXPECT_TRUE(r.fatorForaDaFaixa);
    EXPECT_EQ(Grafico(r, 3).series[0].valor[252], -1.0);
    EXPECT_EQ(Grafico(r, 3).series[0].valor[258], 1.0);
}

TEST(Colocacao, EixoFinal)
{
    struct Caso {
        int n;
        double vr;
        double yMin, yMax, yIntervalo;
        bool fp;
    } casos[] = {
        {1, 220, 0, 221, 10, false},  {1, 20, 0, 50, 10, false},     {3, 220, -0.999, 0.999, 0.111, true},
        {5, 220, 0, 5, 2, false},     {15, 220, 0, 381.051176 + 20, 10, false},
        {8, 220, 0, 1.0 + 5, 1, false},
    };
    for (const auto& c : casos) {
        const ResultadoMontagem r = Monta(Pedido(TipoPeriodo::Periodo, {c.n}), {{"10:00", c.vr, 1, -0.8}});
        const GraficoMontado& g = Grafico(r, c.n);
        EXPECT_NEAR(g.yMin, c.yMin, 1e-6) << c.n;
        EXPECT_NEAR(g.yMax, c.yMax, 1e-4) << c.n;
        EXPECT_NEAR(g.yIntervalo, c.yIntervalo, 1e-9) << c.n;
        EXPECT_EQ(g.fatorPotencia, c.fp) << c.n;
    }
}

TEST(Sobreposto, ConfereQuantidades)
{
    struct Caso {
        const char* vSel;
        ErroSobreposicao erro;
    } casos[] = {
        {"1000000000000000000000000", ErroSobreposicao::Poucos},
        {"1100000000000000000000000", ErroSobreposicao::Nenhum},
        {"0000000010100000000000000", ErroSobreposicao::Poucos},  // 9 and 11 are not offered
        {"1111000000000000000000000", ErroSobreposicao::Nenhum},
        {"1111100000000000000000000", ErroSobreposicao::Muitos},
        {"1111000000000100000000000", ErroSobreposicao::Nenhum},  // 14 is not offered
    };
    for (const auto& c : casos)
        EXPECT_EQ(ConfereSobreposicao(QString::fromLatin1(c.vSel)), c.erro) << c.vSel;

    // a redraw after the settings changed to five quantities lays out nothing
    PedidoGraf p = Pedido(TipoPeriodo::Periodo, {});
    p.cfg.vSel = QStringLiteral("1111100000000000000000000");
    FonteVetor f({Linha({"10:00"}, p.inicio)});
    const ResultadoMontagem r = MontaGrafSPMed(p, f);
    ASSERT_EQ(r.graficos.size(), 1u);
    EXPECT_EQ(r.graficos[0].tag, QStringLiteral("CL"));
    EXPECT_TRUE(r.graficos[0].series.empty());
}

TEST(Sobreposto, SeriesEmOrdem)
{
    PedidoGraf p = Pedido(TipoPeriodo::Periodo, {});
    p.equip.trifasico = true;
    p.cfg.vSel = QStringLiteral("1010000000000000000000000");
    p.cfg.vFases = QStringLiteral("1011");
    p.cfg.descricao[1] = QStringLiteral("V");
    p.cfg.descricao[3] = QStringLiteral("FP");
    FonteVetor f({Linha({"10:00"}, p.inicio)});
    const ResultadoMontagem r = MontaGrafSPMed(p, f);
    const GraficoMontado& g = r.graficos.at(0);
    ASSERT_EQ(g.series.size(), 5u);
    const int cores[] = {0xFF0000, 0xFF, 0xFF00FF, 0xFF00, 0xC0C000};
    const bool fp[] = {false, false, true, true, true};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(g.series[i].cor, cores[i]) << i;
        EXPECT_EQ(g.series[i].fatorPotencia, fp[i]) << i;
    }
    EXPECT_TRUE(g.series[0].legenda.startsWith(QStringLiteral("V ")));
    EXPECT_TRUE(g.series[2].legenda.startsWith(QStringLiteral("FP ")));
    EXPECT_TRUE(g.adicFatorPotencia);
    EXPECT_EQ(g.yMin, -10);
    EXPECT_NEAR(g.yMax, 220 * 1.1, 1e-9);
}

TEST(Sobreposto, LacunasDoPeriodo)
{
    struct Caso {
        const char* nome;
        std::vector<L> linhas;
        std::vector<Trecho> esperado;
    } casos[] = {
        // up to an hour apart: filled up to the next row
        {"short", {{"10:00", 220}, {"10:15", 230}}, {{252, 257, 220}, {258, 258, 230}}},
        // a longer silence: two points hold, then a gap
        {"long", {{"10:00", 220}, {"12:00", 230}}, {{252, 254, 220}, {302, 302, 230}}},
        // outage: not filled up to the outage row, nor to the row after it
        {"outage", {{"10:00", 220}, {"10:15", 230, 10, -0.8, "02"}, {"10:30", 240}},
         {{252, 252, 220}, {258, 258, 230}, {265, 265, 240}}},
        // several rows on one point: the last stays
        {"shared", {{"10:00:00", 230}, {"10:00:30", 220}}, {{252, 252, 220}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        PedidoGraf p = Pedido(TipoPeriodo::Periodo, {});
        p.cfg.vSel = QStringLiteral("1000100000000000000000000");
        p.cfg.vFases = QStringLiteral("1000");
        std::vector<LinhaMedida> v;
        for (const auto& x : c.linhas)
            v.push_back(Linha(x, p.inicio));
        FonteVetor f(std::move(v));
        const ResultadoMontagem r = MontaGrafSPMed(p, f);
        Confere(r.graficos.at(0).series.at(0), c.esperado, 605);
    }
}

// KWh and KVArh of the superposed chart run only outside the peak windows; the generated
// kWh runs through them. Rows of 220 V, 10 A, factor -0.8 on phase R: 1760 W and 1320 VAr,
// 0.44 kWh and 0.33 kVArh per quarter of an hour, and the first row counts one second.
// On a Monday over 605 points, 17:45 is point 447, 18:00 point 454, 18:15 point 460,
// 18:30 point 466 and 18:45 point 473.
TEST(Sobreposto, EnergiaSoForaDaPonta)
{
    const double kwh0 = 1.76 / 3600, kvarh0 = 1.32 / 3600;
    const std::array<QString, 5> ponta1 = {QString(), QStringLiteral("18:00:00"), QStringLiteral("18:30:00"),
                                           QStringLiteral("00:00:00"), QStringLiteral("00:00:00")};
    const std::array<QString, 5> ponta2 = {QString(), QStringLiteral("08:00:00"), QStringLiteral("09:00:00"),
                                           QStringLiteral("18:00:00"), QStringLiteral("18:30:00")};
    const std::vector<L> tarde = {{"17:45"}, {"18:00"}, {"18:15"}, {"18:30"}, {"18:45"}};
    std::vector<L> gerando = tarde;
    for (auto& x : gerando)
        x.geracR = 1;
    const QDate segunda(2024, 3, 4), sabado(2024, 3, 9);
    const QDate janeiro(2024, 1, 1);  // a Monday

    struct Caso {
        const char* nome;
        TipoPeriodo tipo;
        QDate dia;  // Período: the day; Anual: the year's first day; Mensal: March 2024
        int q;
        std::array<QString, 5> pt;
        std::vector<L> linhas;
        std::vector<Trecho> esperado;
        int nPontos;
    } casos[] = {
        // the rows at 18:00 and 18:15 add nothing; 18:30 is past the window's end
        {"kWh, first window", TipoPeriodo::Periodo, segunda, 8, ponta1, tarde,
         {{447, 465, kwh0}, {466, 472, kwh0 + 0.44}, {473, 473, kwh0 + 0.88}}, 605},
        {"kWh, second window", TipoPeriodo::Periodo, segunda, 8, ponta2, tarde,
         {{447, 465, kwh0}, {466, 472, kwh0 + 0.44}, {473, 473, kwh0 + 0.88}}, 605},
        {"kVArh", TipoPeriodo::Periodo, segunda, 10, ponta1, tarde,
         {{447, 465, kvarh0}, {466, 472, kvarh0 + 0.33}, {473, 473, kvarh0 + 0.66}}, 605},
        // Saturday has no peak
        {"kWh, Saturday", TipoPeriodo::Periodo, sabado, 8, ponta1, tarde,
         {{447, 453, kwh0}, {454, 459, kwh0 + 0.44}, {460, 465, kwh0 + 0.88}, {466, 472, kwh0 + 1.32},
          {473, 473, kwh0 + 1.76}}, 605},
        // the generated kWh keeps running in the peak
        {"generated kWh", TipoPeriodo::Periodo, segunda, 22, ponta1, gerando,
         {{447, 453, kwh0}, {454, 459, kwh0 + 0.44}, {460, 465, kwh0 + 0.88}, {466, 472, kwh0 + 1.32},
          {473, 473, kwh0 + 1.76}}, 605},
        // Mensal: a day's point is the running total at its end. Friday 1st: 18:00 and
        // 18:15 in the peak. Saturday 2nd: the first row follows a silence of a day and
        // adds nothing, the second adds. Monday 4th: both rows in the peak.
        {"kWh, Mensal", TipoPeriodo::Mensal, QDate(), 8, ponta1,
         {{"01 17:45"}, {"01 18:00"}, {"01 18:15"}, {"01 18:30"}, {"02 18:00"}, {"02 18:15"}, {"04 18:00"},
          {"04 18:15"}},
         {{1, 1, kwh0 + 0.44}, {2, 2, kwh0 + 0.88}, {4, 4, kwh0 + 0.88}}, 31},
        {"kVArh, Mensal", TipoPeriodo::Mensal, QDate(), 10, ponta1,
         {{"01 17:45"}, {"01 18:00"}, {"01 18:15"}, {"01 18:30"}, {"04 18:00"}, {"04 18:15"}},
         {{1, 1, kvarh0 + 0.33}, {4, 4, kvarh0 + 0.33}}, 31},
        {"kWh, Anual", TipoPeriodo::Anual, janeiro, 8, ponta1,
         {{"01 17:45"}, {"01 18:00"}, {"01 18:15"}, {"01 18:30"}, {"02 18:00"}, {"02 18:15"}},
         {{1, 1, kwh0 + 0.44}}, 12},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        PedidoGraf p = Pedido(c.tipo, {});
        if (c.tipo == TipoPeriodo::Periodo) {
            p.inicio = QDateTime(c.dia, QTime(0, 0));
            p.fim = QDateTime(c.dia, QTime(23, 59, 59));
        } else if (c.tipo == TipoPeriodo::Anual) {
            p.inicio = QDateTime(c.dia, QTime(0, 0));
            p.fim = QDateTime(c.dia.addYears(1).addDays(-1), QTime(23, 59, 59));
        }
        p.opcoes.geracao = c.q == 22;
        p.cfg.pt = c.pt;
        p.cfg.vSel = QString(25, u'0');
        p.cfg.vSel[0] = u'1';
        p.cfg.vSel[c.q - 1] = u'1';
        p.cfg.vFases = QStringLiteral("1000");
        std::vector<LinhaMedida> v;
        for (const auto& x : c.linhas)
            v.push_back(Linha(x, p.inicio));
        FonteVetor f(std::move(v));
        const ResultadoMontagem r = MontaGrafSPMed(p, f);
        const GraficoMontado& g = r.graficos.at(0);
        ASSERT_EQ(g.grade.nPontos, c.nPontos);
        ASSERT_EQ(g.series.size(), 2u);  // voltage R, then the energy's phase R
        Confere(g.series[1], c.esperado, c.nPontos);
    }
}
