/*
 * Turns filter text into conditions a source can search by, and holds two value rules for cells.
 * CompilaFiltro only parses and leaves the values as text; TipaFiltro then needs the source to
 * resolve field names and convert each value to its field's type, so it must run second. Both
 * report bad input by throwing ErroGrade. TextoBinario and SubstituiNulo stand apart from the
 * filter and keep no state.
 */
#include "RegrasGrade.h"

#include "ColunasGrade.h"
#include "Cp1252.h"

#include <QDateTime>
#include <QLocale>

namespace Tarrow {

namespace {

ErroGrade erroFiltro(const QString& texto, const QString& motivo)
{
    return ErroGrade(3001, QStringLiteral("Filter \"%1\": %2").arg(texto, motivo));
}

bool letraNome(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

} // namespace

// Reads field, operator and value, repeated with AND between them: [Total] >= 10 AND nome = 'x'
// gives two conditions. Blank text gives an empty list, which LeitorLinhas takes as no filter.
QList<Condicao> CompilaFiltro(const QString& texto)
{
    QList<Condicao> r;
    const QString t = texto;
    int i = 0;
    const int n = t.size();
    auto espacos = [&] { while (i < n && t[i].isSpace()) ++i; };
    espacos();
    if (i == n)
        return r;
    for (;;) {
        Condicao c;
        // field, optionally in square brackets
        espacos();
        if (i < n && t[i] == u'[') {
            const int fim = t.indexOf(u']', i + 1);
            if (fim < 0)
                throw erroFiltro(texto, QStringLiteral("unclosed field name"));
            c.campo = t.mid(i + 1, fim - i - 1).trimmed();
            i = fim + 1;
        } else {
            const int ini = i;
            while (i < n && letraNome(t[i])) ++i;
            c.campo = t.mid(ini, i - ini);
        }
        if (c.campo.isEmpty())
            throw erroFiltro(texto, QStringLiteral("field name expected"));
        espacos();
        // operator
        const QString resto = t.mid(i, 2);
        using O = Condicao::Operador;
        // Two-character operators are tested first; otherwise <= would match as < and leave the =
        // where a value is expected.
        if (resto.startsWith(QLatin1String("<>"))) { c.op = O::Diferente; i += 2; }
        else if (resto.startsWith(QLatin1String("<="))) { c.op = O::MenorIgual; i += 2; }
        else if (resto.startsWith(QLatin1String(">="))) { c.op = O::MaiorIgual; i += 2; }
        else if (resto.startsWith(u'<')) { c.op = O::Menor; i += 1; }
        else if (resto.startsWith(u'>')) { c.op = O::Maior; i += 1; }
        else if (resto.startsWith(u'=')) { c.op = O::Igual; i += 1; }
        else throw erroFiltro(texto, QStringLiteral("comparison expected after %1").arg(c.campo));
        espacos();
        // literal
        if (i < n && t[i] == u'\'') {
            QString v;
            ++i;
            bool fechou = false;
            while (i < n) {
                if (t[i] == u'\'') {
                    // A doubled quote stands for one quote inside the text: 'd''agua' becomes
                    // d'agua.
                    if (i + 1 < n && t[i + 1] == u'\'') { v += u'\''; i += 2; continue; }
                    ++i;
                    fechou = true;
                    break;
                }
                v += t[i++];
            }
            if (!fechou)
                throw erroFiltro(texto, QStringLiteral("unclosed text value"));
            c.valor = v;
        } else {
            // An unquoted value runs to the first character outside this set, so 12:30 or -1.5 is
            // one value, while text with spaces needs quotes.
            const int ini = i;
            while (i < n && (letraNome(t[i]) || t[i] == u'.' || t[i] == u'-' || t[i] == u'+' || t[i] == u'/' || t[i] == u':'))
                ++i;
            if (i == ini)
                throw erroFiltro(texto, QStringLiteral("value expected for %1").arg(c.campo));
            c.valor = t.mid(ini, i - ini);
        }
        r << c;
        espacos();
        if (i == n)
            break;
        // AND, as a whole word, in any letter case
        if (t.mid(i, 3).compare(QLatin1String("AND"), Qt::CaseInsensitive) == 0 && i + 3 < n && t[i + 3].isSpace()) {
            i += 3;
            continue;
        }
        throw erroFiltro(texto, QStringLiteral("unexpected \"%1\"").arg(t.mid(i)));
    }
    return r;
}

QList<Condicao> TipaFiltro(const QList<Condicao>& condicoes, const FonteLinhas& fonte)
{
    QList<Condicao> r;
    for (Condicao c : condicoes) {
        const int k = fonte.IndiceCampo(c.campo);
        if (k < 0)
            throw ErroGrade(3265, QStringLiteral("Filter: unknown field %1").arg(c.campo));
        // Takes the source's own spelling, as the lookup ignores letter case.
        c.campo = fonte.NomeCampo(k);
        const QString s = c.valor.toString().trimmed();
        const QMetaType tipo = fonte.TipoCampo(k);
        bool ok = true;
        switch (tipo.id()) {
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
        case QMetaType::Short: case QMetaType::UShort: case QMetaType::Double: case QMetaType::Float: {
            // The point-decimal form is tried first and the default locale second: 1.5 is accepted
            // everywhere, 1,5 where the locale has a decimal comma. Integer fields get a double as
            // well.
            double d = s.toDouble(&ok);
            if (!ok)
                d = QLocale().toDouble(s, &ok);
            c.valor = d;
            break;
        }
        case QMetaType::Bool:
            // Text that is neither TRUE nor a non-zero number becomes false without an error; -1
            // is true.
            c.valor = s.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 || s.toDouble() != 0;
            break;
        case QMetaType::QDate: case QMetaType::QDateTime: {
            // ISO form first, then the day-first patterns, each tried only while no earlier one
            // has matched. A plain date field also receives a QDateTime.
            QDateTime d = QDateTime::fromString(s, Qt::ISODate);
            for (const char* f : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "dd/MM/yyyy", "dd/MM/yy"})
                if (!d.isValid())
                    d = QDateTime::fromString(s, QLatin1String(f));
            ok = d.isValid();
            c.valor = d;
            break;
        }
        default:
            // Text keeps its outer spaces; the trimmed s serves the other types.
            c.valor = c.valor.toString();
            break;
        }
        if (!ok)
            throw ErroGrade(3001, QStringLiteral("Filter: \"%1\" is not a value of %2").arg(s, c.campo));
        r << c;
    }
    return r;
}

// Handles two layouts: one marked by its first four bytes, and one where byte 0 counts the text
// bytes after it. A length pointing past the data gives an empty string.
QString TextoBinario(const QByteArray& dados)
{
    const qsizetype tam = dados.size();
    if (tam <= 1)
        return {};
    auto byte = [&](qsizetype i) { return quint32(quint8(dados[i])); };
    // The explicit size 4 keeps the zero bytes, at which a plain C string would end.
    if (tam >= 4 && dados.startsWith(QByteArray("lt\0\0", 4))) {
        if (tam < 8)
            return {};
        // Little-endian length of the block between the 8-byte header and the text: with l 20 the
        // text starts at byte 28. The 64-bit sum cannot wrap for a large l.
        const quint64 l = byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24;
        const quint64 inicio = 8 + l;
        if (inicio > quint64(tam))
            return {};
        QByteArray t = dados.mid(qsizetype(inicio), 255);
        const qsizetype zero = t.indexOf('\0');
        if (zero >= 0)
            t.truncate(zero);
        return DeCp1252(t);
    }
    const qsizetype cont = qsizetype(byte(0));
    // The count byte is not part of the text: a count of 5 needs at least 6 bytes.
    if (cont > tam - 1)
        return {};
    return DeCp1252(dados.mid(1, cont));
}

// Types 1, 3 and 6 depend on temCampo: -1 with it, 0 without. Type 2 and unlisted types give an
// invalid QVariant, so the value stays null.
QVariant SubstituiNulo(int dataType, bool temCampo)
{
    switch (dataType) {
    case 0: case 4: case TipoAcao: return QString();
    case 1: case 3: case 6: return temCampo ? -1 : 0;
    case 2: return QVariant();
    case 5: return false;
    default: return QVariant();
    }
}

} // namespace Tarrow
