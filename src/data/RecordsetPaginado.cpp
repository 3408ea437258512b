#include "Recordset.h"
#include "RecordsetInterno.h"

#include "Banco.h"

#include <QDataStream>
#include <QIODevice>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace RecordsetApoio;

bool Recordset::OpenPaginado(const QString& tabela, const QString& condicao, const QVariantList& parametros,
                             const QString& ordem)
{
    return OpenPaginado(modData::vgConexao(), tabela, condicao, parametros, ordem);
}

bool Recordset::OpenPaginado(QSqlDatabase db, const QString& tabela, const QString& condicao,
                             const QVariantList& parametros, const QString& ordem)
{
    Close();
    // the table must be one the database has, with a primary key; the order columns of it
    auto d = std::make_shared<Dados>();
    d->db = db;
    dados_ = d;
    if (!NomeValido(tabela) || !DefineTabela(tabela) || d->chave.isEmpty()) {
        d->nomes.clear();
        d->erro = QSqlError(QStringLiteral("paged rows need a table of the database with a primary key"), {},
                            QSqlError::StatementError);
        return false;
    }
    auto pag = std::make_unique<Paginacao>();
    pag->tabela = d->tabela;
    // the columns as the table describes them (one catalogue query; a statement's own
    // description asks the catalogue once per column)
    {
        const QSqlRecord rec = db.record(d->tabela);
        QStringList lista;
        for (int i = 0; i < rec.count(); ++i) {
            const QString nome = rec.fieldName(i).toUpper();
            if (!NomeValido(nome))
                continue;
            d->indices.insert(nome, int(d->nomes.size()));
            d->nomes << rec.fieldName(i);
            d->tipos << rec.field(i).metaType();
            d->tamanhos << rec.field(i).length();
            lista << nome;
        }
        pag->lista = lista.join(QStringLiteral(", "));
        for (const QString& k : d->chave) {
            const int i = d->indices.value(k, -1);
            pag->chave << i;
            if (pag->colData < 0 && d->tipos.value(i).id() == QMetaType::QDateTime)
                pag->colData = i;
            else
                pag->prefixo << i;
        }
        if (pag->chave.contains(-1)) {
            d->nomes.clear();
            d->erro = QSqlError(QStringLiteral("key column not readable"), {}, QSqlError::StatementError);
            return false;
        }
    }
    pag->condicao = condicao.trimmed();
    pag->parametros = parametros;
    pag->ordemAberta = ordem;
    for (const QString& parte : ordem.split(u',', Qt::SkipEmptyParts)) {
        const QStringList palavras = parte.simplified().split(u' ');
        const QString campo = palavras.value(0).toUpper();
        const QString sentido = palavras.value(1).toUpper();
        if (palavras.size() > 2 || !NomeValido(campo) || !d->colunasTabela.contains(campo)
            || !(sentido.isEmpty() || sentido == QLatin1String("ASC") || sentido == QLatin1String("DESC"))) {
            d->nomes.clear();
            d->erro = QSqlError(QStringLiteral("order is not of the table's columns"), {}, QSqlError::StatementError);
            return false;
        }
        pag->ordemBase << Ordem{campo, sentido == QLatin1String("DESC")};
    }
    // Columns held to one value by the condition ("COL = ?" joined by AND only) need not
    // be compared when reading after a row, so the read starts on the index at that row.
    static const QRegularExpression ou(QStringLiteral("\\b(OR|NOT)\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression igual(QStringLiteral("(?:^|\\(|\\bAND\\b)\\s*([A-Za-z_][A-Za-z0-9_$]*)\\s*=\\s*\\?"),
                                          QRegularExpression::CaseInsensitiveOption);
    // The bounds it gives other columns the same way ("COL >= ?", "COL BETWEEN ? AND ?"):
    // a read after a row walks its range only up to where the condition's period ends.
    static const QRegularExpression limite(
        QStringLiteral("(?:^|\\(|\\bAND\\b)\\s*([A-Za-z_][A-Za-z0-9_$]*)\\s*(?:(>=|<=|>|<)\\s*\\?|(BETWEEN)\\s+\\?\\s+AND\\s+\\?)"),
        QRegularExpression::CaseInsensitiveOption);
    if (!pag->condicao.contains(ou)) {
        for (auto it = igual.globalMatch(pag->condicao); it.hasNext();) {
            const QString col = it.next().captured(1).toUpper();
            if (d->colunasTabela.contains(col))
                pag->fixas.insert(col);
        }
        for (auto it = limite.globalMatch(pag->condicao); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString col = m.captured(1).toUpper();
            if (!d->colunasTabela.contains(col))
                continue;
            // the place of the value: the markers before it in the condition
            const int primeiro = int(pag->condicao.left(m.capturedEnd(1)).count(u'?'));
            Paginacao::Limites& l = pag->limites[col];
            if (!m.captured(3).isEmpty()) {
                l.minimos << primeiro;
                l.maximos << primeiro + 1;
            } else if (m.captured(2).startsWith(u'>')) {
                l.minimos << primeiro;
            } else {
                l.maximos << primeiro;
            }
        }
    }
    // the indexes, to know which orders the engine can walk without sorting
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral(
            "SELECT I.RDB$INDEX_NAME, COALESCE(I.RDB$INDEX_TYPE, 0), TRIM(S.RDB$FIELD_NAME) FROM RDB$INDICES I "
            "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
            "WHERE I.RDB$RELATION_NAME = ? AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0 "
            "ORDER BY I.RDB$INDEX_NAME, S.RDB$FIELD_POSITION"));
        q.addBindValue(d->tabela.toUpper());
        QString atual;
        if (q.exec()) {
            while (q.next()) {
                if (q.value(0).toString() != atual) {
                    atual = q.value(0).toString();
                    pag->indices.append({atual.trimmed(), q.value(1).toInt() == 1, {}});
                }
                pag->indices.last().colunas << q.value(2).toString().toUpper();
            }
        }
    }
    d->pag = std::move(pag);
    d->sql = QStringLiteral("SELECT * FROM ") + d->tabela
             + (condicao.trimmed().isEmpty() ? QString() : QStringLiteral(" WHERE ") + condicao.trimmed())
             + (ordem.trimmed().isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + ordem.simplified());
    visao_ = std::make_unique<Visao>();
    if (!Sort(QList<Ordem>{})) {  // the first page, and the columns with it
        const QSqlError erro = d->erro;
        d->nomes.clear();
        d->erro = erro;
        return false;
    }
    return true;
}

