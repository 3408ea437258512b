#pragma once
// A collection device for the tests: the one fake device port (tests/support) behind the
// collection's device interface, answering through the simulated device.
#include "ColetaModBus.h"
#include "DispositivoFalso.h"
#include "DispositivoSimulado.h"

namespace Coleta {

class DispositivoDireto : public DispositivoFalso, public DispositivoColeta {
public:
    explicit DispositivoDireto(DispositivoSimulado& d) : DispositivoFalso(d) {}
    // No device behind: reads answer zeros, writes OK, unless a test injects otherwise.
    DispositivoDireto() = default;
    // One exchange, as the collection asks it (the run looks at the stop request itself).
    RespostaModBus pedido(int funcao, long inicio, long quantidade, const QList<long>& valores) override
    {
        return troca(PedidoModBus{enderecoDispositivo(), funcao, inicio, quantidade, valores}, false);
    }
    int codigoErro() const override { return DispositivoFalso::codigoErro(); }
    bool parar() const override { return DispositivoFalso::parar(); }
    qint64 monotonicoMs() const override { return DispositivoFalso::monotonicoMs(); }
};

}  // namespace Coleta
