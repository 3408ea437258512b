/*
 * Draws each sign as dark shapes on a transparent square, with coordinates given as fractions of
 * its side. Icone renders a sign at one and at two device pixels per pixel, and PoeIcone sets the
 * result on a button.
 */
#include "IconesGrafico.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

namespace IconesGrafico {

namespace {

// The base stands at x0 and the tip at x1, so an x1 smaller than x0 makes the triangle point left.
QPainterPath Triangulo(qreal x0, qreal x1, qreal meio, qreal alto, qreal baixo)
{
    QPainterPath p;
    p.moveTo(x0, alto);
    p.lineTo(x1, meio);
    p.lineTo(x0, baixo);
    p.closeSubpath();
    return p;
}

QPixmap Desenha(Sinal s, int lado, qreal escala)
{
    QPixmap px(int(lado * escala), int(lado * escala));
    // With the ratio set the painter works in logical units: at scale 2 the pixmap has 32 pixels
    // but is still 16 units wide, so the same fractions fit.
    px.setDevicePixelRatio(escala);
    px.fill(Qt::transparent);
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x20, 0x20));
    const qreal L = lado;
    const qreal m = L / 2, a = L * 0.2, b = L * 0.8;
    switch (s) {
    case Sinal::Direita:
        p.drawPath(Triangulo(L * 0.28, L * 0.78, m, a, b));
        break;
    case Sinal::Esquerda:
        p.drawPath(Triangulo(L * 0.72, L * 0.22, m, a, b));
        break;
    case Sinal::PrimeiroRegistro:
        p.drawRect(QRectF(L * 0.18, a, L * 0.1, b - a));
        p.drawPath(Triangulo(L * 0.8, L * 0.32, m, a, b));
        break;
    case Sinal::UltimoRegistro:
        p.drawRect(QRectF(L * 0.72, a, L * 0.1, b - a));
        p.drawPath(Triangulo(L * 0.2, L * 0.68, m, a, b));
        break;
    case Sinal::Comutar: {
        QPen pena(QColor(0x20, 0x20, 0x20), L * 0.09);
        pena.setCapStyle(Qt::FlatCap);
        p.setPen(pena);
        p.drawLine(QPointF(L * 0.22, L * 0.35), QPointF(L * 0.7, L * 0.35));
        p.drawLine(QPointF(L * 0.3, L * 0.65), QPointF(L * 0.78, L * 0.65));
        // The pen goes off again, or the outline would thicken the arrow heads.
        p.setPen(Qt::NoPen);
        p.drawPath(Triangulo(L * 0.66, L * 0.9, L * 0.35, L * 0.22, L * 0.48));
        p.drawPath(Triangulo(L * 0.34, L * 0.1, L * 0.65, L * 0.52, L * 0.78));
        break;
    }
    }
    return px;
}

}  // namespace

QIcon Icone(Sinal s)
{
    QIcon i;
    i.addPixmap(Desenha(s, 16, 1));
    i.addPixmap(Desenha(s, 16, 2));
    return i;
}

void PoeIcone(QToolButton* b, Sinal s)
{
    b->setIcon(Icone(s));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

}  // namespace IconesGrafico
