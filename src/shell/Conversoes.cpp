#include "Conversoes.h"

#include <QLocale>
#include <QRegularExpression>
#include <cfloat>
#include <cmath>

#include "CorteDecimal.h"
#include "Cp1252.h"
#include "Globais.h"
#include "Relogio.h"

namespace {
const QDate kDataZero(1899, 12, 30);

QChar separadorRegional() { return QLocale().decimalPoint().at(0); }
QChar agrupamentoRegional()
{
    const QString g = QLocale().groupSeparator();
    return g.isEmpty() ? QChar() : g.at(0);
}

// Trim as the original did: blanks only, not tabs or line ends.
QString aparaBrancos(const QString& s)
{
    qsizetype i = 0, j = s.size();
    while (i < j && s[i] == QLatin1Char(' ')) ++i;
    while (j > i && s[j - 1] == QLatin1Char(' ')) --j;
    return s.mid(i, j - i);
}

QChar primeiro(const QString& preenche) { return preenche.isEmpty() ? QLatin1Char(' ') : preenche.at(0); }

// "&H"/"&O" numbers: up to 16 bits they are signed 16-bit values, up to 32 bits signed
// 32-bit values, as the original's literals.
std::optional<double> leBase(const QString& digitos, int base)
{
    if (digitos.isEmpty()) return std::nullopt;
    bool ok = false;
    const quint64 v = digitos.toULongLong(&ok, base);
    if (!ok || v > 0xFFFFFFFFull) return std::nullopt;
    if (v <= 0xFFFF && (base == 16 ? digitos.size() <= 4 : v <= 0177777)) return double(qint16(quint16(v)));
    return double(qint32(quint32(v)));
}

bool ehDigito(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
}  // namespace

bool EhVazio(const QVariant& v) { return !v.isValid(); }
bool EhNulo(const QVariant& v) { return v.isValid() && v.isNull(); }
bool EhTexto(const QVariant& v)
{
    const int t = v.typeId();
    return !EhNulo(v) && (t == QMetaType::QString || t == QMetaType::QByteArray || t == QMetaType::QChar);
}
bool EhData(const QVariant& v)
{
    const int t = v.typeId();
    return !EhNulo(v) && (t == QMetaType::QDateTime || t == QMetaType::QDate || t == QMetaType::QTime);
}
QVariant Nulo() { return QVariant::fromValue(nullptr); }

std::optional<double> LeTextoRegional(const QString& texto)
{
    const QString t = texto.trimmed();
    if (t.size() >= 2 && t[0] == QLatin1Char('&')) {
        const QChar b = t[1].toUpper();
        if (b == QLatin1Char('H')) return leBase(t.mid(2), 16);
        if (b == QLatin1Char('O')) return leBase(t.mid(2), 8);
        return std::nullopt;
    }
    const QChar dec = separadorRegional();
    const QChar grp = agrupamentoRegional();
    QString n;
    qsizetype i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
        if (t[i] == QLatin1Char('-')) n += QLatin1Char('-');
        ++i;
        while (i < t.size() && t[i] == QLatin1Char(' ')) ++i;
    }
    int digitos = 0;
    while (i < t.size() && (ehDigito(t[i]) || (digitos > 0 && t[i] == grp && t[i] != dec))) {
        if (ehDigito(t[i])) {
            n += t[i];
            ++digitos;
        }
        ++i;
    }
    if (i < t.size() && t[i] == dec) {
        n += QLatin1Char('.');
        ++i;
        while (i < t.size() && ehDigito(t[i])) {
            n += t[i++];
            ++digitos;
        }
    }
    if (digitos == 0) return std::nullopt;
    if (i < t.size() && QStringLiteral("eEdD").contains(t[i])) {
        n += QLatin1Char('e');
        ++i;
        if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) n += t[i++];
        int exp = 0;
        while (i < t.size() && ehDigito(t[i])) {
            n += t[i++];
            ++exp;
        }
        if (exp == 0) return std::nullopt;
    }
    if (i != t.size()) return std::nullopt;
    bool ok = false;
    const double d = QLocale::c().toDouble(n, &ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

double Val(const QString& texto)
{
    QString t;
    for (QChar c : texto)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r')) t += c;
    if (t.size() >= 2 && t[0] == QLatin1Char('&')) {
        const QChar b = t[1].toUpper();
        const int base = b == QLatin1Char('H') ? 16 : b == QLatin1Char('O') ? 8 : 0;
        if (base == 0) return 0;
        QString dig;
        for (qsizetype i = 2; i < t.size(); ++i) {
            bool ok = false;
            QString(t[i]).toInt(&ok, base);
            if (!ok) break;
            dig += t[i];
        }
        return leBase(dig, base).value_or(0);
    }
    QString n;
    qsizetype i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) n += t[i++];
    int digitos = 0;
    while (i < t.size() && ehDigito(t[i])) {
        n += t[i++];
        ++digitos;
    }
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        n += t[i++];
        while (i < t.size() && ehDigito(t[i])) {
            n += t[i++];
            ++digitos;
        }
    }
    if (digitos == 0) return 0;
    if (i + 1 < t.size() && QStringLiteral("eEdD").contains(t[i])) {
        qsizetype j = i + 1;
        QString e = QStringLiteral("e");
        if (t[j] == QLatin1Char('+') || t[j] == QLatin1Char('-')) e += t[j++];
        int exp = 0;
        while (j < t.size() && ehDigito(t[j])) {
            e += t[j++];
            ++exp;
        }
        if (exp > 0) n += e;
    }
    bool ok = false;
    const double d = QLocale::c().toDouble(n, &ok);
    return ok && std::isfinite(d) ? d : 0;
}

