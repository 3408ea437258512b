#pragma once
// Small helpers that several sources of the programming library share.
#include <QByteArray>
#include <QLatin1String>
#include <QString>
#include <QStringList>

#include "Textos.h"

namespace Programacao {

// The name of element i of a control array: "base(i)".
inline QString N(const char* base, int i) { return QStringLiteral("%1(%2)").arg(QLatin1String(base)).arg(i); }

// The items of a numbered text that names several controls or choices, in their order
// ("a|b|c"), in the current language.
inline QStringList ItensTexto(int numero) { return TextoRes(numero).split(QLatin1Char('|')); }

// True for the families 2, 3 and 4.
inline bool Familia234(int f) { return f == 2 || f == 3 || f == 4; }

// Register n (from 1) of a reply's data bytes, high byte first.
inline quint16 Palavra(const QByteArray& d, int n)
{
    return quint16((quint8(d.at(2 * n - 2)) << 8) | quint8(d.at(2 * n - 1)));
}

}  // namespace Programacao
