/*
 * Keeps the process-wide state of the edit controls (separators, date order, current pop-up owner,
 * pop-up flags) and the conversions that depend on it. LeRegional derives the settings from the
 * default locale and passes them to DefineRegional, which also informs the shared number reader.
 * The date and number helpers then read those settings, so they must be in place before a text is
 * converted. Formatting a date text first reads it with TextoParaData, then translates the letter
 * mask into a Qt format and writes the result in the locale.
 */
#include "ModFennick.h"

#include "ArquivoIni.h"
#include "Cadeias.h"
#include "Conversoes.h"
#include "Globais.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace modFennick {

namespace {
// Until LeRegional or DefineRegional runs, the struct's defaults apply: decimal comma, grouping
// point, day first.
Regional g_regional;
// A plain pointer that owns nothing; null means that no control has a pop-up waiting to answer it.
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
    // Derived from the decimal separator instead of asked of the locale, so the two always differ:
    // a decimal comma gives a grouping point, and any other decimal separator gives a grouping
    // comma.
    r.sepGrupo = r.sepDecimal == QLatin1String(",") ? QStringLiteral(".") : QStringLiteral(",");
    // The order is taken from how the locale writes 25 December 1998.
    r.diaPrimeiro = loc.toString(QDate(1998, 12, 25), QLocale::ShortFormat).startsWith(QLatin1String("25"));
    DefineRegional(r);
}

const Regional& regional() { return g_regional; }
void DefineRegional(const Regional& r)
{
    // The only assignment to g_regional; regional() hands it out as const, so a change cannot
    // bypass the copy to the number reader below.
    g_regional = r;
    // the shared number reader works with the shell's separator: keep both the same
    modGeral::vgSepDecimal = r.sepDecimal;
}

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
    // Also ends the recursion below for parts that already carry a bracket.
    if (nome.endsWith(QLatin1Char(']')) || nome.startsWith(QLatin1Char('[')))
        return nome;
    static const QRegularExpression precisa(QStringLiteral("[~\\-/ ]"));
    if (!nome.contains(precisa))
        return nome;
    const int ponto = nome.indexOf(QLatin1Char('.'));
    if (ponto < 0)
        return QLatin1Char('[') + nome + QLatin1Char(']');
    // Each side of the first point is handled separately, so only the parts that need brackets get
    // them: "db.dbo.nome x" becomes "db.dbo.[nome x]".
    return NomeCampoSQL(nome.left(ponto)) + QLatin1Char('.') + NomeCampoSQL(nome.mid(ponto + 1));
}

QString PegaToken(QString& resto, const QString& delimitador) { return ::PegaToken(resto, delimitador); }

// The leading :: is essential: without it the call would find this same function and recurse
// forever.
double LeNumero(const QString& texto) { return ::LeNumero(texto); }

QVariant ValorNumerico(const QString& texto)
{
    if (texto.isEmpty())
        return QVariant::fromValue<qint16>(0);
    return modFennick::LeNumero(texto);
}

// Month names of the locale and of Portuguese, so "05/mar/2024" reads under any settings.
static int MesPorNome(const QString& nome)
{
    const QString n = nome.toLower();
    // Shorter texts would be ambiguous between months; 0 tells the caller that no month was found.
    if (n.size() < 3)
        return 0;
    const QLocale locais[] = {QLocale(), QLocale(QLocale::Portuguese, QLocale::Brazil), QLocale(QLocale::English)};
    for (const QLocale& l : locais)
        for (int m = 1; m <= 12; ++m) {
            const QString curto = l.monthName(m, QLocale::ShortFormat).toLower().remove(QLatin1Char('.'));
            const QString longo = l.monthName(m, QLocale::LongFormat).toLower();
            // Besides the exact names, a long name cut after its third letter or later matches:
            // "sete" shares "set" with the short form and begins "setembro".
            if (n == curto || n == longo || (curto.size() >= 3 && n.left(3) == curto.left(3) && longo.startsWith(n)))
                return m;
        }
    return 0;
}

