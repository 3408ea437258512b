#pragma once
// The memory of the reports' rows. Every column keeps its values in blocks of a fixed
// number of rows (SerieBlocos), and all the blocks of the process share one ceiling of
// bytes in memory: past it, the full blocks read least recently go to a temporary file
// and come back in when a row of theirs is read. A block's copy in the file is written
// once (a full block never changes) and its room is reused when the column goes.
//
// The file is made in the system's temporary folder and removed from the folder as soon
// as it is open, so it goes with the program however the program ends; while no block is
// in it, it is closed.
//
// The report engine builds and reads its tables on the windows' thread: the store is no
// more thread-safe than the widgets are.
#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <vector>

class QTemporaryFile;

namespace motor {

class SerieBlocos;

// One block of a column's values, in memory, in the file, or both.
struct BlocoLinhas {
    char* dados = nullptr;     // in memory; null while only in the file
    quint32 capacidade = 0;    // bytes allocated in memory
    quint32 bytes = 0;         // bytes of values (a full block: its whole size)
    qint64 posicao = -1;       // its copy in the temporary file (−1: none)
    quint8 tipo = 0;           // the column's own tag of the block's values
    bool cheio = false;        // no value is added any more: the store may move it
    BlocoLinhas* maisRecente = nullptr;  // among the full blocks in memory
    BlocoLinhas* menosRecente = nullptr;
    size_t indice = 0;
};

class ArmazemLinhas {
public:
    // 128 MB of rows: a year of one-minute rows of a measurement report's columns in
    // memory, and any longer period within the same bytes.
    static constexpr size_t kTetoPadrao = size_t(128) << 20;

    // The store of the process. Its ceiling is the setting "Relatorios"/"LinhasEmMemoriaMB"
    // (megabytes of rows in memory), kTetoPadrao when it is not set or not a number above 0.
    static ArmazemLinhas& global();

    // Why the temporary file last failed (the folder and the system's reason).
    QString ultimaFalha() const { return falha_; }

    ~ArmazemLinhas();

private:
    ArmazemLinhas() = default;
    friend class SerieBlocos;

    void soma(qint64 bytes);
    void tira(BlocoLinhas* b);                      // out of the order of use: stays in memory
    void usou(BlocoLinhas* b);                      // the most recent of the blocks it may move
    // Moves the least recently read blocks out until the ceiling holds; false when a block
    // could not be written.
    bool ajusta();
    bool despeja(BlocoLinhas* b);
    bool le(const BlocoLinhas& b, char* destino);
    void libera(BlocoLinhas& b);                    // its room in the file, when it goes
    bool abreArquivo();

    size_t teto_ = kTetoPadrao;
    size_t emMemoria_ = 0;  // bytes of row blocks in memory
    BlocoLinhas* maisRecente_ = nullptr;
    BlocoLinhas* menosRecente_ = nullptr;
    std::unique_ptr<QTemporaryFile> arquivo_;
    qint64 fimArquivo_ = 0;
    std::map<quint32, std::vector<qint64>> livres_;  // free room by size
    size_t blocosNoArquivo_ = 0;
    QString falha_;
};

// A column's values in blocks of `porBloco` values each, the store's to keep in memory or
// in its file. The typed columns (InstantaneoRelatorio.h) are built on it; a block's values have
// one width, which a block's tag may change while it is the last one, growing. The block
// growing and the block the column reads now stay in memory (a walk over the rows reads
// each block once, however small the ceiling); the store moves the others.
class SerieBlocos {
public:
    SerieBlocos() = default;
    ~SerieBlocos();
    SerieBlocos(const SerieBlocos&) = delete;
    SerieBlocos& operator=(const SerieBlocos&) = delete;

    // True when a block of this column could not be written to the temporary file while
    // the column grew past the ceiling, or could not be read back from it: its values are
    // then not to be trusted (the store's ultimaFalha says why).
    bool falhou() const { return falhou_; }

protected:
    size_t nBlocos() const { return blocos_.size(); }
    // Block b's values in memory (read back from the file when they were there), and the
    // tag of the block read last.
    const char* le(size_t b) const { return b == iAtual_ ? atual_ : carrega(b); }
    quint8 tipoLido() const { return tipoAtual_; }
    // The last block's values, growing.
    char* ultimo() { return ultimo_->dados; }
    // Room for value j (0-based in the block) of `largura` bytes in the last block; j == 0
    // opens a new block of tag `tipo`. The first block grows as it fills (a small table
    // stays small); the others take their whole size at once.
    char* espaco(size_t j, size_t largura, size_t porBloco, quint8 tipo)
    {
        BlocoLinhas* u = ultimo_;
        if (j != 0 && (j + 1) * largura <= u->capacidade)
            return u->dados + j * largura;
        return espacoNovo(j, largura, porBloco, tipo);
    }
    // The last block is full, with `bytes` of values: from now on the store may move it.
    void completa(size_t bytes);
    // Replaces the last block's values by `dados` (malloc'd, `capacidade` bytes) of tag `tipo`.
    void trocaUltimo(char* dados, size_t capacidade, quint8 tipo);

private:
    friend class ArmazemLinhas;
    char* espacoNovo(size_t j, size_t largura, size_t porBloco, quint8 tipo);
    const char* carrega(size_t b) const;

    mutable std::deque<BlocoLinhas> blocos_;
    BlocoLinhas* ultimo_ = nullptr;
    mutable size_t iAtual_ = size_t(-1);
    mutable const char* atual_ = nullptr;
    mutable quint8 tipoAtual_ = 0;
    mutable bool falhou_ = false;
};

}  // namespace motor
