#pragma once
// The polling cycle of the on-line window as a plain state machine. The window hands over
// the user's settings and makes its requests through methods, arms a single-shot timer
// with the interval tick() returns and renders what the cycle keeps; every device exchange
// goes through the device port, "now" comes from the clock and questions go to the dialogs
// the window passes in.
#include "Demanda.h"
#include "MostraGrand.h"
#include "PortaDispositivo.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class Dialogos;
class Relogio;

namespace OnLine {

struct Instantaneo;

// The EQUIP row of the selected equipment and its model's DET_EQUIP row.
struct DadosEquip {
    int codigo = 0;
    QString ref, serie;
    QString meio = QStringLiteral("S");
    int ender = 1;
    int intervalo = 0, integra = 0;
    int demPonta = 0, demForaPonta = 0;
    QString descEd1, descEd2;
    int taxa = 0;
    QString ip;
    int porta = 0;
    bool x3 = false;
    QString localizacao;
    // DET_EQUIP
    int tipoEquip = 0;
    int veloc = 0;
    int saidas = 0;
    int chTM = 0, chCM = 0;
    bool chTMO = false, chCMO = false;
    bool relogio = false;
    int fase = 3;
    bool portatil = false;
    bool consumos = false, demanda = false, faltaKvar = false, excKvar = false;
    bool alarmesP = false;  // programmable alarm output
};

// Both rows by model and serial (bound values); nullopt when either row is missing.
std::optional<DadosEquip> CarregaDadosEquip(QSqlDatabase db, const QString& ref, const QString& serie);

// Probe texts and multipliers of the highest probe-table version not above the device's
// (versions compared as numbers).
struct Ponteiras {
    QStringList textos;
    QList<qint16> multiplicadores;
};
Ponteiras CarregaPonteirasOnLine(QSqlDatabase db, const QString& ref, const QString& versao);
// Occurrence descriptions indexed by code.
QStringList CarregaDescOcorrencias(QSqlDatabase db);

// The equipment as the link's selection (medium, address, family, speed, IP, port); the
// line speed of the EQUIP row overrides its model's.
SelecaoLink SelecaoDe(const DadosEquip& e);

using Harmonicas6 = std::array<std::array<float, 26>, 6>;

// Where due readings go (recording); each returns false when the write failed.
class GravadorOnLine {
public:
    virtual ~GravadorOnLine();
    virtual bool gravaMedidas(const QDateTime& instante, const Grandezas& g) = 0;
    virtual bool gravaCH(const QDateTime& instante, const Harmonicas6& harm, const std::array<bool, 6>& lidas) = 0;
    // A due reading as a whole (either part may be missing); by default its parts in turn.
    virtual bool gravaLeitura(const QDateTime& instante, const Grandezas* g, const Harmonicas6* harm,
                              const std::array<bool, 6>* lidas);
    virtual bool gravaMovED(const QDateTime& instante, const double valores[4]) = 0;
    // The live values of the equipment for readers outside the program (test mode only).
    virtual bool gravaComunicacao(const QDateTime& instante, const Grandezas& g);
    // Why the last write that returned false failed (the database's own text).
    virtual QString ultimoErro() const;
};

// What the user sets for the watched equipment. A (re)connection takes the equipment's own
// recording interval, integration and contracted demands from its row, and leaving the
// equipment stores them back.
struct AjustesOnLine {
    int Intervalo = 60;                         // seconds between recorded readings
    int Integra = 60;                           // demand integration, minutes
    std::array<int, 3> vgDemContrato{0, 1, 1};  // [1] peak, [2] off-peak, kW
    HorarioPonta horario = HorarioPonta::Define(QTime(18, 0), QTime(21, 0));
    int IntervaloPulsos = 60;                   // seconds between recorded digital-input readings
};

// What the cycle looks up and stores beside the device; any part may be missing (nothing
// looked up: empty lists; nothing stored).
struct BancoOnLine {
    std::function<Ponteiras(const QString& ref, const QString& versao)> carregaPonteiras;
    std::function<QStringList()> carregaDescOcorrencias;
    // Where the monthly monitor lives.
    std::function<void(MonitorMensal&)> carregaConsumo;
    std::function<void(const MonitorMensal&)> salvaConsumo;
    // When the watched equipment is left (another one, a reconnection): its interval,
    // integration and contracted demands are kept and its stored periods marked for
    // recalculation.
    std::function<void()> guardaEquip;
};

class CicloOnLine {
public:
    using Carregador = std::function<std::optional<DadosEquip>(const QString& ref, const QString& serie)>;
    CicloOnLine(PortaDispositivo& porta, SelecaoDoLink& selecao, Relogio& relogio, Dialogos& dialogos,
                Carregador carrega, JanelaLink* painel = nullptr, BancoOnLine banco = {});