bool Recordset::Paginado() const { return dados_ && dados_->pag; }

bool Recordset::LeituraDeTodas(QSqlDatabase* db, QString* sql, QVariantList* parametros) const
{
    if (!Paginado())
        return false;
    const Paginacao& p = *dados_->pag;
    QStringList ordem;
    for (const Ordem& o : p.ordem)
        ordem << o.campo + (o.descendente ? QStringLiteral(" DESC") : QString());
    *db = dados_->db;
    *sql = QStringLiteral("SELECT ") + p.lista + QStringLiteral(" FROM ") + p.tabela;
    if (!p.condicao.isEmpty())
        *sql += QStringLiteral(" WHERE (") + p.condicao + u')';
    if (!ordem.isEmpty())
        *sql += QStringLiteral(" ORDER BY ") + ordem.join(QStringLiteral(", "));
    *parametros = p.parametros;
    return true;
}

// ---------------------------------------------------------------- paged mode

namespace {

constexpr int kBitsInstante = 44;  // milliseconds since 1900: up to the year 2457
constexpr qint64 kMascaraInstante = (qint64(1) << kBitsInstante) - 1;
constexpr qint64 kMsDia = 86400000;
const qint64 kDia1900 = QDate(1900, 1, 1).toJulianDay();

struct Termo {
    QString coluna;
    bool desc;
    QVariant valor;
};

// "after v" and "at or after v" for one column of the order. Null sorts first going up
// and last going down, as the engine orders them.
QString Depois(const Termo& t, bool inclusive, QVariantList& valores)
{
    const bool nulo = SemValor(t.valor);
    if (!t.desc) {
        if (nulo)
            return inclusive ? QStringLiteral("1=1") : t.coluna + QStringLiteral(" IS NOT NULL");
        valores << t.valor;
        return t.coluna + (inclusive ? QStringLiteral(">=?") : QStringLiteral(">?"));
    }
    if (nulo)
        return inclusive ? t.coluna + QStringLiteral(" IS NULL") : QStringLiteral("1=0");
    valores << t.valor;
    return QStringLiteral("(%1%2? OR %1 IS NULL)").arg(t.coluna, inclusive ? QStringLiteral("<=") : QStringLiteral("<"));
}

// The rows after a row in an order: c1 >= v1 AND (c1 > v1 OR (c2 >= v2 AND (...))),
// whose first term bounds the index read.
QString Cadeia(const QList<Termo>& termos, int i, bool inclusive, QVariantList& valores)
{
    if (i == termos.size() - 1)
        return Depois(termos[i], inclusive, valores);
    QString s = Depois(termos[i], true, valores);
    s += QStringLiteral(" AND (") + Depois(termos[i], false, valores) + QStringLiteral(" OR ");
    s += Cadeia(termos, i + 1, inclusive, valores);
    return s + u')';
}

// A range on the first compared column, put before everything else: the engine bounds its
// index walk by one range per column, the first it meets, so this one must come before a
// period the condition gives on the same column. Only instants get it (the register
// histories are walked by DATA); other columns keep the plain comparisons.
struct Faixa {
    QString coluna;
    QVariant de, ate;
    void Limita(const Termo& t, bool acima)  // acima: the rows at or above t's value
    {
        if (t.valor.metaType().id() != QMetaType::QDateTime || SemValor(t.valor))
            return;
        coluna = t.coluna;
        (acima ? de : ate) = t.valor;
    }
    // Narrows the range to a bound the condition gives the same column, so that the range
    // the engine walks ends where the condition's period ends.
    void Corta(const QVariant& minimo, const QVariant& maximo)
    {
        auto instante = [](const QVariant& v) { return v.metaType().id() == QMetaType::QDateTime && !SemValor(v); };
        if (instante(minimo) && (!de.isValid() || minimo.toDateTime() > de.toDateTime()))
            de = minimo;
        if (instante(maximo) && (!ate.isValid() || maximo.toDateTime() < ate.toDateTime()))
            ate = maximo;
    }
    // The same with the condition's bounds of the column: the places of their values.
    void Corta(const QList<int>& minimos, const QList<int>& maximos, const QVariantList& valores)
    {
        for (int i : minimos)
            Corta(valores.value(i), {});
        for (int i : maximos)
            Corta({}, valores.value(i));
    }
    QString Sql(QVariantList& valores) const
    {
        if (coluna.isEmpty())
            return {};
        valores << (de.isValid() ? de : QVariant(QDateTime(QDate(1, 1, 1), QTime(0, 0))))
                << (ate.isValid() ? ate : QVariant(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999))));
        return coluna + QStringLiteral(" BETWEEN ? AND ?");
    }
};

