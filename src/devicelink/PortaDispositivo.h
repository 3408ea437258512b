#pragma once
// The device port, in parts by what callers need: the exchange (a ModBus request under a
// retry policy, the stop request, the clock), the identity and clock of the device, the
// connection and the window's notices; the program's link adds its selection, exchange
// mode, active-server commands and bridge backend. Every part is pure: a port that
// provides a part says what each member does. PortaLink (PortaLink.h) is the program's
// link; tests drive the logic through the one fake in tests/support.
#include "MotorModBus.h"
#include "SLABCP2110b.h"
#include "Tentativas.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class BackendHid;

// The panels of the status bar of a window that drives the link: the status text, the
// medium of the device and its clock.
enum class PainelLink { Stat, Prot, Dhc };
constexpr int kPaineisLink = 3;
// The object name of a panel's label ("stat", "prot", "dhc").
QString NomePainel(PainelLink painel);

// The status bar of a window that drives the link.
class JanelaLink {
public:
    virtual ~JanelaLink();
    virtual void DefinePainel(PainelLink painel, const QString& texto) = 0;
    virtual QString Painel(PainelLink painel) const = 0;
};

// A gateway's TCP end point.
struct EnderecoGateway {
    QString ip;
    int porta = 502;
    bool operator==(const EnderecoGateway& o) const { return ip == o.ip && porta == o.porta; }
};
// The settings section of the gateway: its address and port as last found ("IP", "PORTA")
// and as last programmed ("IP2", "PORTA2").
const QString kSecaoGateway = QStringLiteral("GATEWAY");

// The device the link talks to and how it is reached: the selection of the main window
// (reference, serial number, registry code) and its medium ("S" serial, "T" TCP, "A"
// active server), address, type, line speed and TCP end point.
struct SelecaoLink {
    QString ref, serie;
    qint32 codigo = 0;
    QString meio = QStringLiteral("S");
    int ender = 1;
    long tipoEquip = 0;
    int velocidade = 0;
    QString ip;
    int porta = 502;
};

// The exchange: a request to the device (the engine's own tries included) and under a
// policy, the device's address, the stop request, and the clock and pauses the tries run
// on. Every answer carries its error code and text.
class TrocaDispositivo {
public:
    virtual ~TrocaDispositivo();

    // One exchange as the engine makes it (its own tries included).
    virtual RespostaModBus troca(const PedidoModBus& p, bool sensivel) = 0;
    // The address of the selected device; a device that took a new address is asked
    // there from then on.
    virtual int enderecoDispositivo() const = 0;
    virtual void defineEndereco(int endereco) = 0;

    // A request under a policy (one try by default). The answer of the last try made; a
    // failed one when the stop request came first. fim, when given, tells how the tries
    // ended (accepted, stopped, how many).
    RespostaModBus pedido(const PedidoModBus& p, const PoliticaTentativas& politica = {}, bool sensivel = false,
                          FimTentativas* fim = nullptr);
    RespostaModBus pedido(int funcao, long inicio, long quantidade, const QList<long>& valores = {},
                          const PoliticaTentativas& politica = {}, FimTentativas* fim = nullptr);

    // The stop request (a click, or the program ending) and the window's own.
    virtual bool parar() const = 0;
    virtual void defineParar(bool v) = 0;

    virtual qint64 monotonicoMs() const = 0;
    // Lets other handlers run (they may set the stop request), and a pause that ends on it.
    virtual void bombeia() = 0;
    virtual void pausa(std::chrono::milliseconds duracao) = 0;
};

// The device's identification and clock by its family's routines.
class IdentidadeDispositivo {
public:
    virtual ~IdentidadeDispositivo();

    struct Identificacao {
        bool ok = false;  // the device answered and is the one selected
        QString versao;
        // What the device said it is, for the mismatch message.
        QString refRespondida, serieRespondida;
        bool respondeu = false;
        // The version field of the last answer as it came (family 0; empty otherwise),
        // also when the device is not the one selected.
        QString versaoRespondida;
    };
    // The family's identification, with its own tries; the failure is shown.
    virtual Identificacao identifica() = 0;
    // The device clock (invalid when it is no date); nullopt when the read failed.
    virtual std::optional<QDateTime> leRelogio() = 0;
    virtual bool acertaRelogio() = 0;
};

// The carrier's connection.
class ConexaoDispositivo {
public:
    virtual ~ConexaoDispositivo();

