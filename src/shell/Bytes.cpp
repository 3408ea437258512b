#include "Bytes.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Conversoes.h"
#include "TrataErro.h"

namespace {
const QString kDigitos = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");

quint32 semSinal(const QByteArray& bytes)
{
    const qsizetype n = std::min<qsizetype>(bytes.size(), 4);
    quint32 v = 0;
    for (qsizetype i = 0; i < n; ++i) v = (v << 8) | quint8(bytes[i]);
    return v;
}
}  // namespace

// Four bytes past the signed range (the first 0x80 or more) are an overflow, not a negative
// number: a device's value read as the wrong sign is worse than a failed read.
qint32 GeraValorLong(const QByteArray& bytes)
{
    if (bytes.size() >= 4 && quint8(bytes[0]) >= 0x80)
        throw ErroQuelmar(6, QStringLiteral("Overflow"), QStringLiteral("GeraValorLong"));
    return qint32(semSinal(bytes));
}

double GeraValorDbl(const QByteArray& bytes) { return double(semSinal(bytes)); }

QByteArray ByteDoInteiro(qint32 valor, int parte)
{
    const quint16 v = quint16(valor);
    return QByteArray(1, char(parte == 1 ? v >> 8 : v & 0xFF));
}

QByteArray ByteDoLong(qint32 valor, int n)
{
    const quint32 v = quint32(valor);
    const int desloca = (n >= 1 && n <= 3) ? (4 - n) * 8 : 0;
    return QByteArray(1, char((v >> desloca) & 0xFF));
}

QByteArray HexParaTexto(const QString& hex)
{
    QString t = hex;
    t.remove(QLatin1Char(' '));
    QByteArray r;
    r.reserve(t.size() / 2 + 1);
    const auto hexa = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
    };
    for (qsizetype i = 0; i < t.size(); i += 2) {
        // only hexadecimal digits: a sign or another blank is no number (a pair "-1" is 0)
        const QString par = t.mid(i, 2);
        const bool ok = std::all_of(par.begin(), par.end(), hexa);
        r.append(char(ok ? par.toInt(nullptr, 16) : 0));
    }
    return r;
}

QByteArray HexParaTexto2(const QString& hex) { return HexParaTexto(hex); }

float BytesParaSingle(const QByteArray& bytes)
{
    if (bytes.size() > 4) throw ErroQuelmar(9, QStringLiteral("Subscript out of range"), QStringLiteral("BytesParaSingle"));
    uchar b[4] = {0, 0, 0, 0};
    std::memcpy(b, bytes.constData(), size_t(bytes.size()));
    const quint32 u = qFromLittleEndian<quint32>(b);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

double SingleInvertido(const QByteArray& bytes)
{
    if (bytes.size() < 4)
        throw ErroQuelmar(5, QStringLiteral("Invalid procedure call or argument"), QStringLiteral("SingleInvertido"));
    const uchar b[4] = {uchar(bytes[2]), uchar(bytes[3]), uchar(bytes[0]), uchar(bytes[1])};
    const quint32 u = qFromBigEndian<quint32>(b);
    float f;
    std::memcpy(&f, &u, 4);
    return NumDbl(double(f));
}

QString BitsByte(int valor)
{
    // the binary digits of the absolute value, so -1 reads as 1
    const qint64 a = valor < 0 ? -qint64(valor) : qint64(valor);
    QString bits;
    for (int i = 0; i < 8; ++i) bits += (a >> i) & 1 ? QLatin1Char('1') : QLatin1Char('0');
    return bits;
}

QString ConvertDecToBaseN(double valor, int base)
{
    if (base < 2 || base > 36) return {};
    if (!std::isfinite(valor)) throw ErroQuelmar(6, QStringLiteral("Overflow"), QStringLiteral("ConvertDecToBaseN"));
    double v = std::floor(std::fabs(valor));
    QString r;
    do {
        const double q = std::floor(v / base);
        // The remainder is worked out with one rounding (fma): when it lies in 0..base-1 it is
        // exact and v = base * q + digit holds. Past 2^53 the rounded quotient can miss, and the
        // digits of that value cannot be given: an error, never a crash or wrong digits.
        const double digito = std::fma(-double(base), q, v);
        if (!(digito >= 0 && digito < base))
            throw ErroQuelmar(5, QStringLiteral("Invalid procedure call or argument"), QStringLiteral("ConvertDecToBaseN"));
        r.prepend(kDigitos.at(int(digito)));
        v = q;
    } while (v > 0);
    return r;
}

QString ConvertBaseNToDec(const QString& texto, int base)
{
    if (base < 2 || base > 36) return {};
    const QString origem = QStringLiteral("ConvertBaseNToDec");
    if (texto.isEmpty()) throw ErroQuelmar(5, QStringLiteral("Invalid procedure call or argument"), origem);
    double soma = 0;
    for (QChar c : texto) {
        const qsizetype d = kDigitos.indexOf(c.toUpper());
        if (d < 0 || d >= base) throw ErroQuelmar(5, QStringLiteral("Invalid procedure call or argument"), origem);
        soma = soma * base + double(d);
    }
    return TextoDeNumero(soma);
}

qint16 CodificaBCD(int valor)
{
    if (valor < 0) return 0;
    bool ok = false;
    const int v = QString::number(valor).toInt(&ok, 16);
    return ok && v <= 32767 ? qint16(v) : 0;
}
