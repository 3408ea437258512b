#include "ModFennick.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace modFennick {

namespace {
Regional g_regional;
gMask* g_dono = nullptr;
bool g_popupAberto = false;
bool g_atualizandoGrupo = false;
bool g_calculadora = false;
} // namespace

void LeRegional()
{
    const QLocale loc;
    Regional r;
    r.sepDecimal = loc.decimalPoint();
    if (r.sepDecimal.isEmpty())
        r.sepDecimal = QStringLiteral(",");
    r.sepGrupo = r.sepDecimal == QLatin1String(",") ? QStringLiteral(".") : QStringLiteral(",");
    // The order is taken from how the locale writes 25 December 1998.
    r.diaPrimeiro = loc.toString(QDate(1998, 12, 25), QLocale::ShortFormat).startsWith(QLatin1String("25"));
    g_regional = r;
}

const Regional& regional() { return g_regional; }
void DefineRegional(const Regional& r) { g_regional = r; }

QString SepLista()
{
    static const QString sep = QString(QChar(0xA0)) + QChar(0xA0) + QLatin1Char('-') + QChar(0xA0) + QChar(0xA0);
    return sep;
}

gMask* controleDono() { return g_dono; }
void defineControleDono(gMask* c) { g_dono = c; }
bool& popupAberto() { return g_popupAberto; }
bool& atualizandoGrupo() { return g_atualizandoGrupo; }
bool& calculadoraCarregada() { return g_calculadora; }

QString NomeCampoSQL(const QString& nome)
{
    if (nome.endsWith(QLatin1Char(']')) || nome.startsWith(QLatin1Char('[')))
        return nome;
    static const QRegularExpression precisa(QStringLiteral("[~\\-/ ]"));
    if (!nome.contains(precisa))
        return nome;
    const int ponto = nome.indexOf(QLatin1Char('.'));
    if (ponto < 0)
        return QLatin1Char('[') + nome + QLatin1Char(']');
    return NomeCampoSQL(nome.left(ponto)) + QLatin1Char('.') + NomeCampoSQL(nome.mid(ponto + 1));
}

QString PegaToken(QString& resto, const QString& delimitador)
{
    const int p = delimitador.isEmpty() ? -1 : resto.indexOf(delimitador);
    if (p < 0) {
        QString tudo = resto;
        resto.clear();
        return tudo;
    }
    QString antes = resto.left(p);
    resto = resto.mid(p + delimitador.size());
    return antes;
}

// The leading number of a text as Val reads it: blanks skipped, a sign, digits, a point
// and more digits, an optional exponent; reading stops at the first other character.
static double LeituraVal(const QString& t)
{
    QString n;
    int i = 0;
    auto pula = [&] { while (i < t.size() && (t[i] == QLatin1Char(' ') || t[i] == QLatin1Char('\t'))) ++i; };
    pula();
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        n += t[i++];
    bool ponto = false, digito = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c.isDigit() && c.unicode() < 128) { n += c; digito = true; }
        else if (c == QLatin1Char('.') && !ponto) { n += c; ponto = true; }
        else if (c == QLatin1Char(' ')) continue;
        else break;
    }
    if (digito && i < t.size() && (t[i] == QLatin1Char('E') || t[i] == QLatin1Char('e') || t[i] == QLatin1Char('D') || t[i] == QLatin1Char('d'))) {
        QString e = QStringLiteral("e");
        int j = i + 1;
        if (j < t.size() && (t[j] == QLatin1Char('-') || t[j] == QLatin1Char('+')))
            e += t[j++];
        bool temExp = false;
        while (j < t.size() && t[j].isDigit()) { e += t[j++]; temExp = true; }
        if (temExp)
            n += e;
    }
    if (!digito)
        return 0.0;
    bool ok = false;
    const double v = n.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

