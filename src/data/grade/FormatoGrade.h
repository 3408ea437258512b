#pragma once
// Field values as the grid tools write them, progress of the long tools, and walking the
// rows the grid shows.
#include "data/edicao/GradeDados.h"

#include <QString>
#include <QVariant>
#include <memory>

// Export text: "." as decimal point (an exact numeric: the user's separator), dates day
// first, Booleans "Sim"/"Não", Null empty, texts whole (a long text: its first 30
// characters, line breaks as blanks).
QString TextoExportacao(const QVariant& valor, TipoCampo tipo);
// The decimal separator of an exported number: the user's for an exact numeric, else ".".
QChar SeparadorExportacao(TipoCampo tipo);
// A field of a comma-separated line: always in double quotes, quotes inside doubled.
QString CampoCsv(const QString& texto);
// Listing text: regional decimal separator; a long text cut to 30 characters on one line.
QString TextoListagem(const QVariant& valor, TipoCampo tipo);
// "#,###,##0" and "#,###,##0.00" with the regional separators.
QString FormataMilhares(double valor, int casas);

// A cell value under a column's display format, written with the regional separators
// (QLocale's default) and never cut: numbers as "#.##0,00" (Brazilian notation: "."
// groups thousands, "," marks decimals; "#,##0.00" in the Windows notation means the
// same) or "0"; instants as "dd/mm/yy hh:mm:ss"; "Booleano": "Sim" when true, blank when
// false; empty: the value in general form. Null shows blank.
QString FormataExibicao(const QVariant& valor, const QString& formato);

namespace nativo {
class Leitura;
}

// Progress of a long tool: the percentage shown and the user's cancel.
class Progresso
{
public:
    virtual ~Progresso() = default;
    virtual void defineProgresso(int percentual) = 0;
    virtual bool cancelado() const = 0;
};

// Visits every row the grid shows (the window's filter and order), from the first, until
// porLinha returns false; the current row is put back afterwards. Returns the rows visited.
qint64 PercorreLinhas(Recordset& rs, const std::function<bool(qint64 linha)>& porLinha);

// A paged grid's rows (a register query's millions) read once, forward, straight from the
// engine in the order the grid shows them, the recordset keeping its place and its pages:
// leitura is made ready for proxima(). Null where the grid's rows must be walked on the grid
// (held in memory, or filtered on them) or the read could not start.
std::unique_ptr<nativo::Leitura> LeituraDiretaDasLinhas(const Recordset& rs);