QByteArray ChavePrefixo(const QVector<QVariant>& valores)
{
    QByteArray b;
    QDataStream out(&b, QIODevice::WriteOnly);
    for (const QVariant& v : valores)
        out << v;
    return b;
}

}  // namespace

qint64 Recordset::LinhasConhecidas() const
{
    if (!dados_)
        return 0;
    if (!Paginado())
        return const_cast<Recordset*>(this)->ContagemArmazenada();
    if (visao_->filtro)
        return qint64(visao_->marcasFiltro.size());
    const Paginacao& p = *dados_->pag;
    return p.contagem >= 0 ? p.contagem : p.lidasFrente;
}

bool Recordset::FimConhecido() const
{
    if (!Paginado())
        return true;
    const Paginacao& p = *dados_->pag;
    return visao_->filtro || p.contagem >= 0 || p.fimFrente;
}

Recordset::Bookmark Recordset::PagMarca(const QVector<QVariant>& linha) const
{
    Paginacao& p = *dados_->pag;
    QVector<QVariant> pre;
    for (int k : p.prefixo)
        pre << linha.value(k);
    int id = p.ultimoId;
    if (id < 0 || pre != p.ultimoPrefixo) {
        const QByteArray chave = ChavePrefixo(pre);
        id = p.prefixos.value(chave, -1);
        if (id < 0) {
            id = int(p.valoresPrefixo.size());
            if (id >= (1 << (63 - kBitsInstante)))
                return -1;
            p.valoresPrefixo.push_back(pre);
            p.prefixos.insert(chave, id);
        }
        p.ultimoPrefixo = pre;
        p.ultimoId = id;
    }
    qint64 ms = 0;
    if (p.colData >= 0) {
        const QDateTime dt = ComoDataHora(linha.value(p.colData));
        ms = std::clamp<qint64>((dt.date().toJulianDay() - kDia1900) * kMsDia + dt.time().msecsSinceStartOfDay(), 0,
                                kMascaraInstante);
    }
    return (qint64(id) << kBitsInstante) | ms;
}

