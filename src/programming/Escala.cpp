/*
 * Converts between the raw integers held in registers and the texts of the form, and tidies typed
 * times and dates. A text box index selects a Regra, whose divisor serves both directions:
 * TextoDoValor divides by it, while ValorDoTexto multiplies by it, rounds, snaps to the increment
 * where the rule asks for that, and clamps last. The list, time and date helpers stand apart from
 * the scales and depend only on their arguments. The decimal separator is the one global setting
 * read here directly.
 */
#include "Escala.h"

#include "Conversoes.h"
#include "Globais.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>
#include <charconv>
#include <cmath>

namespace Programacao {

namespace {

enum class Regra {
    Simples,        // text = raw, commit NumLng
    Metade,         // raw / 2, NumSng * 2 rounded
    Decimo,         // raw / 10, LeNumero * 10
    DecimoBaixo,    // raw / 10, LeNumero * 10 snapped down to the increment
    Centesimo,      // raw / 100, LeNumero * 100
    CentesimoBaixo, // raw / 100, snapped down
    CentesimoCima,  // raw / 100, snapped up when it is off the increment
    Milesimo,       // raw / 1000, LeNumero * 1000
    InteiroBaixo,   // raw, LeNumero snapped down
};

// An index outside the listed ranges is a plain integer. Display and commit both take their rule
// from here, so moving a box to another rule changes its scale in both directions at once.
Regra RegraDe(int i)
{
    if (i == 15 || i == 45 || i == 44 || (i >= 29 && i <= 40) || (i >= 65 && i <= 68))
        return Regra::Metade;
    if (i == 63)
        return Regra::DecimoBaixo;
    if (i == 71)
        return Regra::CentesimoBaixo;
    if (i == 72)
        return Regra::CentesimoCima;
    if (i == 84)
        return Regra::Milesimo;
    if ((i >= 100 && i <= 123) || (i >= 200 && i <= 223) || (i >= 300 && i <= 323))
        return Regra::Centesimo;
    if (i >= 1000 && i <= 1031)
        return Regra::Decimo;
    if (i == 73)
        return Regra::InteiroBaixo;
    return Regra::Simples;
}

int Divisor(Regra r)
{
    switch (r) {
    case Regra::Metade: return 2;
    case Regra::Decimo:
    case Regra::DecimoBaixo: return 10;
    case Regra::Centesimo:
    case Regra::CentesimoBaixo:
    case Regra::CentesimoCima: return 100;
    case Regra::Milesimo: return 1000;
    default: return 1;
    }
}

// The greatest multiple of n not above x (towards minus infinity).
qint64 MultiploAbaixo(qint64 x, int n)
{
    // Besides skipping needless work for 1, this keeps an increment of 0 out of the division
    // below.
    if (n <= 1)
        return x;
    qint64 q = x / n;
    // Integer division truncates towards zero, so negatives need one more step down: for -7 and 5,
    // q goes from -1 to -2 and the result is -10.
    if (x % n != 0 && x < 0)
        --q;
    return q * n;
}

QString TextoFloat(float f, QChar sep)
{
    char buf[64];
    // Without a precision, to_chars writes the fewest digits that read back as the same float: 123
    // / 10 gives 12.3 and 120 / 10 gives 12, with no trailing zeros.
    const auto r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::fixed);
    QString s = QString::fromLatin1(buf, int(r.ptr - buf));
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    s.replace(QLatin1Char('.'), sep);
    return s;
}

}  // namespace

int SpinDoTexto(int i)
{
    switch (i) {
    case 61: return 52;
    case 62: return 53;
    case 63: return 61;
    case 64: return 62;
    case 69: return 63;
    case 70: return 64;
    case 71: return 69;
    case 72: return 70;
    default: return i;
    }
}

qint32 ArredondaPar(double x)
{
    const double r = std::nearbyint(x);  // the default rounding mode: halves to even
    // The bounds are tested while the value is still a double, because converting one that does
    // not fit in qint32 is undefined.
    if (r > 2147483647.0)
        return 2147483647;
    if (r < -2147483648.0)
        return -2147483647 - 1;
    return qint32(r);
}

