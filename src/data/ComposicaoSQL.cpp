#include "ComposicaoSQL.h"

#include "Globais.h"
#include "Recordset.h"

#include <QRegularExpression>


namespace {

// For each position: true when it lies outside parentheses, brackets and
// quoted texts, so a clause word found there belongs to the outer statement.
QList<bool> PosicoesLivres(const QString& texto)
{
    QList<bool> livre(texto.size(), false);
    int parenteses = 0, colchetes = 0;
    QChar aspas;
    for (int i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (!aspas.isNull()) {
            if (c == aspas)
                aspas = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            aspas = c;
            continue;
        }
        if (c == u'(') ++parenteses;
        else if (c == u')') --parenteses;
        else if (c == u'[') ++colchetes;
        else if (c == u']') --colchetes;
        else livre[i] = parenteses == 0 && colchetes == 0;
    }
    return livre;
}

int AchaPalavra(const QString& maiusculas, const QList<bool>& livre, const QString& palavra)
{
    for (int p = maiusculas.indexOf(palavra); p >= 0; p = maiusculas.indexOf(palavra, p + 1)) {
        // the word's blanks are free whenever the word itself is outside nesting
        if (livre.value(p) && livre.value(p + palavra.size() - 1))
            return p;
    }
    return -1;
}

// Line breaks become blanks, " ," becomes "," and runs of blanks shrink, all outside
// quoted texts, whose contents are data.
QString Normaliza(const QString& texto)
{
    QString saida;
    saida.reserve(texto.size());
    QChar aspas;
    for (QChar c : texto) {
        if (!aspas.isNull()) {
            saida += c;
            if (c == aspas)
                aspas = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"')
            aspas = c;
        if (c == u'\r' || c == u'\n' || c == u'\t')
            c = u' ';
        if (c == u',' && saida.endsWith(u' '))
            saida.chop(1);
        if (c == u' ' && saida.endsWith(u' '))
            continue;
        saida += c;
    }
    return saida;
}

QString Maiusculas(const QString& texto)
{
    QString m = texto;
    for (QChar& c : m)
        c = c.toUpper();
    return m;
}

QString TiraLimite(QString lista)
{
    auto tiraPalavra = [&lista](const QString& palavra) {
        if (lista.startsWith(palavra, Qt::CaseInsensitive)) {
            lista = lista.mid(palavra.size()).trimmed();
            return true;
        }
        return false;
    };
    if (!tiraPalavra(QStringLiteral("TOP ")) && !tiraPalavra(QStringLiteral("FIRST ")))
        return lista;
    static const QRegularExpression numero(QStringLiteral("^[0-9]+(\\s+|$)"));
    const auto m = numero.match(lista);
    if (m.hasMatch())
        lista = lista.mid(m.capturedLength()).trimmed();
    tiraPalavra(QStringLiteral("PERCENT "));
    return lista;
}

}  // namespace

QString ClausulaSQL(const QString& sql, int indice, bool semLimite)
{
    const auto& palavras = modGeral::vgClausulasSQL;
    if (indice < 0 || indice >= palavras.size())
        return {};
    const QString w = Normaliza(QLatin1Char(' ') + sql + QLatin1Char(' '));
    const QString u = Maiusculas(w);
    const QList<bool> livre = PosicoesLivres(u);

    const int p = AchaPalavra(u, livre, palavras.at(indice));
    if (p < 0)
        return (indice == modSQL::cFrom && !sql.trimmed().isEmpty()) ? sql.trimmed() : QString();
    const int inicio = p + palavras.at(indice).size();
    int fim = u.size();
    for (const QString& outra : palavras) {
        const int q = AchaPalavra(u, livre, outra);
        if (q >= inicio && q < fim)
            fim = q;
    }
    QString clausula = w.mid(inicio, fim - inicio).trimmed();
    if (semLimite && indice == modSQL::cSelect)
        clausula = TiraLimite(clausula);
    return clausula;
}

QString MontaSQL(const QString& sql, int indice, const QString& novo)
{
    const auto& palavras = modGeral::vgClausulasSQL;
    QString resultado;
    for (int i = 0; i < palavras.size(); ++i) {
        // the row limit of the select list is kept: a rebuilt text returns the same rows
        const QString clausula = i == indice ? novo.trimmed() : ClausulaSQL(sql, i, false);
        if (!clausula.isEmpty())
            resultado += palavras.at(i).mid(1) + clausula + QStringLiteral("\r\n");
    }
    while (resultado.startsWith(u' '))
        resultado.remove(0, 1);
    return resultado;
}

QString ColcheteNome(const QString& nome)
{
    static const QRegularExpression especiais(QStringLiteral("[ /\\-~]"));
    if (!nome.contains(especiais) || nome.startsWith(u'[') || nome.endsWith(u']'))
        return nome;
    const int ponto = nome.indexOf(u'.');
    if (ponto < 0)
        return QLatin1Char('[') + nome + QLatin1Char(']');
    return ColcheteNome(nome.left(ponto)) + QLatin1Char('.') + ColcheteNome(nome.mid(ponto + 1));
}

int ContaOcorrencias(const QString& texto, const QString& procurado)
{
    if (procurado.isEmpty())
        return 0;
    int n = 0;
    for (int p = texto.indexOf(procurado); p >= 0; p = texto.indexOf(procurado, p + 1))
        ++n;
    return n;
}

bool AbreConsulta(Recordset& rs, const QString& sql)
{
    rs.Close();
    return rs.Open(sql);
}