bool Recordset::PagChaveDaMarca(Bookmark marca, QVector<QVariant>& linha) const
{
    const Paginacao& p = *dados_->pag;
    const qint64 id = marca >> kBitsInstante;
    if (marca < 0 || id >= qint64(p.valoresPrefixo.size()))
        return false;
    linha = QVector<QVariant>(dados_->nomes.size());
    const QVector<QVariant>& pre = p.valoresPrefixo[size_t(id)];
    for (int k = 0; k < p.prefixo.size(); ++k)
        linha[p.prefixo[k]] = pre.value(k);
    if (p.colData >= 0) {
        const qint64 ms = marca & kMascaraInstante;
        linha[p.colData] = QDateTime(QDate::fromJulianDay(kDia1900 + ms / kMsDia),
                                     QTime::fromMSecsSinceStartOfDay(int(ms % kMsDia)));
    }
    return true;
}

bool Recordset::PagLe(bool reverso, const QVector<QVariant>* depoisDe, bool inclusive, qint64 pular, qint64 quantas,
                      std::vector<QVector<QVariant>>& linhas) const
{
    Dados& d = *dados_;
    const Paginacao& p = *d.pag;
    // the parts of the WHERE, in this order: the range, the place in the order, the condition
    Faixa faixa;
    QStringList onde;
    QVariantList valores;
    if (depoisDe) {
        QList<Termo> termos;
        for (const Ordem& o : p.ordem)
            if (!p.fixas.contains(o.campo))
                termos << Termo{o.campo, o.descendente != reverso, depoisDe->value(IndiceCampo(o.campo))};
        if (termos.isEmpty()) {
            onde << (inclusive ? QStringLiteral("1=1") : QStringLiteral("1=0"));
        } else {
            faixa.Limita(termos[0], !termos[0].desc);
            onde << u'(' + Cadeia(termos, 0, inclusive, valores) + u')';
        }
    }
    QStringList ordem;
    for (const Ordem& o : p.ordem)
        ordem << o.campo + ((o.descendente != reverso) ? QStringLiteral(" DESC") : QString());
    // The index that walks the most leading columns of the order in this direction. The
    // engine is told to walk it and nothing else: a page is then the rows from the place
    // the range starts, however far into the history it lies (left to itself, the engine
    // may also gather every entry of the equipment from another index on its column).
    int andaveis = 0;
    QString indice;
    for (const Paginacao::Indice& ix : p.indices) {
        int k = 0;
        while (k < p.ordem.size() && k < ix.colunas.size() && ix.colunas[k] == p.ordem[k].campo
               && (p.ordem[k].descendente != reverso) == ix.descendente)
            ++k;
        if (k > andaveis && NomeValido(ix.nome)) {
            andaveis = k;
            indice = ix.nome;
        }
    }
    const QString plano = indice.isEmpty() ? QString() : QStringLiteral(" PLAN (%1 ORDER %2)").arg(p.tabela, indice);
    // the range, within the period the condition gives its column
    const auto cortaPelaCondicao = [&] {
        const Paginacao::Limites l = p.limites.value(faixa.coluna);
        faixa.Corta(l.minimos, l.maximos, p.parametros);
    };
    // the WHERE as it stands, its values appended to v
    const auto clausula = [&](QVariantList& v) {
        QStringList partes;
        if (const QString f = faixa.Sql(v); !f.isEmpty())
            partes << f;
        partes += onde;
        v += valores;
        if (!p.condicao.isEmpty()) {
            partes << u'(' + p.condicao + u')';
            v += p.parametros;
        }
        return partes;
    };
    // the statement with the plan, and without it when the engine refuses the plan
    const auto executa = [&](const QString& antes, const QString& depois, const QVariantList& v) {
        if (!plano.isEmpty())
            if (QSqlQuery* q = PagExecuta(antes + plano + depois, v))
                return q;
        return PagExecuta(antes + depois, v);
    };
    // When the index walks only the first columns of the order (an order the table has no
    // index for in full), the last wanted row in those columns is read first, and only the
    // rows up to it are ordered in full.
    if (andaveis > 0 && andaveis < p.ordem.size()) {
        const QStringList prefixo = ordem.mid(0, andaveis);
        QStringList campos;
        for (int i = 0; i < andaveis; ++i)
            campos << p.ordem[i].campo;
        cortaPelaCondicao();
        QVariantList v{1, pular + quantas - 1};
        const QStringList partes = clausula(v);
        QString sql = QStringLiteral("SELECT FIRST ? SKIP ? ") + campos.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                      + p.tabela;
        if (!partes.isEmpty())
            sql += QStringLiteral(" WHERE ") + partes.join(QStringLiteral(" AND "));
        QSqlQuery* q = executa(sql, QStringLiteral(" ORDER BY ") + prefixo.join(QStringLiteral(", ")), v);
        if (!q)
            return false;
        QList<Termo> limite;
        if (q->next()) {
            for (int i = 0; i < andaveis; ++i)
                if (!p.fixas.contains(p.ordem[i].campo))
                    limite << Termo{p.ordem[i].campo, p.ordem[i].descendente == reverso, q->value(i)};
        }
        q->finish();
        if (!limite.isEmpty()) {
            faixa.Limita(limite[0], !limite[0].desc);
            onde << u'(' + Cadeia(limite, 0, true, valores) + u')';
        }
        // the rows up to that one are sorted: no index walks the order in full
        indice.clear();
    }
    cortaPelaCondicao();
    QVariantList todos{quantas, pular};
    const QStringList partes = clausula(todos);
    QString sql = QStringLiteral("SELECT FIRST ? SKIP ? ") + p.lista + QStringLiteral(" FROM ") + p.tabela;
    if (!partes.isEmpty())
        sql += QStringLiteral(" WHERE ") + partes.join(QStringLiteral(" AND "));
    const QString porOrdem = QStringLiteral(" ORDER BY ") + ordem.join(QStringLiteral(", "));
    QSqlQuery* pq = indice.isEmpty() ? PagExecuta(sql + porOrdem, todos) : executa(sql, porOrdem, todos);
    if (!pq)
        return false;
    QSqlQuery& q = *pq;
    while (q.next()) {
        QVector<QVariant> linha(d.nomes.size());
        for (int i = 0; i < linha.size(); ++i)
            linha[i] = q.value(i);
        linhas.push_back(std::move(linha));
    }
    const QSqlError erro = q.lastError();
    q.finish();
    if (erro.isValid()) {
        d.erro = erro;
        return false;
    }
    return true;
}

