#include "CustosEnergia.h"

#include "Banco.h"
#include "Conversoes.h"
#include "Derivacao.h"
#include "Dialeto.h"
#include "Dialogos.h"
#include "Equipamento.h"
#include "FormulasRelatorio.h"
#include "Gravacao.h"
#include "RelMedidas.h"
#include "Textos.h"
#include "TrataErro.h"

#include <QSqlQuery>
#include <algorithm>
#include <QSqlRecord>
#include <cmath>

namespace modRelat {

namespace {

double R6(double x) { return Arredonda(x, 6); }

// Demand window of the run: 15 minutes.
constexpr int kIntegracao = 15;

}  // namespace

ValoresTarifa DeRegistro(const RegistroTarifa& r)
{
    ValoresTarifa t;
    const int g = r.vgClassif;
    t.classif = g;
    t.C = R6(r.vgTarifaC);
    t.D = R6(r.vgTarifaD);
    t.E = R6(r.vgTarifaE);
    t.CPT = R6(r.vgTarifaCPT);
    t.DPT = R6(r.vgTarifaDPT);
    t.EPT = R6(r.vgTarifaEPT);
    t.EFP = R6(r.vgTarifaEFP);
    t.CFP = g == 1 ? t.C : R6(r.vgTarifaCFP);
    t.DFP = (g == 1 || g == 2) ? t.D : R6(r.vgTarifaDFP);
    if (g >= 2) {
        t.CPTUmido = R6(r.vgTarifaCPTUmido);
        t.CFPUmido = R6(r.vgTarifaCFPUmido);
        t.CREPT = R6(r.vgTarifaCREPT);
        t.CREFP = R6(r.vgTarifaCREFP);
        t.DREFP = R6(r.vgTarifaDREFP);
    }
    if (g == 3)
        t.DREPT = R6(r.vgTarifaDREPT);
    t.DemandaContrato = r.vgDemandaContrato;
    t.ContratoPT = g == 3 ? r.vgDemandaContPT : 0;
    t.ContratoFP = g == 3 ? r.vgDemandaContFP : r.vgDemandaContrato;
    return t;
}

void AplicaDemandasEquip(ValoresTarifa& t, qint32 demContrato, qint32 demContPT)
{
    if (t.classif == 2) {
        t.DemandaContrato = t.ContratoFP = demContrato;
        t.ContratoPT = 0;
    } else if (t.classif == 3) {
        t.DemandaContrato = t.ContratoFP = demContrato;
        t.ContratoPT = demContPT;
    }
}

// ---------------------------------------------------------------------------------------

IntegradorCusto::IntegradorCusto(const PostoTarifario& posto, double contratoFP, double contratoPT)
    : demMaxFP(float(contratoFP)), demMaxPT(float(contratoPT)), posto_(posto)
{
    ZeraAcumulador(energia);
    ZeraAcumulador(demanda);
}

void IntegradorCusto::fechaJanela()
{
    double d = 0;
    for (double& s : somaKW_) {
        d += amostrasJanela_ ? s / amostrasJanela_ : 0;
        s = 0;
    }
    // only the blue group bills a peak demand apart; every other group has one demand
    // over the whole period
    const bool ponta = posto_.classif == 3 && HorarioPonta(inicioJanela_, posto_.pt);
    float& maximo = ponta ? demMaxPT : demMaxFP;
    if (float(d) > maximo)
        maximo = float(d);
    minutosJanela_ = 0;
    amostrasJanela_ = 0;
    novaJanela_ = true;
}

void IntegradorCusto::encerraCorrida()
{
    primeira_ = novaJanela_ = primeiroPar_ = true;
    fechaJanela();
    FechaHoraEnergia(energia, posto_);
    FechaHoraDemanda(demanda, posto_);
}

void IntegradorCusto::integra(const LeituraMedida& m, double divisor, double minutos, bool aoPosto)
{
    const float k = FatorFases(m);
    const float er = CalculaEnergia(m.VR, m.CR, m.FPR, divisor, k);
    const float es = CalculaEnergia(m.VS, m.CS, m.FPS, divisor, k);
    const float et = CalculaEnergia(m.VT, m.CT, m.FPT, divisor, k);
    if (aoPosto) {
        const double kwh = Arredonda((double(er) + es + et) / 1000.0, 4);
        const bool ponta = posto_.classif != 0 && HorarioPonta(m.Data, posto_.pt);
        const bool umido = posto_.classif != 0 && PeriodoUmido(m.Data);
        if (ponta)
            (umido ? pontaUmido : pontaSeco) += kwh;
        else
            (umido ? foraPontaUmido : consumo[0]) += kwh;
    }
    somaKW_[0] += CalculaKW(m.VR, m.CR, m.FPR, k);
    somaKW_[1] += CalculaKW(m.VS, m.CS, m.FPS, k);
    somaKW_[2] += CalculaKW(m.VT, m.CT, m.FPT, k);
    amostrasJanela_ += 1;
    if (posto_.classif != 0)
        AcumulaMedida(m, energia, demanda);
    energia.EnergiaWh += double(er) + es + et;
    minutosJanela_ += minutos;
    energia.Minutos += minutos;
    demanda.Minutos += minutos;
}

void IntegradorCusto::medida(const LeituraMedida& m, const QString& cliente)
{
    visto[0] = true;
    if (m.Codigo == QLatin1String("00") || m.Codigo == QLatin1String("0")) {
        semCodigo = true;
        return;
    }
    if (m.Codigo == QLatin1String("24")) {
        // the run ends at the return of power and the next one starts there: the row
        // after it counts its interval since the return (a gap by the energy rule only
        // when it is), though the return row's own values are no sample
        encerraCorrida();
        instanteAnterior_ = m.Data;
        clienteAnterior_ = cliente;
        aposRetorno_ = true;
        return;
    }
    // the rows come by client batch, then time: a new batch is a new run, never an
    // interval across two batches
    if ((!primeira_ || aposRetorno_) && cliente != clienteAnterior_) {
        encerraCorrida();
        aposRetorno_ = false;
    }
    clienteAnterior_ = cliente;
    // a row that the return's interval does not reach (a gap by the energy rule) starts a
    // run of its own
    if (aposRetorno_
        && dadosGraf::SegundosDeEnergia(dadosGraf::IntervaloEnergia(false, instanteAnterior_.secsTo(m.Data)), m.Codigo,
                                        eveFalta, eveRetorno)
               == 0)
        aposRetorno_ = false;
    const QDateTime& inicioCorrida = aposRetorno_ ? instanteAnterior_ : m.Data;
    auto iniciaHoras = [&] {
        for (AcumuladorHora* a : {&energia, &demanda})
            if (a->Novo) {
                a->Inicio = inicioCorrida;
                a->Novo = false;
            }
    };
    if (novaJanela_) {
        inicioJanela_ = inicioCorrida;
        novaJanela_ = false;
    }
    iniciaHoras();
    if (aposRetorno_) {
        aposRetorno_ = false;
        primeira_ = primeiroPar_ = false;
    } else if (primeira_) {
        instanteAnterior_ = m.Data;
        primeira_ = false;
        anterior_ = m;
        return;
    }
    // the energy rule of the charts: the later row's power never fills a gap
    const qint64 segundos = dadosGraf::SegundosDeEnergia(
        dadosGraf::IntervaloEnergia(false, instanteAnterior_.secsTo(m.Data)), m.Codigo, eveFalta, eveRetorno);
    const double divisor = segundos != 0 ? 3600.0 / double(segundos) : 0;
    auto minutoDe = [](const QDateTime& t) {
        return qint64(std::floor(double(t.toSecsSinceEpoch()) / 60.0));
    };
    const double minutos = double(minutoDe(m.Data) - minutoDe(instanteAnterior_));
    if (primeiroPar_) {
        integra(anterior_, divisor, minutos, false);
        primeiroPar_ = false;
    }
    integra(m, divisor, minutos, true);
    if (minutosJanela_ >= kIntegracao)
        fechaJanela();
    if (energia.Minutos >= 60)
        FechaHoraEnergia(energia, posto_);
    if (demanda.Minutos >= 60)
        FechaHoraDemanda(demanda, posto_);
    instanteAnterior_ = m.Data;
}

void IntegradorCusto::contador(int p, double leitura, const QDateTime& data)
{
    if (!visto[p]) {
        visto[p] = true;
        ultimaLeitura_[p] = leituraInicial[p] = leitura;
    }
    const double efetiva = leitura < ultimaLeitura_[p] ? ultimaLeitura_[p] + leitura : leitura;
    consumo[p] += std::max(0.0, efetiva - ultimaLeitura_[p]);
    ultimaLeitura_[p] = leitura;
    leituraFinal[p] = std::max(efetiva, leitura);
    if (!dataInicial.isValid())
        dataInicial = data;
    dataFinal = data;
}

// ---------------------------------------------------------------------------------------

void ColunasTarifa(LinhaTabela& l, const ValoresTarifa& t, int g)
{
    auto col = [&](const char* nome, const QVariant& v) { l.append({QString::fromLatin1(nome), v}); };
    auto tar = [&](const char* nome, double v) { col(nome, Trunca6(v)); };
    tar("TARIFA_C", t.CFP);
    tar("TARIFA_D", g == 3 ? t.DFP : t.D);
    tar("TARIFA_E", t.E);
    tar("TARIFA_D_FP", t.DFP);
    tar("TARIFA_D_PT", t.DPT);
    tar("TARIFA_E_FP", g == 3 ? t.EFP : t.E);
    tar("TARIFA_E_PT", t.EPT);
    tar("TARIFA_C_PT", t.CPT);
    tar("TARIFA_C_FP", t.CFP);
    tar("TARIFA_C_PT_UMIDO", g == 1 ? 0 : t.CPTUmido);
    tar("TARIFA_C_FP_UMIDO", g == 1 ? 0 : t.CFPUmido);
    tar("TARIFA_CRE_PT", g == 1 ? 0 : t.CREPT);
    tar("TARIFA_CRE_FP", g == 1 ? 0 : t.CREFP);
    tar("TARIFA_DRE_PT", g == 3 ? t.DREPT : 0);
    tar("TARIFA_DRE_FP", g == 1 ? 0 : t.DREFP);
    col("DEMANDA_CONTRATO", t.DemandaContrato);
}

LinhaTabela LinhaConsumo(const ValoresTarifa& t, const IntegradorCusto& c, int p, const EquipamentoCusto& e,
                         bool contadores, const QDateTime& fimPeriodo)
{
    const int g = t.classif;
    const double efs = c.consumo[p];
    const double efu = contadores ? 0 : c.foraPontaUmido;
    const double eps = contadores ? 0 : c.pontaSeco;
    const double epu = contadores ? 0 : c.pontaUmido;
    const double demFP = c.demMaxFP, demPT = c.demMaxPT;
    auto R = Arredonda;

    double fatFP = 0, fatPT = 0;
    if (g == 0) {
        fatFP = R(R(efs + efu, 0) * t.C, 2);
    } else if (g == 1) {
        fatFP = R(R(efs + efu, 0) * t.CFP, 2);
        fatPT = R(R(eps + epu, 0) * t.CPT, 2);
    } else {
        fatFP = R(R(efs, 0) * t.CFP, 2) + R(R(efu, 0) * t.CFPUmido, 2);
        fatPT = R(R(eps, 0) * t.CPT, 2) + R(R(epu, 0) * t.CPTUmido, 2);
    }
    double exFP = 0, exPT = 0;
    if (g == 1 || g == 2) {
        if (demFP > t.DemandaContrato)
            exFP = R(demFP - t.DemandaContrato, 3);
    } else if (g == 3) {
        if (demFP > t.ContratoFP)
            exFP = R(demFP - t.ContratoFP, 3);
        if (demPT > t.ContratoPT)
            exPT = R(demPT - t.ContratoPT, 3);
    }
    const double excPT = std::max(c.energia.ExcessoPonta, 0.0);
    const double excFP = std::max(c.energia.ExcessoForaPonta, 0.0);
    const double fdrFP = std::max(c.demanda.MaxDemandaForaPonta - demFP, 0.0);
    const double fdrPT = std::max(c.demanda.MaxDemandaPonta - demPT, 0.0);

    LinhaTabela l;
    auto col = [&](const char* nome, const QVariant& v) { l.append({QString::fromLatin1(nome), v}); };
    auto tar = [&](const char* nome, double v) { col(nome, Trunca6(v)); };
    col("CLIENTE", QString());
    col("CLASSIF", g);
    col("COD_EQUIP", e.codigo);
    if (g == 0) {
        col("PORTA", p);
        col("LOCALIZACAO", e.localizacao + QStringLiteral(" (") + e.serie + QStringLiteral(" - ") + e.ref + u')');
        // a counter period without rows has no first instant
        const bool comData = contadores && c.dataInicial.isValid();
        col("DT_INICIO", comData ? QVariant(c.dataInicial) : QVariant(QMetaType(QMetaType::QDateTime)));
        col("DT_FIM", contadores ? QVariant(comData ? c.dataFinal : fimPeriodo) : QVariant(QMetaType(QMetaType::QDateTime)));
        tar("TARIFA_C", t.C);
        col("FAT_CONSUMO_FP", fatFP);
        col("CONSUMO_FP", R(efs + efu, 1));
        col("CONSUMO_INICIAL", R(c.leituraInicial[p], 1));
        col("CONSUMO_FINAL", R(c.leituraFinal[p], 1));
        col("FAT_CONSUMO_PT", 0.0);
        col("CONSUMO_PT", 0.0);
        col("DEMANDA_CONTRATO", 0);
        col("DEMANDA_PT", 0.0);
        col("EX_DEMANDA_FP", 0.0);
        col("EX_DEMANDA_PT", 0.0);
        col("DEMANDA_FP", 0.0);
        return l;
    }
    if (g == 1)
        col("PORTA", p);
    col("LOCALIZACAO", e.localizacao);
    ColunasTarifa(l, t, g);
    col("DEMANDA_PT", g == 3 ? R(demPT, 2) : 0.0);
    col("EX_DEMANDA_FP", exFP);
    col("EX_DEMANDA_PT", g == 3 ? exPT : 0.0);
    col("DEMANDA_FP", R(demFP, 2));
    col("FER_PT", g == 1 ? 0.0 : double(Trunca3(R(excPT, 0))));
    col("FER_FP", g == 1 ? 0.0 : double(Trunca3(R(excFP, 0))));
    if (g == 1) {
        // the whole energy and both charges go in the off-peak columns; the peak part is
        // repeated in its own columns
        col("FAT_CONSUMO_FP", R(fatFP + fatPT, 2));
        col("CONSUMO_FP", R(efs + efu + eps + epu, 1));
        col("FAT_CONSUMO_PT", R(fatPT, 2));
        col("CONSUMO_PT", R(eps + epu, 2));
        col("FDR_PT", 0.0);
        col("FDR_FP", 0.0);
        return l;
    }
    col("FAT_CONSUMO_FP", R(fatFP, 2));
    col("CONSUMO_FP", R(efs, 1));
    col("CONSUMO_FP2", R(efu, 1));
    col("FAT_CONSUMO_PT", R(fatPT, 2));
    col("CONSUMO_PT", R(eps, 2));
    col("CONSUMO_PT2", R(epu, 2));
    col("FDR_PT", g == 3 ? double(Trunca3(fdrPT)) : 0.0);
    col("FDR_FP", double(Trunca3(g == 3 ? fdrFP : fdrFP + fdrPT)));
    return l;
}

QuantidadesFaturadas Faturadas(const ValoresTarifa& t, const IntegradorCusto& c, int p, bool contadores)
{
    // the same energies, rounded as LinhaConsumo's charges round them
    const double efs = c.consumo[p];
    const double efu = contadores ? 0 : c.foraPontaUmido;
    const double eps = contadores ? 0 : c.pontaSeco;
    const double epu = contadores ? 0 : c.pontaUmido;
    auto R0 = [](double e) { return Arredonda(e, 0); };
    QuantidadesFaturadas q;
    if (t.classif == 0) {
        q.fp = R0(efs + efu);
    } else if (t.classif == 1) {
        q.pt = R0(eps + epu);
        q.fp = R0(efs + efu) + q.pt;  // the off-peak line carries both charges
    } else {
        q.fp = R0(efs);
        q.fp2 = R0(efu);
        q.pt = R0(eps);
        q.pt2 = R0(epu);
    }
    return q;
}

void InsereLinha(const QString& tabela, const LinhaTabela& linha)
{
    QStringList nomes, marcas;
    for (const auto& c : linha) {
        nomes << c.first;
        marcas << QStringLiteral("?");
    }
    // each number goes in as its column takes it: a volume rounded to a whole BIGINT in
    // decimal, never wrapped
    modData::Gravacao q(modData::vgConexao());
    q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(tabela, nomes.join(u','), marcas.join(u',')));
    for (const auto& c : linha)
        q.addBindValue(c.second);
    ExecutaOuLanca(q);
}

