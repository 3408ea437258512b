#pragma once
// The service windows' port: the program's link (PortaLink) and what the gateway and
// active-network cycles ask of it beyond the device port - exchanges kept quiet when
// nothing is reached (a search), exchanges in ModBus TCP whatever the link's framing (a
// gateway's own registers), pointing the link at a device or end point, the active
// server's commands and the beep. The cycles take a PortaDispositivo and find these
// through ExtrasServico::de(); a port without them (a test's fake) goes without.
#include "PortaDispositivo.h"

#include <QString>

class ExtrasServico {
public:
    virtual ~ExtrasServico();

    // How the exchanges that follow go over TCP.
    struct ModoTroca {
        bool silencioso = false;  // no beep and no box when the end point is not reached
        bool mbap = false;        // ModBus TCP with its header, whatever the link's setting
    };
    virtual void defineModo(const ModoTroca& m) = 0;
    virtual ModoTroca modo() const = 0;
    // Points the link at a device: its medium (as given, empty included), address and
    // end point.
    virtual void seleciona(const SelecaoLink& s) = 0;
    // A command of the active server (ComandoServAtivo's result) and the data its last
    // answer brought.
    virtual int comandoServAtivo(const QString& id, QString& id2, const QString& comando, QString& extra) = 0;
    virtual QString dadosServAtivo() const = 0;
    virtual void bip() = 0;

    static ExtrasServico* de(PortaDispositivo& p) { return dynamic_cast<ExtrasServico*>(&p); }
};

// Sets the exchange mode of a port for a scope and restores it after.
class ModoTrocaServico {
public:
    ModoTrocaServico(PortaDispositivo& p, const ExtrasServico::ModoTroca& m);
    ~ModoTrocaServico();
    ModoTrocaServico(const ModoTrocaServico&) = delete;
    ModoTrocaServico& operator=(const ModoTrocaServico&) = delete;

private:
    ExtrasServico* extras_;
    ExtrasServico::ModoTroca antes_;
};

// Points the port at a device: through the link's selection where the port has one,
// else only the device address.
void SelecionaServico(PortaDispositivo& p, const SelecaoLink& s);
// Moves the port to another TCP end point of the same device: the connection is renewed.
void ApontaTcpServico(PortaDispositivo& p, const QString& ip, int porta);
void BipServico(PortaDispositivo& p);

class PortaServico : public PortaLink, public ExtrasServico {
public:
    explicit PortaServico(JanelaLink* janela) : PortaLink(janela), janela_(janela) {}
    RespostaModBus troca(const PedidoModBus& p, bool sensivel) override;
    void defineModo(const ModoTroca& m) override { modo_ = m; }
    ModoTroca modo() const override { return modo_; }
    void seleciona(const SelecaoLink& s) override;
    int comandoServAtivo(const QString& id, QString& id2, const QString& comando, QString& extra) override;
    QString dadosServAtivo() const override;
    void bip() override;

private:
    JanelaLink* janela_;
    ModoTroca modo_;
};
