#include "FonteLista.h"

#include "ModFennick.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

FonteLista::~FonteLista() = default;

QString FonteLista::campoReal(const QString& nome) const
{
    const QString n = nome.trimmed();
    for (const QString& c : campos())
        if (c.compare(n, Qt::CaseInsensitive) == 0)
            return c;
    return {};
}

static bool tipoTexto(int t) { return t == QMetaType::QString || t == QMetaType::QByteArray || t == QMetaType::QChar; }
static bool tipoData(int t) { return t == QMetaType::QDate || t == QMetaType::QDateTime || t == QMetaType::QTime; }

QList<QPair<QString, QVariant>> FonteLista::compilaFiltro(const QString& filtro, bool* ok) const
{
    QList<QPair<QString, QVariant>> r;
    if (ok)
        *ok = true;
    if (filtro.trimmed().isEmpty())
        return r;
    static const QRegularExpression e(QStringLiteral("\\s+AND\\s+"), QRegularExpression::CaseInsensitiveOption);
    const QStringList partes = filtro.split(e);
    for (const QString& p : partes) {
        const int igual = p.indexOf(QLatin1Char('='));
        QString nome = p.left(igual).remove(QLatin1Char('[')).remove(QLatin1Char(']')).trimmed();
        const QString campo = igual < 0 ? QString() : campoReal(nome);
        if (campo.isEmpty() || r.size() >= 10) {
            if (ok)
                *ok = false;
            return {};
        }
        QString texto = p.mid(igual + 1).trimmed();
        if (texto.size() >= 2 && texto.startsWith(QLatin1Char('\'')) && texto.endsWith(QLatin1Char('\'')))
            texto = texto.mid(1, texto.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
        else
            texto.remove(QLatin1Char('\''));
        const int tipo = tipoCampo(campo);
        QVariant v;
        if (tipoTexto(tipo))
            v = texto;
        else if (tipoData(tipo)) {
            const QDateTime d = modFennick::TextoParaData(texto);
            v = d.isValid() ? QVariant(d) : QVariant();
        } else {
            static const QRegularExpression n(QStringLiteral("^\\s*[-+]?[0-9]*\\.?[0-9]*"));
            v = n.match(texto).captured(0).trimmed().toDouble();
        }
        r.append({campo, v});
    }
    return r;
}

// ---------------------------------------------------------------- SQL source

FonteListaSql::FonteListaSql(QSqlDatabase db, const QString& sql, const QVariantList& parametros, const QString& ordem)
    : m_db(db), m_sql(sql.trimmed()), m_ordem(ordem), m_parametros(parametros)
{
    QSqlQuery q(m_db);
    if (!abre(q, sqlBusca({}, 0), {}))
        return;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) {
        m_campos << rec.fieldName(i);
        m_tipos << rec.field(i).metaType().id();
        m_tamanhos << std::max(rec.field(i).length(), 0);
    }
}

bool FonteListaSql::firebird() const { return m_db.driverName() == QLatin1String("QIBASE"); }

int FonteListaSql::tipoCampo(const QString& campo) const
{
    const int i = m_campos.indexOf(campoReal(campo));
    return i < 0 ? QMetaType::UnknownType : m_tipos.at(i);
}

int FonteListaSql::tamanhoCampo(const QString& campo) const
{
    const int i = m_campos.indexOf(campoReal(campo));
    return i < 0 ? 0 : m_tamanhos.at(i);
}

