#pragma once
// A chart screen as the operator meets it: the picture box of chart i (by its name) and
// the period shown for the chart on view, read back from the date and time boxes.
#include "QuadroGrafico.h"
#include "TelaGrafico.h"

#include <QApplication>
#include <QDateEdit>
#include <QDateTime>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

inline QuadroGrafico* QuadroDe(const TelaGrafico& t, int i)
{
    return t.findChild<QuadroGrafico*>(QStringLiteral("Graf%1").arg(i));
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
