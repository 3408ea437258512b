#include "LeitorMDB.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mdbtools.h>

#include "Textos.h"

namespace modArquivo {

struct LeitorMDB::Dados {
    MdbHandle* mdb = nullptr;
    qint64 paginas = 0;  // the file's pages
    MdbTableDef* tabela = nullptr;
    QList<MdbColumn*> colunas;
    std::vector<std::vector<char>> textos;
    std::vector<int> tamanhos;

    void fechaTabela()
    {
        if (tabela)
            mdb_free_tabledef(tabela);
        tabela = nullptr;
        colunas.clear();
        textos.clear();
        tamanhos.clear();
    }
    ~Dados()
    {
        fechaTabela();
        if (mdb)
            mdb_close(mdb);
    }
};

namespace {

template <typename T>
T Le(const unsigned char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);  // stored little-endian, as this machine
    return v;
}

// Days since 30/12/1899; before that day the fraction still counts forward from midnight.
QDateTime DataAccess(double dias)
{
    const double inteiro = std::trunc(dias);
    const qint64 ms = std::llround(std::fabs(dias - inteiro) * 86400000.0);
    return QDateTime(QDate(1899, 12, 30).addDays(qint64(inteiro)), QTime(0, 0)).addMSecs(ms);
}

}  // namespace

LeitorMDB::LeitorMDB() = default;
LeitorMDB::~LeitorMDB() = default;

bool LeitorMDB::abre(const QString& caminho)
{
    fecha();
    if (!QFile::exists(caminho)) {
        erro_ = TextoRes(22129).arg(caminho);
        return false;
    }
    d_ = std::make_unique<Dados>();
    d_->mdb = mdb_open(QFile::encodeName(caminho).constData(), MDB_NOFLAGS);
    if (!d_->mdb || !mdb_read_catalog(d_->mdb, MDB_TABLE)) {
        erro_ = TextoRes(22130).arg(caminho);
        d_.reset();
        return false;
    }
    // Jet writes whole pages: a file that ends inside one was cut short
    const qint64 tamanho = QFileInfo(caminho).size();
    const qint64 pagina = d_->mdb->fmt->pg_size;
    if (tamanho % pagina != 0) {
        erro_ = TextoRes(22131).arg(caminho).arg(tamanho / pagina);
        d_.reset();
        return false;
    }
    d_->paginas = tamanho / pagina;
    return true;
}

void LeitorMDB::fecha()
{
    d_.reset();
}

bool LeitorMDB::tabela(const QString& nome, const QStringList& colunas)
{
    if (!d_) {
        erro_ = TextoRes(22132);
        return false;
    }
    d_->fechaTabela();
    lidas_ = 0;
    danificada_ = false;
    pagina_ = 0;
    vivasNaPagina_ = dadasNaPagina_ = 0;
    QByteArray n = nome.toUtf8();
    d_->tabela = mdb_read_table_by_name(d_->mdb, n.data(), MDB_TABLE);
    if (!d_->tabela) {
        erro_ = TextoRes(22077).arg(nome);
        return false;
    }
    // libmdb reads the map's kind without looking at its size
    if (!d_->tabela->usage_map || d_->tabela->map_sz < 1) {
        erro_ = TextoRes(22133).arg(nome);
        d_->fechaTabela();
        return false;
    }
    // A map of no known kind sends libmdb through every page of the file instead, where
    // none of the map's checks below can follow.
    if (const int tipo = d_->tabela->usage_map[0]; tipo != 0 && tipo != 1)
        marca(TextoRes(22134).arg(tipo));
    mdb_read_columns(d_->tabela);
    mdb_rewind_table(d_->tabela);
    d_->textos.assign(size_t(colunas.size()), std::vector<char>(MDB_BIND_SIZE + 1));
    d_->tamanhos.assign(size_t(colunas.size()), 0);
    for (int i = 0; i < colunas.size(); ++i) {
        MdbColumn* achada = nullptr;
        int indice = 0;
        for (guint k = 0; k < d_->tabela->num_cols; ++k) {
            auto* c = static_cast<MdbColumn*>(g_ptr_array_index(d_->tabela->columns, k));
            if (QString::fromUtf8(c->name).compare(colunas[i], Qt::CaseInsensitive) == 0) {
                achada = c;
                indice = int(k);
                break;
            }
        }
        if (!achada) {
            erro_ = TextoRes(22135).arg(nome, colunas[i]);
            d_->fechaTabela();
            return false;
        }
        mdb_bind_column(d_->tabela, indice + 1, d_->textos[size_t(i)].data(), &d_->tamanhos[size_t(i)]);
        d_->colunas << achada;
    }
    return true;
}

qint64 LeitorMDB::linhas() const
{
    return d_ && d_->tabela ? qint64(d_->tabela->num_rows) : 0;
}

