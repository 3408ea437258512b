#pragma once
// The device link: its state, kept to itself, and the services it is given (texts,
// messages, clock, log folder, the equipment look-up, the serial ports and the bridge
// backend). The link's routines live in modComm.h, and they alone reach its state
// (ContextoLinkInterno.h); whoever else drives a link goes through its faces below. A link
// holds all of its state itself: the settings and the windows tell it what it works with,
// and two links never share anything of it.
#include "MotorModBus.h"
#include "PortaDispositivo.h"
#include "SLABCP2110b.h"
#include "Transporte.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// The link's write of the equipment table (the network id the active server reports),
// kept apart from the database layer.
class ConsultaEquip {
public:
    virtual ~ConsultaEquip();
    virtual bool gravaGprsId(long codigo, const QString& gprsId) = 0;
};

struct PortaSistema;  // PortasSeriais.h

// The machine's serial ports, and the ports a search may try.
class CatalogoPortas {
public:
    virtual ~CatalogoPortas();
    // The ports now, in COM order (the first is COM1), each with its identity. One call is
    // one look at the machine: the numbers of one list belong together, and a number is
    // never looked up again in a later list.
    virtual QList<PortaSistema> portas() const = 0;
    // Of a list portas() gave, the COM numbers a search writes to: the configured port
    // and USB-serial adapters only.
    virtual QList<int> portasProcura(const QList<PortaSistema>& portas) const;
};

// The system's ports in COM order (NumeraPortasSeriais, the settings dialog's numbering
// too), searching only the USB-serial adapters and the configured port.
class CatalogoPortasSistema : public CatalogoPortas {
public:
    explicit CatalogoPortasSistema(int portaConfigurada = 0) : configurada_(portaConfigurada) {}
    QList<PortaSistema> portas() const override;
    QList<int> portasProcura(const QList<PortaSistema>& portas) const override;

private:
    int configurada_;
};

// Message-box icons, as the message boxes number them.
enum IconeAviso { kIconeCritico = 16, kIconeExclamacao = 48 };

struct ServicosLink {
    std::function<QString(int)> texto;
    std::function<void(const QString& texto, const QString& titulo, int icone)> mensagem;
    std::function<void()> bip;
    std::function<QDateTime()> agora;
    std::function<qint64()> monotonicoMs;
    std::function<QString()> pastaLogs;
    std::function<QChar()> separadorDecimal;
    std::shared_ptr<ConsultaEquip> equip;
    std::shared_ptr<CatalogoPortas> portas;
    std::shared_ptr<BackendHid> hid;
    // The bridge's own ids (the settings may add others: ComunicacaoLink::idsPontes).
    QList<IdUsb> idsPonte{kIdCp2110};
    // The addresses a gateway search tries, in order: the factory address, then the
    // settings' "IP"/"PORTA" and "IP2"/"PORTA2".
    std::function<QList<EnderecoGateway>()> enderecosGateway;
};

// The communication settings a link works with, as the settings give them.
struct ComunicacaoLink {
    // The serial port: -1 searched for, 1 … 19 COMn, 20 the USB bridge; with the identity
    // of the port COMn was chosen as (empty for a number kept alone, the search, the bridge).
    int portaSerial = -1;
    QString idPortaSerial;
    // RTU frames over TCP instead of ModBus TCP.
    bool tcpDireto = false;
    // The active server and its port.
    QString servAtivo;
    qint32 portaAtivo = 31000;
    // Bridge ids of the settings, beside the bridge's own (never a wildcard).
    QList<IdUsb> idsPontes;
};

struct EstadoLinkT {
    QString RefSessao, SerieSessao;
    int LinhasLog = 0;
    // The last look at the log folder (steady-clock ms, -1: none yet) and what it found.
    qint64 MLogVistoMs = -1;
    bool MLogAtivo = false;
};

