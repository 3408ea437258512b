#include "EscritorCabine.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace modArquivo {

namespace {

// An MSZIP block holds at most 32 KiB of the folder's data, compressed on its own (a fresh
// deflate stream, no dictionary from the block before), behind the signature "CK".
constexpr int TamanhoBloco = 32768;
// The compressors take the blocks in lots: fewer hand-overs between the threads.
constexpr int BlocosPorLote = 16;
// What the format allows a compressed MSZIP block ("CK" included) to take: a block that
// does not compress below it is stored as deflate's plain (uncompressed) block instead.
constexpr size_t MaximoComprimido = TamanhoBloco + 12;
constexpr quint16 AtributoArquivo = 0x20;     // "archive", as every packed file has it
constexpr quint16 AtributoNomeUtf8 = 0x80;    // the name holds bytes past ASCII, in UTF-8
constexpr int TamanhoCabecalho = 36;          // CFHEADER without reserve or neighbours
constexpr int TamanhoPasta = 8;               // CFFOLDER without reserve
constexpr int TamanhoCabecalhoBloco = 8;      // CFDATA: checksum, compressed and plain sizes

void Poe16(unsigned char* p, quint32 v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void Poe32(unsigned char* p, quint32 v)
{
    Poe16(p, v);
    Poe16(p + 2, v >> 16);
}

// The cabinet's checksum: the bytes taken four at a time as little-endian words and
// combined with xor; the one to three left over are taken high byte first.
quint32 Soma(const unsigned char* p, size_t n, quint32 semente)
{
    quint32 s = semente;
    size_t i = 0;
    for (; i + 4 <= n; i += 4)
        s ^= quint32(p[i]) | quint32(p[i + 1]) << 8 | quint32(p[i + 2]) << 16 | quint32(p[i + 3]) << 24;
    quint32 resto = 0;
    switch (n - i) {
    case 3:
        resto = quint32(p[i]) << 16 | quint32(p[i + 1]) << 8 | quint32(p[i + 2]);
        break;
    case 2:
        resto = quint32(p[i]) << 8 | quint32(p[i + 1]);
        break;
    case 1:
        resto = p[i];
        break;
    default:
        break;
    }
    return s ^ resto;
}

// A run of consecutive blocks of the folder's data and, once compressed, their CFDATA entries.
struct Lote {
    std::vector<unsigned char> entrada;
    std::vector<unsigned char> saida;
    bool pronto = false;
    bool falhou = false;
};

// Threads that compress the lots handed to them, in any order; the caller waits for each
// lot in its own order.
class Compressores
{
public:
    explicit Compressores(int quantos)
    {
        for (int i = 0; i < quantos; ++i)
            threads_.emplace_back([this] { trabalha(); });
    }
    ~Compressores()
    {
        {
            std::lock_guard<std::mutex> trava(mutex_);
            fim_ = true;
        }
        chegou_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }
    Compressores(const Compressores&) = delete;
    Compressores& operator=(const Compressores&) = delete;

    void entrega(const std::shared_ptr<Lote>& lote)
    {
        {
            std::lock_guard<std::mutex> trava(mutex_);
            fila_.push_back(lote);
        }
        chegou_.notify_one();
    }
    void espera(const Lote& lote)
    {
        std::unique_lock<std::mutex> trava(mutex_);
        pronto_.wait(trava, [&lote] { return lote.pronto; });
    }

private:
    void trabalha()
    {
        z_stream z{}, guarda{};
        const bool iniciado = deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                                           Z_DEFAULT_STRATEGY) == Z_OK;
        const bool guardaIniciado = deflateInit2(&guarda, Z_NO_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                                                 Z_DEFAULT_STRATEGY) == Z_OK;
        for (;;) {
            std::shared_ptr<Lote> lote;
            {
                std::unique_lock<std::mutex> trava(mutex_);
                chegou_.wait(trava, [this] { return fim_ || !fila_.empty(); });
                if (fim_)
                    break;
                lote = std::move(fila_.front());
                fila_.pop_front();
            }
            const bool ok = iniciado && guardaIniciado && comprime(&z, &guarda, lote.get());
            {
                std::lock_guard<std::mutex> trava(mutex_);
                lote->falhou = !ok;
                lote->pronto = true;
            }
            pronto_.notify_all();
        }
        if (iniciado)
            deflateEnd(&z);
        if (guardaIniciado)
            deflateEnd(&guarda);
    }

    // One block's data deflated on its own into dados (after "CK"); its size with "CK".
    static size_t deflaciona(z_stream* z, const unsigned char* plano, size_t tamanho, unsigned char* dados,
                             size_t espaco)
    {
        if (deflateReset(z) != Z_OK)
            return 0;
        z->next_in = const_cast<unsigned char*>(plano);
        z->avail_in = uInt(tamanho);
        dados[0] = 'C';
        dados[1] = 'K';
        z->next_out = dados + 2;
        z->avail_out = uInt(espaco);
        if (deflate(z, Z_FINISH) != Z_STREAM_END)
            return 0;
        return 2 + z->total_out;
    }

    static bool comprime(z_stream* z, z_stream* guarda, Lote* lote)
    {
        const size_t total = lote->entrada.size();
        const size_t maximo = std::max(deflateBound(z, TamanhoBloco), deflateBound(guarda, TamanhoBloco));
        lote->saida.resize(((total + TamanhoBloco - 1) / TamanhoBloco) * (TamanhoCabecalhoBloco + 2 + maximo));
        size_t escrito = 0;
        for (size_t inicio = 0; inicio < total; inicio += TamanhoBloco) {
            const size_t plano = std::min<size_t>(TamanhoBloco, total - inicio);
            unsigned char* bloco = lote->saida.data() + escrito;
            unsigned char* dados = bloco + TamanhoCabecalhoBloco;
            const unsigned char* entrada = lote->entrada.data() + inicio;
            size_t comprimido = deflaciona(z, entrada, plano, dados, maximo);
            if (comprimido >= MaximoComprimido)
                comprimido = deflaciona(guarda, entrada, plano, dados, maximo);
            if (comprimido == 0 || comprimido > MaximoComprimido)
                return false;
            Poe16(bloco + 4, quint32(comprimido));
            Poe16(bloco + 6, quint32(plano));
            Poe32(bloco, Soma(bloco + 4, 4, Soma(dados, comprimido, 0)));
            escrito += TamanhoCabecalhoBloco + comprimido;
        }
        lote->saida.resize(escrito);
        return true;
    }

    std::mutex mutex_;
    std::condition_variable chegou_;
    std::condition_variable pronto_;
    std::deque<std::shared_ptr<Lote>> fila_;
    bool fim_ = false;
    std::vector<std::thread> threads_;
};

bool EscreveTudo(int fd, const unsigned char* p, size_t n)
{
    while (n > 0) {
        const ssize_t r = ::write(fd, p, n);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}

struct Item {
    QString caminho;
    QByteArray nome;
    quint32 tamanho = 0;
    quint16 data = 0;
    quint16 hora = 0;
    quint16 atributos = AtributoArquivo;
};

// Reads the folder's data, the files one after the other, in lots.
class Leitor
{
public:
    explicit Leitor(const std::vector<Item>& itens) : itens_(itens) {}
    ~Leitor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Leitor(const Leitor&) = delete;
    Leitor& operator=(const Leitor&) = delete;

    // Fills destino with n bytes of the data.
    bool le(unsigned char* destino, size_t n, QString* erro)
    {
        while (n > 0) {
            if (fd_ < 0) {
                const Item& it = itens_[atual_];
                fd_ = ::open(QFile::encodeName(it.caminho).constData(), O_RDONLY | O_CLOEXEC);
                if (fd_ < 0) {
                    *erro = QStringLiteral("cannot read '%1': %2").arg(it.caminho, QString::fromLocal8Bit(strerror(errno)));
                    return false;
                }
                restante_ = it.tamanho;
            }
            if (restante_ == 0) {
                ::close(fd_);
                fd_ = -1;
                ++atual_;
                continue;
            }
            const ssize_t r = ::read(fd_, destino, size_t(std::min<qint64>(qint64(n), restante_)));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0) {
                *erro = r == 0 ? QStringLiteral("'%1' shrank while it was packed").arg(itens_[atual_].caminho)
                               : QStringLiteral("cannot read '%1': %2")
                                     .arg(itens_[atual_].caminho, QString::fromLocal8Bit(strerror(errno)));
                return false;
            }
            destino += r;
            n -= size_t(r);
            restante_ -= r;
        }
        return true;
    }

private:
    const std::vector<Item>& itens_;
    size_t atual_ = 0;
    int fd_ = -1;
    qint64 restante_ = 0;
};

}  // namespace

