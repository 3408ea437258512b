// The voltage-quality chart: points and seconds per point, rows onto points, the scale,
// the band lines and names, and the picture the report takes.
#include "DesenhoGravado.h"
#include "Globais.h"
#include "GravadorPintura.h"
#include "SysGraf.h"
#include "frmGrafQuali.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Linha = frmGrafQuali::Linha;

QDateTime em(int h, int m, int s = 0) { return QDateTime(QDate(2026, 3, 10), QTime(h, m, s)); }

frmGrafQuali::FonteLinhas de(std::vector<Linha> linhas)
{
    auto i = std::make_shared<size_t>(0);
    auto v = std::make_shared<std::vector<Linha>>(std::move(linhas));
    return [i, v](Linha& l) {
        if (*i >= v->size())
            return false;
        l = (*v)[(*i)++];
        return true;
    };
}

// The bands of a 220/127 V supply.
void faixas127(frmGrafQuali& q)
{
    q.CritInf1 = 0;   q.CritInf2 = 110;
    q.PrecInf1 = 110; q.PrecInf2 = 117;
    q.PrecSup1 = 133; q.PrecSup2 = 135;
    q.CritSup1 = 135; q.CritSup2 = 999;
}

struct Celula { bool valida; double valor; };
Celula celula(SysGraf& g, int ponto, int serie)
{
    g.Ponto = ponto;
    g.Serie = serie;
    g.Group = 1;
    return {g.Grafia(), g.Valor()};
}

// Every point's X label as drawn, left to right: the chart drawn with a label at each point.
QStringList EtiquetasDe(const SysGraf& grafico)
{
    SysGraf g = grafico;
    g.GXIntervalo = 1;
    GravadorPintura gravador{800, 500};
    DesenhaGravado(g, gravador);
    const auto m = MolduraDesenhada(gravador.ops());
    if (!m) {
        ADD_FAILURE() << "no frame drawn";
        return {};
    }
    return EtiquetasDesenhadas(gravador.ops(), *m);
}

// The reference lines (dotted rows across the plot) and the band names beside them, in
// the order drawn, read back as volts from a recorded drawing of the chart: the value
// axis' ticks give the scale, its lowest at YMin and its highest at YMax.
struct Referencias {
    QList<double> linhas;
    QList<double> valoresNomes;
    QStringList nomes;
};
Referencias ReferenciasDesenhadas(SysGraf& g)
{
    GravadorPintura gravador{800, 500};
    DesenhaGravado(g, gravador);

    std::vector<QLineF> marcas;  // from 100 twips left of the axis to 5 right of it
    for (const auto& o : gravador.ops())
        if (o.tipo == OperacaoPintura::Linha && o.linha.y1() == o.linha.y2() && o.linha.x2() - o.linha.x1() == 105)
            marcas.push_back(o.linha);
    Referencias r;
    if (marcas.size() < 2) {
        ADD_FAILURE() << "no value axis drawn";
        return r;
    }
    const double x0 = marcas.front().x2() - 5;
    double base = marcas.front().y1(), topo = base;
    for (const QLineF& l : marcas) {
        base = std::max(base, l.y1());
        topo = std::min(topo, l.y1());
    }
    const auto volts = [&](double y) { return std::round(g.YMin + (base - y) / (base - topo) * (g.YMax - g.YMin)); };
    const QStringList faixas{QStringLiteral("Precária"), QStringLiteral("Crítica"), QStringLiteral("Adequada")};
    for (const auto& o : gravador.ops()) {
        if (o.tipo == OperacaoPintura::Ponto && o.linha.x1() == x0 + 49) {
            r.linhas << volts(o.linha.y1());
        } else if (o.tipo == OperacaoPintura::Texto && faixas.contains(o.texto)) {
            // Written with its middle on the value.
            const QFontMetricsF m(o.fonte);
            r.valoresNomes << volts(o.base.y() - m.ascent() + m.height() / 2);
            r.nomes << o.texto;
        }
    }
    return r;
}

struct GraficoQualidade : ::testing::Test {
    void SetUp() override { modGeral::vgCancelar = false; }
    void TearDown() override { modGeral::vgCancelar = false; }
};