QString FonteListaSql::identificador(const QString& campo) const
{
    // only names the query itself returns reach the SQL text
    static const QRegularExpression simples(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    const QString real = campoReal(campo);
    if (real.isEmpty())
        return {};
    if (simples.match(real).hasMatch())
        return QStringLiteral("T.") + real;
    QString q = real;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QStringLiteral("T.\"") + q + QLatin1Char('"');
}

QString FonteListaSql::sqlBusca(const QString& condicao, int quantas, int pular) const
{
    QStringList conds;
    if (!m_selectFilter.trimmed().isEmpty())
        conds << QLatin1Char('(') + m_selectFilter + QLatin1Char(')');
    for (const auto& par : m_igualdades)
        conds << (par.second.isNull() ? identificador(par.first) + QStringLiteral(" IS NULL")
                                      : identificador(par.first) + QStringLiteral(" = ?"));
    if (!condicao.isEmpty())
        conds << condicao;
    QString s = QStringLiteral("SELECT ");
    if (firebird() && quantas >= 0) {
        s += QStringLiteral("FIRST %1 ").arg(quantas);
        if (pular > 0)
            s += QStringLiteral("SKIP %1 ").arg(pular);
    }
    s += QStringLiteral("* FROM (") + m_sql + QStringLiteral(") T");
    if (!conds.isEmpty())
        s += QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND "));
    if (!m_ordem.trimmed().isEmpty() && quantas > 0)
        s += QStringLiteral(" ORDER BY ") + m_ordem;
    if (!firebird() && quantas >= 0) {
        s += QStringLiteral(" LIMIT %1").arg(quantas);
        if (pular > 0)
            s += QStringLiteral(" OFFSET %1").arg(pular);
    }
    return s;
}

void FonteListaSql::defineFiltro(const QString& selectFilter, const QList<QPair<QString, QVariant>>& igualdades)
{
    m_selectFilter = selectFilter;
    m_igualdades.clear();
    for (const auto& par : igualdades)
        if (!campoReal(par.first).isEmpty())
            m_igualdades.append({campoReal(par.first), par.second});
    m_contagem = -1;
    m_ancoras.clear();
    m_ancorasProntas = false;
}

bool FonteListaSql::abre(QSqlQuery& q, const QString& sql, const QVariantList& valores)
{
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        m_erro = q.lastError().text();
        return false;
    }
    // the host's parameters, then the filter's values, then the search's, as sqlBusca places them
    for (const QVariant& v : m_parametros)
        q.addBindValue(v);
    for (const auto& par : m_igualdades)
        if (!par.second.isNull())
            q.addBindValue(par.second);
    for (const QVariant& v : valores)
        q.addBindValue(v);
    if (!q.exec()) {
        m_erro = q.lastError().text();
        return false;
    }
    return true;
}

QList<LinhaLista> FonteListaSql::executa(const QString& sql, const QVariantList& valores)
{
    QList<LinhaLista> r;
    QSqlQuery q(m_db);
    if (!abre(q, sql, valores))
        return r;
    while (q.next()) {
        LinhaLista l;
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            l.insert(rec.fieldName(i), rec.value(i));
        r.append(l);
    }
    return r;
}

int FonteListaSql::contagem()
{
    if (m_contagem >= 0)
        return m_contagem;
    QString s = sqlBusca({}, -1);
    s.replace(0, QStringLiteral("SELECT * ").size(), QStringLiteral("SELECT COUNT(*) AS N "));
    const auto r = executa(s, {});
    m_contagem = r.isEmpty() ? 0 : r.first().value(r.first().firstKey()).toInt();
    return m_contagem;
}

QList<LinhaLista> FonteListaSql::linhas(int inicio, int quantas)
{
    if (quantas <= 0)
        return {};
    // skipping rows costs as many reads as rows skipped: start from the last key noted
    // before the page, found through the sort column's index
    auto depois = std::upper_bound(m_ancoras.cbegin(), m_ancoras.cend(), inicio,
                                   [](int p, const Ancora& a) { return p < a.posicao; });
    if (depois != m_ancoras.cbegin() && (depois - 1)->posicao > 0) {
        const Ancora& a = *(depois - 1);
        const QString id = identificador(colunaDeOrdem());
        return executa(sqlBusca(id + QStringLiteral(" >= ?"), quantas, inicio - a.posicao), {a.chave});
    }
    return executa(sqlBusca({}, quantas, inicio), {});
}

std::optional<LinhaLista> FonteListaSql::umaLinha(const QString& condicao, const QVariantList& valores)
{
    const auto r = executa(sqlBusca(condicao, 1), valores);
    if (r.isEmpty())
        return std::nullopt;
    return r.first();
}

std::optional<LinhaLista> FonteListaSql::linhaComValor(const QString& campo, const QVariant& valor)
{
    const QString id = identificador(campo);
    if (id.isEmpty() || !valor.isValid() || valor.isNull())
        return std::nullopt;
    return umaLinha(id + QStringLiteral(" = ?"), {valor});
}

