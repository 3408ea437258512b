#pragma once
// The mask language of gMask: compilation into a template, date masks, the routines that
// take literal characters out of a text and put them back, and the formatting of whole
// texts and values. Nothing here needs a control.
#include "FennickExport.h"

#include <QString>
#include <QVariant>

enum class TipoDeCampo { Character = 0, Numeric = 1, Date = 2, Spinner = 3, Memo = 4, Boolean = 5, Option = 6 };

struct FENNICK_EXPORT MascaraCompilada {
    QString modelo;          // one placeholder or literal per text position
    bool maiusculas = false; // "@!"
    bool minusculas = false; // "@a"
    bool soLetras = false;   // "@A"
    int digInteiros = 0;     // Numeric/Spinner: digits before the decimal separator (0 = free)
    int digDecimais = 0;
    bool agrupa = false;     // integer part shown with grouping separators
    int maxLength = -1;      // the length the box takes from the mask; -1 leaves it as it is
};

namespace Mascara {

FENNICK_EXPORT bool numerico(TipoDeCampo t);
FENNICK_EXPORT const QString& literais(); // the fifteen literal characters
// Compiles mask and type; a lookup list (listFields not empty) clears the mask.
FENNICK_EXPORT MascaraCompilada Compila(const QString& mask, TipoDeCampo tipo, const QString& listFields = {});
FENNICK_EXPORT QString MascaraData(const QString& modelo);
FENNICK_EXPORT QString Strip(const QString& texto, int inicio, const QString& modelo, TipoDeCampo tipo);
FENNICK_EXPORT QString Insert(const QString& texto, int inicio, const QString& modelo);
// Whether c may be typed at a position whose placeholder is p; returns the character to
// store (case converted, "," and "." turned into the decimal separator) or a null QChar.
FENNICK_EXPORT QChar Aceita(QChar p, QChar c, const MascaraCompilada& m, TipoDeCampo tipo);

// A number in the form of the mask: integer part grouped when asked, decimals rounded to
// the mask's count. Never changes the value's magnitude: a number with more integer digits
// than the mask holds gives the overflow marker.
FENNICK_EXPORT QString FormataNumero(const QString& s, const MascaraCompilada& m);
FENNICK_EXPORT QString MarcaEstouro(const MascaraCompilada& m);
FENNICK_EXPORT bool Estourou(const QString& texto);
// Count of integer digits in a number text (sign and grouping not counted).
FENNICK_EXPORT int DigitosInteiros(const QString& texto);

} // namespace Mascara

// The conversions the grid uses for whole columns; none of them touches a control.
// FormatText: a text shaped by a mask and type (stuffChar pads Character masks).
FENNICK_EXPORT QString FormatText(const QString& St, const QString& mask, TipoDeCampo tipo,
                                  const QString& stuffChar = {}, const QString& listFields = {});
// FieldValue: text to typed value.
FENNICK_EXPORT QVariant FieldValue(const QString& St, TipoDeCampo Tp, const QString& MA, const QString& LstCp);
// FormatField: typed value to shown text.
FENNICK_EXPORT QString FormatField(const QVariant& New_Value, const QString& MA, TipoDeCampo Tp, const QString& LstCp);
namespace Fennick {
// A value written as text the way the control writes it (numbers without exponent).
// Internal to the library.
QString TextoDoValor(const QVariant& v);
// A number handed over as text in the "." form ("12.5", "-0.25", "1.5E-3": the way a
// database or a double's own text writes it) while the regional decimal separator is
// another: the same number written with the regional separator, so that formatting never
// reads the point as grouping and changes the magnitude. A text already in the regional
// form, grouping included ("1.234", "1.234,5"), and any other text come back unchanged.
QString NumeroNaFormaRegional(const QString& texto);
} // namespace Fennick
