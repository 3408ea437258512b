#include "Mascara.h"

#include "ModFennick.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

using modFennick::regional;

namespace Mascara {

bool numerico(TipoDeCampo t) { return t == TipoDeCampo::Numeric || t == TipoDeCampo::Spinner; }

const QString& literais()
{
    static const QString l = QStringLiteral(".,-+$/\\()[]{}: ");
    return l;
}

static const QString& literaisNumericos()
{
    static const QString l = QStringLiteral("$/\\()[]{}: ");
    return l;
}

QString MascaraData(const QString& modelo)
{
    if (!modelo.contains(QLatin1Char('9'))) {
        // with no mask a date is written in the regional order, so it reads back as written
        if (modelo.isEmpty())
            return regional().diaPrimeiro ? QStringLiteral("dd/mm/yy") : QStringLiteral("mm/dd/yy");
        return modelo;
    }
    QString ordem;
    if (modelo.contains(QLatin1Char(':')))
        ordem = QStringLiteral("hms");
    else
        ordem = regional().diaPrimeiro ? QStringLiteral("dmy") : QStringLiteral("mdy");
    QString r;
    for (QChar c : modelo) {
        if (c == QLatin1Char('9'))
            r += ordem.isEmpty() ? QChar('9') : ordem[0];
        else {
            r += c;
            if (!ordem.isEmpty())
                ordem.remove(0, 1);
        }
    }
    return r;
}

MascaraCompilada Compila(const QString& mask, TipoDeCampo tipo, const QString& listFields)
{
    MascaraCompilada m;
    QString mascara = mask;
    if (!listFields.isEmpty()) {
        mascara.clear();
        m.maxLength = 0;
    }
    QString t = mascara;
    auto semBrancos = [](const QString& s) {
        int i = 0;
        while (i < s.size() && s[i] == QLatin1Char(' '))
            ++i;
        return s.mid(i);
    };
    while (semBrancos(t).startsWith(QLatin1Char('@'))) {
        t = semBrancos(t);
        const QString cmd = t.left(2);
        if (cmd == QLatin1String("@!")) m.maiusculas = true;
        else if (cmd == QLatin1String("@a")) m.minusculas = true;
        else if (cmd == QLatin1String("@A")) m.soLetras = true;
        t = semBrancos(t.mid(2));
    }
    if (numerico(tipo)) {
        QString semPonto = t;
        semPonto.remove(QLatin1Char('.'));
        const int virg = semPonto.indexOf(QLatin1Char(','));
        if (virg < 0)
            m.digInteiros = semPonto.size();
        else {
            m.digInteiros = virg;
            m.digDecimais = semPonto.size() - virg - 1;
        }
        m.agrupa = t.contains(QLatin1Char('.'));
        t = QString(t.size(), QLatin1Char('9'));
    } else if (tipo == TipoDeCampo::Date) {
        t = MascaraData(t);
        const int p = t.toLower().indexOf(QLatin1String("mmm"));
        if (p >= 0) {
            t[p] = QLatin1Char('!');
            for (int i = p + 1; i < t.size() && t[i].toLower() == QLatin1Char('m'); ++i)
                t[i] = QLatin1Char('a');
        }
        for (QChar& c : t) {
            const QChar l = c.toLower();
            if (l == QLatin1Char('d') || l == QLatin1Char('m') || l == QLatin1Char('y') || l == QLatin1Char('h') || l == QLatin1Char('s'))
                c = QLatin1Char('9');
        }
    }
    m.modelo = t;
    if (!mascara.isEmpty() && !mascara.contains(QLatin1Char('@')))
        m.maxLength = t.size();
    return m;
}

QString Strip(const QString& texto, int inicio, const QString& modelo, TipoDeCampo tipo)
{
    QString lits = numerico(tipo) ? literaisNumericos() : literais();
    if (modelo.contains(QLatin1Char('#')))
        lits.chop(1); // the blank is typed data under "#"
    const int n0 = std::max(0, inicio - 1);
    QString r = texto.left(n0);
    for (int i = n0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (c.unicode() == 255)
            continue;
        if (lits.contains(c) && i < modelo.size()) {
            const QChar p = modelo[i];
            const bool brancoDigitado = c == QLatin1Char(' ') && QStringLiteral("Aa!X#").contains(p);
            if (!brancoDigitado)
                continue;
        }
        r += c;
    }
    return r;
}

QString Insert(const QString& texto, int inicio, const QString& modelo)
{
    const int n0 = std::max(0, inicio);
    QString r = texto.left(n0);
    int pos = n0 + 1;
    for (int i = n0; i < texto.size(); ++i) {
        if (pos <= modelo.size() && literais().contains(modelo[pos - 1])) {
            r += modelo[pos - 1];
            ++pos;
        }
        r += texto[i];
        ++pos;
    }
    return r;
}

static bool letra(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 65 && u <= 90) || (u >= 97 && u <= 122) || (u >= 193 && u <= 220) || (u >= 224 && u <= 252) || u == ' ';
}

