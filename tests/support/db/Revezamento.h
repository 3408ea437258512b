#pragma once
// A way to the Firebird server on a port of the test's own, for the tests of a lost network.
#include "Filhos.h"

#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <memory>
#include <signal.h>

// Where the local Firebird server answers, as socat's address: Debian's server binds the
// first address "localhost" names, and a machine whose hosts file names ::1 before
// 127.0.0.1 (Debian's own) has it on ::1 only.
inline QString DestinoServidorLocal()
{
    for (const QHostAddress& a : {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)}) {
        QTcpSocket s;
        s.connectToHost(a, 3050);
        if (s.waitForConnected(2000))
            return a.protocol() == QAbstractSocket::IPv6Protocol ? QStringLiteral("TCP6:[::1]:3050")
                                                                  : QStringLiteral("TCP4:127.0.0.1:3050");
    }
    return QStringLiteral("TCP4:127.0.0.1:3050");
}

// A way to the server on a port of the test's own (socat, one process a connection, all in
// a process group of their own): dropped, every connection through it ends at once, as
// when the network fails; started again on the same port, new connections go through.
class Revezamento
{
public:
    ~Revezamento() { derruba(); }
    bool inicia()
    {
        if (porta == 0) {
            QTcpServer livre;
            if (!livre.listen(QHostAddress::LocalHost))
                return false;
            porta = livre.serverPort();
        }
        socat_ = std::make_unique<QProcess>();
        MorreComOTeste(*socat_);
        socat_->start(QStringLiteral("setsid"),
                      {QStringLiteral("socat"), QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr,fork").arg(porta),
                       DestinoServidorLocal()});
        if (!socat_->waitForStarted(5000))
            return false;
        for (int i = 0; i < 100; ++i) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, porta);
            if (s.waitForConnected(200))
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    void derruba()
    {
        if (!socat_)
            return;
        if (socat_->state() != QProcess::NotRunning)
            ::kill(-pid_t(socat_->processId()), SIGKILL);
        socat_->waitForFinished(5000);
        socat_.reset();
    }
    quint16 porta = 0;

private:
    std::unique_ptr<QProcess> socat_;
};

