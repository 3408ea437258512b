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

struct EnderecoGateway {
    QString ip;
    int porta = 502;
    bool operator==(const EnderecoGateway& o) const { return ip == o.ip && porta == o.porta; }
};

class ConfigGateway {
public:
    static constexpr int kUnidade = 250;
    static constexpr int kCampos = 13;  // registers 3-15
    static constexpr int kIntervaloMs = 1000;

    // Clears the stop request: the window starts with the link free.
    ConfigGateway(PortaDoLink& porta, Relogio& relogio, Dialogos& dialogos, QSqlDatabase db);

    // Addresses a search tries, in order; by default the factory address, then the
    // settings' "IP"/"PORTA" and "IP2"/"PORTA2".
    std::function<QList<EnderecoGateway>()> candidatos;
    // The focus goes to a field the check refused.
    std::function<void(int campo)> foco;
    std::chrono::milliseconds pausaOcupado{1700};
    std::chrono::milliseconds pausaAposEscrita{2000};
    int tentativasConfirmacao = 3;

    // The fields: 0-3 address, 4-7 router, 8-11 mask, 12 port; the external access.
    QString campo[kCampos];
    bool externo = false;
    QString ipExterno, portaExterna;

    bool programacaoHabilitada = false;
    QString sRef, sSerie, sMac;
    QString lbEquip0, lbEquip1, titulo;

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
    static QList<EnderecoGateway> candidatosPadrao();
    // The addresses every new instance searches instead of candidatosPadrao (tests: only
    // the simulated gateways, never the factory address); empty restores the default.
    static void defineCandidatos(std::function<QList<EnderecoGateway>()> f);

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
    PortaDoLink& porta_;
    Relogio& relogio_;
    Dialogos& dialogos_;
    QSqlDatabase db_;
};
