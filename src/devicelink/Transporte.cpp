#include "Transporte.h"

#include "SLABCP2110b.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QTcpSocket>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>

namespace {

constexpr char kNomeServico[] = "quelmar-coletor";

QByteArray LeLinhas(const QString& caminho, qint64 maximo)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.read(maximo) : QByteArray();
}

}  // namespace

DonoPorta DonoDaPorta(const QString& caminho, const QStringList& pastasTravas)
{
    if (caminho.isEmpty())
        return {};
    // The lock is named after the path the port was opened by (without "/dev/", every "/"
    // as "_"): the path given, and the device a link such as a by-id one points at.
    QStringList nomes;
    for (QString c : {caminho, QFileInfo(caminho).canonicalFilePath()}) {
        if (c.isEmpty())
            continue;
        if (c.startsWith(QLatin1String("/dev/")))
            c = c.mid(5);
        c.replace(QLatin1Char('/'), QLatin1Char('_'));
        if (!nomes.contains(c))
            nomes.append(c);
    }
    for (const QString& pasta : pastasTravas) {
        for (const QString& nome : nomes) {
            const QList<QByteArray> linhas = LeLinhas(pasta + QStringLiteral("/LCK..") + nome, 4096).split('\n');
            bool ok = false;
            const qint64 pid = linhas.at(0).trimmed().toLongLong(&ok);
            if (!ok || pid <= 0 || pid == QCoreApplication::applicationPid())
                continue;
            // A lock left by a process that ended (its number may be another program's now).
            if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
                continue;
            const QString comm = QString::fromLocal8Bit(LeLinhas(QStringLiteral("/proc/%1/comm").arg(pid), 64).trimmed());
            const QString escrito = linhas.size() > 1 ? QString::fromLocal8Bit(linhas.at(1).trimmed()) : QString();
            // A number taken by another program since (the system keeps 15 characters of
            // a program's name) holds nothing.
            if (!escrito.isEmpty() && !comm.isEmpty() && comm != escrito.left(15))
                continue;
            if (escrito == QLatin1String(kNomeServico) && comm == QLatin1String(kNomeServico))
                return {DonoPorta::Servico, pid, comm};
            return {DonoPorta::OutroPrograma, pid, comm.isEmpty() ? escrito : comm};
        }
    }
    return {};
}

std::optional<qint64> ColetorNaPorta(const QString& caminho, const QStringList& pastasTravas)
{
    const DonoPorta d = DonoDaPorta(caminho, pastasTravas);
    return d.quem == DonoPorta::Servico ? std::optional<qint64>(d.pid) : std::nullopt;
}

Transporte::~Transporte() = default;

TransporteSerial::TransporteSerial(QObject* pai)
    : Transporte(pai), porta_(new QSerialPort(this))
{
    connect(porta_, &QSerialPort::readyRead, this, &Transporte::chegou);
}

TransporteSerial::~TransporteSerial() { fecha(); }

bool TransporteSerial::abre(const QString& nomePorta)
{
    fecha();
    servico_.clear();
    outro_.clear();
    const DonoPorta dono = DonoDaPorta(nomePorta);
    if (dono.quem == DonoPorta::Servico) {
        servico_ = nomePorta;
        return false;
    }
    porta_->setPortName(nomePorta);
    porta_->setBaudRate(19200);
    porta_->setDataBits(QSerialPort::Data8);
    porta_->setParity(QSerialPort::NoParity);
    porta_->setStopBits(QSerialPort::OneStop);
    porta_->setFlowControl(QSerialPort::NoFlowControl);
    porta_->setReadBufferSize(0);
    if (!porta_->open(QIODevice::ReadWrite)) {
        if (dono.quem == DonoPorta::OutroPrograma)
            outro_ = dono.programa;
        return false;
    }
    // The RS-485 converters take DTR as a transmit switch: on while opening, then off.
    porta_->setDataTerminalReady(true);
    porta_->setDataTerminalReady(false);
    return true;
}