// One day, rows every 10 minutes from 06:00 at 127 V, 10:00 with a distinct phase B and
// one row at 140 V.
TEST_F(GraficoQualidade, DiaDeLinhasAcadaDezMinutos)
{
    frmGrafQuali q;
    faixas127(q);
    q.vData1 = em(0, 0);
    q.vData2 = em(23, 59, 59);
    std::vector<Linha> linhas;
    for (QDateTime t = em(6, 0); t <= em(18, 0); t = t.addSecs(600)) {
        Linha l{t, 127.0, 127.0, 127.0};
        if (t == em(10, 0))
            l.Vs = 121.0;
        if (t == em(12, 0))
            l.Vr = 140.0;
        linhas.push_back(l);
    }
    q.rMov = de(linhas);
    SysGraf g;
    q.MontaGrafico(g);

    EXPECT_EQ(g.qPontos(), 605);
    for (int p = 1; p <= 151; ++p)
        for (int s = 1; s <= 3; ++s)
            ASSERT_FALSE(celula(g, p, s).valida) << "point " << p << " series " << s;
    EXPECT_TRUE(celula(g, 152, 1).valida);
    EXPECT_DOUBLE_EQ(celula(g, 254, 2).valor, 121);
    EXPECT_DOUBLE_EQ(celula(g, 253, 2).valor, 127);
    EXPECT_DOUBLE_EQ(celula(g, 255, 2).valor, 121);  // held until the 10:10 row

    EXPECT_DOUBLE_EQ(g.YMax, 141);
    EXPECT_DOUBLE_EQ(g.YMin, 0);
    const Referencias ref = ReferenciasDesenhadas(g);
    EXPECT_EQ(ref.linhas, (QList<double>{110, 117, 133, 135, 141}));
    EXPECT_EQ(ref.valoresNomes, (QList<double>{114, 134, 55, 138, 125}));
    EXPECT_EQ(ref.nomes,
              (QStringList{QStringLiteral("Precária"), QStringLiteral("Precária"), QStringLiteral("Crítica"),
                           QStringLiteral("Crítica"), QStringLiteral("Adequada")}));

    // Labels are the slot ends.
    const QStringList etiquetas = EtiquetasDe(g);
    ASSERT_EQ(etiquetas.size(), 605);
    EXPECT_EQ(etiquetas[0], QStringLiteral("00:02"));
    EXPECT_EQ(etiquetas[253], QStringLiteral("10:01"));
}

TEST_F(GraficoQualidade, PontosESegundosPorPonto)
{
    // The label of the last point is its slot's end: the start plus points × seconds per
    // point (1, 142, 1 and 1 seconds).
    struct Caso { int fimSegundos; int pontos; const char* ultimaEtiqueta; };
    const Caso casos[] = {
        {600, 602, "06:10"},    // 10 minutes
        {86399, 605, "05:51"},  // a day
        {-60, 1, "06:00"},      // end before start
        {0, 2, "06:00"},
    };
    for (const Caso& c : casos) {
        frmGrafQuali q;
        faixas127(q);
        q.vData1 = em(6, 0);
        q.vData2 = q.vData1.addSecs(c.fimSegundos);
        SysGraf g;
        q.MontaGrafico(g);
        EXPECT_EQ(g.qPontos(), c.pontos) << c.fimSegundos;
        const QStringList etiquetas = EtiquetasDe(g);
        ASSERT_EQ(etiquetas.size(), c.pontos) << c.fimSegundos;
        EXPECT_EQ(etiquetas.last(), QString::fromLatin1(c.ultimaEtiqueta)) << c.fimSegundos;
    }
}

// Rows 30 minutes apart are joined; two hours apart only two points follow the earlier
// row; rows after the last slot land on the last point.
TEST_F(GraficoQualidade, LacunasEFimDoPeriodo)
{
    frmGrafQuali q;
    faixas127(q);
    q.vData1 = em(0, 0);
    q.vData2 = em(23, 59, 59);
    q.rMov = de({{em(6, 0), 120.0, 120.0, 120.0},
                 {em(6, 30), 125.0, 125.0, 125.0},
                 {em(8, 30), 126.0, 126.0, 126.0},
                 {em(23, 59, 59), 128.0, 128.0, 128.0}});
    SysGraf g;
    q.MontaGrafico(g);
    // 06:00 → 152, 06:30 → 165, 08:30 → 215
    for (int p = 152; p <= 165; ++p)
        EXPECT_TRUE(celula(g, p, 1).valida) << p;
    EXPECT_DOUBLE_EQ(celula(g, 160, 1).valor, 120);
    EXPECT_TRUE(celula(g, 166, 1).valida);
    EXPECT_TRUE(celula(g, 167, 1).valida);
    EXPECT_FALSE(celula(g, 168, 1).valida);
    EXPECT_FALSE(celula(g, 214, 1).valida);
    EXPECT_TRUE(celula(g, 215, 1).valida);
    EXPECT_DOUBLE_EQ(celula(g, 605, 1).valor, 128);
    EXPECT_TRUE(celula(g, 605, 1).valida);
    // Every voltage below CritSup1 + 3: the scale ends one volt above it.
    EXPECT_DOUBLE_EQ(g.YMax, 139);
}

