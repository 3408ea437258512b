#include "LeitorMDB.h"

#include <QDateTime>
#include <QFile>

#include <cmath>
#include <cstring>
#include <mdbtools.h>

namespace modArquivo {

struct LeitorMDB::Dados {
    MdbHandle* mdb = nullptr;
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
        erro_ = QStringLiteral("%1: file not found").arg(caminho);
        return false;
    }
    d_ = std::make_unique<Dados>();
    d_->mdb = mdb_open(QFile::encodeName(caminho).constData(), MDB_NOFLAGS);
    if (!d_->mdb || !mdb_read_catalog(d_->mdb, MDB_TABLE)) {
        erro_ = QStringLiteral("%1: not an Access database").arg(caminho);
        d_.reset();
        return false;
    }
    return true;
}

void LeitorMDB::fecha()
{
    d_.reset();
}

bool LeitorMDB::tabela(const QString& nome, const QStringList& colunas)
{
    if (!d_) {
        erro_ = QStringLiteral("no file open");
        return false;
    }
    d_->fechaTabela();
    lidas_ = 0;
    QByteArray n = nome.toUtf8();
    d_->tabela = mdb_read_table_by_name(d_->mdb, n.data(), MDB_TABLE);
    if (!d_->tabela) {
        erro_ = QStringLiteral("table %1 not found").arg(nome);
        return false;
    }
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
            erro_ = QStringLiteral("column %1.%2 not found").arg(nome, colunas[i]);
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

bool LeitorMDB::proxima(QVariantList& valores)
{
    valores.clear();
    if (!d_ || !d_->tabela || !mdb_fetch_row(d_->tabela))
        return false;
    ++lidas_;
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
