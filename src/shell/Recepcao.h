#pragma once
// Receive side of the device link: the serial and socket input is appended to the link's
// receive buffers (BuffersRecepcao, held by the link object); the serial side also decides
// when the buffer holds a complete ModBus RTU answer (vgQuadroCompleto). No CRC, address or
// content check here: the link does that once the answer is declared complete.
#include <QByteArray>

class QIODevice;

// The serial event code for "data received"; other codes are ignored.
constexpr int kEventoRecebido = 2;

// The receive buffers and frame flags of one link (one byte per character). The link
// object holds them; the routines below fill the ones they are given.
struct BuffersRecepcao {
    QByteArray vgBufferSerial;
    bool vgQuadroCompleto = false;
    // The two exception function bytes accepted for the pending request.
    int vgFuncaoExcecao1 = 0;
    int vgFuncaoExcecao2 = 0;
    QByteArray vgBufferTcp;
    // A TCP request is waiting for its answer (IniciaRequisicaoTcp .. EncerraRequisicaoTcp).
    bool vgAguardaTcp = false;
};

// Whether a serial buffer holds a complete answer to the pending request, whose two
// accepted exception function bytes are given: exception answers from their fifth byte;
// functions 1, 3, 4 and 17 from byte count + 5; 5, 6 and 16 from the eighth byte;
// anything else only past 5000 bytes.
bool QuadroCompleto(const QByteArray& buffer, int funcaoExcecao1, int funcaoExcecao2);

// Serial receive event: with the answer already complete the input stays in the port;
// otherwise all waiting input is appended and the decision made. Failures go to the error
// report ("Principal, Serial_OnComm").
void TrataRecepcaoSerial(BuffersRecepcao& b, QIODevice& porta, int evento = kEventoRecebido);
// The socket buffer lives for one request, as the link's own reads do: a request empties it
// and opens it for its answer; once the answer is taken, input until the next request
// belongs to no request. So the buffer never outgrows one answer however long the link
// stays idle.
void IniciaRequisicaoTcp(BuffersRecepcao& b);
void EncerraRequisicaoTcp(BuffersRecepcao& b);
// Socket data arrival: while a request waits, all waiting data is appended (nothing of an
// answer is dropped); between requests it is read and dropped. Failures are ignored.
void TrataRecepcaoTcp(BuffersRecepcao& b, QIODevice& socket, qint64 bytes);