void LeitorMDB::marca(const QString& erro)
{
    // the first damage seen is the one told
    if (danificada_)
        return;
    danificada_ = true;
    erro_ = erro;
}

void LeitorMDB::fechaPagina()
{
    // a row given is one of the page's live rows, so fewer given is all that can differ
    if (pagina_ != 0 && dadasNaPagina_ < vivasNaPagina_)
        marca(TextoRes(22136)
                  .arg(pagina_)
                  .arg(vivasNaPagina_ - dadasNaPagina_)
                  .arg(vivasNaPagina_));
}

LeitorMDB::TabelaDeLinhas LeitorMDB::tabelaDeLinhas(const unsigned char* pg) const
{
    // A row lies between the end of the page's row table and the end of the page. A row
    // count raised by damage makes the table look longer than it is, over the free space
    // and the first bytes of the rows: its extra entries, read from there, point where no
    // row can be (before their own entry's end, or off the page). So the leading entries
    // that make a table of their own (every one of them after its end) are taken as the
    // page's rows when the entry that ends them can be no row at all: no intact row is
    // lost to a raised count, and the entries after them are still held to the counted
    // table (those that fail are rows that cannot be read). An entry pointing into the
    // table while the entry after it can be a row is damage of its own. A count whose
    // table does not fit the page reads its entries from every row and takes none.
    const int base = d_->mdb->fmt->row_count_offset;
    const int tamanho = int(d_->mdb->fmt->pg_size);
    const auto fim = [base](int n) { return base + 2 + 2 * n; };
    const auto inicio = [&](int r) { return Le<quint16>(pg + fim(r)) & 0x1FFF; };
    const int contagem = Le<quint16>(pg + base);
    TabelaDeLinhas t;
    if (fim(contagem) > tamanho) {
        t.inicio = tamanho;
        return t;
    }
    t.inicio = fim(contagem);
    int m = 0, menor = tamanho;
    for (; m < contagem; ++m) {
        const int s = inicio(m);
        if (s >= tamanho || std::min(menor, s) < fim(m + 1))
            break;
        menor = std::min(menor, s);
    }
    if (m < contagem && (inicio(m) < fim(m + 1) || inicio(m) >= tamanho)) {
        t.primeiras = m;
        t.inicioPrimeiras = fim(m);
    }
    return t;
}

bool LeitorMDB::linhaDaPagina(const unsigned char* pg, const TabelaDeLinhas& t, int r) const
{
    const int base = d_->mdb->fmt->row_count_offset;
    const int inicio = Le<quint16>(pg + base + 2 + 2 * r) & 0x1FFF;
    return inicio >= (r < t.primeiras ? t.inicioPrimeiras : t.inicio) && inicio < int(d_->mdb->fmt->pg_size);
}

int LeitorMDB::vivas(const unsigned char* pg, quint32 numero)
{
    // The page's live rows: the entries of its row table not marked as deleted, and each
    // entry that points outside the page's rows whatever its flags say (a deleted row
    // keeps its place; the damage that threw the entry out may have set the flags too,
    // and the row after it, which ends where it starts, goes with it).
    const int base = d_->mdb->fmt->row_count_offset;
    const int tamanho = int(d_->mdb->fmt->pg_size);
    int linhas = Le<quint16>(pg + base);
    if (base + 2 + 2 * linhas > tamanho) {
        marca(TextoRes(22137).arg(numero).arg(linhas));
        linhas = (tamanho - base - 2) / 2;
    }
    const TabelaDeLinhas tabela = tabelaDeLinhas(pg);
    int n = 0;
    for (int r = 0; r < linhas; ++r)
        if (!linhaDaPagina(pg, tabela, r) || !(Le<quint16>(pg + base + 2 + 2 * r) & 0x4000))
            ++n;
    return n;
}

bool LeitorMDB::linhaValida()
{
    // The row libmdb has just given. It reads a page's first row whatever the page's
    // row count says, and parses whatever an entry points at: bytes that hold no row
    // come out as a row of Nulls.
    const unsigned char* pg = d_->mdb->pg_buf;
    const int base = d_->mdb->fmt->row_count_offset;
    const int tamanho = int(d_->mdb->fmt->pg_size);
    const int contagem = Le<quint16>(pg + base);
    const int linhas = std::min(contagem, (tamanho - base - 2) / 2);
    const int r = int(d_->tabela->cur_row) - 1;
    if (r < 0)
        return true;
    if (r >= linhas) {
        marca(TextoRes(22138).arg(pagina_).arg(r + 1).arg(contagem));
        return false;
    }
    if (!linhaDaPagina(pg, linhasDaPagina_, r)) {
        marca(TextoRes(22139).arg(pagina_).arg(r + 1));
        return false;
    }
    // every row holds its number of columns first, and a table has at least one
    if (Le<quint16>(pg + (Le<quint16>(pg + base + 2 + 2 * r) & 0x1FFF)) == 0) {
        marca(TextoRes(22140).arg(pagina_).arg(r + 1));
        return false;
    }
    return true;
}

