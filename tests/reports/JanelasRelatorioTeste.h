#pragma once
// Shared by the report menu tests: the report dialog on screen and the previews the main
// window holds.
#include "Principal.h"
#include "frmCRPreview.h"
#include "frmRelatorio.h"

#include <QApplication>
#include <QList>
#include <QMdiArea>
#include <QMdiSubWindow>

inline frmRelatorio* DialogoRelatorioAberto()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<frmRelatorio*>(w); f && f->isVisible())
            return f;
    return nullptr;
}

inline QList<frmCRPreview*> PreviewsAbertos(const Principal& principal)
{
    QList<frmCRPreview*> l;
    for (QMdiSubWindow* s : principal.areaMdi()->subWindowList())
        if (auto* p = qobject_cast<frmCRPreview*>(s->widget()))
            l << p;
    return l;
}