QSqlQuery* Recordset::PagExecuta(const QString& sql, const QVariantList& valores) const
{
    Dados& d = *dados_;
    Paginacao& p = *d.pag;
    std::shared_ptr<QSqlQuery>& q = p.preparadas[sql];
    if (!q) {
        if (p.preparadas.size() > 24) {  // a few shapes of statement are in use at a time
            p.preparadas.clear();
            return PagExecuta(sql, valores);
        }
        q = std::make_shared<QSqlQuery>(d.db);
        q->setForwardOnly(true);
        if (!q->prepare(sql)) {
            d.erro = q->lastError();
            d.tipoErro = TipoErroBanco::Nenhum;
            p.preparadas.remove(sql);
            return nullptr;
        }
    }
    for (int i = 0; i < valores.size(); ++i)
        q->bindValue(i, valores.at(i));
    if (!q->exec()) {
        d.erro = q->lastError();
        d.tipoErro = TipoErroBanco::Nenhum;
        q->finish();
        return nullptr;
    }
    return q.get();
}

void Recordset::PagGuarda(int espaco, qint64 inicio, std::vector<QVector<QVariant>>&& linhas) const
{
    Paginacao& p = *dados_->pag;
    if (linhas.empty())
        return;
    while (int(p.paginas.size()) >= p.maxPaginas) {
        auto menos = std::min_element(p.paginas.begin(), p.paginas.end(),
                                      [](const Pagina& a, const Pagina& b) { return a.uso < b.uso; });
        p.paginas.erase(menos);
    }
    Pagina pg;
    pg.espaco = espaco;
    pg.inicio = inicio;
    pg.linhas = std::move(linhas);
    for (int i = 0; i < int(pg.linhas.size()); ++i)
        pg.porMarca.insert(PagMarca(pg.linhas[size_t(i)]), i);
    pg.uso = ++p.relogio;
    if (espaco == 0)
        p.lidasFrente = std::max(p.lidasFrente, inicio + qint64(pg.linhas.size()));
    p.paginas.push_back(std::move(pg));
}