void LeitorMDB::passaPaginas(quint32 de, quint32 ate)
{
    // The pages of the table's usage map between two pages that gave rows (ate 0: to the
    // end). libmdb went over them without a row: each must be a page of this table with no
    // live row, or one of its long values; one it could not read, one whose live rows it
    // could not parse, and one whose header gives it to no table or to another object (a
    // page libmdb passes over in silence) are damage.
    MdbTableDef* t = d_->tabela;
    MdbHandle* mdb = d_->mdb;
    gint32 q = mdb_map_find_next(mdb, t->usage_map, t->map_sz, de);
    while (q > 0 && quint32(q) != ate && !danificada_) {
        if (mdb_read_alt_pg(mdb, q) != mdb->fmt->pg_size) {
            marca(TextoRes(22141).arg(q));
            return;
        }
        const unsigned char* pg = mdb->alt_pg_buf;
        const qint32 dono = Le<qint32>(pg + 4);
        if (pg[0] != MDB_PAGE_DATA) {
            marca(TextoRes(22142).arg(q).arg(pg[0]));
            return;
        }
        if (dono == qint32(t->entry->table_pg)) {
            const int n = vivas(pg, quint32(q));
            if (n > 0) {
                marca(TextoRes(22143).arg(q).arg(n));
                return;
            }
        } else if (std::memcmp(pg + 4, "LVAL", 4) != 0) {
            // a long value's page names no table; any other data page names its table's
            // definition, which must be this table's
            if (dono <= 0 || dono >= d_->paginas)
                marca(TextoRes(22144)
                          .arg(q)
                          .arg(dono));
            else
                marca(TextoRes(22145).arg(q).arg(dono));
            return;
        }
        q = mdb_map_find_next(mdb, t->usage_map, t->map_sz, quint32(q));
    }
}

void LeitorMDB::fimDaTabela()
{
    // rows skipped at the end of the last page that gave rows, and the pages after it
    fechaPagina();
    passaPaginas(pagina_, 0);
    pagina_ = 0;
    // whatever else was seen: rows read that are not the table's own count of them
    // (a page left out of its usage map, a count raised or lowered)
    if (lidas_ != linhas())
        marca(TextoRes(22146).arg(lidas_).arg(linhas()));
}

bool LeitorMDB::proxima(QVariantList& valores)
{
    valores.clear();
    if (!d_ || !d_->tabela)
        return false;
    for (;;) {
        if (!mdb_fetch_row(d_->tabela)) {
            fimDaTabela();
            return false;
        }
        if (d_->tabela->cur_phys_pg != pagina_) {
            // a new data page: its live rows are those its row table does not mark
            // deleted; libmdb gives each of them unless it cannot parse it
            fechaPagina();
            const quint32 nova = d_->tabela->cur_phys_pg;
            passaPaginas(pagina_, nova);
            pagina_ = nova;
            vivasNaPagina_ = vivas(d_->mdb->pg_buf, nova);
            dadasNaPagina_ = 0;
            linhasDaPagina_ = tabelaDeLinhas(d_->mdb->pg_buf);
        }
        if (linhaValida())
            break;
    }
    ++lidas_;
    ++dadasNaPagina_;
    for (int i = 0; i < d_->colunas.size(); ++i) {
        const MdbColumn* c = d_->colunas[i];
        const int n = c->cur_value_len;
        const unsigned char* p = d_->mdb->pg_buf + c->cur_value_start;
        QVariant v;
        switch (c->col_type) {
        case MDB_BYTE: if (n >= 1) v = qint64(*p); break;
        case MDB_INT: if (n >= 2) v = qint64(Le<qint16>(p)); break;
        case MDB_LONGINT: if (n >= 4) v = qint64(Le<qint32>(p)); break;
        case MDB_MONEY: if (n >= 8) v = double(Le<qint64>(p)) / 10000.0; break;
        case MDB_FLOAT: if (n >= 4) v = double(Le<float>(p)); break;
        case MDB_DOUBLE: if (n >= 8) v = Le<double>(p); break;
        case MDB_DATETIME: if (n >= 8) v = DataAccess(Le<double>(p)); break;
        default:
            if (n > 0 || d_->tamanhos[size_t(i)] > 0)
                v = QString::fromUtf8(d_->textos[size_t(i)].data(), d_->tamanhos[size_t(i)]);
            break;
        }
        valores << v;
    }
    return true;
}

}  // namespace modArquivo
