#pragma once
// The laboratory calibrator without widgets: two links (0 the device under test, 1 the
// reference standard), each with its own port, address and speed, the 1250 ms cycle that
// connects them, reads and compares their measurements, and the manual commands to the
// device under test with their log entries.
//
// The program's shared link has a single port, so that once both devices were connected
// every exchange would go out on the port opened last. Each link here keeps its own
// carrier instead, and an exchange of one link never reaches the other device; the
// program's link port still gives both the stop request, the monotonic clock and the
// USB-HID bridge backend.
#include "Calibracao.h"
#include "PortaDispositivo.h"
#include "PortasSeriais.h"
#include "Transporte.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class Dialogos;
class Relogio;

namespace Programacao {

// The roles of the calibrator's two devices, in link order: "Teste|Padrão".
constexpr int kTxtPapeisCalibrador = 21653;

// Port number of the USB-HID bridge in the port lists ("USBs485").
using ::kPortaPonteUsb;

// One calibrator link: the exchange with a device on a ModBus engine of its own, on its
// serial port or USB-HID bridge; the device's identification and clock are those of the
// maker's family. The stop request and the monotonic clock are those of the program's
// link, and its bridges open on that link's bridge backend.
class EnlaceCalibrador : public TrocaDispositivo
{
public:
    EnlaceCalibrador(TrocaDispositivo& link, PonteDoLink& ponte);
    ~EnlaceCalibrador() override;
    EnlaceCalibrador(const EnlaceCalibrador&) = delete;
    EnlaceCalibrador& operator=(const EnlaceCalibrador&) = delete;

    int porta = 0;       // port number, 0: none chosen (the link is not tried)
    int velocidade = 4;  // speed code 1 to 8 (list index + 1)
    int endereco = 1;

    bool aberto() const;
    // A port the collector service holds is not opened: portaDoServico() then names it
    // until the next opening.
    bool abre(const QString& nomePorta);
    QString portaDoServico() const { return servico_; }
    // The bridge of this serial string, on the program link's bridge backend, at this
    // link's speed.
    bool abrePonte(const QString& serialPonte);
    // Serial string of the bridge this link holds open (empty: none).
    QString ponteAberta() const;
    void fecha();
    // One exchange; waits for the length the answer announces. An exception answer is
    // Excecao, whichever form the device uses.
    RespostaModBus comando(int funcao, long inicio, long quantidade, const QList<long>& valores = {});
    QString nomeAberto() const;

    RespostaModBus troca(const PedidoModBus& p, bool sensivel) override;
    int enderecoDispositivo() const override { return endereco; }
    void defineEndereco(int e) override { endereco = e; }
    bool parar() const override;
    void defineParar(bool v) override;
    qint64 monotonicoMs() const override;
    // Lets other handlers run (a click of "&Fechar"), and a pause that ends on the stop
    // request.
    void bombeia() override;
    void pausa(std::chrono::milliseconds duracao) override;

    // The family's identification, in one request (the engine makes its own tries): keeps
    // what the device reported in ref, serie and versao when it is plain text.
    IdentidadeDispositivo::Identificacao identifica();
    // The clock, its text left in relogioLido; nullopt when the read failed.
    std::optional<QDateTime> leRelogio();
    // Sets the clock to agora(), field by field, and reads it back into relogioLido: false
    // when a write failed or the clock did not come back.
    bool acertaRelogio();

    // Identification found at connection.
    QString ref, serie, versao;
    bool identificado = false;
    EscalaCalibracao escala;
    bool trifasico = true;
    QString relogioLido;
    std::function<QDateTime()> agora;
    // Frames sent and valid answers, as its engine counts them: both start again at 0
    // when the sent count passes 9990, as the program's link counts them.
    long contTx() const { return motor_.contTx(); }
    long contRx() const { return motor_.contRx(); }
    void defineContadores(long tx, long rx) { motor_.defineContadores(tx, rx); }

private:
    Transporte* atual() const;

    TrocaDispositivo& link_;
    PonteDoLink& ponteLink_;
    std::unique_ptr<TransporteSerial> serial_;
    std::shared_ptr<BackendHid> backend_;
    long hidHandle_ = 0;
    QString ponte_;
    QString servico_;
    std::unique_ptr<TransporteHid> hid_;
    MotorModBus motor_;
};

struct ComparacaoFase {
    double difTensao = 0, difCorrente = 0, difKw = 0;
    float perceTensao = 0, perceCorrente = 0, perceKw = 0;
    QString r1, r2, r3;  // flags; r3 only on phase R
    bool valida = true;  // false: a phase the device under test does not measure
};

// What the window's fields say: each link's port, speed and address, the manual panel's
// fields (TxBox(0) to TxBox(5), OptCmd) and the standard's divisor ("A / 2", "A / 10").
struct AjustesCalibrador {
    struct Enlace {
        int porta = 0;       // port number, 0: none chosen
        int velocidade = 4;  // speed code 1 to 8
        int endereco = 1;
    };
    std::array<Enlace, 2> enlaces;
    long leituraInicio = 0, leituraQtd = 0;
    long escritaEndereco = 0, valor1 = 0, valor2 = 0;
    long bitEndereco = 0;
    bool bitFF00 = false;
    int divisorPadrao = 1;
};

class CicloCalibrador
{
public:
    enum Comando {
        Nenhum = -1,
        LeBits = 0,
        LeParametros = 1,
        LeVariaveis = 2,
        EscreveRegistro = 10,
        EscreveRegistros = 11,
        ExecutaBit = 20,
        DefineSerie = 21,
        Acionamento = 30,
    };
    enum class Lampada { Neutra, Vermelha, Amarela, Verde };
    static constexpr int kIntervaloMs = 1250;

