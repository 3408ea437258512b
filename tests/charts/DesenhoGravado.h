#pragma once
// A chart drawn on a recording surface the way the program draws it on any surface in
// twips (an image, a page), and the plot's frame read back from what was drawn: from the
// recorded lines, or from the picture a screen shows.
#include "GravadorPintura.h"
#include "SysGraf.h"

#include <QImage>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <optional>

// Draws g on the recorder at the recorder's size and resolution (twips per pixel from
// its dpi), as SysGraf::PintarEm draws on a painter in twips.
inline void DesenhaGravado(SysGraf& g, GravadorPintura& gravador, bool bLimpar = true)
{
    const double t = 1440.0 / gravador.logicalDpiX();
    QPainter p(&gravador);
    p.scale(1 / t, 1 / t);
    g.PintarEm(p, QSizeF(gravador.width() * t, gravador.height() * t), bLimpar);
}

// The plot's frame in twips: the top and bottom rules, the left and right edges.
struct Moldura {
    double esquerda = 0, topo = 0, direita = 0, base = 0;
    // The value axis' height, as the values are placed on it.
    double altura() const { return base - topo + 1; }
};

// The frame as drawn: a left edge from (x0, topo) down to (x0, base), the base from
// (x0, base) to the right edge, the top rule and the right edge, one after the other.
inline std::optional<Moldura> MolduraDesenhada(const std::vector<OperacaoPintura>& ops)
{
    for (size_t i = 0; i + 3 < ops.size(); ++i) {
        const OperacaoPintura* o = &ops[i];
        if (o[0].tipo != OperacaoPintura::Linha || o[1].tipo != OperacaoPintura::Linha
            || o[2].tipo != OperacaoPintura::Linha || o[3].tipo != OperacaoPintura::Linha)
            continue;
        const QLineF e = o[0].linha, b = o[1].linha, t = o[2].linha, d = o[3].linha;
        if (e.x1() == e.x2() && e.y1() < e.y2() && b.p1() == e.p2() && b.y2() == b.y1() && b.x2() > b.x1()
            && t.p1() == e.p1() && t.y2() == t.y1() && t.x2() == b.x2() && d.p1() == t.p2() && d.p2() == b.p2())
            return Moldura{e.x1(), e.y1(), b.x2(), e.y2()};
    }
    return std::nullopt;
}

// The frame in a picture as a screen shows it (grey lines of a pixel), in twips at
// twipsPorPixel. Its edges are the columns most covered in grey: the grid and the
// highlights are dotted or dashed, and a series crosses an edge at a few pixels only
// (while one held at the top or the bottom of its scale may cover a rule over most of its
// length). Top and bottom are the ends of the left edge, across such crossings. Empty when
// no grey edge is found.
inline std::optional<Moldura> MolduraNaFigura(const QImage& figura, double twipsPorPixel)
{
    const QImage img = figura.convertToFormat(QImage::Format_RGB32);
    const QRgb cinza = qRgb(0x80, 0x80, 0x80);
    std::vector<int> porColuna(size_t(img.width()), 0);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            porColuna[size_t(x)] += img.pixel(x, y) == cinza;
    const int maior = porColuna.empty() ? 0 : *std::max_element(porColuna.begin(), porColuna.end());
    if (maior < 20)
        return std::nullopt;
    int esquerda = -1, direita = -1;
    for (int x = 0; x < img.width(); ++x)
        if (porColuna[size_t(x)] * 10 >= maior * 8) {
            if (esquerda < 0)
                esquerda = x;
            direita = x;
        }
    // The longest grey run down the left edge, gaps of up to three pixels bridged.
    int topo = -1, base = -1, de = -1, ultimo = -10;
    for (int y = 0; y < img.height(); ++y) {
        if (img.pixel(esquerda, y) != cinza)
            continue;
        if (y - ultimo > 4)
            de = y;
        ultimo = y;
        if (ultimo - de > base - topo) {
            topo = de;
            base = ultimo;
        }
    }
    // A pixel's middle, in twips.
    const auto tw = [&](int px) { return (px + 0.5) * twipsPorPixel; };
    return Moldura{tw(esquerda), tw(topo), tw(direita), tw(base)};
}

// The X axis' labels as drawn, left to right: each tick across the frame's base (50 twips
// above and below it) with the text drawn next below the base, before the next tick. A
// point whose label is empty draws no text and is left out.
inline QStringList EtiquetasDesenhadas(const std::vector<OperacaoPintura>& ops, const Moldura& m)
{
    std::vector<std::pair<double, QString>> etiquetas;
    double tick = 0;
    bool aberto = false;  // a tick waiting for its label
    for (const auto& o : ops) {
        if (o.tipo == OperacaoPintura::Linha && o.linha.x1() == o.linha.x2() && o.linha.y1() == m.base - 50
            && o.linha.y2() == m.base + 50) {
            tick = o.linha.x1();
            aberto = true;
        } else if (o.tipo == OperacaoPintura::Texto && aberto && o.base.y() > m.base) {
            etiquetas.emplace_back(tick, o.texto);
            aberto = false;
        }
    }
    std::stable_sort(etiquetas.begin(), etiquetas.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList r;
    for (const auto& e : etiquetas)
        r << e.second;
    return r;
}

// The series' entries in the legend: the squares and markers drawn right of the frame and
// above its base, one per series shown (in colour, or up to four in black and white).
inline int EntradasLegenda(const std::vector<OperacaoPintura>& ops, const Moldura& m)
{
    int n = 0;
    for (const auto& o : ops)
        n += (o.tipo == OperacaoPintura::Retangulo || o.tipo == OperacaoPintura::Elipse) && o.caixa.left() > m.direita
             && o.caixa.bottom() < m.base;
    return n;
}