std::optional<LinhaLista> FonteListaSql::primeiraComPrefixo(const QString& campo, const QString& prefixo)
{
    const QString id = identificador(campo);
    if (id.isEmpty() || prefixo.isEmpty())
        return std::nullopt;
    const int tipo = tipoCampo(campo);
    const bool texto = tipoTexto(tipo);
    // A date or a number is looked for as the value typed, not as the start of its text: the
    // typed date against the column's dates, the typed number against its numbers.
    if (tipoData(tipo)) {
        const QDateTime d = modFennick::TextoParaData(prefixo);
        if (!d.isValid())
            return std::nullopt;
        return umaLinha(id + QStringLiteral(" = ?"), {tipo == QMetaType::QDate ? QVariant(d.date()) : QVariant(d)});
    }
    if (!texto)
        return umaLinha(id + QStringLiteral(" = ?"), {modFennick::LeNumero(prefixo)});
    if (firebird()) {
        // STARTING WITH takes the value as it is (no wildcards) and uses the column's index
        const QString col = texto ? id : QStringLiteral("CAST(%1 AS VARCHAR(64))").arg(id);
        return umaLinha(col + QStringLiteral(" STARTING WITH ?"), {prefixo});
    }
    QString p = prefixo;
    p.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('%'), QStringLiteral("\\%")).replace(QLatin1Char('_'), QStringLiteral("\\_"));
    const QString col = texto ? id : QStringLiteral("CAST(%1 AS TEXT)").arg(id);
    return umaLinha(col + QStringLiteral(" LIKE ? ESCAPE '\\'"), {p + QLatin1Char('%')});
}

QString FonteListaSql::colunaDeOrdem() const
{
    // one ascending sort column of the result (nulls sort first)
    static const QRegularExpression simples(QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_$]*)(\\s+ASC)?\\s*$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const auto m = simples.match(m_ordem);
    return m.hasMatch() ? campoReal(m.captured(1)) : QString();
}

void FonteListaSql::preparaPosicoes()
{
    if (m_ancorasProntas)
        return;
    const QString campo = colunaDeOrdem();
    if (campo.isEmpty())
        return;
    // one pass over the sort column's values (the index gives them in order) counts the
    // rows and notes where a new key begins every few hundred rows
    m_ancorasProntas = true;
    m_ancoras.clear();
    QString s = sqlBusca({}, -1);
    s.replace(0, QStringLiteral("SELECT * ").size(), QStringLiteral("SELECT %1 AS K ").arg(identificador(campo)));
    s += QStringLiteral(" ORDER BY ") + m_ordem;
    QSqlQuery q(m_db);
    if (!abre(q, s, {}))
        return;
    // A key is noted only where the database surely begins a new run of equal keys: texts
    // are compared without letter case, accents and trailing blanks, as a column's collation
    // may compare them.
    auto dobra = [](const QVariant& v) -> QVariant {
        if (v.metaType().id() != QMetaType::QString)
            return v;
        QString t = v.toString().normalized(QString::NormalizationForm_D);
        t.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
        while (t.endsWith(QLatin1Char(' ')))
            t.chop(1);
        return t.toCaseFolded();
    };
    int n = 0;
    QVariant anterior;
    while (q.next()) {
        const QVariant k = q.value(0);
        const QVariant d = k.isNull() ? QVariant() : dobra(k);
        if (!k.isNull() && (m_ancoras.isEmpty() || n - m_ancoras.last().posicao >= PassoAncora) && d != anterior)
            m_ancoras.append({k, n});
        anterior = d;
        ++n;
    }
    m_contagem = n;
}