    // link: the program's link (the stop request, the monotonic clock), ponte: its bridge
    // backend; both calibrator links exchange on their own carriers. "Now" comes from
    // relogio, messages go through dialogos; nomePorta gives a port number's name.
    CicloCalibrador(TrocaDispositivo& link, PonteDoLink& ponte, Relogio& relogio, Dialogos& dialogos,
                    QSqlDatabase db, std::function<QString(int)> nomePorta);

    // 0 the device under test, 1 the reference standard.
    std::array<EnlaceCalibrador, 2> enlace;

    // The command pending (Nenhum: none).
    int iComando() const { return iComando_; }
    Lampada lampada() const { return lampada_; }

    // The window's fields as they stand, taken by the next connection, reading and command.
    void defineAjustes(const AjustesCalibrador& a);
    // Where the on-screen log lines go (none: not shown).
    void defineLog(std::function<void(const QString&)> f) { aoLog_ = std::move(f); }

    // Buttons: a command while none is pending; bank and alarm requests while the
    // communication is on.
    bool pedeComando(int comando);
    void pedeBanco(int banco, bool liga);
    void pedeAlarme(bool liga);
    // "Set Serial": asks the device under test's new serial. Nothing when no command can
    // be given now or the operator gave no answer; otherwise whether the answer was taken.
    std::optional<bool> pedeSerie();
    // The set-serial answer: true when accepted (the command is then pending).
    bool aceitaSerie(const QString& resposta);
    // A link's port was chosen: both links connect again; a new port for the device
    // under test drops a pending command.
    void trocaPorta(int link);
    // The standard's link on or off; both links connect again.
    void definePadrao(bool ativo);
    // The communication switch: off, no exchange is made and the lamp goes out at once.
    void defineComunicacao(bool ativa);
    // "&Fechar": an exchange under way ends at its next look at the stop request, and the
    // tick closes the links.
    void pedeFechar();
    // A link setting changed (address, model, the "connect" button): the next tick
    // connects both links again.
    void pedeReconectar() { bReconectar = true; }
    bool reconexaoPedida() const { return bReconectar; }
    // The device under test answered the last connection.
    bool conectado() const { return bConectado; }
    bool padraoAtivo() const { return bPadraoAtivo; }

    // One tick: connects, reads and compares, or runs the pending command. Returns the
    // interval to the next tick, -1 once the links are closed and the window is to close.
    int tick();

    // The frame counters of the device under test (the standard's exchanges are not
    // counted) and the "clear" button beside them.
    long nContTx() const { return enlace[0].contTx(); }
    long nContRx() const { return enlace[0].contRx(); }
    void zeraContadores();
    // Set at the first connection: from then on the window shows the counters.
    bool contadoresLigados = false;

    // Per connection: both links identified and scaled.
    void IniciaCalibrador();
    void IdentificaEquipCalib(int link);
    // Clock of the device under test after it identified: asks to set it when it is no
    // valid time or more than 100 s away from the computer's.
    void ConfereRelogio();
    QString relogioEquipamento;  // the clock panel
    // The status panel: why the last manual command failed; empty once one went well.
    QString falhaComando;
    // One reading of a link: nullopt when the answer was no measurement (the rows blank).
    std::optional<std::array<FaseCalibracao, 3>> medicoes[2];
    std::optional<std::array<ComparacaoFase, 3>> comparacao;
    void LeMedicoes(int link);
    void ComparaMedicoes();
    void RegistraOperacao(const QString& etiqueta, int funcao, long endereco, const QByteArray& resposta,
                          const QList<quint16>& valores);

    QString lbIdentifica[2];

protected:
    // Set only by a connection; a scenario may start from a connected calibrator.
    bool bConectado = false;

private:
    int iComando_ = Nenhum;
    // For Acionamento: the alarm (1 on, 2 off) and the bank (1 to 16) with its action
    // (1 on, 2 off).
    int iAlarme_ = 0;
    int iAcaoBanco_ = 0;
    int iBanco_ = 0;
    qint32 iNovoSerial_ = 0;
    Lampada lampada_ = Lampada::Neutra;

    // The manual panel's fields (TxBox(0) to TxBox(5), OptCmd).
    long leituraInicio_ = 0, leituraQtd_ = 0;
    long escritaEndereco_ = 0, valor1_ = 0, valor2_ = 0;
    long bitEndereco_ = 0;
    bool bitFF00_ = false;
    int divisorPadrao_ = 1;  // "A / 2" or "A / 10" of the standard
    // On-screen log lines.
    std::function<void(const QString&)> aoLog_;

    bool bFechar = false;
    bool bReconectar = false;
    bool bComunicacaoAtiva = true;
    bool bPadraoAtivo = false;

    void passo();
    void executaComando();
    bool conecta(int link);
    bool identifica(EnlaceCalibrador& e);

    TrocaDispositivo& link_;
    PonteDoLink& ponte_;
    Relogio& relogio_;
    Dialogos& dlg_;
    QSqlDatabase db_;
    std::function<QString(int)> nomePorta_;
};

}  // namespace Programacao
