#pragma once
// The calendar or lookup list a gMask has open, found as the user meets it: the
// application's open pop-up window; nullptr when no such pop-up is open.
#include "frmCalend.h"

#include <QApplication>

inline frmCalend* PopupAberto()
{
    return qobject_cast<frmCalend*>(QApplication::activePopupWidget());
}
