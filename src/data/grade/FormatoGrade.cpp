/*
 * Turns field values into text in three styles (export, listing and cell display) and goes through
 * the rows a grid shows. Export and listing choose by TipoCampo and share the date and number
 * helpers; cell display chooses by the type the QVariant holds, tries the column's format first
 * and falls back to a general form. Where export and listing want the regional decimal separator
 * they take it from modGeral::vgSepDecimal, while cell numbers use the default QLocale.
 * PercorreLinhas moves the recordset and then restores its place; LeituraDiretaDasLinhas runs a
 * separate read and returns null when the caller has to walk the recordset instead.
 */
#include "FormatoGrade.h"

#include "Conversoes.h"
#include "Globais.h"
#include "Nativo.h"
#include "Textos.h"

#include <QLocale>
#include <cmath>

namespace {

QString TextoData(const QVariant& valor, TipoCampo tipo)
{
    switch (tipo) {
    case TipoCampo::Data:
        return valor.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case TipoCampo::Hora:
        return valor.toTime().toString(QStringLiteral("HH:mm:ss"));
    default:
        return valor.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
}

// A whole number that does not convert falls through to the other two ways. Text is kept digit for
// digit rather than passed through a double, which could lose digits of an exact numeric: " 12,50
// " with a comma as separator becomes "12,50", trailing zero included.
QString TextoNumero(const QVariant& valor, TipoCampo tipo, QChar separador)
{
    if (tipo == TipoCampo::Inteiro) {
        bool ok = false;
        const qlonglong n = valor.toLongLong(&ok);
        if (ok)
            return QString::number(n);
    }
    if (valor.typeId() == QMetaType::QString) {
        QString t = valor.toString().trimmed();
        // Both notations are brought to a point first, so one replacement is enough to put in the
        // wanted separator.
        t.replace(u',', u'.');
        if (separador != u'.')
            t.replace(u'.', separador);
        return t;
    }
    return TextoDeNumero(valor.toDouble(), separador);
}

} // namespace

QChar SeparadorExportacao(TipoCampo tipo)
{
    if (tipo != TipoCampo::Decimal)
        return u'.';
    // An empty setting falls back to a comma; of a longer one only the first character counts.
    const QString sep = modGeral::vgSepDecimal;
    return sep.isEmpty() ? QChar(u',') : sep.at(0);
}

QString TextoExportacao(const QVariant& valor, TipoCampo tipo)
{
    if (!valor.isValid() || valor.isNull())
        return {};
    // Whole and floating-point numbers go with a point; an exact numeric goes as the user's
    // settings write it.
    if (tipo == TipoCampo::Decimal)
        return TextoNumero(valor, tipo, SeparadorExportacao(tipo));
    // Decimal has already returned above, so only the other numeric types get the fixed point
    // here.
    if (CampoNumerico(tipo))
        return TextoNumero(valor, tipo, u'.');
    switch (tipo) {
    case TipoCampo::TextoLongo: {
        // The cut comes first and each line break character is replaced by one blank, so the
        // result stays within 30 characters; a CR LF pair leaves two blanks.
        QString t = valor.toString().left(30);
        t.replace(u'\r', u' ');
        t.replace(u'\n', u' ');
        return t;
    }
    case TipoCampo::Data:
    case TipoCampo::Hora:
    case TipoCampo::DataHora:
        return TextoData(valor, tipo);
    case TipoCampo::Booleano:
        return TextoRes(valor.toBool() ? 9640 : 9645);
    default:
        return valor.toString();
    }
}

QString CampoCsv(const QString& texto)
{
    QString t = texto;
    // The inner quotes must be doubled before the outer ones are added, or the outer ones would be
    // doubled too: a"b becomes "a""b".
    t.replace(u'"', QStringLiteral("\"\""));
    return u'"' + t + u'"';
}

QString TextoListagem(const QVariant& valor, TipoCampo tipo)
{
    if (!valor.isValid() || valor.isNull())
        return {};
    // Unlike the export, every numeric type takes the regional separator here: a floating-point
    // 1.5 is listed as "1,5" when that is a comma, but exported as "1.5".
    if (CampoNumerico(tipo)) {
        const QString sep = modGeral::vgSepDecimal;
        return TextoNumero(valor, tipo, sep.isEmpty() ? QChar(u',') : sep.at(0));
    }
    switch (tipo) {
    case TipoCampo::TextoLongo: {
        QString t = valor.toString().left(30);
        t.replace(u'\r', u' ');
        t.replace(u'\n', u' ');
        return t;
    }
    case TipoCampo::Data:
    case TipoCampo::Hora:
    case TipoCampo::DataHora:
        return TextoData(valor, tipo);
    case TipoCampo::Booleano:
        return TextoRes(valor.toBool() ? 9640 : 9645);
    default:
        return valor.toString();
    }
}

QString FormataMilhares(double valor, int casas)
{
    const QString sep = modGeral::vgSepDecimal.isEmpty() ? QStringLiteral(",") : modGeral::vgSepDecimal;
    const QChar decimal = sep.at(0);
    // The group separator is whichever of point and comma does not clash with the decimal one.
    const QChar grupo = decimal == u',' ? u'.' : u',';
    // QString::number writes a point whatever the locale, so the sections below can split on it.
    // The sign is left out so that it does not count as a digit when grouping.
    QString t = QString::number(std::abs(valor), 'f', casas);
    QString inteira = t.section(u'.', 0, 0);
    const QString fracao = casas > 0 ? t.section(u'.', 1, 1) : QString();
    // Works from the right so that earlier insertions do not shift the later positions: "1234567"
    // gets a separator at 4, then at 1, giving "1.234.567". Stopping at 0 avoids a leading
    // separator for "123".
    for (qsizetype i = inteira.size() - 3; i > 0; i -= 3)
        inteira.insert(i, grupo);
    // The minus needs a nonzero digit in the rounded text: -0.004 with two decimals shows as zero
    // without a sign.
    QString r = (valor < 0 && t.contains(QRegularExpression(QStringLiteral("[1-9]"))) ? QStringLiteral("-") : QString())
                + inteira;
    if (casas > 0)
        r += decimal + fracao;
    return r;
}

qint64 PercorreLinhas(Recordset& rs, const std::function<bool(qint64 linha)>& porLinha)
{
    // Taken before the walk moves the current row; a negative mark means there is no row to go
    // back to.
    const Recordset::Bookmark atual = rs.bookmark();
    qint64 n = 0;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
        // The row on which porLinha returns false is not counted in the result.
        if (!porLinha(n))
            break;
        ++n;
    }
    // When the old row cannot be found again, the recordset is left on its first row, unless it is
    // empty.
    if (atual < 0 || !rs.IrPara(atual)) {
        if (!rs.Vazio())
            rs.MoveFirst();
    }
    return n;
}

