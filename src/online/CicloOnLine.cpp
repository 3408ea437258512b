#include "CicloOnLine.h"

#include "Conversoes.h"
#include "Dialogos.h"
#include "Equipamento.h"
#include "Harmonicas.h"
#include "Quadros.h"
#include "Relogio.h"
#include "Textos.h"

#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <cmath>

namespace OnLine {

GravadorOnLine::~GravadorOnLine() = default;

bool GravadorOnLine::gravaComunicacao(const QDateTime&, const Grandezas&) { return true; }

bool GravadorOnLine::gravaLeitura(const QDateTime& instante, const Grandezas* g, const Harmonicas6* harm,
                                  const std::array<bool, 6>* lidas)
{
    bool ok = true;
    if (g)
        ok = gravaMedidas(instante, *g) && ok;
    if (harm && lidas)
        ok = gravaCH(instante, *harm, *lidas) && ok;
    return ok;
}

// ---------------------------------------------------------------------------------------
// Database look-ups

std::optional<DadosEquip> CarregaDadosEquip(QSqlDatabase db, const QString& ref, const QString& serie)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT CODIGO, MEIO, ENDER, INTERVALO, DEM_PT, DEM_FPT, DESC_ED1, DESC_ED2, TAXA, "
                             "IP, PORTA, INTEGRA, X3 FROM EQUIP WHERE REF = :r AND SERIE = :s"));
    q.bindValue(QStringLiteral(":r"), ref);
    q.bindValue(QStringLiteral(":s"), serie);
    if (!q.exec() || !q.next())
        return std::nullopt;
    DadosEquip e;
    e.ref = ref;
    e.serie = serie;
    e.codigo = q.value(0).toInt();
    e.meio = q.value(1).toString().trimmed().toUpper();
    e.ender = q.value(2).toInt();
    e.intervalo = q.value(3).toInt();
    e.demPonta = q.value(4).toInt();
    e.demForaPonta = q.value(5).toInt();
    e.descEd1 = q.value(6).toString();
    e.descEd2 = q.value(7).toString();
    e.taxa = q.value(8).toInt();
    e.ip = q.value(9).toString();
    e.porta = q.value(10).toInt();
    e.integra = q.value(11).toInt();
    e.x3 = q.value(12).toInt() != 0;

    QSqlQuery d(db);
    d.prepare(QStringLiteral("SELECT TIPOEQUIP, VELOC, SAIDAS, CH_T_M, CH_T_MO, CH_C_M, CH_C_MO, RELOGIO, FASE, "
                             "PORTATIL, CONSUMOS, DEMANDA, FALTA_KVAR, EXC_KVAR FROM DET_EQUIP WHERE REF = :r"));
    d.bindValue(QStringLiteral(":r"), ref);
    if (!d.exec() || !d.next())
        return std::nullopt;
    const auto sim = [&d](int i) {
        const QVariant v = d.value(i);
        const QString t = v.toString().trimmed().toUpper();
        return t == QLatin1String("S") || t == QLatin1String("M") || t == QLatin1String("-1") || v.toInt() != 0;
    };
    const auto medido = [&d](int i) { return d.value(i).toString().trimmed().toUpper() == QLatin1String("M"); };
    e.tipoEquip = d.value(0).toInt();
    e.veloc = d.value(1).toInt();
    e.saidas = d.value(2).toInt();
    e.chTM = d.value(3).toInt();
    e.chTMO = sim(4);
    e.chCM = d.value(5).toInt();
    e.chCMO = sim(6);
    e.relogio = sim(7);
    e.fase = d.value(8).toInt();
    e.portatil = sim(9);
    e.consumos = medido(10);
    e.demanda = medido(11);
    e.faltaKvar = medido(12);
    e.excKvar = medido(13);
    return e;
}

Ponteiras CarregaPonteirasOnLine(QSqlDatabase db, const QString& ref, const QString& versao)
{
    Ponteiras p;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT VERSAO, PONTEIRA, CORRENTE, MULTI FROM PONTEIRAS WHERE REF = :r ORDER BY PONTEIRA"));
    q.bindValue(QStringLiteral(":r"), ref);
    if (!q.exec())
        return p;
    struct Linha {
        QString versao, ponteira, corrente;
        qint16 multi;
    };
    QList<Linha> linhas;
    QString melhor;
    while (q.next()) {
        Linha l{q.value(0).toString().trimmed(), q.value(1).toString(), q.value(2).toString(), qint16(q.value(3).toInt())};
        // The highest version not above the device's, compared as numbers.
        if (ComparaVersao(l.versao, versao) > 0)
            continue;
        if (melhor.isNull() || ComparaVersao(l.versao, melhor) > 0)
            melhor = l.versao;
        linhas.append(l);
    }
    for (const Linha& l : linhas) {
        if (ComparaVersao(l.versao, melhor) != 0)
            continue;
        p.textos.append(l.ponteira.trimmed().leftJustified(9, QLatin1Char(' '), true)
                        + l.corrente.trimmed().rightJustified(5, QLatin1Char(' ')) + QLatin1Char('A'));
        p.multiplicadores.append(l.multi);
    }
    return p;
}

