#pragma once
// The mouse on a chart's picture: a point in the picture's twips turned into pixels, and
// the press, move and release events sent to it as the left button makes them.
#include <QApplication>
#include <QMouseEvent>
#include <QPoint>
#include <QWidget>
#include <cmath>

inline QPoint emPixels(QWidget* w, double xTw, double yTw)
{
    const double t = 1440.0 / (w->logicalDpiX() > 0 ? w->logicalDpiX() : 96);
    return QPoint(int(std::lround(xTw / t)), int(std::lround(yTw / t)));
}

inline void mouse(QWidget* w, QEvent::Type tipo, const QPoint& p, Qt::MouseButtons botoes)
{
    const Qt::MouseButton botao = tipo == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(tipo, QPointF(p), w->mapToGlobal(QPointF(p)), botao, botoes, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
