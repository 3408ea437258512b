#pragma once
// A collection device for the tests: the simulated device answering PDUs directly, with
// silence, stops and refused requests injected here.
#include "ColetaModBus.h"
#include "DispositivoSimulado.h"

#include <QPair>
#include <QSet>
#include <functional>

namespace Coleta {

class DispositivoDireto : public DispositivoColeta {
public:
    explicit DispositivoDireto(DispositivoSimulado& d) : d_(d) {}
    RespostaModBus pedido(int funcao, long inicio, long quantidade, const QList<long>& valores) override
    {
        ++feitos;
        relogio += 50;
        historico.append({funcao, inicio});
        if (aCada)
            aCada(feitos);
        if (funcao == 4 && inicio == enderecoFalho && falhas > 0) {
            --falhas;
            RespostaModBus m;
            m.estado = RespostaModBus::Excecao;
            m.codigoExcecao = 6;  // busy
            erro_ = 6;
            return m;
        }
        if (recusa.contains({funcao, int(inicio)})) {
            RespostaModBus m;
            m.estado = RespostaModBus::Excecao;
            m.codigoExcecao = 2;
            erro_ = 2;
            return m;
        }
        QByteArray pdu;
        pdu += char(d_.endereco);
        pdu += char(funcao);
        pdu += char(inicio >> 8);
        pdu += char(inicio & 0xFF);
        const long v = funcao == 6 && !valores.isEmpty() ? valores.first() : quantidade;
        pdu += char(v >> 8);
        pdu += char(v & 0xFF);
        RespostaModBus m;
        if (silencioso) {
            relogio += 3000;  // three time-outs of one request
            erro_ = kErroSemResposta;
            return m;
        }
        const auto r = d_.respondePdu(pdu, false);
        if (!r) {
            erro_ = kErroSemResposta;
            return m;
        }
        if (quint8(r->at(1)) & 0x80) {
            m.estado = RespostaModBus::Excecao;
            m.codigoExcecao = quint8(r->at(2));
            erro_ = m.codigoExcecao;
            return m;
        }
        if (funcao == 3 || funcao == 4) {
            m.estado = RespostaModBus::Dados;
            m.dados = r->mid(3);
        } else {
            m.estado = RespostaModBus::Ok;
        }
        return m;
    }
    int codigoErro() const override { return erro_; }
    bool parar() const override { return pararApos >= 0 && feitos >= pararApos; }
    qint64 monotonicoMs() const override { return relogio; }

    int feitos = 0;
    int pararApos = -1;
    bool silencioso = false;
    qint64 relogio = 0;
    std::function<void(int)> aCada;
    QSet<QPair<int, int>> recusa;  // (function, address) answered with exception 2
    QList<QPair<int, long>> historico;  // every request: function, address
    // Reads (function 4) at this address are answered "busy" this many times.
    long enderecoFalho = -1;
    int falhas = 0;

private:
    DispositivoSimulado& d_;
    int erro_ = 0;
};

}  // namespace Coleta
