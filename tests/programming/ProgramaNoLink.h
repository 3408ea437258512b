#pragma once
// A programme exchange through the device link: a fresh link (LinkTeste) with the
// simulated device on a pseudo-terminal pair, as serial port 1, or on 127.0.0.1
// (ModBus TCP).
#include "LinkFixture.h"
#include "PortasSeriais.h"
#include "Textos.h"

#include <memory>

class ProgramaNoLink : public LinkTeste {
protected:
    // Reaches dev as equipment address 1, serially or over TCP; called from SetUp.
    void ligaDispositivo(bool porSerial)
    {
        mudaSelecao(link(), [&](SelecaoLink& s) {
            s.tipoEquip = 0;
            s.ender = 1;
        });
        link().servicos.texto = [](int n) { return TextoRes(n); };
        if (porSerial) {
            par = std::make_unique<ParPty>();
            ASSERT_TRUE(par->pronto());
            auto portas = std::make_shared<PortaDoPar>();
            portas->caminho = par->lado(0);
            link().servicos.portas = portas;
            serial = std::make_unique<SimuladorSerial>(&dev);
            ASSERT_TRUE(serial->abre(par->lado(1)));
            defineMeio(link(), QStringLiteral("S"));
            definePortaSerial(link(), 1);
            ASSERT_TRUE(AbrePorta(link()));
        } else {
            tcp = std::make_unique<SimuladorTcp>(&dev, SimuladorTcp::ModbusTcp);
            ASSERT_TRUE(tcp->escuta());
            usaTcp(link(), *tcp, false);
        }
    }

    DispositivoSimulado dev{0, 1};
    std::unique_ptr<ParPty> par;
    std::unique_ptr<SimuladorSerial> serial;
    std::unique_ptr<SimuladorTcp> tcp;

private:
    // Port 1 is the pair's own end; the search looks at it alone.
    struct PortaDoPar : CatalogoPortas {
        QString caminho;
        // COM1, a USB adapter: the port a search tries.
        QList<PortaSistema> portas() const override { return {{QStringLiteral("ttyUSB0"), caminho, {}, {}}}; }
    };
};