QStringList CarregaDescOcorrencias(QSqlDatabase db)
{
    QStringList d;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT CODIGO, DESCRICAO FROM TABOCORRE ORDER BY CODIGO")))
        return d;
    while (q.next()) {
        const int c = q.value(0).toInt();
        if (c < 0 || c > 255)
            continue;
        while (d.size() <= c)
            d.append(QString());
        d[c] = q.value(1).toString();
    }
    return d;
}

// ---------------------------------------------------------------------------------------
// The program's link

SelecaoLink SelecaoDe(const DadosEquip& e)
{
    SelecaoLink s;
    s.ref = e.ref;
    s.serie = e.serie;
    s.codigo = e.codigo;
    s.meio = e.meio.isEmpty() ? QStringLiteral("S") : e.meio;
    s.ender = e.ender;
    s.tipoEquip = e.tipoEquip;
    s.velocidade = e.taxa != 0 ? e.taxa : e.veloc;
    s.ip = e.ip;
    s.porta = e.porta;
    return s;
}

// ---------------------------------------------------------------------------------------
// The cycle

CicloOnLine::CicloOnLine(PortaDoLink& porta, Relogio& relogio, Dialogos& dialogos, Carregador carrega,
                         JanelaLink* painel)
    : porta_(porta), relogio_(relogio), dialogos_(dialogos), carrega_(std::move(carrega)), painel_(painel)
{
    botSDTag.fill(QStringLiteral("0"));
}

void CicloOnLine::status(int texto, const QString& extra)
{
    if (painel_)
        painel_->DefinePainel(QStringLiteral("stat"), TextoRes(texto) + extra);
}

RespostaModBus CicloOnLine::troca(int funcao, long inicio, long quantidade, const QList<long>& valores)
{
    if (registrar)
        registro.append(QStringLiteral("F%1 %2x%3").arg(funcao).arg(inicio).arg(quantidade));
    if (porta_.parar())
        return {};
    return porta_.troca(PedidoModBus{porta_.enderecoDispositivo(), funcao, inicio, quantidade, valores}, false);
}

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
    serieSel_ = serie.trimmed();
    refSel_ = ref.trimmed();
    bReconectar = true;
    porta_.defineParar(true);
}

bool CicloOnLine::pedeAlarme()
{
    if (dialogos_.perguntaSimNao(TextoRes(20703), TextoRes(330), Dialogos::Sim, Dialogos::Nao) != Dialogos::Sim)
        return false;
    bCmdAlarme = true;
    return true;
}

bool CicloOnLine::pedeBanco(int i)
{
    if (i < 1 || i > 16 || !botSDEnabled[size_t(i)])
        return false;
    if (dialogos_.perguntaSimNao(TextoRes(20703), TextoRes(330), Dialogos::Sim, Dialogos::Nao) != Dialogos::Sim)
        return false;
    PedidoBanco[size_t(i)] = true;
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
    if (!bGravar)
        UltimoRegistro = relogio_.agora();
    bGravar = true;
}

void CicloOnLine::fecha()
{
    bFechar = true;
    porta_.defineParar(true);
}

ConfigGrand CicloOnLine::configGrand() const
{
    ConfigGrand c;
    c.familia = equip.tipoEquip;
    c.ref = RefAtual;
    c.versao = Versao;
    c.portatil = equip.portatil;
    c.trifasico = equip.fase == 3;
    c.correntePonteira = CorrentePonteira;
    c.relacaoTP = RelacaoTP;
    c.fpReferencia = FPReferencia;
    c.fatorX3 = (equip.fase == 3 || RefAtual == QLatin1String("KM7600C")) ? 1 : (equip.x3 ? 3 : 1);
    c.consumos = equip.consumos;
    c.demanda = equip.demanda;
    c.faltaKvar = equip.faltaKvar;
    c.excKvar = equip.excKvar;
    return c;
}

