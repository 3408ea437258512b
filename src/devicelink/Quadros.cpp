/*
 * Turns a request into bytes and judges how long its answer will be. MontaPdu lays out address,
 * function and fields; its result then goes either to MontaRtu, which appends the CRC, or to
 * MontaMbap, which puts a six-byte header in front. On the way back the two length functions read
 * only the first bytes received, so a caller can call them again as the buffer grows. The only
 * shared state is the constant CRC table.
 */
#include "Quadros.h"

#include <algorithm>
#include <array>

namespace {

// The classic table pair: one lookup per byte for each half of the CRC.
struct TabelasCrc {
    std::array<quint8, 256> alto{};
    std::array<quint8, 256> baixo{};
    TabelasCrc()
    {
        for (int i = 0; i < 256; ++i) {
            quint16 crc = quint16(i);
            // Bit-reflected division, lowest bit first: entry 1 ends as 0xC0C1, so baixo[1] is
            // 0xC1 and alto[1] is 0xC0.
            for (int b = 0; b < 8; ++b)
                crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
            baixo[i] = quint8(crc & 0xFF);
            alto[i] = quint8(crc >> 8);
        }
    }
};

const TabelasCrc& tabelas()
{
    // Built on the first call; the language makes this initialization happen once even when
    // threads race to it.
    static const TabelasCrc t;
    return t;
}

} // namespace

long CalculaCRC16(const QByteArray& texto, bool zeroInicial)
{
    const auto& t = tabelas();
    quint8 lo = zeroInicial ? 0x00 : 0xFF;  // low byte of the CRC register
    quint8 hi = zeroInicial ? 0x00 : 0xFF;
    for (char c : texto) {
        const quint8 i = quint8(lo ^ quint8(c));
        lo = quint8(hi ^ t.baixo[i]);
        hi = t.alto[i];
    }
    // The low byte of the CRC goes first on the wire, so it is the high byte here.
    return (long(lo) << 8) | hi;
}

QString HexZeros(long valor, int largura)
{
    // The cast to 32 bits gives a negative value its two's complement form: -1 with width 4 comes
    // out as "FFFF".
    QString s = QString::number(quint64(quint32(valor)), 16).toUpper();
    if (s.size() >= largura)
        return s.right(largura);
    return s.rightJustified(largura, QLatin1Char('0'));
}

QString ConvHLinha(const QByteArray& texto)
{
    QString s;
    s.reserve(texto.size() * 3);
    for (char c : texto) {
        s += HexZeros(quint8(c), 2);
        s += QLatin1Char(' ');
    }
    return s;
}

QByteArray CalculaXor(const QByteArray& texto)
{
    quint8 x = 0;
    for (char c : texto)
        x ^= quint8(c);
    return QByteArray(1, char(quint8(~x)));
}

qint64 GeraLongLE(const QByteArray& texto)
{
    QByteArray b = texto.left(4);
    // Bytes 01 02 03 04 become 03 04 01 02, giving 0x03040102; shorter texts skip the swap and
    // read as plain big-endian.
    if (b.size() == 4)
        b = b.mid(2, 2) + b.left(2);
    qint64 v = 0;
    for (char c : b)
        v = (v << 8) | quint8(c);
    return v;
}

int PalavraBE(const QByteArray& texto, int n)
{
    if (n < 1 || texto.size() < 2 * n)
        return -1;
    return (quint8(texto[2 * n - 2]) << 8) | quint8(texto[2 * n - 1]);
}

int FuncaoExcecao1(int funcao) { return ((funcao & 0x7F) * 2 + 1) & 0xFF; }
int FuncaoExcecao2(int funcao) { return (funcao | 0x80) & 0xFF; }

QByteArray MontaPdu(const PedidoModBus& p, bool formaFabricante16)
{
    const bool conta16 = p.funcao == 16 && p.quantidade > 0 && !p.valores.isEmpty();
    const qsizetype tamanho = 2 + (p.inicio >= 0 ? 2 : 0) + (p.quantidade > 0 ? 2 : 0) + (conta16 ? 1 : 0)
                              + 2 * p.valores.size();
    // The buffer starts uninitialized and is filled through a raw pointer, so each condition below
    // must match its term in tamanho, or bytes stay unset or are written past the end.
    QByteArray q(tamanho, Qt::Uninitialized);
    char* c = q.data();
    const auto palavra = [&c](long v) {
        *c++ = char((v >> 8) & 0xFF);
        *c++ = char(v & 0xFF);
    };
    *c++ = char(p.endereco & 0xFF);
    *c++ = char(p.funcao & 0xFF);
    if (p.inicio >= 0)
        palavra(p.inicio);
    if (p.quantidade > 0)
        palavra(p.quantidade);
    if (conta16 && !formaFabricante16)
        *c++ = char((2 * p.valores.size()) & 0xFF);
    for (long v : p.valores)
        palavra(v);
    if (conta16 && formaFabricante16)
        *c++ = char(p.valores.size() & 0xFF);
    return q;
}

QByteArray MontaRtu(const QByteArray& pdu)
{
    const long crc = CalculaCRC16(pdu);
    QByteArray q(pdu.size() + 2, Qt::Uninitialized);
    std::copy(pdu.begin(), pdu.end(), q.begin());
    // CalculaCRC16 already returns the bytes swapped, so its high half goes first.
    q[pdu.size()] = char((crc >> 8) & 0xFF);
    q[pdu.size() + 1] = char(crc & 0xFF);
    return q;
}

QByteArray MontaMbap(quint16 idTransacao, const QByteArray& pdu)
{
    QByteArray q(6 + pdu.size(), Qt::Uninitialized);
    // The length counts the address byte too, since the PDU begins with it.
    const quint16 tamanho = quint16(pdu.size());
    const char cabeca[6] = {char(idTransacao >> 8), char(idTransacao & 0xFF), 0, 0, char(tamanho >> 8),
                            char(tamanho & 0xFF)};
    std::copy(cabeca, cabeca + 6, q.begin());
    std::copy(pdu.begin(), pdu.end(), q.begin() + 6);
    return q;
}

int TamanhoRespostaRtu(const QByteArray& recebido, int funcao)
{
    if (recebido.size() < 2)
        return 0;
    const int fn = quint8(recebido[1]);
    if (fn != funcao) {
        if (fn == FuncaoExcecao1(funcao) || fn == FuncaoExcecao2(funcao))
            return 5;  // address, function, exception code, CRC
        // Not the function asked: the head check refuses it, nothing to wait for.
        return 2;
    }
    switch (fn) {
    case 1: case 2: case 3: case 4: case 17:
        if (recebido.size() < 3)
            return 0;
        // Five is address, function, the count itself and two CRC bytes: a count of 4 gives 9.
        return quint8(recebido[2]) + 5;
    case 5: case 6: case 15: case 16:
        return 8;
    default:
        return 2;
    }
}

int TamanhoQuadroMbap(const QByteArray& recebido)
{
    if (recebido.size() < 6)
        return 0;
    // The result may exceed what has been received; the caller must compare it with the buffer
    // size before cutting a frame.
    return 6 + ((quint8(recebido[4]) << 8) | quint8(recebido[5]));
}
