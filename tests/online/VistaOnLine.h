#pragma once
// The on-line window's parts as the operator meets them, found by their names: the tabs,
// the pages, the equipment box, the check boxes, the wave pictures, the value labels and the
// digital-input figures.
#include "QuadroGrafico.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QWidget>

namespace VistaOnLine {

inline QTabBar* abas(const QWidget& j) { return j.findChild<QTabBar*>(QStringLiteral("TabStrip1")); }
inline QStackedWidget* paginas(const QWidget& j) { return j.findChild<QStackedWidget*>(QStringLiteral("paginas")); }
inline QComboBox* cbEquip(const QWidget& j) { return j.findChild<QComboBox*>(QStringLiteral("cbEquip")); }
inline QCheckBox* ckComm(const QWidget& j) { return j.findChild<QCheckBox*>(QStringLiteral("ckComm")); }
inline QCheckBox* ckSalvar(const QWidget& j) { return j.findChild<QCheckBox*>(QStringLiteral("ckSalvar")); }
// The grid of page k (0..6): the page itself or the grid on it.
inline QTableView* grade(const QWidget& j, int k)
{
    QWidget* p = paginas(j)->widget(k);
    if (auto* v = qobject_cast<QTableView*>(p))
        return v;
    return p ? p->findChild<QTableView*>() : nullptr;
}
inline QCheckBox* ckPulsosSalvar(const QWidget& j) { return j.findChild<QCheckBox*>(QStringLiteral("ckPulsosSalvar")); }
// The text of a digital-input figure: 1 volume and 2 flow of input 1, 3 and 4 of input 2.
inline QString entrada(const QWidget& j, int k)
{
    const auto* l = j.findChild<QLabel*>(QStringLiteral("cpLeitura(%1)").arg(k + 4));
    return l ? l->text() : QString();
}
// The picture of wave chart n (1..6).
inline QuadroGrafico* quadro(const QWidget& j, int n)
{
    return j.findChild<QuadroGrafico*>(QStringLiteral("GR%1").arg(n));
}
// The text of the value label of that name; empty when there is none.
inline QString rotulo(const QWidget& j, const QString& nome)
{
    const auto* l = j.findChild<QLabel*>(QStringLiteral("CpME_") + nome);
    return l ? l->text() : QString();
}

}  // namespace VistaOnLine
