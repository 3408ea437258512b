#pragma once
// Byte strings (device frames, register values): QByteArray, one byte per element,
// multi-byte integers big-endian.
#include <QByteArray>
#include <QString>

// Big-endian value of the first min(size, 4) bytes; four bytes with the top bit set do not
// fit and fail with an overflow (ErroQuelmar 6, "GeraValorLong").
qint32 GeraValorLong(const QByteArray& bytes);
// The same, unsigned: 0 to 4294967295.
double GeraValorDbl(const QByteArray& bytes);
// Of the value's low 16 bits: the high byte when parte is 1, else the low byte.
QByteArray ByteDoInteiro(qint32 valor, int parte);
// Byte n (1..3) counted from the most significant; any other n the least significant.
QByteArray ByteDoLong(qint32 valor, int n);
// Blanks removed, each pair of hex digits one byte (a pair that is not hex gives 0; an odd
// last digit is a one-digit value).
QByteArray HexParaTexto(const QString& hex);
QByteArray HexParaTexto2(const QString& hex);
// IEEE-754 single, little-endian, missing bytes 0. Throws ErroQuelmar for more than 4 bytes.
float BytesParaSingle(const QByteArray& bytes);
// b1 b2 b3 b4 read as a single whose bytes from the most significant are b3 b4 b1 b2 (two
// big-endian registers, low register first). Throws ErroQuelmar for fewer than 4 bytes.
double SingleInvertido(const QByteArray& bytes);
// The low 8 bits of the absolute value as "0"/"1", least significant first.
QString BitsByte(int valor);
// Digits of the absolute (whole) value in base 2..36; "" for another base. Throws
// ErroQuelmar (source "ConvertDecToBaseN") for a value that is not finite or too large for
// its digits to be worked out in that base.
QString ConvertDecToBaseN(double valor, int base);
// The decimal value (as regional text) of digits in base 2..36, lower-case letters read as
// capitals; "" for another base. Throws ErroQuelmar (source "ConvertBaseNToDec") for an
// empty text or a character that is not a digit of the base.
QString ConvertBaseNToDec(const QString& texto, int base);
// Packed decimal: 45 gives 0x45 (69); 0 when the result does not fit 16 bits or the value
// is negative.
qint16 CodificaBCD(int valor);
