#pragma once
// The serial ports of the system as COM numbers. The settings dialog, its port
// detection and the link all number ports by this one rule, so that "COM n" chosen in
// one is the port opened by the other.
#include <QList>
#include <QString>

struct PortaSistema {
    QString nome;     // "ttyS0"
    QString caminho;  // "/dev/ttyS0"
};

// The ports in COM order (the first is COM1): the built-in ports ttyS0, ttyS1 ... by
// their number, then the other ports of the machine (platform UARTs, serial cards with a
// driver of their own), then the USB adapters; names with the same stem by number.
QList<PortaSistema> NumeraPortasSeriais(QList<PortaSistema> portas);
// A USB-serial adapter (ttyUSB*, ttyACM*): the only ports a search writes to unasked.
bool PortaSerialUsb(const QString& nome);
// The system's ports in COM order.
QList<PortaSistema> PortasSeriaisDoSistema();
// The device path of COM n; empty when there is no such port.
QString CaminhoPortaCom(int numero);
