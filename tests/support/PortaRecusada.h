#pragma once
// A port of 127.0.0.1 that refuses every connection for as long as the object lives: a
// socket bound to it that never listens. A listener closed to free its port is no such
// thing in a parallel run: the port is free for another test's listener to take, and that
// one answers. Bound without address reuse, this port is taken by no other bind while it
// is held, and a connection to it is refused at once.
#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class PortaRecusada {
public:
    PortaRecusada()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0)
            return;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        socklen_t n = sizeof a;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
            && ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) == 0)
            porta_ = ntohs(a.sin_port);
    }
    ~PortaRecusada()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    PortaRecusada(const PortaRecusada&) = delete;
    PortaRecusada& operator=(const PortaRecusada&) = delete;

    // 0 when no port could be held.
    quint16 porta() const { return porta_; }

private:
    int fd_ = -1;
    quint16 porta_ = 0;
};