int CicloOnLine::tick()
{
    registro.clear();
    medidasDevidas_ = chDevido_ = false;
    if (Dialogos::encerramentoPedido())
        fecha();
    const auto fim = [this] { return bFechar ? -1 : intervaloProximo; };
    if (bFechar)
        return -1;
    bool primeiro = false;
    if (bReconectar) {
        if (!configuraEquip())
            return fim();
        primeiro = true;
    }
    if (SerieAtual.isEmpty() || RefAtual.isEmpty())
        return fim();
    if (!ckComm) {
        Contador = 0;
        return fim();
    }
    if (++Contador > 20)
        Contador = 1;
    porta_.bombeia();
    if (bFechar)
        return fim();
    bool estadoDevido = Contador % 3 == 0;

    // A backlog of intervals is recorded once, at the latest boundary not after now.
    const QDateTime agora = relogio_.agora();
    bRegistrar = false;
    if (bGravar && Intervalo > 0) {
        const qint64 passado = UltimoRegistro.secsTo(agora);
        if (passado >= Intervalo) {
            UltimoRegistro = UltimoRegistro.addSecs(passado / Intervalo * Intervalo);
            bRegistrar = true;
        }
    }
    intervaloProximo = bRegistrar ? 800 : 1400;

    if (equip.ender == 0 && equip.meio != QLatin1String("A")) {
        porta_.mostraFalha();
        return fim();
    }
    if (Contador == 1) {
        status(1515);
        if (registrar)
            registro.append(QStringLiteral("ID"));
        const PortaDispositivo::Identificacao id = porta_.identifica();
        if (!id.ok || porta_.parar()) {
            if (!porta_.parar()) {
                if (equip.tipoEquip == 3) {
                    dialogos_.pergunta(TextoRes(1500), Dialogos::SoOk, Dialogos::Exclamacao, TextoRes(1505));
                } else {
                    dialogos_.pergunta(TextoRes(1500) + QStringLiteral("\n\nREF: ") + id.refRespondida.left(7)
                                           + QStringLiteral("\nSÉRIE: ") + id.serieRespondida.left(6),
                                       Dialogos::SoOk, Dialogos::Exclamacao, TextoRes(1505));
                }
            }
            RefAtual.clear();
            SerieAtual.clear();
            ckComm = false;
            return fim();
        }
        Versao = id.versao;
        if (carregaPonteiras)
            ponteiras = carregaPonteiras(RefAtual, Versao);
        status(1510);
    }
    if (!ckComm)
        return fim();
    flags_ = CalculaFlags(RefAtual, Versao, equip.portatil);

    if (primeiro) {
        status(1775);
        UltimoRegPulsos = agora;
        Ligacao = QLatin1Char(' ');
        if (parametros() == Passo::Fim)
            return fim();
        status(4605);
    }
    if (bCmdAlarme && comandoAlarme(estadoDevido) == Passo::Fim)
        return fim();
    if (bCmdBanco && comandosBanco() == Passo::Fim)
        return fim();
    if (!ckComm)
        return fim();
    status(4655);
    if ((equip.tipoEquip == 0 || equip.tipoEquip == 3) && estadoDevido && (bRegistrar || PaginaAtiva == 1 || primeiro)
        && estadoAlarme() == Passo::Fim)
        return fim();
    if (!ckComm || quadro(primeiro) == Passo::Fim)
        return fim();
    if (!ckComm || apaga() == Passo::Fim)
        return fim();
    if (bEntradasDigitais && entradasDigitais() == Passo::Fim)
        return fim();
    if (PaginaAtiva == 1 && RefAtual == QLatin1String("KM7800C") && bancos7800() == Passo::Fim)
        return fim();
    if (PaginaAtiva == 1 && bTemSaidas && bancos() == Passo::Fim)
        return fim();
    if ((PaginaAtiva != 1 || bRegistrar || primeiro) && ondasERms() == Passo::Fim)
        return fim();
    if (equip.tipoEquip == 0 && (bRegistrar || PaginaAtiva == 5 || primeiro) && leOcorrencias() == Passo::Fim)
        return fim();
    if (equip.tipoEquip == 0 && (bRegistrar || PaginaAtiva == 6 || primeiro) && leManutencao() == Passo::Fim)
        return fim();
    registraLeitura();
    if (!ckComm)
        return fim();
    if (primeiro || Contador == 20)
        relogio();
    return fim();
}

