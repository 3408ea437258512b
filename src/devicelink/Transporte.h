#pragma once
// The carriers of the device link behind one small interface: the serial port, the
// CP2110 bridge and the TCP socket (ModBus TCP, RTU over TCP and the active server).
// The ModBus engine only sends bytes, drops stale input and takes what has arrived.
#include <QByteArray>
#include <QObject>

#include <chrono>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QSerialPort;
class QTcpSocket;
class BackendHid;

class Transporte : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Transporte() override;
    virtual bool aberto() const = 0;
    // Input left over from an earlier exchange is dropped before every request.
    virtual void descartaEntrada() = 0;
    virtual bool envia(const QByteArray& bytes) = 0;
    // What has arrived so far; a carrier without a signal (the bridge) may block for up
    // to espera for its next report.
    virtual QByteArray leDisponivel(std::chrono::milliseconds espera) = 0;
    virtual void fecha() = 0;
    // True when input wakes waits through chegou(); otherwise the waits poll.
    virtual bool sinalizaChegada() const { return true; }
    // The line the carrier is on (a serial port's name): answers owed on one line never
    // come on another. Empty: one line only.
    virtual QString linha() const { return {}; }
signals:
    void chegou();
};

// The process of the collector service (quelmar-coletor) that holds a serial port by its
// lock file ("LCK..<name>" in the machine's lock folder, as the serial port writes it: its
// process number, then its program's name), when that process runs and is the service;
// none for a free port, another program's lock or this process's own. No window and no
// link opens a port the service holds: each says that the service is collecting on it.
std::optional<qint64> ColetorNaPorta(const QString& caminho,
                                     const QStringList& pastasTravas = {QStringLiteral("/var/lock"),
                                                                        QStringLiteral("/run/lock")});

// Who holds a serial port by its lock file, as ColetorNaPorta reads it: the collector
// service, another program (named by its process), or nobody (no lock, a lock of a process
// that ended, this process's own).
struct DonoPorta {
    enum Quem { Ninguem, Servico, OutroPrograma };
    Quem quem = Ninguem;
    qint64 pid = 0;
    QString programa;  // the holder's program name (/proc/<pid>/comm)
};
DonoPorta DonoDaPorta(const QString& caminho,
                      const QStringList& pastasTravas = {QStringLiteral("/var/lock"), QStringLiteral("/run/lock")});

class TransporteSerial : public Transporte {
    Q_OBJECT
public:
    explicit TransporteSerial(QObject* pai = nullptr);
    ~TransporteSerial() override;
    // 19200,n,8,1 with DTR on and no handshake, then DTR off, as the devices expect. A port
    // the collector service holds is not opened (portaDoServico() then names it).
    bool abre(const QString& nomePorta);
    // The port the last abre() left alone because the collector service holds it; empty
    // when that abre() tried the port itself.
    QString portaDoServico() const { return servico_; }
    // The program that holds the port the last abre() could not open (empty: none known).
    QString programaNaPorta() const { return outro_; }
    // Speed and stop bits are set before each transaction.
    void configura(int baud, int bitsParada);
    QString nome() const;
    bool aberto() const override;
    void descartaEntrada() override;
    bool envia(const QByteArray& bytes) override;
    QByteArray leDisponivel(std::chrono::milliseconds espera) override;
    void fecha() override;
    QString linha() const override { return nome(); }

private:
    QSerialPort* porta_;
    QString servico_;
    QString outro_;
};

class TransporteTcp : public Transporte {
    Q_OBJECT
public:
    explicit TransporteTcp(QObject* pai = nullptr);
    ~TransporteTcp() override;
    void conecta(const QString& host, quint16 porta);  // returns at once
    bool conectado() const;
    bool fechado() const;
    QString hostRemoto() const;
    quint16 portaRemota() const;
    bool aberto() const override;
    void descartaEntrada() override;
    bool envia(const QByteArray& bytes) override;
    QByteArray leDisponivel(std::chrono::milliseconds espera) override;
    void fecha() override;

private:
    QTcpSocket* socket_;
    QString host_;
    quint16 porta_ = 0;
};

// The bridge as a carrier: the handle of an open bridge on a backend; serial, when given,
// is the bridge's serial string (the line it is on).
class TransporteHid : public Transporte {
    Q_OBJECT
public:
    TransporteHid(const std::shared_ptr<BackendHid>* backend, const long* handle, const QString* serial = nullptr,
                  QObject* pai = nullptr);
    bool aberto() const override;
    void descartaEntrada() override;
    bool envia(const QByteArray& bytes) override;
    QByteArray leDisponivel(std::chrono::milliseconds espera) override;
    void fecha() override;
    bool sinalizaChegada() const override { return false; }
    QString linha() const override { return serial_ ? *serial_ : QString(); }

private:
    BackendHid* backend() const { return backend_->get(); }
    const std::shared_ptr<BackendHid>* backend_;
    const long* handle_;
    const QString* serial_;
};
