// Where GBotao puts its pictures and caption (pixels; 15 twips to a pixel).
#include "GBotaoLayout.h"

#include <gtest/gtest.h>

namespace {

using namespace Polvin;

// One row of the table below. The input goes through CalculaLayout, and both result rectangles
// must match exactly.
struct CasoLayout
{
    // Also becomes the test's name through the lambda at the end of the table, so it must be
    // unique and hold only letters, digits and underscores, as GoogleTest demands.
    const char* nome;
    EntradaLayout entrada;
    QRect figura; // box 0, null without picture
    // Null when the case has no caption.
    QRect legenda;
};

// Builds an input from the few values a case cares about. The defaults describe a button with no
// picture, no caption, centred alignment, no strips and no stretching, so a case names arguments
// only up to the last one it changes.
EntradaLayout entrada(QSize controle, QSize figura = {}, bool bitmap = true, QSize legenda = {},
                      int alinhamento = 0, bool esquerda = false, bool topo = false, bool esticar = false)
{
    EntradaLayout e;
    e.controle = controle;
    // Only box 0 is filled; the other entries keep the defaults of EntradaLayout.
    e.figuras[0] = {figura, bitmap};
    e.legenda = legenda;
    e.alinhamento = alinhamento;
    e.faixaEsquerda = esquerda;
    e.faixaTopo = topo;
    e.esticar = esticar;
    // This gap shows in the expected numbers: a left caption starts at x 2, and a right one 40
    // wide in a control of 100 starts at 100 - 40 - 2 = 58. With the left strip, 8 pixels wide,
    // the left caption starts at 8 + 2 = 10.
    e.deslocamentoLegenda = 2;
    return e;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CasoLayout. Without it a failing case would be printed as raw bytes.
void PrintTo(const CasoLayout& c, std::ostream* os)
{
    *os << c.nome;
}

class GBotaoLayout : public ::testing::TestWithParam<CasoLayout>
{
};

// Runs once for each row of the table and needs no widget, since CalculaLayout works on plain
// values.
TEST_P(GBotaoLayout, PoeFiguraELegenda)
{
    const CasoLayout& c = GetParam();
    const SaidaLayout s = CalculaLayout(c.entrada);
    // QRect compares by coordinates, so a case without a picture needs the null rectangle itself,
    // not an empty one placed elsewhere.
    EXPECT_EQ(s.figuras[0], c.figura);
    EXPECT_EQ(s.legenda, c.legenda);
}

// Worked numbers: the 32-pixel box in a 100x60 control sits at (100 - 32) / 2 = 34 and (60 - 32) /
// 2 = 14. A 64x32 bitmap is halved to 32x16 and lands at y (60 - 16) / 2 = 22; a 10x40 one shrinks
// to 8x32 and lands at x 46. Two strips of 8 move the box by 4 each way, to 38, 18. With the
// picture at the left, it spans 4 to 36 and the caption follows 2 pixels later at 38.
INSTANTIATE_TEST_SUITE_P(Casos, GBotaoLayout, ::testing::Values(
    // A small bitmap fills the 480-twip box; the box is centred.
    CasoLayout{"BitmapPequenoCresce", entrada({100, 60}, {16, 16}), QRect(34, 14, 32, 32), {}},
    CasoLayout{"BitmapLargoMantemProporcao", entrada({100, 60}, {64, 32}), QRect(34, 22, 32, 16), {}},
    CasoLayout{"BitmapAltoMantemProporcao", entrada({100, 60}, {10, 40}), QRect(46, 14, 8, 32), {}},
    // An icon keeps its size, cut to the box when larger.
    CasoLayout{"IconePequenoMantem", entrada({100, 60}, {16, 16}, false), QRect(42, 22, 16, 16), {}},
    CasoLayout{"IconeGrandeCortado", entrada({100, 60}, {48, 40}, false), QRect(34, 14, 32, 32), {}},
    CasoLayout{"Esticada", entrada({100, 60}, {16, 16}, true, {}, 0, false, false, true), QRect(2, 2, 94, 54), {}},
    CasoLayout{"EsticadaComFaixas", entrada({100, 60}, {16, 16}, true, {}, 0, true, true, true), QRect(10, 10, 94, 54), {}},
    // The strips move the centre by half their width.
    CasoLayout{"FaixasDeslocamOCentro", entrada({100, 60}, {16, 16}, true, {}, 0, true, true), QRect(38, 18, 32, 32), {}},

    // Caption alone.
    CasoLayout{"LegendaCentro", entrada({100, 60}, {}, true, {40, 12}, 0), {}, QRect(30, 24, 40, 12)},
    CasoLayout{"LegendaBaixo", entrada({100, 60}, {}, true, {40, 12}, 1), {}, QRect(30, 23, 40, 12)},
    CasoLayout{"LegendaEsquerda", entrada({100, 60}, {}, true, {40, 12}, 2), {}, QRect(2, 24, 40, 12)},
    CasoLayout{"LegendaTopo", entrada({100, 60}, {}, true, {40, 12}, 3), {}, QRect(30, 2, 40, 12)},
    CasoLayout{"LegendaDireita", entrada({100, 60}, {}, true, {40, 12}, 4), {}, QRect(58, 24, 40, 12)},
    CasoLayout{"LegendaEsquerdaComFaixa", entrada({100, 60}, {}, true, {40, 12}, 2, true), {}, QRect(10, 24, 40, 12)},

    // Caption beside a picture.
    CasoLayout{"FiguraCentro", entrada({100, 60}, {16, 16}, true, {40, 12}, 0), QRect(34, 14, 32, 32), QRect(30, 24, 40, 12)},
    CasoLayout{"LegendaAbaixoDaFigura", entrada({100, 80}, {16, 16}, true, {40, 12}, 1), QRect(34, 15, 32, 32), QRect(30, 49, 40, 12)},
    CasoLayout{"LegendaAcimaDaFigura", entrada({100, 80}, {16, 16}, true, {40, 12}, 3), QRect(34, 33, 32, 32), QRect(30, 17, 40, 12)},
    CasoLayout{"FiguraADireita", entrada({120, 60}, {16, 16}, true, {40, 12}, 2), QRect(84, 14, 32, 32), QRect(42, 24, 40, 12)},
    CasoLayout{"FiguraAEsquerda", entrada({120, 60}, {16, 16}, true, {40, 12}, 4), QRect(4, 14, 32, 32), QRect(38, 24, 40, 12)},
    // A stretched picture leaves the caption where it would be alone.
    CasoLayout{"EsticadaLegendaSozinha", entrada({100, 60}, {16, 16}, true, {40, 12}, 4, false, false, true), QRect(2, 2, 94, 54), QRect(58, 24, 40, 12)}),
    [](const auto& info) { return std::string(info.param.nome); });

// Results are rounded to the nearest pixel, not cut: 38 / 15 is 2.53 and gives 3, while the other
// values divide evenly.
TEST(GBotaoMedidas, TwipsEmPixels)
{
    EXPECT_EQ(PolvinMedidas::Pixels(120), 8);
    EXPECT_EQ(PolvinMedidas::Pixels(30), 2);
    EXPECT_EQ(PolvinMedidas::Pixels(480), 32);
    EXPECT_EQ(PolvinMedidas::Pixels(38), 3);
    EXPECT_EQ(PolvinMedidas::Pixels(0), 0);
}

} // namespace
