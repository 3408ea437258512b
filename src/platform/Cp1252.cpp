/*
 * Converts between cp1252 bytes and UTF-16 one character at a time. The string functions loop over
 * the single-character ones, and both directions share one table for 0x80..0x9F, so a byte decoded
 * and encoded again comes back unchanged.
 */
#include "Cp1252.h"

namespace {
// 0x80..0x9F; the undefined positions keep their own value.
constexpr char16_t kAltos[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
}  // namespace

QChar CaractereCp1252(unsigned char b)
{
    if (b >= 0x80 && b <= 0x9F) return QChar(kAltos[b - 0x80]);
    return QChar(char16_t(b));
}

int CodigoCp1252(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
    // Searching the table gives the byte back: U+20AC sits at index 0 and yields 0x80, while
    // U+0080 is in no entry and yields -1.
    for (int i = 0; i < 32; ++i)
        if (kAltos[i] == u) return 0x80 + i;
    return -1;
}

QString DeCp1252(const QByteArray& bytes)
{
    QString s;
    s.resize(bytes.size());
    QChar* d = s.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) d[i] = CaractereCp1252(static_cast<unsigned char>(bytes[i]));
    return s;
}

QByteArray ParaCp1252(const QString& texto)
{
    QByteArray b;
    b.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        // A surrogate pair is one character outside the code page: one "?".
        if (c.isHighSurrogate() && i + 1 < texto.size() && texto[i + 1].isLowSurrogate()) ++i;
        const int code = CodigoCp1252(c);
        b.append(code < 0 ? '?' : char(code));
    }
    return b;
}
