#pragma once
// Where the parts of a gMask go inside its rectangle. All measures in twips.
// Internal to the library: hidden, and in its namespace, so the like-named layout of
// another control library in the same process is never mistaken for this one.
#include "Mascara.h"

#include <QRect>

namespace Fennick {

struct EntradaLayout {
    int SW = 0, SH = 0;        // inner size of the control
    int Lw = 0, Lh = 0;        // caption label size
    bool temCaption = false;
    int off = 50;              // CaptionOffset
    int alinhamento = 0;       // 0 Field Top, 1 Field Bottom, 2 Field Left, 3 Field Right
    int fillOn = 1, fillNo = 1;
    int bordaShapePx = 1;      // ShapeBorderWidth
    TipoDeCampo tipo = TipoDeCampo::Character;
    bool botao = false;        // BrowseVisible above 0
    int orientacao = 0;        // 0 vertical, 1 horizontal
    int larguraScrV = 255, alturaScrH = 255;
    int aparencia = 1, borda = 1;
    int h0Texto = 195, w0Texto = 105; // text "0" in the control's font
    int tpp = 15;              // twips per pixel
};

struct SaidaLayout {
    bool framed = false;
    int larguraMinima = 0, alturaMinima = 0; // whole pixels, in twips
    int dx = 0, dy = 0, m = 0, b = 0, w0 = 0, h0 = 0;
    QRect pic, lab, lampada, caixa, bot, scrV, scrH; // caixa, bot, scr* inside pic
};

SaidaLayout CalculaLayout(const EntradaLayout& e);

} // namespace Fennick
