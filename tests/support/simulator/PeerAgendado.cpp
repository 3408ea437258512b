#include "PeerAgendado.h"

#include "Quadros.h"

#include <QMutexLocker>
#include <QSerialPort>
#include <QThread>
#include <QTimer>

PeerAgendado::PeerAgendado(DispositivoSimulado* d, QObject* pai)
    : QObject(pai), d_(d), porta_(new QSerialPort(this)), ruido_(new QTimer(this))
{
    relogio_.start();
    connect(porta_, &QSerialPort::readyRead, this, &PeerAgendado::chegou);
    connect(ruido_, &QTimer::timeout, this, [this] { envia(ruido_->property("byte").toByteArray(), "ruido"); });
}

PeerAgendado::~PeerAgendado()
{
    if (fio_) {
        // Closed on its thread, and handed back to be destroyed here.
        QMetaObject::invokeMethod(
            this,
            [this] {
                fecha();
                moveToThread(origem_);
            },
            Qt::BlockingQueuedConnection);
        fio_->quit();
        fio_->wait();
    }
    fecha();
}

bool PeerAgendado::abre(const QString& caminho)
{
    porta_->setPortName(caminho);
    return porta_->open(QIODevice::ReadWrite);
}

bool PeerAgendado::abreNoSeuFio(const QString& caminho)
{
    origem_ = thread();
    fio_ = std::make_unique<QThread>();
    fio_->start();
    moveToThread(fio_.get());
    bool ok = false;
    QMetaObject::invokeMethod(this, [&] { ok = abre(caminho); }, Qt::BlockingQueuedConnection);
    return ok;
}

QStringList PeerAgendado::registro() const
{
    QMutexLocker trava(&mutex_);
    return registro_;
}

void PeerAgendado::fecha()
{
    ruido_->stop();
    if (porta_->isOpen())
        porta_->close();
}

void PeerAgendado::ruido(int cadaMs, char byte)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [=, this] { ruido(cadaMs, byte); }, Qt::BlockingQueuedConnection);
        return;
    }
    ruido_->setProperty("byte", QByteArray(1, byte));
    if (cadaMs > 0)
        ruido_->start(cadaMs);
    else
        ruido_->stop();
}

void PeerAgendado::anota(const QString& linha)
{
    QMutexLocker trava(&mutex_);
    registro_.append(QStringLiteral("%1 ").arg(relogio_.elapsed(), 6) + linha);
}

void PeerAgendado::envia(const QByteArray& bytes, const QString& oque)
{
    if (!porta_->isOpen() || bytes.isEmpty())
        return;
    porta_->write(bytes);
    porta_->flush();
    if (oque != QLatin1String("ruido"))
        anota(QStringLiteral("dispositivo -> ") + oque + QStringLiteral(": ") + ConvHLinha(bytes));
}

void PeerAgendado::chegou()
{
    buffer_ += porta_->readAll();
    while (const auto pedido = DispositivoSimulado::proximoPedidoRtu(buffer_)) {
        const QByteArray quadro = *pedido;
        const int n = pedidos_++;
        anota(QStringLiteral("dispositivo <- %1: ").arg(n) + ConvHLinha(quadro));
        QByteArray resposta;
        for (const auto& parte : d_->respondeRtu(quadro, false).partes)
            resposta += parte.second;
        const QList<Envio> envios = plano ? plano(n, quadro, resposta) : QList<Envio>{{0, resposta}};
        for (const Envio& e : envios) {
            const QString oque = QStringLiteral("%1 (+%2 ms)").arg(n).arg(e.atrasoMs);
            QTimer::singleShot(std::max(0, e.atrasoMs), this, [this, bytes = e.bytes, oque] { envia(bytes, oque); });
        }
    }
}
