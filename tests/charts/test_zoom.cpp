// The zoom's plain parts: the stack of states, the period of a selection, what zooms.
#include "DesenhoGravado.h"
#include "MontaGraf.h"
#include "SysGraf.h"
#include "ZoomGrafico.h"

#include <gtest/gtest.h>
#include <algorithm>

namespace {

TEST(PilhaZoom, SeventeenZoomsKeepTheFirstSixteen)
{
    PilhaZoom p;
    const QDateTime t0(QDate(2024, 3, 1), QTime(0, 0));
    for (int i = 0; i < 17; ++i)
        p.empilha({t0.addSecs(i), t0.addSecs(1000 - i), double(i), double(100 - i)});
    EXPECT_EQ(p.tamanho(), 16);
    // Back zoom walks the kept states newest first; the 17th state was never kept.
    for (int i = 15; i >= 0; --i) {
        const EstadoZoom e = p.desempilha();
        EXPECT_EQ(e.inicio, t0.addSecs(i));
        EXPECT_EQ(e.yMin, i);
    }
    EXPECT_TRUE(p.vazia());
}

TEST(ZoomSelecao, OnlyWideAndHighSelectionsZoom)
{
    struct Caso { qint32 p1, p2; double y1, y2; bool zoom; } casos[] = {
        {10, 13, 0, 5, false}, {10, 14, 0, 5, true}, {10, 40, 5, 5, false}, {0, 600, -1, 1, true},
    };
    for (const auto& c : casos)
        EXPECT_EQ(SelecaoZoomValida(c.p1, c.p2, c.y1, c.y2), c.zoom) << c.p1 << ".." << c.p2;
}

TEST(ZoomSelecao, PeriodOfTheSelectedPointsStaysInsideTheChart)
{
    const QDateTime ini(QDate(2024, 3, 1), QTime(0, 0)), fim(QDate(2024, 3, 2), QTime(0, 0));
    struct Caso { qint32 p1, p2; int segIni, segFim; } casos[] = {
        {0, 100, 0, 86400 * 100 / 600},
        {-1, 50, 0, 86400 * 50 / 600},
        {300, 700, 43200, 86400},
    };
    for (const auto& c : casos) {
        QDateTime a, b;
        PeriodoZoom(ini, fim, 600, c.p1, c.p2, a, b);
        EXPECT_EQ(ini.secsTo(a), c.segIni);
        EXPECT_EQ(ini.secsTo(b), c.segFim);
    }
}

TEST(PreencheGrafico, CopiesSeriesLabelsMarksAndScale)
{
    dadosGraf::GraficoMontado g;
    g.grade.nPontos = 5;
    g.etiqueta = {QString(), "a", "b", "c", "d", "e"};
    g.destaque = {0, 0, 4, 0, 2, 0};
    dadosGraf::SerieMontada s;
    s.valor = {0, 1, 2, 3, 4, 5};
    s.grafia = {0, 1, 1, 0, 1, 1};
    s.cor = 0x0000FF;
    s.legenda = "R";
    dadosGraf::SerieMontada s2 = s;
    s2.legenda = "S";
    g.series = {s, s2};
    g.yMin = -1;
    g.yMax = 9;
    g.fatorPotencia = true;
    SysGraf sg;
    sg.Limpar();
    PreencheGrafico(g, sg);
    EXPECT_EQ(sg.qPontos(), 5);
    EXPECT_EQ(sg.YEstilo, 1);
    EXPECT_EQ(sg.YMin, -1);
    EXPECT_TRUE(sg.FatorPotencia);
    sg.Serie = 2;
    sg.Group = 1;
    sg.Ponto = 4;
    EXPECT_EQ(sg.Valor(), 4);
    EXPECT_TRUE(sg.Grafia());
    sg.Ponto = 3;
    EXPECT_FALSE(sg.Grafia());
    // The marks drawn: a grey line down the plot at point 2, dash-dot-dot (a peak
    // starts), and at point 4, dotted (it ends); none elsewhere. Five labels leave a tick
    // on the X axis at every point, each point's label under it. Both series are in the
    // legend, by their names.
    GravadorPintura gravador{800, 500};
    DesenhaGravado(sg, gravador);
    const auto m = MolduraDesenhada(gravador.ops());
    ASSERT_TRUE(m);
    EXPECT_EQ(EtiquetasDesenhadas(gravador.ops(), *m),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                           QStringLiteral("e")}));
    EXPECT_EQ(EntradasLegenda(gravador.ops(), *m), 2);
    QStringList nomes;
    for (const auto& o : gravador.ops())
        if (o.tipo == OperacaoPintura::Texto && (o.texto == QStringLiteral("R") || o.texto == QStringLiteral("S")))
            nomes << o.texto;
    nomes.sort();
    EXPECT_EQ(nomes, (QStringList{QStringLiteral("R"), QStringLiteral("S")}));
    std::vector<double> pontos;
    std::vector<std::pair<double, Qt::PenStyle>> marcas;
    for (const auto& o : gravador.ops()) {
        if (o.tipo != OperacaoPintura::Linha || o.linha.x1() != o.linha.x2())
            continue;
        if (o.linha.y1() == m->base - 50 && o.linha.y2() == m->base + 50)
            pontos.push_back(o.linha.x1());
        else if (o.linha.y1() == m->topo && o.linha.y2() == m->base && o.pen.style() != Qt::SolidLine)
            marcas.push_back({o.linha.x1(), o.pen.style()});
    }
    std::sort(pontos.begin(), pontos.end());
    ASSERT_EQ(pontos.size(), 5u);
    EXPECT_EQ(marcas, (std::vector<std::pair<double, Qt::PenStyle>>{{pontos[1], Qt::DashDotDotLine},
                                                                    {pontos[3], Qt::DotLine}}));
}

}  // namespace
