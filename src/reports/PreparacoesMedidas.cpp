#include "PreparacoesMedidas.h"

#include "Dialogos.h"
#include "Equipamento.h"
#include "FormulasMedidas.h"
#include "Globais.h"
#include "Pipeline.h"
#include "RelMedidas.h"
#include "Textos.h"
#include "Vazao.h"

namespace modRelat {

namespace {

void Escreve(MotorRelatorio& m, const MapaFormulas& mapa)
{
    const QStringList nomes = m.formulas();
    for (auto it = mapa.cbegin(); it != mapa.cend(); ++it)
        if (BuscaFormula(nomes, it.key()) > 0)
            m.defineFormula(Expressao(it.key(), it.value()), nullptr);
}

// The rows of the work table beside the registers they derive from (the columns of
// ColunasRelMed): one data set that the layouts address both as Medidas and as R2_Med2.
const QString kMedidas = QStringLiteral(
    "SELECT T.*,M.GERAC_R,M.GERAC_S,M.GERAC_T,M.TP,M.FREQ,M.VR,M.CR,M.FPR,M.VS,M.CS,M.FPS,M.VT,M.CT,M.FPT,"
    "M.DEM_ATIVA,M.DEM_REATIVA,M.CONS_ATIVO,M.CONS_REATIVO,M.CARGAS1,M.CARGAS2,M.TN,M.LIGACAO,M.MODO "
    "FROM TMP_REL_MED T JOIN MEDIDAS M ON M.COD_EQUIP=T.COD_EQUIP AND M.DATA=T.DATA AND M.CODIGO=T.CODIGO "
    "ORDER BY T.CLIENTE,T.DATA,T.CODIGO");

bool Medidas(EstadoRelatorio& r, MotorRelatorio& m, bool demanda, const ProgressoRelatorio& progresso)
{
    const EntradaFormMed e = EntradaFormMedAtual(r.vgEscolha.codEquip, r.vgEscolha.ref);
    PedidoMedidas p;
    p.codEquip = r.vgEscolha.codEquip;
    p.inicio = r.vgDataIni;
    p.fim = r.vgDataFim;
    p.demanda = demanda;
    p.trifasico = e.trifasico;
    p.km7600 = e.km7600c;
    p.geracao = e.km8700r;
    p.integra = r.vgEscolha.integra;
    p.pt = modGeral::vgPT;
    p.setP = modGeral::vgSetP;
    p.fatorX3 = modEquipamento::vgFatorX3;
    p.vSel = modEquipamento::vgVSel;
    p.delta = r.vgLigacao == QLatin1String("D");
    p.titulo = r.vgTitulo;
    // The formulas first: with them the engine knows which columns the report reads, and
    // only those are built.
    Escreve(m, CriaFormMed(e, false, demanda));
    // the rows handed to the report in memory; an engine that takes no table reads them
    // from the work table
    std::shared_ptr<const motor::TabelaInstantaneo> tabela =
        TabelaRMed(p, Dialogos::atual(), progresso, m.colunasUsadas());
    if (!tabela)
        return false;
    if (m.defineTabela(std::move(tabela))) {
        r.vgSql.clear();
    } else {
        if (!Cria_RMed(p, Dialogos::atual(), progresso))
            return false;
        r.vgSql = {{kMedidas, {}}};
    }
    return true;
}

}  // namespace

bool PreparaMedicoes(EstadoRelatorio& r, MotorRelatorio& m, const ProgressoRelatorio& progresso) { return Medidas(r, m, false, progresso); }
bool PreparaDemandas(EstadoRelatorio& r, MotorRelatorio& m, const ProgressoRelatorio& progresso) { return Medidas(r, m, true, progresso); }

bool PreparaHarmonicos(EstadoRelatorio& r, MotorRelatorio& m, const ProgressoRelatorio&)
{
    // the run labels the header of the other reports; this one's in the same words
    const int rotulos[] = {1215, 1220, 1205, 3285, 5725};
    for (int i = 0; i < 5; ++i)
        if (BuscaFormula(m.formulas(), QStringLiteral("Res0%1").arg(i + 1)) > 0)
            m.defineFormula(Literal(QStringLiteral("Res0%1").arg(i + 1), TextoRes(rotulos[i]) + u':'), nullptr);
    Escreve(m, CriaFormCH(EntradaFormCHAtual(r.vgEscolha.ref, r.tensao), false));
    return true;
}

bool PreparaConsumos(EstadoRelatorio& r, MotorRelatorio& m, const ProgressoRelatorio&)
{
    Escreve(m, CriaFormConsCol());
    if (BuscaFormula(m.formulas(), QStringLiteral("RotPorta")) > 0)
        m.defineFormula(Literal(QStringLiteral("RotPorta"), TextoRes(9836)), nullptr);
    // by channel, then time: the summaries of one channel never take another's values
    r.vgSql = {{QStringLiteral("SELECT * FROM MED_CONSUMO WHERE COD_EQUIP=? AND DATA BETWEEN ? AND ? ORDER BY PORTA,DATA"),
                {r.vgEscolha.codEquip, r.vgDataIni, r.vgDataFim}}};
    return true;
}

bool PreparaEntradas(EstadoRelatorio& r, MotorRelatorio&, const ProgressoRelatorio&)
{
    if (PrecisaCalcVazao(r.vgEscolha.codEquip))
        ProcessaVazao(r.vgEscolha.codEquip, false);
    return true;
}

}  // namespace modRelat