QString TextoDeNumero(double d, QChar separador)
{
    if (separador.isNull()) separador = separadorRegional();
    if (d == 0) return QStringLiteral("0");
    QString s = QString::number(d, 'g', 15);
    s.replace(QLatin1Char('e'), QLatin1Char('E'));
    s.replace(QLatin1Char('.'), separador);
    return s;
}

double DataParaNumero(const QDateTime& d)
{
    return double(kDataZero.daysTo(d.date())) + d.time().msecsSinceStartOfDay() / 86400000.0;
}

namespace {
QDateTime comoDataHora(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDate: return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QTime: return QDateTime(kDataZero, v.toTime());
    default: return v.toDateTime();
    }
}

// Numbers, Booleans, dates and empty as a double.
std::optional<double> numeroDe(const QVariant& v)
{
    if (EhVazio(v)) return 0.0;
    if (EhNulo(v)) return std::nullopt;
    if (EhData(v)) return DataParaNumero(comoDataHora(v));
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? -1.0 : 0.0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return v.toDouble();
    default: return std::nullopt;
    }
}

QString textoDeValorTexto(const QVariant& v)
{
    if (v.typeId() == QMetaType::QByteArray) return DeCp1252(v.toByteArray());
    return v.toString();
}
}  // namespace

std::optional<double> ValorNumerico(const QVariant& v)
{
    if (EhTexto(v)) return LeTextoRegional(textoDeValorTexto(v));
    if (EhData(v)) return std::nullopt;
    return numeroDe(v);
}

bool EhNumerico(const QVariant& v) { return ValorNumerico(v).has_value(); }

QString TextoDe(const QVariant& v)
{
    if (EhVazio(v) || EhNulo(v)) return {};
    if (EhTexto(v)) return textoDeValorTexto(v);
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Float: {
        QString s = QString::number(double(v.toFloat()), 'g', 7);
        s.replace(QLatin1Char('e'), QLatin1Char('E'));
        return s.replace(QLatin1Char('.'), separadorRegional());
    }
    case QMetaType::Double: return TextoDeNumero(v.toDouble());
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::QDateTime: {
        const QDateTime d = v.toDateTime();
        if (d.date() == kDataZero) return d.time().toString(QStringLiteral("hh:mm:ss"));
        if (d.time() == QTime(0, 0)) return d.date().toString(QStringLiteral("dd/MM/yyyy"));
        return d.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    }
    default: return v.toString();
    }
}

QString AlinhaEsquerda(const QString& texto, int largura, const QString& preenche, bool apara)
{
    if (largura <= 0) return {};
    const QString s = apara ? aparaBrancos(texto) : texto;
    return (s + QString(largura, primeiro(preenche))).left(largura);
}

QString AlinhaDireita(const QVariant& valor, int largura, const QString& preenche)
{
    if (largura <= 0) return {};
    QString s = EhTexto(valor) ? TextoDe(valor) : EhNulo(valor) ? QString() : [&] {
        const auto n = numeroDe(valor);
        return n && !EhData(valor) && valor.typeId() != QMetaType::Bool ? TextoDeNumero(*n, QLatin1Char('.'))
                                                                        : TextoDe(valor);
    }();
    s = aparaBrancos(s);
    return (QString(largura, primeiro(preenche)) + s).right(largura);
}

QString Centraliza(const QString& texto, int largura, const QString& preenche)
{
    if (largura <= 0) return {};
    const QString s = aparaBrancos(texto).left(largura);
    const QChar f = primeiro(preenche);
    const int metade = (largura - int(s.size())) / 2;
    return (QString(metade, f) + s).leftJustified(largura, f);
}