bool CicloOnLine::configuraEquip()
{
    porta_.fecha();
    porta_.defineParar(false);
    bApagaOco = false;
    bAlarmeDemanda = false;
    if (!SerieAtual.isEmpty()) {
        if (salvaConsumo)
            salvaConsumo(monitor);
        if (guardaEquip)
            guardaEquip();
    }
    bGravar = false;
    bGravarPulsos = false;

    const std::optional<DadosEquip> d = carrega_ ? carrega_(refSel_, serieSel_) : std::nullopt;
    if (!d) {
        // Without its rows the device cannot be talked to.
        bReconectar = false;
        RefAtual.clear();
        SerieAtual.clear();
        temEquip = false;
        dialogos_.erro(TextoRes(9965), TextoRes(330));
        return false;
    }
    equip = *d;
    temEquip = true;
    const QString& ref = equip.ref;
    const QString& serie = equip.serie;
    const QString r7 = ref.left(7);
    bIntegrador = serie.endsWith(QLatin1Char('A')) && ref == QLatin1String("KM7600C");
    bSemFatorX3 = ref == QLatin1String("KM7600C");
    bTPPrimSec = r7 == QLatin1String("KM7300C") && serie.endsWith(QLatin1Char('F'));
    static const QStringList bidir{QStringLiteral("KM4300T"), QStringLiteral("KM8530R"), QStringLiteral("KM8350R"),
                                   QStringLiteral("KM4150T"), QStringLiteral("KM4350T")};
    bBidirecional = ref == QLatin1String("KM7800C") || (bidir.contains(r7) && serie.endsWith(QLatin1Char('D')));
    if (equip.ender == 0 && equip.meio != QLatin1String("A"))
        dialogos_.pergunta(TextoRes(1450) + serie + QStringLiteral(" - ") + ref + TextoRes(1455), Dialogos::SoOk,
                           Dialogos::Critico, TextoRes(330));
    bEntradasDigitais = !ref.isEmpty()
                        && QStringLiteral("KM4300T|KM4350T|KM8350R|KM8530R|KM4800T").contains(ref);
    Intervalo = equip.intervalo > 0 ? equip.intervalo : 60;
    vgDemContrato[1] = std::max(equip.demPonta, 1);
    vgDemContrato[2] = std::max(equip.demForaPonta, 1);
    Integra = equip.integra > 0 ? equip.integra : 60;
    const QDateTime agora = relogio_.agora();
    demanda.reinicia(agora, Integra);
    monitor.primeiraLeitura = true;
    bTemSaidas = equip.saidas > 0;
    PedidoBanco.fill(false);
    bCmdBanco = false;
    // the port points at the selected equipment on (re)connection
    porta_.defineSelecao(SelecaoDe(equip));
    if (equip.meio == QLatin1String("S") && ckComm && !porta_.conecta()) {
        status(123);
        bReconectar = false;
        return false;
    }
    PontosTensao = std::max(equip.chTM, 1);
    PontosCorrente = std::max(equip.chCM, 1);
    SerieAtual = serie;
    RefAtual = ref;
    if (painel_)
        painel_->DefinePainel(QStringLiteral("dhc"), equip.relogio ? TextoRes(1470) : QString());
    Contador = 0;
    bReconectar = false;
    if (ckComm)
        status(1480, serie + QStringLiteral(" - ") + ref);
    UltimoRegistro = agora;
    if (carregaDescOcorrencias)
        DescOcorrencia = carregaDescOcorrencias();
    if (carregaConsumo)
        carregaConsumo(monitor);
    monitor.primeiraLeitura = true;
    return true;
}

CicloOnLine::Passo CicloOnLine::parametros()
{
    const int fam = equip.tipoEquip;
    // The wave length depends on the firmware, known only now.
    PontosTensao = PontosOnda(RefAtual, Versao, equip.chTM);
    PontosCorrente = PontosOnda(RefAtual, Versao, equip.chCM);
    if (fam == 1 || fam == 2) {
        RelacaoTP = 1;
        FPReferencia = 1;
        return Passo::Segue;
    }
    if (fam == 3) {
        FPReferencia = 1;
        const RespostaModBus r = troca(3, 700, 8);
        if (porta_.parar())
            return Passo::Fim;
        if (valida(r) && r.dados.size() >= 12) {
            const qint64 den = GeraLongLE(r.dados.mid(4, 4));
            if (den != 0)
                RelacaoTP = double(GeraLongLE(r.dados.mid(0, 4))) / double(den);
            CorrentePonteira = int(GeraLongLE(r.dados.mid(8, 4)));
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
        TN = U16(r.dados, 1) == 127 ? 190 : 380;
        const int indice = U16(r.dados, 3);
        const RespostaModBus p = troca(3, 2143, 2);
        if (porta_.parar())
            return Passo::Fim;
        const bool regra500 = valida(p) && p.dados.size() >= 4 && U16(p.dados, 1) > 1 && U16(p.dados, 3) == 1;
        if (RefAtual.left(7) == QLatin1String("KM4300T") || regra500)
            CorrentePonteira = 500;
        else
            CorrentePonteira = ElementoVetor(qint16(indice), ponteiras.multiplicadores);
    } else {
        porta_.mostraFalha();
    }
    if (bTPPrimSec) {
        r = troca(3, 58, 3);
        if (porta_.parar())
            return Passo::Fim;
        if (valida(r) && r.dados.size() >= 6 && U16(r.dados, 1) != 0)
            RelacaoTP = U32(r.dados, 3) / U16(r.dados, 1);
        else if (!valida(r))
            porta_.mostraFalha();
    } else {
        r = troca(3, 17, 1);
        if (porta_.parar())
            return Passo::Fim;
        if (valida(r))
            RelacaoTP = U16(r.dados, 1);
        else
            porta_.mostraFalha();
    }
    r = troca(3, 3, 1);
    if (porta_.parar())
        return Passo::Fim;
    if (valida(r)) {
        FPReferencia = U16(r.dados, 1) / 100.0;
        if (FPReferencia <= 0)
            FPReferencia = 1;
        status(4605);
    } else {
        porta_.mostraFalha();
    }
    if (carregaConsumo)
        carregaConsumo(monitor);
    monitor.primeiraLeitura = true;
    status(1775);
    r = troca(3, 41, 1);
    Ligacao = QLatin1Char(' ');
    if (valida(r)) {
        const int alto = quint8(r.dados.at(0));
        Ligacao = alto == 0 ? QLatin1Char('Y') : alto == 1 ? QLatin1Char('D') : QLatin1Char(' ');
    }
    return Passo::Segue;
}

// The log line of a command and how it ended.
static void LogaComando(const QString& oque, const RespostaModBus& r)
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
    GravaMLog(QStringLiteral("ON-LINE ") + oque + QStringLiteral(": ") + res);
}