// Adapter over the shell's date reader, which reads day first: a text in the month-first
// order, or with a month name ("05/mar/2024"), is rewritten day first before it is read.
QDateTime TextoParaData(const QString& texto)
{
    QString t = texto.trimmed();
    if (t.isEmpty())
        return {};
    // Groups: 1 and 3 are the first two parts, 5 the optional year, 6 an optional time with its
    // leading blank. Unicode properties let \w match accented month names.
    static const QRegularExpression re(QStringLiteral("^(\\w+)([/\\-. ])(\\w+)(?:([/\\-. ])(\\d{1,4}))?(\\s+\\d.*)?$"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    const auto m = re.match(t);
    if (m.hasMatch() && m.captured(1).size() < 4) { // "yyyy-mm-dd" goes to the reader as it is
        QString a = m.captured(1), b = m.captured(3);
        bool okA = false, okB = false;
        a.toInt(&okA);
        b.toInt(&okB);
        QString dia = a, mes = b;
        if (!okB && okA)
            mes = QString::number(MesPorNome(b));
        else if (!okA && okB) {
            mes = QString::number(MesPorNome(a));
            dia = b;
        } else if (okA && okB && !g_regional.diaPrimeiro) {
            // Month-first settings swap the parts: "12/25/1998" is passed on as "25/12/1998".
            dia = b;
            mes = a;
        } else if (!okA && !okB)
            return {};
        // An unknown month name arrives here as "0" and makes the whole date invalid.
        if (mes == QLatin1String("0"))
            return {};
        t = dia + QLatin1Char('/') + mes;
        if (!m.captured(5).isEmpty())
            t += QLatin1Char('/') + m.captured(5);
        t += m.captured(6);
    }
    const QVariant v = ::TextoParaData(t);
    return EhData(v) ? v.toDateTime() : QDateTime();
}

// Letter date mask to a Qt date format: "m" after an "h" means minutes.
static QString FormatoQt(const QString& f)
{
    QString r;
    // Stays set once an hour run is seen: "hh:mm" gives "HH:mm", while "dd/mm/yyyy" gives
    // "dd/MM/yyyy". Three or more "m" still mean the month, even after hours.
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
    QString f = FormatoQt(formato);
    // "mmm": the month's three-letter abbreviation, first letter upper case
    const int p = f.indexOf(QLatin1String("MMM"));
    if (p >= 0 && !f.mid(p).startsWith(QLatin1String("MMMM"))) {
        QString nome = QLocale().monthName(data.date().month(), QLocale::ShortFormat).remove(QLatin1Char('.')).left(3);
        nome = nome.left(1).toUpper() + nome.mid(1).toLower();
        // Quoted so that Qt writes the name as it stands: for March under a Portuguese locale
        // "dd/MMM/yy" becomes "dd/'Mar'/yy".
        f.replace(p, 3, QLatin1Char('\'') + nome + QLatin1Char('\''));
    }
    return QLocale().toString(data, f);
}

QString FormataData(const QString& texto, const QString& formato)
{
    const QDateTime d = modFennick::TextoParaData(texto);
    if (!d.isValid())
        return texto;
    return FormataData(d, formato);
}

QString NumeroTexto(double v)
{
    if (!std::isfinite(v))
        return QStringLiteral("0");
    // drop the noise digits a double carries beyond its precision
    QString s = QString::number(QString::number(v, 'g', 15).toDouble(), 'f', 15);
    if (s.contains(QLatin1Char('.'))) {
        // Stops at the point, so zeros of the integer part survive: "100.000000000000000" shrinks
        // to "100." and then to "100".
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    // Negative zero, or a negative value too small for fifteen decimals, would otherwise show a
    // sign.
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    // Done last, because the trimming above looks for the point.
    s.replace(QLatin1Char('.'), g_regional.sepDecimal);
    return s;
}

} // namespace modFennick