TEST_F(GraficoQualidade, FaixaCriticaInferiorArredondaParaPar)
{
    frmGrafQuali q;
    faixas127(q);
    q.CritInf2 = 189;
    q.PrecInf1 = 189;
    q.PrecInf2 = 201;
    q.PrecSup1 = 231;
    q.PrecSup2 = 233;
    q.CritSup1 = 233;
    q.vData1 = em(0, 0);
    q.vData2 = em(1, 0);
    SysGraf g;
    q.MontaGrafico(g);
    EXPECT_EQ(ReferenciasDesenhadas(g).valoresNomes, (QList<double>{195, 232, 94, 235, 216}));
}

// A missing reading is not drawn as 0 V: that phase's point stays empty.
TEST_F(GraficoQualidade, LeituraAusenteNaoVaiAZero)
{
    frmGrafQuali q;
    faixas127(q);
    q.vData1 = em(0, 0);
    q.vData2 = em(0, 9, 59);  // 601 points of 1 s
    q.rMov = de({{em(0, 0, 10), 127.0, 127.0, 127.0},
                 {em(0, 0, 20), 128.0, std::nullopt, 128.0}});
    SysGraf g;
    q.MontaGrafico(g);
    EXPECT_FALSE(celula(g, 20, 2).valida);
    EXPECT_DOUBLE_EQ(celula(g, 19, 2).valor, 127);
    EXPECT_TRUE(celula(g, 20, 1).valida);
    EXPECT_DOUBLE_EQ(celula(g, 20, 1).valor, 128);
}

// The run's cancel request stops its reading: the rows read until then are drawn. The
// next run, handed none, reads its rows to their end.
TEST_F(GraficoQualidade, CancelarParaALeituraEDesenhaOLido)
{
    frmGrafQuali q;
    faixas127(q);
    q.vData1 = em(0, 0);
    q.vData2 = em(23, 59, 59);
    int lidas = 0;
    bool pedido = false;
    const auto cemLinhas = [&](Linha& l) {
        l = {em(6, 0).addSecs(600 * lidas), 127.0, 127.0, 127.0};
        if (++lidas == 2)
            pedido = true;
        return lidas <= 100;
    };
    const auto cancelado = [&pedido] { return pedido; };
    SysGraf g;
    q.rMov = cemLinhas;
    q.MontaGrafico(g, cancelado);
    EXPECT_EQ(lidas, 2);
    EXPECT_TRUE(celula(g, 152, 1).valida);
    // The picture is drawn all the same.
    lidas = 0;
    pedido = false;
    q.rMov = cemLinhas;
    q.GeraGrafico(cancelado);
    EXPECT_EQ(lidas, 2);
    EXPECT_FALSE(q.imagem().isNull());

    q.rMov = de({{em(6, 0), 127.0, 127.0, 127.0}, {em(7, 0), 128.0, 128.0, 128.0}});
    SysGraf seguinte;
    q.MontaGrafico(seguinte);
    EXPECT_DOUBLE_EQ(celula(seguinte, 177, 1).valor, 128);  // 07:00
}

// A cancel left set by an earlier run of some other screen is not this run's: the chart
// reads and draws every row.
TEST_F(GraficoQualidade, CancelamentoDeAntesNaoEsvaziaOGrafico)
{
    frmGrafQuali q;
    faixas127(q);
    q.vData1 = em(0, 0);
    q.vData2 = em(23, 59, 59);
    q.rMov = de({{em(6, 0), 127.0, 127.0, 127.0}, {em(7, 0), 128.0, 128.0, 128.0}});
    modGeral::vgCancelar = true;
    SysGraf g;
    q.MontaGrafico(g);
    EXPECT_TRUE(celula(g, 152, 1).valida);
    EXPECT_TRUE(celula(g, 177, 1).valida);  // 07:00
    EXPECT_DOUBLE_EQ(celula(g, 177, 1).valor, 128);
}

TEST_F(GraficoQualidade, FiguraDoTamanhoDoRelatorio)
{
    frmGrafQuali q;
    faixas127(q);
    q.vData1 = em(0, 0);
    q.vData2 = em(23, 59, 59);
    q.rMov = de({{em(6, 0), 127.0, 127.0, 127.0}, {em(7, 0), 127.0, 127.0, 127.0}});
    EXPECT_TRUE(q.imagem().isNull());
    q.GeraGrafico();
    EXPECT_EQ(q.imagem().size(), QSize(650, 262));

    // Blue (phase A) is drawn.
    bool azul = false;
    for (int y = 0; y < q.imagem().height() && !azul; ++y)
        for (int x = 0; x < q.imagem().width() && !azul; ++x)
            azul = q.imagem().pixelColor(x, y) == QColor(0, 0, 255);
    EXPECT_TRUE(azul);
}

} // namespace
