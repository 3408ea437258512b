#pragma once
// Seven-segment digits drawn with lines, so the tiles never depend on an installed font.
#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace OnLine {

// Colour kept as 0x00BBGGRR (the stored colour settings use that order).
QColor CorBGR(int bgr);

// Segment mask of one character (bits a..g = 0..6); 0 for a blank or unknown character.
int SegmentosDe(QChar c);

// Draws `texto` right-aligned in `area`, characters `altura` pixels high, slanted.
// Digits, '-', 'E', 'r', 'd'/'D', 'k' as segments; '.' as a dot and '/' as a stroke.
void DesenhaSeteSegmentos(QPainter& p, const QRectF& area, const QString& texto, qreal altura,
                          const QColor& cor);

} // namespace OnLine