int FonteListaSql::posicaoDe(const LinhaLista& linha, const LinhaLista* dica, int posDica)
{
    const QString campo = colunaDeOrdem();
    if (campo.isEmpty())
        return -1;
    const QVariant chave = linha.value(campo);
    if (!chave.isValid() || chave.isNull())
        return 0;
    const QString id = identificador(campo);
    auto conta = [&](const QString& condicao, const QVariantList& valores) {
        QString s = sqlBusca(condicao, -1);
        s.replace(0, QStringLiteral("SELECT * ").size(), QStringLiteral("SELECT COUNT(*) AS N "));
        const auto r = executa(s, valores);
        return r.isEmpty() ? -1 : r.first().value(r.first().firstKey()).toInt();
    };
    QVariant chaveDica = dica && posDica >= 0 ? dica->value(campo) : QVariant();
    preparaPosicoes();
    if (!m_ancoras.isEmpty()) {
        // the last key noted at or before this one; the last row found instead when it lies
        // between the two
        auto depois = std::upper_bound(m_ancoras.cbegin(), m_ancoras.cend(), chave, [](const QVariant& k, const Ancora& a) {
            return QVariant::compare(k, a.chave) == QPartialOrdering::Less;
        });
        const Ancora& a = *(depois == m_ancoras.cbegin() ? depois : depois - 1);
        const bool dicaEntre = chaveDica.isValid() && !chaveDica.isNull() &&
                               QVariant::compare(a.chave, chaveDica) != QPartialOrdering::Greater &&
                               QVariant::compare(chaveDica, chave) != QPartialOrdering::Greater;
        if (!dicaEntre) {
            chaveDica = a.chave;
            posDica = a.posicao;
        }
    }
    if (chaveDica.isValid() && !chaveDica.isNull()) {
        // only the rows between the known row's key and this one are counted
        const QString entre = QStringLiteral("(%1 >= ? AND %1 < ?)").arg(id);
        const int adiante = conta(entre, {chaveDica, chave});
        if (adiante > 0)
            return posDica + adiante;
        const int atras = conta(entre, {chave, chaveDica});
        if (adiante == 0 && atras >= 0)
            return posDica - atras;
    }
    return conta(QStringLiteral("(%1 < ? OR %1 IS NULL)").arg(id), {chave});
}

// ---------------------------------------------------------------- rows in memory

FonteListaMemoria::FonteListaMemoria(const QStringList& campos, const QList<QVariantList>& linhas)
    : m_campos(campos), m_linhas(linhas)
{
}

int FonteListaMemoria::tipoCampo(const QString& campo) const
{
    const int i = m_campos.indexOf(campoReal(campo));
    if (i < 0)
        return QMetaType::UnknownType;
    for (const auto& l : m_linhas)
        if (i < l.size() && l.at(i).isValid() && !l.at(i).isNull())
            return l.at(i).metaType().id();
    return QMetaType::QString;
}

void FonteListaMemoria::defineFiltro(const QString&, const QList<QPair<QString, QVariant>>& igualdades)
{
    m_igualdades.clear();
    for (const auto& par : igualdades)
        if (!campoReal(par.first).isEmpty())
            m_igualdades.append({campoReal(par.first), par.second});
}

LinhaLista FonteListaMemoria::linha(int i) const
{
    LinhaLista l;
    const auto& v = m_linhas.at(i);
    for (int c = 0; c < m_campos.size(); ++c)
        l.insert(m_campos.at(c), c < v.size() ? v.at(c) : QVariant());
    return l;
}

QList<int> FonteListaMemoria::visiveis() const
{
    QList<int> r;
    for (int i = 0; i < m_linhas.size(); ++i) {
        bool passa = true;
        for (const auto& par : m_igualdades) {
            const QVariant v = m_linhas.at(i).value(m_campos.indexOf(par.first));
            if (v.toString() != par.second.toString())
                passa = false;
        }
        if (passa)
            r.append(i);
    }
    return r;
}

QList<LinhaLista> FonteListaMemoria::linhas(int inicio, int quantas)
{
    QList<LinhaLista> r;
    const QList<int> vis = visiveis();
    for (int i = std::max(0, inicio); i < vis.size() && r.size() < quantas; ++i)
        r.append(linha(vis.at(i)));
    return r;
}

std::optional<LinhaLista> FonteListaMemoria::linhaComValor(const QString& campo, const QVariant& valor)
{
    const int c = m_campos.indexOf(campoReal(campo));
    if (c < 0)
        return std::nullopt;
    for (int i : visiveis())
        if (m_linhas.at(i).value(c) == valor || m_linhas.at(i).value(c).toString() == valor.toString())
            return linha(i);
    return std::nullopt;
}

int FonteListaMemoria::posicaoDe(const LinhaLista& l, const LinhaLista*, int)
{
    const QList<int> vis = visiveis();
    for (int i = 0; i < vis.size(); ++i)
        if (linha(vis.at(i)) == l)
            return i;
    return -1;
}

std::optional<LinhaLista> FonteListaMemoria::primeiraComPrefixo(const QString& campo, const QString& prefixo)
{
    const int c = m_campos.indexOf(campoReal(campo));
    if (c < 0 || prefixo.isEmpty())
        return std::nullopt;
    for (int i : visiveis())
        if (m_linhas.at(i).value(c).toString().startsWith(prefixo, Qt::CaseInsensitive))
            return linha(i);
    return std::nullopt;
}