// The medium of the device the link is pointed at, as the equipment table keeps it: "S"
// serial, "T" the socket, "A" the active server's relay; a letter the link does not know
// is reached on the socket too. The letter is classified once, when the medium is set.
class MeioLink {
public:
    enum class Tipo { Serial, Tcp, ServAtivo, Outro };
    MeioLink(const QString& letra = QStringLiteral("S")) { *this = letra; }
    MeioLink& operator=(const QString& letra)
    {
        letra_ = letra;
        tipo_ = letra == QLatin1String("S")   ? Tipo::Serial
            : letra == QLatin1String("A")     ? Tipo::ServAtivo
            : letra == QLatin1String("T")     ? Tipo::Tcp
                                              : Tipo::Outro;
        return *this;
    }
    operator const QString&() const { return letra_; }
    Tipo tipo() const { return tipo_; }

private:
    QString letra_;
    Tipo tipo_ = Tipo::Serial;
};

// The variables of the link, apart so that a reset is one assignment; the link's routines
// alone reach them.
struct VariaveisLink {
    // The device the link is pointed at (defineSelecao): its reference, serial number and
    // registry code, its line speed; the identification fills the reference and serial
    // number when none was given.
    QString vgRefSel;
    QString vgSerieSel;
    qint32 vgCodEquip = 0;
    int vgVelocidade = 4;
    // The communication settings (defineComunicacao). The port search keeps the port it
    // found in vgPortaSerial, with the port's identity in vgIdPortaSerial (the serial port
    // is opened by its identity); the settings' own choice stays in comunicacao().
    int vgPortaSerial = -1;
    QString vgIdPortaSerial;
    int vgEnder = 1;
    QString vgIP;
    int vgPorta = 502;
    QString vgVersao;
    long vgTipoEquip = 0;
    long vgHidHandle = 0;
    QString vgHidSerial;
    // What the bridge in vgHidHandle was opened with: it stays open for the next request
    // while these are unchanged.
    struct PonteAberta {
        long handle = 0;
        QString serial;
        int baud = 0;
        QList<IdUsb> ids;
        const BackendHid* backend = nullptr;
    } ponteAberta;
    QString vgGprsId, vgDadosServAtivo;
    int vgResultServAtivo = 0;
    // Bytes of one record in the active server's download blocks: 32 in the measurement
    // and occurrence areas; the harmonic area sets its own before its requests.
    int vgBytesRegistroDescarga = 32;
    QString vgDataHoraEquip;
    EstadoLinkT EstadoLink;
    // The identity of the serial port opened by its number alone (settings of an earlier
    // version), to be kept with the number once the device has answered on it.
    QString identidadeAGuardar;
    // The serial port the last connection left closed because the collector service holds
    // it: the one pointed at, or one the search met while nothing else answered.
    QString portaDoServico;
    // The serial port the last connection could not open because another program holds
    // it, and that program's name.
    QString portaDeOutro, programaNaPorta;
};

class ContextoLink {
public:
    ContextoLink();
    ~ContextoLink();

    // The communication settings: the settings at start-up and the settings dialog tell
    // the link. The serial port they name replaces the one a search found.
    void defineComunicacao(const ComunicacaoLink& c);
    const ComunicacaoLink& comunicacao() const { return comunicacao_; }
    // Back to the serial port of the settings, not the one a search found since.
    void voltaPortaConfigurada();

    // The device the link is pointed at, and how it is reached: told by the window that
    // drives the device (what selecao() gives from then on).
    void defineSelecao(const SelecaoLink& s);
    SelecaoLink selecao() const;
    const MeioLink& meio() const { return meio_; }
    // What the device told at the last identification (its firmware version) and clock
    // read (the clock as the clock panel shows it).
    QString versao() const { return v_.vgVersao; }
    QString dataHoraEquip() const { return v_.vgDataHoraEquip; }

    // The serial port the link is on: the settings' own, or the one a search found, with
    // the port's identity it is opened by (empty for a number kept alone).
    int portaSerial() const { return v_.vgPortaSerial; }
    QString idPortaSerial() const { return v_.vgIdPortaSerial; }