static bool digito(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

QChar Aceita(QChar p, QChar c, const MascaraCompilada& m, TipoDeCampo tipo)
{
    const ushort u = c.unicode();
    if (u < 32 || u == 127)
        return {};
    const bool num = numerico(tipo);
    switch (p.unicode()) {
    case '9':
        if (digito(c) || (num && c == QLatin1Char('-')))
            return c;
        if (num && (c == QLatin1Char(',') || c == QLatin1Char('.')))
            return regional().sepDecimal.at(0);
        return {};
    case '#':
        return (digito(c) || (!num && c == QLatin1Char(' '))) ? c : QChar();
    case 'A':
    case 'N':
        if (letra(c) || (p == QLatin1Char('N') && digito(c)))
            return m.maiusculas ? c.toUpper() : c;
        return {};
    case '!':
        return c.toUpper();
    case 'a':
        return m.maiusculas ? c.toUpper() : c.toLower();
    case 'X':
        if (m.maiusculas) return c.toUpper();
        if (m.minusculas) return c.toLower();
        return c;
    default:
        return {};
    }
}

QString MarcaEstouro(const MascaraCompilada& m)
{
    QString r(std::max(1, m.digInteiros), QLatin1Char('#'));
    if (m.digDecimais > 0)
        r += regional().sepDecimal + QString(m.digDecimais, QLatin1Char('#'));
    return r;
}

bool Estourou(const QString& texto)
{
    if (!texto.contains(QLatin1Char('#')))
        return false;
    for (QChar c : texto)
        if (c != QLatin1Char('#') && QString(c) != regional().sepDecimal && QString(c) != regional().sepGrupo)
            return false;
    return true;
}

int DigitosInteiros(const QString& texto)
{
    int n = 0;
    for (QChar c : texto) {
        if (QString(c) == regional().sepDecimal)
            break;
        if (digito(c))
            ++n;
    }
    return n;
}

// Adds one unit to the last digit of a digit string ("199" -> "200", "99" -> "100").
static QString MaisUm(QString d)
{
    int i = d.size() - 1;
    for (; i >= 0; --i) {
        if (d[i] == QLatin1Char('9'))
            d[i] = QLatin1Char('0');
        else {
            d[i] = QChar(d[i].unicode() + 1);
            return d;
        }
    }
    return QLatin1Char('1') + d;
}

static QString Agrupa(const QString& digitos)
{
    QString r;
    const QString sep = regional().sepGrupo;
    for (int i = 0; i < digitos.size(); ++i) {
        if (i > 0 && (digitos.size() - i) % 3 == 0)
            r += sep;
        r += digitos[i];
    }
    return r;
}

QString FormataNumero(const QString& entrada, const MascaraCompilada& m)
{
    const QString dec = regional().sepDecimal;
    const QString grp = regional().sepGrupo;
    QString s = entrada;
    // a number in exponent form is rewritten in plain decimals first
    static const QRegularExpression expo(QStringLiteral("^\\s*-?[0-9.,]*[0-9][eE][-+]?[0-9]+\\s*$"));
    if (expo.match(s).hasMatch()) {
        QString p = s.trimmed();
        p.remove(grp);
        p.replace(dec, QStringLiteral("."));
        bool ok = false;
        const double v = p.toDouble(&ok);
        if (ok)
            s = modFennick::NumeroTexto(v);
    }
    const int psep = s.indexOf(dec);
    QString inteiro = psep < 0 ? s : s.left(psep);
    QString fracao = psep < 0 ? QString() : s.mid(psep + dec.size());
    inteiro.remove(grp);
    fracao.remove(grp);

    // only a plain number is rounded and checked; anything else is left as typed
    static const QRegularExpression numInt(QStringLiteral("^\\s*(-?)([0-9]*)\\s*$"));
    static const QRegularExpression numFrac(QStringLiteral("^([0-9]*)"));
    const auto mi = numInt.match(inteiro);
    if (!mi.hasMatch()) {
        QString r = inteiro;
        if (m.digDecimais > 0)
            r += dec + fracao.left(m.digDecimais).leftJustified(m.digDecimais, QLatin1Char('0'));
        return r;
    }
    const QString sinal = mi.captured(1);
    QString digitos = mi.captured(2);
    QString fdig = numFrac.match(fracao).captured(1);

    // round half away from zero to the shown decimals
    if (fdig.size() > m.digDecimais) {
        const bool sobe = fdig[m.digDecimais].unicode() >= '5';
        fdig = fdig.left(m.digDecimais);
        if (sobe) {
            if (m.digDecimais > 0) {
                const QString novo = MaisUm(fdig);
                if (novo.size() > fdig.size()) {
                    fdig = novo.mid(1);
                    digitos = MaisUm(digitos.isEmpty() ? QStringLiteral("0") : digitos);
                } else
                    fdig = novo;
            } else
                digitos = MaisUm(digitos.isEmpty() ? QStringLiteral("0") : digitos);
        }
    }
    fdig = fdig.leftJustified(m.digDecimais, QLatin1Char('0'));

    QString semZeros = digitos;
    while (semZeros.size() > 1 && semZeros.startsWith(QLatin1Char('0')))
        semZeros.remove(0, 1);
    if (m.digInteiros > 0 && semZeros.size() > m.digInteiros && semZeros != QLatin1String("0"))
        return MarcaEstouro(m);

    QString parteInt;
    if (m.agrupa)
        parteInt = digitos.isEmpty() ? QString() : Agrupa(semZeros);
    else
        parteInt = digitos;
    QString r = sinal + parteInt;
    if (m.digDecimais > 0)
        r += dec + fdig;
    return r;
}

} // namespace Mascara

