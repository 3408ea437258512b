#include "Recordset.h"

#include "Banco.h"
#include "ComposicaoSQL.h"
#include "Gravacao.h"

#include <QDataStream>
#include <QIODevice>
#include <QRegularExpression>
#include <QSet>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <unordered_map>

struct Recordset::Pagina {
    int espaco = 0;  // 0: places in the order; 1: places in the reversed order; 2: read by key
    qint64 inicio = 0;
    std::vector<QVector<QVariant>> linhas;
    QHash<qint64, int> porMarca;
    quint64 uso = 0;
};

struct Recordset::Paginacao {
    QString tabela;
    QString lista;            // the columns read, in the table's order
    QString condicao;
    QVariantList parametros;
    QString ordemAberta;      // as OpenPaginado got it
    QList<Ordem> ordemBase;   // the same, parsed
    QList<Ordem> ordem;       // what the reads use: the chosen columns, then the key
    QSet<QString> fixas;      // columns the condition holds to one value
    // the bounds the condition gives other columns ("COL >= ?", "COL BETWEEN ? AND ?"):
    // the places of their values among the condition's
    struct Limites {
        QList<int> minimos, maximos;
    };
    QHash<QString, Limites> limites;
    QList<int> chave;         // places of the key's columns in a row
    int colData = -1;         // the key's timestamp column, -1 when it has none
    QList<int> prefixo;       // the key's other columns
    QHash<QByteArray, int> prefixos;
    std::vector<QVector<QVariant>> valoresPrefixo;
    static constexpr int porPagina = Recordset::kLinhasPorPagina;
    static constexpr int maxPaginas = Recordset::kPaginasGuardadas;
    std::vector<Pagina> paginas;
    quint64 relogio = 0;
    qint64 contagem = -1;     // asked once, when first needed
    qint64 lidasFrente = 0;   // rows known from the first one on
    bool fimFrente = false;   // a read in order reached the last row
    bool vazio = false;
    // statements prepared once and run again with new values (preparing costs more
    // than reading a page)
    QHash<QString, std::shared_ptr<QSqlQuery>> preparadas;
    // the last key prefix seen, so most rows find their bookmark without a lookup
    QVector<QVariant> ultimoPrefixo;
    int ultimoId = -1;
    // indexes of the table: name, descending or not, and their columns
    struct Indice {
        QString nome;
        bool descendente = false;
        QStringList colunas;
    };
    QList<Indice> indices;
};

struct Recordset::Dados {
    QSqlDatabase db;
    std::unique_ptr<Paginacao> pag;
    QString sql;
    std::unique_ptr<QSqlQuery> cursor;  // still holding rows not fetched yet
    QStringList nomes;
    QHash<QString, int> indices;  // upper-case field name -> column
    QVector<QMetaType> tipos;
    QVector<int> tamanhos;
    std::vector<QVector<QVariant>> linhas;
    std::vector<char> excluida;
    qint64 excluidas = 0;
    QString tabela;
    QStringList chave;
    QSet<QString> colunasTabela;
    QSqlError erro;
    TipoErroBanco tipoErro = TipoErroBanco::Nenhum;  // when the write itself found the fault
    // Scaled numbers wider than a double holds (NUMERIC(16..18,s)): the driver reads them
    // as doubles, so a row's check before a write compares their stored text instead,
    // taken when the edit of that row began (empty text: not taken, compare the double).
    QVector<bool> largas;
    std::unordered_map<int, QVector<QString>> exatas;
};

struct Recordset::Visao {
    bool natural = true;
    std::vector<int> indices;
    qint64 pos = -1;
    Predicado filtro;
    QList<Ordem> ordem;
    Estado estado = Estado::Navegando;
    QVector<QVariant> buffer;
    QVector<bool> alterado;
    // paged mode: the current row is kept here, so it outlives its page
    int espaco = 0;
    bool eofPag = false;
    QVector<QVariant> linhaPag;
    Bookmark marcaPag = -1;
    std::vector<qint64> marcasFiltro;
};