    // The stop request of the link's exchanges: a click of a window that drives it. A
    // stop was asked for, or the program is ending (nobody waits for the exchange).
    bool abortado() const;
    void defineAbortar(bool v) { abortar_ = v; }

    // The ModBus engines of the link, one per carrier and framing, each built on its first
    // use with its carrier, framing, tries and pauses, and wired to the link's log, texts
    // and stop request; each gathers its answers, counts its frames and numbers its
    // transactions itself. The device's family sets only the maker's function-16 layout
    // of the line engines.
    enum class MotorLink { Serial, Ponte, ModBusTcp, RtuTcp, ServAtivo };
    MotorModBus& Motor(MotorLink qual);
    // The engine of the link's requests, fixed whenever what decides it changes: the
    // medium, the bridge or the port on the serial medium, and the framing on the socket
    // (RTU frames over TCP by the settings, unless a framing was asked for).
    MotorLink motor() const { return motor_; }

    // A serial device on a USB bridge rather than on a serial port.
    bool usaPonte() const { return usaPonte_; }
    void defineUsaPonte(bool ponte);
    // The bridge the link is on, by its serial string, and its open handle (0: none).
    QString ponte() const { return v_.vgHidSerial; }
    void definePonte(const QString& serial) { v_.vgHidSerial = serial; }
    long handlePonte() const { return v_.vgHidHandle; }
    // RTU frames over TCP, as the settings ask.
    bool tcpDireto() const { return comunicacao_.tcpDireto; }
    // The framing of the requests on the socket, until told otherwise: the settings', or
    // RTU frames or ModBus TCP whatever the settings say.
    void defineEnquadramento(ModoDoLink::Enquadramento e);

    // The carriers: the serial port, the bridge, and each socket engine's own socket.
    TransporteSerial& Serial();
    TransporteHid& Hid();
    TransporteTcp& Socket(MotorLink qual);
    // The sockets of all engines closed: the next exchange on a socket opens it afresh.
    void fechaSockets();
    bool socketsFechados() const;
    // Milliseconds since the last traffic on a socket engine's socket (the largest value
    // before any), and the traffic now.
    qint64 desdeTrafego(MotorLink qual) const;
    void marcaTrafego(MotorLink qual);

    // The active server's last command: its result code, the data of its reply and the
    // network id it reported; and the bytes of one record in its download blocks, for the
    // commands to come.
    int resultadoServAtivo() const { return v_.vgResultServAtivo; }
    QString dadosServAtivo() const { return v_.vgDadosServAtivo; }
    QString idRede() const { return v_.vgGprsId; }
    void defineBytesRegistro(int bytes) { v_.vgBytesRegistroDescarga = bytes; }

    // Frames sent and valid answers of the serial line and the bridge (see MotorModBus).
    long contTx() const;
    long contRx() const;

    ServicosLink servicos;

    // Back to a closed link with the default state, its settings and selection
    // forgotten; keeps the services.
    void reinicia();

    QString texto(int numero) const;
    qint64 agoraMs() const;

private:
    static constexpr int kMotores = 5;
    static constexpr int kSockets = 3;  // ModBusTcp, RtuTcp, ServAtivo
    static int socketDe(MotorLink qual);
    void fixaMotor();
    friend VariaveisLink& Estado(ContextoLink& l);
    friend const VariaveisLink& Estado(const ContextoLink& l);

    VariaveisLink v_;
    ComunicacaoLink comunicacao_;
    MeioLink meio_;
    bool usaPonte_ = false;
    ModoDoLink::Enquadramento enquadramento_ = ModoDoLink::Enquadramento::DoAjuste;
    MotorLink motor_ = MotorLink::Serial;
    bool abortar_ = false;
    std::unique_ptr<TransporteSerial> serial_;
    std::unique_ptr<TransporteHid> hid_;
    std::unique_ptr<TransporteTcp> sockets_[kSockets];
    // Monotonic milliseconds of each socket's last traffic; -1 before any.
    qint64 trafego_[kSockets] = {-1, -1, -1};
    std::unique_ptr<MotorModBus> motores_[kMotores];
};
