#pragma once
// Where the pictures and the caption of a GBotao go: a pure computation on sizes, in pixels.
// Internal to the library: hidden, and in its namespace, so the like-named layout of
// another control library in the same process is never mistaken for this one.
#include "PolvinGlobal.h"

#include <QtCore/QRect>
#include <QtCore/QSize>

#include <array>

namespace PolvinMedidas {
// The control's measures were kept in twips (15 to a pixel); these are their pixel values.
inline constexpr int TwipsPorPixel = 15;
inline constexpr int Faixa = 8;            // separator strip, 120 twips
inline constexpr int Caixa = 32;           // picture box, 480 twips
inline constexpr int MargemEsticada = 6;   // a stretched picture leaves 90 twips
inline constexpr int Deslocamento = 1;     // pressed look, 15 twips
inline constexpr int DeslocamentoLegenda = 30; // CaptionOffset default, twips
inline constexpr int MargemFoco = 5;       // focus rectangle inside each edge

inline int Pixels(int twips) { return (twips * 2 + (twips >= 0 ? TwipsPorPixel : -TwipsPorPixel)) / (2 * TwipsPorPixel); }
} // namespace PolvinMedidas

namespace Polvin {

struct FiguraLayout
{
    QSize natural;       // empty: no picture in this box
    bool bitmap = true;  // a bitmap is scaled to the box, an icon keeps its size
};

struct EntradaLayout
{
    QSize controle;
    bool faixaEsquerda = false;
    bool faixaTopo = false;
    int deslocamentoLegenda = 2; // pixels
    int alinhamento = 0;         // GBotao::PosiCaption
    bool esticar = false;
    std::array<FiguraLayout, 4> figuras; // Picture, PictureDisabled, PictureDown, PictureMouseOver
    QSize legenda;               // empty: no caption
};

struct SaidaLayout
{
    std::array<QRect, 4> figuras; // null for a box without picture
    QRect legenda;                // null without caption
};

SaidaLayout CalculaLayout(const EntradaLayout& e);

} // namespace Polvin
