/*
 * Runs a statement and gives its rows as a cursor that can be moved, filtered, sorted and
 * searched. Open leaves the query running, and Busca pulls rows into the shared Dados as far as a
 * position asks for. ArmazenadoEm turns a position of the view (Visao) into the index of a stored
 * row. Deleted rows stay stored under a flag, so those indexes serve as bookmarks, and Ajusta
 * steps over the deleted ones after a move. When Paginado() holds, the work goes to the Pag
 * functions, which hold pages of the table instead.
 */
#include "Recordset.h"
#include "RecordsetInterno.h"

#include "Banco.h"

#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace RecordsetApoio;

QVariant Recordset::Registro::valor(const QString& campo) const
{
    // Open stores the names in upper case, so the search is too; an unknown name becomes -1, which
    // the overload below answers with an invalid QVariant.
    return valor(indices_->value(campo.toUpper(), -1));
}

QVariant Recordset::Registro::valor(int indice) const
{
    return (indice >= 0 && indice < valores_->size()) ? valores_->at(indice) : QVariant();
}

Recordset::Predicado Recordset::Criterio(const QString& campo, Operador op, const QVariant& valor)
{
    // The arguments are captured by copy, so the test may outlive the call that made it.
    return [campo, op, valor](const Registro& r) {
        const QVariant v = r.valor(campo);
        if (op == Operador::Nulo)
            return SemValor(v);
        // With a value missing on either side nothing can be compared: Diferente matches when
        // exactly one side lacks it, and Igual does not match even two missing ones.
        if (SemValor(v) || SemValor(valor))
            return op == Operador::Diferente && SemValor(v) != SemValor(valor);
        QVariant alvo = valor;
        // a value of another kind is taken in the field's kind; one that does not
        // convert matches nothing
        if (EhNumero(v) && !EhNumero(alvo)) {
            bool ok = false;
            // The text "12.5" is compared as the number 12.5; "abc" does not convert, so Diferente
            // is true for it and the other operators are false.
            const double d = alvo.toString().trimmed().toDouble(&ok);
            if (!ok)
                return op == Operador::Diferente;
            alvo = d;
        } else if (EhValorData(v) && !EhValorData(alvo)) {
            // A date alone, such as 2024-03-01, is taken as the start of that day.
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

// The view exists from construction while dados_ stays null until Open, which is why the methods
// test dados_ but use visao_ directly.
Recordset::Recordset() : visao_(std::make_unique<Visao>()) {}
Recordset::~Recordset() = default;
// Moving takes the view along: the source is left with a null visao_ until Close or Open gives it
// a new one.
Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;

bool Recordset::Open(const QString& sql, const QVariantList& parametros)
{
    return Open(modData::vgConexao(), sql, parametros);
}

bool Recordset::Open(QSqlDatabase db, const QString& sql, const QVariantList& parametros)
{
    // The old rows and view go first, so a failed Open never leaves the previous result showing.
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
        // Just the error passes to a fresh Dados: without field names IsOpen stays false, while
        // UltimoErro can still tell what happened.
        d->erro = d->cursor->lastError();
        dados_ = std::make_shared<Dados>();
        dados_->erro = d->erro;
        return false;
    }
    const QSqlRecord rec = d->cursor->record();
    for (int i = 0; i < rec.count(); ++i) {
        d->nomes << rec.fieldName(i);
        // When two columns have the same name the later one takes it; the earlier one is still
        // reached by its index.
        d->indices.insert(rec.fieldName(i).toUpper(), i);
        d->tipos << rec.field(i).metaType();
        d->tamanhos << rec.field(i).length();
        // Marks the double columns with decimals whose length passes 15: length 18 with precision
        // 4 is marked, length 15 is not.
        d->largas << (rec.field(i).metaType().id() == QMetaType::Double && rec.field(i).precision() > 0
                      && rec.field(i).length() > 15);
    }
    // A statement that is no select has no rows to fetch. Open still returns true for it, but with
    // no fields IsOpen is false.
    if (!d->cursor->isSelect())
        d->cursor.reset();
    dados_ = std::move(d);
    // A cursor opened inside the connection's transaction ends with it: its rows are
    // read now, so a commit by a record action never cuts the list short.
    if (dados_->cursor && EmTransacao(db))
        BuscaTudo();
    visao_ = std::make_unique<Visao>();
    // Ajusta asks for position 0, which brings in the first row; an empty result ends at position
    // 0 too, and that is EOF.
    visao_->pos = 0;
    Ajusta(+1);
    return true;
}

void Recordset::Close()
{
    // Lets go of this object's share: rows and cursor live on while another holder has the same
    // Dados. The new view starts without filter, order or edit.
    dados_.reset();
    visao_ = std::make_unique<Visao>();
}

// Tells whether there are fields, not rows: an empty select is open.
bool Recordset::IsOpen() const { return dados_ && !dados_->nomes.isEmpty(); }

QString Recordset::Source() const { return dados_ ? dados_->sql : QString(); }

bool Recordset::DefineTabela(const QString& tabela)
{
    if (!dados_ || !NomeValido(tabela))
        return false;
    // The name is matched against the real tables without regard to case and kept as the database
    // spells it. Columns and key are kept in upper case, the form Sort looks them up in. A table
    // without a primary key leaves chave empty.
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
    // Fetches until quantas rows are stored, deleted ones counted: with 3 stored, Busca(5) reads 2
    // more. False means the result ended before that. It is const for the readers' sake, though it
    // fills the shared Dados.
    Dados& d = *dados_;
    while (qint64(d.linhas.size()) < quantas && d.cursor) {
        if (!d.cursor->next()) {
            // A failed fetch ends the rows just as the real end does; UltimoErro is what tells the
            // two apart. The old error kind is cleared so that TipoUltimoErro classifies this
            // error.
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
        // The row and its deleted flag are added together, because both lists are read with the
        // same index.
        d.linhas.push_back(std::move(linha));
        d.excluida.push_back(0);
    }
    return qint64(d.linhas.size()) >= quantas;
}

void Recordset::BuscaTudo() const
{
    // No result reaches this count, so the loop in Busca runs until the cursor ends.
    if (dados_)
        Busca(std::numeric_limits<qint64>::max());
}

qint64 Recordset::TamanhoSequencia() const
{
    // In natural order this counts the rows fetched so far, deleted ones included, so whoever
    // needs the true end calls BuscaTudo first.
    return visao_->natural ? qint64(dados_->linhas.size()) : qint64(visao_->indices.size());
}

int Recordset::ArmazenadoEm(qint64 posicao) const
{
    if (posicao < 0)
        return -1;
    if (visao_->natural) {
        // Natural order fetches just enough to reach the position. A filtered or sorted view was
        // built from all rows, so its list is already complete.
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
            // Out of the rows, the position is brought to one of two fixed places: -1 for BOF or
            // one past the last row for EOF. MovePrevious and MoveNext count from them.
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
    // An empty set is at BOF and at EOF at once, wherever the position is.
    if (Paginado())
        return (!visao_->eofPag && visao_->pos < 0) || Vazio();
    return !dados_ || visao_->pos < 0 || Vazio();
}

bool Recordset::Eof() const
{
    if (!dados_) return true;
    if (Paginado())
        return visao_->eofPag || (visao_->pos < 0 && Vazio());
    // Position -1 is before the first row, so it counts as EOF only when there is no row to move
    // to.
    if (visao_->pos < 0) return Vazio();
    return ArmazenadoEm(visao_->pos) < 0;
}

bool Recordset::Vazio() const
{
    if (!dados_) return true;
    if (Paginado())
        return visao_->filtro ? visao_->marcasFiltro.empty() : dados_->pag->vazio;
    // Stops at the first row not deleted, so it reads little: with rows 0 and 1 deleted it fetches
    // up to row 2.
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
    // Comes before the position changes: while estado is Editando or Incluindo, LinhaAtual answers
    // from the buffer, which would then stand for another row.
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
    // The last position is known only once the cursor has ended. Ajusta(-1) then steps back over
    // deleted rows, down to BOF if none is left.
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
    // From BOF (-1) this lands on 0, the first row.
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
    // At EOF the step back starts from the size of the sequence, which must be the final one: with
    // 4 rows, position 4 becomes 3, the last row.
    if (Eof())
        BuscaTudo();
    visao_->pos = std::min(visao_->pos, TamanhoSequencia()) - 1;
    Ajusta(-1);
}

void Recordset::Move(qint64 linhas)
{
    if (Paginado() && linhas != 0) {
        Visao& v = *visao_;
        // The step that enters the rows is one of those asked for: Move(3) from BOF goes to the
        // first row and then 2 further.
        if (v.eofPag || v.pos < 0) {  // from BOF or EOF, the first step enters the rows
            PagPasso(linhas > 0 ? +1 : -1);
            linhas += linhas > 0 ? -1 : 1;
            if (Bof() || Eof() || linhas == 0)
                return;
        }
        // In espaco 1 positions count from the end, 0 being the last row, so going forward lowers
        // them: from position 5, Move(2) goes to 3 there and to 7 in espaco 0.
        PagPosiciona(v.espaco, v.espaco == 1 ? v.pos - linhas : v.pos + linhas);
        return;
    }
    // One row at a time, so that deleted rows are passed without being counted; it stops at EOF or
    // BOF when the rows run out.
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
    // A forward-only cursor does not tell its size ahead, so counting reads the rest of the result
    // into memory.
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
    // In espaco 1 the place is worked out from the end: of 100 rows, position 0 is row 100 and
    // position 3 is row 97.
    if (Paginado())
        return visao_->espaco == 1 ? PagContagem() - visao_->pos : visao_->pos + 1;
    // Deleted rows keep a position but not a number: at position 3 with row 1 deleted the answer
    // is 3. The walk grows with the position.
    qint64 n = 0;
    for (qint64 p = 0; p <= visao_->pos; ++p)
        n += dados_->excluida[size_t(ArmazenadoEm(p))] ? 0 : 1;
    return n;
}

Recordset::Bookmark Recordset::bookmark() const
{
    if (Paginado())
        return visao_->linhaPag.isEmpty() ? -1 : visao_->marcaPag;
    // The index of the stored row, not its place in the view, so the mark still means the same row
    // after a new filter or order.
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
        // The held pages are searched first; a row on a page that starts at 200, 7 rows in, is at
        // position 207. Pages of espaco 2 give no position here, so a row found only there is left
        // to PagPosicaoDaMarca.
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
        // The view is written only once the row is in hand, so a mark that leads nowhere leaves
        // its position alone. The row is copied into linhaPag, which keeps it current when its
        // page is dropped.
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
    // The mark is looked for in the view's list: with indices 4, 0, 7 the mark 7 is position 2. A
    // row the filter left out gives false and the position stays.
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
        // The countdown moves on rows that are not deleted: with row 1 deleted, linha 1 passes row
        // 0, skips row 1 and returns mark 2.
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
    // Nothing is fetched here: a mark beyond the rows already stored gives an invalid QVariant.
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
    // During an edit or an addition the typed values are the current row; the stored one is not
    // touched by them.
    if (visao_->estado == Estado::Editando || visao_->estado == Estado::Incluindo)
        return &visao_->buffer;
    const int i = IndiceArmazenado();
    return i < 0 ? nullptr : &dados_->linhas[size_t(i)];
}

int Recordset::FieldCount() const { return dados_ ? dados_->nomes.size() : 0; }
QString Recordset::FieldName(int i) const { return dados_ ? dados_->nomes.value(i) : QString(); }
int Recordset::IndiceCampo(const QString& campo) const
{
    // The -1 of an unknown name passes through Valor as an invalid QVariant, and makes Sort refuse
    // the order.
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

void Recordset::RefazVisao()
{
    // Taken before the list is rebuilt, since the same position may mean another row afterwards.
    const Bookmark atual = IndiceArmazenado();
    // With neither filter nor order, positions are the stored indexes themselves and rows can
    // again be fetched as they are needed.
    if (!visao_->filtro && visao_->ordem.isEmpty()) {
        visao_->natural = true;
        visao_->indices.clear();
    } else {
        BuscaTudo();
        visao_->natural = false;
        visao_->indices.clear();
        for (int i = 0; i < int(dados_->linhas.size()); ++i) {
            // Rows deleted after this stay in the list, which is why the moves go on testing the
            // flag.
            if (dados_->excluida[size_t(i)]) continue;
            if (visao_->filtro && !visao_->filtro(Registro(&dados_->linhas[size_t(i)], &dados_->indices)))
                continue;
            visao_->indices.push_back(i);
        }
        if (!visao_->ordem.isEmpty()) {
            // Sort let only known columns into ordem, so the indexes used in the comparison are
            // valid.
            QList<QPair<int, bool>> chaves;
            for (const Ordem& o : visao_->ordem)
                chaves << qMakePair(IndiceCampo(o.campo), o.descendente);
            // Stable, so rows equal in all the chosen columns keep the order in which the
            // statement gave them.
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
    // An empty predicate takes the filter away.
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
            // Only the table's own columns pass, as the server must be able to order by them; a
            // refused name returns before the order or the pages change.
            const QString campo = o.campo.toUpper();
            if (!NomeValido(campo) || !dados_->colunasTabela.contains(campo))
                return false;
            nova << Ordem{campo, o.descendente};
        }
        const Bookmark atual = bookmark();
        visao_->ordem = ordem;
        // An empty order goes back to the base order of the pages.
        const QList<Ordem> escolhida = nova.isEmpty() ? p.ordemBase : nova;
        // key columns the condition holds to one value go first, in the direction of the
        // first chosen column: the order is the same, and an index on the key may walk it
        p.ordem.clear();
        // With key COD_EQUIP, DATA, the first held to one value, and DATA DESC chosen, the order
        // becomes COD_EQUIP DESC, DATA DESC.
        for (const QString& k : dados_->chave) {
            if (p.fixas.contains(k)
                && std::none_of(escolhida.begin(), escolhida.end(), [&](const Ordem& o) { return o.campo == k; }))
                p.ordem << Ordem{k, escolhida.isEmpty() ? false : escolhida[0].descendente};
        }
        p.ordem += escolhida;
        // The rest of the key ends the order, so rows that tie in the chosen columns still have
        // one fixed place and consecutive pages neither repeat nor skip them.
        for (const QString& k : dados_->chave) {
            if (std::none_of(p.ordem.begin(), p.ordem.end(), [&](const Ordem& o) { return o.campo == k; }))
                p.ordem << Ordem{k, false};
        }
        // The held pages carry positions of the old order, so they are dropped and reading starts
        // again at the first page.
        p.paginas.clear();
        p.lidasFrente = 0;
        p.fimFrente = false;
        std::vector<QVector<QVariant>> linhas;
        dados_->erro = QSqlError();
        if (!PagLe(false, nullptr, false, 0, p.porPagina, linhas))
            return false;
        // Both tests come before PagGuarda, which is handed the rows. A page shorter than asked
        // for is the last: 37 rows where porPagina is 100 end the table.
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
    // All the columns are checked before anything changes, so a refused order leaves the view and
    // an open edit as they were.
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
    // "DATA DESC, CODIGO" gives DATA descending and CODIGO ascending. A third word, or a second
    // one other than ASC or DESC, refuses the whole text; an empty text gives an empty list, which
    // removes the order.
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
        // From beyond the rows the search enters at the nearest end, and that row has not been
        // tested yet, so it must not be skipped.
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
        // Set one past the last row, so that the skip below lands on the last row and tests it.
        visao_->pos = TamanhoSequencia();
        pulaAtual = true;
    }
    if (pulaAtual) visao_->pos += passo;
    for (;; visao_->pos += passo) {
        Ajusta(passo);
        const int i = ArmazenadoEm(visao_->pos);
        // Without a match Ajusta has left the position at BOF or EOF: a caller that wants to
        // return to its row takes a bookmark first.
        if (i < 0) return false;
        if (predicado(Registro(&dados_->linhas[size_t(i)], &dados_->indices))) return true;
    }
}

QSqlError Recordset::UltimoErro() const { return dados_ ? dados_->erro : QSqlError(); }

TipoErroBanco Recordset::TipoUltimoErro() const
{
    // A kind recorded with the error goes before the one worked out from the error itself.
    if (dados_ && dados_->tipoErro != TipoErroBanco::Nenhum)
        return dados_->tipoErro;
    return ClassificaErro(UltimoErro());
}