    // The user's settings, taken by the reads and decodings that follow.
    void defineAjustes(const AjustesOnLine& a) { ajustes_ = a; }
    const AjustesOnLine& ajustes() const { return ajustes_; }
    // Where due readings go (none: not recorded). In test mode every decoded frame also
    // goes to its live-values row.
    void defineGravador(GravadorOnLine* g) { gravador_ = g; }
    // Where the communication log's lines go (none: not logged).
    void defineRegistro(std::function<void(const QString&)> r) { registraLog_ = std::move(r); }
    void registraLog(const QString& texto) const
    {
        if (registraLog_)
            registraLog_(texto);
    }
    void defineModoTeste(bool ligado) { modoTeste_ = ligado; }

    // Selecting an equipment (the entry of the list: serial, then model).
    void seleciona(const QString& serie, const QString& ref);
    // The communication switch: on, the next tick connects again; off, ticks make no
    // exchange. The cycle turns it off itself when the device cannot be talked to.
    void pedeComunicacao(bool ligada);
    bool comunicacao() const { return ckComm_; }
    // The demand monitor: an alarm when the integrated demand passes the contract.
    void pedeMonitor(bool ligado) { ckMonitor_ = ligado; }
    // The page shown (1..7): the reads each page needs.
    void pedePagina(int pagina) { PaginaAtiva_ = pagina; }
    int PaginaAtiva() const { return PaginaAtiva_; }
    // The button handlers: each asks before queuing its command.
    bool pedeAlarme();
    bool pedeBanco(int i);
    bool pedeApagaOco();
    bool pedeApagaManut();
    // Recording switched on: due readings are counted from now (one already on goes on).
    void ligaGravacao();
    void desligaGravacao() { bGravar = false; }
    bool gravando() const { return bGravar; }
    // Pulse counts recorded every IntervaloPulsos seconds from now (until another
    // equipment); one already on goes on.
    void ligaGravacaoPulsos();
    void desligaGravacaoPulsos() { bGravarPulsos = false; }
    bool gravandoPulsos() const { return bGravarPulsos; }
    // The link is dropped and the selected equipment set up again on the next tick.
    void pedeReconectar() { bReconectar = true; }
    bool reconexaoPedida() const { return bReconectar; }
    void fecha();
    bool fechamentoPedido() const { return bFechar; }
    // A snapshot file's waves, harmonics, outputs, occurrences and bank counters stand in
    // for the device's readings.
    void mostraInstantaneo(const Instantaneo& s);
    // The watched equipment keeps its settings and month figures (when one is watched).
    void guardaEquipamento();

    // One tick. Returns the next interval in ms, or -1 when the window must close.
    int tick();
    // Where status texts go (may be none).
    JanelaLink* painel() const { return painel_; }

