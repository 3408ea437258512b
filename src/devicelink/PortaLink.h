#pragma once
// The program's link as a device port.
#include "PortaDispositivo.h"

#include <QDateTime>
#include <functional>
#include <memory>
#include <optional>

class JanelaLink;
class BackendHid;
class ContextoLink;

// The program's link: ComandoModBus's engines on the selected device, the family's
// identification and clock routines, the window's status bar. Several windows may each
// have a port over the one link of the program.
class PortaLink : public PortaDoLink {
public:
    explicit PortaLink(std::shared_ptr<ContextoLink> link, JanelaLink* janela = nullptr,
                       std::function<bool()> parar = {});
    RespostaModBus troca(const PedidoModBus& p, bool sensivel) override;
    int enderecoDispositivo() const override;
    void defineEndereco(int endereco) override;
    Identificacao identifica() override;
    std::optional<QDateTime> leRelogio() override;
    bool acertaRelogio() override;
    bool conecta() override;
    void fecha() override;
    void renovaConexao() override;
    bool rtuSobreTcp() const override;
    bool parar() const override;
    void defineParar(bool v) override;
    void status(const QString& texto) override;
    void mostraFalha() override;
    qint64 monotonicoMs() const override;
    void bombeia() override;
    void pausa(std::chrono::milliseconds duracao) override;
    SelecaoLink selecao() const override;
    void defineSelecao(const SelecaoLink& s) override;
    void voltaPortaConfigurada() override;
    int comandoServidor(const QString& id, QString& id2, const QString& comando, QString& extra,
                        int bytesRegistro = 0, QString* dados = nullptr) override;
    std::shared_ptr<BackendHid> backendHid() const override;
    QList<IdUsb> idsPontes() const override;
    QStringList pontes() const override;
    void registraLog(const QString& texto, bool calibracao = false) override;
    // The framing asked for fixes the link's engine (ContextoLink::defineEnquadramento).
    void defineModo(const ModoTroca& m) override;
    ModoTroca modo() const override { return modo_; }
    void bip() override;

    // The link this port drives, for its log and bridges.
    ContextoLink& link() const { return *link_; }
    QString portaDoServico() const override;
    QString textoPortaSegura() const override;
    // Whether conecta() shows its failures in boxes (an unattended window shows none).
    void defineMensagensConexao(bool mostra) { mensagensConexao_ = mostra; }
    // Told of every device this port points the link at: a window where the user picks the
    // equipment keeps that choice as the program's (EquipamentoEscolhido.h).
    void defineAvisoSelecao(std::function<void(const SelecaoLink&)> aviso) { avisoSelecao_ = std::move(aviso); }

private:
    std::shared_ptr<ContextoLink> link_;
    JanelaLink* janela_;
    std::function<bool()> parar_;
    bool mensagensConexao_ = true;
    std::function<void(const SelecaoLink&)> avisoSelecao_;
    ModoTroca modo_;
    // The error code and text of the last exchange made through troca(), for mostraFalha().
    RespostaModBus ultima_;
};
