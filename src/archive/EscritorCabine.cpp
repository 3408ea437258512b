#include "EscritorCabine.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <functional>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "Textos.h"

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
    bool pronto(const Lote& lote)
    {
        std::lock_guard<std::mutex> trava(mutex_);
        return lote.pronto;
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

// The entry of a file: its name, the UTF-8 mark when the name has bytes past ASCII, and
// the date and time of its last change, in UTC, the seconds halved.
Item ItemDe(const QString& caminho, const struct stat& st)
{
    Item it;
    it.caminho = caminho;
    it.nome = QFileInfo(caminho).fileName().toUtf8();
    for (const char c : it.nome)
        if (static_cast<unsigned char>(c) >= 0x80)
            it.atributos |= AtributoNomeUtf8;
    tm quando{};
    const time_t mtime = st.st_mtime;
    gmtime_r(&mtime, &quando);
    it.data = quint16(((quando.tm_year + 1900 - 1980) << 9) + ((quando.tm_mon + 1) << 5) + quando.tm_mday);
    it.hora = quint16((quando.tm_hour << 11) + (quando.tm_min << 5) + quando.tm_sec / 2);
    it.tamanho = quint32(st.st_size);
    return it;
}

// The bytes the directory takes: it depends on the files' names alone.
size_t TamanhoDiretorio(const std::vector<QByteArray>& nomes)
{
    size_t n = TamanhoCabecalho + TamanhoPasta;
    for (const QByteArray& nome : nomes)
        n += 16 + size_t(nome.size()) + 1;
    return n;
}

// The cabinet's header, its one folder and the files' entries, for data of total bytes in
// a cabinet of tamanhoCabine bytes.
std::vector<unsigned char> Diretorio(const std::vector<Item>& itens, qint64 total, quint64 tamanhoCabine)
{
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
    Poe32(h + 8, quint32(tamanhoCabine));
    Poe32(h + 16, TamanhoCabecalho + TamanhoPasta);  // the first file's entry
    h[24] = 3;                                          // format 1.3
    h[25] = 1;
    Poe16(h + 26, 1);                                   // one folder
    Poe16(h + 28, quint32(itens.size()));
    Poe32(h + 36, quint32(diretorio.size()));           // the folder's first block
    Poe16(h + 40, quint32((total + TamanhoBloco - 1) / TamanhoBloco));
    Poe16(h + 42, 1);                                   // MSZIP
    return diretorio;
}

// Where the folder's data come from: fills destino with up to n bytes, fewer only at the
// data's end; false with erro when they cannot be read. A source that waits for its data
// calls ocioso meanwhile (the lots packed are written), and fails when it returns false.
using Fonte = std::function<bool(unsigned char* destino, size_t n, size_t* lidos, QString* erro,
                                 const std::function<bool()>& ocioso)>;
// The cabinet's directory once the data of total bytes are read and packed, or false with
// erro when they are not what the directory would say.
using Fechamento = std::function<bool(qint64 total, quint64 tamanhoCabine, std::vector<unsigned char>* diretorio,
                                      QString* erro)>;

// Reads the folder's data from the files, one after the other.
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

    bool le(unsigned char* destino, size_t n, size_t* lidos, QString* erro)
    {
        *lidos = 0;
        while (*lidos < n) {
            if (fd_ < 0) {
                if (atual_ >= itens_.size())
                    return true;
                const Item& it = itens_[atual_];
                fd_ = ::open(QFile::encodeName(it.caminho).constData(), O_RDONLY | O_CLOEXEC);
                if (fd_ < 0) {
                    *erro = TextoRes(22078).arg(it.caminho, QString::fromLocal8Bit(strerror(errno)));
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
            const ssize_t r = ::read(fd_, destino + *lidos, size_t(std::min<qint64>(qint64(n - *lidos), restante_)));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0) {
                *erro = r == 0 ? TextoRes(22079).arg(itens_[atual_].caminho)
                               : TextoRes(22078)
                                     .arg(itens_[atual_].caminho, QString::fromLocal8Bit(strerror(errno)));
                return false;
            }
            *lidos += size_t(r);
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

// Writes the cabinet at destino: room for the directory, the folder's blocks as the data
// come (compressed on several threads, written in their order), then the directory.
// Data past limite bytes fail it; data of a known size (conhecido, -1 when not known) are
// read to that size and no further. A cabinet that fails is removed; semEspaco (when given)
// tells whether its disk refused a write for want of room.
bool Empacota(const QString& destino, size_t tamanhoDiretorio, const Fonte& fonte, qint64 limite, qint64 conhecido,
              const Fechamento& fechamento, const std::function<bool()>& cancelado, QString* motivo,
              bool* semEspaco = nullptr)
{
    const QByteArray local = QFile::encodeName(destino);
    QFile::remove(destino);
    const int fd = ::open(local.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *motivo = TextoRes(22080).arg(destino, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    auto erroEscrita = [&] {
        if (semEspaco && (errno == ENOSPC || errno == EDQUOT))
            *semEspaco = true;
        return TextoRes(22081).arg(destino, QString::fromLocal8Bit(strerror(errno)));
    };

    // the directory is written last, over the room kept for it: the files' sizes and the
    // cabinet's are known once every block is written
    const std::vector<unsigned char> vazio(tamanhoDiretorio, 0);
    bool ok = EscreveTudo(fd, vazio.data(), vazio.size());
    if (!ok)
        *motivo = erroEscrita();
    quint64 tamanhoCabine = tamanhoDiretorio;
    qint64 total = 0;
    {
        const int threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
        Compressores compressores(threads);
        // at most two lots a thread are read and not yet written: memory stays bounded
        const size_t emVooMaximo = size_t(2 * threads);
        const size_t tamanhoLote = size_t(TamanhoBloco) * BlocosPorLote;
        std::deque<std::shared_ptr<Lote>> emVoo;
        std::vector<std::shared_ptr<Lote>> livres;
        // writes the first lot in flight (waiting for it when espera), false on a failure
        auto escreveProximo = [&](bool espera) {
            const std::shared_ptr<Lote> lote = emVoo.front();
            if (!espera && !compressores.pronto(*lote))
                return true;
            emVoo.pop_front();
            compressores.espera(*lote);
            bool escrito = !lote->falhou;
            if (!escrito)
                *motivo = TextoRes(22082).arg(destino);
            else if (!(escrito = EscreveTudo(fd, lote->saida.data(), lote->saida.size())))
                *motivo = erroEscrita();
            tamanhoCabine += lote->saida.size();
            livres.push_back(lote);
            return escrito;
        };
        // while the source waits for its data, the lots packed go out in their order
        bool falhaEscrita = false;
        const std::function<bool()> ocioso = [&] {
            while (!falhaEscrita && !emVoo.empty() && compressores.pronto(*emVoo.front()))
                falhaEscrita = !escreveProximo(false);
            return !falhaEscrita;
        };
        bool fimDados = false;
        while (ok) {
            while (ok && emVoo.size() < emVooMaximo && !fimDados) {
                const size_t pedido = conhecido < 0 ? tamanhoLote
                                                    : size_t(std::min<qint64>(qint64(tamanhoLote), conhecido - total));
                if (pedido == 0) {
                    fimDados = true;
                    break;
                }
                if (cancelado && cancelado()) {
                    ok = false;
                    *motivo = TextoRes(22083);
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
                lote->entrada.resize(pedido);
                size_t lidos = 0;
                QString erroFonte;
                ok = fonte(lote->entrada.data(), pedido, &lidos, &erroFonte, ocioso);
                if (!ok) {
                    if (!falhaEscrita)
                        *motivo = erroFonte;
                    break;
                }
                fimDados = lidos < pedido;
                total += qint64(lidos);
                if (total > limite) {
                    ok = false;
                    *motivo = TextoRes(22067).arg(total).arg(limite);
                    break;
                }
                lote->entrada.resize(lidos);
                if (lidos == 0) {
                    livres.push_back(std::move(lote));
                    break;
                }
                compressores.entrega(lote);
                emVoo.push_back(std::move(lote));
            }
            if (!ok || emVoo.empty())
                break;
            ok = escreveProximo(true);
        }
    }
    if (ok && tamanhoCabine > 0xFFFFFFFFull) {
        ok = false;
        *motivo = TextoRes(22084);
    }
    std::vector<unsigned char> diretorio;
    ok = ok && fechamento(total, tamanhoCabine, &diretorio, motivo);
    if (ok && diretorio.size() != tamanhoDiretorio) {
        ok = false;
        *motivo = TextoRes(22085);
    }
    if (ok && ::pwrite(fd, diretorio.data(), diretorio.size(), 0) != ssize_t(diretorio.size())) {
        ok = false;
        *motivo = erroEscrita();
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        *motivo = erroEscrita();
    }
    if (!ok)
        ::unlink(local.constData());
    return ok;
}

// Blocks past this many cannot be counted in the folder's entry.
constexpr qint64 MaximoDados = qint64(0xFFFF) * TamanhoBloco;

}  // namespace

bool EscreveCabine(const QString& destino, const QStringList& arquivos, QString* erro,
                   const std::function<bool()>& cancelado, bool* semEspaco)
{
    if (semEspaco)
        *semEspaco = false;
    auto falha = [&](const QString& texto) {
        if (erro)
            *erro = texto;
        return false;
    };

    std::vector<Item> itens;
    std::vector<QByteArray> nomes;
    qint64 total = 0;
    for (const QString& a : arquivos) {
        struct stat st {};
        if (::stat(QFile::encodeName(a).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            return falha(TextoRes(22066).arg(a));
        const Item it = ItemDe(a, st);
        for (const Item& outro : itens)
            if (outro.nome == it.nome)
                return falha(TextoRes(22086).arg(QString::fromUtf8(it.nome)));
        total += st.st_size;
        if (total > 0xFFFFFFFFll)
            return falha(TextoRes(22087).arg(total));
        itens.push_back(it);
        nomes.push_back(it.nome);
    }
    if (total > MaximoDados || itens.size() > 0xFFFF)
        return falha(TextoRes(22087).arg(total));

    Leitor leitor(itens);
    const Fonte fonte = [&leitor](unsigned char* destino, size_t n, size_t* lidos, QString* motivo,
                                  const std::function<bool()>&) {
        return leitor.le(destino, n, lidos, motivo);
    };
    const Fechamento fechamento = [&itens](qint64 lido, quint64 tamanhoCabine, std::vector<unsigned char>* diretorio,
                                           QString*) {
        *diretorio = Diretorio(itens, lido, tamanhoCabine);
        return true;
    };
    QString motivo;
    if (!Empacota(destino, TamanhoDiretorio(nomes), fonte, total, total, fechamento, cancelado, &motivo, semEspaco))
        return falha(motivo);
    return true;
}

bool ConfereCabine(const QString& cabine, QString* erro)
{
    auto falha = [&](const QString& texto) {
        if (erro)
            *erro = TextoRes(22088).arg(cabine, texto);
        return false;
    };
    QFile f(cabine);
    if (!f.open(QIODevice::ReadOnly))
        return falha(f.errorString());
    const qint64 tamanho = f.size();
    unsigned char h[TamanhoCabecalho + TamanhoPasta];
    if (f.read(reinterpret_cast<char*>(h), sizeof h) != qint64(sizeof h) || std::memcmp(h, "MSCF", 4) != 0)
        return falha(TextoRes(22089));
    auto le16 = [](const unsigned char* p) { return quint32(p[0]) | quint32(p[1]) << 8; };
    auto le32 = [&le16](const unsigned char* p) { return le16(p) | le16(p + 2) << 16; };
    if (le32(h + 8) != quint64(tamanho))
        return falha(TextoRes(22090));
    const quint32 blocos = le16(h + TamanhoCabecalho + 4);
    if (!f.seek(le32(h + TamanhoCabecalho)))
        return falha(f.errorString());
    std::vector<unsigned char> bloco(TamanhoCabecalhoBloco + MaximoComprimido);
    for (quint32 i = 0; i < blocos; ++i) {
        unsigned char* cab = bloco.data();
        if (f.read(reinterpret_cast<char*>(cab), TamanhoCabecalhoBloco) != TamanhoCabecalhoBloco)
            return falha(TextoRes(22091).arg(i));
        const quint32 comprimido = le16(cab + 4);
        if (comprimido > MaximoComprimido
            || f.read(reinterpret_cast<char*>(cab + TamanhoCabecalhoBloco), comprimido) != qint64(comprimido))
            return falha(TextoRes(22091).arg(i));
        if (Soma(cab + 4, 4, Soma(cab + TamanhoCabecalhoBloco, comprimido, 0)) != le32(cab))
            return falha(TextoRes(22092).arg(i));
    }
    if (f.pos() != tamanho)
        return falha(TextoRes(22093));
    return true;
}

// What the packing's thread and the writer's share.
struct CabineCrescente::Estado {
    QString destino, arquivo;
    qint64 limite = 0;
    std::function<bool()> cancelado;

    std::mutex mutex;
    std::condition_variable aviso;
    std::atomic<bool> escritorAcabou{false};
    std::atomic<bool> abandonada{false};
    std::atomic<bool> terminou{false};
    bool ok = false;
    QString motivo;

    bool parar() const { return abandonada.load() || (cancelado && cancelado()); }

    void espera()
    {
        std::unique_lock<std::mutex> trava(mutex);
        aviso.wait_for(trava, std::chrono::milliseconds(10),
                       [this] { return escritorAcabou.load() || abandonada.load(); });
    }

    void avisa()
    {
        {
            std::lock_guard<std::mutex> trava(mutex);
        }
        aviso.notify_all();
    }

    // The packing, on its own thread.
    void empacota()
    {
        int fd = -1;
        const QByteArray local = QFile::encodeName(arquivo);
        // the file as it grows: what it holds is read as it comes, and its end is the
        // end only once its writer has ended
        const Fonte fonte = [&](unsigned char* destino, size_t n, size_t* lidos, QString* erro,
                                const std::function<bool()>& ocioso) {
            *lidos = 0;
            while (*lidos < n) {
                if (parar()) {
                    *erro = TextoRes(22083);
                    return false;
                }
                const bool acabou = escritorAcabou.load();
                if (fd < 0) {
                    fd = ::open(local.constData(), O_RDONLY | O_CLOEXEC);
                    if (fd < 0) {
                        if (errno != ENOENT || acabou) {
                            *erro = TextoRes(22078).arg(arquivo, QString::fromLocal8Bit(strerror(errno)));
                            return false;
                        }
                        if (!ocioso())
                            return false;
                        espera();
                        continue;
                    }
                }
                const ssize_t r = ::read(fd, destino + *lidos, n - *lidos);
                if (r < 0 && errno == EINTR)
                    continue;
                if (r < 0) {
                    *erro = TextoRes(22078).arg(arquivo, QString::fromLocal8Bit(strerror(errno)));
                    return false;
                }
                if (r > 0) {
                    *lidos += size_t(r);
                    continue;
                }
                // at its end: the data's end once the writer had ended before this read
                if (acabou)
                    return true;
                if (!ocioso())
                    return false;
                espera();
            }
            return true;
        };
        const Fechamento fechamento = [&](qint64 total, quint64 tamanhoCabine, std::vector<unsigned char>* diretorio,
                                          QString* erro) {
            // the file as its writer left it: the size read, its date of change
            struct stat st {};
            if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
                *erro = TextoRes(22094).arg(arquivo);
                return false;
            }
            if (st.st_size != total) {
                *erro = TextoRes(22095).arg(arquivo);
                return false;
            }
            *diretorio = Diretorio({ItemDe(arquivo, st)}, total, tamanhoCabine);
            return true;
        };
        const QByteArray nome = QFileInfo(arquivo).fileName().toUtf8();
        QString erro;
        const bool feito = Empacota(destino, TamanhoDiretorio({nome}), fonte, std::min(limite, MaximoDados), -1,
                                    fechamento, [this] { return parar(); }, &erro);
        if (fd >= 0)
            ::close(fd);
        {
            std::lock_guard<std::mutex> trava(mutex);
            ok = feito;
            motivo = erro;
        }
        terminou = true;
    }
};

CabineCrescente::CabineCrescente(const QString& destino, const QString& arquivo, qint64 limite,
                                 const std::function<bool()>& cancelado)
    : e_(std::make_unique<Estado>())
{
    e_->destino = destino;
    e_->arquivo = arquivo;
    e_->limite = limite;
    e_->cancelado = cancelado;
    fio_ = std::thread([e = e_.get()] { e->empacota(); });
}

CabineCrescente::~CabineCrescente()
{
    if (fio_.joinable())
        abandona();
}

bool CabineCrescente::conclui(QString* erro)
{
    if (fio_.joinable()) {
        e_->escritorAcabou = true;
        e_->avisa();
        fio_.join();
    }
    std::lock_guard<std::mutex> trava(e_->mutex);
    if (!e_->ok && erro)
        *erro = e_->motivo;
    return e_->ok && !e_->abandonada;
}

void CabineCrescente::abandona()
{
    e_->abandonada = true;
    e_->avisa();
    if (fio_.joinable())
        fio_.join();
    // a cabinet finished before the writer's failure was known goes too
    std::lock_guard<std::mutex> trava(e_->mutex);
    if (e_->ok)
        QFile::remove(e_->destino);
    e_->ok = false;
}

bool CabineCrescente::falhou(QString* erro) const
{
    if (!e_->terminou)
        return false;
    std::lock_guard<std::mutex> trava(e_->mutex);
    if (!e_->ok && erro)
        *erro = e_->motivo;
    return !e_->ok;
}

}  // namespace modArquivo