using namespace Mascara;
using Fennick::TextoDoValor;

QString FormatText(const QString& St, const QString& mask, TipoDeCampo tipo, const QString& stuffChar,
                   const QString& listFields)
{
    const MascaraCompilada m = Compila(mask, tipo, listFields);
    const QString mascaraEfetiva = listFields.isEmpty() ? mask : QString();
    if (mascaraEfetiva.isEmpty())
        return St;
    QString s = Strip(St, 1, m.modelo, tipo);
    if (tipo == TipoDeCampo::Character && !m.modelo.isEmpty() && !stuffChar.isEmpty()) {
        int n = 0;
        for (QChar c : m.modelo)
            if (!literais().contains(c))
                ++n;
        const QString cheio = QString(m.modelo.size(), stuffChar[0]) + s.trimmed();
        s = cheio.right(n);
    }
    s = Insert(s, 0, m.modelo);
    if (numerico(tipo) && listFields.isEmpty())
        return FormataNumero(s, m);
    return s;
}

QString Fennick::TextoDoValor(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return modFennick::NumeroTexto(v.toDouble());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        const QDateTime d = v.toDateTime();
        QString f = regional().diaPrimeiro ? QStringLiteral("dd/MM/yyyy") : QStringLiteral("MM/dd/yyyy");
        if (d.time() != QTime(0, 0))
            f += QStringLiteral(" HH:mm:ss");
        return d.toString(f);
    }
    default:
        return v.toString();
    }
}

