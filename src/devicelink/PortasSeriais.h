#pragma once
// The serial ports of the system as COM numbers. The settings dialog, its port
// detection, the laboratory windows and the link all number ports by this one rule, so
// that "COM n" chosen in one is the port opened by the other; every port list is made by
// ListaPortas, which names the device behind each number.
#include <QList>
#include <QString>
#include <functional>

class QComboBox;

struct PortaSistema {
    QString nome;       // "ttyS0"
    QString caminho;    // "/dev/ttyS0"
    QString descricao;  // what the system tells of the device ("FT232R USB UART"); may be empty
};

// The ports in COM order (the first is COM1): the built-in ports ttyS0, ttyS1 ... by
// their number, then the other ports of the machine (platform UARTs, serial cards with a
// driver of their own), then the USB adapters, then the free pseudo-terminals ("pts/3");
// names with the same stem by number.
QList<PortaSistema> NumeraPortasSeriais(QList<PortaSistema> portas);
// A USB-serial adapter (ttyUSB*, ttyACM*): the only ports a search writes to unasked.
bool PortaSerialUsb(const QString& nome);

// Where the machine's ports are listed from: the system (QSerialPortInfo, and the
// pseudo-terminals that are no process's controlling terminal, such as the free end of a
// pair socat made for the device simulator) unless a source was set; an empty function
// gives the system back.
using FontePortas = std::function<QList<PortaSistema>()>;
void DefineFontePortas(FontePortas fonte);

// The machine's ports in COM order.
QList<PortaSistema> PortasSeriaisDoSistema();
// The ports of a list, by COM number, that a search may write to: the USB-serial adapters
// and the configured port (portaConfigurada, 0 for none). The list is read once by the
// caller, so the numbers belong to one look at the machine (pseudo-terminals come and go).
QList<int> PortasDeProcura(const QList<PortaSistema>& portas, int portaConfigurada);
// The device path of COM n; empty when there is no such port.
QString CaminhoPortaCom(int numero);
// "COM2 — /dev/ttyUSB0, FT232R USB UART"; "COM2" when there is no such port.
QString RotuloPortaCom(int numero);

// The numbers the port lists use: COM1 … COM19 as such, the USB-HID bridge as 20, and the
// automatic choice as 0 (stored as -1 by the settings).
constexpr int kPortaAutomatica = 0;
constexpr int kUltimaPortaCom = 19;
constexpr int kPortaPonteUsb = 20;

// One row of a port list: the number it stands for and the text shown.
struct OpcaoPorta {
    int numero = 0;
    QString texto;
    bool operator==(const OpcaoPorta&) const = default;
};

// The choices of a port list over a given list of the machine's ports (as found, in any
// order): only COM numbers with a port behind them, each with its device; the
// automatic choice and the USB bridge when asked for; and the stored choice even when
// its port is gone, so that a number kept in the settings keeps its meaning.
class ListaPortas {
public:
    enum Extra { SoPortas = 0, Automatica = 1, PonteUsb = 2 };

    explicit ListaPortas(const QList<PortaSistema>& portas);
    // Over the machine's ports (PortasSeriaisDoSistema).
    static ListaPortas DoSistema();

    // COM numbers 1 … 19 with a port behind them, in order.
    QList<int> existentes() const;
    QString caminho(int numero) const;
    QString rotulo(int numero) const;
    // extras: Extra flags; guardada: the number chosen now (-1 or 0: none, or automatic);
    // automatica: the text of the automatic row.
    QList<OpcaoPorta> opcoes(int extras, int guardada = -1, const QString& automatica = {}) const;

private:
    QList<PortaSistema> portas_;  // COM order
};

// A combo box as a port list: its rows from ListaPortas::DoSistema(), each row's data its
// number; the row of `escolhida` chosen (none when it is not in the list).
void PreenchePortasSeriais(QComboBox* lista, int extras, int escolhida = -1, const QString& automatica = {});
// The number of the chosen row (0 when none is chosen).
int PortaEscolhida(const QComboBox* lista);
// Chooses the row of a number; false (the choice unchanged) when the list has none.
bool EscolhePorta(QComboBox* lista, int numero);
