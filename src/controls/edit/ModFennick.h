#pragma once
// State shared by every gMask of the process and the library's small helpers.
#include "FennickExport.h"

#include <QDate>
#include <QString>
#include <QVariant>

class gMask;

namespace modFennick {

// Separators and date order of the regional settings, read when a control is created.
struct FENNICK_EXPORT Regional {
    QString sepDecimal = QStringLiteral(",");
    QString sepGrupo = QStringLiteral(".");
    bool diaPrimeiro = true; // short dates read day first (25/12/98)
};

// Reads the current regional settings (QLocale's default) into the module values.
FENNICK_EXPORT void LeRegional();
FENNICK_EXPORT const Regional& regional();
// Sets the module values directly (hosts and tests that pin the settings).
FENNICK_EXPORT void DefineRegional(const Regional& r);

// Two no-break spaces, "-", two no-break spaces: joins the columns of a list entry.
FENNICK_EXPORT QString SepLista();

// Process-wide state of the pop-ups.
FENNICK_EXPORT gMask* controleDono();
FENNICK_EXPORT void defineControleDono(gMask* c);
FENNICK_EXPORT bool& popupAberto();
FENNICK_EXPORT bool& atualizandoGrupo();
FENNICK_EXPORT bool& calculadoraCarregada();

// Field name made safe for SQL text: bracketed where it holds a blank, "~", "-" or "/".
FENNICK_EXPORT QString NomeCampoSQL(const QString& nome);
// The part of resto before the delimiter; resto keeps what follows it.
FENNICK_EXPORT QString PegaToken(QString& resto, const QString& delimitador);

// Number of a text typed with either separator (grouping dropped, decimal separator read
// as the point, then the leading number). Reads the library's regional settings.
FENNICK_EXPORT double LeNumero(const QString& texto);
// 16-bit 0 for an empty text, the double of LeNumero otherwise.
FENNICK_EXPORT QVariant ValorNumerico(const QString& texto);
// Date of a text in the regional date order; invalid QDateTime when blank or not a date.
FENNICK_EXPORT QDateTime TextoParaData(const QString& texto);
// A letter date mask ("dd/mm/yyyy", "hh:mm", "dd/mmm/yy") applied to a text: the text read
// as a date and written in that form; a text that is not a date comes back unchanged.
FENNICK_EXPORT QString FormataData(const QString& texto, const QString& formato);
FENNICK_EXPORT QString FormataData(const QDateTime& data, const QString& formato);
// A double written in plain decimal notation (never with an exponent), with the
// regional decimal separator and no grouping.
FENNICK_EXPORT QString NumeroTexto(double v);

} // namespace modFennick