// ---------------------------------------------------------------------------------------

namespace {

bool TemTarifa(qint32 cod)
{
    QSqlQuery q(modData::vgConexao());
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM TAB_TARIFA WHERE COD_EQUIP=?"));
    q.addBindValue(cod);
    ExecutaOuLanca(q);
    return q.next() && q.value(0).toInt() > 0;
}

// The columns of a measurement row, in the order of the query.
enum ColunaMedida { cCliente, cData, cCodigo, cGeracR, cGeracS, cGeracT, cVR, cCR, cFPR, cVS, cCS, cFPS, cVT, cCT, cFPT,
                    cFreq, cLigacao, cModo, cTN, cTP };

// The instant as wall-clock time: the arithmetic of a run (intervals, posts, hours) is
// on the times as recorded, and a fixed offset keeps it cheap over a year of rows.
QDateTime HoraDeParede(const QDateTime& t) { return QDateTime(t.date(), t.time(), Qt::UTC); }

LeituraMedida LeMedida(const QSqlQuery& q)
{
    auto v = [&](ColunaMedida c) { return q.value(int(c)); };
    LeituraMedida m;
    m.Codigo = v(cCodigo).toString();
    m.Data = HoraDeParede(v(cData).toDateTime());
    // a phase marked as generation counts as empty
    if (NumInt(v(cGeracR)) == 0) {
        m.VR = NumSng(v(cVR));
        m.CR = NumSng(v(cCR));
        m.FPR = NumSng(v(cFPR));
    }
    if (NumInt(v(cGeracS)) == 0) {
        m.VS = NumSng(v(cVS));
        m.CS = NumSng(v(cCS));
        m.FPS = NumSng(v(cFPS));
    }
    if (NumInt(v(cGeracT)) == 0) {
        m.VT = NumSng(v(cVT));
        m.CT = NumSng(v(cCT));
        m.FPT = NumSng(v(cFPT));
    }
    m.Freq = NumDbl(v(cFreq));
    m.Ligacao = v(cLigacao).toString();
    m.Modo = NumInt(v(cModo));
    m.TN = NumInt(v(cTN));
    m.TP = NumInt(v(cTP));
    return m;
}

QString NomeEquip(const EquipamentoCusto& e) { return e.serie + QStringLiteral(" - ") + e.ref; }

}  // namespace

