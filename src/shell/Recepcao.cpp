#include "Recepcao.h"

#include <QIODevice>

#include "TrataErro.h"

bool QuadroCompleto(const QByteArray& buffer, int funcaoExcecao1, int funcaoExcecao2)
{
    const qsizetype n = buffer.size();
    if (n <= 4) return false;
    const int f = quint8(buffer[1]);
    if (f == funcaoExcecao1 || f == funcaoExcecao2) return true;
    switch (f) {
    case 1:
    case 3:
    case 4:
    // At least the announced length: a trailing byte in the same chunk must not hide a
    // complete answer until the wait runs out.
    case 17: return n >= qsizetype(quint8(buffer[2])) + 5;
    case 5:
    case 6:
    case 16: return n > 7;
    default: return n > 5000;
    }
}

void TrataRecepcaoSerial(BuffersRecepcao& b, QIODevice& porta, int evento)
{
    if (evento != kEventoRecebido || b.vgQuadroCompleto) return;
    QByteArray chegou;
    ExecutaPassos(QStringLiteral("Principal, Serial_OnComm"),
                  {
                      [&] {
                          if (!porta.isOpen())
                              throw ErroQuelmar(8018, QStringLiteral("Operation valid only when the port is open"));
                          chegou = porta.readAll();
                      },
                      [&] { b.vgBufferSerial += chegou; },
                      [&] {
                          if (QuadroCompleto(b.vgBufferSerial, b.vgFuncaoExcecao1, b.vgFuncaoExcecao2))
                              b.vgQuadroCompleto = true;
                      },
                  });
}

void IniciaRequisicaoTcp(BuffersRecepcao& b)
{
    b.vgBufferTcp.clear();
    b.vgAguardaTcp = true;
}

void EncerraRequisicaoTcp(BuffersRecepcao& b) { b.vgAguardaTcp = false; }

void TrataRecepcaoTcp(BuffersRecepcao& b, QIODevice& socket, qint64 bytes)
{
    if (bytes <= 0 || !socket.isOpen()) return;
    const QByteArray chegou = socket.readAll();
    if (b.vgAguardaTcp) b.vgBufferTcp += chegou;
}