std::unique_ptr<nativo::Leitura> LeituraDiretaDasLinhas(const Recordset& rs)
{
    QSqlDatabase db;
    QString sql;
    QVariantList parametros;
    // A filter held by the recordset is not part of the SQL, so a direct read would bring rows the
    // grid does not show.
    if (rs.Filtrado() || !rs.LeituraDeTodas(&db, &sql, &parametros))
        return nullptr;
    auto l = std::make_unique<nativo::Leitura>(db);
    if (!l->prepara(sql))
        return nullptr;
    // Values are bound by position, counted from 0, between preparing and executing.
    for (int i = 0; i < parametros.size(); ++i)
        l->liga(i, parametros[i]);
    if (!l->executa())
        return nullptr;
    return l;
}

namespace {

// A numeric display format: how many decimals and whether thousands are grouped.
// Written either in the Brazilian notation ("#.##0,000") or in the Windows one
// ("#,##0.00"): a separator right after a "#" groups thousands, one after a digit
// placeholder marks the decimals.
struct FormatoNumero {
    bool valido = false;
    bool agrupa = false;
    int casas = 0;
};

// Reads the format left to right, judging each separator by the character before it. In "#.##0,00"
// the point follows "#" and sets agrupa, the comma follows "0" and starts the decimals, and the
// two zeros after it make casas 2. Any other character, or a second decimal separator, gives an
// invalid format; so does an empty one.
FormatoNumero AnalisaFormatoNumero(const QString& formato)
{
    FormatoNumero f;
    if (formato.isEmpty())
        return f;
    bool decimais = false;
    QChar antes;
    for (const QChar c : formato) {
        if (c == u'#' || c == u'0') {
            if (decimais)
                ++f.casas;
        } else if (c == u'.' || c == u',') {
            if (antes == u'#' && !decimais)
                f.agrupa = true;
            else if (antes == u'0' && !decimais)
                decimais = true;
            else
                return {};
        } else {
            return {};
        }
        antes = c;
    }
    f.valido = true;
    return f;
}

// A date-time format of day/month/year and hour/minute/second letters ("dd/mm/yy
// hh:mm:ss"); "m" right after an hour is the minute.
QString FormatoDataQt(const QString& formato)
{
    // Takes runs of the same letter, case ignored, and quotes everything else so that Qt copies it
    // literally. "dd/mm/yy hh:mm" gives dd, MM, yy, HH and mm with the separators in quotes.
    QString r;
    QChar ultimo;  // letter of the last date or time field
    for (qsizetype i = 0; i < formato.size();) {
        const QChar c = formato.at(i).toLower();
        qsizetype n = 1;
        while (i + n < formato.size() && formato.at(i + n).toLower() == c)
            ++n;
        const QString campo(n, c);
        if (c == u'd' || c == u'y' || c == u's') {
            r += campo;
        } else if (c == u'h') {
            r += QString(n, u'H');
        } else if (c == u'm' || c == u'n') {
            // Separators do not change ultimo, so the "m" in "hh:mm" still sees the hour before
            // it; after a day it is the month, written "M" for Qt.
            const bool minuto = c == u'n' || ultimo == u'h';
            r += minuto ? QString(n, u'm') : QString(n, u'M');
        } else {
            r += u'\'' + campo + u'\'';
        }
        if (c.isLetter())
            ultimo = c;
        i += n;
    }
    return r;
}

bool FormatoData(const QString& formato)
{
    // "m" alone does not count, being either month or minute; a format without day, year or hour
    // letters gets the listing form.
    for (const QChar c : formato)
        if (c == u'd' || c == u'y' || c == u'h' || c == u'D' || c == u'Y' || c == u'H')
            return true;
    return false;
}

// A number as the value holds it; texts read with "." or "," as the decimal point.
bool LeValorNumerico(const QVariant& valor, double* numero)
{
    // Stays false for a value that cannot be a number, and callers must check it before using
    // numero. "1,5" reads as 1.5, but "1.234,56" turns into "1.234.56" and is refused.
    bool ok = false;
    if (valor.typeId() == QMetaType::QString) {
        QString t = valor.toString().trimmed();
        t.replace(u',', u'.');
        *numero = t.toDouble(&ok);
    } else if (valor.canConvert<double>()) {
        *numero = valor.toDouble(&ok);
    }
    return ok;
}

}  // namespace

