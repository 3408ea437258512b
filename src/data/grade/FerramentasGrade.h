#pragma once
// The grid pop-up menu and its tools on a data window: hide the selected columns, total a
// numeric column, export the grid to a text file, the filter test and the mouse wheel.
#include "FormatoGrade.h"

#include <QMenu>
#include <QString>

class QAction;
class QIODevice;
class QWidget;

// The main window's grid pop-up "PropGrades", items in their order.
class MenuPropGrade : public QMenu
{
    Q_OBJECT
public:
    explicit MenuPropGrade(QWidget* pai = nullptr);
    QAction* M_Grd_OrdCol;
    QAction* M_Grd_ApgCol;
    QAction* M_Grd_Constroi;
    QAction* M_Grd_Tot;
    QAction* M_Exp_Txt;
};

struct EstadoMenuGrade {
    bool mostra = false;
    bool ordenar = false;
    bool ocultar = false;
    bool remontar = false;
    bool totalizar = false;
    bool exportar = false;
    bool operator==(const EstadoMenuGrade&) const = default;
};

// Selected columns as the grid reports them (SelEndCol + 1 - SelStartCol; 0 when none).
int ColunasSelecionadas(const GradeDados& g);
int ColunasVisiveis(const GradeDados& g);

// Registry windows: button 1 or 2; shown for a selection or the right button.
EstadoMenuGrade CalculaMenuGrid(int selecionadas, int visiveis, int colunas, bool temRegistros, int botao,
                                bool ordenacao);
// Query windows: right button only; sorting keeps the state it had.
EstadoMenuGrade CalculaMenuGrade(int selecionadas, int visiveis, int colunas, bool temRegistros, int botao,
                                 bool ordenarAntes);

// Set the menu's items and pop it up at pos; false when no menu is shown.
bool MenuGrid(GradeDados& g, MenuPropGrade& menu, int botao, bool ordenacao, const QPoint& pos);
bool MenuGrade(GradeDados& g, MenuPropGrade& menu, int botao, const QPoint& pos);

void OcultaColunas(GradeDados& g);
bool TemFiltro(GradeDados& g);

// Total of the one selected numeric column over the rows the window shows.
struct ResultadoTotal {
    bool feito = false;  // false: refused, cancelled or failed
    // The engine failed to read the rows part way: no total (erro tells why).
    bool falhou = false;
    QString erro;
    QString campo;
    double total = 0;
};
ResultadoTotal TotalizaColuna(GradeDados& g, QWidget* janela, const QString& titulo = {});
// The same walk without any window, for callers that have their own progress.
ResultadoTotal SomaColuna(GradeDados& g, Progresso* progresso);

// Export: the visible columns from the first selected one to the last column, a header
// of captions, one line per row, each field quoted; CR LF line ends; cp1252.
QList<int> ColunasExportadas(const GradeDados& g);
struct ResultadoExportacao {
    qint64 gravados = 0;
    bool cancelado = false;
    bool falhou = false;  // the file could not be written in full
};
ResultadoExportacao GravaTxt(GradeDados& g, QIODevice& saida, Progresso* progresso);

// Asks the file in the save dialog, confirms overwriting, writes with the progress window
// and reports. vgNomeTxt is the window's last file.
ResultadoExportacao ExportaTxt(GradeDados& g, QString& vgNomeTxt, QWidget* janela, const QString& titulo = {});

// Mouse wheel: rows to scroll for a wheel delta (positive scrolls down, toward the end).
int LinhasRoda(int delta);
// Makes the wheel over controle scroll the grid by 3 rows per notch.
void InstalaRodaMouse(QWidget* controle, GradeDados* g);
void RemoveRodaMouse(QWidget* controle);
