/*
 * Polls one selected metering device over Modbus, step by step in tick(), and hands each due
 * reading to the recorder. The user's requests only leave flags behind; tick() consumes them
 * between exchanges, so commands and reads do not overlap. Selecting a device makes the next tick
 * run configuraEquip, identify the device and read its parametros, because the ratios and firmware
 * version found there scale everything decoded later. Each step returns Passo::Segue to go on or
 * Passo::Fim to end the tick, and a stop asked of the port is tested after exchanges so that
 * closing or reselecting takes effect quickly. The decoded frame, the waves and the bank tags stay
 * in the object between ticks.
 */
#include "CicloOnLine.h"

#include "Conversoes.h"
#include "Dialogos.h"
#include "Familias.h"
#include "Equipamento.h"
#include "Harmonicas.h"
#include "Instantaneo.h"
#include "ModelosEquipamento.h"
#include "Quadros.h"
#include "Relogio.h"
#include "Textos.h"
#include "TrataErro.h"

#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <cmath>

namespace OnLine {

GravadorOnLine::~GravadorOnLine() = default;

bool GravadorOnLine::gravaComunicacao(const QDateTime&, const Grandezas&) { return true; }

QString GravadorOnLine::ultimoErro() const { return {}; }

// A null g means no measurements are due; the harmonics need both harm and lidas, and are skipped
// if either is null. With nothing to write the result is true.
bool GravadorOnLine::gravaLeitura(const QDateTime& instante, const Grandezas* g, const Harmonicas6* harm,
                                  const std::array<bool, 6>* lidas)
{
    // The write stands to the left of && ok, so the harmonics are still attempted after the
    // measurements failed; the result is true only if both went in.
    bool ok = true;
    if (g)
        ok = gravaMedidas(instante, *g) && ok;
    if (harm && lidas)
        ok = gravaCH(instante, *harm, *lidas) && ok;
    return ok;
}

// ---------------------------------------------------------------------------------------
// The cycle

CicloOnLine::CicloOnLine(PortaDispositivo& porta, SelecaoDoLink& selecao, Relogio& relogio, Dialogos& dialogos,
                         Carregador carrega, JanelaLink* painel, BancoOnLine banco)
    : porta_(porta), selecao_(selecao), relogio_(relogio), dialogos_(dialogos), carrega_(std::move(carrega)),
      painel_(painel), banco_(std::move(banco))
{
    // Tags are the texts "0" and "1". Banks are numbered from 1 to 16 and index the array
    // directly, which leaves element 0 unused.
    botSDTag_.fill(QStringLiteral("0"));
}

namespace {
constexpr int kTxtSemComunicacao = 1490;  // "Não foi possível comunicar com equipamento."
constexpr int kTxtTituloAtencao = 330;    // "Atenção"
}

void CicloOnLine::status(int texto, const QString& extra) { mostraStatus(TextoRes(texto) + extra); }

void CicloOnLine::mostraStatus(const QString& texto)
{
    // The panel is optional: without one the cycle runs the same and its status texts are dropped.
    if (painel_)
        painel_->DefinePainel(PainelLink::Stat, texto);
}

RespostaModBus CicloOnLine::troca(int funcao, long inicio, long quantidade, const QList<long>& valores)
{
    // After a stop request nothing more is sent and an empty answer comes back. Callers therefore
    // test parar() before they judge the answer, or a stop would be shown as a communication
    // failure.
    if (porta_.parar())
        return {};
    return porta_.troca(PedidoModBus{porta_.enderecoDispositivo(), funcao, inicio, quantidade, valores}, false);
}

// One exchange with its three outcomes: Parado ends the tick, Falhou has already been shown on the
// port and leaves r unusable, Ok leaves checked data in r. With bombear, pending events run before
// the stop test, so a stop they request is seen here.
CicloOnLine::Lido CicloOnLine::le(RespostaModBus& r, int funcao, long inicio, long quantidade, bool bombear)
{
    r = troca(funcao, inicio, quantidade);
    if (bombear)
        porta_.bombeia();
    if (porta_.parar())
        return Lido::Parado;
    if (!valida(r)) {
        porta_.mostraFalha();
        return Lido::Falhou;
    }
    return Lido::Ok;
}

void CicloOnLine::seleciona(const QString& serie, const QString& ref)
{
    // The choice is only noted here. configuraEquip loads it on the next tick, since an exchange
    // with the previous device may still be under way.
    serieSel_ = serie.trimmed();
    refSel_ = ref.trimmed();
    bReconectar = true;
    // Cuts short the running step; configuraEquip lifts the stop again when it starts on the new
    // choice.
    porta_.defineParar(true);
}

bool CicloOnLine::alarmeComandavel() const
{
    return temEquip_ && equip_.alarmesP && !Modelos::Exato(equip_.ref).bancosSemComando();
}

bool CicloOnLine::pedeAlarme()
{
    if (!alarmeComandavel())
        return false;
    if (dialogos_.perguntaSimNao(TextoRes(20703), TextoRes(330), Dialogos::Sim, Dialogos::Nao) != Dialogos::Sim)
        return false;
    bCmdAlarme = true;
    return true;
}

bool CicloOnLine::pedeBanco(int i)
{
    // The range is tested before the array is indexed, and a bank whose button is disabled cannot
    // be requested.
    if (i < 1 || i > 16 || !botSDEnabled_[size_t(i)])
        return false;
    if (dialogos_.perguntaSimNao(TextoRes(20703), TextoRes(330), Dialogos::Sim, Dialogos::Nao) != Dialogos::Sim)
        return false;
    // tick() looks only at bCmdBanco, and comandosBanco then looks for the banks marked in
    // PedidoBanco_, so both must be set together.
    PedidoBanco_[size_t(i)] = true;
    bCmdBanco = true;
    return true;
}

bool CicloOnLine::pedeApagaOco()
{
    if (dialogos_.perguntaSimNao(TextoRes(4800), TextoRes(330), Dialogos::Sim, Dialogos::Nao) != Dialogos::Sim)
        return false;
    bApagaOco = true;
    return true;
}

bool CicloOnLine::pedeApagaManut()
{
    if (dialogos_.perguntaSimNao(TextoRes(4790), TextoRes(330), Dialogos::Sim, Dialogos::Nao) != Dialogos::Sim)
        return false;
    bApagaManut = true;
    return true;
}

void CicloOnLine::ligaGravacao()
{
    // The reference time restarts only when recording was off. Calling this while already
    // recording keeps the current boundaries; otherwise each call would put off the next record.
    if (!bGravar)
        UltimoRegistro_ = relogio_.agora();
    bGravar = true;
}

void CicloOnLine::ligaGravacaoPulsos()
{
    if (!bGravarPulsos)
        UltimoRegPulsos_ = relogio_.agora();
    bGravarPulsos = true;
}

void CicloOnLine::pedeComunicacao(bool ligada)
{
    ckComm_ = ligada;
    // Switching on goes through a full reconnection because parametros runs only in the tick that
    // reconnects. Switching off keeps the equipment loaded and lets tick() return early.
    if (ligada)
        bReconectar = true;
}

void CicloOnLine::mostraInstantaneo(const Instantaneo& s)
{
    for (size_t i = 0; i < 6; ++i) {
        ondas_[i].assign(s.ondas[i].begin(), s.ondas[i].end());
        // An empty wave in the snapshot counts as not read.
        ondasLidas_[i] = !s.ondas[i].isEmpty();
        for (size_t j = 0; j < 26; ++j)
            harmonicas_[i][j] = float(s.harmonicas[i][j]);
    }
    // A snapshot draws the samples it holds, whatever the catalogue of this workstation says.
    for (size_t i = 0; i < 6; ++i) {
        int& pontos = i < 3 ? PontosTensao_ : PontosCorrente_;
        // The count restarts at the first phase of each group, so it ends as the longest of the
        // three waves and at least 1. Voltage waves of 64, 0 and 128 samples give PontosTensao_ =
        // 128.
        if (i % 3 == 0)
            pontos = 1;
        pontos = std::max(pontos, int(s.ondas[i].size()));
    }
    // Goes up whenever the held waves are replaced or cleared, so a changed value means a new set.
    ++leiturasOnda_;
    botAlarmeTag_ = s.botAlarme;
    botSDTag_ = s.botSD;
    CodOcorrencia_ = s.codigos;
    NumBancos_ = s.numBancos;
    AcionamentosBanco_ = s.aciona;
    TempoBanco_ = s.tempo;
    const QString formato = QStringLiteral("dd/MM/yyyy  HH:mm:ss");
    // The text must match the format exactly, two spaces included; anything else, an empty text
    // too, gives an invalid QDateTime.
    leituraOco_ = QDateTime::fromString(s.ocorreData, formato);
    leituraManut_ = QDateTime::fromString(s.bancosData, formato);
}

void CicloOnLine::esqueceLeituras()
{
    // Everything read from a device goes back to its start value, so that nothing of the previous
    // device appears under the next one. The equipment's own row and the recording settings are
    // not touched.
    grandezas_ = Grandezas();
    temGrandezas_ = false;
    ValorEficaz_.fill(0);
    harmonicas_ = Harmonicas6{};
    ondasLidas_.fill(false);
    for (std::vector<double>& o : ondas_)
        o.clear();
    ++leiturasOnda_;
    botAlarmeTag_ = QStringLiteral("0");
    botSDTag_.fill(QStringLiteral("0"));
    NumBancos_ = 0;
    AcionamentosBanco_.clear();
    TempoBanco_.clear();
    CodOcorrencia_.clear();
    leituraOco_ = leituraManut_ = QDateTime();
    pulsos_.fill(0);
    pulsosErro_.fill(false);
    fornecidoAtiva_ = fornecidoReativa_ = 0;
    ++preparacoes_;
}

void CicloOnLine::defineDiaInicialMes(int dia)
{
    monitor_.diaInicialMes = std::clamp(dia, 1, 31);
    monitor_.CalculaProjecao(relogio_.agora());
}

bool CicloOnLine::defineX3(bool ligado)
{
    // Refused while a reconnection is pending, because configuraEquip replaces equip_ as a whole
    // and the choice would be lost.
    if (bReconectar || !fatorX3Possivel())
        return false;
    equip_.x3 = ligado;
    return true;
}

void CicloOnLine::guardaEquipamento()
{
    // SerieAtual_ is empty after a failed identification, and then nothing is stored under a
    // device that was not confirmed. The two bank functions are optional.
    if (!temEquip_ || SerieAtual_.isEmpty())
        return;
    if (banco_.salvaConsumo)
        banco_.salvaConsumo(monitor_);
    if (banco_.guardaEquip)
        banco_.guardaEquip();
}

void CicloOnLine::fecha()
{
    // The flag makes tick() return -1, and the stop makes the step in progress give up at its next
    // test.
    bFechar = true;
    porta_.defineParar(true);
}

ConfigGrand CicloOnLine::configGrand() const
{
    ConfigGrand c;
    c.familia = equip_.tipoEquip;
    c.ref = RefAtual_;
    c.versao = Versao_;
    c.portatil = equip_.portatil;
    c.trifasico = equip_.fase == 3;
    c.correntePonteira = CorrentePonteira_;
    c.relacaoTP = RelacaoTP_;
    c.fpReferencia = FPReferencia_;
    // The factor 3 applies only to equipment that is not three-phase and not an integrator, and
    // only with x3 on: phase 1 with x3 gives 3, phase 3 gives 1 even with x3 set.
    c.fatorX3 = (equip_.fase == 3 || Modelos::Exato(RefAtual_).integrador()) ? 1 : (equip_.x3 ? 3 : 1);
    c.consumos = equip_.consumos;
    c.demanda = equip_.demanda;
    c.faltaKvar = equip_.faltaKvar;
    c.excKvar = equip_.excKvar;
    return c;
}

int CicloOnLine::tick()
{
    // Cleared first, so a tick that leaves early cannot hand its due marks to a later one.
    medidasDevidas_ = chDevido_ = false;
    if (Dialogos::encerramentoPedido())
        fecha();
    // Evaluated at each return, so a close requested in the middle of the tick still yields -1,
    // and an interval chosen further down is the one returned.
    const auto fim = [this] { return bFechar ? -1 : intervaloProximo_; };
    if (bFechar)
        return -1;
    bool primeiro = false;
    if (bReconectar) {
        if (!configuraEquip())
            return fim();
        primeiro = true;
    }
    if (SerieAtual_.isEmpty() || RefAtual_.isEmpty())
        return fim();
    if (!ckComm_) {
        // Zero makes the counter start over at 1, the value that triggers the identification.
        Contador_ = 0;
        return fim();
    }
    // Runs from 1 to 20 and round again: 1 identifies the device, multiples of 3 make the alarm
    // state due, 20 reads the clock.
    if (++Contador_ > 20)
        Contador_ = 1;
    porta_.bombeia();
    if (bFechar)
        return fim();
    bool estadoDevido = Contador_ % 3 == 0;

    // A backlog of intervals is recorded once, at the latest boundary not after now.
    const QDateTime agora = relogio_.agora();
    bRegistrar = false;
    if (bGravar && ajustes_.Intervalo > 0) {
        const qint64 passado = UltimoRegistro_.secsTo(agora);
        if (passado >= ajustes_.Intervalo) {
            // The integer division drops the unfinished interval. With Intervalo 60, a last record
            // at 10:00:00 and now 10:02:30, 150 s become 120 and the boundary moves to 10:02:00.
            // If the clock went back, passado is negative and nothing is due until it catches up.
            UltimoRegistro_ = UltimoRegistro_.addSecs(passado / ajustes_.Intervalo * ajustes_.Intervalo);
            bRegistrar = true;
        }
    }
    intervaloProximo_ = bRegistrar ? 800 : 1400;

    // Address 0 is the Modbus broadcast, which no device answers, so only the medium "A" may go on
    // with it.
    if (equip_.ender == 0 && equip_.meio != QLatin1String("A")) {
        porta_.mostraFalha();
        return fim();
    }
    // Repeated once per round of 20 ticks, so a different device on the same line is noticed.
    // configuraEquip zeroes the counter, which makes the first tick of a connection identify as
    // well.
    if (Contador_ == 1) {
        status(1515);
        const PortaDispositivo::Identificacao id = porta_.identifica();
        if (!id.ok || porta_.parar()) {
            // A stop requested by the user is not a device fault, so it raises no message.
            if (!porta_.parar()) {
                if (!id.respondeu) {
                    // Nothing answered: no device to name.
                    status(kTxtSemComunicacao);
                    dialogos_.pergunta(TextoRes(kTxtSemComunicacao), Dialogos::SoOk, Dialogos::Exclamacao,
                                       TextoRes(kTxtTituloAtencao));
                } else if (equip_.tipoEquip == 3) {
                    dialogos_.pergunta(TextoRes(1500), Dialogos::SoOk, Dialogos::Exclamacao, TextoRes(1505));
                } else {
                    dialogos_.pergunta(TextoOutroEquipamento(TextoRes, id.refRespondida.left(7),
                                                             id.serieRespondida.left(6)),
                                       Dialogos::SoOk, Dialogos::Exclamacao, TextoRes(1505));
                }
            }
            // With both texts empty the following ticks return at the test near the top, and the
            // message is not repeated until a reconnection is asked for.
            RefAtual_.clear();
            SerieAtual_.clear();
            ckComm_ = false;
            return fim();
        }
        // The version must be known before the current clamps are loaded and before the flags and
        // wave lengths are worked out from it.
        Versao_ = id.versao;
        if (banco_.carregaPonteiras)
            ponteiras_ = banco_.carregaPonteiras(RefAtual_, Versao_);
        status(1510);
    }
    // A message or a pumped event may have switched communication off meanwhile; the same test
    // returns between later steps for that reason.
    if (!ckComm_)
        return fim();
    flags_ = CalculaFlags(RefAtual_, Versao_, equip_.portatil);

    if (primeiro) {
        status(1775);
        UltimoRegPulsos_ = agora;
        Ligacao_ = QLatin1Char(' ');
        if (parametros() == Passo::Fim)
            return fim();
        status(4605);
    }
    // estadoDevido goes in by reference: an accepted command sets it, so the alarm state can be
    // read back in this same tick instead of waiting for the next multiple of 3.
    if (bCmdAlarme && comandoAlarme(estadoDevido) == Passo::Fim)
        return fim();
    if (bCmdBanco && comandosBanco() == Passo::Fim)
        return fim();
    if (!ckComm_)
        return fim();
    status(4655);
    if ((equip_.tipoEquip == 0 || equip_.tipoEquip == 3) && estadoDevido && (bRegistrar || PaginaAtiva_ == 1 || primeiro)
        && estadoAlarme() == Passo::Fim)
        return fim();
    // The frame comes before the waves and the recording, since both use the values it leaves in
    // grandezas_.
    if (!ckComm_ || quadro(primeiro) == Passo::Fim)
        return fim();
    if (!ckComm_ || apaga() == Passo::Fim)
        return fim();
    if (bEntradasDigitais && entradasDigitais() == Passo::Fim)
        return fim();
    if (PaginaAtiva_ == 1 && Modelos::Exato(RefAtual_).relesRL() && bancos7800() == Passo::Fim)
        return fim();
    if (PaginaAtiva_ == 1 && bTemSaidas && bancos() == Passo::Fim)
        return fim();
    // The waves take up to six long reads, so while page 1 is active they are left out unless a
    // record is due or the device has just been connected.
    if ((PaginaAtiva_ != 1 || bRegistrar || primeiro) && ondasERms() == Passo::Fim)
        return fim();
    if (equip_.tipoEquip == 0 && (bRegistrar || PaginaAtiva_ == 5 || primeiro) && leOcorrencias() == Passo::Fim)
        return fim();
    if (equip_.tipoEquip == 0 && (bRegistrar || PaginaAtiva_ == 6 || primeiro) && leManutencao() == Passo::Fim)
        return fim();
    // Comes after the reads so that the measurements and harmonics of one boundary go in together.
    if (registraLeitura() == Passo::Fim)
        return fim();
    if (!ckComm_)
        return fim();
    if (primeiro || Contador_ == 20)
        relogio();
    return fim();
}

bool CicloOnLine::configuraEquip()
{
    porta_.fecha();
    // Lifts the stop left by seleciona; with it still set, troca would send nothing.
    porta_.defineParar(false);
    bApagaOco = false;
    bAlarmeDemanda = false;
    // Must run before equip_ and the monitor are reloaded, while they still belong to the device
    // being left.
    guardaEquipamento();
    // Recording does not carry over to another device: it has to be switched on again through
    // ligaGravacao.
    bGravar = false;
    bGravarPulsos = false;
    esqueceLeituras();

    const std::optional<DadosEquip> d = carrega_ ? carrega_(refSel_, serieSel_) : std::nullopt;
    if (!d) {
        // Without its rows the device cannot be talked to.
        bReconectar = false;
        RefAtual_.clear();
        SerieAtual_.clear();
        temEquip_ = false;
        dialogos_.erro(TextoRes(9965), TextoRes(330));
        return false;
    }
    equip_ = *d;
    temEquip_ = true;
    const QString& ref = equip_.ref;
    const QString& serie = equip_.serie;
    const Modelos::Modelo modelo = Modelos::Exato(ref);
    const Modelos::Modelo modelo7 = Modelos::PelosSete(ref);
    bIntegrador = modelo.varianteA(serie);
    bSemFatorX3 = modelo.integrador();
    bTPPrimSec = modelo7.tpPrimarioSecundario(serie);
    bBidirecional = modelo.energiaBidirecional() || modelo7.varianteBidirecional(serie);
    if (equip_.ender == 0 && equip_.meio != QLatin1String("A"))
        dialogos_.pergunta(TextoRes(1450) + serie + QStringLiteral(" - ") + ref + TextoRes(1455), Dialogos::SoOk,
                           Dialogos::Critico, TextoRes(330));
    bEntradasDigitais = modelo.entradasDigitais() > 0;
    // Missing or zero settings fall back to 60, and the contracted demands below to at least 1, so
    // the later steps work with positive values.
    ajustes_.Intervalo = equip_.intervalo > 0 ? equip_.intervalo : 60;
    ajustes_.vgDemContrato[1] = std::max(equip_.demPonta, 1);
    ajustes_.vgDemContrato[2] = std::max(equip_.demForaPonta, 1);
    ajustes_.Integra = equip_.integra > 0 ? equip_.integra : 60;
    const QDateTime agora = relogio_.agora();
    demanda_.reinicia(agora, ajustes_.Integra);
    monitor_.primeiraLeitura = true;
    bTemSaidas = equip_.saidas > 0;
    // the bank buttons the model has; the bank-count read narrows them later. The "RL"
    // relays of a controller are exactly three, whatever its outputs.
    for (int i = 1; i <= 16; ++i)
        botSDEnabled_[size_t(i)] = modelo.relesRL() ? i <= 3 : i <= equip_.saidas && !modelo.bancosSemComando();
    // Requests made for the previous device's banks must not reach the new one.
    PedidoBanco_.fill(false);
    bCmdBanco = false;
    // the port points at the selected equipment on (re)connection
    selecao_.defineSelecao(SelecaoDe(equip_));
    if (equip_.meio == QLatin1String("S") && ckComm_ && !porta_.conecta()) {
        status(123);
        bReconectar = false;
        return false;
    }
    // Provisional counts from the catalogue, at least 1; parametros replaces them once the
    // firmware version is known.
    PontosTensao_ = std::max(equip_.chTM, 1);
    PontosCorrente_ = std::max(equip_.chCM, 1);
    SerieAtual_ = serie;
    RefAtual_ = ref;
    if (painel_)
        painel_->DefinePainel(PainelLink::Dhc, equip_.relogio ? TextoRes(1470) : QString());
    // The coming increment turns this into 1, so the same tick goes on to identify the device.
    Contador_ = 0;
    bReconectar = false;
    if (ckComm_)
        status(1480, serie + QStringLiteral(" - ") + ref);
    UltimoRegistro_ = agora;
    if (banco_.carregaDescOcorrencias)
        DescOcorrencia_ = banco_.carregaDescOcorrencias();
    if (banco_.carregaConsumo)
        banco_.carregaConsumo(monitor_);
    // Set again after the load, so that the next energy reading counts as the first whatever the
    // load left in the monitor.
    monitor_.primeiraLeitura = true;
    return true;
}

CicloOnLine::Passo CicloOnLine::parametros()
{
    const int fam = equip_.tipoEquip;
    // The wave length depends on the firmware, known only now.
    PontosTensao_ = PontosOnda(RefAtual_, Versao_, equip_.chTM);
    PontosCorrente_ = PontosOnda(RefAtual_, Versao_, equip_.chCM);
    // These families need no reads here: their ratio and reference are fixed at 1.
    if (fam == 1 || fam == 2) {
        RelacaoTP_ = 1;
        FPReferencia_ = 1;
        return Passo::Segue;
    }
    if (fam == 3) {
        FPReferencia_ = 1;
        const RespostaModBus r = troca(3, 700, 8);
        if (porta_.parar())
            return Passo::Fim;
        if (valida(r) && r.dados.size() >= 12) {
            // Three 32-bit numbers in a row: numerator, divisor, clamp current. 13800 over 115
            // gives a ratio of 120. A zero divisor leaves RelacaoTP_ as it was.
            const qint64 den = GeraLongLE(r.dados.mid(4, 4));
            if (den != 0)
                RelacaoTP_ = double(GeraLongLE(r.dados.mid(0, 4))) / double(den);
            CorrentePonteira_ = int(GeraLongLE(r.dados.mid(8, 4)));
        } else {
            porta_.mostraFalha();
        }
        return Passo::Segue;
    }
    // Family 0.
    RespostaModBus r = troca(3, 1, 2);
    if (porta_.parar())
        return Passo::Fim;
    if (valida(r) && r.dados.size() >= 4) {
        // The positions given to U16 and U32 count bytes from 1, so 1 is the first register of the
        // answer and 3 the second.
        TN_ = U16(r.dados, 1) == 127 ? 190 : 380;
        const int indice = U16(r.dados, 3);
        const RespostaModBus p = troca(3, 2143, 2);
        if (porta_.parar())
            return Passo::Fim;
        const bool regra500 = valida(p) && p.dados.size() >= 4 && U16(p.dados, 1) > 1 && U16(p.dados, 3) == 1;
        // Either the model or the two registers at 2143 fix the clamp at 500. Otherwise the
        // register read before is an index into the multipliers loaded at identification.
        if (Modelos::PelosSete(RefAtual_).ponteira500() || regra500)
            CorrentePonteira_ = 500;
        else
            CorrentePonteira_ = ElementoVetor(qint16(indice), ponteiras_.multiplicadores);
    } else {
        porta_.mostraFalha();
    }
    if (bTPPrimSec) {
        r = troca(3, 58, 3);
        if (porta_.parar())
            return Passo::Fim;
        // A valid answer with a zero divisor keeps the ratio and is not shown as a failure; only
        // an invalid one is.
        if (valida(r) && r.dados.size() >= 6 && U16(r.dados, 1) != 0)
            RelacaoTP_ = U32(r.dados, 3) / U16(r.dados, 1);
        else if (!valida(r))
            porta_.mostraFalha();
    } else {
        r = troca(3, 17, 1);
        if (porta_.parar())
            return Passo::Fim;
        if (valida(r))
            RelacaoTP_ = U16(r.dados, 1);
        else
            porta_.mostraFalha();
    }
    r = troca(3, 3, 1);
    if (porta_.parar())
        return Passo::Fim;
    if (valida(r)) {
        // The register holds hundredths: 92 becomes 0.92. Zero would be no usable reference, so it
        // becomes 1.
        FPReferencia_ = U16(r.dados, 1) / 100.0;
        if (FPReferencia_ <= 0)
            FPReferencia_ = 1;
        status(4605);
    } else {
        porta_.mostraFalha();
    }
    if (banco_.carregaConsumo)
        banco_.carregaConsumo(monitor_);
    monitor_.primeiraLeitura = true;
    status(1775);
    r = troca(3, 41, 1);
    Ligacao_ = QLatin1Char(' ');
    if (valida(r)) {
        // Modbus sends the high byte of a register first, so this is its upper half: 0 gives Y, 1
        // gives D, anything else a blank.
        const int alto = quint8(r.dados.at(0));
        Ligacao_ = alto == 0 ? QLatin1Char('Y') : alto == 1 ? QLatin1Char('D') : QLatin1Char(' ');
    }
    return Passo::Segue;
}

// The log line of a command and how it ended.
static void LogaComando(const CicloOnLine& ciclo, const QString& oque, const RespostaModBus& r)
{
    QString res;
    switch (r.estado) {
    case RespostaModBus::Ok:
    case RespostaModBus::Dados:
        res = QStringLiteral("OK");
        break;
    case RespostaModBus::Excecao:
        res = QStringLiteral("EXCECAO %1").arg(r.codigoExcecao);
        break;
    default:
        res = QStringLiteral("FALHA");
    }
    ciclo.registraLog(QStringLiteral("ON-LINE ") + oque + QStringLiteral(": ") + res);
}

CicloOnLine::Passo CicloOnLine::comandoAlarme(bool& estadoDevido)
{
    status(4610);
    // The maker's value for "off" (0x00FF) is kept: the devices expect it.
    const long valor = botAlarmeTag_ == QLatin1String("1") ? 0x00FF : 0xFF00;
    const RespostaModBus r = troca(5, 1010, 0, {valor});
    if (porta_.parar())
        return Passo::Fim;
    LogaComando(*this, QStringLiteral("ALARME %1").arg(valor, 4, 16, QLatin1Char('0')).toUpper(), r);
    if (r.estado == RespostaModBus::Excecao) {
        // Refused by the device: sending it again every tick changes nothing.
        bCmdAlarme = false;
        mostraStatus(TextoRes(20702).replace(QStringLiteral("%1"), QString::number(r.codigoExcecao)));
        return Passo::Segue;
    }
    if (!r.falhou()) {
        status(4130);
        bCmdAlarme = false;
        // Makes tick() read the state back, so the tag follows what the device reports rather than
        // what was sent.
        estadoDevido = true;
    } else {
        // bCmdAlarme stays set here, so the command is sent again on the next tick.
        porta_.mostraFalha();
    }
    return Passo::Segue;
}

CicloOnLine::Passo CicloOnLine::comandosBanco()
{
    status(4620);
    for (int i = 1; i <= 16; ++i) {
        if (!PedidoBanco_[size_t(i)])
            continue;
        // A return inside the lambda ends only the attempt, so this carries the stop out to the
        // method.
        bool parado = false;
        Tenta(PoliticaTentativas::Vezes(3), {}, [&](int) {
            long coil, valor;
            // Each "RL" relay has one coil, and the value says on or off. The other banks have one
            // coil to switch on and another to switch off, both written with 0xFF00. Bank 3 when
            // off uses coil 1013, when on 1033; relay 2 keeps coil 2 and gets 0xFF00 or 0x0000.
            // The tag must therefore hold the bank's last known state.
            if (Modelos::Exato(RefAtual_).relesRL()) {
                coil = i;
                valor = botSDTag_[size_t(i)] == QLatin1String("1") ? 0x0000 : 0xFF00;
            } else {
                coil = botSDTag_[size_t(i)] == QLatin1String("1") ? 1031 + i - 1 : 1011 + i - 1;
                valor = 0xFF00;
            }
            const RespostaModBus r = troca(5, coil, 0, {valor});
            if (porta_.parar()) {
                parado = true;
                return ResultadoTentativa::Termina;
            }
            LogaComando(*this, QStringLiteral("BANCO %1 COIL %2").arg(i).arg(coil), r);
            if (r.estado == RespostaModBus::Excecao) {
                // The device refused it: the request ends with its code.
                PedidoBanco_[size_t(i)] = false;
                mostraStatus(TextoRes(20704).replace(QStringLiteral("%1"), QString::number(i)) + QLatin1Char(' ')
                             + TextoRes(20702).replace(QStringLiteral("%1"), QString::number(r.codigoExcecao)));
                return ResultadoTentativa::Termina;
            }
            if (!r.falhou()) {
                status(4130);
                PedidoBanco_[size_t(i)] = false;
                return ResultadoTentativa::Aceita;
            }
            porta_.mostraFalha();
            return ResultadoTentativa::Repete;
        });
        if (parado)
            return Passo::Fim;
        if (PedidoBanco_[size_t(i)]) {
            // Still pending: another bank's success does not drop it.
            mostraStatus(TextoRes(20704).replace(QStringLiteral("%1"), QString::number(i)));
        }
    }
    // Banks still marked keep the command alive for the next tick. The search starts at element 1,
    // as element 0 stands for no bank.
    bCmdBanco = std::any_of(PedidoBanco_.begin() + 1, PedidoBanco_.end(), [](bool b) { return b; });
    return Passo::Segue;
}

CicloOnLine::Passo CicloOnLine::estadoAlarme()
{
    RespostaModBus r;
    const Lido l = equip_.tipoEquip == 3 ? le(r, 1, 0, 1) : le(r, 1, 1, 7);
    if (l != Lido::Ok)
        return l == Lido::Parado ? Passo::Fim : Passo::Segue;
    quint64 v = 0;
    // The bytes are joined only to learn whether any bit is set; their order does not matter.
    for (char c : r.dados)
        v = (v << 8) | quint8(c);
    // The tag runs opposite to the bits, unlike the bank tags: any set bit gives "0", none gives
    // "1".
    botAlarmeTag_ = v != 0 ? QStringLiteral("0") : QStringLiteral("1");
    return Passo::Segue;
}

CicloOnLine::Passo CicloOnLine::quadro(bool primeiro)
{
    const QList<Bloco> blocos = BlocosQuadro(equip_.tipoEquip, porta_.rtuSobreTcp());
    QList<QByteArray> partes;
    bool ok = true;
    for (int b = 0; b < blocos.size(); ++b) {
        const RespostaModBus r = troca(4, blocos[b].inicio, blocos[b].quantidade);
        // Events are pumped after the first block and again after the last, not between the
        // others. A stop in between makes troca return an empty answer and is caught after the
        // loop.
        if (b == 0) {
            porta_.bombeia();
            if (porta_.parar())
                return Passo::Fim;
        }
        if (!valida(r)) {
            // The blocks make one frame, so one bad block discards them all. grandezas_ keeps the
            // previous values, and since decodifica does not run, no measurements become due.
            ok = false;
            break;
        }
        partes.append(r.dados);
    }
    porta_.bombeia();
    if (porta_.parar())
        return Passo::Fim;
    if (!ok) {
        porta_.mostraFalha();
        return Passo::Segue;
    }
    status(4605);
    QByteArray f;
    if (equip_.tipoEquip == 1)
        f = QuadroFamilia1(partes.value(0), partes.value(1));
    else
        for (const QByteArray& p : partes)
            f += p;
    decodifica(f);
    // Must follow decodifica, which replaces grandezas_ whole and would wipe the rows added there.
    if (bBidirecional)
        return consumoFornecido();
    return Passo::Segue;
}

void CicloOnLine::decodifica(const QByteArray& f)
{
    grandezas_ = MostraGrand(configGrand(), f);
    temGrandezas_ = true;
    // A frame without this value gives zero, and the one read by parametros stays.
    if (grandezas_.tn)
        TN_ = grandezas_.tn;
    const QDateTime agora = relogio_.agora();
    ponta_ = ajustes_.horario.ePonta(agora);
    if (monitor_.atualiza(agora, ponta_, grandezas_.kwh, dialogos_) && banco_.salvaConsumo)
        banco_.salvaConsumo(monitor_);
    if (equip_.fase == 3) {
        if (grandezas_.temDemandaMedida) {
            demanda_.demAtiva = grandezas_.demAtiva;
        } else {
            demanda_.integra = ajustes_.Integra > 0 ? ajustes_.Integra : 60;
            if (demanda_.amostra(agora, grandezas_.P + 1, grandezas_.Q + 1, grandezas_.S + 1))
                status(4540);
            // The integrated demands stand in the device's demand rows of page 1.
            if (demanda_.integrou) {
                const std::pair<const char*, double> linhas[] = {{"R9", demanda_.demAtiva},
                                                                 {"R10", demanda_.demReativa},
                                                                 {"R11", demanda_.demAtivaMedia},
                                                                 {"R13", demanda_.demAparenteMedia}};
                for (const auto& [nome, valor] : linhas) {
                    Campo k;
                    k.estado = Campo::Valor;
                    k.valor = valor;
                    k.decimais = 0;
                    grandezas_.campos.insert(QLatin1String(nome), k);
                }
            }
        }
        bAlarmeDemanda = demanda_.alarme(ckMonitor_, ponta_, ajustes_.vgDemContrato[1], ajustes_.vgDemContrato[2]);
    }
    // Set only once a frame has been decoded, so a record holds values of its own tick and not
    // older ones.
    medidasDevidas_ = bRegistrar;
    if (modoTeste_ && gravador_)
        gravador_->gravaComunicacao(agora, grandezas_);
}

CicloOnLine::Passo CicloOnLine::grava(const std::function<bool()>& escrita)
{
    // Repeats the write for as long as the user answers Repetir. Ignorar gives up this write and
    // the tick goes on; any other answer ends the tick. gravador_ must not be null, which both
    // callers check.
    while (!escrita()) {
        // TrataErro is given only the place, so the error has to be set before the call; it is
        // cleared afterwards so that it does not linger.
        DefineErro(-1, gravador_->ultimoErro(), QString());
        const int resposta = TrataErro(QStringLiteral("frmCHOnline, tmComm_Timer"));
        LimpaErro();
        if (resposta == Dialogos::Repetir)
            continue;
        return resposta == Dialogos::Ignorar ? Passo::Segue : Passo::Fim;
    }
    return Passo::Segue;
}

CicloOnLine::Passo CicloOnLine::registraLeitura()
{
    // The due reading goes in as one write: its measurements and its harmonics.
    Passo p = Passo::Segue;
    if (bRegistrar && gravador_ && (medidasDevidas_ || chDevido_)) {
        // A null pointer tells gravaLeitura to leave that part out, for example when the frame
        // failed but the waves were read.
        const Grandezas* g = medidasDevidas_ ? &grandezas_ : nullptr;
        const bool ch = chDevido_;
        p = grava([&] {
            // The time written is the interval boundary, not the moment of writing: 10:02:00 for a
            // tick at 10:02:30.
            return gravador_->gravaLeitura(UltimoRegistro_, g, ch ? &harmonicas_ : nullptr, ch ? &ondasLidas_ : nullptr);
        });
    }
    medidasDevidas_ = chDevido_ = false;
    return p;
}

CicloOnLine::Passo CicloOnLine::consumoFornecido()
{
    RespostaModBus a, b;
    if (equip_.tipoEquip == 3) {
        Lido l = le(a, 3, 180, 2, false);
        if (l == Lido::Ok)
            l = le(b, 3, 156, 2, false);
        if (l != Lido::Ok)
            return l == Lido::Parado ? Passo::Fim : Passo::Segue;
        // Exactly four bytes of each answer, so the second number starts at position 5, where
        // mostraConsumoFornecido looks for it.
        mostraConsumoFornecido(a.dados.left(4) + b.dados.left(4));
        return Passo::Segue;
    }
    status(4655);
    const Lido l = le(a, 4, 63, 4);
    if (l != Lido::Ok)
        return l == Lido::Parado ? Passo::Fim : Passo::Segue;
    status(4605);
    mostraConsumoFornecido(a.dados);
    return Passo::Segue;
}

void CicloOnLine::mostraConsumoFornecido(const QByteArray& r)
{
    const auto campo = [this](const char* nome, double valor, int decimais) {
        Campo k;
        k.estado = Campo::Valor;
        k.valor = valor;
        k.decimais = decimais;
        grandezas_.campos.insert(QLatin1String(nome), k);
    };
    // Family 3 has no supplied reactive energy among these reads: its second number goes to row R7
    // with three decimals, and R24 shows 0.
    if (equip_.tipoEquip == 3) {
        fornecidoAtiva_ = FWS(r, 1);
        fornecidoReativa_ = 0;
        campo("R7", FWS(r, 5), 3);
    } else {
        // A clamp of 100 gives 100 / 5 / 100 = 0.2, so a raw count of 1000 becomes 200. Dividing
        // by 5.0 keeps the fraction.
        const double fator = CorrentePonteira_ / 5.0 / 100;
        fornecidoAtiva_ = U32(r, 1) * fator;
        fornecidoReativa_ = U32(r, 5) * fator;
    }
    // The supplied energy's own rows of page 1 (and of a snapshot).
    campo("R25", fornecidoAtiva_, 0);
    campo("R24", fornecidoReativa_, 0);
}

CicloOnLine::Passo CicloOnLine::apaga()
{
    const struct {
        bool* pedido;
        int texto;
        long coil;
        const char* nome;
    } ordens[] = {{&bApagaOco, 4625, 100, "APAGA OCORRENCIAS"}, {&bApagaManut, 4635, 9000, "APAGA MANUTENCAO"}};
    // The two orders are independent: a failure of the first does not hold back the second.
    // Success or a refusal clears the request, while a failed exchange leaves it set for the next
    // tick.
    for (const auto& o : ordens) {
        if (!*o.pedido)
            continue;
        status(o.texto);
        const RespostaModBus r = troca(5, o.coil, 0, {0xFF00});
        if (porta_.parar())
            return Passo::Fim;
        LogaComando(*this, QLatin1String(o.nome), r);
        if (r.estado == RespostaModBus::Excecao) {
            *o.pedido = false;
            mostraStatus(TextoRes(20702).replace(QStringLiteral("%1"), QString::number(r.codigoExcecao)));
        } else if (!r.falhou()) {
            status(4130);
            *o.pedido = false;
        } else {
            porta_.mostraFalha();
        }
    }
    return Passo::Segue;
}

CicloOnLine::Passo CicloOnLine::entradasDigitais()
{
    status(393);
    const RespostaModBus r = troca(4, 57, 6);
    if (porta_.parar())
        return Passo::Fim;
    if (!r.falhou()) {
        status(4605);
        if (mostraPulsos(r.dados) == Passo::Fim)
            return Passo::Fim;
    } else {
        porta_.mostraFalha();
    }
    return Passo::Segue;
}

// Splits the 12 bytes of the six registers into four counters of 4, 2, 4 and 2 bytes, then records
// them if their own interval has passed.
CicloOnLine::Passo CicloOnLine::mostraPulsos(const QByteArray& r)
{
    const struct {
        int p, n;
    } campos[] = {{1, 4}, {5, 2}, {7, 4}, {11, 2}};
    for (int k = 0; k < 4; ++k) {
        const QByteArray b = r.mid(campos[k].p - 1, campos[k].n);
        // A field cut short is marked as an error and keeps its previous count.
        pulsosErro_[k] = b.size() < campos[k].n;
        if (pulsosErro_[k])
            continue;
        // A field with all bytes 0xFF is taken as zero, not as a huge count.
        pulsos_[k] = b.count(char(0xFF)) == b.size() ? 0 : (campos[k].n == 4 ? U32(b, 1) : U16(b, 1));
    }
    if (!bGravarPulsos)
        return Passo::Segue;
    // The lower limit also keeps the division below from dividing by zero.
    const int intervalo = std::clamp(ajustes_.IntervaloPulsos, 1, 3600);
    const QDateTime agora = relogio_.agora();
    const qint64 passado = UltimoRegPulsos_.secsTo(agora);
    if (passado < intervalo)
        return Passo::Segue;
    // Moved on before the error test, so an interval with a bad field is skipped rather than
    // written late. With an interval of 15 s, 40 s past 10:00:00 moves it to 10:00:30.
    UltimoRegPulsos_ = UltimoRegPulsos_.addSecs(passado / intervalo * intervalo);
    if (std::any_of(std::begin(pulsosErro_), std::end(pulsosErro_), [](bool e) { return e; }))
        return Passo::Segue;
    if (!gravador_)
        return Passo::Segue;
    return grava([this] { return gravador_->gravaMovED(UltimoRegPulsos_, pulsos_.data()); });
}

void CicloOnLine::defineTagBanco(int i, bool ligado) { botSDTag_[size_t(i)] = ligado ? QStringLiteral("1") : QStringLiteral("0"); }

CicloOnLine::Passo CicloOnLine::bancos7800()
{
    status(4645);
    RespostaModBus r;
    if (const Lido l = le(r, 1, 0, 1); l != Lido::Ok)
        return l == Lido::Parado ? Passo::Fim : Passo::Segue;
    status(4605);
    int v = quint8(r.dados.at(0));
    if (r.dados.size() > 1)
        v = (v << 8) | quint8(r.dados.at(1));
    // Bit k - 1 belongs to relay k: a value of 5 means relays 1 and 3 on and 2 off.
    for (int k = 1; k <= 3; ++k)
        defineTagBanco(k, (v >> (k - 1)) & 1);
    return Passo::Segue;
}

CicloOnLine::Passo CicloOnLine::bancos()
{
    status(4645);
    RespostaModBus n;
    if (const Lido l = le(n, 3, 2100, 1); l != Lido::Ok)
        return l == Lido::Parado ? Passo::Fim : Passo::Segue;
    status(4605);
    // Limited to 16, the highest bank number the arrays hold.
    NumBancos_ = std::min(U16(n.dados, 1), 16);
    // The lists only grow: known banks keep their values and new ones start at zero.
    while (AcionamentosBanco_.size() < NumBancos_)
        AcionamentosBanco_.append(0);
    while (TempoBanco_.size() < NumBancos_)
        TempoBanco_.append(0);
    const bool semBotoes = Modelos::Exato(RefAtual_).bancosSemComando();
    for (int i = 1; i <= 16; ++i)
        botSDEnabled_[size_t(i)] = i <= NumBancos_ && !semBotoes;
    RespostaModBus e;
    if (const Lido l = le(e, 1, 6, 16, false); l != Lido::Ok)
        return l == Lido::Parado ? Passo::Fim : Passo::Segue;
    status(4605);
    // Modbus packs coils from the lowest bit of the first byte, so the second byte is the high one
    // here. Bytes 05 01 give 0x0105: banks 1, 3 and 9 on.
    const int bits = quint8(e.dados.at(0)) | (e.dados.size() > 1 ? quint8(e.dados.at(1)) << 8 : 0);
    for (int i = 1; i <= NumBancos_; ++i)
        defineTagBanco(i, (bits >> (i - 1)) & 1);
    return Passo::Segue;
}

CicloOnLine::Passo CicloOnLine::ondasERms()
{
    const int fam = equip_.tipoEquip;
    if (fam == 1) {
        // Taken from the decoded frame rather than re-read from the page's labels.
        if (temGrandezas_) {
            const char* nomes[] = {"R1", "S1", "T1", "R2", "S2", "T2"};
            for (int k = 0; k < 6; ++k)
                ValorEficaz_[size_t(k + 1)] = Trunca2(grandezas_.valor(QLatin1String(nomes[k])));
        }
    } else {
        RespostaModBus r;
        const Lido l = le(r, 4, 1, 6);
        if (l == Lido::Parado)
            return Passo::Fim;
        // After a failed read the earlier effective values stay, and the waves below are still
        // tried.
        if (l == Lido::Ok) {
            // The first three registers are voltages in 1/64 units: 8128 / 64 = 127, times the
            // voltage ratio.
            for (int k = 0; k < 3; ++k)
                ValorEficaz_[size_t(k + 1)] = Trunca2(U16(r.dados, 1 + 2 * k) / 64.0 * RelacaoTP_);
            const int x3 = configGrand().fatorX3;
            for (int k = 0; k < 3; ++k) {
                double v = U16(r.dados, 7 + 2 * k);
                // With a flag set, the raw current is scaled by the clamp first: 800 with a clamp
                // of 100 becomes 800 * 100 / 5 / 100 = 160, then 160 / 8 = 20. With no flag it is
                // just 800 / 8 = 100.
                if (flags_.algum())
                    v = v * CorrentePonteira_ / 5 / 100;
                ValorEficaz_[size_t(k + 4)] = Trunca2(v / 8 * x3);
            }
            status(4605);
        }
    }
    // No waves over direct RTU frames, nor from families 1 and 2 (no wave registers).
    if (porta_.rtuSobreTcp() || fam == 1 || fam == 2)
        return Passo::Segue;

    // Phases not read in this pass must show zero harmonics and not those of an earlier one. The
    // old samples stay in ondas_, so ondasLidas_ has to be consulted before using them.
    for (auto& h : harmonicas_)
        h.fill(0);
    ondasLidas_.fill(false);
    const bool tri = equip_.fase == 3;
    const long inicio[] = {100, 225, 350, 475, 600, 725};
    for (int n = 0; n < 6; ++n) {
        const bool tensao = n < 3;
        // Entries 0 to 2 are voltages and 3 to 5 currents. Equipment that is not three-phase has
        // only the first of each group, n = 0 and n = 3.
        if ((tensao && !equip_.chTMO) || (!tensao && !equip_.chCMO) || (!tri && n % 3 != 0))
            continue;
        if (tensao)
            status(4670, QStringLiteral(" %1...").arg(QLatin1Char("RST"[n])));
        else
            status(4720 + 5 * (n - 3));
        // Currents have their own sample count.
        const int pontos = tensao ? PontosTensao_ : PontosCorrente_;
        RespostaModBus r;
        const Lido l = le(r, 4, inicio[n], pontos);
        if (l == Lido::Parado)
            return Passo::Fim;
        if (l == Lido::Falhou) {
            // If the very first wave fails the rest are not tried, which saves five more waits; a
            // later failure costs only its own phase.
            if (n == 0)
                break;
            continue;
        }
        status(4605);
        // A shorter answer shortens the wave: 200 bytes hold 100 samples even if 125 were asked
        // for. This keeps the loop within the data.
        std::vector<double> amostras(size_t(std::min(pontos, int(r.dados.size() / 2))));
        for (size_t i = 0; i < amostras.size(); ++i)
            amostras[i] = U16(r.dados, int(2 * i + 1));
        ondas_[size_t(n)] = amostras;
        ondasLidas_[size_t(n)] = true;
        // Harmonics are worked out only for a signal strong enough: over 50 for voltage, over 5%
        // of the clamp for current, that is 25 with a clamp of 500. Below that they stay at zero,
        // though the wave itself is kept.
        const bool forte = tensao ? ValorEficaz_[size_t(n + 1)] > 50
                                  : ValorEficaz_[size_t(n + 1)] > NumSng(CorrentePonteira_ * 0.05);
        if (forte && !amostras.empty()) {
            std::vector<float> h;
            std::vector<double> copia = amostras;
            harmonicas_[size_t(n)][0] = GeraCH(copia, h);
            // Takes every second entry of h: k = 1 reads index 0, k = 2 index 2, k = 25 index 48.
            // h needs at least 49 entries, or at() throws. Slot 0 holds the value GeraCH returns.
            for (int k = 1; k <= 25; ++k)
                harmonicas_[size_t(n)][size_t(k)] = Trunca2(h.at(size_t(2 * k - 2)));
        }
    }
    const bool algumaLida = std::any_of(ondasLidas_.begin(), ondasLidas_.end(), [](bool b) { return b; });
    if (algumaLida)
        ++leiturasOnda_;
    // Harmonics are recorded only if at least one wave came in during this tick, and not for
    // family 3. registraLeitura picks this mark up at the end of the tick.
    chDevido_ = fam != 3 && bRegistrar && algumaLida;
    return Passo::Segue;
}

}  // namespace OnLine