const QVector<QVariant>* Recordset::PagAcha(int espaco, qint64 indice, Bookmark* marca) const
{
    Paginacao& p = *dados_->pag;
    if (indice < 0)
        return nullptr;
    auto procura = [&](int esp, qint64 i) -> const QVector<QVariant>* {
        for (Pagina& pg : p.paginas) {
            if (pg.espaco != esp || i < pg.inicio || i >= pg.inicio + qint64(pg.linhas.size()))
                continue;
            pg.uso = ++p.relogio;
            const QVector<QVariant>& linha = pg.linhas[size_t(i - pg.inicio)];
            if (marca)
                *marca = PagMarca(linha);
            return &linha;
        }
        return nullptr;
    };
    if (const auto* r = procura(espaco, indice))
        return r;
    // once the count is known, a place from the end is a place from the start
    if (p.contagem >= 0 && indice < p.contagem)
        return procura(1 - espaco, p.contagem - 1 - indice);
    return nullptr;
}

const QVector<QVariant>* Recordset::PagLinha(int espaco, qint64 indice, Bookmark* marca) const
{
    if (indice < 0)
        return nullptr;
    if (const auto* r = PagAcha(espaco, indice, marca))
        return r;
    Paginacao& p = *dados_->pag;
    const qint64 n = p.porPagina;
    std::vector<QVector<QVariant>> linhas;
    if (const auto* ant = PagAcha(espaco, indice - 1)) {
        // the next page: the rows after the one before, on the index
        const QVector<QVariant> anterior = *ant;
        if (PagLe(espaco == 1, &anterior, false, 0, n, linhas)) {
            if (espaco == 0 && qint64(linhas.size()) < n)
                p.fimFrente = true;
            PagGuarda(espaco, indice, std::move(linhas));
        }
    } else if (const auto* prox = PagAcha(espaco, indice + 1)) {
        // the page before: the rows before the one after, read in the reversed order
        const QVector<QVariant> seguinte = *prox;
        const qint64 quantas = std::min(n, indice + 1);
        if (PagLe(espaco != 1, &seguinte, false, 0, quantas, linhas)) {
            std::reverse(linhas.begin(), linhas.end());
            const qint64 inicio = indice + 1 - qint64(linhas.size());
            PagGuarda(espaco, inicio, std::move(linhas));
        }
    } else {
        // a jump: by place, from the nearer end when the count is known
        int esp = espaco;
        qint64 i = indice;
        if (p.contagem >= 0 && indice < p.contagem && indice > p.contagem / 2) {
            esp = 1 - espaco;
            i = p.contagem - 1 - indice;
        }
        if (PagLe(esp == 1, nullptr, false, i, n, linhas)) {
            if (esp == 0 && qint64(linhas.size()) < n)
                p.fimFrente = true;
            PagGuarda(esp, i, std::move(linhas));
        }
    }
    return PagAcha(espaco, indice, marca);
}