double LeNumero(const QString& texto)
{
    QString t = texto;
    if (g_regional.sepDecimal != QLatin1String(",")) {
        t.remove(QLatin1Char(','));
    } else {
        t.remove(QLatin1Char('.'));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    return LeituraVal(t);
}

QVariant ValorNumerico(const QString& texto)
{
    if (texto.isEmpty())
        return QVariant::fromValue<qint16>(0);
    return LeNumero(texto);
}

// Month names of the locale and of Portuguese, so "05/mar/2024" reads under any settings.
static int MesPorNome(const QString& nome)
{
    const QString n = nome.toLower();
    if (n.size() < 3)
        return 0;
    const QLocale locais[] = {QLocale(), QLocale(QLocale::Portuguese, QLocale::Brazil), QLocale(QLocale::English)};
    for (const QLocale& l : locais)
        for (int m = 1; m <= 12; ++m) {
            const QString curto = l.monthName(m, QLocale::ShortFormat).toLower().remove(QLatin1Char('.'));
            const QString longo = l.monthName(m, QLocale::LongFormat).toLower();
            if (n == curto || n == longo || (curto.size() >= 3 && n.left(3) == curto.left(3) && longo.startsWith(n)))
                return m;
        }
    return 0;
}

QDateTime TextoParaData(const QString& texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return {};
    // date part: three fields separated by / - . or blank; time part: h:m[:s]
    static const QRegularExpression re(QStringLiteral(
        "^(?:(\\w+)[/\\-. ](\\w+)(?:[/\\-. ](\\d{1,4}))?)?\\s*(?:(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?$"),
        QRegularExpression::UseUnicodePropertiesOption);
    const auto m = re.match(t);
    if (!m.hasMatch())
        return {};
    QDate d(1899, 12, 30);
    if (!m.captured(1).isEmpty()) {
        const QString a = m.captured(1), b = m.captured(2);
        QString c = m.captured(3);
        int dia = 0, mes = 0, ano = 0;
        bool okA = false, okB = false;
        const int na = a.toInt(&okA), nb = b.toInt(&okB);
        if (!okB) { // month written as a name in the middle
            mes = MesPorNome(b);
            dia = okA ? na : 0;
        } else if (!okA) {
            mes = MesPorNome(a);
            dia = nb;
        } else if (g_regional.diaPrimeiro) {
            dia = na; mes = nb;
        } else {
            mes = na; dia = nb;
        }
        if (c.isEmpty())
            ano = QDate::currentDate().year();
        else {
            ano = c.toInt();
            if (c.size() <= 2)
                ano += ano < 30 ? 2000 : 1900;
        }
        d = QDate(ano, mes, dia);
        if (!d.isValid())
            return {};
    } else if (m.captured(4).isEmpty()) {
        return {};
    }
    QTime h(0, 0, 0);
    if (!m.captured(4).isEmpty()) {
        h = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).isEmpty() ? 0 : m.captured(6).toInt());
        if (!h.isValid())
            return {};
    }
    return QDateTime(d, h);
}

// Letter date mask to a Qt date format: "m" after an "h" means minutes.
static QString FormatoQt(const QString& f)
{
    QString r;
    bool horas = false;
    for (int i = 0; i < f.size();) {
        const QChar c = f[i].toLower();
        int n = 1;
        while (i + n < f.size() && f[i + n].toLower() == c)
            ++n;
        const QString run = f.mid(i, n);
        if (c == QLatin1Char('d')) r += QString(n, QLatin1Char('d'));
        else if (c == QLatin1Char('y')) r += n <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
        else if (c == QLatin1Char('h')) { r += QString(n, QLatin1Char('H')); horas = true; }
        else if (c == QLatin1Char('s')) r += QString(n, QLatin1Char('s'));
        else if (c == QLatin1Char('n')) r += QString(n, QLatin1Char('m'));
        else if (c == QLatin1Char('m')) r += (horas && n <= 2) ? QString(n, QLatin1Char('m')) : QString(n, QLatin1Char('M'));
        else if (c.isLetter()) r += QLatin1Char('\'') + run + QLatin1Char('\'');
        else r += run;
        i += n;
    }
    return r;
}

QString FormataData(const QDateTime& data, const QString& formato)
{
    QString r = QLocale().toString(data, FormatoQt(formato));
    // "mmm" shows the month abbreviation with only its first letter upper case
    if (formato.contains(QLatin1String("mmm"), Qt::CaseInsensitive)) {
        const QString nome = QLocale().monthName(data.date().month(), QLocale::ShortFormat);
        QString bonito = nome.left(1).toUpper() + nome.mid(1).toLower();
        r.replace(nome, bonito);
    }
    return r;
}

QString FormataData(const QString& texto, const QString& formato)
{
    const QDateTime d = TextoParaData(texto);
    if (!d.isValid())
        return texto;
    return FormataData(d, formato);
}

QString NumeroTexto(double v)
{
    if (!std::isfinite(v))
        return QStringLiteral("0");
    QString s = QString::number(v, 'f', 15);
    // drop the noise digits a double carries beyond its precision
    s = QString::number(QString::number(v, 'g', 15).toDouble(), 'f', 15);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    s.replace(QLatin1Char('.'), g_regional.sepDecimal);
    return s;
}

} // namespace modFennick