CicloOnLine::Passo CicloOnLine::comandoAlarme(bool& estadoDevido)
{
    status(4610);
    // The maker's value for "off" (0x00FF) is kept: the devices expect it.
    const long valor = botAlarmeTag == QLatin1String("1") ? 0x00FF : 0xFF00;
    const RespostaModBus r = troca(5, 1010, 0, {valor});
    if (porta_.parar())
        return Passo::Fim;
    LogaComando(QStringLiteral("ALARME %1").arg(valor, 4, 16, QLatin1Char('0')).toUpper(), r);
    if (r.estado == RespostaModBus::Excecao) {
        // Refused by the device: sending it again every tick changes nothing.
        bCmdAlarme = false;
        ultimoErroComando = TextoRes(20702).replace(QStringLiteral("%1"), QString::number(r.codigoExcecao));
        if (painel_)
            painel_->DefinePainel(QStringLiteral("stat"), ultimoErroComando);
        return Passo::Segue;
    }
    if (!r.falhou()) {
        status(4130);
        bCmdAlarme = false;
        estadoDevido = true;
    } else {
        porta_.mostraFalha();
    }
    return Passo::Segue;
}

CicloOnLine::Passo CicloOnLine::comandosBanco()
{
    status(4620);
    for (int i = 1; i <= 16; ++i) {
        if (!PedidoBanco[size_t(i)])
            continue;
        bool parado = false;
        Tenta(PoliticaTentativas::Vezes(3), {}, [&](int) {
            long coil, valor;
            if (RefAtual == QLatin1String("KM7800C")) {
                coil = i;
                valor = botSDTag[size_t(i)] == QLatin1String("1") ? 0x0000 : 0xFF00;
            } else {
                coil = botSDTag[size_t(i)] == QLatin1String("1") ? 1031 + i - 1 : 1011 + i - 1;
                valor = 0xFF00;
            }
            const RespostaModBus r = troca(5, coil, 0, {valor});
            if (porta_.parar()) {
                parado = true;
                return ResultadoTentativa::Termina;
            }
            LogaComando(QStringLiteral("BANCO %1 COIL %2").arg(i).arg(coil), r);
            if (r.estado == RespostaModBus::Excecao) {
                // The device refused it: the request ends with its code.
                PedidoBanco[size_t(i)] = false;
                ultimoErroComando = TextoRes(20704).replace(QStringLiteral("%1"), QString::number(i)) + QLatin1Char(' ')
                                    + TextoRes(20702).replace(QStringLiteral("%1"), QString::number(r.codigoExcecao));
                if (painel_)
                    painel_->DefinePainel(QStringLiteral("stat"), ultimoErroComando);
                return ResultadoTentativa::Termina;
            }
            if (!r.falhou()) {
                status(4130);
                PedidoBanco[size_t(i)] = false;
                return ResultadoTentativa::Aceita;
            }
            porta_.mostraFalha();
            return ResultadoTentativa::Repete;
        });
        if (parado)
            return Passo::Fim;
        if (PedidoBanco[size_t(i)]) {
            // Still pending: another bank's success does not drop it.
            ultimoErroComando = TextoRes(20704).replace(QStringLiteral("%1"), QString::number(i));
            if (painel_)
                painel_->DefinePainel(QStringLiteral("stat"), ultimoErroComando);
        }
    }
    bCmdBanco = std::any_of(PedidoBanco.begin() + 1, PedidoBanco.end(), [](bool b) { return b; });
    return Passo::Segue;
}

CicloOnLine::Passo CicloOnLine::estadoAlarme()
{
    RespostaModBus r;
    const Lido l = equip.tipoEquip == 3 ? le(r, 1, 0, 1) : le(r, 1, 1, 7);
    if (l != Lido::Ok)
        return l == Lido::Parado ? Passo::Fim : Passo::Segue;
    quint64 v = 0;
    for (char c : r.dados)
        v = (v << 8) | quint8(c);
    botAlarmeTag = v != 0 ? QStringLiteral("0") : QStringLiteral("1");
    return Passo::Segue;
}