    // State the window renders.
    const DadosEquip& equip() const { return equip_; }
    bool temEquip() const { return temEquip_; }
    int TN() const { return TN_; }
    double RelacaoTP() const { return RelacaoTP_; }
    QChar Ligacao() const { return Ligacao_; }
    int PontosTensao() const { return PontosTensao_; }
    int PontosCorrente() const { return PontosCorrente_; }
    const QStringList& DescOcorrencia() const { return DescOcorrencia_; }
    // The last decoded frame.
    const Grandezas& grandezas() const { return grandezas_; }
    const IntegradorDemanda& demanda() const { return demanda_; }
    const MonitorMensal& monitor() const { return monitor_; }
    // The tariff and the month's goals as the user typed them; stored with the next save.
    void defineTarifaEMetas(double tarifa, qint32 metaPonta, qint32 metaForaPonta)
    {
        monitor_.tarifaConsumo = tarifa;
        monitor_.metaPonta = metaPonta;
        monitor_.metaForaPonta = metaForaPonta;
    }
    // The first day of the billing month (1..31) as the user picks it: the projection
    // follows at once, the database with the next save.
    void defineDiaInicialMes(int dia);
    // The "Medidas X 3" box: a device that is not three-phase shows its quantities times
    // three; the choice is the equipment's. False (nothing changed) while a reconnection is
    // pending or for a model without the factor.
    bool defineX3(bool ligado);
    bool fatorX3Possivel() const { return temEquip_ && equip_.fase != 3 && !bSemFatorX3; }
    bool alarmeDemanda() const { return bAlarmeDemanda; }
    // The peak post of the last decoded frame.
    bool ponta() const { return ponta_; }
    // Moves on with every set-up of an equipment: its readings start empty.
    unsigned preparacoes() const { return preparacoes_; }
    // The device measures the energy it supplies.
    bool bidirecional() const { return bBidirecional; }
    // The device has a programmable alarm output the alarm button may command.
    bool alarmeComandavel() const;
    // When the device's occurrences and bank counters were last read (null: never).
    const QDateTime& leituraOcorrencias() const { return leituraOco_; }
    const QDateTime& leituraManutencao() const { return leituraManut_; }
    const std::array<double, 7>& ValorEficaz() const { return ValorEficaz_; }  // 1..6
    const Harmonicas6& harmonicas() const { return harmonicas_; }             // waves 1..6 as 0..5
    const std::array<bool, 6>& ondasLidas() const { return ondasLidas_; }
    // Samples of the last read.
    const std::array<std::vector<double>, 6>& ondas() const { return ondas_; }
    // Moves on with every wave read, so a view draws each once.
    unsigned leiturasOnda() const { return leiturasOnda_; }
    const QString& botAlarmeTag() const { return botAlarmeTag_; }
    const std::array<QString, 17>& botSDTag() const { return botSDTag_; }
    // Which bank buttons command a bank (1..16).
    const std::array<bool, 17>& botSDEnabled() const { return botSDEnabled_; }
    int NumBancos() const { return NumBancos_; }
    const QList<qint64>& AcionamentosBanco() const { return AcionamentosBanco_; }
    const QList<qint64>& TempoBanco() const { return TempoBanco_; }
    const QStringList& CodOcorrencia() const { return CodOcorrencia_; }
    const std::array<double, 4>& pulsos() const { return pulsos_; }
    const std::array<bool, 4>& pulsosErro() const { return pulsosErro_; }
    double fornecidoAtiva() const { return fornecidoAtiva_; }
    double fornecidoReativa() const { return fornecidoReativa_; }

private:
    // Requests, taken by the tick when it reaches them.
    bool bFechar = false;
    bool bReconectar = false;
    bool bCmdAlarme = false;
    bool bCmdBanco = false;
    std::array<bool, 17> PedidoBanco_{};  // 1..16
    bool bApagaOco = false, bApagaManut = false;
    bool bGravar = false;
    bool bGravarPulsos = false;
    bool ckComm_ = false;
    bool ckMonitor_ = false;
    int PaginaAtiva_ = 1;
    // This tick records a due reading.
    bool bRegistrar = false;
    // What the equipment has, from its model and serial.
    bool bTemSaidas = false, bIntegrador = false, bSemFatorX3 = false, bTPPrimSec = false;
    bool bBidirecional = false, bEntradasDigitais = false;
    bool bAlarmeDemanda = false;