bool EscreveCabine(const QString& destino, const QStringList& arquivos, QString* erro,
                   const std::function<bool()>& cancelado)
{
    QString motivo;
    auto falha = [&](const QString& texto) {
        if (erro)
            *erro = texto;
        return false;
    };

    std::vector<Item> itens;
    qint64 total = 0;
    for (const QString& a : arquivos) {
        struct stat st {};
        if (::stat(QFile::encodeName(a).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            return falha(QStringLiteral("'%1' not found").arg(a));
        Item it;
        it.caminho = a;
        it.nome = QFileInfo(a).fileName().toUtf8();
        for (const Item& outro : itens)
            if (outro.nome == it.nome)
                return falha(QStringLiteral("'%1' is in the list twice").arg(QString::fromUtf8(it.nome)));
        for (const char c : it.nome)
            if (static_cast<unsigned char>(c) >= 0x80)
                it.atributos |= AtributoNomeUtf8;
        // the date and time of the last change, in UTC, the seconds halved
        tm quando{};
        const time_t mtime = st.st_mtime;
        gmtime_r(&mtime, &quando);
        it.data = quint16(((quando.tm_year + 1900 - 1980) << 9) + ((quando.tm_mon + 1) << 5) + quando.tm_mday);
        it.hora = quint16((quando.tm_hour << 11) + (quando.tm_min << 5) + quando.tm_sec / 2);
        it.tamanho = quint32(st.st_size);
        total += st.st_size;
        if (total > 0xFFFFFFFFll)
            return falha(QStringLiteral("%1 bytes are too many for a cabinet").arg(total));
        itens.push_back(it);
    }
    const qint64 blocos = (total + TamanhoBloco - 1) / TamanhoBloco;
    if (blocos > 0xFFFF || itens.size() > 0xFFFF)
        return falha(QStringLiteral("%1 bytes are too many for a cabinet").arg(total));

    // the cabinet's header, its one folder and the files' entries; the cabinet's size goes
    // into the header once every block is written
    std::vector<unsigned char> diretorio(TamanhoCabecalho + TamanhoPasta);
    quint32 inicio = 0;
    for (const Item& it : itens) {
        unsigned char entrada[16];
        Poe32(entrada, it.tamanho);
        Poe32(entrada + 4, inicio);
        Poe16(entrada + 8, 0);  // the first (and only) folder
        Poe16(entrada + 10, it.data);
        Poe16(entrada + 12, it.hora);
        Poe16(entrada + 14, it.atributos);
        diretorio.insert(diretorio.end(), entrada, entrada + 16);
        diretorio.insert(diretorio.end(), it.nome.constData(), it.nome.constData() + it.nome.size() + 1);
        inicio += it.tamanho;
    }
    unsigned char* h = diretorio.data();
    std::memcpy(h, "MSCF", 4);
    Poe32(h + 16, TamanhoCabecalho + TamanhoPasta);  // the first file's entry
    h[24] = 3;                                          // format 1.3
    h[25] = 1;
    Poe16(h + 26, 1);                                   // one folder
    Poe16(h + 28, quint32(itens.size()));
    Poe32(h + 36, quint32(diretorio.size()));           // the folder's first block
    Poe16(h + 40, quint32(blocos));
    Poe16(h + 42, 1);                                   // MSZIP

    const QByteArray local = QFile::encodeName(destino);
    QFile::remove(destino);
    const int fd = ::open(local.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return falha(QStringLiteral("cannot create '%1': %2").arg(destino, QString::fromLocal8Bit(strerror(errno))));
    auto erroEscrita = [&] {
        return QStringLiteral("cannot write '%1': %2").arg(destino, QString::fromLocal8Bit(strerror(errno)));
    };

    bool ok = EscreveTudo(fd, diretorio.data(), diretorio.size());
    if (!ok)
        motivo = erroEscrita();
    quint64 tamanhoCabine = diretorio.size();
    {
        const int threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
        Compressores compressores(threads);
        // at most two lots a thread are read and not yet written: memory stays bounded
        const size_t emVooMaximo = size_t(2 * threads);
        std::deque<std::shared_ptr<Lote>> emVoo;
        std::vector<std::shared_ptr<Lote>> livres;
        Leitor leitor(itens);
        qint64 lido = 0;
        while (ok) {
            while (ok && emVoo.size() < emVooMaximo && lido < total) {
                if (cancelado && cancelado()) {
                    ok = false;
                    motivo = QStringLiteral("the packing was cancelled");
                    break;
                }
                // the lots written are used again: their memory is taken once a cabinet
                std::shared_ptr<Lote> lote;
                if (livres.empty()) {
                    lote = std::make_shared<Lote>();
                } else {
                    lote = std::move(livres.back());
                    livres.pop_back();
                    lote->pronto = lote->falhou = false;
                }
                lote->entrada.resize(size_t(std::min<qint64>(qint64(TamanhoBloco) * BlocosPorLote, total - lido)));
                ok = leitor.le(lote->entrada.data(), lote->entrada.size(), &motivo);
                if (!ok)
                    break;
                lido += qint64(lote->entrada.size());
                compressores.entrega(lote);
                emVoo.push_back(std::move(lote));
            }
            if (!ok || emVoo.empty())
                break;
            const std::shared_ptr<Lote> lote = std::move(emVoo.front());
            emVoo.pop_front();
            compressores.espera(*lote);
            if (lote->falhou) {
                ok = false;
                motivo = QStringLiteral("the compressor failed on '%1'").arg(destino);
            } else if (!EscreveTudo(fd, lote->saida.data(), lote->saida.size())) {
                ok = false;
                motivo = erroEscrita();
            }
            tamanhoCabine += lote->saida.size();
            livres.push_back(lote);
        }
    }
    if (ok && tamanhoCabine > 0xFFFFFFFFull) {
        ok = false;
        motivo = QStringLiteral("the cabinet would pass 4 GiB");
    }
    if (ok) {
        unsigned char tamanho[4];
        Poe32(tamanho, quint32(tamanhoCabine));
        if (::pwrite(fd, tamanho, 4, 8) != 4) {
            ok = false;
            motivo = erroEscrita();
        }
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        motivo = erroEscrita();
    }
    if (!ok) {
        ::unlink(local.constData());
        return falha(motivo);
    }
    return true;
}

}  // namespace modArquivo
