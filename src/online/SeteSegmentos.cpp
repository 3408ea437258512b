/*
 * Draws a short text as slanted seven-segment characters. DesenhaSeteSegmentos() first shrinks the
 * height until the text fits the area, then walks the text from its last character to its first,
 * asking SegmentosDe() for a mask and drawing one line per set bit. Dots and slashes bypass the
 * mask.
 */
#include "SeteSegmentos.h"

#include <QPainter>
#include <QPainterPath>

namespace OnLine {

QColor CorBGR(int bgr)
{
    // The low byte is red: 0xFF8000 gives red 0, green 128, blue 255. Bits above the third byte
    // are ignored.
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

namespace {
// One bit per segment, clockwise from the top (A) to the upper left (F), with G as the middle bar.
enum : int { A = 1, B = 2, C = 4, D = 8, E = 16, F = 32, G = 64 };
}

int SegmentosDe(QChar c)
{
    switch (c.unicode()) {
    case '0': return A | B | C | D | E | F;
    case '1': return B | C;
    case '2': return A | B | D | E | G;
    case '3': return A | B | C | D | G;
    case '4': return B | C | F | G;
    case '5': return A | C | D | F | G;
    case '6': return A | C | D | E | F | G;
    case '7': return A | B | C;
    case '8': return A | B | C | D | E | F | G;
    case '9': return A | B | C | D | F | G;
    case '-': return G;
    case 'E': return A | D | E | F | G;
    case 'r': return E | G;
    case 'd': case 'D': return B | C | D | E | G;
    case 'k': return C | E | F | G;
    default: return 0;
    }
}

void DesenhaSeteSegmentos(QPainter& p, const QRectF& area, const QString& texto, qreal altura,
                          const QColor& cor)
{
    // A text wider than the area (e.g. "- Err -" in a narrow channel) is drawn smaller.
    qreal larguraTexto = 0;
    // Widths in units of the height, which must match passo and ponto below. "12.5" takes 3 *
    // 0.6875 + 0.25 + 0.3 = 2.6125 heights: at 40 high that is 104.5 wide, so an area 80 wide
    // reduces the height to about 30.6.
    for (const QChar c : texto)
        larguraTexto += c == QLatin1Char('.') ? 0.25 : 0.55 * 1.25;
    larguraTexto = (larguraTexto + 0.3) * altura;
    if (larguraTexto > area.width() && larguraTexto > 0)
        altura *= area.width() / larguraTexto;
    altura = qMin(altura, area.height());
    const qreal largura = altura * 0.55;
    const qreal passo = largura * 1.25;
    const qreal ponto = altura * 0.25;
    // Strokes never get thinner than one unit, so small digits stay visible.
    const qreal esp = qMax<qreal>(1.0, altura * 0.1);

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen caneta(cor, esp, Qt::SolidLine, Qt::RoundCap);
    p.setPen(caneta);
    p.setBrush(cor);
    const qreal base = area.center().y() + altura / 2;
    // The margin leaves room for the slant, which pushes the tops right by 0.12 of the height.
    qreal x = area.right() - altura * 0.15;
    // Right to left, so the last character sits against the right edge.
    for (int i = texto.size() - 1; i >= 0; --i) {
        const QChar c = texto.at(i);
        if (c == QLatin1Char('.')) {
            x -= ponto;
            p.drawEllipse(QPointF(x + ponto / 2, base - esp / 2), esp * 0.6, esp * 0.6);
            continue;
        }
        x -= passo;
        const qreal inclina = altura * 0.12;  // slant of the top over the bottom
        auto pt = [&](qreal fx, qreal fy) {    // fx 0..1 across, fy 0 top .. 1 bottom
            return QPointF(x + fx * largura + (1 - fy) * inclina, base - altura + fy * altura);
        };
        if (c == QLatin1Char('/')) {
            p.drawLine(pt(0.1, 1), pt(0.9, 0));
            continue;
        }
        // An unknown character has mask 0 and still takes up its step, so it appears as a blank.
        const int s = SegmentosDe(c);
        if (s & A) p.drawLine(pt(0.1, 0), pt(0.9, 0));
        if (s & B) p.drawLine(pt(1, 0.06), pt(1, 0.46));
        if (s & C) p.drawLine(pt(1, 0.54), pt(1, 0.94));
        if (s & D) p.drawLine(pt(0.1, 1), pt(0.9, 1));
        if (s & E) p.drawLine(pt(0, 0.54), pt(0, 0.94));
        if (s & F) p.drawLine(pt(0, 0.06), pt(0, 0.46));
        if (s & G) p.drawLine(pt(0.1, 0.5), pt(0.9, 0.5));
    }
    p.restore();
}

} // namespace OnLine
