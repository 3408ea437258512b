#pragma once
// The grid of a data window as the grid tools see it: its columns, its column and row
// selection, scrolling, and the window's recordset (rData). GradeTabela implements it
// over a QTableView.
#include "Recordset.h"

#include <QList>
#include <QString>

// Kinds of field the tools tell apart (formatting, totals, search operators).
enum class TipoCampo {
    Texto,       // variable-length text
    TextoFixo,   // fixed-length text (blank-padded)
    TextoLongo,  // memo / text blob
    Inteiro,
    Decimal,     // exact numeric with scale
    Real,        // floating point
    Data,
    Hora,
    DataHora,
    Booleano,
    Binario,
    Outro,
};

bool CampoNumerico(TipoCampo t);  // every kind of number, binaries excluded
bool CampoTexto(TipoCampo t);     // texts a "contains" search makes sense on
// The kind of a field from what the driver reports (tamanho: defined size, 0 unknown).
TipoCampo TipoDoCampo(QMetaType tipo, int tamanho = 0);

struct ColunaGrade {
    QString campo;        // DataField
    QString titulo;       // Caption
    bool visivel = true;  // Visible
    int largura = 0;      // Width, pixels
    TipoCampo tipo = TipoCampo::Texto;
    int tamanho = 0;      // defined size of a text field, 0 unknown
    int alinhamento = 0;  // 0 left, 1 right, 2 centre, 3 general
    // Display format in the Brazilian notation ("#.##0,000", "dd/mm/yy hh:mm:ss");
    // empty: the value as the field's kind shows it.
    QString formato;
};

class GradeDados
{
public:
    virtual ~GradeDados() = default;

    virtual int ContaColunas() const = 0;
    virtual ColunaGrade Coluna(int indice) const = 0;
    virtual void DefineVisivel(int indice, bool visivel) = 0;
    virtual void DefineTitulo(int indice, const QString& titulo) = 0;
    virtual void DefineLargura(int indice, int largura) = 0;  // pixels

    // Selected columns, -1 when none is selected.
    virtual int SelStartCol() const = 0;
    virtual int SelEndCol() const = 0;
    virtual void DefineSelecaoColunas(int inicio, int fim) = 0;
    // Whole rows the user selected, in the order of selection.
    virtual QList<Recordset::Bookmark> SelBookmarks() const = 0;

    virtual void Scroll(int colunas, int linhas) = 0;

    // The window's recordset; null while it has none.
    virtual Recordset* Dados() = 0;
    // The recordset was reopened or re-sorted: show its rows again from the current row.
    virtual void Religa() = 0;
    // The current row of the recordset moved: bring it into view.
    virtual void MostraAtual() = 0;
    // The window wrote or re-read the current row of the recordset: show its values again.
    virtual void RepintaAtual() = 0;
};
