/*
 * Keeps the rows of columns as blocks in memory up to a ceiling and moves the least recently used
 * ones to a temporary file, from which they are read back on demand. A SerieBlocos grows its last
 * block, closes it with completa and reads through carrega, while one global ArmazemLinhas counts
 * the bytes and orders the blocks of all series by use. Just the blocks in that order can be
 * evicted, so the ones growing or being read stay out of it. A failed write or read marks the
 * series as failed instead of throwing.
 */
#include "ArmazemLinhas.h"

#include "shell/Configuracao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

namespace motor {

namespace {

// Works as malloc when antes is null. On failure the old buffer is left untouched and still
// belongs to the caller; buffers obtained here are released with std::free.
char* Reserva(char* antes, size_t bytes)
{
    void* p = std::realloc(antes, bytes);
    if (!p)
        throw std::bad_alloc();
    return static_cast<char*>(p);
}

}  // namespace

ArmazemLinhas& ArmazemLinhas::global()
{
    // Never destroyed: a column freed after the program's statics still finds its store.
    static ArmazemLinhas* a = [] {
        auto* x = new ArmazemLinhas;
        const double mb = LeNumeroConfig(LeConfig(QStringLiteral("Relatorios"), QStringLiteral("LinhasEmMemoriaMB")));
        // A setting of zero or less leaves the default ceiling; 0.5 gives 524288 bytes.
        if (mb > 0)
            x->teto_ = size_t(mb * 1048576.0);
        return x;
    }();
    return *a;
}

ArmazemLinhas::~ArmazemLinhas() = default;

void ArmazemLinhas::soma(qint64 bytes)
{
    emMemoria_ = size_t(qint64(emMemoria_) + bytes);
}

void ArmazemLinhas::tira(BlocoLinhas* b)
{
    // A null maisRecente alone proves nothing, since the head of the order has one too; the block
    // is outside only if it is not the head either.
    if (!b->maisRecente && maisRecente_ != b)
        return;  // not in the order of use
    (b->maisRecente ? b->maisRecente->menosRecente : maisRecente_) = b->menosRecente;
    (b->menosRecente ? b->menosRecente->maisRecente : menosRecente_) = b->maisRecente;
    b->maisRecente = b->menosRecente = nullptr;
}

void ArmazemLinhas::usou(BlocoLinhas* b)
{
    if (maisRecente_ == b)
        return;
    tira(b);
    b->menosRecente = maisRecente_;
    if (maisRecente_)
        maisRecente_->maisRecente = b;
    maisRecente_ = b;
    if (!menosRecente_)
        menosRecente_ = b;
}

// False means a block could not be written. Running out of blocks to evict counts as success, even
// with the ceiling still passed.
bool ArmazemLinhas::ajusta()
{
    while (emMemoria_ > teto_) {
        BlocoLinhas* b = menosRecente_;
        // what is left in memory is the blocks growing and the ones being read
        if (!b)
            return true;
        if (!despeja(b))
            return false;
    }
    return true;
}

bool ArmazemLinhas::abreArquivo()
{
    const QString pasta = QDir::tempPath();
    auto f = std::make_unique<QTemporaryFile>(QDir(pasta).filePath(QStringLiteral("quelmar-linhas-XXXXXX")));
    if (!f->open()) {
        falha_ = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(pasta), f->errorString());
        return false;
    }
    // Out of the folder at once: the open file lives on until it is closed, also when the
    // program is killed.
    f->setAutoRemove(false);
    QFile::remove(f->fileName());
    arquivo_ = std::move(f);
    // Positions and free places refer to one particular file, so they start over with it.
    fimArquivo_ = 0;
    livres_.clear();
    return true;
}

bool ArmazemLinhas::despeja(BlocoLinhas* b)
{
    // A full block read back keeps its place in the file, so evicting it a second time writes
    // nothing and just frees the memory.
    if (b->posicao < 0) {
        if (!arquivo_ && !abreArquivo())
            return false;
        // Free places are kept by exact size: a freed place of 4096 bytes is reused only by a
        // block of 4096, otherwise the file grows at its end.
        std::vector<qint64>& livres = livres_[b->bytes];
        qint64 pos = fimArquivo_;
        if (!livres.empty()) {
            pos = livres.back();
            livres.pop_back();
        } else {
            fimArquivo_ += b->bytes;
        }
        const int fd = arquivo_->handle();
        size_t feito = 0;
        while (feito < b->bytes) {
            const ssize_t n = ::pwrite(fd, b->dados + feito, b->bytes - feito, off_t(pos + qint64(feito)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // A write that returns 0 sets no errno, so it is reported as a full disk.
                const int e = n < 0 ? errno : ENOSPC;
                falha_ = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(QFileInfo(arquivo_->fileName()).path()),
                                                      QString::fromLocal8Bit(std::strerror(e)));
                // The place goes back to the free ones and the block stays in memory and in the
                // order, with its data intact.
                livres_[b->bytes].push_back(pos);
                return false;
            }
            feito += size_t(n);
        }
        b->posicao = pos;
        ++blocosNoArquivo_;
    }
    tira(b);
    std::free(b->dados);
    b->dados = nullptr;
    soma(-qint64(b->capacidade));
    b->capacidade = 0;
    return true;
}

bool ArmazemLinhas::le(const BlocoLinhas& b, char* destino)
{
    if (!arquivo_ || b.posicao < 0)
        return false;
    const int fd = arquivo_->handle();
    size_t feito = 0;
    while (feito < b.bytes) {
        const ssize_t n = ::pread(fd, destino + feito, b.bytes - feito, off_t(b.posicao + qint64(feito)));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before the whole block arrived; errno says nothing then, hence
        // the fixed text.
        if (n <= 0) {
            falha_ = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(QFileInfo(arquivo_->fileName()).path()),
                                                  n < 0 ? QString::fromLocal8Bit(std::strerror(errno))
                                                        : QStringLiteral("short read"));
            return false;
        }
        feito += size_t(n);
    }
    return true;
}

