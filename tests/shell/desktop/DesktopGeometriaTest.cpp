// Pure geometry of the MDI background and of fitting a picture on the page.
#include "CMdiBackground.h"
#include "Captura.h"

#include <QPageSize>
#include <gtest/gtest.h>

// Checks the arithmetic behind the window background and the page fit with numbers worked out by
// hand. The gradient tests fix the colours and limits of 64 bands, the picture tests fix tile and
// centre positions, and the PintaFundo test samples pixels of a finished image that must agree
// with those values. The last tests cover the choice of orientation and size when a picture is
// fitted on a page. No test shares state with another, and no window is opened.
TEST(DesktopGradiente, PassoTruncadoNaoChegaNaSegundaCor)
{
    const QList<QColor> b = BandasGradiente(QColor(0, 0, 0), QColor(171, 171, 171));
    ASSERT_EQ(b.size(), 64);
    EXPECT_EQ(b.first(), QColor(0, 0, 0));
    EXPECT_EQ(b[1], QColor(2, 2, 2));  // step -2: (0 - 171) / 64 truncated toward zero
    // Band 63 is 63 steps of 2 from the start, so 126; the lost fraction of each step is why the
    // gradient stops short of 171.
    EXPECT_EQ(b.last(), QColor(126, 126, 126));
}

TEST(DesktopGradiente, ComponentesIndependentesEDescendentes)
{
    const QList<QColor> b = BandasGradiente(QColor(255, 0, 100), QColor(0, 255, 100));
    // Each component has its own truncated step: 255 / 64 gives 3, so red falls to 66, green rises
    // to 189 and blue stays at 100.
    EXPECT_EQ(b.last(), QColor(255 - 63 * 3, 63 * 3, 100));
    const QList<QColor> iguais = BandasGradiente(QColor(10, 20, 30), QColor(10, 20, 30));
    for (const QColor& c : iguais)
        EXPECT_EQ(c, QColor(10, 20, 30));
}

TEST(DesktopGradiente, BandasCobremAAlturaSemBuracos)
{
    // Heights below 64 leave some bands empty, which is why base may equal topo below; 65 and 1001
    // don't divide evenly.
    for (int altura : {1, 63, 64, 65, 480, 1001}) {
        int anterior = 0;
        for (int k = 1; k <= 64; ++k) {
            const auto [topo, base] = LimitesBanda(k, altura);
            EXPECT_EQ(topo, anterior) << "altura " << altura << " banda " << k;
            EXPECT_GE(base, topo);
            anterior = base;
        }
        EXPECT_EQ(anterior, altura);
    }
}

TEST(DesktopFigura, LadrilhosIncluemAsBordas)
{
    // Tiles per axis are the whole quotient plus one: 1000 / 300 gives 3, so 4 columns, and 50 /
    // 100 gives 0, so 1 row.
    struct Caso { QSize area, fig; int colunas, linhas; };
    const Caso casos[] = {
        {{1000, 100}, {300, 100}, 4, 2},  // 0, 300, 600, 900; rows 0 and 100 (the edge)
        {{900, 50}, {300, 100}, 4, 1},    // an exact multiple still draws the edge column
        {{100, 100}, {300, 300}, 1, 1},
    };
    for (const Caso& c : casos) {
        const QList<QPoint> pos = PosicoesLadrilho(c.area, c.fig);
        EXPECT_EQ(pos.size(), c.colunas * c.linhas);
        int maxX = 0;
        for (const QPoint& p : pos)
            maxX = std::max(maxX, p.x());
        EXPECT_EQ(maxX, (c.colunas - 1) * c.fig.width());
    }
}

TEST(DesktopFigura, FiguraVaziaNaoLadrilhaNemFalha)
{
    // A side of zero would give a tiling step that never advances, so the result must be an empty
    // list.
    EXPECT_TRUE(PosicoesLadrilho({1000, 800}, {0, 20}).isEmpty());
    EXPECT_TRUE(PosicoesLadrilho({1000, 800}, {20, 0}).isEmpty());
}

TEST(DesktopFigura, CentralizadaMaiorQueAAreaFicaNegativa)
{
    EXPECT_EQ(PosicaoCentralizada({800, 600}, {200, 100}), QPoint(300, 250));
    // (800 - 1001) / 2 is -100.5 and truncates toward zero to -100; the picture overhangs the area
    // on both sides.
    EXPECT_EQ(PosicaoCentralizada({800, 600}, {1001, 700}), QPoint(-100, -50));
}

TEST(DesktopFigura, PintaFundoSolidoEGradienteComFigura)
{
    QImage fig(10, 10, QImage::Format_RGB32);
    fig.fill(Qt::red);
    const QImage solido = PintaFundo({100, 64}, 0, 0x00FF0000, 0, fig, 1);  // blue (BGR order)
    EXPECT_EQ(solido.pixelColor(0, 0), QColor(0, 0, 255));
    // The 10 x 10 picture starts at (45, 27), so this point lies inside it while the corner keeps
    // the background.
    EXPECT_EQ(solido.pixelColor(50, 32), QColor(255, 0, 0));  // the centred picture
    // At a height of 64 each band is one pixel row, so row 63 shows the last band: 126 again, as
    // 0xAB is 171.
    const QImage grad = PintaFundo({10, 64}, 1, 0, 0x00ABABAB, {}, 0);
    EXPECT_EQ(grad.pixelColor(5, 0), QColor(0, 0, 0));
    EXPECT_EQ(grad.pixelColor(5, 63), QColor(126, 126, 126));
    const QImage esticada = PintaFundo({40, 40}, 0, 0, 0, fig, 3);
    EXPECT_EQ(esticada.pixelColor(39, 39), QColor(255, 0, 0));
    const QImage semFigura = PintaFundo({40, 40}, 0, 0, 0, fig, 7);
    EXPECT_EQ(semFigura.pixelColor(20, 20), QColor(0, 0, 0));
}

TEST(DesktopAjuste, FiguraDuasVezesMaisLargaNoA4DeitaEPreencheALargura)
{
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);  // 210 x 297
    // The page is passed upright and turned by the function: the width fills 297, and half of
    // that, 148.5, fits within 210.
    const AjustePagina a = CalculaAjuste({2000, 1000}, a4);
    EXPECT_EQ(a.orientacao, QPageLayout::Landscape);
    EXPECT_DOUBLE_EQ(a.tamanho.width(), 297.0);
    EXPECT_DOUBLE_EQ(a.tamanho.height(), 148.5);
}

TEST(DesktopAjuste, FiguraAltaFicaEmPeELimitadaPelaAltura)
{
    const AjustePagina a = CalculaAjuste({100, 400}, {210, 297});
    EXPECT_EQ(a.orientacao, QPageLayout::Portrait);
    EXPECT_DOUBLE_EQ(a.tamanho.height(), 297.0);
    EXPECT_DOUBLE_EQ(a.tamanho.width(), 297.0 / 4);
    // A square doesn't turn the page; its size is then limited by the shorter side, 210.
    const AjustePagina q = CalculaAjuste({500, 500}, {210, 297});
    EXPECT_EQ(q.orientacao, QPageLayout::Portrait);
    EXPECT_DOUBLE_EQ(q.tamanho.width(), 210.0);
}