QString FormataExibicao(const QVariant& valor, const QString& formato)
{
    if (!valor.isValid() || valor.isNull())
        return {};
    if (formato == QLatin1String("Booleano")) {
        bool verdade = valor.toBool();
        double n = 0;
        // Text holding a number is judged by its value, because toBool takes a text such as "0,00"
        // for true.
        if (valor.typeId() == QMetaType::QString && LeValorNumerico(valor, &n))
            verdade = n != 0;
        return verdade ? TextoRes(9640) : QString();
    }
    const QLocale local;
    const int tipo = valor.typeId();
    if (tipo == QMetaType::QDateTime || tipo == QMetaType::QDate || tipo == QMetaType::QTime) {
        if (FormatoData(formato)) {
            // A date alone starts at midnight and a time alone gets a fixed date, so one date-time
            // format serves all three types.
            const QDateTime d = tipo == QMetaType::QDate   ? valor.toDate().startOfDay()
                                : tipo == QMetaType::QTime ? QDateTime(QDate(1899, 12, 30), valor.toTime())
                                                           : valor.toDateTime();
            return d.toString(FormatoDataQt(formato));
        }
        return TextoListagem(valor, tipo == QMetaType::QDate   ? TipoCampo::Data
                                    : tipo == QMetaType::QTime ? TipoCampo::Hora
                                                               : TipoCampo::DataHora);
    }
    const FormatoNumero f = AnalisaFormatoNumero(formato);
    double numero = 0;
    const bool numerico = tipo != QMetaType::Bool && LeValorNumerico(valor, &numero);
    if (f.valido && numerico) {
        // QLocale groups thousands by default, so a format without grouping has to switch that
        // off. The format sets only grouping and decimals; the separators come from the locale.
        QLocale l = local;
        l.setNumberOptions(f.agrupa ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
        // a value that rounds to zero shows without a sign
        if (std::abs(numero) * std::pow(10.0, f.casas) < 0.5)
            numero = 0;
        return l.toString(numero, 'f', f.casas);
    }
    // Reached with no usable number format. Numeric text is left out so that it is shown as
    // stored, for instance with its leading zeros.
    if (numerico && tipo != QMetaType::QString) {
        // general: every digit the value has, no grouping, the regional decimal separator
        QLocale l = local;
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        if (tipo == QMetaType::Int || tipo == QMetaType::LongLong || tipo == QMetaType::Short ||
            tipo == QMetaType::UInt || tipo == QMetaType::ULongLong)
            return l.toString(valor.toLongLong());
        return l.toString(numero, 'f', QLocale::FloatingPointShortest);
    }
    return valor.toString();
}
