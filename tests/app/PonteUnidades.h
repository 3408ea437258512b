#pragma once
// A ModBus TCP gateway for tests and benchmarks: one address of 127.0.0.1 and, behind it,
// the simulated meters of several unit ids, each a simulator program on a port of its
// own. A request goes to the simulator of its unit id and its answer back. It notes how
// many requests were in flight at once (two meters of one line never talked to at once:
// never more than one) and when the first and the last request came.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

class PonteUnidades {
public:
    using Relogio = std::chrono::steady_clock;

    PonteUnidades() = default;
    PonteUnidades(const PonteUnidades&) = delete;
    PonteUnidades& operator=(const PonteUnidades&) = delete;
    ~PonteUnidades() { para(); }

    // The meter of a unit id: the simulator's port. Before the first connection.
    void unidade(int id, uint16_t porta) { destinos_[id] = porta; }

    // Listens on 127.0.0.1 (an ephemeral port); false when it cannot.
    bool escuta()
    {
        escuta_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (escuta_ < 0 || ::bind(escuta_, reinterpret_cast<sockaddr*>(&a), n) != 0 || ::listen(escuta_, 16) != 0
            || ::getsockname(escuta_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            return false;
        porta_ = ntohs(a.sin_port);
        aceita_ = std::thread([this] { aceita(); });
        return true;
    }
    uint16_t porta() const { return porta_; }

    void para()
    {
        if (parar_.exchange(true))
            return;
        if (escuta_ >= 0)
            ::shutdown(escuta_, SHUT_RDWR);
        if (aceita_.joinable())
            aceita_.join();
        {
            std::lock_guard g(m_);
            for (int fd : abertos_)
                ::shutdown(fd, SHUT_RDWR);
        }
        for (std::thread& t : conexoes_)
            t.join();
        if (escuta_ >= 0)
            ::close(escuta_);
        escuta_ = -1;
    }

    int maximoEmVoo() const { return maximo_; }
    int pedidos() const { return pedidos_; }
    // The instants of the first and the last request (none: both empty).
    Relogio::time_point primeiro() const
    {
        std::lock_guard g(m_);
        return primeiro_;
    }
    Relogio::time_point ultimo() const
    {
        std::lock_guard g(m_);
        return ultimo_;
    }

private:
    // n bytes, waiting at most 30 s for each part; false on an end or a stop.
    bool le(int fd, uint8_t* b, size_t n)
    {
        while (n > 0) {
            pollfd p{fd, POLLIN, 0};
            if (parar_ || ::poll(&p, 1, 30000) <= 0)
                return false;
            const ssize_t r = ::read(fd, b, n);
            if (r <= 0)
                return false;
            b += r;
            n -= size_t(r);
        }
        return true;
    }
    static bool escreve(int fd, const uint8_t* b, size_t n)
    {
        while (n > 0) {
            const ssize_t r = ::send(fd, b, n, MSG_NOSIGNAL);
            if (r <= 0)
                return false;
            b += r;
            n -= size_t(r);
        }
        return true;
    }
    // A whole MBAP frame: the 7 bytes of its header and the rest its length gives.
    bool quadro(int fd, std::vector<uint8_t>& q)
    {
        q.resize(7);
        if (!le(fd, q.data(), 7))
            return false;
        const size_t resto = (size_t(q[4]) << 8 | q[5]);
        if (resto < 1 || resto > 300)
            return false;
        q.resize(6 + resto);
        return le(fd, q.data() + 7, resto - 1);
    }
    static int conecta(uint16_t porta)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(porta);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
            return fd;
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    void aceita()
    {
        for (;;) {
            const int fd = ::accept4(escuta_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0 || parar_) {
                if (fd >= 0)
                    ::close(fd);
                return;
            }
            std::lock_guard g(m_);
            abertos_.push_back(fd);
            conexoes_.emplace_back([this, fd] { atende(fd); });
        }
    }
    void atende(int cliente)
    {
        std::map<int, int> destinos;  // unit id -> connection to its simulator
        std::vector<uint8_t> q, r;
        while (quadro(cliente, q)) {
            const auto d = destinos_.find(q[6]);
            if (d == destinos_.end())
                break;
            int fd = -1;
            if (const auto f = destinos.find(d->first); f != destinos.end()) {
                fd = f->second;
            } else {
                fd = conecta(d->second);
                if (fd < 0)
                    break;
                destinos[d->first] = fd;
                std::lock_guard g(m_);
                abertos_.push_back(fd);
            }
            const int emVoo = ++emVoo_;
            {
                std::lock_guard g(m_);
                const auto agora = Relogio::now();
                if (pedidos_++ == 0)
                    primeiro_ = agora;
                ultimo_ = agora;
                maximo_ = std::max(maximo_.load(), emVoo);
            }
            const bool ok = escreve(fd, q.data(), q.size()) && quadro(fd, r) && escreve(cliente, r.data(), r.size());
            --emVoo_;
            if (!ok)
                break;
        }
        std::lock_guard g(m_);
        for (auto& [u, fd] : destinos) {
            ::shutdown(fd, SHUT_RDWR);
            ::close(fd);
            abertos_.erase(std::remove(abertos_.begin(), abertos_.end(), fd), abertos_.end());
        }
        ::shutdown(cliente, SHUT_RDWR);
        ::close(cliente);
        abertos_.erase(std::remove(abertos_.begin(), abertos_.end(), cliente), abertos_.end());
    }

    std::map<int, uint16_t> destinos_;
    int escuta_ = -1;
    uint16_t porta_ = 0;
    std::atomic<bool> parar_{false};
    std::thread aceita_;
    std::vector<std::thread> conexoes_;
    std::vector<int> abertos_;
    mutable std::mutex m_;
    std::atomic<int> emVoo_{0}, maximo_{0}, pedidos_{0};
    Relogio::time_point primeiro_{}, ultimo_{};
};