QString TextoDoValor(int txBox, qint32 bruto, QChar separador)
{
    const int d = Divisor(RegraDe(txBox));
    if (d == 1)
        return QString::number(bruto);
    if (separador.isNull())
        separador = modGeral::vgSepDecimal.isEmpty() ? QLatin1Char(',') : modGeral::vgSepDecimal.at(0);
    return TextoFloat(float(bruto) / float(d), separador);
}

// For TxBox(63) with increment 5, "12,3" becomes 123 and then 120 before the range is applied. The
// range must have min no greater than max, as std::clamp requires.
qint32 ValorDoTexto(int txBox, const QString& texto, const Faixa& faixa)
{
    const Regra r = RegraDe(txBox);
    qint64 x = 0;
    switch (r) {
    case Regra::Simples: x = NumLng(texto); break;
    case Regra::Metade: x = ArredondaPar(double(NumSng(texto)) * 2.0); break;
    default: {
        // The product is rounded first, so that 12,3 × 10 is 123 and not 122.99…
        x = ArredondaPar(LeNumero(texto) * Divisor(r));
        if (r == Regra::DecimoBaixo || r == Regra::CentesimoBaixo || r == Regra::InteiroBaixo)
            x = MultiploAbaixo(x, faixa.incremento);
        else if (r == Regra::CentesimoCima && faixa.incremento > 1 && x % faixa.incremento != 0)
            x = MultiploAbaixo(x + 1, faixa.incremento);
        break;
    }
    }
    // Clamping comes after snapping, so a bound that is no multiple of the increment can still be
    // the result.
    return qint32(std::clamp<qint64>(x, faixa.min, faixa.max));
}

// The list must be in ascending order. With 1, 5, 10, a move from 5 to 6 lands on 10 and one from
// 10 to 9 lands on 5; a value already in the list stays.
qint32 PassoLista(const QList<int>& l, qint32 valor, qint32 anterior)
{
    if (l.isEmpty())
        return valor;
    if (valor < l.first())
        return l.first();
    if (valor > l.last())
        return l.last();
    const bool sobe = valor > anterior;
    for (int i = 1; i < l.size(); ++i)
        if (valor > l.at(i - 1) && valor < l.at(i))
            return sobe ? l.at(i) : l.at(i - 1);
    return valor;
}

qint32 PassoMultiplo5(qint32 valor, const Faixa& f)
{
    const qint32 v = std::clamp(valor, f.min, f.max);
    return qint32(MultiploAbaixo(v, 5));
}

std::optional<QString> NormalizaHora(const QString& texto)
{
    const QString t = texto.trimmed();
    bool okh = false, okm = false;
    const int h = t.left(2).toInt(&okh);
    const int m = t.right(2).toInt(&okm);
    // The length test stops a text such as "12" from serving as both hour and minute. What stands
    // between them is not checked, so "0830" gives 08:30, but "8:30" is refused because "8:" is no
    // number.
    if (t.size() < 3 || !okh || !okm || !QTime::isValid(h, m, 0))
        return std::nullopt;
    return QStringLiteral("%1:%2").arg(h, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'));
}

PeriodoHorario OrdenaPeriodoHorario(PeriodoHorario p)
{
    if (p.diaFinal < p.diaInicio)
        p.diaFinal = p.diaInicio;
    // This runs after the day correction, so a final day just raised to the start day has its time
    // checked too. Comparing the times as text works because both are zero-padded "hh:mm".
    if (p.diaFinal == p.diaInicio && p.horaFinal < p.horaInicio)
        p.horaFinal = p.horaInicio;
    return p;
}

std::optional<QString> NormalizaData(const QString& texto)
{
    static const QRegularExpression forma(QStringLiteral("^(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{2}|\\d{4})$"));
    const QRegularExpressionMatch m = forma.match(texto.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    int ano = m.captured(3).toInt();
    if (m.captured(3).size() == 2)
        ano += 2000;
    // The pattern lets through impossible days such as 31/02; QDate rejects those.
    const QDate d(ano, m.captured(2).toInt(), m.captured(1).toInt());
    if (!d.isValid())
        return std::nullopt;
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

}  // namespace Programacao
