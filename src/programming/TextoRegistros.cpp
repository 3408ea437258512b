/*
 * Converts register bytes and words to and from texts, word lists and holiday dates; the functions
 * share no state, and the two text routines undo each other's byte swap.
 */
#include "TextoRegistros.h"

namespace Programacao {

QByteArray RegsParaTexto(const QByteArray& bytes)
{
    const int fim = bytes.indexOf(char(0xFF));
    QByteArray t = fim < 0 ? bytes : bytes.left(fim);
    // An odd last byte has no partner and stays in place.
    for (int i = 0; i + 1 < t.size(); i += 2)
        std::swap(t[i], t[i + 1]);
    return t;
}

QList<quint16> TextoParaRegs(const QByteArray& texto, int maxRegs)
{
    QByteArray b;
    int i = 0;
    for (; i + 1 < texto.size(); i += 2)
        b.append(texto.at(i + 1)).append(texto.at(i));
    // "ABC" gives 0x4241 and 0x0043; "AB" gives 0x4241 and 0x0000.
    if (i < texto.size())
        b.append('\0').append(texto.at(i));
    else
        b.append('\0').append('\0');
    QList<quint16> r;
    for (int j = 0; j < maxRegs && 2 * j + 1 < b.size(); ++j)
        r << quint16((quint8(b.at(2 * j)) << 8) | quint8(b.at(2 * j + 1)));
    return r;
}

QList<quint16> PalavrasDe(const QByteArray& d)
{
    QList<quint16> r;
    for (int i = 0; i + 1 < d.size(); i += 2)
        r << quint16((quint8(d.at(i)) << 8) | quint8(d.at(i + 1)));
    return r;
}

QByteArray BytesDe(const QList<quint16>& ps)
{
    QByteArray b;
    for (quint16 p : ps)
        b.append(char(p >> 8)).append(char(p & 0xFF));
    return b;
}

Feriado DecodificaFeriado(quint16 w, int ano)
{
    Feriado f;
    const int dia = w >> 8, mes = w & 0xFF;
    if (w == 0 || dia == 0)
        return f;
    f.mudaData = true;
    // 0x1D02 is 29 February: checked for 2024, but for 2023 it falls to the unchecked 1 January.
    const QDate d(ano, mes, dia);
    if (d.isValid()) {
        f.marcado = true;
        f.data = d;
    } else {
        f.data = QDate(ano, 1, 1);
    }
    return f;
}

quint16 CodificaFeriado(bool marcado, const QDate& d)
{
    if (!marcado || !d.isValid())
        return 0;
    // 25 December gives 25 * 256 + 12 = 6412, or 0x190C.
    return quint16(d.day() * 256 + d.month());
}

}  // namespace Programacao