void TransporteSerial::configura(int baud, int bitsParada)
{
    if (!porta_->isOpen())
        return;
    porta_->setBaudRate(baud);
    porta_->setStopBits(bitsParada == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
}

QString TransporteSerial::nome() const { return porta_->portName(); }
bool TransporteSerial::aberto() const { return porta_->isOpen(); }

void TransporteSerial::descartaEntrada()
{
    if (!porta_->isOpen())
        return;
    porta_->readAll();
    porta_->clear(QSerialPort::AllDirections);
}

bool TransporteSerial::envia(const QByteArray& bytes)
{
    if (!porta_->isOpen())
        return false;
    if (porta_->write(bytes) != bytes.size())
        return false;
    porta_->flush();
    return true;
}

QByteArray TransporteSerial::leDisponivel(std::chrono::milliseconds)
{
    if (!porta_->isOpen())
        return {};
    // What the line has brought by now, not only what the event loop has handed the port
    // so far: a thread that ran late would otherwise read bytes later than they came, and
    // take the line for quiet meanwhile. (Finding nothing is no error of the port.)
    if (!porta_->waitForReadyRead(0))
        porta_->clearError();
    return porta_->readAll();
}

void TransporteSerial::fecha()
{
    if (porta_->isOpen())
        porta_->close();
}

TransporteTcp::TransporteTcp(QObject* pai) : Transporte(pai), socket_(new QTcpSocket(this))
{
    connect(socket_, &QTcpSocket::readyRead, this, &Transporte::chegou);
    connect(socket_, &QTcpSocket::connected, this, &Transporte::chegou);
    connect(socket_, &QTcpSocket::disconnected, this, &Transporte::chegou);
    connect(socket_, &QTcpSocket::errorOccurred, this, [this] { emit chegou(); });
}

TransporteTcp::~TransporteTcp() { fecha(); }

void TransporteTcp::conecta(const QString& host, quint16 porta)
{
    fecha();
    host_ = host;
    porta_ = porta;
    socket_->connectToHost(host, porta);
}

bool TransporteTcp::conectado() const
{
    return socket_->state() == QAbstractSocket::ConnectedState;
}

bool TransporteTcp::fechado() const
{
    return socket_->state() == QAbstractSocket::UnconnectedState;
}

QString TransporteTcp::hostRemoto() const { return host_; }
quint16 TransporteTcp::portaRemota() const { return porta_; }
bool TransporteTcp::aberto() const { return conectado(); }

void TransporteTcp::descartaEntrada()
{
    if (socket_->bytesAvailable() > 0)
        socket_->readAll();
}

bool TransporteTcp::envia(const QByteArray& bytes)
{
    if (!conectado())
        return false;
    // Out now, not at the event loop's next turn: the pause after sending and the wait
    // run from the frame's departure. While the socket's buffer holds nothing back the frame
    // goes straight to the socket; what it does not take now follows through the buffer.
    qsizetype feito = 0;
    if (socket_->bytesToWrite() == 0) {
        const ssize_t n = ::send(int(socket_->socketDescriptor()), bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        feito = n > 0 ? qsizetype(n) : 0;
    }
    if (feito == bytes.size())
        return true;
    const QByteArray resto = bytes.mid(feito);
    if (socket_->write(resto) != resto.size())
        return false;
    socket_->flush();
    return true;
}

QByteArray TransporteTcp::leDisponivel(std::chrono::milliseconds)
{
    // As the serial port: what the socket holds by now, whether or not the event loop ran.
    if (socket_->state() == QAbstractSocket::ConnectedState)
        socket_->waitForReadyRead(0);
    const qint64 n = socket_->bytesAvailable();
    return n > 0 ? socket_->read(n) : QByteArray();
}

void TransporteTcp::fecha()
{
    if (socket_->state() != QAbstractSocket::UnconnectedState) {
        socket_->abort();
    }
}

TransporteHid::TransporteHid(const std::shared_ptr<BackendHid>* backend, const long* handle, const QString* serial,
                             QObject* pai)
    : Transporte(pai), backend_(backend), handle_(handle), serial_(serial)
{
}

bool TransporteHid::aberto() const { return backend() && *handle_ > 0; }

void TransporteHid::descartaEntrada()
{
    if (aberto())
        backend()->limpaRecepcao(*handle_);
}

bool TransporteHid::envia(const QByteArray& bytes)
{
    return aberto() && backend()->escreve(*handle_, bytes);
}

QByteArray TransporteHid::leDisponivel(std::chrono::milliseconds espera)
{
    if (!aberto())
        return {};
    bool ok = false;
    QByteArray b = backend()->le(*handle_, 64, int(espera.count()), &ok);
    return ok ? b : QByteArray();
}

void TransporteHid::fecha() {}
