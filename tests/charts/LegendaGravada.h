#pragma once
// A chart's series legend read back from a recorded drawing, and the rule it keeps: each
// series' square (or marker) beside its name, never on a name.
#include "GravadorPintura.h"

#include <QFontMetricsF>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

struct EntradaLegenda {
    QRectF nome;      // the name's line: as wide as the name, as tall as its font
    QRectF quadrado;  // the square or marker, its pen included
};

// The right edge of the plot's frame: the rightmost vertical line from the frame's top to
// its base.
inline double DireitaDaMoldura(const std::vector<OperacaoPintura>& ops, double topo, double base)
{
    double x = 0;
    for (const auto& o : ops)
        if (o.tipo == OperacaoPintura::Linha && o.linha.x1() == o.linha.x2() && o.linha.y1() == topo
            && o.linha.y2() == base)
            x = std::max(x, o.linha.x1());
    return x;
}

// The legend of the named series, top to bottom: the names as drawn, and the squares and
// markers drawn right of the plot's frame and above its base, paired in that order. Empty
// when names and squares are not as many as the series.
inline std::vector<EntradaLegenda> LegendaDesenhada(const std::vector<OperacaoPintura>& ops, const QStringList& series,
                                                    double topo, double base)
{
    const double x = DireitaDaMoldura(ops, topo, base);
    std::vector<QRectF> nomes, quadrados;
    for (const auto& o : ops) {
        if (o.tipo == OperacaoPintura::Texto && series.contains(o.texto)) {
            const QFontMetricsF m(o.fonte);
            nomes.emplace_back(o.base.x(), o.base.y() - m.ascent(), m.horizontalAdvance(o.texto), m.height());
        } else if ((o.tipo == OperacaoPintura::Retangulo || o.tipo == OperacaoPintura::Elipse) && o.caixa.left() >= x
                   && o.caixa.bottom() < base) {
            const double meia = o.pen.style() == Qt::NoPen ? 0 : o.pen.widthF() / 2;
            quadrados.push_back(o.caixa.adjusted(-meia, -meia, meia, meia));
        }
    }
    if (nomes.size() != size_t(series.size()) || quadrados.size() != nomes.size())
        return {};
    const auto porTopo = [](const QRectF& a, const QRectF& b) { return a.top() < b.top(); };
    std::sort(nomes.begin(), nomes.end(), porTopo);
    std::sort(quadrados.begin(), quadrados.end(), porTopo);
    std::vector<EntradaLegenda> r;
    for (size_t i = 0; i < nomes.size(); ++i)
        r.push_back({nomes[i], quadrados[i]});
    return r;
}

// Each square left of its name and clear of every name, on its name's middle (within a
// twip and a half, the rounding of the two), everything inside the picture's width.
inline void ConfereLegenda(const std::vector<EntradaLegenda>& legenda, int series, double largura)
{
    ASSERT_EQ(legenda.size(), size_t(series)) << "the names and their squares, one each";
    for (size_t i = 0; i < legenda.size(); ++i) {
        SCOPED_TRACE("series " + std::to_string(i + 1));
        const EntradaLegenda& e = legenda[i];
        EXPECT_LT(e.quadrado.right(), e.nome.left());
        for (const EntradaLegenda& outra : legenda)
            EXPECT_FALSE(e.quadrado.intersects(outra.nome))
                << "square " << e.quadrado.top() << ".." << e.quadrado.bottom() << " on the name at "
                << outra.nome.top() << ".." << outra.nome.bottom();
        EXPECT_NEAR(e.quadrado.center().y(), e.nome.center().y(), 1.5);
        EXPECT_LE(e.nome.right(), largura);
        EXPECT_GE(e.quadrado.left(), 0);
    }
}