bool Cria_RTarifas(const PedidoCusto& p, Dialogos& dialogos, const ProgressoRelatorio& progresso)
{
    progresso.iniciaCalculo();
    try {
        if (!p.acumula)
            LimpaTmpConsumo();
        const qint32 linhaTarifa = p.instalacao ? 0 : p.equip.codigo;
        RegistroTarifa registro;
        if (p.tarifa) {
            registro = *p.tarifa;
        } else {
            if (!TemTarifa(linhaTarifa)) {
                dialogos.avisa(TextoRes(20900) + u' ' + NomeEquip(p.equip), TextoRes(44));
                return false;
            }
            registro = CarregaTarifas(linhaTarifa);
        }
        ValoresTarifa t = DeRegistro(registro);
        if (p.instalacao) {
            QSqlQuery q(modData::vgConexao());
            q.prepare(QStringLiteral("SELECT DEM_CONTRATO,DEM_CONT_PT FROM EQUIP WHERE CODIGO=?"));
            q.addBindValue(p.equip.codigo);
            ExecutaOuLanca(q);
            if (q.next())
                AplicaDemandasEquip(t, NumLng(q.value(0)), NumLng(q.value(1)));
        }

        QSqlQuery q(modData::vgConexao());
        q.setForwardOnly(true);
        q.prepare(p.consumo ? QStringLiteral("SELECT * FROM MED_CONSUMO WHERE DATA BETWEEN ? AND ? AND COD_EQUIP=? "
                                             "ORDER BY CLIENTE,DATA")
                            : QStringLiteral("SELECT CLIENTE,DATA,CODIGO,GERAC_R,GERAC_S,GERAC_T,VR,CR,FPR,VS,CS,FPS,VT,CT,"
                                             "FPT,FREQ,LIGACAO,MODO,TN,TP FROM MEDIDAS WHERE DATA BETWEEN ? AND ? "
                                             "AND COD_EQUIP=? ORDER BY CLIENTE,DATA"));
        q.addBindValue(p.inicio);
        q.addBindValue(p.fim);
        q.addBindValue(p.equip.codigo);
        if (!q.exec()) {
            dialogos.erro(TextoRes(8270), TextoRes(330));
            return false;
        }
        // from here every way out leaves the gauge full and the title shown; Cancel stays
        // enabled when more equipment follow
        struct Saida {
            const ProgressoRelatorio& g;
            bool acumula;
            ~Saida()
            {
                g.mostraGauge(100);
                g.terminaPreparacao(acumula);
            }
        } saida{progresso, p.acumula};
        // the gauge follows the rows read through the period: they are read once
        PosicaoNoPeriodo posicao(p.inicio, p.fim);
        PostoTarifario posto{t.classif, p.pt};
        IntegradorCusto c(posto, t.ContratoFP, t.ContratoPT);
        const CodigosInterrupcao interrupcao = CodigosDoEquipamento(p.equip.codigo);
        c.eveFalta = interrupcao.falta;
        c.eveRetorno = interrupcao.retorno;
        const QSqlRecord rec = q.record();
        const int iPorta = rec.indexOf(QStringLiteral("PORTA"));
        const int iCons = rec.indexOf(QStringLiteral("CONS_ATIVO"));
        const int iData = rec.indexOf(QStringLiteral("DATA"));
        qint64 n = 0;
        while (q.next()) {
            if (p.consumo) {
                const int porta = NumInt(q.value(iPorta));
                if (porta < 0 || porta > 4)
                    throw ErroQuelmar(9, QStringLiteral("PORTA %1").arg(porta), QStringLiteral("frmRelatorio, Cria_RTarifas"));
                c.contador(porta, NumDbl(q.value(iCons)), q.value(iData).toDateTime());
            } else {
                c.medida(LeMedida(q), q.value(int(cCliente)).toString());
            }
            if (++n % 125 == 0) {
                progresso.mostraGauge(posicao.percentual(q.value(iData).toDateTime()));
                if (progresso.cancelou()) {
                    dialogos.informa(TextoRes(790));
                    return false;
                }
                progresso.mostraLidos(n);
            }
        }
        if (n == 0)
            c.visto[0] = true;
        for (int porta = 0; porta < 5; ++porta)
            if (c.visto[porta]) {
                InsereLinha(QStringLiteral("TMP_REL_CONSUMO"), LinhaConsumo(t, c, porta, p.equip, p.consumo, p.fim));
                if (p.faturadas) {
                    QuantidadesFaturadas f = Faturadas(t, c, porta, p.consumo);
                    f.codEquip = p.equip.codigo;
                    p.faturadas->append(f);
                }
            }
        if (c.semCodigo)
            dialogos.avisa(TextoRes(865), TextoRes(44));
        return true;
    } catch (const ErroQuelmar& e) {
        DefineErro(e.numero, e.descricao, e.origem);
        TrataErro(QStringLiteral("frmRelatorio, Cria_RTarifas"));
        return false;
    }
}

}  // namespace modRelat
