#pragma once
// What the benchmarks' devices leave aside: a device reached without a connection to make
// or renew, with no window to tell and no pauses of its own; and, for a device in the
// link's place, no selection kept, the exchange mode as given, no active server and no
// bridge.
#include "PortaDispositivo.h"

template <class Porta>
class SemConexao : public Porta {
public:
    bool conecta() override { return true; }
    void fecha() override {}
    void renovaConexao() override {}
    bool rtuSobreTcp() const override { return false; }
    void bip() override {}
    void bombeia() override {}
    void pausa(std::chrono::milliseconds) override {}
};

using DispositivoBenchBase = SemConexao<PortaDispositivo>;

class LinkBenchBase : public SemConexao<PortaDoLink> {
public:
    SelecaoLink selecao() const override { return {}; }
    void defineSelecao(const SelecaoLink&) override {}
    void voltaPortaConfigurada() override {}
    void defineModo(const ModoTroca&) override {}
    ModoTroca modo() const override { return {}; }
    int comandoServidor(const QString&, QString&, const QString&, QString&, int = 0, QString* = nullptr) override
    {
        return 3;  // no server behind it: no answer
    }
    std::shared_ptr<BackendHid> backendHid() const override { return nullptr; }
    QList<IdUsb> idsPontes() const override { return {}; }
    QStringList pontes() const override { return {}; }
    void registraLog(const QString&, bool) override {}
};