QString Fennick::NumeroNaFormaRegional(const QString& texto)
{
    const QString dec = regional().sepDecimal;
    if (dec == QLatin1String("."))
        return texto;
    // a point between digits, or an exponent; no regional separator anywhere
    static const QRegularExpression formaPonto(
        QStringLiteral("^\\s*[-+]?([0-9]*\\.[0-9]+|[0-9]+\\.?[0-9]*)([eE][-+]?[0-9]+)?\\s*$"));
    // whole thousands grouped by points ("1.234", "-12.345.678") are the regional form
    static const QRegularExpression agrupado(QStringLiteral("^\\s*[-+]?[1-9][0-9]{0,2}(\\.[0-9]{3})+\\s*$"));
    if (texto.contains(dec) || !formaPonto.match(texto).hasMatch() || agrupado.match(texto).hasMatch())
        return texto;
    QString r = texto;
    r.replace(QLatin1Char('.'), dec);
    return r;
}

QVariant FieldValue(const QString& St, TipoDeCampo Tp, const QString& MA, const QString& LstCp)
{
    switch (Tp) {
    case TipoDeCampo::Character:
    case TipoDeCampo::Memo:
        return St;
    case TipoDeCampo::Date: {
        if (St.isEmpty())
            return {};
        const QDateTime d = modFennick::TextoParaData(modFennick::FormataData(St, MascaraData(MA)));
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case TipoDeCampo::Boolean:
        return !St.trimmed().isEmpty();
    default:
        // the overflow marker holds no number: Null, never a wrong 0
        if (LstCp.isEmpty() && Mascara::Estourou(St))
            return {};
        if (LstCp.isEmpty())
            return modFennick::ValorNumerico(St);
        const QString lista = QLatin1Char('|') + LstCp + QLatin1Char('|');
        const int p = lista.indexOf(QLatin1Char('|') + St + QLatin1Char('|'));
        if (p < 0)
            return QVariant::fromValue<qint16>(-1);
        return QVariant::fromValue<qint32>(LstCp.left(p).count(QLatin1Char('|')));
    }
}

QString FormatField(const QVariant& New_Value, const QString& MA, TipoDeCampo Tp, const QString& LstCp)
{
    if (Tp == TipoDeCampo::Date) {
        if (New_Value.metaType().id() == QMetaType::QDateTime || New_Value.metaType().id() == QMetaType::QDate)
            return modFennick::FormataData(New_Value.toDateTime(), MascaraData(MA));
        return modFennick::FormataData(TextoDoValor(New_Value).trimmed(), MascaraData(MA));
    }
    if (Tp == TipoDeCampo::Boolean) {
        bool v = New_Value.toBool();
        if (New_Value.metaType().id() == QMetaType::QString)
            v = New_Value.toString() == QLatin1String("True") || modFennick::LeNumero(New_Value.toString()) != 0;
        return v ? QStringLiteral("X") : QStringLiteral(" ");
    }
    if (Tp == TipoDeCampo::Option || (Tp == TipoDeCampo::Numeric && !LstCp.isEmpty())) {
        const QString t = TextoDoValor(New_Value);
        if (t.isEmpty())
            return {};
        const double d = New_Value.metaType().id() == QMetaType::QString ? modFennick::LeNumero(t) : New_Value.toDouble();
        const long long i = std::llround(d);
        const QStringList entradas = LstCp.split(QLatin1Char('|'));
        if (i < 0 || i >= entradas.size())
            return {};
        return entradas.at(int(i));
    }
    QString t = TextoDoValor(New_Value);
    if (MA.isEmpty())
        return t;
    // a number given as text is read as the control's Value reads it
    if (numerico(Tp) && LstCp.isEmpty() && New_Value.metaType().id() == QMetaType::QString)
        t = Fennick::NumeroNaFormaRegional(t);
    return FormatText(t, MA, Tp, {}, LstCp);
}