std::optional<int> ComparaValores(const QVariant& a, const QVariant& b)
{
    if (EhNulo(a) || EhNulo(b)) return std::nullopt;
    const bool ta = EhTexto(a) || (EhVazio(a) && EhTexto(b));
    const bool tb = EhTexto(b) || (EhVazio(b) && EhTexto(a));
    if (ta && tb) {
        const int c = QString::compare(TextoDe(a), TextoDe(b), Qt::CaseSensitive);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    const auto na = ta ? LeTextoRegional(TextoDe(a)) : numeroDe(a);
    const auto nb = tb ? LeTextoRegional(TextoDe(b)) : numeroDe(b);
    if (!na || !nb) return std::nullopt;
    return *na < *nb ? -1 : *na > *nb ? 1 : 0;
}

QVariant Maior(const QVariant& a, const QVariant& b)
{
    const auto c = ComparaValores(a, b);
    return c && *c > 0 ? a : b;
}

QVariant Menor(const QVariant& a, const QVariant& b)
{
    const auto c = ComparaValores(a, b);
    return c && *c < 0 ? a : b;
}

namespace {
template <typename T>
T inteiro(const QVariant& v)
{
    const auto n = ValorNumerico(v);
    if (!n || !std::isfinite(*n)) return 0;
    const double r = std::nearbyint(*n);  // the default rounding mode: half to even
    if (r < double(std::numeric_limits<T>::min()) || r > double(std::numeric_limits<T>::max())) return 0;
    return T(r);
}
}  // namespace

qint16 NumInt(const QVariant& v) { return inteiro<qint16>(v); }
qint32 NumLng(const QVariant& v) { return inteiro<qint32>(v); }

double NumDbl(const QVariant& v)
{
    const auto n = ValorNumerico(v);
    return n && std::isfinite(*n) ? *n : 0.0;
}

float NumSng(const QVariant& v)
{
    const double d = NumDbl(v);
    // Out of the single range: 0, like the other safe conversions (the original failed here).
    return std::fabs(d) > double(FLT_MAX) ? 0.0f : float(d);
}

double NumVal(const QVariant& v)
{
    if (!EhNumerico(v)) return 0;
    if (EhVazio(v)) return 0;
    // a Boolean's text is "True" or "False", which reads as no number
    if (v.typeId() == QMetaType::Bool) return 0;
    return Val(TextoDe(v));
}

bool Vazio(const QVariant& v)
{
    if (EhVazio(v) || EhNulo(v)) return true;
    if (EhTexto(v)) return aparaBrancos(TextoDe(v)).isEmpty();
    if (EhData(v)) return comoDataHora(v) <= QDateTime(QDate(100, 1, 2), QTime(0, 0));
    const auto n = numeroDe(v);
    return n && *n == 0;
}

double LeNumero(const QString& texto)
{
    QString t = texto;
    if (modGeral::vgSepDecimal != QStringLiteral(",")) {
        t.remove(QLatin1Char(','));
    } else {
        t.remove(QLatin1Char('.'));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    return Val(t);
}

double TextoParaDbl(const QString& texto)
{
    QString t = texto;
    if (modGeral::vgSepDecimal != QStringLiteral(","))
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    else
        t.replace(QLatin1Char('.'), QLatin1Char(','));
    return LeTextoRegional(t).value_or(0.0);
}

double TextoParaMoeda(const QString& texto) { return std::nearbyint(TextoParaDbl(texto) * 10000.0) / 10000.0; }

QString NumeroSQL(const QVariant& v)
{
    if (EhNulo(v)) return QStringLiteral("0");
    return TextoDe(v).replace(QLatin1Char(','), QLatin1Char('.'));
}

QString NumeroPonto(double d)
{
    QString s = QString::number(d, 'f', 5);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0'))) s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    if (s == QStringLiteral("-0")) s = QStringLiteral("0");
    return s;
}

// The cuts format with a fixed number of decimals, drop digits and read the text back;
// done with "." both ways, which gives what the regional form gave.
float Trunca2(double d) { return float(Corta2(d)); }
float Trunca3(double d) { return float(Corta3(d)); }
double Trunca6(double d) { return Corta6(d); }

QString Trunca2Ponto(double d)
{
    return TextoDeNumero(QString::number(d, 'f', 5).chopped(3).toDouble(), QLatin1Char('.'));
}

QString FormataFP(const QVariant& v)
{
    const double d = NumDbl(v);
    // "00.0000": two integer digits, four decimals.
    QString s = QString::number(std::fabs(d), 'f', 4);
    const qsizetype ponto = s.indexOf(QLatin1Char('.'));
    if (ponto < 2) s = QString(2 - ponto, QLatin1Char('0')) + s;
    QString r;
    if (d < 0) {
        s = QLatin1Char('-') + s;
        r = s.left(2) + QLatin1Char('.') + s.mid(4, 3);
    } else {
        r = (s.left(2) + QLatin1Char('.') + s.mid(3, 3)).right(5);
        r = (d == 1.0 ? QLatin1Char(' ') : QLatin1Char('+')) + r;
    }
    const QString t = r.trimmed();
    if (t == QStringLiteral("+0.000") || t == QStringLiteral("-0.000")) return QStringLiteral(" 1.000");
    return r;
}

QString FormataVersao(const QVariant& v)
{
    const QString s = TextoDe(v);
    QStringList partes = s.split(QLatin1Char('.'));
    if (partes.size() != 3) return s;
    for (QString& p : partes) {
        const auto n = LeTextoRegional(p);
        if (n) p = QString::number(qint64(std::nearbyint(*n))).rightJustified(3, QLatin1Char('0'));
    }
    return partes.join(QLatin1Char('.'));
}

namespace {
std::optional<QTime> leHora(const QString& h, const QString& m, const QString& s)
{
    const QTime t(h.toInt(), m.toInt(), s.isEmpty() ? 0 : s.toInt());
    if (!t.isValid()) return std::nullopt;
    return t;
}

int anoCompleto(const QString& a)
{
    const int n = a.toInt();
    if (a.size() <= 2) return n < 30 ? 2000 + n : 1900 + n;
    return n;
}
}  // namespace

QVariant TextoParaData(const QString& texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty()) return Nulo();
    static const QRegularExpression dma(QStringLiteral(
        R"(^(\d{1,2})[/.-](\d{1,2})(?:[/.-](\d{1,4}))?(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?$)"));
    static const QRegularExpression iso(
        QStringLiteral(R"(^(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?$)"));
    static const QRegularExpression hora(QStringLiteral(R"(^(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?$)"));
    QDate d;
    QString h, m, s;
    if (auto r = dma.match(t); r.hasMatch()) {
        const int ano = r.captured(3).isEmpty() ? Relogio::atual().hoje().year() : anoCompleto(r.captured(3));
        d = QDate(ano, r.captured(2).toInt(), r.captured(1).toInt());
        h = r.captured(4), m = r.captured(5), s = r.captured(6);
    } else if (auto r2 = iso.match(t); r2.hasMatch()) {
        d = QDate(r2.captured(1).toInt(), r2.captured(2).toInt(), r2.captured(3).toInt());
        h = r2.captured(4), m = r2.captured(5), s = r2.captured(6);
    } else if (auto r3 = hora.match(t); r3.hasMatch()) {
        d = kDataZero;
        h = r3.captured(1), m = r3.captured(2), s = r3.captured(3);
    } else {
        return Nulo();
    }
    if (!d.isValid()) return Nulo();
    QTime tm(0, 0);
    if (!h.isEmpty()) {
        const auto lida = leHora(h, m, s);
        if (!lida) return Nulo();
        tm = *lida;
    }
    return QDateTime(d, tm);
}

QDateTime JuntaDataHora(const QDate& data, const QString& hora)
{
    QString h = hora.trimmed();
    if (h.isEmpty()) h = QStringLiteral("00:00");
    else if (h.size() <= 2) h += QStringLiteral(":00");
    const QDate dia = data.isValid() ? data : kDataZero;
    static const QRegularExpression re(QStringLiteral(R"(^(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?$)"));
    const auto r = re.match(h);
    std::optional<QTime> t;
    if (r.hasMatch()) t = leHora(r.captured(1), r.captured(2), r.captured(3));
    return QDateTime(dia, t.value_or(QTime(23, 59, 59)));
}

QString SegundosParaHora(qint32 segundos)
{
    const qint64 s = segundos;
    const qint64 h = s >= 0 ? s / 3600 : -((-s + 3599) / 3600);
    const qint64 resto = s - h * 3600;
    return QStringLiteral("%1:%2:%3")
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(resto / 60, 2, 10, QLatin1Char('0'))
        .arg(resto % 60, 2, 10, QLatin1Char('0'));
}

QString SegundosParaDias(qint32 segundos)
{
    const qint64 s = segundos;
    const qint64 d = s >= 0 ? s / 86400 : -((-s + 86399) / 86400);
    if (d >= 1) return QStringLiteral("%1d ").arg(d) + SegundosParaHora(qint32(s - d * 86400));
    return SegundosParaHora(segundos);
}
