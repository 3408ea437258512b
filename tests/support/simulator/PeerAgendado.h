#pragma once
// A slow device on the far end of a pty pair whose answers go out when a plan says: each
// request's answer (the simulated device's own, or altered) at its own delay, repeats,
// and bytes of noise on a timer. Both ends are logged with their instants, so that a
// failing case shows what went where.
#include "DispositivoSimulado.h"

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class QSerialPort;
class QThread;
class QTimer;

class PeerAgendado : public QObject {
    Q_OBJECT
public:
    // One send of the plan: this long after the request came, these bytes.
    struct Envio {
        int atrasoMs = 0;
        QByteArray bytes;
    };
    // The n-th request (from 0), its frame and the device's own whole answer (with its
    // CRC; empty when the device gives none): what goes out for it.
    using Plano = std::function<QList<Envio>(int n, const QByteArray& quadro, const QByteArray& resposta)>;

    explicit PeerAgendado(DispositivoSimulado* d, QObject* pai = nullptr);
    ~PeerAgendado() override;
    bool abre(const QString& caminho);
    // The same, the peer then running on a thread of its own, as a device goes on answering
    // whatever the master's thread does (the plan is set before).
    bool abreNoSeuFio(const QString& caminho);
    void fecha();

    Plano plano;
    // A byte of noise every this many ms (0: none) from now on.
    void ruido(int cadaMs, char byte = char(0x55));

    int pedidos() const { return pedidos_; }
    QStringList registro() const;
    // The same as the master saw it: a line for the master's side, with the instant.
    void anota(const QString& linha);

private:
    void chegou();
    void envia(const QByteArray& bytes, const QString& oque);

    DispositivoSimulado* d_;
    QSerialPort* porta_;
    QTimer* ruido_;
    QByteArray buffer_;
    QElapsedTimer relogio_;
    std::atomic<int> pedidos_ = 0;
    mutable QMutex mutex_;
    QStringList registro_;
    std::unique_ptr<QThread> fio_;
    QThread* origem_ = nullptr;
};
