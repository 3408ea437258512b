#pragma once
// The one fake device port of the tests. Behind it either a PDU responder (the simulated
// device of tests/support/simulator, answering as over the wire) or a script: reads
// answer what a test put in (else zeros of the asked length), writes answer their queued
// answers (else OK). Silence, refusals, a busy device and the stop request are injected
// here; every exchange is kept, and a monotonic clock moves 50 ms per exchange (3 s per
// silent one: the engine's three time-outs).
#include "PortaDispositivo.h"

#include <QHash>
#include <QPair>
#include <QQueue>
#include <QSet>
#include <QStringList>
#include <functional>
#include <optional>

class DispositivoFalso : public PortaDoLink {
public:
    struct Troca {
        int funcao;
        long inicio, quantidade;
        QList<long> valores;
        bool sensivel;
    };

    DispositivoFalso() = default;
    // The simulated device (anything with respondePdu(pdu, false) and endereco) behind it.
    template <class Simulado>
    explicit DispositivoFalso(Simulado& d)
    {
        responde = [&d](const QByteArray& pdu) { return d.respondePdu(pdu, false); };
        enderecoAtual = [&d] { return int(d.endereco); };
        aoMudarEndereco = [&d](int e) { d.endereco = e; };
    }

    // --- what the device answers
    std::function<std::optional<QByteArray>(const QByteArray& pdu)> responde;
    QHash<long, QByteArray> leituras;              // by Chave(funcao, inicio)
    QHash<long, QQueue<RespostaModBus>> escritas;  // by address, taken in order
    static long Chave(int funcao, long inicio) { return funcao * 100000L + inicio; }
    void le(int funcao, long inicio, const QByteArray& dados) { leituras[Chave(funcao, inicio)] = dados; }

    // --- injected faults
    bool silencioso = false;         // no answer at all (error 103)
    QSet<QPair<int, int>> mudos;     // (function, address) left without an answer
    QSet<QPair<int, int>> recusa;    // (function, address) answered with exception 2
    // Requests of this function at this address are answered "busy" (exception 6) this many times.
    int funcaoOcupada = 4;
    long enderecoOcupado = -1;
    int ocupadoVezes = 0;
    int pararApos = -1;              // the stop request holds once this many exchanges were made
    bool abortar = false;

    // --- identification and clock
    Identificacao identidade{true, QStringLiteral("2.00"), QStringLiteral("KM9999R"), QStringLiteral("654321"), true,
                             QStringLiteral("2.00")};
    bool direto = false;  // RTU over TCP
    std::function<std::optional<QDateTime>()> horaEquipamento;  // nullopt: not read
    bool acertoOk = true;

    // --- what the logic did
    QList<Troca> trocas;
    QList<QPair<int, long>> historico;  // function, address
    int feitos = 0, sensiveis = 0;
    int identificacoes = 0, leiturasRelogio = 0, acertos = 0, falhas = 0, bombeadas = 0, renovacoes = 0;
    QStringList estados;
    QList<int> pausas;  // ms each
    qint64 relogio = 0;
    std::function<void(const Troca&)> aoTrocar;
    std::function<void(int feitos)> aCada;
    std::function<int()> enderecoAtual;
    std::function<void(int)> aoMudarEndereco;
    int enderecoFixo = 1;
    // What selecao() and backendHid() give; defineSelecao() replaces the selection.
    SelecaoLink selecionado;
    std::shared_ptr<BackendHid> hid;
    QList<IdUsb> idsPonte{kIdCp2110};
    // Where registraLog() lines go (none: dropped).
    std::function<void(const QString& texto, bool calibracao)> registra;
    QList<int> enderecosDefinidos;
    int selecoes = 0;
    int voltasPortaConfigurada = 0;
    // The active server behind the port (without it every command goes unanswered, 3);
    // the commands asked, in order.
    std::function<int(const QString& id, QString& id2, const QString& comando, QString& extra, int bytesRegistro,
                      QString* dados)>
        servidor;
    QStringList comandos;

    RespostaModBus troca(const PedidoModBus& p, bool sensivel) override
    {
        ++feitos;
        if (sensivel)
            ++sensiveis;
        relogio += 50;
        const Troca t{p.funcao, p.inicio, p.quantidade, p.valores, sensivel};
        trocas.append(t);
        historico.append({p.funcao, p.inicio});
        if (aoTrocar)
            aoTrocar(t);
        if (aCada)
            aCada(feitos);
        if (p.funcao == funcaoOcupada && p.inicio == enderecoOcupado && ocupadoVezes > 0) {
            --ocupadoVezes;
            return excecao(6);
        }
        if (recusa.contains({p.funcao, int(p.inicio)}))
            return excecao(2);
        if (silencioso || mudos.contains({p.funcao, int(p.inicio)})) {
            relogio += 3000;
            return semResposta();
        }
        return responde ? peloDispositivo(p) : peloRoteiro(p);
    }
    int enderecoDispositivo() const override { return enderecoAtual ? enderecoAtual() : enderecoFixo; }
    void defineEndereco(int e) override
    {
        enderecosDefinidos.append(e);
        if (aoMudarEndereco)
            aoMudarEndereco(e);
        else
            enderecoFixo = e;
    }

