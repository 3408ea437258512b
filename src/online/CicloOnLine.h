#pragma once
// The polling cycle of the on-line window as a plain state machine. The window sets
// requests, arms a single-shot timer with the interval tick() returns and renders what
// the cycle keeps; every device exchange goes through the device port, "now" comes from
// the clock and questions go to the dialogs the window passes in.
#include "Demanda.h"
#include "MostraGrand.h"
#include "PortaDispositivo.h"
#include "modComm.h"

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
};

class CicloOnLine {
public:
    using Carregador = std::function<std::optional<DadosEquip>(const QString& ref, const QString& serie)>;
    CicloOnLine(PortaDoLink& porta, Relogio& relogio, Dialogos& dialogos, Carregador carrega,
                JanelaLink* painel = nullptr);

    // Switches the window sets.
    std::array<bool, 17> PedidoBanco{};  // 1..16
    bool ckComm = false;
    bool ckMonitor = false;
    int IntervaloPulsos = 60;
    int PaginaAtiva = 1;
    std::array<int, 3> vgDemContrato{0, 1, 1};
    HorarioPonta horario = HorarioPonta::Define(QTime(18, 0), QTime(21, 0));

    // Selecting an equipment (the entry of the list: serial, then model).
    void seleciona(const QString& serie, const QString& ref);
    // The button handlers: each asks before queuing its command.
    bool pedeAlarme();
    bool pedeBanco(int i);
    bool pedeApagaOco();
    bool pedeApagaManut();
    // Recording switched on: due readings are counted from now (one already on goes on).
    void ligaGravacao();
    void desligaGravacao() { bGravar = false; }
    bool gravando() const { return bGravar; }
    // Pulse counts recorded every IntervaloPulsos seconds (until another equipment).
    void ligaGravacaoPulsos() { bGravarPulsos = true; }
    // The link is dropped and the selected equipment set up again on the next tick.
    void pedeReconectar() { bReconectar = true; }
    bool reconexaoPedida() const { return bReconectar; }
    void fecha();
    bool fechamentoPedido() const { return bFechar; }
    // Commands asked for and not yet taken by the device.
    bool alarmePendente() const { return bCmdAlarme; }
    bool bancoPendente() const { return bCmdBanco; }

    // One tick. Returns the next interval in ms, or -1 when the window must close.
    int tick();
    // Where status texts go (may be none).
    JanelaLink* painel() const { return painel_; }

    // State the window renders.
    int Contador = 0;
    QString Versao;
    QString RefAtual, SerieAtual;
    int Intervalo = 60, Integra = 60;
    QDateTime UltimoRegistro, UltimoRegPulsos;
    int intervaloProximo = 1400;
    DadosEquip equip;
    bool temEquip = false;
    int TN = 0;
    int CorrentePonteira = 0;
    double RelacaoTP = 1;
    double FPReferencia = 1;
    QChar Ligacao = QLatin1Char(' ');
    int PontosTensao = 1, PontosCorrente = 1;
    Ponteiras ponteiras;
    QStringList DescOcorrencia;
    Grandezas grandezas;            // the last decoded frame
    bool temGrandezas = false;
    IntegradorDemanda demanda;
    MonitorMensal monitor;
    bool alarmeDemanda() const { return bAlarmeDemanda; }
    bool ponta = false;
    std::array<double, 7> ValorEficaz{};                     // 1..6
    std::array<std::array<float, 26>, 6> harmonicas{};       // waves 1..6 as 0..5
    std::array<bool, 6> ondasLidas{};
    std::array<std::vector<double>, 6> ondas;                // samples of the last read
    unsigned leiturasOnda = 0;  // moves on with every wave read, so a view draws each once
    QString botAlarmeTag = QStringLiteral("0");
    std::array<QString, 17> botSDTag;
    std::array<bool, 17> botSDEnabled{};
    int NumBancos = 0;
    QList<qint64> AcionamentosBanco, TempoBanco;
    QStringList CodOcorrencia;
    double pulsos[4] = {};
    bool pulsosErro[4] = {};
    double fornecidoAtiva = 0, fornecidoReativa = 0;
    QString dataHoraEquip;
    QString ultimoErroComando;

    // Database look-ups (none: empty lists).
    std::function<Ponteiras(const QString& ref, const QString& versao)> carregaPonteiras;
    std::function<QStringList()> carregaDescOcorrencias;
    // Where the monthly monitor lives (none: not stored).
    std::function<void(MonitorMensal&)> carregaConsumo;
    std::function<void(const MonitorMensal&)> salvaConsumo;
    // When the watched equipment is left (another one, a reconnection): its interval,
    // integration and contracted demands are kept and its stored periods marked for
    // recalculation (none: not stored).
    std::function<void()> guardaEquip;
    // Test mode: every decoded frame also goes to the gravador's live-values row.
    bool modoTeste = false;
    GravadorOnLine* gravador = nullptr;
    int falhasGravacao = 0;

    // The exchanges the last tick made, in order ("F3 1x2", ...): for tests and benches.
    QStringList registro;
    bool registrar = false;

private:
    // Requests, taken by the tick when it reaches them.
    bool bFechar = false;
    bool bReconectar = false;
    bool bCmdAlarme = false;
    bool bCmdBanco = false;
    bool bApagaOco = false, bApagaManut = false;
    bool bGravar = false;
    bool bGravarPulsos = false;
    // This tick records a due reading.
    bool bRegistrar = false;
    // What the equipment has, from its model and serial.
    bool bTemSaidas = false, bIntegrador = false, bSemFatorX3 = false, bTPPrimSec = false;
    bool bBidirecional = false, bEntradasDigitais = false;
    bool bAlarmeDemanda = false;

    enum class Passo { Segue, Fim };
    void status(int texto, const QString& extra = {});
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
    void mostraPulsos(const QByteArray& r);
    void mostraConsumoFornecido(const QByteArray& r);
    void defineTagBanco(int i, bool ligado);
    void registraLeitura();
    bool medidasDevidas_ = false, chDevido_ = false;
    ConfigGrand configGrand() const;

    PortaDoLink& porta_;
    Relogio& relogio_;
    Dialogos& dialogos_;
    Carregador carrega_;
    JanelaLink* painel_;
    QString refSel_, serieSel_;
    FlagsEscala flags_;
};

}  // namespace OnLine