    enum class Passo { Segue, Fim };
    void status(int texto, const QString& extra = {});
    void mostraStatus(const QString& texto);
    RespostaModBus troca(int funcao, long inicio, long quantidade, const QList<long>& valores = {});
    static bool valida(const RespostaModBus& r) { return !r.falhou() && !r.dados.isEmpty(); }
    // One read: the request, the message loop (bombear), the stop test, and for a failed
    // or empty answer the link failure shown.
    enum class Lido { Ok, Falhou, Parado };
    Lido le(RespostaModBus& r, int funcao, long inicio, long quantidade, bool bombear = true);
    bool configuraEquip();     // the set-up on (re)connection; false ends the tick
    Passo parametros();
    Passo comandoAlarme(bool& estadoDevido);
    Passo comandosBanco();
    Passo estadoAlarme();
    Passo quadro(bool primeiro);
    Passo consumoFornecido();
    Passo apaga();
    Passo entradasDigitais();
    Passo bancos7800();
    Passo bancos();
    Passo ondasERms();
    Passo leOcorrencias();
    Passo leManutencao();
    void relogio();
    void decodifica(const QByteArray& f);
    Passo mostraPulsos(const QByteArray& r);
    void mostraConsumoFornecido(const QByteArray& r);
    void defineTagBanco(int i, bool ligado);
    Passo registraLeitura();
    // A write of the readings that does not go in goes to the error report: Retry writes
    // again, Ignore goes on, Abort ends the tick.
    Passo grava(const std::function<bool()>& escrita);
    bool medidasDevidas_ = false, chDevido_ = false;
    ConfigGrand configGrand() const;

    PortaDispositivo& porta_;
    SelecaoDoLink& selecao_;
    Relogio& relogio_;
    Dialogos& dialogos_;
    Carregador carrega_;
    JanelaLink* painel_;
    BancoOnLine banco_;
    AjustesOnLine ajustes_;
    GravadorOnLine* gravador_ = nullptr;
    std::function<void(const QString&)> registraLog_;
    bool modoTeste_ = false;
    QString refSel_, serieSel_;
    FlagsEscala flags_;

    int Contador_ = 0;
    QString Versao_;
    QString RefAtual_, SerieAtual_;
    QDateTime UltimoRegistro_, UltimoRegPulsos_;
    int intervaloProximo_ = 1400;
    DadosEquip equip_;
    bool temEquip_ = false;
    int TN_ = 0;
    int CorrentePonteira_ = 0;
    double RelacaoTP_ = 1;
    double FPReferencia_ = 1;
    QChar Ligacao_ = QLatin1Char(' ');
    int PontosTensao_ = 1, PontosCorrente_ = 1;
    Ponteiras ponteiras_;
    QStringList DescOcorrencia_;
    Grandezas grandezas_;
    bool temGrandezas_ = false;
    IntegradorDemanda demanda_;
    MonitorMensal monitor_;
    bool ponta_ = false;
    std::array<double, 7> ValorEficaz_{};
    Harmonicas6 harmonicas_{};
    std::array<bool, 6> ondasLidas_{};
    std::array<std::vector<double>, 6> ondas_;
    unsigned leiturasOnda_ = 0;
    QString botAlarmeTag_ = QStringLiteral("0");
    std::array<QString, 17> botSDTag_;
    std::array<bool, 17> botSDEnabled_{};
    int NumBancos_ = 0;
    QList<qint64> AcionamentosBanco_, TempoBanco_;
    QStringList CodOcorrencia_;
    std::array<double, 4> pulsos_{};
    std::array<bool, 4> pulsosErro_{};
    double fornecidoAtiva_ = 0, fornecidoReativa_ = 0;
    unsigned preparacoes_ = 0;
    QDateTime leituraOco_, leituraManut_;
    // What the last equipment showed goes with it.
    void esqueceLeituras();
};

}  // namespace OnLine