const QVector<QVariant>* Recordset::PagPorMarca(Bookmark marca) const
{
    Paginacao& p = *dados_->pag;
    if (marca < 0)
        return nullptr;
    for (Pagina& pg : p.paginas) {
        const auto it = pg.porMarca.constFind(marca);
        if (it != pg.porMarca.constEnd()) {
            pg.uso = ++p.relogio;
            return &pg.linhas[size_t(it.value())];
        }
    }
    // gone from memory: read again by its key, within the query's condition
    QVector<QVariant> chave;
    if (!PagChaveDaMarca(marca, chave))
        return nullptr;
    Dados& d = *dados_;
    QString sql = QStringLiteral("SELECT ") + p.lista + QStringLiteral(" FROM ") + p.tabela + QStringLiteral(" WHERE ");
    QVariantList valores;
    if (!p.condicao.isEmpty()) {
        sql += u'(' + p.condicao + QStringLiteral(") AND ");
        valores = p.parametros;
    }
    QStringList termos;
    for (int k : p.chave) {
        termos << d.nomes[k].toUpper() + QStringLiteral("=?");
        valores << chave[k];
    }
    sql += termos.join(QStringLiteral(" AND "));
    QSqlQuery* q = PagExecuta(sql, valores);
    if (!q)
        return nullptr;
    if (!q->next()) {
        q->finish();
        return nullptr;
    }
    std::vector<QVector<QVariant>> linhas(1, QVector<QVariant>(d.nomes.size()));
    for (int i = 0; i < d.nomes.size(); ++i)
        linhas[0][i] = q->value(i);
    q->finish();
    PagGuarda(2, 0, std::move(linhas));
    return &p.paginas.back().linhas[0];
}

qint64 Recordset::PagContagem() const
{
    Dados& d = *dados_;
    Paginacao& p = *d.pag;
    if (p.contagem >= 0)
        return p.contagem;
    QSqlQuery* q = PagExecuta(QStringLiteral("SELECT COUNT(*) FROM ") + p.tabela
                                  + (p.condicao.isEmpty() ? QString() : QStringLiteral(" WHERE ") + p.condicao),
                              p.parametros);
    if (!q || !q->next()) {
        if (q) {
            d.erro = q->lastError();
            q->finish();
        }
        return std::max<qint64>(p.lidasFrente, 0);
    }
    p.contagem = q->value(0).toLongLong();
    q->finish();
    return p.contagem;
}

// The place of a row in the current order: from the pages held, else the rows before it.
qint64 Recordset::PagPosicaoDaMarca(Bookmark marca) const
{
    Dados& d = *dados_;
    Paginacao& p = *d.pag;
    for (const Pagina& pg : p.paginas) {
        const auto it = pg.porMarca.constFind(marca);
        if (it == pg.porMarca.constEnd() || pg.espaco == 2)
            continue;
        if (pg.espaco == 0)
            return pg.inicio + it.value();
        return PagContagem() - 1 - (pg.inicio + it.value());
    }
    const QVector<QVariant>* r = PagPorMarca(marca);
    if (!r)
        return -1;
    const QVector<QVariant> linha = *r;
    QList<Termo> termos;
    for (const Ordem& o : p.ordem)
        if (!p.fixas.contains(o.campo))
            termos << Termo{o.campo, !o.descendente, linha.value(IndiceCampo(o.campo))};
    QVariantList valores;
    Faixa faixa;
    QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + p.tabela + QStringLiteral(" WHERE ");
    if (!termos.isEmpty()) {
        faixa.Limita(termos[0], !termos[0].desc);
        const Paginacao::Limites limites = p.limites.value(faixa.coluna);
        faixa.Corta(limites.minimos, limites.maximos, p.parametros);
        if (const QString f = faixa.Sql(valores); !f.isEmpty())
            sql += f + QStringLiteral(" AND ");
    }
    sql += termos.isEmpty() ? QStringLiteral("1=0") : u'(' + Cadeia(termos, 0, false, valores) + u')';
    if (!p.condicao.isEmpty()) {
        sql += QStringLiteral(" AND (") + p.condicao + u')';
        valores += p.parametros;
    }
    QSqlQuery* q = PagExecuta(sql, valores);
    if (!q || !q->next()) {
        if (q)
            q->finish();
        return -1;
    }
    const qint64 antes = q->value(0).toLongLong();
    q->finish();
    return antes;
}

