#pragma once
// Texts packed into runs of holding registers, and the encodings of dates kept in one
// register word (holidays: day in the high byte, month in the low byte).
#include <QByteArray>
#include <QDate>
#include <QList>

namespace Programacao {

// The data bytes of a run of text registers to the text: up to the first byte 255 (an
// erased register), each pair of characters swapped; may hold NUL characters.
QByteArray RegsParaTexto(const QByteArray& bytes);

// A text (single-byte characters) packed into at most maxRegs words: two characters per
// word, the first in the low byte; ends with a NUL (word 0 for an even length, (0, last
// character) for an odd one). A text too long for the run is cut without the end word.
QList<quint16> TextoParaRegs(const QByteArray& texto, int maxRegs);

// Words of a block answer (big-endian, high byte first).
QList<quint16> PalavrasDe(const QByteArray& dados);
QByteArray BytesDe(const QList<quint16>& palavras);

// A holiday word: checked with its date in the given year; a word whose day and month make
// no date is unchecked with 1 January; word 0 (or day 0) is unchecked and keeps the picker.
struct Feriado {
    bool marcado = false;
    bool mudaData = false;  // false: the picker keeps its date
    QDate data;
};
Feriado DecodificaFeriado(quint16 palavra, int ano);
quint16 CodificaFeriado(bool marcado, const QDate& data);

}  // namespace Programacao
