#pragma once
// The serial ports of the system as COM numbers. The settings dialog, its port
// detection, the laboratory windows and the link all number ports by this one rule, and
// every port list is made by ListaPortas, which names the device behind each number. A
// number is a place in today's list only: a port before it comes or goes and the number
// moves to another device. A choice therefore keeps the port's identity with its number
// (PortaGuardada), and a port is opened by its identity.
#include <QHash>
#include <QList>
#include <QString>

class QComboBox;

struct PortaSistema {
    QString nome;       // "ttyS0"
    QString caminho;    // "/dev/ttyS0"
    QString descricao;  // what the system tells of the device ("FT232R USB UART"); may be empty
    // What stays with the device while other ports come and go and when it comes back
    // under another name (ttyUSB0 as ttyUSB1 after a replug): its /dev/serial/by-id link
    // where udev made one. Empty: the device path stands for it (IdentidadePorta).
    QString identidade;
};

// The identity of a port: what a choice keeps, so that it opens the same device later.
QString IdentidadePorta(const PortaSistema& p);

// The /dev/serial/by-id links of a folder, by the path of the device each leads to (the
// first by name where several lead to one device); links that lead nowhere are left out.
QHash<QString, QString> LigacoesPorId(const QString& pasta = QStringLiteral("/dev/serial/by-id"));

// The ports in COM order (the first is COM1): the built-in ports ttyS0, ttyS1 ... by
// their number, then the other ports of the machine (platform UARTs, serial cards with a
// driver of their own), then the USB adapters, then the free pseudo-terminals ("pts/3");
// names with the same stem by number.
QList<PortaSistema> NumeraPortasSeriais(QList<PortaSistema> portas);
// A USB-serial adapter (ttyUSB*, ttyACM*): the only ports a search writes to unasked.
bool PortaSerialUsb(const QString& nome);

// The machine's ports in COM order: those QSerialPortInfo lists, and the pseudo-terminals
// that are no process's controlling terminal and that no other program has taken, such as
// the free end of a pair socat made for the device simulator (the end the simulator
// answers on is not listed). (The device link lists them through its port list, which a
// test may give another machine: ContextoLink's servicos.portas.)
QList<PortaSistema> PortasSeriaisDoSistema();
// The ports of a list, by COM number, that a search may write to: the USB-serial adapters
// and the configured port (portaConfigurada, 0 for none). The list is read once by the
// caller, so the numbers belong to one look at the machine (pseudo-terminals come and go).
QList<int> PortasDeProcura(const QList<PortaSistema>& portas, int portaConfigurada);
// "em uso pelo serviço de coleta" / "em uso por outro programa" for a port the collector
// service or another program holds by its lock; empty for a free port.
QString TextoEmUso(const QString& caminho);
// "COM2 — /dev/ttyUSB0, FT232R USB UART": port COM n of a list already read, with who
// holds it when the service or another program does.
QString RotuloPorta(int numero, const PortaSistema& p);

// A port as a choice keeps it: the COM number shown, with the identity of the port it was
// chosen as. The identity is empty for the automatic choice, the USB bridge, and a number
// kept alone (by the settings of an earlier version).
struct PortaGuardada {
    int numero = -1;
    QString identidade;
    bool operator==(const PortaGuardada&) const = default;
};

// Where a kept port is on the machine now, in a list in COM order. A kept identity is
// looked for by identity only: when its port is gone nothing is found, and the port that
// took its number is never taken for it. A number kept alone is the port at its place now;
// the bridge's number (20) is no serial port.
struct PortaAchada {
    int numero = 0;       // its COM number now; 0 when not found
    QString caminho;      // the device path to open; empty when not found
    QString identidade;   // of the port found
    bool achada() const { return !caminho.isEmpty(); }
};
PortaAchada AchaPorta(const QList<PortaSistema>& portas, const PortaGuardada& guardada);
// A serial device at a path (a by-id link followed): a character device, whether or not a
// port list names it (a device passed into a container, a virtual serial driver, a
// pseudo-terminal the list leaves out).
bool DispositivoSerialNoCaminho(const QString& caminho);
// A kept port as the link opens it: found in the list by AchaPorta, else its identity
// when that is the path of a serial device the list does not name (tried as given, never
// refused as gone), else not found.
PortaAchada AchaPortaParaAbrir(const QList<PortaSistema>& portas, const PortaGuardada& guardada);
// "COM3 — /dev/serial/by-id/usb-FTDI_…": a kept port named when it is not found.
QString NomePortaGuardada(const PortaGuardada& guardada);
// The ports of a list by their labels, one a line, for a message that offers them.
QString ListaDePortas(const QList<PortaSistema>& portas);

// The numbers the port lists use: COM1 … COM19 as such, the USB-HID bridge as 20, and the
// automatic choice as 0 (stored as -1 by the settings).
constexpr int kPortaAutomatica = 0;
constexpr int kUltimaPortaCom = 19;
constexpr int kPortaPonteUsb = 20;

// One row of a port list: the number it stands for, the text shown and the port's
// identity (empty on the automatic and bridge rows, and on a number kept alone).
struct OpcaoPorta {
    int numero = 0;
    QString texto;
    QString identidade;
    bool operator==(const OpcaoPorta&) const = default;
};

// The choices of a port list over a given list of the machine's ports (as found, in any
// order): only COM numbers with a port behind them, each with its device; the
// automatic choice and the USB bridge when asked for; and the stored choice even when
// its port is gone, named by its number and identity, so that it keeps its meaning.
class ListaPortas {
public:
    enum Extra { SoPortas = 0, Automatica = 1, PonteUsb = 2 };

    explicit ListaPortas(const QList<PortaSistema>& portas);

    // COM numbers 1 … 19 with a port behind them, in order.
    QList<int> existentes() const;
    QString caminho(int numero) const;
    QString rotulo(int numero) const;
    // The identity of COM n; empty when there is no such port.
    QString identidade(int numero) const;
    const QList<PortaSistema>& portas() const { return portas_; }
    // extras: Extra flags; guardada: the choice kept now (number -1 or 0: none, or
    // automatic); automatica: the text of the automatic row.
    QList<OpcaoPorta> opcoes(int extras, const PortaGuardada& guardada = {}, const QString& automatica = {}) const;
    // The row of the kept choice among opcoes(): by identity when it has one, else by number.
    static qsizetype linhaDe(const QList<OpcaoPorta>& opcoes, const PortaGuardada& guardada);

private:
    QList<PortaSistema> portas_;  // COM order
};

// A combo box as a port list over a list of the machine's ports: each row's data its
// number and the port's identity; the row of `escolhida` chosen (none when it is not in
// the list). Lists filled from one look number their ports alike.
void PreenchePortasSeriais(QComboBox* lista, const ListaPortas& portas, int extras,
                           const PortaGuardada& escolhida = {}, const QString& automatica = {});
// The number of the chosen row (0 when none is chosen).
int PortaEscolhida(const QComboBox* lista);
// The chosen row as a choice keeps it (number 0 when none is chosen).
PortaGuardada EscolhaDaLista(const QComboBox* lista);
// Chooses the row of a port's identity; false (the choice unchanged) when the list has
// none, or the identity is empty.
bool EscolhePortaPorIdentidade(QComboBox* lista, const QString& identidade);
// The device path now, among the machine's ports (maquina), of the port of the row numbered
// `numero` (the first such row): found by the row's identity, empty when that port is gone
// or no row has the number.
QString CaminhoDaLinha(const QComboBox* lista, int numero, const QList<PortaSistema>& maquina);
