#pragma once
// Text, number and date helpers shared by the program and the edit-control library.
//
// The general value type is QVariant:
//   empty    -> an invalid QVariant (QVariant())
//   null     -> a valid QVariant whose isNull() is true (QVariant::fromValue(nullptr), or a
//               database NULL as QSqlQuery returns it)
//   numbers  -> int, qint16, qint64, uint, float, double (currency as double)
//   Boolean  -> bool (True counts as -1 where a number is needed)
//   date     -> QDateTime, QDate or QTime (as a number: days since 30/12/1899)
//   text     -> QString (a QByteArray counts as cp1252 text)
// One-dimensional arrays are QVariantList, with lower bound 0; an empty list is an array
// that has not been sized.
//
// "Regional" reading and writing follow the default QLocale (decimal and grouping
// separators); vgSepDecimal is the separator the shell found at start-up.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

// Kinds of the general value.
bool EhVazio(const QVariant& v);  // empty
bool EhNulo(const QVariant& v);   // null
bool EhTexto(const QVariant& v);
bool EhData(const QVariant& v);
QVariant Nulo();

// The numeric test: numbers, Booleans, empty, and texts the regional settings read as a
// number (blanks, sign, digits, separators, exponent) or "&H"/"&O" followed by digits.
bool EhNumerico(const QVariant& v);
// The value of a numeric value (see EhNumerico); nullopt when it is not numeric.
std::optional<double> ValorNumerico(const QVariant& v);
// A text read with the regional separators; nullopt when it is not a number.
std::optional<double> LeTextoRegional(const QString& texto);
// Val: blanks skipped, "." as the only decimal point, optional exponent, "&H"/"&O"; stops
// at the first character that cannot continue the number; 0 when nothing was read.
double Val(const QString& texto);

// A value as text, as the regional settings write it (numbers with up to 15 significant
// digits and no grouping; null gives "").
QString TextoDe(const QVariant& v);
// A double as Windows writes it, with the given decimal separator (default: regional).
QString TextoDeNumero(double d, QChar separador = QChar());
// Days since 30/12/1899 with the time as the fraction.
double DataParaNumero(const QDateTime& d);

// Alignment in fixed-width fields; only the first character of the fill counts.
QString AlinhaEsquerda(const QString& texto, int largura, const QString& preenche = QStringLiteral(" "),
                       bool apara = true);
QString AlinhaDireita(const QVariant& valor, int largura, const QString& preenche = QStringLiteral(" "));
QString Centraliza(const QString& texto, int largura, const QString& preenche = QStringLiteral(" "));

// General comparison: -1, 0, 1; nullopt when either value is null or they cannot be
// compared (a number against a text that is not numeric).
std::optional<int> ComparaValores(const QVariant& a, const QVariant& b);
QVariant Maior(const QVariant& a, const QVariant& b);
QVariant Menor(const QVariant& a, const QVariant& b);

// Conversions that never fail: 0 when not numeric or out of range; whole numbers round
// half to even.
qint16 NumInt(const QVariant& v);
qint32 NumLng(const QVariant& v);
double NumDbl(const QVariant& v);
float NumSng(const QVariant& v);
double NumVal(const QVariant& v);
bool Vazio(const QVariant& v);

// Numbers typed by the operator, with either decimal separator.
double LeNumero(const QString& texto);
double TextoParaDbl(const QString& texto);
double TextoParaMoeda(const QString& texto);  // 4 decimals

// Writing numbers.
QString NumeroSQL(const QVariant& v);  // "." as decimal point; null gives "0"
QString NumeroPonto(double d);         // 5 decimals at most, shortest form, "."
float Trunca2(double d);
float Trunca3(double d);
double Trunca6(double d);
QString Trunca2Ponto(double d);
QString FormataFP(const QVariant& v);
QString FormataVersao(const QVariant& v);

// Dates and durations. Date texts are read day first ("dd/mm/yyyy [hh:mm[:ss]]"), as the
// program is used; ISO "yyyy-mm-dd" is read too.
QVariant TextoParaData(const QString& texto);  // QDateTime, or null
QDateTime JuntaDataHora(const QDate& data, const QString& hora);
QString SegundosParaHora(qint32 segundos);
QString SegundosParaDias(qint32 segundos);
