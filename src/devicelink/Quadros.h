#pragma once
// ModBus frames of the device link: request building, CRC, the expected length of an
// answer and the hexadecimal forms used in the communication log. Pure functions.
#include <QByteArray>
#include <QList>
#include <QString>

// One request as the callers describe it. A negative start or a quantity of 0 or less
// leaves that field out of the frame.
struct PedidoModBus {
    int endereco = 1;
    int funcao = 3;
    long inicio = 0;
    long quantidade = 0;
    QList<long> valores;
};

// CRC-16/MODBUS with its bytes swapped: the high byte of the result is the first CRC
// byte on the wire. Start value 0xFFFF, or 0 when zeroInicial is set.
long CalculaCRC16(const QByteArray& texto, bool zeroInicial = false);

// Upper-case hexadecimal, right-aligned with zeros; longer texts keep their right end.
QString HexZeros(long valor, int largura);
// "01 03 00 " - two digits and a blank per byte.
QString ConvHLinha(const QByteArray& texto);
// One byte: the complement of the XOR of all bytes.
QByteArray CalculaXor(const QByteArray& texto);
// Up to 4 bytes; 4 bytes are two big-endian words, low word first. Never overflows.
qint64 GeraLongLE(const QByteArray& texto);
// Big-endian 16-bit word n (from 1) of the text; -1 when the text is too short.
int PalavraBE(const QByteArray& texto, int n);

// Exception function bytes of a request: the maker's form ((fn & 0x7F) * 2 + 1) and the
// standard one (fn | 0x80).
int FuncaoExcecao1(int funcao);
int FuncaoExcecao2(int funcao);

// The PDU (address byte first). formaFabricante16 puts the maker's function-16 layout
// (no byte count after the quantity, the number of values after the values).
QByteArray MontaPdu(const PedidoModBus& p, bool formaFabricante16);
QByteArray MontaRtu(const QByteArray& pdu);
QByteArray MontaMbap(quint16 idTransacao, const QByteArray& pdu);

// Total length (address to CRC) that an RTU answer to the function will have, judged
// from the bytes received so far; 0 while too few bytes are in to tell.
int TamanhoRespostaRtu(const QByteArray& recebido, int funcao);
// Total length of the first ModBus TCP frame in the buffer; 0 while unknown.
int TamanhoQuadroMbap(const QByteArray& recebido);
