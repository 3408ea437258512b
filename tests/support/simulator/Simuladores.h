#pragma once
// The carriers of the simulated devices: a pseudo-terminal pair (serial), a 127.0.0.1
// TCP server (ModBus TCP or RTU over TCP), a fake active server that relays RTU frames
// after "C", and a fake CP2110 backend.
#include "DispositivoSimulado.h"
#include "SLABCP2110b.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class QIODevice;
class QSerialPort;
class QTcpServer;
class QTcpSocket;

// Sends a delivery over a device with its timing; a reset aborts the socket.
void EntregaEm(QIODevice* destino, const EntregaSimulada& e);

// A pty pair made by socat, with links in a private temporary folder (unique per test).
class ParPty {
public:
    ParPty();
    ~ParPty();
    bool pronto() const { return pronto_; }
    QString lado(int i) const { return i == 0 ? a_ : b_; }

private:
    QTemporaryDir pasta_;
    QProcess socat_;
    QString a_, b_;
    bool pronto_ = false;
};

// The device on the serial side of a pty pair.
class SimuladorSerial : public QObject {
    Q_OBJECT
public:
    explicit SimuladorSerial(DispositivoSimulado* d, QObject* pai = nullptr);
    ~SimuladorSerial() override;
    bool abre(const QString& caminho);
    void fecha();
    // Devices of more than one address can share the line.
    void adiciona(DispositivoSimulado* d) { dispositivos_.append(d); }

private:
    void chegou();
    QList<DispositivoSimulado*> dispositivos_;
    QSerialPort* porta_;
    QByteArray buffer_;
    QElapsedTimer ultimaChegada_;
};

class SimuladorTcp : public QObject {
    Q_OBJECT
public:
    enum Modo { ModbusTcp, RtuTcp };
    SimuladorTcp(DispositivoSimulado* d, Modo modo, QObject* pai = nullptr);
    ~SimuladorTcp() override;
    // Listens on 127.0.0.1 (port 0: an ephemeral port).
    bool escuta(quint16 porta = 0);
    quint16 porta() const;
    // Stops listening: later connections are refused.
    void para();
    int conexoes() const { return conexoes_; }
    // Devices of more than one unit id behind one address (a gateway and the devices it
    // reaches): a request goes to the device of its unit id, else to the first one.
    void adiciona(DispositivoSimulado* d) { dispositivos_.append(d); }
    // The address moves, as a gateway's does when it takes new settings: the open
    // connections drop and only the new port answers. False when it cannot listen there.
    bool mudaPara(quint16 porta);

private:
    void novaConexao();
    DispositivoSimulado* dispositivo(int unidade) const;
    QList<DispositivoSimulado*> dispositivos_;
    Modo modo_;
    QTcpServer* servidor_;
    QHash<QTcpSocket*, QByteArray> buffers_;
    int conexoes_ = 0;
};

class MemoriaSimulada;

// What the active server holds of a remote collection: its state ("S"), the records it
// collected for download by area ("W" counts, "X"/"Y" blocks, "DE" at the end), and
// faults of its blocks.
struct ColetaRemotaFalsa {
    enum Estado { Ociosa, Coletando, Pronta };
    Estado estado = Ociosa;
    QByteArray progresso = "45";   // "SK" payload while collecting ("--": another device)
    int statusAtePronta = 1;       // "S" requests answered "collecting" after a "T"
    bool aceitaT = true;
    QList<QByteArray> parametrosT; // the parameter texts of the "T" received
    // Records for download: selector "0" the measurements; selector "1" the occurrences,
    // then (after their "DE") the harmonic records.
    QList<QByteArray> medidas, ocorrencias, harmonicos;
    int porBloco = 7;
    QByteArray respostaW;          // empty: the counts of the lists
    int blocosCurtos = 0;          // the next blocks lose half of their last record
    int blocosSemResposta = 0;     // the next "X"/"Y" get no answer
    QByteArray letraBloco = "A";
    // What was acknowledged, per selector, and every block sent (selector, records).
    int confirmados[2] = {0, 0};
    QList<QPair<int, int>> blocosEnviados;

    // The server's own collection: the records of the device's memory areas, read with the
    // geometry of the "T" parameters (first record and size of each area).
    void coletaDe(const MemoriaSimulada& m, const QByteArray& parametros);

    // Internal position.
    int posicao[2] = {0, 0};
    int ultimoBloco[2] = {-1, -1};
    int fase1 = -1;  // selector "1": 0 occurrences, 1 harmonic records
};

// The active server: "@<cmd>...#" commands; after "C" the RTU frames go to the device
// named by REF and SERIE.
class ServidorAtivoFalso : public QObject {
    Q_OBJECT
public:
    explicit ServidorAtivoFalso(QObject* pai = nullptr);
    ~ServidorAtivoFalso() override;
    bool escuta(quint16 porta = 0);
    quint16 porta() const;

    // The device behind the relay, its network id and the address the server reports.
    DispositivoSimulado* dispositivo = nullptr;
    QString idRede = QStringLiteral("NET01");
    // Reply to a command (letter, the whole command text); empty: the default.
    std::function<QByteArray(const QString& letra, const QByteArray& comando)> resposta;
    // Replies in pieces this far apart (-1: whole), cut at these offsets.
    int partidaMs = -1;
    QList<int> cortes{4};
    QList<QByteArray> comandos;
    // When each command came whole, in ms on the monotonic clock (one per command).
    QList<qint64> chegadasMs;
    // The remote collection of the device; with a memory, "T" collects it from there.
    ColetaRemotaFalsa remota;
    MemoriaSimulada* memoria = nullptr;
    // Replies of the network commands: "K" connected, "R" the device list, "A" installed.
    bool redeConectada = true;
    QByteArray listaRede = "001#002#";

    // The default reply of a command (used when resposta gives none).
    QByteArray respostaPadrao(const QString& letra, const QByteArray& comando);

private:
    void novaConexao();
    QTcpServer* servidor_;
    QHash<QTcpSocket*, QByteArray> buffers_;
    QHash<QTcpSocket*, bool> relay_;
    QElapsedTimer relogio_;
};

// Bridges with their serial strings; each may carry a device on its UART.
class BackendHidFalso : public BackendHid {
public:
    struct Ponte {
        QString serial;
        DispositivoSimulado* dispositivo = nullptr;
        bool podeAbrir = true;
        bool leituraFalha = false;  // every read fails at once, as on a failing bridge
    };
    QList<Ponte> pontes;
    QList<IdUsb> idsPedidos;  // the ids every enumeration asked for
    int baudConfigurado = 0;
    int abertos = 0;
    int aberturas = 0;  // every open, since the start

    int conta(const QList<IdUsb>& ids) override;
    bool serial(int indice, const QList<IdUsb>& ids, QString* s) override;
    long abre(int indice, const QList<IdUsb>& ids) override;
    bool fecha(long handle) override;
    bool configuraUart(long handle, int baud) override;
    bool defineTempos(long handle, int leituraMs, int escritaMs) override;
    QByteArray le(long handle, int maximo, int esperaMs, bool* ok) override;
    bool escreve(long handle, const QByteArray& bytes) override;
    bool limpaRecepcao(long handle) override;

private:
    struct Aberto {
        int indice = 0;
        int leituraMs = 150;
        QByteArray pedido;
        QList<QPair<qint64, QByteArray>> chegando;  // monotonic ms when ready, bytes
    };
    QHash<long, Aberto> abertos_;
    long ultimo_ = 0;
    QElapsedTimer relogio_;
};