    Identificacao identifica() override
    {
        ++identificacoes;
        return identidade;
    }
    std::optional<QDateTime> leRelogio() override
    {
        ++leiturasRelogio;
        return horaEquipamento ? horaEquipamento() : std::nullopt;
    }
    bool acertaRelogio() override
    {
        ++acertos;
        return acertoOk;
    }
    bool conecta() override { return true; }
    void fecha() override {}
    bool rtuSobreTcp() const override { return direto; }
    void renovaConexao() override { ++renovacoes; }
    bool parar() const override { return abortar || (pararApos >= 0 && feitos >= pararApos); }
    void defineParar(bool v) override { abortar = v; }
    void status(const QString& texto) override { estados.append(texto); }
    void mostraFalha() override { ++falhas; }
    void bip() override {}
    void defineModo(const ModoTroca& m) override { modo_ = m; }
    ModoTroca modo() const override { return modo_; }
    qint64 monotonicoMs() const override { return relogio; }
    SelecaoLink selecao() const override { return selecionado; }
    void defineSelecao(const SelecaoLink& s) override
    {
        ++selecoes;
        selecionado = s;
    }
    void voltaPortaConfigurada() override { ++voltasPortaConfigurada; }
    int comandoServidor(const QString& id, QString& id2, const QString& comando, QString& extra, int bytesRegistro = 0,
                        QString* dados = nullptr) override
    {
        comandos.append(comando);
        if (dados)
            dados->clear();
        return servidor ? servidor(id, id2, comando, extra, bytesRegistro, dados) : 3;
    }
    std::shared_ptr<BackendHid> backendHid() const override { return hid; }
    QList<IdUsb> idsPontes() const override { return idsPonte; }
    QStringList pontes() const override { return hid ? ListaPontes(*hid, idsPonte) : QStringList{}; }
    void registraLog(const QString& texto, bool calibracao = false) override
    {
        if (registra)
            registra(texto, calibracao);
    }
    void bombeia() override { ++bombeadas; }
    void pausa(std::chrono::milliseconds duracao) override
    {
        pausas.append(int(duracao.count()));
        relogio += duracao.count();
    }

    // An exception answer as the link gives it: the device's code is its error code too.
    static RespostaModBus excecaoDe(int codigo)
    {
        RespostaModBus r;
        r.estado = RespostaModBus::Excecao;
        r.codigoExcecao = codigo;
        r.codigoErro = codigo;
        return r;
    }
    // No answer, as the link gives it.
    static RespostaModBus semResposta()
    {
        RespostaModBus r;
        r.codigoErro = kErroSemResposta;
        return r;
    }

private:
    RespostaModBus excecao(int codigo) { return excecaoDe(codigo); }

    // The request as it goes on the wire (function 17 with no fields, 5 and 6 with their
    // one value), answered by the device and decoded as the engine decodes it.
    RespostaModBus peloDispositivo(const PedidoModBus& p)
    {
        QByteArray pdu;
        pdu.append(char(enderecoDispositivo())).append(char(p.funcao));
        const auto poe = [&](long v) { pdu.append(char((v >> 8) & 0xFF)).append(char(v & 0xFF)); };
        if (p.funcao != 17) {
            poe(p.inicio);
            if (p.funcao == 5 || p.funcao == 6) {
                poe(p.valores.isEmpty() ? p.quantidade : p.valores.first());
            } else {
                poe(p.quantidade);
                if (p.funcao == 16) {
                    pdu.append(char(2 * p.valores.size()));
                    for (long v : p.valores)
                        poe(v);
                }
            }
        }
        const auto r = responde(pdu);
        if (!r || r->size() < 3)
            return semResposta();
        const int f = quint8(r->at(1));
        if (f == (p.funcao | 0x80) || f == (p.funcao & 0x7F) * 2 + 1)
            return excecao(quint8(r->at(2)));
        RespostaModBus m;
        if (p.funcao == 1 || p.funcao == 3 || p.funcao == 4 || p.funcao == 17) {
            m.estado = RespostaModBus::Dados;
            m.dados = r->mid(3, quint8(r->at(2)));
        } else {
            m.estado = RespostaModBus::Ok;
        }
        return m;
    }

    RespostaModBus peloRoteiro(const PedidoModBus& p)
    {
        RespostaModBus r;
        if (p.funcao == 5 || p.funcao == 6 || p.funcao == 16) {
            auto it = escritas.find(p.inicio);
            if (it != escritas.end() && !it->isEmpty()) {
                r = it->dequeue();
                if (r.falhou() && !r.codigoErro)
                    r.codigoErro = r.codigoExcecao ? r.codigoExcecao : int(kErroSemResposta);
                return r;
            }
            r.estado = RespostaModBus::Ok;
            return r;
        }
        r.estado = RespostaModBus::Dados;
        const long k = Chave(p.funcao, p.inicio);
        r.dados = leituras.contains(k) ? leituras.value(k)
                                       : QByteArray(p.funcao == 1 ? int((p.quantidade + 7) / 8) : int(2 * p.quantidade), '\0');
        return r;
    }

    ModoTroca modo_;
};
