#pragma once
// A device behind the cycle's exchange interface: reads answer zeros of the asked length
// (or what a test put in), writes answer as scripted, and every exchange is logged.
#include "CicloOnLine.h"
#include "Relogio.h"

#include <QHash>
#include <QQueue>
#include <functional>

class PortaFalsa : public OnLine::PortaOnLine {
public:
    struct Troca {
        int funcao;
        long inicio, quantidade;
        QList<long> valores;
    };
    QList<Troca> trocas;
    int identificacoes = 0, leiturasRelogio = 0, acertos = 0, falhas = 0;
    bool abortar = false;
    bool direto = false;
    bool identidadeOk = true;
    QString versao = QStringLiteral("2.00");
    qint64 desvioRelogioS = 0;
    // Answers of writes by address, consumed in order; Ok once a queue is empty.
    QHash<long, QQueue<RespostaModBus>> escritas;
    // Data of reads by function and start address (else zeros).
    QHash<long, QByteArray> leituras;
    static long Chave(int funcao, long inicio) { return funcao * 100000L + inicio; }
    void le(int funcao, long inicio, const QByteArray& dados) { leituras[Chave(funcao, inicio)] = dados; }
    std::function<void(const Troca&)> aoTrocar;

    void configura(const OnLine::DadosEquip&) override {}
    bool conecta() override { return true; }
    void fecha() override {}
    RespostaModBus comando(int funcao, long inicio, long quantidade, const QList<long>& valores) override
    {
        const Troca t{funcao, inicio, quantidade, valores};
        trocas.append(t);
        if (aoTrocar)
            aoTrocar(t);
        if (funcao == 5 || funcao == 6 || funcao == 16) {
            auto it = escritas.find(inicio);
            if (it != escritas.end() && !it->isEmpty())
                return it->dequeue();
            RespostaModBus r;
            r.estado = RespostaModBus::Ok;
            return r;
        }
        RespostaModBus r;
        r.estado = RespostaModBus::Dados;
        r.dados = leituras.contains(Chave(funcao, inicio)) ? leituras.value(Chave(funcao, inicio))
                                            : QByteArray(funcao == 1 ? int((quantidade + 7) / 8) : int(2 * quantidade), '\0');
        return r;
    }
    Identificacao identifica() override
    {
        ++identificacoes;
        Identificacao id;
        id.ok = identidadeOk;
        id.versao = versao;
        id.refRespondida = QStringLiteral("KM9999R");
        id.serieRespondida = QStringLiteral("654321");
        return id;
    }
    std::optional<QDateTime> leRelogio() override
    {
        ++leiturasRelogio;
        return Relogio::atual().agora().addSecs(acertos ? 0 : desvioRelogioS);
    }
    bool acertaRelogio() override { return ++acertos > 0; }
    void mostraFalha() override { ++falhas; }
    void bombeia() override {}
    bool abortado() const override { return abortar; }
    void defineAbortar(bool v) override { abortar = v; }
    bool tcpDireto() const override { return direto; }

    static RespostaModBus Falha()
    {
        return RespostaModBus{};
    }
    static RespostaModBus Excecao(int codigo)
    {
        RespostaModBus r;
        r.estado = RespostaModBus::Excecao;
        r.codigoExcecao = codigo;
        return r;
    }
};

inline OnLine::DadosEquip EquipTeste(int familia = 0)
{
    OnLine::DadosEquip e;
    e.codigo = 7;
    e.ref = QStringLiteral("KM8200R");
    e.serie = QStringLiteral("123456");
    e.meio = QStringLiteral("T");
    e.ender = 1;
    e.tipoEquip = familia;
    e.relogio = true;
    e.fase = 3;
    e.intervalo = 5;
    e.consumos = true;
    return e;
}
