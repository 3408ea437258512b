#include "Recordset.h"

#include "Banco.h"
#include "ComposicaoSQL.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>

struct Recordset::Dados {
    QSqlDatabase db;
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
};

namespace {

bool EhData(const QVariant& v)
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

bool Nulo(const QVariant& v) { return !v.isValid() || v.isNull(); }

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
    if (Nulo(a) || Nulo(b))
        return Nulo(a) == Nulo(b) ? 0 : (Nulo(a) ? -1 : 1);
    if (EhNumero(a) && EhNumero(b)) {
        if (a.metaType().id() != QMetaType::Double && b.metaType().id() != QMetaType::Double
            && a.metaType().id() != QMetaType::Float && b.metaType().id() != QMetaType::Float) {
            const qlonglong x = a.toLongLong(), y = b.toLongLong();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (EhData(a) || EhData(b)) {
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
            return Nulo(v);
        if (Nulo(v) || Nulo(valor))
            return op == Operador::Diferente && Nulo(v) != Nulo(valor);
        QVariant alvo = valor;
        // a value of another kind is taken in the field's kind; one that does not
        // convert matches nothing
        if (EhNumero(v) && !EhNumero(alvo)) {
            bool ok = false;
            const double d = alvo.toString().trimmed().toDouble(&ok);
            if (!ok)
                return op == Operador::Diferente;
            alvo = d;
        } else if (EhData(v) && !EhData(alvo)) {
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
    // for now the rows are read as by Open; the table name must be one the database has
    if (!NomeValido(tabela) || !db.tables(QSql::Tables).contains(tabela, Qt::CaseInsensitive))
        return false;
    QString sql = QStringLiteral("SELECT * FROM ") + tabela;
    if (!condicao.isEmpty())
        sql += QStringLiteral(" WHERE ") + condicao;
    if (!ordem.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + ordem;
    return Open(db, sql, parametros);
}

bool Recordset::Paginado() const { return false; }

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

bool Recordset::Bof() const { return !dados_ || visao_->pos < 0 || Vazio(); }

bool Recordset::Eof() const
{
    if (!dados_) return true;
    if (visao_->pos < 0) return Vazio();
    return ArmazenadoEm(visao_->pos) < 0;
}

bool Recordset::Vazio() const
{
    if (!dados_) return true;
    for (qint64 p = 0;; ++p) {
        const int i = ArmazenadoEm(p);
        if (i < 0) return true;
        if (!dados_->excluida[size_t(i)]) return false;
    }
}

void Recordset::MoveFirst()
{
    if (!dados_) return;
    CancelUpdate();
    visao_->pos = 0;
    Ajusta(+1);
}

void Recordset::MoveLast()
{
    if (!dados_) return;
    CancelUpdate();
    BuscaTudo();
    visao_->pos = TamanhoSequencia() - 1;
    Ajusta(-1);
}

void Recordset::MoveNext()
{
    if (!dados_ || Eof()) return;
    CancelUpdate();
    ++visao_->pos;
    Ajusta(+1);
}

void Recordset::MovePrevious()
{
    if (!dados_ || visao_->pos < 0) return;
    CancelUpdate();
    if (Eof())
        BuscaTudo();
    visao_->pos = std::min(visao_->pos, TamanhoSequencia()) - 1;
    Ajusta(-1);
}

void Recordset::Move(qint64 linhas)
{
    for (; linhas > 0 && !Eof(); --linhas) MoveNext();
    for (; linhas < 0 && visao_->pos >= 0; ++linhas) MovePrevious();
}

qint64 Recordset::RecordCount()
{
    if (!dados_) return 0;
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
    qint64 n = 0;
    for (qint64 p = 0; p <= visao_->pos; ++p)
        n += dados_->excluida[size_t(ArmazenadoEm(p))] ? 0 : 1;
    return n;
}

Recordset::Bookmark Recordset::bookmark() const { return IndiceArmazenado(); }

bool Recordset::IrPara(Bookmark marca)
{
    if (!dados_ || marca < 0) return false;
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
    const int i = IndiceCampo(campo);
    if (i < 0) return false;
    if (visao_->estado == Estado::Navegando) {
        const QVector<QVariant>* linha = LinhaAtual();
        if (!linha) return false;
        visao_->buffer = *linha;
        visao_->alterado = QVector<bool>(linha->size(), false);
        visao_->estado = Estado::Editando;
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
    RefazVisao();
}

bool Recordset::Filtrado() const { return static_cast<bool>(visao_->filtro); }

bool Recordset::Sort(const QList<Ordem>& ordem)
{
    if (!dados_) return false;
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

Recordset Recordset::Clone() const
{
    Recordset copia;
    copia.dados_ = dados_;
    if (dados_) {
        copia.visao_->pos = 0;
        copia.Ajusta(+1);
    }
    return copia;
}

void Recordset::AddNew()
{
    if (!IsOpen()) return;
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
        if (Nulo(original)) {
            onde << nome + QStringLiteral(" IS NULL");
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
    if (!dados_ || visao_->estado == Estado::Navegando || visao_->estado == Estado::Fechado)
        return true;
    if (!PreparaEscrita()) return false;
    Dados& d = *dados_;
    QStringList colunas;
    QVariantList valores;
    for (int i = 0; i < d.nomes.size(); ++i) {
        const QString nome = d.nomes[i].toUpper();
        if (visao_->alterado[i] && d.colunasTabela.contains(nome) && NomeValido(nome)) {
            colunas << nome;
            valores << visao_->buffer[i];
        }
    }
    QSqlQuery q(d.db);
    if (visao_->estado == Estado::Incluindo) {
        if (colunas.isEmpty()) {
            CancelUpdate();
            return true;
        }
        BuscaTudo();  // the new row goes after every row of the cursor
        QStringList marcas(colunas.size(), QStringLiteral("?"));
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
    for (const QString& c : colunas) sets << c + QStringLiteral("=?");
    q.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(d.tabela, sets.join(u','), onde));
    int n = 0;
    for (const QVariant& v : valores) q.bindValue(n++, v);
    for (const QVariant& v : valoresChave) q.bindValue(n++, v);
    if (!q.exec()) return Falha(q.lastError());
    if (q.numRowsAffected() == 0) return FalhaSemLinha(linha, true);
    d.linhas[size_t(linha)] = visao_->buffer;
    CancelUpdate();
    return true;
}

bool Recordset::Delete()
{
    if (!dados_) return false;
    CancelUpdate();
    const int linha = IndiceArmazenado();
    if (linha < 0) return false;
    if (!PreparaEscrita()) return false;
    Dados& d = *dados_;
    QString onde;
    QVariantList valores;
    if (!CondicaoDaLinha(linha, onde, valores)) return false;
    QSqlQuery q(d.db);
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
