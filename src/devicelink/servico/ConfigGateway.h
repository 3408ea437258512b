#pragma once
// Programming the network settings of a KM5600T gateway: find it at a known address,
// read its settings, and send new ones. A write is recorded (TBGATEWAY and the "GATEWAY"
// settings) only after every register took its value and the gateway, identified by its
// serial number, reads them back at its new address.
#include "modComm.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>

struct EnderecoGateway {
    QString ip;
    int porta = 502;
    bool operator==(const EnderecoGateway& o) const { return ip == o.ip && porta == o.porta; }
};

class ConfigGateway {
public:
    static constexpr int kUnidade = 250;
    static constexpr int kCampos = 13;  // registers 3-15

    ConfigGateway(JanelaLink* janela, QSqlDatabase db);

    // Addresses a search tries, in order; by default the factory address, then the
    // settings' "IP"/"PORTA" and "IP2"/"PORTA2".
    std::function<QList<EnderecoGateway>()> candidatos;
    // The focus goes to a field the check refused.
    std::function<void(int campo)> foco;
    int pausaOcupadoMs = 1700;
    int pausaAposEscritaMs = 2000;
    int tentativasConfirmacao = 3;

    // The fields: 0-3 address, 4-7 router, 8-11 mask, 12 port; the external access.
    QString campo[kCampos];
    bool externo = false;
    QString ipExterno, portaExterna;

    bool bBuscar = false, bReceber = false, bEnviar = false, bFechar = false, bDetectado = false;
    bool programacaoHabilitada = false;
    QString sRef, sSerie, sMac;
    QString lbEquip0, lbEquip1, titulo;

    enum class Fim { Continua, Descarrega };
    Fim tick();
    void fecha();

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
    void painel(const QString& t) { janela_->DefinePainel(QStringLiteral("stat"), t); }
    void ocupado();
    bool lidaFalha(const RespostaModBus& r);
    bool confirmaNoNovoEndereco(const QList<long>& valores);
    bool gravaTabela(const QList<long>& valores, const QString& ipLocal, int portaLocal);
    JanelaLink* janela_;
    QSqlDatabase db_;
};