void ArmazemLinhas::libera(BlocoLinhas& b)
{
    if (b.dados) {
        tira(&b);
        std::free(b.dados);
        b.dados = nullptr;
        soma(-qint64(b.capacidade));
    }
    if (b.posicao >= 0) {
        livres_[b.bytes].push_back(b.posicao);
        b.posicao = -1;
        // A later eviction opens a new file through abreArquivo.
        if (--blocosNoArquivo_ == 0) {
            // nothing left in the file: it goes, and its room on the disk with it
            arquivo_.reset();
            livres_.clear();
            fimArquivo_ = 0;
        }
    }
}

SerieBlocos::~SerieBlocos()
{
    ArmazemLinhas& a = ArmazemLinhas::global();
    for (BlocoLinhas& b : blocos_)
        a.libera(b);
}

// Makes room for row j of the last block and returns its address; j == 0 starts a new block. The
// address holds only until the buffer is next grown, replaced or evicted.
char* SerieBlocos::espacoNovo(size_t j, size_t largura, size_t porBloco, quint8 tipo)
{
    ArmazemLinhas& a = ArmazemLinhas::global();
    if (j == 0) {
        // The first block starts small so that short columns cost little: with 8-byte values and
        // 1024 rows per block it takes 128 bytes, later blocks 8192 at once.
        const size_t capacidade = (blocos_.empty() ? qMin<size_t>(16, porBloco) : porBloco) * largura;
        // The order of use and ultimo_ hold the addresses of blocks, so the container must not
        // move its elements as it grows.
        BlocoLinhas& b = blocos_.emplace_back();
        b.indice = blocos_.size() - 1;
        b.tipo = tipo;
        b.dados = Reserva(nullptr, capacidade);
        b.capacidade = quint32(capacidade);
        ultimo_ = &b;
        a.soma(qint64(capacidade));
    } else {
        BlocoLinhas* u = ultimo_;
        // Doubles up to the size of a full block: from 128 bytes, row 16 of 8-byte values needs
        // 136 and gets 256.
        size_t capacidade = qMin(size_t(u->capacidade) * 2, porBloco * largura);
        while (capacidade < (j + 1) * largura)
            capacidade *= 2;
        u->dados = Reserva(u->dados, capacidade);
        a.soma(qint64(capacidade) - qint64(u->capacidade));
        u->capacidade = quint32(capacidade);
        // Reserva may have moved the buffer that atual_ points to, so the block stops being the
        // current one and must be loaded again.
        if (iAtual_ == u->indice)
            iAtual_ = size_t(-1);
    }
    if (!a.ajusta())
        falhou_ = true;
    return ultimo_->dados + j * largura;
}

// Only the used bytes go to the file, whatever the capacity. From here on the block may be
// evicted, even by the ajusta below.
void SerieBlocos::completa(size_t bytes)
{
    BlocoLinhas* u = ultimo_;
    u->bytes = quint32(bytes);
    u->cheio = true;
    ArmazemLinhas& a = ArmazemLinhas::global();
    // A block being read stays out of the order; carrega puts it in when the reading moves to
    // another block.
    if (iAtual_ != u->indice)
        a.usou(u);
    if (!a.ajusta())
        falhou_ = true;
}

// Takes ownership of dados, which must come from the malloc family because it is later passed to
// realloc or free.
void SerieBlocos::trocaUltimo(char* dados, size_t capacidade, quint8 tipo)
{
    BlocoLinhas* u = ultimo_;
    ArmazemLinhas& a = ArmazemLinhas::global();
    std::free(u->dados);
    a.soma(qint64(capacidade) - qint64(u->capacidade));
    u->dados = dados;
    u->capacidade = quint32(capacidade);
    u->tipo = tipo;
    if (iAtual_ == u->indice)
        iAtual_ = size_t(-1);
    if (!a.ajusta())
        falhou_ = true;
}

const char* SerieBlocos::carrega(size_t b) const
{
    // What a block that cannot be read back reads as; the column is marked failed.
    static const char zeros[size_t(1) << 18] = {};
    BlocoLinhas& x = blocos_[b];
    ArmazemLinhas& a = ArmazemLinhas::global();
    // Null data means the block was evicted and has to come from the file.
    const bool lido = !x.dados;
    if (lido) {
        char* d = Reserva(nullptr, x.bytes);
        if (x.bytes > sizeof zeros || !a.le(x, d)) {
            std::free(d);
            falhou_ = true;
            tipoAtual_ = x.tipo;
            return zeros;
        }
        x.dados = d;
        x.capacidade = x.bytes;
        a.soma(qint64(x.bytes));
    }
    // the block read before may go now; this one stays while it is read
    if (iAtual_ < blocos_.size()) {
        BlocoLinhas& antes = blocos_[iAtual_];
        // A last block still growing is not put in the order, or it could be evicted while rows
        // are being added.
        if (antes.cheio && antes.dados)
            a.usou(&antes);
    }
    // Out of the order, the block cannot be evicted by any series while atual_ points into it.
    a.tira(&x);
    // Blocks that cannot be written stay in memory: the values read are right, only the
    // ceiling is passed.
    if (lido)
        a.ajusta();
    iAtual_ = b;
    atual_ = x.dados;
    tipoAtual_ = x.tipo;
    return atual_;
}

}  // namespace motor
