// The wave charts of the on-line window: traces per chart, sample counts and captions.
#include "GraficoOnda.h"
#include "QuadroGrafico.h"
#include "SysGraf.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace OnLine;

namespace {

// Compares only the three colour bytes. The top byte is masked off on both sides, so the alpha of
// the colour passed in does not matter, and only exact matches count.
qint64 PixelsDaCor(const QImage& img, QRgb cor)
{
    qint64 n = 0;
    // The conversion guarantees four bytes per pixel, which reading the scan lines as QRgb below
    // depends on.
    const QImage i = img.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < i.height(); ++y) {
        const auto* linha = reinterpret_cast<const QRgb*>(i.constScanLine(y));
        for (int x = 0; x < i.width(); ++x)
            n += (linha[x] & 0xFFFFFF) == (cor & 0xFFFFFF);
    }
    return n;
}

// A pixel of some colour: a trace (the background and the frame are black, white or grey).
bool TemTraco(const QImage& img)
{
    const QImage i = img.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < i.height(); ++y) {
        const auto* linha = reinterpret_cast<const QRgb*>(i.constScanLine(y));
        for (int x = 0; x < i.width(); ++x)
            if (qRed(linha[x]) != qGreen(linha[x]) || qGreen(linha[x]) != qBlue(linha[x]))
                return true;
    }
    return false;
}

// The parentheses matter: in braces, the same two values would make a vector of two elements
// instead of pontos equal samples.
std::vector<double> Plana(int pontos, double valor) { return std::vector<double>(size_t(pontos), valor); }

// A chart and its drawing state. The constructor points g at the quadro beside it, so a copy of
// this struct would still draw on the first one's widget.
struct Grafico {
    QuadroGrafico quadro;
    SysGraf g;
    Grafico()
    {
        quadro.resize(300, 200);
        g.ElementoFigura = &quadro;
        g.FormaOnda = true;
        g.Limpar();
    }
};

}  // namespace

// One chart and one counter are carried through four drawings. The counter's parity picks the
// shade, and the fourth call clears the chart and wraps 3 to 0, so only its own dark green is
// left.
TEST(GraficoOnda, QuatroTracosEntaoRecomeca)
{
    Grafico gr;
    int contador = 0;
    const QRgb verde = qRgb(0, 0xFF, 0);  // phase R, even counters
    const QRgb verdeEscuro = qRgb(0, 0xC0, 0);
    // The levels differ so that the flat traces lie at different heights and a later one does not
    // cover an earlier one.
    const double niveis[] = {3500, 500, 1500, 2500};
    const struct {
        int contadorDepois;
        bool verde, escuro;
    } esperado[] = {{1, true, false}, {2, true, true}, {3, true, true}, {0, false, true}};
    for (int k = 0; k < 4; ++k) {
        GrafaOnda(gr.g, contador, 1, Plana(120, niveis[k]), 120);
        const QImage img = gr.quadro.grab().toImage();
        EXPECT_EQ(contador, esperado[k].contadorDepois) << k;
        // Earlier traces stay until the fourth drawing clears the chart.
        EXPECT_EQ(PixelsDaCor(img, verde) > 0, esperado[k].verde) << k;
        EXPECT_EQ(PixelsDaCor(img, verdeEscuro) > 0, esperado[k].escuro) << k;
    }
}

TEST(GraficoOnda, PontosDesenhadosNuncaAlemDosLidos)
{
    // The expected count is the smallest of the points asked for, the samples passed and
    // kMaxPontos: 128 asked with 64 read gives 64, and 60 asked with 120 read gives 60.
    const struct {
        int pontos, lidos, desenhados;
    } casos[] = {
        {120, 120, 120},
        {128, 64, 64},  // current count above the voltage count: only the samples read
        {60, 120, 60},
        {700, 700, SysGraf::kMaxPontos},
    };
    for (const auto& c : casos) {
        Grafico gr;
        int contador = 0;
        GrafaOnda(gr.g, contador, 4, Plana(c.lidos, 2048), c.pontos);
        EXPECT_EQ(gr.g.qPontos(), c.desenhados) << c.pontos << " " << c.lidos;
        EXPECT_EQ(contador, 1);
    }
    // Nothing read: nothing drawn, the counter stays.
    Grafico gr;
    // Starting from 2 shows both a reset and an increment, which 0 would not.
    int contador = 2;
    GrafaOnda(gr.g, contador, 2, {}, 120);
    EXPECT_FALSE(TemTraco(gr.quadro.grab().toImage()));
    EXPECT_EQ(contador, 2);
}

TEST(GraficoOnda, CoresETitulos)
{
    // The numbers n and n + 3 are tried with one even and one odd counter each, since the counter
    // selects between two shades.
    const struct {
        int n, contador;
        qint32 cor;
    } cores[] = {{1, 0, 0x00FF00}, {4, 1, 0x00C000}, {2, 2, 0x0000FF}, {5, 3, 0x8080FF},
                 {3, 0, 0xC0FFFF}, {6, 1, 0x00FFFF}};
    for (const auto& c : cores)
        EXPECT_EQ(CorOnda(c.n, c.contador), c.cor) << c.n << " " << c.contador;

    // One decimal, rounded, with the separator passed in: 220.04 becomes 220,0 and 49.96 becomes
    // 50.0. The number picks the unit, Vac for 1 and A for 5, and an empty name still leaves the
    // space before the bracket.
    EXPECT_EQ(TituloOnda(QStringLiteral("Fase R"), 1, 220.04, QLatin1Char(',')), QStringLiteral("Fase R [ 220,0 Vac ]"));
    EXPECT_EQ(TituloOnda(QString(), 5, 49.96, QLatin1Char('.')), QStringLiteral(" [ 50.0 A ]"));
}
