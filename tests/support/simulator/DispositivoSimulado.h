#pragma once
// A simulated device of the protocol families 0-3: identification, clock registers,
// holding and input registers, coils, the maker's function-16 and exception forms, and
// injected faults. The frontends (pty, TCP, active server, CP2110 bridge) carry its
// frames; this class only turns requests into answers.
#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>

// Faults the device injects into its answers. vezes: how many requests they still
// apply to (-1: all); quais: the requests they apply to (none: every one).
struct FalhasSimulador {
    int atrasoMs = 0;
    bool silencio = false;
    bool crcErrado = false;
    bool enderecoErrado = false;
    bool funcaoErrada = false;
    bool registroAMenos = false;  // a read answers one register fewer than asked
    int excecaoPadrao = 0;      // answer fn | 0x80 with this code
    int excecaoFabricante = 0;  // answer (fn & 0x7F) * 2 + 1 with this code
    int partidaMs = -1;         // answer in two pieces this far apart
    int gotejamentoMs = -1;     // answer one byte at a time
    QByteArray sobra;           // trailing bytes after the answer
    int cortaFinal = 0;         // the answer loses this many bytes at its end
    bool duplicataAtrasada = false;  // TCP: an answer of an older transaction first
    bool resetConexao = false;       // TCP: the connection is dropped on the request
    int vezes = -1;
    std::function<bool(const QByteArray& pdu)> quais;
};

struct EscritaSimulada {
    int funcao;
    int inicio;
    QList<quint16> valores;
};

// How an answer is delivered: the bytes and their timing.
struct EntregaSimulada {
    QList<QPair<int, QByteArray>> partes;  // delay from the previous part, bytes
    bool reset = false;
};

class DispositivoSimulado {
public:
    explicit DispositivoSimulado(int familia = 0, int endereco = 1);

    int familia;
    int endereco;
    QString modelo = QStringLiteral("KM4300T");
    QString serie = QStringLiteral("123456");  // families 0 and 3 (digits); family 2 a number
    QString versao = QStringLiteral("1.23");   // family 0 text; family 3 "major.minor"
    QMap<int, quint16> holding;
    QMap<int, quint16> input;
    QMap<int, bool> coils;
    FalhasSimulador falhas;

    // Requests seen (including unanswered ones) and the writes applied.
    int pedidos = 0;
    QList<EscritaSimulada> escritas;
    QList<QByteArray> recebidos;

    // Later simulations add memory areas, on-line registers or programming maps here:
    // a handler that answers a PDU (address first) before the built-in map, or nullopt;
    // an empty answer keeps the device silent.
    std::function<std::optional<QByteArray>(const QByteArray& pdu)> extensao;
    // The function-16 layout of the request being answered, for the extension.
    bool formaFabricante16 = false;

    void defineRelogio(const QDateTime& t);
    QDateTime relogio() const;

    // The answer PDU (address first) to a request PDU; nullopt when the device keeps
    // silent (another address). formaFabricante16: the maker's function-16 layout.
    std::optional<QByteArray> respondePdu(const QByteArray& pdu, bool formaFabricante16);

    // RTU: the complete answer frame with the faults applied, split for delivery.
    EntregaSimulada respondeRtu(const QByteArray& quadro, bool formaFabricante16);
    // ModBus TCP: the same for an MBAP frame.
    EntregaSimulada respondeMbap(const QByteArray& quadro);

    // Length of the RTU request at the front of the buffer; 0 while unknown.
    static int tamanhoPedidoRtu(const QByteArray& buf);
    // Takes the first complete request with a valid CRC off the buffer, with the bytes
    // before it, as a device drops noise on its line; nullopt (buffer kept) while none is in.
    static std::optional<QByteArray> proximoPedidoRtu(QByteArray& buf);

private:
    bool falhaAtiva(const QByteArray& pdu);
    quint16 leHolding(int reg) const;
    quint16 leInput(int reg) const;
    bool escreveRegistro(int reg, quint16 valor);
    bool escreveRelogio(int inicio, const QList<quint16>& v);
    QByteArray excecao(const QByteArray& pdu, int codigo, bool fabricante) const;
    EntregaSimulada entrega(QByteArray resposta) const;
    // The head and count faults of an answer PDU.
    void estragaPdu(QByteArray& resposta) const;

    QDateTime base_;
    QElapsedTimer desde_;
    bool falhaAgora_ = false;
};
