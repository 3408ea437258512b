/*
 * Runs the calibration window: two links, one to the device under test and one to the standard,
 * each with its own ModBus engine over a serial port or a USB bridge. Requests from the window set
 * flags and a pending command; tick, called repeatedly, does the traffic one step at a time. A
 * reconnect opens the links, identifies the devices and reads their scales, which later
 * measurements need. Idle ticks then read and compare the devices, while a pending command takes
 * the place of that reading. Both links and the closing logic share the stop flag of the link
 * passed in.
 */
#include "Calibrador.h"

#include "BancoPrograma.h"
#include "CicloProgramacao.h"
#include "Dialogos.h"
#include "Espera.h"
#include "Familias.h"
#include "Internos.h"
#include "ModelosEquipamento.h"
#include "Relogio.h"
#include "SLABCP2110b.h"
#include "Textos.h"

#include <QTime>

namespace Programacao {

namespace {

constexpr std::chrono::milliseconds kEspera{1000};  // an answer that has not begun by then never comes
// The devices the calibrator serves are of the maker's own family.
constexpr long kFamilia = 0;
// The identification labels: under way and failed, of each device.
constexpr int kTxtRotulosIdentificacao = 21660;
constexpr int kTxtPortaDoColetor = 20870;

// The size must match exactly, two bytes per register, so callers may index the words without
// further checks.
bool Valida(const RespostaModBus& r, int bytes)
{
    return r.estado == RespostaModBus::Dados && r.dados.size() == bytes;
}

}  // namespace

// The bridge transport receives the addresses of backend_, hidHandle_ and ponte_, so it follows
// what abrePonte and fecha write there. The engine's callbacks hold this. For both reasons a link
// must stay at the address where it was built.
EnlaceCalibrador::EnlaceCalibrador(TrocaDispositivo& link, PonteDoLink& ponte)
    : link_(link),
      ponteLink_(ponte),
      serial_(std::make_unique<TransporteSerial>()), hid_(std::make_unique<TransporteHid>(&backend_, &hidHandle_, &ponte_))
{
    // A ModBus engine of its own: RTU in the maker's layout, three tries of a second each;
    // the calibration log keeps the frames sent and the complete answers.
    motor_.defineEnquadramento(&QuadroRtu());
    AjustesMotor& a = motor_.ajustes;
    a.modo = AjustesMotor::Modo::Linha;
    a.tentativas = 3;
    a.espera = kEspera;
    a.fabricante16 = true;
    a.conferenciaCompleta = false;
    // After a stop (Fechar) no frame goes out, to either device.
    a.abortado = [this] { return parar(); };
    motor_.registra = [this](const QString& s) { ponteLink_.registraLog(s, true); };
}
EnlaceCalibrador::~EnlaceCalibrador() { fecha(); }

// Falls back to the serial transport even when it is closed, so the result is never null; aberto
// then reports the true state.
Transporte* EnlaceCalibrador::atual() const
{
    if (hid_->aberto())
        return hid_.get();
    return serial_.get();
}

bool EnlaceCalibrador::aberto() const { return atual()->aberto(); }

bool EnlaceCalibrador::abre(const QString& nomePorta)
{
    fecha();
    servico_.clear();
    if (nomePorta.isEmpty())
        return false;
    const bool aberta = serial_->abre(nomePorta);
    // Read after the attempt, whatever its outcome, since IniciaCalibrador chooses its failure
    // label by portaDoServico().
    servico_ = serial_->portaDoServico();
    return aberta;
}

bool EnlaceCalibrador::abrePonte(const QString& serialPonte)
{
    fecha();
    servico_.clear();
    // The handle stays with this link's backend even if the program's backend is
    // replaced meanwhile, so that it is closed where it was opened.
    backend_ = ponteLink_.backendHid();
    if (!backend_ || serialPonte.isEmpty())
        return false;
    long h = 0;
    if (!AbrePonte(*backend_, ponteLink_.idsPontes(), serialPonte, BaudDaVelocidade(velocidade), h)) {
        // A failed opening can still have left a handle, which nobody else would close.
        if (h > 0)
            backend_->fecha(h);
        return false;
    }
    hidHandle_ = h;
    ponte_ = serialPonte;
    return true;
}

QString EnlaceCalibrador::ponteAberta() const { return hid_->aberto() ? ponte_ : QString(); }

// Can be called repeatedly: clearing the handle keeps a second call from closing it twice.
// abrePonte calls it before replacing backend_, so the handle goes back to the backend that opened
// it.
void EnlaceCalibrador::fecha()
{
    serial_->fecha();
    if (hidHandle_ > 0 && backend_)
        backend_->fecha(hidHandle_);
    hidHandle_ = 0;
    ponte_.clear();
}

QString EnlaceCalibrador::nomeAberto() const
{
    if (hid_->aberto())
        return ponte_;
    return serial_->aberto() ? serial_->nome() : QString();
}

RespostaModBus EnlaceCalibrador::comando(int funcao, long inicio, long quantidade, const QList<long>& valores)
{
    return troca(PedidoModBus{endereco, funcao, inicio, quantidade, valores}, false);
}

RespostaModBus EnlaceCalibrador::troca(const PedidoModBus& pedido, bool sensivel)
{
    if (!aberto()) {
        RespostaModBus r;
        r.codigoErro = kErroSemResposta;
        return r;
    }
    Transporte* t = atual();
    const bool hid = t == hid_.get();
    // The rate is set again before each exchange, so a new velocidade takes effect without
    // reopening the port; a bridge gets its rate in abrePonte.
    if (!hid)
        serial_->configura(BaudDaVelocidade(velocidade), 1);
    motor_.defineTransporte(t);
    // The bridge has no arrival signal: each look waits briefly for a report.
    motor_.ajustes.leitura = std::chrono::milliseconds(hid ? 10 : 0);
    PedidoModBus p = pedido;  // function 17 carries a start of 0, as the devices expect it
    if (p.funcao == 16)
        p.quantidade = long(p.valores.size());
    RespostaModBus r = motor_.pedido(p, sensivel);
    // The calibrator's engine names no failure itself: an exception answer carries the
    // device's code, any other failure is no answer.
    r.codigoErro = r.estado == RespostaModBus::Excecao ? r.codigoExcecao : r.falhou() ? int(kErroSemResposta) : 0;
    return r;
}

// The result keeps two stages apart: respondeu means something came back, ok means it was also
// accepted. The reported model and serial are filled in even on refusal, but the link's own ref,
// serie and versao change only after every check. An empty version is accepted.
IdentidadeDispositivo::Identificacao EnlaceCalibrador::identifica()
{
    IdentidadeDispositivo::Identificacao resultado;
    const std::optional<RespostaModBus> r = TentaIdentificacao(*this, kFamilia, 1);
    if (!r || r->estado != RespostaModBus::Dados)
        return resultado;
    resultado.respondeu = true;
    const Identidade id = LeIdentidade(r->dados);
    resultado.refRespondida = id.ref;
    resultado.serieRespondida = id.serie;
    // What the device reports reaches the database only when it is plain text.
    if (!ConfereIdentidade(kFamilia, *r, QString(), QString()) || !IdentificacaoValida(id.ref)
        || !IdentificacaoValida(id.serie) || !(id.versao.isEmpty() || IdentificacaoValida(id.versao)))
        return resultado;
    ref = id.ref, serie = id.serie, versao = id.versao;
    resultado.versao = id.versao;
    resultado.ok = true;
    return resultado;
}

// nullopt means no reading. A text that was read stays in relogioLido, so the caller can show it
// when the returned date is not valid.
std::optional<QDateTime> EnlaceCalibrador::leRelogio()
{
    const LeituraRelogio l = LeRelogioFamilia(*this, kFamilia);
    if (!l.lido())
        return std::nullopt;
    relogioLido = l.texto;
    return DataHoraDoEquipamento(relogioLido);
}

bool EnlaceCalibrador::acertaRelogio()
{
    const AcertoRelogio a = AcertaRelogioFamilia(*this, kFamilia, agora ? agora() : QDateTime::currentDateTime());
    if (a.texto.isEmpty())
        return false;
    relogioLido = a.texto;
    return true;
}

void EnlaceCalibrador::bombeia() { Bombeia(); }
void EnlaceCalibrador::pausa(std::chrono::milliseconds duracao) { Pausa(duracao, [this] { return parar(); }); }

// The stop flag belongs to the shared link: raising it through one device stops the other too.
bool EnlaceCalibrador::parar() const { return link_.parar(); }
void EnlaceCalibrador::defineParar(bool v) { link_.defineParar(v); }
qint64 EnlaceCalibrador::monotonicoMs() const { return link_.monotonicoMs(); }

CicloCalibrador::CicloCalibrador(TrocaDispositivo& link, PonteDoLink& ponte, Relogio& relogio, Dialogos& dialogos,
                                 QSqlDatabase db, std::function<QString(int)> nomePorta)
    : enlace{EnlaceCalibrador(link, ponte), EnlaceCalibrador(link, ponte)},
      link_(link),
      ponte_(ponte),
      relogio_(relogio),
      dlg_(dialogos),
      db_(std::move(db)),
      nomePorta_(std::move(nomePorta))
{
    enlace[1].endereco = 187;
    for (auto& e : enlace)
        e.agora = [this] { return relogio_.agora(); };
}

void CicloCalibrador::defineAjustes(const AjustesCalibrador& a)
{
    for (size_t i = 0; i < enlace.size(); ++i) {
        enlace[i].porta = a.enlaces[i].porta;
        enlace[i].velocidade = a.enlaces[i].velocidade;
        enlace[i].endereco = a.enlaces[i].endereco;
    }
    leituraInicio_ = a.leituraInicio;
    leituraQtd_ = a.leituraQtd;
    escritaEndereco_ = a.escritaEndereco;
    valor1_ = a.valor1;
    valor2_ = a.valor2;
    bitEndereco_ = a.bitEndereco;
    bitFF00_ = a.bitFF00;
    divisorPadrao_ = a.divisorPadrao;
}

// One command can wait at a time; a second is refused rather than queued.
bool CicloCalibrador::pedeComando(int comando)
{
    if (iComando_ != Nenhum || !bConectado)
        return false;
    iComando_ = comando;
    return true;
}

// Unlike pedeComando it overwrites a waiting command and does not require a connection.
void CicloCalibrador::pedeBanco(int banco, bool liga)
{
    if (!bComunicacaoAtiva || banco < 1 || banco > 16)
        return;
    iComando_ = Acionamento;
    iAcaoBanco_ = liga ? 1 : 2;
    iBanco_ = banco;
    iAlarme_ = 0;  // a bank request takes the place of a pending alarm request
}

// A waiting bank request is kept. So alarm after bank sends both, the alarm first, while bank
// after alarm sends the bank alone.
void CicloCalibrador::pedeAlarme(bool liga)
{
    if (!bComunicacaoAtiva)
        return;
    iComando_ = Acionamento;
    iAlarme_ = liga ? 1 : 2;
}

// nullopt means nothing was asked or the operator gave no text; false means the text was refused.
std::optional<bool> CicloCalibrador::pedeSerie()
{
    if (iComando_ != Nenhum || !bConectado)
        return std::nullopt;
    // The prompt names the device that will take the new serial.
    const EnlaceCalibrador& t = enlace[0];
    const auto r = dlg_.pedeTexto(TextoRes(21258) + QStringLiteral("\n") + t.ref + QLatin1Char(' ') + t.serie +
                                      QStringLiteral(" v.") + t.versao,
                                  TextoRes(21259), t.serie.left(4));
    if (!r || r->isEmpty())
        return std::nullopt;
    return aceitaSerie(*r);
}

bool CicloCalibrador::aceitaSerie(const QString& resposta)
{
    bool numero = false;
    const int n = resposta.toInt(&numero);
    // At most four characters and not zero: 0123 becomes 123, while 12345 and 0000 are refused.
    if (!numero || resposta.size() >= 5 || n == 0) {
        dlg_.pergunta(TextoRes(21257), Dialogos::SoOk, Dialogos::Exclamacao, TextoRes(330));
        return false;
    }
    iNovoSerial_ = n;
    iComando_ = DefineSerie;
    return true;
}

void CicloCalibrador::trocaPorta(int link)
{
    // Manual commands go to link 0 only, so a waiting one is dropped when that port changes.
    if (link == 0)
        iComando_ = Nenhum;
    bReconectar = true;
    bConectado = false;
}

void CicloCalibrador::definePadrao(bool ativo)
{
    bPadraoAtivo = ativo;
    bReconectar = true;
}

void CicloCalibrador::defineComunicacao(bool ativa)
{
    bComunicacaoAtiva = ativa;
    if (!ativa)
        lampada_ = Lampada::Neutra;
}

void CicloCalibrador::pedeFechar()
{
    bFechar = true;
    iComando_ = Nenhum;
    bConectado = false;
    // Keeps both engines from sending another frame, so a close need not sit through the remaining
    // tries; passo lowers the flag again.
    link_.defineParar(true);
}

// Opens a way to the device and accepts it only once it identifies itself. A serial port gets one
// attempt.
bool CicloCalibrador::conecta(int link)
{
    EnlaceCalibrador& e = enlace[link];
    if (e.porta != kPortaPonteUsb)
        return e.abre(nomePorta_(e.porta)) && identifica(e);
    // The bridges in turn, the one the other link holds excepted; the link keeps the
    // first whose device answers.
    const QStringList pontes = ponte_.pontes();
    // IniciaCalibrador connects link 0 first, so the device under test has first choice of the
    // bridges.
    const QString outra = enlace[1 - link].ponteAberta();
    for (const QString& p : pontes) {
        if (p == outra || !e.abrePonte(p))
            continue;
        if (identifica(e))
            return true;
        e.fecha();
    }
    return false;
}

bool CicloCalibrador::identifica(EnlaceCalibrador& e)
{
    return e.identifica().ok;
}

void CicloCalibrador::zeraContadores()
{
    for (auto& e : enlace)
        e.defineContadores(0, 0);
}

// Reconnects from nothing: both links are closed before either opens, so a port can move from one
// to the other.
void CicloCalibrador::IniciaCalibrador()
{
    lampada_ = Lampada::Amarela;
    bConectado = false;
    // Cleared before the traffic starts, so a reconnect requested while it runs is kept for the
    // next tick.
    bReconectar = false;
    for (auto& e : enlace)
        e.fecha();
    medicoes[0].reset(), medicoes[1].reset(), comparacao.reset();

    // The labels: the identification under way, its failure, and the roles of the two devices.
    const QStringList rotulos = ItensTexto(kTxtRotulosIdentificacao);
    const QStringList papeis = ItensTexto(kTxtPapeisCalibrador);
    const QString identificado = QStringLiteral("%1: %2 %3 v.%4");
    EnlaceCalibrador& t = enlace[0];
    if (t.porta >= 1) {
        lbIdentifica[0] = rotulos.value(0).arg(t.endereco);
        if (conecta(0)) {
            lbIdentifica[0] = identificado.arg(papeis.value(0), t.ref, t.serie, t.versao);
            // The scale must be known before the first measurement is decoded.
            IdentificaEquipCalib(0);
            // Only the device under test decides this; a missing standard does not block commands
            // or measurements.
            bConectado = true;
            t.identificado = true;
            ConfereRelogio();
        } else if (!t.portaDoServico().isEmpty()) {
            lbIdentifica[0] = TextoRes(kTxtPortaDoColetor).arg(t.portaDoServico());
        } else {
            lbIdentifica[0] = rotulos.value(2).arg(t.endereco);
        }
    }
    EnlaceCalibrador& p = enlace[1];
    if (bPadraoAtivo && p.porta > 0) {
        lbIdentifica[1] = rotulos.value(1).arg(p.endereco);
        if (conecta(1)) {
            lbIdentifica[1] = identificado.arg(papeis.value(1), p.ref, p.serie, p.versao);
            p.identificado = true;
            IdentificaEquipCalib(1);
        } else if (!p.portaDoServico().isEmpty()) {
            lbIdentifica[1] = TextoRes(kTxtPortaDoColetor).arg(p.portaDoServico());
        } else {
            lbIdentifica[1] = rotulos.value(3);
        }
    }
    zeraContadores();
    contadoresLigados = true;
}

// Finds how to convert this device's measurements, in order: phases, probe scale, power ratio. A
// register that cannot be read leaves the value set before it, so a silent device still gets a
// complete scale: 500 and ratio 1.
void CicloCalibrador::IdentificaEquipCalib(int link)
{
    EnlaceCalibrador& e = enlace[link];
    // three phases unless the model's row says otherwise
    const Modelos::Modelo daLinha = Modelos::DoBanco(db_)->exato(e.ref);
    e.trifasico = !daLinha.linha() || daLinha.fases() == 3;
    const Modelos::Modelo modelo = Modelos::PelosSete(e.ref);
    const bool serieF = modelo.tpPrimarioSecundario(e.serie);

    e.escala = EscalaCalibracao{};
    const RespostaModBus r = e.comando(3, 1, 2);
    if (Valida(r, 4)) {
        // The second of the two registers holds the scale itself or, if the test below succeeds,
        // may be an index into the probe list.
        e.escala.escalaPonteira = Palavra(r.dados, 2);
        const RespostaModBus m = e.comando(3, 2143, 2);
        // Bytes 1-2 above 1 and bytes 2-3 (across the two registers) equal to 1: the
        // device scales by its probe list.
        if (Valida(m, 4)) {
            // For example, bytes 01 00 01 give 256 and 1, and the test holds.
            const int b12 = (quint8(m.dados.at(0)) << 8) | quint8(m.dados.at(1));
            const int b23 = (quint8(m.dados.at(1)) << 8) | quint8(m.dados.at(2));
            if (b12 > 1 && b23 == 1) {
                if (modelo.ponteira500()) {
                    e.escala.escalaPonteira = 500;
                } else {
                    // Index 2 takes the third probe's multi; an index past the list leaves the
                    // value as read.
                    const Ponteiras p = CarregaPonteiras(db_, e.ref, e.versao);
                    if (e.escala.escalaPonteira >= 0 && e.escala.escalaPonteira < p.multi.size())
                        e.escala.escalaPonteira = p.multi.at(e.escala.escalaPonteira);
                }
            }
        }
    }
    // When this is false DecodificaMedicoes ignores the scale found above.
    e.escala.usaPonteira = modelo.usaPonteiraNaCalibracao(e.versao);

    e.escala.relacaoPotencia = 1.0;
    if (serieF) {
        const RespostaModBus x = e.comando(3, 58, 3);
        if (Valida(x, 6)) {
            // The primary spans two registers, high word first: secondary 115 and words 0 and
            // 13800 give 13800 / 115 = 120.
            const auto rel = CalculaRelacaoPotencia(Palavra(x.dados, 1),
                                                    (quint32(Palavra(x.dados, 2)) << 16) | Palavra(x.dados, 3));
            e.escala.relacaoPotencia = rel.valor;
            if (rel.aviso)
                dlg_.avisa(TextoRes(21260), TextoRes(330));
        }
    } else {
        const RespostaModBus x = e.comando(3, 17, 1);
        if (Valida(x, 2))
            e.escala.relacaoPotencia = Palavra(x.dados, 1);
    }
}

void CicloCalibrador::ConfereRelogio()
{
    EnlaceCalibrador& e = enlace[0];
    const auto lido = e.leRelogio();
    if (lido)
        relogioEquipamento = e.relogioLido;
    // A close may have been requested while the clock was read; then no question may open.
    if (!lido || bFechar)
        return;
    const QDateTime pc = relogio_.agora();
    if (!RelogioDiferente(pc, lido))
        return;
    const QString formato = QStringLiteral("dd/MM/yyyy  HH:mm:ss");
    const QString texto = TextoRes(1575) + QStringLiteral("\n\n") + TextoRes(1565) + pc.toString(formato) +
                          QLatin1Char('\n') + TextoRes(760) +
                          (lido->isValid() ? lido->toString(formato) : relogioEquipamento) + QStringLiteral("\n\n") +
                          TextoRes(1580);
    if (dlg_.pergunta(texto, Dialogos::SimNao, Dialogos::Pergunta, TextoRes(330), Dialogos::Nenhuma, Dialogos::Nao)
        != Dialogos::Sim)
        return;
    if (e.acertaRelogio())
        relogioEquipamento = e.relogioLido;
}

// A failed read clears the previous reading, so ComparaMedicoes does not work with stale values.
// The current divisor applies to the standard alone.
void CicloCalibrador::LeMedicoes(int link)
{
    EnlaceCalibrador& e = enlace[link];
    const RespostaModBus r = e.comando(4, 1, 25);
    // Anything but the 50 bytes of registers 1 to 25 is no measurement.
    medicoes[link] = r.estado == RespostaModBus::Dados
        ? DecodificaMedicoes(r.dados, e.escala, link == 1 ? divisorPadrao_ : 1)
        : std::nullopt;
}

// Differences are standard minus device, while percentages are positive when the device reads
// higher: 200 V against 190 V gives -10, 5 % and the flag +.
void CicloCalibrador::ComparaMedicoes()
{
    if (!medicoes[0] || !medicoes[1]) {
        comparacao.reset();
        return;
    }
    std::array<ComparacaoFase, 3> c;
    for (int f = 0; f < 3; ++f) {
        // A single-phase device under test has no phases S and T to compare.
        if (f > 0 && !enlace[0].trifasico) {
            c[f].valida = false;
            continue;
        }
        const FaseCalibracao& t = (*medicoes[0])[f];
        const FaseCalibracao& s = (*medicoes[1])[f];
        c[f].difTensao = s.tensao - t.tensao;
        c[f].perceTensao = Percentual(t.tensao, s.tensao);
        c[f].r1 = MarcaDiferenca(c[f].perceTensao, 0.5);
        c[f].difCorrente = s.corrente - t.corrente;
        c[f].perceCorrente = Percentual(t.corrente, s.corrente);
        c[f].r2 = MarcaDiferenca(c[f].perceCorrente, 0.5);
    }
    // Active power is compared on the first phase only, against a limit of 1 instead of 0.5.
    const FaseCalibracao& t = (*medicoes[0])[0];
    const FaseCalibracao& s = (*medicoes[1])[0];
    c[0].difKw = s.kw - t.kw;
    c[0].perceKw = Percentual(t.kw, s.kw);
    c[0].r3 = MarcaDiferenca(c[0].perceKw, 1);
    comparacao = c;
}

void CicloCalibrador::RegistraOperacao(const QString& etiqueta, int funcao, long endereco,
                                       const QByteArray& resposta, const QList<quint16>& valores)
{
    const QString texto = TextoOperacao(etiqueta, funcao, int(endereco), valores, resposta);
    ponte_.registraLog(texto, true);
    const QTime h = relogio_.agora().time();
    // At 10:15:30.250 the day has 36930.250 seconds, whose last four characters are .250.
    const QString segundos =
        QString::number(h.msecsSinceStartOfDay() / 1000.0, 'f', 3).right(4);  // separator and milliseconds
    if (aoLog_)
        aoLog_(h.toString(QStringLiteral("hh:mm:ss")) + segundos + QLatin1Char(' ') + texto);
}

void CicloCalibrador::executaComando()
{
    EnlaceCalibrador& e = enlace[0];
    // Logs a finished command and sets falhaComando, empty on success. An answer counts as success
    // with or without data. The exchange itself runs while the arguments are evaluated, before
    // this body.
    const auto registra = [&](const char* info, const char* erro, int fn, long end, const RespostaModBus& r,
                              const QList<quint16>& valores) {
        const bool ok = r.estado == RespostaModBus::Dados || r.estado == RespostaModBus::Ok;
        RegistraOperacao(QLatin1String(ok ? info : erro), fn, end, ok ? r.texto() : QByteArray(), valores);
        falhaComando = ok ? QString()
                          : TextoRes(208)
                                + (r.codigoErro != 0 ? QString::number(r.codigoErro) + QLatin1Char('-') + r.textoErro
                                                     : QString());
        return ok;
    };
    switch (iComando_) {
    case LeBits:
    case LeParametros:
    case LeVariaveis: {
        const int fn = iComando_ == LeBits ? 1 : iComando_ == LeParametros ? 3 : 4;
        registra("LER - INFO ", "LER - ERROR", fn, leituraInicio_, e.comando(fn, leituraInicio_, leituraQtd_), {});
        break;
    }
    case EscreveRegistro:
        registra("ESC - INFO ", "ESC - ERROR", 6, escritaEndereco_, e.comando(6, escritaEndereco_, 0, {valor1_}),
                 {quint16(valor1_)});
        break;
    case EscreveRegistros:
        registra("ESC - INFO ", "ESC - ERROR", 16, escritaEndereco_,
                 e.comando(16, escritaEndereco_, 2, {valor1_, valor2_}), {quint16(valor1_), quint16(valor2_)});
        break;
    case ExecutaBit: {
        // The devices take 0x00FF and 0xFF00 as they are; the values stay.
        const quint16 v = bitFF00_ ? 0xFF00 : 0x00FF;
        registra("CMD - INFO ", "CMD - ERROR", 5, bitEndereco_, e.comando(5, bitEndereco_, 0, {v}), {v});
        break;
    }
    case DefineSerie:
        // The identity shown is now out of date, so the next tick identifies the device again.
        // After a failure the connection stays.
        if (registra("CMD - INFO ", "CMD - ERROR", 6, 9005, e.comando(6, 9005, 0, {iNovoSerial_}),
                     {quint16(iNovoSerial_)}))
            bReconectar = true;
        break;
    case Acionamento:
        // Not exclusive: one pass can serve an alarm and a bank request. The alarm uses a single
        // coil, 1010, and its value tells on from off.
        if (iAlarme_) {
            const quint16 v = iAlarme_ == 1 ? 0x00FF : 0xFF00;
            registra("ACI - INFO ", "ACI - ERROR", 5, 1010, e.comando(5, 1010, 0, {v}), {v});
            iAlarme_ = 0;
        }
        if (iAcaoBanco_) {
            // A bank has two coils, one for each action, and both take 0xFF00: bank 3 is switched
            // on at 1013 and off at 1033.
            const long bobina = (iAcaoBanco_ == 1 ? 1010 : 1030) + iBanco_;
            registra("ACI - INFO ", "ACI - ERROR", 5, bobina, e.comando(5, bobina, 0, {0xFF00}), {0xFF00});
            iAcaoBanco_ = 0;
        }
        break;
    default: break;
    }
}

// Returns the wait until the next call in milliseconds, or -1 when the window has closed and no
// further tick is due.
int CicloCalibrador::tick()
{
    // An ending program (a signal, a logout) closes the window as Fechar would.
    if (Dialogos::encerramentoPedido() && !bFechar) {
        bFechar = true;
        iComando_ = Nenhum;
        bConectado = false;
    }
    // Remembered before passo, because a request that arrives during it has not yet been carried
    // out.
    const bool fechava = bFechar;
    passo();
    if (!bFechar)
        return kIntervaloMs;
    // Closed by this tick, or asked to close while it ran: then the close runs now.
    if (!fechava)
        passo();
    return -1;
}

// Takes the first case that applies and returns, so the order is the priority: close,
// communication off, reconnect, no connection, measurement, command. Reconnect precedes the
// connection test because trocaPorta clears bConectado, and the other order would never reconnect.
void CicloCalibrador::passo()
{
    if (bFechar) {
        for (auto& e : enlace)
            e.fecha();
        link_.defineParar(false);  // the stop request was this window's own
        return;
    }
    if (!bComunicacaoAtiva) {
        lampada_ = Lampada::Neutra;
        return;
    }
    if (bReconectar) {
        IniciaCalibrador();
        return;
    }
    if (!bConectado) {
        lampada_ = Lampada::Vermelha;
        return;
    }
    if (iComando_ == Nenhum) {
        // After a command or a connection the lamp goes from yellow to green to neutral over the
        // next idle ticks, then keeps its state.
        lampada_ = lampada_ == Lampada::Amarela ? Lampada::Verde : lampada_ == Lampada::Verde ? Lampada::Neutra : lampada_;
        if (enlace[0].identificado)
            LeMedicoes(0);
        if (bPadraoAtivo && enlace[1].identificado) {
            LeMedicoes(1);
            if (enlace[0].identificado)
                ComparaMedicoes();
        }
        return;
    }
    lampada_ = Lampada::Amarela;
    executaComando();
    // Cleared only after execution, so pedeComando refuses a new command while one runs.
    iComando_ = Nenhum;
}

}  // namespace Programacao
