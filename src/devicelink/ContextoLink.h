#pragma once
// The state of the one device link of the program, and the services it is given
// (texts, messages, clock, log folder, the equipment look-up, the serial ports and the
// bridge backend). State only: the routines live in modComm.h.
#include "MotorModBus.h"
#include "SLABCP2110b.h"
#include "Transporte.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// The status bar of a window that drives the link: panels "stat", "prot" and "dhc".
class JanelaLink {
public:
    virtual ~JanelaLink();
    virtual void DefinePainel(const QString& chave, const QString& texto) = 0;
    virtual QString Painel(const QString& chave) const = 0;
};

// A status bar kept in memory: for unattended runs and tests.
class JanelaLinkMemoria : public JanelaLink {
public:
    void DefinePainel(const QString& chave, const QString& texto) override;
    QString Painel(const QString& chave) const override;
    QStringList historico(const QString& chave) const { return historico_.value(chave); }

private:
    QHash<QString, QString> paineis_;
    QHash<QString, QStringList> historico_;
};

// The columns of an EQUIP row the link uses.
struct LinhaEquip {
    long codigo = 0;
    QString ip;
    QVariant porta;
    QDate secoDt1, secoDt2;
    QTime pontaH1, pontaH2;
};

// Look-ups and writes of the equipment table, kept apart from the database layer.
class ConsultaEquip {
public:
    virtual ~ConsultaEquip();
    virtual std::optional<LinhaEquip> carrega(const QString& ref, const QString& serie) = 0;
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
    QList<IdUsb> idsPonte{kIdCp2110};
    // Further bridge ids as the settings give them (see IdsUsbDoTexto).
    std::function<QString()> idsConfigurados;
};

struct EstadoLinkT {
    QString RefSessao, SerieSessao;
    int LinhasLog = 0;
};

// The variables of the link, apart so that a reset is one assignment.
struct VariaveisLink {
    QString vgMeio = QStringLiteral("S");
    int vgEnder = 1;
    QString vgIP;
    int vgPorta = 502;
    QString vgVersao;
    long vgTipoEquip = 0;
    bool vgUsaHid = false;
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
    QByteArray vgLogHid;
    // Monotonic milliseconds of the last TCP traffic; -1 before any.
    qint64 vgHoraUltimoTcp = -1;
    QString vgGprsId, vgDadosServAtivo;
    int vgResultServAtivo = 0;
    // Bytes of one record in the active server's download blocks: 32 in the measurement
    // and occurrence areas; the harmonic area sets its own before its requests.
    int vgBytesRegistroDescarga = 32;
    QString vgDataHoraEquip;
    QString vgSeco[2], vgHorarioPonta[2];
    EstadoLinkT EstadoLink;
    // The identity of the serial port opened by its number alone (settings of an earlier
    // version), to be kept with the number once the device has answered on it.
    QString identidadeAGuardar;
};

class ContextoLink : public VariaveisLink {
public:
    ContextoLink();
    ~ContextoLink();

    // The program's globals the link reads and writes but does not own (modGeral).
    // The selected device: the main window's selection ("Select" settings section), set
    // also by the register, report, chart and archive windows; the device windows point
    // the link at a device and the identification keeps what the device answered.
    QString& vgRefSel;
    QString& vgSerieSel;
    qint32& vgCodEquip;
    int& vgVelocidade;
    // The communication settings: loaded at start-up and written by the settings dialog;
    // the port search of the link keeps the port it found in vgPortaSerial, with the
    // port's identity in vgIdPortaSerial (the serial port is opened by its identity).
    int& vgPortaSerial;
    QString& vgIdPortaSerial;
    bool& vgTcpDireto;
    QString& vgServAtivo;
    qint32& vgPortaAtivo;
    // The stop request: a click of a device window, or the program's closing signal; the
    // shell's waits look at it too.
    bool& vgAbortar;

    // A stop was asked for, or the program is ending (nobody waits for the exchange).
    bool abortado() const;
    void defineAbortar(bool v) { vgAbortar = v; }

    // The carriers: the serial port, the bridge and the socket.
    TransporteSerial& Serial();
    TransporteHid& Hid();
    TransporteTcp& Wsk();

    // The ModBus engines of the link, one per carrier and framing, each built on its first
    // use with its carrier, framing, tries and pauses, and wired to the link's log, texts
    // and stop request; each gathers its answers, counts its frames and numbers its
    // transactions itself. The device's family sets only the maker's function-16 layout
    // of the line engines.
    enum class MotorLink { Serial, Ponte, ModBusTcp, RtuTcp, ServAtivo };
    MotorModBus& Motor(MotorLink qual);
    // Frames sent and valid answers of the serial line and the bridge (see MotorModBus).
    long contTx() const;
    long contRx() const;

    ServicosLink servicos;

    // Back to a closed link with the default state; keeps the services.
    void reinicia();

    QString texto(int numero) const;
    qint64 agoraMs() const;

private:
    std::unique_ptr<TransporteSerial> serial_;
    std::unique_ptr<TransporteHid> hid_;
    std::unique_ptr<TransporteTcp> wsk_;
    std::unique_ptr<MotorModBus> motores_[5];
};