// Puts the cursor on a place of a space (BOF or EOF when there is no row there).
bool Recordset::PagPosiciona(int espaco, qint64 indice)
{
    Visao& v = *visao_;
    v.eofPag = false;
    v.linhaPag.clear();
    v.marcaPag = -1;
    const QVector<QVariant>* r = nullptr;
    Bookmark marca = -1;
    if (v.filtro) {
        espaco = 0;
        if (indice >= 0 && indice < qint64(v.marcasFiltro.size())) {
            marca = v.marcasFiltro[size_t(indice)];
            r = PagPorMarca(marca);
        } else if (indice >= 0) {
            v.eofPag = true;
        }
    } else if (indice >= 0) {
        r = PagLinha(espaco, indice, &marca);
        // no row there: past the end going on, before the start going back
        if (!r && espaco == 0)
            v.eofPag = true;
    } else if (espaco == 1) {
        v.eofPag = true;
    }
    if (!r) {
        v.espaco = 0;
        v.pos = v.eofPag ? std::max<qint64>(indice, 0) : -1;
        return false;
    }
    v.espaco = espaco;
    v.pos = indice;
    v.linhaPag = *r;
    v.marcaPag = marca;
    return true;
}

void Recordset::PagPasso(int direcao)
{
    Visao& v = *visao_;
    const bool bof = !v.eofPag && v.pos < 0;
    if (direcao > 0) {
        if (v.eofPag)
            return;
        if (bof)
            PagPosiciona(0, 0);
        else
            PagPosiciona(v.espaco, v.espaco == 1 ? v.pos - 1 : v.pos + 1);
    } else {
        if (bof)
            return;
        if (v.eofPag)
            MoveLast();
        else
            PagPosiciona(v.espaco, v.espaco == 1 ? v.pos + 1 : v.pos - 1);
    }
}

// A filter over paged rows walks them once in the current order and keeps the bookmarks
// of those that pass, not the rows.
void Recordset::PagRefazFiltro()
{
    Visao& v = *visao_;
    v.marcasFiltro.clear();
    v.marcasFiltro.shrink_to_fit();
    if (!v.filtro)
        return;
    Dados& d = *dados_;
    const Paginacao& p = *d.pag;
    QStringList ordem;
    for (const Ordem& o : p.ordem)
        ordem << o.campo + (o.descendente ? QStringLiteral(" DESC") : QString());
    QSqlQuery q(d.db);
    q.setForwardOnly(true);
    bool ok = q.prepare(QStringLiteral("SELECT ") + p.lista + QStringLiteral(" FROM ") + p.tabela
                        + (p.condicao.isEmpty() ? QString() : QStringLiteral(" WHERE ") + p.condicao)
                        + QStringLiteral(" ORDER BY ") + ordem.join(QStringLiteral(", ")));
    for (int i = 0; ok && i < p.parametros.size(); ++i)
        q.bindValue(i, p.parametros.at(i));
    if (!ok || !q.exec()) {
        d.erro = q.lastError();
        return;
    }
    QVector<QVariant> linha(d.nomes.size());
    while (q.next()) {
        for (int i = 0; i < linha.size(); ++i)
            linha[i] = q.value(i);
        if (v.filtro(Registro(&linha, &d.indices)))
            v.marcasFiltro.push_back(PagMarca(linha));
    }
}
