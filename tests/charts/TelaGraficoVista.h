#pragma once
// A chart screen as the operator meets it: the picture box of chart i (by its name), the
// plot's frame on it, and the period shown for the chart on view, read back from the
// date and time boxes.
#include "DesenhoGravado.h"
#include "QuadroGrafico.h"
#include "TelaGrafico.h"

#include <QApplication>
#include <QDateEdit>
#include <QDateTime>
#include <QLineEdit>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

inline QuadroGrafico* QuadroDe(const TelaGrafico& t, int i)
{
    return t.findChild<QuadroGrafico*>(QStringLiteral("Graf%1").arg(i));
}

// The plot's frame as the picture shows it, in the picture's twips.
inline Moldura MolduraNaTela(QuadroGrafico& q)
{
    const auto m = MolduraNaFigura(q.grab().toImage(), 1440.0 / (q.logicalDpiX() > 0 ? q.logicalDpiX() : 96));
    if (!m) {
        ADD_FAILURE() << "no frame on the picture";
        return {};
    }
    return *m;
}

// The step between the points of chart i: the frame's width shared by its points.
inline double PassoNaTela(TelaGrafico& t, int i)
{
    const Moldura m = MolduraNaTela(*QuadroDe(t, i));
    return (m.direita - m.esquerda + 1) / t.grafico(i).qPontos();
}

// The current chart as the screen saves it.
inline QImage FiguraSalva(TelaGrafico& t)
{
    QTemporaryDir dir;
    const QString bmp = dir.filePath(QStringLiteral("grafico.bmp"));
    QImage lida;
    if (!t.SalvaFigura(bmp) || !lida.load(bmp, "BMP"))
        ADD_FAILURE() << "the chart was not saved";
    return lida.convertToFormat(QImage::Format_RGB32);
}

// A click on the tab of chart i, and the events it leads to.
inline void ClicaAba(TelaGrafico& t, int i)
{
    QTest::mouseClick(t.TabStrip1, Qt::LeftButton, {}, t.TabStrip1->tabRect(i - 1).center());
    QApplication::processEvents();
}

inline QDateTime inicioNaTela(const TelaGrafico& t)
{
    return QDateTime(t.DTPick[0]->date(), QTime::fromString(t.EdBox3->text(), QStringLiteral("HH:mm:ss")));
}

inline QDateTime fimNaTela(const TelaGrafico& t)
{
    return QDateTime(t.DTPick[1]->date(), QTime::fromString(t.EdBox4->text(), QStringLiteral("HH:mm:ss")));
}
