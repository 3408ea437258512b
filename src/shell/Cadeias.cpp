#include "Cadeias.h"

#include "Cp1252.h"

int AchaCaractere(int inicio, const QString& texto, const QString& busca, bool conjunto)
{
    if (conjunto) {
        for (qsizetype i = 0; i < texto.size(); ++i)
            if (busca.contains(texto[i])) return int(i + 1);
        return 0;
    }
    if (inicio < 1) inicio = 1;
    if (inicio > texto.size() + 1) return 0;
    return int(texto.indexOf(busca, inicio - 1, Qt::CaseSensitive) + 1);
}

int PosicaoFinal(const QString& texto, const QString& busca)
{
    if (busca.isEmpty()) return 0;
    return int(texto.lastIndexOf(busca, -1, Qt::CaseSensitive) + 1);
}

QString RemoveTexto(const QString& texto, const QString& busca, bool conjunto)
{
    if (busca.isEmpty()) return texto;
    QString r = texto;
    if (conjunto) {
        r.removeIf([&](QChar c) { return busca.contains(c); });
        return r;
    }
    for (qsizetype p; (p = r.indexOf(busca, 0, Qt::CaseSensitive)) >= 0;) r.remove(p, busca.size());
    return r;
}

QString SubstituiTexto(const QString& texto, const QString& busca, const QString& troca, bool conjunto)
{
    if (busca.isEmpty()) return texto;
    QString r = texto;
    if (conjunto) {
        for (QChar& c : r) {
            const qsizetype p = busca.indexOf(c);
            if (p >= 0 && p < troca.size()) c = troca[p];
        }
        return r;
    }
    for (qsizetype p = r.indexOf(busca, 0, Qt::CaseSensitive); p >= 0;
         p = r.indexOf(busca, p + troca.size(), Qt::CaseSensitive))
        r.replace(p, busca.size(), troca);
    return r;
}

QString TrocaSeparadores(const QString& texto)
{
    QString r = texto;
    r.replace(QLatin1Char('.'), QLatin1Char('_'));
    r.replace(QLatin1Char('/'), QLatin1Char('-'));
    return r;
}

QString InverteTexto(const QString& texto)
{
    QString r(texto.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < texto.size(); ++i) r[texto.size() - 1 - i] = texto[i];
    return r;
}

bool NomeValido(const QString& texto)
{
    for (QChar c : texto) {
        const int k = CodigoCp1252(c);
        const bool ok = k == 32 || k == 45 || k == 46 || (k >= 48 && k <= 57) || (k >= 65 && k <= 90) || k == 95 ||
                        (k >= 97 && k <= 122) || (k >= 192 && k <= 253);
        if (!ok) return false;
    }
    return true;
}

namespace {
int digitoVerificador(const QString& digitos, const char* pesos)
{
    int soma = 0;
    for (int i = 0; pesos[i]; ++i) {
        const QChar c = digitos[i];
        const int d = c.isDigit() ? c.digitValue() : 0;
        soma += d * (pesos[i] - '0');
    }
    const int r = soma % 11;
    return r < 2 ? 0 : 11 - r;
}
}  // namespace

bool ValidaCNPJ(const QString& texto)
{
    QString t = RemoveTexto(texto, QStringLiteral("./-,:"), true);
    while (t.endsWith(QLatin1Char(' '))) t.chop(1);
    if (t.isEmpty()) return true;
    if (t.size() != 14) return false;
    const int d1 = digitoVerificador(t, "543298765432");
    const int d2 = digitoVerificador(t.left(12) + QChar(u'0' + d1), "6543298765432");
    const auto valor = [](QChar c) { return c.isDigit() ? c.digitValue() : 0; };
    // A non-digit check character counts 0, as the digits do.
    return t[12] == QChar(u'0' + d1) && t[13] == QChar(u'0' + d2) && valor(t[12]) == d1 && valor(t[13]) == d2;
}

QString AbreviaCaminho(const QString& caminho, int maximo)
{
    const auto ultimaBarra = [](const QString& s, qsizetype ate) -> qsizetype {
        // 1-based position of the last separator at or before ate; 0 when none.
        if (ate < 1) return 0;
        for (qsizetype i = std::min<qsizetype>(ate, s.size()); i >= 1; --i)
            if (s[i - 1] == QLatin1Char('\\') || s[i - 1] == QLatin1Char('/')) return i;
        return 0;
    };
    QString s = caminho;
    qsizetype l = s.size();
    qsizetype p = l;
    while (l > maximo) {
        p = ultimaBarra(s, p - 1);
        const qsizetype q = ultimaBarra(s, p - 1);
        if (p == 0 || q == 0) break;
        s = s.left(q) + QStringLiteral("...") + s.mid(p - 1);
        l = s.size();
    }
    return s;
}
