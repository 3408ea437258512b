#pragma once
// Programming the network settings of a KM5600T gateway: find it at a known address,
// read its settings, and send new ones. A write is recorded (TBGATEWAY and the "GATEWAY"
// settings) only after every register took its value and the gateway, identified by its
// serial number, reads them back at its new address.
#include "PortaDispositivo.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>

class Dialogos;
class Relogio;

class ConfigGateway {
public:
    static constexpr int kUnidade = 250;
    static constexpr int kCampos = 13;  // registers 3-15
    static constexpr int kIntervaloMs = 1000;

    // The focus goes to a field the check refused.
    using Foco = std::function<void(int campo)>;

    // The addresses a search tries, in order (the link's ServicosLink::enderecosGateway).
    using Candidatos = std::function<QList<EnderecoGateway>()>;

    // Clears the stop request: the window starts with the link free. Without candidates a
    // search tries no address.
    ConfigGateway(PortaDispositivo& porta, SelecaoDoLink& selecao, ModoDoLink& modo, Relogio& relogio,
                  Dialogos& dialogos, QSqlDatabase db, Candidatos candidatos, Foco foco = {});

    // The fields: 0-3 address, 4-7 router, 8-11 mask, 12 port; the external access (its
    // port's field number, for the focus, is kCampoPortaExterna).
    static constexpr int kCampoPortaExterna = 25;
    struct Campos {
        QString campo[kCampos];
        bool externo = false;
        QString ipExterno, portaExterna;
    };
    // What the user typed, taken by the next write.
    void defineCampos(const Campos& c) { campos_ = c; }
    // What the last read brought (or the user typed).
    const Campos& campos() const { return campos_; }

    // What the window shows.
    bool programacaoHabilitada() const { return programacaoHabilitada_; }
    const QString& lbEquip0() const { return lbEquip0_; }
    const QString& lbEquip1() const { return lbEquip1_; }
    const QString& titulo() const { return titulo_; }

    // Requests served by the next tick: search the gateways, read or write the found one's
    // settings.
    void pedeBusca() { bBuscar = true; }
    void pedeReceber() { bReceber = true; }
    void pedeEnviar() { bEnviar = true; }
    // The last search found a gateway.
    bool detectado() const { return bDetectado; }

    // One tick: the interval to the next, -1 when the window is to close.
    int tick();
    // Fechar: the exchange under way stops and the next tick closes.
    void fecha();
    // The control box: the next tick closes.
    void pedeFechar() { bFechar = true; }
    // The window closes: the socket is closed.
    void encerra();

    void BuscaIP();
    void RecebeCnf();
    void EnviaCnf();

    // The checks of the fields before a write: empty text when they pass, else the
    // message and the field to focus.
    struct Recusa {
        QString texto;
        int campo = -1;
    };
    Recusa valida() const;

private:
    bool bBuscar = false, bReceber = false, bEnviar = false, bFechar = false, bDetectado = false;

    void painel(const QString& t) { porta_.status(t); }
    bool parado() const { return bFechar || porta_.parar(); }
    RespostaModBus pede(int funcao, long inicio, long quantidade, const QList<long>& valores = {},
                        bool silencioso = false);
    void ocupado();
    bool lidaFalha(const RespostaModBus& r);
    bool confirmaNoNovoEndereco(const QList<long>& valores);
    bool gravaTabela(const QList<long>& valores, const QString& ipLocal, int portaLocal);
    PortaDispositivo& porta_;
    SelecaoDoLink& selecao_;
    ModoDoLink& modo_;
    Relogio& relogio_;
    Dialogos& dialogos_;
    QSqlDatabase db_;
    Foco foco_;
    Candidatos candidatos_;
    Campos campos_;
    bool programacaoHabilitada_ = false;
    QString sRef_, sSerie_, sMac_;
    QString lbEquip0_, lbEquip1_, titulo_;
};
