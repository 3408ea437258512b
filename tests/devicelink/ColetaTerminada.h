#pragma once
// The end of a collection run as the user sees it in the collection window.
#include "Textos.h"
#include "frmColeta.h"

#include <QLabel>
#include <QPushButton>

// The start button back, the status line ready for the next run and the status panel
// saying that the collection ended.
inline bool ColetaTerminada(frmColeta* f)
{
    return f->botColetar()->isVisible() && !f->estado().coletando() && f->lbStatus()->text() == TextoRes(20109)
           && f->Painel(PainelLink::Stat).startsWith(TextoRes(20110));
}