CicloOnLine::Passo CicloOnLine::quadro(bool primeiro)
{
    const QList<Bloco> blocos = BlocosQuadro(equip.tipoEquip, porta_.rtuSobreTcp());
    QList<QByteArray> partes;
    bool ok = true;
    for (int b = 0; b < blocos.size(); ++b) {
        const RespostaModBus r = troca(4, blocos[b].inicio, blocos[b].quantidade);
        if (b == 0) {
            porta_.bombeia();
            if (porta_.parar())
                return Passo::Fim;
        }
        if (!valida(r)) {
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
    if (equip.tipoEquip == 1)
        f = QuadroFamilia1(partes.value(0), partes.value(1));
    else
        for (const QByteArray& p : partes)
            f += p;
    decodifica(f);
    if (bBidirecional)
        return consumoFornecido();
    return Passo::Segue;
}

void CicloOnLine::decodifica(const QByteArray& f)
{
    grandezas = MostraGrand(configGrand(), f);
    temGrandezas = true;
    if (grandezas.tn)
        TN = grandezas.tn;
    const QDateTime agora = relogio_.agora();
    ponta = horario.ePonta(agora);
    if (monitor.atualiza(agora, ponta, grandezas.kwh, dialogos_) && salvaConsumo)
        salvaConsumo(monitor);
    if (equip.fase == 3) {
        if (grandezas.temDemandaMedida) {
            demanda.demAtiva = grandezas.demAtiva;
        } else {
            if (demanda.amostra(agora, grandezas.P + 1, grandezas.Q + 1, grandezas.S + 1))
                status(4540);
            // The integrated demands stand in the device's demand rows of page 1.
            if (demanda.integrou) {
                const std::pair<const char*, double> linhas[] = {{"R9", demanda.demAtiva},
                                                                 {"R10", demanda.demReativa},
                                                                 {"R11", demanda.demAtivaMedia},
                                                                 {"R13", demanda.demAparenteMedia}};
                for (const auto& [nome, valor] : linhas) {
                    Campo k;
                    k.estado = Campo::Valor;
                    k.valor = valor;
                    k.decimais = 0;
                    grandezas.campos.insert(QLatin1String(nome), k);
                }
            }
        }
        bAlarmeDemanda = demanda.alarme(ckMonitor, ponta, vgDemContrato[1], vgDemContrato[2]);
    }
    medidasDevidas_ = bRegistrar;
    if (modoTeste && gravador && !gravador->gravaComunicacao(agora, grandezas))
        ++falhasGravacao;
}

void CicloOnLine::registraLeitura()
{
    // The due reading goes in as one write: its measurements and its harmonics.
    if (bRegistrar && gravador && (medidasDevidas_ || chDevido_)
        && !gravador->gravaLeitura(UltimoRegistro, medidasDevidas_ ? &grandezas : nullptr,
                                   chDevido_ ? &harmonicas : nullptr, chDevido_ ? &ondasLidas : nullptr))
        ++falhasGravacao;
    medidasDevidas_ = chDevido_ = false;
}

CicloOnLine::Passo CicloOnLine::consumoFornecido()
{
    RespostaModBus a, b;
    if (equip.tipoEquip == 3) {
        Lido l = le(a, 3, 180, 2, false);
        if (l == Lido::Ok)
            l = le(b, 3, 156, 2, false);
        if (l != Lido::Ok)
            return l == Lido::Parado ? Passo::Fim : Passo::Segue;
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
    if (equip.tipoEquip == 3) {
        fornecidoAtiva = FWS(r, 1);
        fornecidoReativa = 0;
        Campo k;
        k.estado = Campo::Valor;
        k.valor = FWS(r, 5);
        k.decimais = 3;
        grandezas.campos.insert(QStringLiteral("R7"), k);
        return;
    }
    const double fator = CorrentePonteira / 5.0 / 100;
    fornecidoAtiva = U32(r, 1) * fator;
    fornecidoReativa = U32(r, 5) * fator;
}

CicloOnLine::Passo CicloOnLine::apaga()
{
    const struct {
        bool* pedido;
        int texto;
        long coil;
        const char* nome;
    } ordens[] = {{&bApagaOco, 4625, 100, "APAGA OCORRENCIAS"}, {&bApagaManut, 4635, 9000, "APAGA MANUTENCAO"}};
    for (const auto& o : ordens) {
        if (!*o.pedido)
            continue;
        status(o.texto);
        const RespostaModBus r = troca(5, o.coil, 0, {0xFF00});
        if (porta_.parar())
            return Passo::Fim;
        LogaComando(QLatin1String(o.nome), r);
        if (r.estado == RespostaModBus::Excecao) {
            *o.pedido = false;
            ultimoErroComando = TextoRes(20702).replace(QStringLiteral("%1"), QString::number(r.codigoExcecao));
            if (painel_)
                painel_->DefinePainel(QStringLiteral("stat"), ultimoErroComando);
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
        mostraPulsos(r.dados);
    } else {
        porta_.mostraFalha();
    }
    return Passo::Segue;
}

void CicloOnLine::mostraPulsos(const QByteArray& r)
{
    const struct {
        int p, n;
    } campos[] = {{1, 4}, {5, 2}, {7, 4}, {11, 2}};
    for (int k = 0; k < 4; ++k) {
        const QByteArray b = r.mid(campos[k].p - 1, campos[k].n);
        pulsosErro[k] = b.size() < campos[k].n;
        if (pulsosErro[k])
            continue;
        pulsos[k] = b.count(char(0xFF)) == b.size() ? 0 : (campos[k].n == 4 ? U32(b, 1) : U16(b, 1));
    }
    if (!bGravarPulsos)
        return;
    const int intervalo = std::clamp(IntervaloPulsos, 1, 3600);
    const QDateTime agora = relogio_.agora();
    const qint64 passado = UltimoRegPulsos.secsTo(agora);
    if (passado < intervalo)
        return;
    UltimoRegPulsos = UltimoRegPulsos.addSecs(passado / intervalo * intervalo);
    if (std::any_of(std::begin(pulsosErro), std::end(pulsosErro), [](bool e) { return e; }))
        return;
    if (gravador && !gravador->gravaMovED(UltimoRegPulsos, pulsos))
        ++falhasGravacao;
}

void CicloOnLine::defineTagBanco(int i, bool ligado) { botSDTag[size_t(i)] = ligado ? QStringLiteral("1") : QStringLiteral("0"); }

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
    NumBancos = std::min(U16(n.dados, 1), 16);
    while (AcionamentosBanco.size() < NumBancos)
        AcionamentosBanco.append(0);
    while (TempoBanco.size() < NumBancos)
        TempoBanco.append(0);
    const bool semBotoes = QStringLiteral("|KM7300C|KM7400C|").contains(QLatin1Char('|') + RefAtual + QLatin1Char('|'));
    for (int i = 1; i <= 16; ++i)
        botSDEnabled[size_t(i)] = i <= NumBancos && !semBotoes;
    RespostaModBus e;
    if (const Lido l = le(e, 1, 6, 16, false); l != Lido::Ok)
        return l == Lido::Parado ? Passo::Fim : Passo::Segue;
    status(4605);
    const int bits = quint8(e.dados.at(0)) | (e.dados.size() > 1 ? quint8(e.dados.at(1)) << 8 : 0);
    for (int i = 1; i <= NumBancos; ++i)
        defineTagBanco(i, (bits >> (i - 1)) & 1);
    return Passo::Segue;
}

CicloOnLine::Passo CicloOnLine::ondasERms()
{
    const int fam = equip.tipoEquip;
    if (fam == 1) {
        // Taken from the decoded frame rather than re-read from the page's labels.
        if (temGrandezas) {
            const char* nomes[] = {"R1", "S1", "T1", "R2", "S2", "T2"};
            for (int k = 0; k < 6; ++k)
                ValorEficaz[size_t(k + 1)] = Trunca2(grandezas.valor(QLatin1String(nomes[k])));
        }
    } else {
        RespostaModBus r;
        const Lido l = le(r, 4, 1, 6);
        if (l == Lido::Parado)
            return Passo::Fim;
        if (l == Lido::Ok) {
            for (int k = 0; k < 3; ++k)
                ValorEficaz[size_t(k + 1)] = Trunca2(U16(r.dados, 1 + 2 * k) / 64.0 * RelacaoTP);
            const int x3 = configGrand().fatorX3;
            for (int k = 0; k < 3; ++k) {
                double v = U16(r.dados, 7 + 2 * k);
                if (flags_.algum())
                    v = v * CorrentePonteira / 5 / 100;
                ValorEficaz[size_t(k + 4)] = Trunca2(v / 8 * x3);
            }
            status(4605);
        }
    }
    // No waves over direct RTU frames, nor from families 1 and 2 (no wave registers).
    if (porta_.rtuSobreTcp() || fam == 1 || fam == 2)
        return Passo::Segue;

    for (auto& h : harmonicas)
        h.fill(0);
    ondasLidas.fill(false);
    const bool tri = equip.fase == 3;
    const long inicio[] = {100, 225, 350, 475, 600, 725};
    for (int n = 0; n < 6; ++n) {
        const bool tensao = n < 3;
        if ((tensao && !equip.chTMO) || (!tensao && !equip.chCMO) || (!tri && n % 3 != 0))
            continue;
        if (tensao)
            status(4670, QStringLiteral(" %1...").arg(QLatin1Char("RST"[n])));
        else
            status(4720 + 5 * (n - 3));
        // Currents have their own sample count.
        const int pontos = tensao ? PontosTensao : PontosCorrente;
        RespostaModBus r;
        const Lido l = le(r, 4, inicio[n], pontos);
        if (l == Lido::Parado)
            return Passo::Fim;
        if (l == Lido::Falhou) {
            if (n == 0)
                break;
            continue;
        }
        status(4605);
        std::vector<double> amostras(size_t(std::min(pontos, int(r.dados.size() / 2))));
        for (size_t i = 0; i < amostras.size(); ++i)
            amostras[i] = U16(r.dados, int(2 * i + 1));
        ondas[size_t(n)] = amostras;
        ondasLidas[size_t(n)] = true;
        const bool forte = tensao ? ValorEficaz[size_t(n + 1)] > 50
                                  : ValorEficaz[size_t(n + 1)] > NumSng(CorrentePonteira * 0.05);
        if (forte && !amostras.empty()) {
            std::vector<float> h;
            std::vector<double> copia = amostras;
            harmonicas[size_t(n)][0] = GeraCH(copia, h);
            for (int k = 1; k <= 25; ++k)
                harmonicas[size_t(n)][size_t(k)] = Trunca2(h.at(size_t(2 * k - 2)));
        }
    }
    const bool algumaLida = std::any_of(ondasLidas.begin(), ondasLidas.end(), [](bool b) { return b; });
    if (algumaLida)
        ++leiturasOnda;
    chDevido_ = fam != 3 && bRegistrar && algumaLida;
    return Passo::Segue;
}

CicloOnLine::Passo CicloOnLine::leOcorrencias()
{
    status(4745);
    const RespostaModBus c = troca(4, 10000, 1);
    if (porta_.parar())
        return Passo::Fim;
    QStringList codigos;
    const auto analisa = [&codigos](const QByteArray& d) {
        for (int p = 1; p + 1 <= d.size(); p += 2) {
            const int codigo = quint8(d.at(p));
            if (codigo == 255)
                break;
            codigos.append(QStringLiteral("%1").arg(codigo, 2, 10, QLatin1Char('0')));
        }
    };
    if (!valida(c)) {
        if (PaginaAtiva != 5)
            return Passo::Segue;
        porta_.mostraFalha();
    } else {
        const int n = quint8(c.dados.at(c.dados.size() - 1));
        if (n >= 1) {
            if (porta_.rtuSobreTcp() && n >= 25) {
                for (int j = 1; j <= 4; ++j) {
                    const int qtd = std::min(25, n - 25 * (j - 1));
                    if (qtd < 1)
                        break;
                    RespostaModBus r;
                    const Lido l = le(r, 4, 10001 + 25 * (j - 1), qtd, false);
                    if (l == Lido::Parado)
                        return Passo::Fim;
                    if (l == Lido::Ok) {
                        status(4605);
                        analisa(r.dados);
                    }
                }
            } else {
                RespostaModBus r;
                const Lido l = le(r, 4, 10001, n, false);
                if (l == Lido::Parado)
                    return Passo::Fim;
                if (l == Lido::Ok) {
                    status(4605);
                    analisa(r.dados);
                }
            }
        }
    }
    if (codigos.isEmpty())
        codigos = {QStringLiteral("00"), QStringLiteral("  ")};
    CodOcorrencia = codigos;
    return Passo::Segue;
}

CicloOnLine::Passo CicloOnLine::leManutencao()
{
    if (!bTemSaidas || NumBancos < 1)
        return Passo::Segue;
    status(4760);
    RespostaModBus a, t;
    if (const Lido l = le(a, 4, 10101, NumBancos, false); l != Lido::Ok)
        return l == Lido::Parado ? Passo::Fim : Passo::Segue;
    for (int k = 0; k < NumBancos && 2 * k + 1 < a.dados.size(); ++k)
        AcionamentosBanco[k] = U16(a.dados, 2 * k + 1);
    if (const Lido l = le(t, 4, 10117, NumBancos, false); l != Lido::Ok)
        return l == Lido::Parado ? Passo::Fim : Passo::Segue;
    for (int k = 0; k < NumBancos && 2 * k + 1 < t.dados.size(); ++k)
        TempoBanco[k] = U16(t.dados, 2 * k + 1);
    status(4605);
    return Passo::Segue;
}

void CicloOnLine::relogio()
{
    if (!equip.relogio)
        return;
    if (registrar)
        registro.append(QStringLiteral("RELOGIO"));
    const std::optional<QDateTime> lido = porta_.leRelogio();
    if (!lido)
        return;
    porta_.bombeia();
    if (porta_.parar())
        return;
    const QDateTime agora = relogio_.agora();
    if (lido->isValid() && std::llabs(lido->secsTo(agora)) <= 100)
        return;
    const QString formato = QStringLiteral("dd/MM/yyyy  HH:mm:ss");
    const QString texto = TextoRes(1575) + QStringLiteral("\n\n") + TextoRes(1565) + agora.toString(formato)
                          + QStringLiteral("\n") + TextoRes(760) + (lido->isValid() ? lido->toString(formato) : QString())
                          + QStringLiteral("\n\n") + TextoRes(1580);
    if (dialogos_.pergunta(texto, Dialogos::SimNao, Dialogos::Pergunta, TextoRes(330), Dialogos::Nenhuma, Dialogos::Nao)
        != Dialogos::Sim)
        return;
    if (registrar)
        registro.append(QStringLiteral("ACERTA"));
    porta_.acertaRelogio();
    porta_.leRelogio();
}

}  // namespace OnLine