    // Serial devices connect at set-up; the others open on the first exchange.
    virtual bool conecta() = 0;
    // The serial port the last conecta() left closed because the collector service holds
    // it; empty otherwise.
    virtual QString portaDoServico() const { return {}; }
    // What the window says of a port the last conecta() found held, by the collector
    // service or by another program; empty when it was not held.
    virtual QString textoPortaSegura() const { return {}; }
    virtual void fecha() = 0;
    // An exchange that brought nothing: the next one opens the link afresh (a TCP
    // socket); a serial line stays as it is.
    virtual void renovaConexao() = 0;
    // RTU frames over TCP: the relay in between takes one record per request.
    virtual bool rtuSobreTcp() const = 0;
};

// What the window that drives the device shows and sounds.
class AvisosDispositivo {
public:
    virtual ~AvisosDispositivo();

    // Status text (the status panel) and the failure of the last exchange the port made, as the
    // link shows it.
    virtual void status(const QString& texto) = 0;
    virtual void mostraFalha() = 0;
    virtual void bip() = 0;
};

// A device as the device logic asks it: the exchange, its identity and clock, its
// connection and the window's notices.
class PortaDispositivo : public TrocaDispositivo,
                         public IdentidadeDispositivo,
                         public ConexaoDispositivo,
                         public AvisosDispositivo {};

// The device the link is pointed at.
class SelecaoDoLink {
public:
    virtual ~SelecaoDoLink();

    // The selected device and its medium (ref, serie, meio and ender are what the
    // windows compare and show).
    virtual SelecaoLink selecao() const = 0;
    // Points the link at a device: what selecao() gives from then on (a window that runs in
    // the tray asserts its own device before each step, whatever other windows selected).
    virtual void defineSelecao(const SelecaoLink& s) = 0;
    // A serial device is reached on the port of the settings again, not on the one a
    // search found since.
    virtual void voltaPortaConfigurada() = 0;
};

// How the link's exchanges go over TCP.
class ModoDoLink {
public:
    virtual ~ModoDoLink();

    // The framing on a TCP socket: the settings' (RTU frames over TCP or ModBus TCP), RTU
    // frames whatever the settings say (a serial-to-Ethernet converter in between), or
    // ModBus TCP with its header whatever they say (a gateway's own registers).
    enum class Enquadramento { DoAjuste, Rtu, ModBusTcp };
    // Kept quiet when the end point is not reached (no beep, no box: a search), and in the
    // framing asked for.
    struct ModoTroca {
        bool silencioso = false;
        Enquadramento enquadramento = Enquadramento::DoAjuste;
    };
    virtual void defineModo(const ModoTroca& m) = 0;
    virtual ModoTroca modo() const = 0;
};

// The commands of the active server (the relay of medium "A").
class ServidorDoLink {
public:
    virtual ~ServidorDoLink();

    // id the model (or the network), id2 the serial (the server may give another back),
    // extra the command's fields; bytesRegistro > 0 is the record length of a download
    // block. The result code (1 done, 3 no answer, 5/6 the collection's state, 7 a block,
    // 8 the area done …) and, in dados, the reply's data.
    virtual int comandoServidor(const QString& id, QString& id2, const QString& comando, QString& extra,
                                int bytesRegistro = 0, QString* dados = nullptr) = 0;
};

// The link's USB-HID bridge backend, for a second device on a bridge of its own, and the
// link's day log.
class PonteDoLink {
public:
    virtual ~PonteDoLink();
    virtual std::shared_ptr<BackendHid> backendHid() const = 0;
    // The bridge ids the link opens (its own and the settings').
    virtual QList<IdUsb> idsPontes() const = 0;
    // The serial strings of the bridges present.
    virtual QStringList pontes() const = 0;
    // One line of the communication log (or of the calibration log).
    virtual void registraLog(const QString& texto, bool calibracao = false) = 0;
};

// The program's link as a device port: the device parts and the link's own.
class PortaDoLink : public PortaDispositivo,
                    public SelecaoDoLink,
                    public ModoDoLink,
                    public ServidorDoLink,
                    public PonteDoLink {};

// Sets the exchange mode of a port for a scope and restores it after.
class ModoTrocaNoEscopo {
public:
    ModoTrocaNoEscopo(ModoDoLink& p, const ModoDoLink::ModoTroca& m) : p_(p), antes_(p.modo())
    {
        p_.defineModo(m);
    }
    ~ModoTrocaNoEscopo() { p_.defineModo(antes_); }
    ModoTrocaNoEscopo(const ModoTrocaNoEscopo&) = delete;
    ModoTrocaNoEscopo& operator=(const ModoTrocaNoEscopo&) = delete;

private:
    ModoDoLink& p_;
    ModoDoLink::ModoTroca antes_;
};
