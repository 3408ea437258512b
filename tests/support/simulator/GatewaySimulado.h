#pragma once
// A KM5600T ModBus TCP gateway at unit 250 on a SimuladorTcp: its network settings in
// holding registers 3-15 (address, router, mask, port), the MAC in 16-21, coil 0 to take
// the settings (the gateway then moves to the port of register 15), coil 3 to rebuild the
// list of the devices behind it (register 100 reads 255 while it rebuilds, then the
// count; the addresses from register 101 on). The devices themselves are added to the
// same SimuladorTcp by their unit ids.
#include "DispositivoSimulado.h"

#include <QList>
#include <QSet>
#include <memory>

class SimuladorTcp;

class GatewaySimulado {
public:
    explicit GatewaySimulado(const QString& serie = QStringLiteral("560001"));

    DispositivoSimulado dispositivo{0, 250};
    // Where the gateway listens; needed for it to move.
    SimuladorTcp* tcp = nullptr;
    // The addresses of the devices behind it, as the list reads after a rebuild.
    QList<int> enderecos;
    // Reads of register 100 that still give 255 after a rebuild was asked.
    int leiturasReconstruindo = 2;
    // Moves to portaAntecipada right after this register is written (0: only on coil 0).
    // Once it has moved, nothing at the old address is answered, however soon it comes.
    int mudaAposRegistro = 0;
    quint16 portaAntecipada = 0;
    // Registers whose write the gateway refuses with exception code 3.
    QSet<int> registrosRecusados;

    int reconstrucoes = 0;
    int portaMudancas = 0;

    void defineRede(const QList<int>& ip, const QList<int>& roteador, const QList<int>& mascara, int porta);

private:
    std::optional<QByteArray> responde(const QByteArray& pdu);
    void muda(quint16 porta);
    int faltam255_ = 0;
    // From a move until the old connections drop: requests still reaching the old address
    // go unanswered. Shared with the pending drop, which may outlive the gateway.
    std::shared_ptr<bool> mudando_ = std::make_shared<bool>(false);
};
