/*
 * Turns a simulated device into a network gateway by answering through its extension hook before
 * the built-in map. Network settings are ordinary holding registers: writing them only stores
 * them, and a write to coil 0 moves the TCP simulator to the stored port. While a move is pending
 * the gateway keeps silent. Coil 3 starts a rebuild of the address list, which readers follow
 * through the list's first register.
 */
#include "GatewaySimulado.h"

#include "Simuladores.h"

#include <QTimer>

namespace {
// This register holds the number of addresses; the addresses follow from 101 on.
constexpr int kRegLista = 100;
constexpr int kRegPorta = 15;
// The answer goes out before the gateway drops its connections.
constexpr int kAtrasoMudancaMs = 20;

int palavra(const QByteArray& b, int i) { return (quint8(b[i]) << 8) | quint8(b[i + 1]); }
}  // namespace

GatewaySimulado::GatewaySimulado(const QString& serie)
{
    dispositivo.modelo = QStringLiteral("KM5600T");
    dispositivo.serie = serie;
    dispositivo.holding[2] = 1;
    const int mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    for (int i = 0; i < 6; ++i)
        dispositivo.holding[16 + i] = quint16(0x0100 | mac[i]);  // only the low byte counts
    defineRede({10, 0, 0, 200}, {10, 0, 0, 1}, {255, 255, 255, 0}, 502);
    // The handler holds this object's address, so the gateway must stay where it is while the
    // device is in use.
    dispositivo.extensao = [this](const QByteArray& pdu) { return responde(pdu); };
}

void GatewaySimulado::defineRede(const QList<int>& ip, const QList<int>& roteador, const QList<int>& mascara, int porta)
{
    // Missing list entries are stored as 0.
    for (int i = 0; i < 4; ++i) {
        dispositivo.holding[3 + i] = quint16(ip.value(i));
        dispositivo.holding[7 + i] = quint16(roteador.value(i));
        dispositivo.holding[11 + i] = quint16(mascara.value(i));
    }
    dispositivo.holding[kRegPorta] = quint16(porta);
}

void GatewaySimulado::muda(quint16 porta)
{
    // Without a TCP simulator, or when the port stays the same, nothing moves and no change is
    // counted.
    if (!tcp || porta == tcp->porta())
        return;
    ++portaMudancas;
    // The gateway has its new address from this answer on; the old connections drop a
    // moment later (so that this answer still goes out).
    *mudando_ = true;
    SimuladorTcp* t = tcp;
    // With t as context, the call is dropped if the simulator is destroyed first; the flag is
    // captured by copy, so the lambda does not touch the gateway.
    QTimer::singleShot(kAtrasoMudancaMs, t, [t, porta, mudando = mudando_] {
        t->mudaPara(porta);
        *mudando = false;
    });
}

std::optional<QByteArray> GatewaySimulado::responde(const QByteArray& pdu)
{
    if (pdu.size() < 6 || quint8(pdu[0]) != dispositivo.endereco)
        return std::nullopt;
    if (*mudando_)
        return QByteArray();  // the old address: nobody answers there any more
    const int fn = quint8(pdu[1]);
    const int inicio = palavra(pdu, 2);
    const int valor = palavra(pdu, 4);
    if (fn == 6) {
        // Refused before anything is stored or logged.
        if (registrosRecusados.contains(inicio))
            return pdu.left(1) + char(0x86) + char(3);
        dispositivo.holding[inicio] = quint16(valor);
        dispositivo.escritas.append({fn, inicio, {quint16(valor)}});
        // Lets a test move the port right after a chosen register is written, without waiting for
        // coil 0.
        if (inicio == mudaAposRegistro)
            muda(portaAntecipada);
        return pdu.left(6);
    }
    if (fn == 5 && (inicio == 0 || inicio == 3)) {
        dispositivo.coils[inicio] = valor == 0xFF00;
        dispositivo.escritas.append({fn, inicio, {quint16(valor)}});
        if (inicio == 3) {
            ++reconstrucoes;
            // A new write to coil 3 starts the countdown again.
            faltam255_ = leiturasReconstruindo;
        } else {
            muda(dispositivo.holding.value(kRegPorta));
        }
        return pdu.left(6);
    }
    if (fn == 3 && inicio >= kRegLista) {
        QByteArray r = pdu.left(2);
        r.append(char(2 * valor));
        for (int i = 0; i < valor; ++i) {
            const int reg = inicio + i;
            int v = 0;
            if (reg == kRegLista) {
                // 255 means the list is still being rebuilt, and each read of this register uses
                // up one such answer. Afterwards, with addresses 5 and 9, reading three registers
                // from 100 gives 2, 5, 9.
                v = faltam255_ > 0 ? 255 : int(enderecos.size());
                if (faltam255_ > 0)
                    --faltam255_;
            } else {
                v = enderecos.value(reg - kRegLista - 1);
            }
            r.append(char(v >> 8)).append(char(v & 0xFF));
        }
        return r;
    }
    // Everything else, such as reads below register 100, falls through to the device's own map.
    return std::nullopt;
}
