#pragma once
// The grid tools, the record search and printing as the main window runs them on its
// active data window. Each tool keeps the window's record-move handler quiet (vgPriVez)
// while it walks or reorders the rows, keeps the record actions off (situation 5) while
// its progress window is up, and shows the window's fields on the current row afterwards.
#include "FerramentasGrade.h"
#include "ImprimeFormAtivo.h"
#include "data/edicao/ContratoFormFilho.h"

class QPoint;
class QWidget;

// The window's grid as the grid tools see it; null when the window shows no data grid.
GradeDados* GradeDaJanela(ContratoFormFilho& j);

// False when the window has no data grid (nothing done).
bool OrdenaColuna(ContratoFormFilho& j);
bool OcultaColunas(ContratoFormFilho& j);
bool TotalizaColuna(ContratoFormFilho& j);
bool ExportaTxt(ContratoFormFilho& j);
// The search dialog, modal over dono; the window takes the focus when it closes.
bool Pesquisa(ContratoFormFilho& j, QWidget* dono);
// What the print command needs of the window, by its kind.
JanelaImpressao ImpressaoDaJanela(ContratoFormFilho& j);
ResultadoImpressao ImprimeFormAtivo(ContratoFormFilho& j);

// The main window's grid pop-up menu (set by the main window while it exists).
void DefineMenuPropGrade(MenuPropGrade* menu);
MenuPropGrade* MenuPropGradePrincipal();
// A mouse-up on the grid of a data window: pops the main window's menu up when the
// window is the active one. False when no menu is shown.
bool MenuGrid(ContratoFormFilho& j, int botao, bool ordenacao, const QPoint& pos);
bool MenuGrade(ContratoFormFilho& j, int botao, const QPoint& pos);
