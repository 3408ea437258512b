#pragma once
// The value rules of gGrid that need no widget: the filter text, the text of an action
// column's binary field, and what an empty cell becomes for the host.
#include "FonteLinhas.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

namespace Tarrow {

// "field op literal [AND field op literal ...]" with op one of = <> < <= > >=; a literal
// is a number, a bare word or a text between apostrophes ('' inside stands for one).
// The result is evaluated as typed comparisons over the rows, never as SQL.
// Throws ErroGrade for text it cannot read.
TARROW_EXPORT QList<Condicao> CompilaFiltro(const QString& texto);
// Checks the fields against the source and types each value after its field (numbers,
// dates, Booleans, texts). Throws ErroGrade for a field the source does not have or a
// value that does not fit its field.
TARROW_EXPORT QList<Condicao> TipaFiltro(const QList<Condicao>& condicoes, const FonteLinhas& fonte);

// The text shown by an action column from its binary field: "" for a field of one byte or
// less; "lt\0\0" + L (32-bit little-endian) + L skipped bytes + text up to a 0 byte (at most
// 255 bytes); otherwise a count byte n and n bytes. A length that runs past the data
// (malformed field) gives "".
TARROW_EXPORT QString TextoBinario(const QByteArray& dados);

// What a Null taken from a cell becomes for the host, by column kind. acao: 0 write, 1 add;
// temCampo: the column's FieldColumn (write) or BoundColumn (add) is set.
TARROW_EXPORT QVariant SubstituiNulo(int dataType, bool temCampo);

} // namespace Tarrow