namespace {

bool EhValorData(const QVariant& v)
{
    const int id = v.metaType().id();
    return id == QMetaType::QDate || id == QMetaType::QDateTime || id == QMetaType::QTime;
}

bool EhNumero(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Bool: case QMetaType::Char:
    case QMetaType::SChar: case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool SemValor(const QVariant& v) { return !v.isValid() || v.isNull(); }

QDateTime ComoDataHora(const QVariant& v)
{
    if (v.metaType().id() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    if (v.metaType().id() == QMetaType::QTime)
        return QDateTime(QDate(1899, 12, 30), v.toTime());
    return v.toDateTime();
}

// Typed three-way comparison; Null sorts before every value.
int Compara(const QVariant& a, const QVariant& b)
{
    if (SemValor(a) || SemValor(b))
        return SemValor(a) == SemValor(b) ? 0 : (SemValor(a) ? -1 : 1);
    if (EhNumero(a) && EhNumero(b)) {
        if (a.metaType().id() != QMetaType::Double && b.metaType().id() != QMetaType::Double
            && a.metaType().id() != QMetaType::Float && b.metaType().id() != QMetaType::Float) {
            const qlonglong x = a.toLongLong(), y = b.toLongLong();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (EhValorData(a) || EhValorData(b)) {
        const QDateTime x = ComoDataHora(a), y = ComoDataHora(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
}

// The driver has no query for it: a second begin fails while one is open (and an
// empty transaction begun here is undone at once).
bool EmTransacao(QSqlDatabase db)
{
    if (db.driverName() != QLatin1String("QIBASE"))
        return false;
    if (!db.transaction())
        return true;
    db.rollback();
    return false;
}

bool NomeValido(const QString& nome)
{
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    return ident.match(nome).hasMatch();
}

}  // namespace

QVariant Recordset::Registro::valor(const QString& campo) const
{
    return valor(indices_->value(campo.toUpper(), -1));
}

QVariant Recordset::Registro::valor(int indice) const
{
    return (indice >= 0 && indice < valores_->size()) ? valores_->at(indice) : QVariant();
}

Recordset::Predicado Recordset::Criterio(const QString& campo, Operador op, const QVariant& valor)
{
    return [campo, op, valor](const Registro& r) {
        const QVariant v = r.valor(campo);
        if (op == Operador::Nulo)
            return SemValor(v);
        if (SemValor(v) || SemValor(valor))
            return op == Operador::Diferente && SemValor(v) != SemValor(valor);
        QVariant alvo = valor;
        // a value of another kind is taken in the field's kind; one that does not
        // convert matches nothing
        if (EhNumero(v) && !EhNumero(alvo)) {
            bool ok = false;
            const double d = alvo.toString().trimmed().toDouble(&ok);
            if (!ok)
                return op == Operador::Diferente;
            alvo = d;
        } else if (EhValorData(v) && !EhValorData(alvo)) {
            alvo = QDateTime::fromString(alvo.toString(), Qt::ISODate);
            if (!alvo.toDateTime().isValid())
                return op == Operador::Diferente;
        }
        switch (op) {
        case Operador::Igual: return Compara(v, alvo) == 0;
        case Operador::Diferente: return Compara(v, alvo) != 0;
        case Operador::Menor: return Compara(v, alvo) < 0;
        case Operador::MenorIgual: return Compara(v, alvo) <= 0;
        case Operador::Maior: return Compara(v, alvo) > 0;
        case Operador::MaiorIgual: return Compara(v, alvo) >= 0;
        case Operador::ComecaCom: return v.toString().startsWith(alvo.toString(), Qt::CaseInsensitive);
        case Operador::Contem: return v.toString().contains(alvo.toString(), Qt::CaseInsensitive);
        case Operador::Nulo: break;
        }
        return false;
    };
}

Recordset::Recordset() : visao_(std::make_unique<Visao>()) {}
Recordset::~Recordset() = default;
Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;

bool Recordset::Open(const QString& sql, const QVariantList& parametros)
{
    return Open(modData::vgConexao(), sql, parametros);
}

bool Recordset::Open(QSqlDatabase db, const QString& sql, const QVariantList& parametros)
{
    Close();
    auto d = std::make_shared<Dados>();
    d->db = db;
    d->sql = sql;
    d->cursor = std::make_unique<QSqlQuery>(db);
    // forward only: the driver keeps no copy of its own, rows live here only
    d->cursor->setForwardOnly(true);
    bool ok = d->cursor->prepare(sql);
    if (ok) {
        for (int i = 0; i < parametros.size(); ++i)
            d->cursor->bindValue(i, parametros.at(i));
        ok = d->cursor->exec();
    }
    if (!ok) {
        d->erro = d->cursor->lastError();
        dados_ = std::make_shared<Dados>();
        dados_->erro = d->erro;
        return false;
    }
    const QSqlRecord rec = d->cursor->record();
    for (int i = 0; i < rec.count(); ++i) {
        d->nomes << rec.fieldName(i);
        d->indices.insert(rec.fieldName(i).toUpper(), i);
        d->tipos << rec.field(i).metaType();
        d->tamanhos << rec.field(i).length();
        d->largas << (rec.field(i).metaType().id() == QMetaType::Double && rec.field(i).precision() > 0
                      && rec.field(i).length() > 15);
    }
    if (!d->cursor->isSelect())
        d->cursor.reset();
    dados_ = std::move(d);
    // A cursor opened inside the connection's transaction ends with it: its rows are
    // read now, so a commit by a record action never cuts the list short.
    if (dados_->cursor && EmTransacao(db))
        BuscaTudo();
    visao_ = std::make_unique<Visao>();
    visao_->pos = 0;
    Ajusta(+1);
    return true;
}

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

void Recordset::Close()
{
    dados_.reset();
    visao_ = std::make_unique<Visao>();
}

bool Recordset::IsOpen() const { return dados_ && !dados_->nomes.isEmpty(); }

QString Recordset::Source() const { return dados_ ? dados_->sql : QString(); }

bool Recordset::DefineTabela(const QString& tabela)
{
    if (!dados_ || !NomeValido(tabela))
        return false;
    const QStringList tabelas = dados_->db.tables(QSql::Tables);
    for (const QString& t : tabelas) {
        if (t.compare(tabela, Qt::CaseInsensitive) == 0) {
            dados_->tabela = t;
            const QSqlRecord rec = dados_->db.record(t);
            dados_->colunasTabela.clear();
            for (int i = 0; i < rec.count(); ++i)
                dados_->colunasTabela.insert(rec.fieldName(i).toUpper());
            const QSqlIndex pk = dados_->db.primaryIndex(t);
            dados_->chave.clear();
            for (int i = 0; i < pk.count(); ++i)
                dados_->chave << pk.fieldName(i).toUpper();
            return true;
        }
    }
    return false;
}

bool Recordset::Busca(qint64 quantas) const
{
    Dados& d = *dados_;
    while (qint64(d.linhas.size()) < quantas && d.cursor) {
        if (!d.cursor->next()) {
            if (d.cursor->lastError().isValid()) {
                d.erro = d.cursor->lastError();
                d.tipoErro = TipoErroBanco::Nenhum;
            }
            d.cursor.reset();  // ends the statement and its transaction
            break;
        }
        QVector<QVariant> linha(d.nomes.size());
        for (int i = 0; i < linha.size(); ++i)
            linha[i] = d.cursor->value(i);
        d.linhas.push_back(std::move(linha));
        d.excluida.push_back(0);
    }
    return qint64(d.linhas.size()) >= quantas;
}

void Recordset::BuscaTudo() const
{
    if (dados_)
        Busca(std::numeric_limits<qint64>::max());
}

qint64 Recordset::TamanhoSequencia() const
{
    return visao_->natural ? qint64(dados_->linhas.size()) : qint64(visao_->indices.size());
}

int Recordset::ArmazenadoEm(qint64 posicao) const
{
    if (posicao < 0)
        return -1;
    if (visao_->natural) {
        if (!Busca(posicao + 1))
            return -1;
        return int(posicao);
    }
    return posicao < qint64(visao_->indices.size()) ? visao_->indices[size_t(posicao)] : -1;
}

// Steps over deleted rows in the given direction; stops at BOF or EOF.
void Recordset::Ajusta(int direcao)
{
    if (!dados_)
        return;
    for (;;) {
        const int i = ArmazenadoEm(visao_->pos);
        if (i < 0) {
            visao_->pos = visao_->pos < 0 ? -1 : TamanhoSequencia();
            return;
        }
        if (!dados_->excluida[size_t(i)])
            return;
        visao_->pos += direcao;
    }
}

bool Recordset::Bof() const
{
    if (Paginado())
        return (!visao_->eofPag && visao_->pos < 0) || Vazio();
    return !dados_ || visao_->pos < 0 || Vazio();
}

bool Recordset::Eof() const
{
    if (!dados_) return true;
    if (Paginado())
        return visao_->eofPag || (visao_->pos < 0 && Vazio());
    if (visao_->pos < 0) return Vazio();
    return ArmazenadoEm(visao_->pos) < 0;
}

bool Recordset::Vazio() const
{
    if (!dados_) return true;
    if (Paginado())
        return visao_->filtro ? visao_->marcasFiltro.empty() : dados_->pag->vazio;
    for (qint64 p = 0;; ++p) {
        const int i = ArmazenadoEm(p);
        if (i < 0) return true;
        if (!dados_->excluida[size_t(i)]) return false;
    }
}

void Recordset::MoveFirst()
{
    if (!dados_) return;
    if (Paginado()) {
        PagPosiciona(0, 0);
        return;
    }
    CancelUpdate();
    visao_->pos = 0;
    Ajusta(+1);
}

void Recordset::MoveLast()
{
    if (!dados_) return;
    if (Paginado()) {
        // the last page read in the reversed order: neither every row nor the count
        if (visao_->filtro)
            PagPosiciona(0, qint64(visao_->marcasFiltro.size()) - 1);
        else
            PagPosiciona(1, 0);
        return;
    }
    CancelUpdate();
    BuscaTudo();
    visao_->pos = TamanhoSequencia() - 1;
    Ajusta(-1);
}

void Recordset::MoveNext()
{
    if (Paginado()) {
        PagPasso(+1);
        return;
    }
    if (!dados_ || Eof()) return;
    CancelUpdate();
    ++visao_->pos;
    Ajusta(+1);
}

void Recordset::MovePrevious()
{
    if (Paginado()) {
        PagPasso(-1);
        return;
    }
    if (!dados_ || visao_->pos < 0) return;
    CancelUpdate();
    if (Eof())
        BuscaTudo();
    visao_->pos = std::min(visao_->pos, TamanhoSequencia()) - 1;
    Ajusta(-1);
}

void Recordset::Move(qint64 linhas)
{
    if (Paginado() && linhas != 0) {
        Visao& v = *visao_;
        if (v.eofPag || v.pos < 0) {  // from BOF or EOF, the first step enters the rows
            PagPasso(linhas > 0 ? +1 : -1);
            linhas += linhas > 0 ? -1 : 1;
            if (Bof() || Eof() || linhas == 0)
                return;
        }
        PagPosiciona(v.espaco, v.espaco == 1 ? v.pos - linhas : v.pos + linhas);
        return;
    }
    for (; linhas > 0 && !Eof(); --linhas) MoveNext();
    for (; linhas < 0 && visao_->pos >= 0; ++linhas) MovePrevious();
}

// As a client-side cursor counts them: the row being added is one of the rows until it
// is saved or given up, so a window on an empty table has a row to edit.
qint64 Recordset::RecordCount()
{
    if (!dados_) return 0;
    return ContagemArmazenada() + (visao_->estado == Estado::Incluindo ? 1 : 0);
}

qint64 Recordset::ContagemArmazenada()
{
    if (Paginado())
        return visao_->filtro ? qint64(visao_->marcasFiltro.size()) : PagContagem();
    BuscaTudo();
    if (visao_->natural)
        return qint64(dados_->linhas.size()) - dados_->excluidas;
    qint64 n = 0;
    for (int i : visao_->indices)
        n += dados_->excluida[size_t(i)] ? 0 : 1;
    return n;
}

qint64 Recordset::AbsolutePosition() const
{
    if (visao_->pos < 0 || Eof()) return -1;
    if (Paginado())
        return visao_->espaco == 1 ? PagContagem() - visao_->pos : visao_->pos + 1;
    qint64 n = 0;
    for (qint64 p = 0; p <= visao_->pos; ++p)
        n += dados_->excluida[size_t(ArmazenadoEm(p))] ? 0 : 1;
    return n;
}

Recordset::Bookmark Recordset::bookmark() const
{
    if (Paginado())
        return visao_->linhaPag.isEmpty() ? -1 : visao_->marcaPag;
    return IndiceArmazenado();
}

bool Recordset::IrPara(Bookmark marca)
{
    if (!dados_ || marca < 0) return false;
    if (Paginado()) {
        Visao& v = *visao_;
        if (v.filtro) {
            const auto it = std::find(v.marcasFiltro.begin(), v.marcasFiltro.end(), marca);
            return it != v.marcasFiltro.end() && PagPosiciona(0, it - v.marcasFiltro.begin());
        }
        int espaco = 0;
        qint64 pos = -1;
        for (const Pagina& pg : dados_->pag->paginas) {
            const auto it = pg.porMarca.constFind(marca);
            if (it != pg.porMarca.constEnd() && pg.espaco != 2) {
                espaco = pg.espaco;
                pos = pg.inicio + it.value();
                break;
            }
        }
        if (pos < 0)
            pos = PagPosicaoDaMarca(marca);
        const QVector<QVariant>* r = pos >= 0 ? PagPorMarca(marca) : nullptr;
        if (!r)
            return false;
        v.eofPag = false;
        v.espaco = espaco;
        v.pos = pos;
        v.linhaPag = *r;
        v.marcaPag = marca;
        return true;
    }
    BuscaTudo();
    if (marca >= qint64(dados_->linhas.size()) || dados_->excluida[size_t(marca)]) return false;
    if (visao_->natural) {
        visao_->pos = marca;
        return true;
    }
    const auto it = std::find(visao_->indices.begin(), visao_->indices.end(), int(marca));
    if (it == visao_->indices.end()) return false;
    visao_->pos = it - visao_->indices.begin();
    return true;
}

Recordset::Bookmark Recordset::MarcaDaLinha(qint64 linha) const
{
    if (!dados_ || linha < 0)
        return -1;
    if (Paginado()) {
        if (visao_->filtro)
            return linha < qint64(visao_->marcasFiltro.size()) ? visao_->marcasFiltro[size_t(linha)] : -1;
        Bookmark marca = -1;
        return PagLinha(0, linha, &marca) ? marca : -1;
    }
    if (dados_->excluidas == 0)  // no deleted rows: the place is the position
        return ArmazenadoEm(linha);
    for (qint64 p = 0;; ++p) {
        const int i = ArmazenadoEm(p);
        if (i < 0)
            return -1;
        if (!dados_->excluida[size_t(i)] && linha-- == 0)
            return i;
    }
}

QVariant Recordset::ValorDaMarca(Bookmark marca, int indice) const
{
    if (Paginado()) {
        const QVector<QVariant>* linha = PagPorMarca(marca);
        return linha && indice >= 0 && indice < linha->size() ? linha->at(indice) : QVariant();
    }
    if (!dados_ || marca < 0 || marca >= qint64(dados_->linhas.size()))
        return {};
    if (visao_->estado == Estado::Editando && marca == IndiceArmazenado())
        return Valor(indice);  // the current row as typed so far
    const QVector<QVariant>& linha = dados_->linhas[size_t(marca)];
    return indice >= 0 && indice < linha.size() ? linha.at(indice) : QVariant();
}

int Recordset::IndiceArmazenado() const { return dados_ && visao_->pos >= 0 ? ArmazenadoEm(visao_->pos) : -1; }

const QVector<QVariant>* Recordset::LinhaAtual() const
{
    if (Paginado())
        return visao_->linhaPag.isEmpty() ? nullptr : &visao_->linhaPag;
    if (visao_->estado == Estado::Editando || visao_->estado == Estado::Incluindo)
        return &visao_->buffer;
    const int i = IndiceArmazenado();
    return i < 0 ? nullptr : &dados_->linhas[size_t(i)];
}

int Recordset::FieldCount() const { return dados_ ? dados_->nomes.size() : 0; }
QString Recordset::FieldName(int i) const { return dados_ ? dados_->nomes.value(i) : QString(); }
int Recordset::IndiceCampo(const QString& campo) const
{
    return dados_ ? dados_->indices.value(campo.toUpper(), -1) : -1;
}
QMetaType Recordset::FieldType(int i) const { return dados_ ? dados_->tipos.value(i) : QMetaType(); }
int Recordset::FieldSize(int i) const { return dados_ ? dados_->tamanhos.value(i) : 0; }

QVariant Recordset::Valor(const QString& campo) const { return Valor(IndiceCampo(campo)); }

QVariant Recordset::Valor(int indice) const
{
    if (!dados_) return {};
    const QVector<QVariant>* linha = LinhaAtual();
    return (linha && indice >= 0 && indice < linha->size()) ? linha->at(indice) : QVariant();
}

bool Recordset::SetValor(const QString& campo, const QVariant& valor)
{
    if (Paginado())
        return SomenteLeitura();
    const int i = IndiceCampo(campo);
    if (i < 0) return false;
    if (visao_->estado == Estado::Navegando) {
        const QVector<QVariant>* linha = LinhaAtual();
        if (!linha) return false;
        visao_->buffer = *linha;
        visao_->alterado = QVector<bool>(linha->size(), false);
        visao_->estado = Estado::Editando;
        GuardaExatas(IndiceArmazenado());
    }
    visao_->buffer[i] = valor;
    visao_->alterado[i] = true;
    return true;
}

void Recordset::RefazVisao()
{
    const Bookmark atual = IndiceArmazenado();
    if (!visao_->filtro && visao_->ordem.isEmpty()) {
        visao_->natural = true;
        visao_->indices.clear();
    } else {
        BuscaTudo();
        visao_->natural = false;
        visao_->indices.clear();
        for (int i = 0; i < int(dados_->linhas.size()); ++i) {
            if (dados_->excluida[size_t(i)]) continue;
            if (visao_->filtro && !visao_->filtro(Registro(&dados_->linhas[size_t(i)], &dados_->indices)))
                continue;
            visao_->indices.push_back(i);
        }
        if (!visao_->ordem.isEmpty()) {
            QList<QPair<int, bool>> chaves;
            for (const Ordem& o : visao_->ordem)
                chaves << qMakePair(IndiceCampo(o.campo), o.descendente);
            std::stable_sort(visao_->indices.begin(), visao_->indices.end(), [&](int a, int b) {
                for (const auto& [col, desc] : chaves) {
                    const int c = Compara(dados_->linhas[size_t(a)][col], dados_->linhas[size_t(b)][col]);
                    if (c != 0) return desc ? c > 0 : c < 0;
                }
                return false;
            });
        }
    }
    // the current row stays current when it is still in view
    if (atual < 0 || !IrPara(atual)) {
        visao_->pos = 0;
        Ajusta(+1);
    }
}

void Recordset::Filter(Predicado filtro)
{
    if (!dados_) return;
    CancelUpdate();
    visao_->filtro = std::move(filtro);
    if (Paginado()) {
        const Bookmark atual = bookmark();
        PagRefazFiltro();
        if (atual < 0 || !IrPara(atual))
            MoveFirst();
        return;
    }
    RefazVisao();
}

bool Recordset::Filtrado() const { return static_cast<bool>(visao_->filtro); }

bool Recordset::Sort(const QList<Ordem>& ordem)
{
    if (!dados_) return false;
    if (Paginado()) {
        // the server orders: by the chosen columns of the table, then by the key
        Paginacao& p = *dados_->pag;
        QList<Ordem> nova;
        for (const Ordem& o : ordem) {
            const QString campo = o.campo.toUpper();
            if (!NomeValido(campo) || !dados_->colunasTabela.contains(campo))
                return false;
            nova << Ordem{campo, o.descendente};
        }
        const Bookmark atual = bookmark();
        visao_->ordem = ordem;
        const QList<Ordem> escolhida = nova.isEmpty() ? p.ordemBase : nova;
        // key columns the condition holds to one value go first, in the direction of the
        // first chosen column: the order is the same, and an index on the key may walk it
        p.ordem.clear();
        for (const QString& k : dados_->chave) {
            if (p.fixas.contains(k)
                && std::none_of(escolhida.begin(), escolhida.end(), [&](const Ordem& o) { return o.campo == k; }))
                p.ordem << Ordem{k, escolhida.isEmpty() ? false : escolhida[0].descendente};
        }
        p.ordem += escolhida;
        for (const QString& k : dados_->chave) {
            if (std::none_of(p.ordem.begin(), p.ordem.end(), [&](const Ordem& o) { return o.campo == k; }))
                p.ordem << Ordem{k, false};
        }
        p.paginas.clear();
        p.lidasFrente = 0;
        p.fimFrente = false;
        std::vector<QVector<QVariant>> linhas;
        dados_->erro = QSqlError();
        if (!PagLe(false, nullptr, false, 0, p.porPagina, linhas))
            return false;
        p.vazio = linhas.empty();
        p.fimFrente = qint64(linhas.size()) < p.porPagina;
        PagGuarda(0, 0, std::move(linhas));
        if (visao_->filtro)
            PagRefazFiltro();
        // the current row stays current
        if (atual < 0 || !IrPara(atual))
            MoveFirst();
        return true;
    }
    for (const Ordem& o : ordem)
        if (IndiceCampo(o.campo) < 0) return false;
    CancelUpdate();
    visao_->ordem = ordem;
    RefazVisao();
    return true;
}

bool Recordset::Sort(const QString& ordem)
{
    QList<Ordem> lista;
    for (QString parte : ordem.split(u',', Qt::SkipEmptyParts)) {
        QStringList palavras = parte.simplified().split(u' ');
        if (palavras.isEmpty() || palavras.size() > 2) return false;
        Ordem o{palavras[0], false};
        if (palavras.size() == 2) {
            const QString sentido = palavras[1].toUpper();
            if (sentido == QLatin1String("DESC")) o.descendente = true;
            else if (sentido != QLatin1String("ASC")) return false;
        }
        lista << o;
    }
    return Sort(lista);
}

QList<Recordset::Ordem> Recordset::SortAtual() const { return visao_->ordem; }

bool Recordset::Find(const Predicado& predicado, bool paraFrente, bool pulaAtual)
{
    if (!dados_ || !predicado) return false;
    if (Paginado()) {
        // walks the pages one by one; only the held ones stay in memory
        const int passo = paraFrente ? 1 : -1;
        if (!paraFrente && Eof()) {
            MoveLast();
            pulaAtual = false;
        } else if (paraFrente && Bof()) {
            MoveFirst();
            pulaAtual = false;
        }
        if (pulaAtual)
            PagPasso(passo);
        for (; !Bof() && !Eof(); PagPasso(passo))
            if (predicado(Registro(&visao_->linhaPag, &dados_->indices)))
                return true;
        return false;
    }
    CancelUpdate();
    const int passo = paraFrente ? 1 : -1;
    if (!paraFrente && Eof()) {
        BuscaTudo();
        visao_->pos = TamanhoSequencia();
        pulaAtual = true;
    }
    if (pulaAtual) visao_->pos += passo;
    for (;; visao_->pos += passo) {
        Ajusta(passo);
        const int i = ArmazenadoEm(visao_->pos);
        if (i < 0) return false;
        if (predicado(Registro(&dados_->linhas[size_t(i)], &dados_->indices))) return true;
    }
}


void Recordset::AddNew()
{
    if (!IsOpen()) return;
    if (Paginado()) {
        SomenteLeitura();
        return;
    }
    CancelUpdate();
    visao_->buffer = QVector<QVariant>(dados_->nomes.size());
    for (int i = 0; i < dados_->tipos.size(); ++i)
        visao_->buffer[i] = QVariant(dados_->tipos[i]);  // typed Null
    visao_->alterado = QVector<bool>(dados_->nomes.size(), false);
    visao_->estado = Estado::Incluindo;
}

void Recordset::CancelUpdate()
{
    visao_->estado = dados_ ? Estado::Navegando : Estado::Fechado;
    visao_->buffer.clear();
    visao_->alterado.clear();
}

Recordset::Estado Recordset::EstadoEdicao() const
{
    return dados_ ? visao_->estado : Estado::Fechado;
}

bool Recordset::Falha(const QSqlError& erro, TipoErroBanco tipo)
{
    dados_->erro = erro;
    dados_->tipoErro = tipo;
    return false;
}

// A write that touched no row: the row is gone, or no longer holds the values it was
// read with. Without a primary key the two cannot be told apart.
bool Recordset::FalhaSemLinha(int linha, bool alteracao)
{
    Dados& d = *dados_;
    bool existe = alteracao;
    if (!d.chave.isEmpty()) {
        QStringList onde;
        QSqlQuery q(d.db);
        QVariantList valores;
        for (const QString& k : d.chave) {
            onde << k + QStringLiteral("=?");
            valores << d.linhas[size_t(linha)][d.indices.value(k)];
        }
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(d.tabela, onde.join(QStringLiteral(" AND "))));
        for (int i = 0; i < valores.size(); ++i) q.bindValue(i, valores[i]);
        if (!q.exec() || !q.next())
            return Falha(q.lastError());
        existe = q.value(0).toLongLong() > 0;
    }
    if (existe)
        return Falha(QSqlError(QStringLiteral("row changed by another user"), {}, QSqlError::TransactionError),
                     TipoErroBanco::AlteradoPorOutro);
    return Falha(QSqlError(QStringLiteral("row deleted by another user"), {}, QSqlError::TransactionError),
                 TipoErroBanco::ExcluidoPorOutro);
}

// The stored text of the row's wide numbers, taken only where the stored value still
// reads as the double this row holds (otherwise it changed since it was read, and the
// check of the write, comparing the double, reports it).
void Recordset::GuardaExatas(int linha)
{
    Dados& d = *dados_;
    if (linha < 0 || !d.largas.contains(true))
        return;
    d.exatas.erase(linha);
    if (!PreparaEscrita() || d.chave.isEmpty()) {
        d.erro = QSqlError();
        return;
    }
    QStringList colunas, onde;
    QList<int> indices;
    for (int i = 0; i < d.nomes.size(); ++i) {
        const QString nome = d.nomes[i].toUpper();
        if (d.largas[i] && d.colunasTabela.contains(nome) && !d.chave.contains(nome) && NomeValido(nome)) {
            colunas << nome << QStringLiteral("CAST(%1 AS VARCHAR(40))").arg(nome);
            indices << i;
        }
    }
    if (indices.isEmpty())
        return;
    QVariantList valores;
    for (const QString& k : d.chave) {
        onde << k + QStringLiteral("=?");
        valores << d.linhas[size_t(linha)][d.indices.value(k)];
    }
    QSqlQuery q(d.db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                  .arg(colunas.join(u','), d.tabela, onde.join(QStringLiteral(" AND "))));
    for (int i = 0; i < valores.size(); ++i) q.bindValue(i, valores[i]);
    if (!q.exec() || !q.next())
        return;
    QVector<QString> textos(d.nomes.size());
    for (int n = 0; n < indices.size(); ++n) {
        const QVariant lido = q.value(2 * n);
        const QVariant& guardado = d.linhas[size_t(linha)][indices[n]];
        if (SemValor(lido) || SemValor(guardado) || lido.toDouble() != guardado.toDouble())
            continue;
        textos[indices[n]] = q.value(2 * n + 1).toString();
    }
    d.exatas[linha] = std::move(textos);
}

bool Recordset::PreparaEscrita()
{
    if (!dados_->tabela.isEmpty())
        return true;
    QString from = ClausulaSQL(dados_->sql, modSQL::cFrom).simplified();
    const QStringList partes = from.split(u' ');
    // one table, perhaps with an alias; anything else needs DefineTabela
    if (from.contains(u',') || partes.size() > 2 || !DefineTabela(partes.value(0)))
        return Falha(QSqlError(QStringLiteral("recordset is not over one table"), {},
                               QSqlError::StatementError));
    return true;
}

// The stored row as a condition on its primary key; without a key, the first row
// whose columns all hold the row's original values.
// comparar: further columns that must still hold the values the row was read with.
bool Recordset::CondicaoDaLinha(int linha, QString& condicao, QVariantList& valores, const QStringList& comparar)
{
    const Dados& d = *dados_;
    QStringList onde;
    int chaves = 0;
    for (int i = 0; i < d.nomes.size(); ++i) {
        const QString nome = d.nomes[i].toUpper();
        const bool comparavel = d.colunasTabela.contains(nome) && d.tipos[i].id() != QMetaType::QByteArray;
        const bool chave = d.chave.contains(nome);
        const bool usa = d.chave.isEmpty() ? comparavel : (chave || (comparavel && comparar.contains(nome)));
        if (!usa || !NomeValido(nome)) continue;
        chaves += chave ? 1 : 0;
        const QVariant& original = d.linhas[size_t(linha)][i];
        const int tipo = original.metaType().id();
        if (SemValor(original)) {
            onde << nome + QStringLiteral(" IS NULL");
        } else if (auto e = d.exatas.find(linha); !chave && e != d.exatas.end() && !e->second.value(i).isEmpty()) {
            onde << QStringLiteral("CAST(%1 AS VARCHAR(40))=?").arg(nome);
            valores << e->second.value(i);
        } else if (!chave && (tipo == QMetaType::QDateTime || tipo == QMetaType::QTime)) {
            // the driver reads whole milliseconds of a value the engine keeps in tenths of them
            onde << QStringLiteral("(%1>=? AND %1<?)").arg(nome);
            if (tipo == QMetaType::QDateTime)
                valores << original << QVariant(original.toDateTime().addMSecs(1));
            else
                valores << original << QVariant(original.toTime().addMSecs(1));
        } else {
            onde << nome + QStringLiteral("=?");
            valores << original;
        }
    }
    if (onde.isEmpty() || chaves != d.chave.size())
        return Falha(QSqlError(QStringLiteral("primary key not in the recordset"), {}, QSqlError::StatementError));
    condicao = onde.join(QStringLiteral(" AND ")) + (d.chave.isEmpty() ? QStringLiteral(" ROWS 1") : QString());
    return true;
}

bool Recordset::Update()
{
    if (Paginado())
        return SomenteLeitura();
    if (!dados_ || visao_->estado == Estado::Navegando || visao_->estado == Estado::Fechado)
        return true;
    if (!PreparaEscrita()) return false;
    Dados& d = *dados_;
    QStringList colunas, marcas;
    QVariantList valores;
    const int atual = visao_->estado == Estado::Editando ? IndiceArmazenado() : -1;
    for (int i = 0; i < d.nomes.size(); ++i) {
        const QString nome = d.nomes[i].toUpper();
        if (visao_->alterado[i] && d.colunasTabela.contains(nome) && NomeValido(nome)) {
            // a wide number given back as the double it was read as is not written: the
            // double would round away the digits it cannot hold
            if (atual >= 0 && d.largas.value(i) && !SemValor(visao_->buffer[i])
                && !SemValor(d.linhas[size_t(atual)][i])
                && visao_->buffer[i].toDouble() == d.linhas[size_t(atual)][i].toDouble())
                continue;
            colunas << nome;
            valores << visao_->buffer[i];
            marcas << QStringLiteral("?");
        }
    }
    // a number goes in as its column takes it (rounded in decimal at its scale) or is
    // refused when past its range, never wrapped
    modData::Gravacao q(d.db);
    if (visao_->estado == Estado::Incluindo) {
        if (colunas.isEmpty()) {
            CancelUpdate();
            return true;
        }
        BuscaTudo();  // the new row goes after every row of the cursor
        q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(d.tabela, colunas.join(u','), marcas.join(u',')));
        for (int i = 0; i < valores.size(); ++i) q.bindValue(i, valores[i]);
        if (!q.exec()) return Falha(q.lastError());
        d.linhas.push_back(visao_->buffer);
        d.excluida.push_back(0);
        const int nova = int(d.linhas.size()) - 1;
        CancelUpdate();
        if (!visao_->natural) visao_->indices.push_back(nova);
        IrPara(nova);
        return true;
    }
    if (colunas.isEmpty()) {
        CancelUpdate();
        return true;
    }
    const int linha = IndiceArmazenado();
    QString onde;
    QVariantList valoresChave;
    // what is written must still be what was read: a change made meanwhile by another
    // workstation is reported, never overwritten
    if (!CondicaoDaLinha(linha, onde, valoresChave, colunas)) return false;
    QStringList sets;
    for (int i = 0; i < colunas.size(); ++i) sets << colunas[i] + QLatin1Char('=') + marcas[i];
    q.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(d.tabela, sets.join(u','), onde));
    int n = 0;
    for (const QVariant& v : valores) q.bindValue(n++, v);
    for (const QVariant& v : valoresChave) q.bindValue(n++, v);
    if (!q.exec()) return Falha(q.lastError());
    if (q.numRowsAffected() == 0) return FalhaSemLinha(linha, true);
    d.linhas[size_t(linha)] = visao_->buffer;
    d.exatas.erase(linha);
    CancelUpdate();
    return true;
}

bool Recordset::Resync()
{
    if (!dados_ || Paginado() || visao_->estado != Estado::Navegando)
        return false;
    const int linha = IndiceArmazenado();
    if (linha < 0 || !PreparaEscrita())
        return false;
    Dados& d = *dados_;
    if (d.chave.isEmpty())
        return Falha(QSqlError(QStringLiteral("primary key not in the recordset"), {}, QSqlError::StatementError));
    QStringList onde;
    QVariantList valores;
    for (const QString& k : d.chave) {
        onde << k + QStringLiteral("=?");
        valores << d.linhas[size_t(linha)][d.indices.value(k)];
    }
    QSqlQuery q(d.db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(d.tabela, onde.join(QStringLiteral(" AND "))));
    for (int i = 0; i < valores.size(); ++i) q.bindValue(i, valores[i]);
    if (!q.exec())
        return Falha(q.lastError());
    if (!q.next())
        return Falha(QSqlError(QStringLiteral("row deleted by another user"), {}, QSqlError::TransactionError),
                     TipoErroBanco::ExcluidoPorOutro);
    const QSqlRecord rec = q.record();
    for (int c = 0; c < rec.count(); ++c) {
        const int i = d.indices.value(rec.fieldName(c).toUpper(), -1);
        if (i >= 0)
            d.linhas[size_t(linha)][i] = q.value(c);
    }
    d.exatas.erase(linha);
    return true;
}

bool Recordset::Delete()
{
    if (!dados_) return false;
    if (Paginado())
        return SomenteLeitura();
    CancelUpdate();
    const int linha = IndiceArmazenado();
    if (linha < 0) return false;
    if (!PreparaEscrita()) return false;
    Dados& d = *dados_;
    QString onde;
    QVariantList valores;
    if (!CondicaoDaLinha(linha, onde, valores)) return false;
    modData::Gravacao q(d.db);
    q.prepare(QStringLiteral("DELETE FROM %1 WHERE %2").arg(d.tabela, onde));
    for (int i = 0; i < valores.size(); ++i) q.bindValue(i, valores[i]);
    if (!q.exec()) return Falha(q.lastError());
    if (q.numRowsAffected() == 0) return FalhaSemLinha(linha, false);
    d.excluida[size_t(linha)] = 1;
    ++d.excluidas;
    Ajusta(+1);
    return true;
}

QSqlError Recordset::UltimoErro() const { return dados_ ? dados_->erro : QSqlError(); }

TipoErroBanco Recordset::TipoUltimoErro() const
{
    if (dados_ && dados_->tipoErro != TipoErroBanco::Nenhum)
        return dados_->tipoErro;
    return ClassificaErro(UltimoErro());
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

bool Recordset::SomenteLeitura()
{
    if (dados_)
        Falha(QSqlError(QStringLiteral("the rows of this query are read-only"), {}, QSqlError::StatementError));
    return false;
}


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
