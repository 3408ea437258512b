#include "RestauracaoInterno.h"

#include <algorithm>
#include <cstring>

namespace modArquivo::restauro {

LeitorCopia::LeitorCopia(ComandoSQLite& origem, ConversaoRestauro& conversao, int colunas, std::vector<int> posChave)
    : origem_(origem), conversao_(conversao), colunas_(colunas), posChave_(std::move(posChave))
{
    for (BlocoLido& b : blocos_) {
        b.valores.resize(size_t(BlocoLido::Linhas) * size_t(std::max(colunas_, 1)));
        b.info.resize(BlocoLido::Linhas);
        livres_.push_back(&b);
    }
    fio_ = std::thread([this] { corre(); });
}

BlocoLido* LeitorCopia::proximo()
{
    std::unique_lock<std::mutex> trava(mutex_);
    cv_.wait(trava, [this] { return !cheios_.empty() || fim_; });
    if (cheios_.empty())
        return nullptr;
    BlocoLido* b = cheios_.front();
    cheios_.pop_front();
    return b;
}

void LeitorCopia::devolve(BlocoLido* b)
{
    {
        std::lock_guard<std::mutex> trava(mutex_);
        livres_.push_back(b);
    }
    cv_.notify_all();
}

void LeitorCopia::para()
{
    {
        std::lock_guard<std::mutex> trava(mutex_);
        parar_ = true;
    }
    cv_.notify_all();
    if (fio_.joinable())
        fio_.join();
}

QStringList LeitorCopia::chave(const BlocoLido& b, int r) const
{
    QStringList l;
    const char* p = b.bytes.data() + b.info[size_t(r)].chave;
    for (size_t k = 0; k < posChave_.size(); ++k) {
        qint32 n = 0;
        std::memcpy(&n, p, sizeof n);
        p += sizeof n;
        l << (n < 0 ? QStringLiteral("NULL") : QString::fromUtf8(p, n));
        p += std::max(n, 0);
    }
    return l;
}

void LeitorCopia::corre()
{
    for (;;) {
        BlocoLido* b = nullptr;
        {
            std::unique_lock<std::mutex> trava(mutex_);
            cv_.wait(trava, [this] { return parar_ || !livres_.empty(); });
            if (parar_)
                return;
            b = livres_.back();
            livres_.pop_back();
        }
        b->limpa();
        preparaMensagens(*b);
        bool acabou = false;
        while (b->linhas < BlocoLido::Linhas) {
            if (!origem_.proxima()) {
                acabou = true;
                break;
            }
            const int r = b->linhas++;
            BlocoLido::Linha& info = b->info[size_t(r)];
            ValorLido* valores = b->valores.data() + size_t(r) * size_t(colunas_);
            info.motivo = conversao_.converte(origem_, valores, *b, b->mensagem,
                                              b->mensagem ? b->mensagemDe(r) : nullptr, &info.direta);
            // read after the values: reading a value as text may change how SQLite holds it
            info.chave = qint64(b->bytes.size());
            for (int pos : posChave_) {
                int n = -1;
                const char* p = origem_.nulo(pos) ? nullptr : origem_.utf8(pos, &n);
                const qint32 tam = p ? qint32(n) : -1;
                b->acrescenta(reinterpret_cast<const char*>(&tam), sizeof tam);
                if (p)
                    b->acrescenta(p, n);
            }
            if (b->linhas % 32 == 0 && parando())
                break;
        }
        {
            std::lock_guard<std::mutex> trava(mutex_);
            cheios_.push_back(b);
            fim_ = fim_ || acabou;
        }
        cv_.notify_all();
        if (acabou)
            return;
    }
}

void LeitorCopia::preparaMensagens(BlocoLido& b)
{
    const nativo::MensagemDireta* m = direta_.load(std::memory_order_acquire);
    if (m == b.mensagem)
        return;
    // each row's copy starts as the message (its kept values stay there from then on)
    b.mensagem = m;
    b.passo = size_t(m->tamanho() + 7) & ~size_t(7);
    b.mensagens.assign(b.passo * BlocoLido::Linhas, 0);
    for (int r = 0; r < BlocoLido::Linhas; ++r)
        std::memcpy(b.mensagemDe(r), m->modelo(), size_t(m->tamanho()));
}

bool LeitorCopia::parando()
{
    std::lock_guard<std::mutex> trava(mutex_);
    return parar_;
}

}  // namespace modArquivo::restauro
