#include "PreparacoesEstatistica.h"

#include "Banco.h"
#include "ConsumoInstalacao.h"
#include "Derivacao.h"
#include "Dialogos.h"
#include "Equipamento.h"
#include "Estatistica.h"
#include "Globais.h"
#include "ModelosEquipamento.h"
#include "Pipeline.h"

#include <QSqlQuery>

namespace modRelat {

namespace {

void Define(MotorRelatorio& m, const Formula& f)
{
    if (BuscaFormula(m.formulas(), f.nome) > 0)
        m.defineFormula(f, nullptr);
}

// Options of the measurement preparation that come from the settings and the selected
// equipment.
PedidoMedidas BaseMedidas(const EstadoRelatorio& r)
{
    PedidoMedidas m;
    m.codEquip = r.vgEscolha.codEquip;
    m.inicio = r.vgDataIni;
    m.fim = r.vgDataFim;
    m.pt = modGeral::vgPT;
    m.setP = modGeral::vgSetP;
    m.integra = r.vgEscolha.integra;
    m.fatorX3 = modEquipamento::vgFatorX3;
    m.vSel = modEquipamento::vgVSel;
    m.delta = r.vgLigacao == QLatin1String("D");
    m.km7600 = Modelos::Exato(r.vgEscolha.ref).integrador();
    m.trifasico = FasesDoModelo(r.vgEscolha.ref) == QLatin1String("3");
    QSqlQuery q(modData::vgConexao());
    q.prepare(QStringLiteral("SELECT VERSAO FROM EQUIP WHERE CODIGO=?"));
    q.addBindValue(r.vgEscolha.codEquip);
    if (q.exec() && q.next())
        m.geracao = dadosGraf::GeracaoHabilitada(r.vgEscolha.ref, q.value(0).toString().trimmed());
    m.titulo = r.vgTitulo;
    return m;
}

}  // namespace

bool PreparaEstatistica(EstadoRelatorio& r, MotorRelatorio& m, const ProgressoRelatorio& progresso)
{
    PedidoEstatistica p;
    p.codEquip = r.vgEscolha.codEquip;
    p.ref = r.vgEscolha.ref;
    p.inicio = r.vgDataIni;
    p.fim = r.vgDataFim;
    p.vEstat = modEquipamento::vgVEstat;
    p.vFases = modEquipamento::vgVFases;
    p.initCH = modEquipamento::vgInitCH;
    p.desc = modEquipamento::vgDescEstat;
    p.potInstalada = r.vgPotInstalada;
    p.base = BaseMedidas(r);
    const QString fases = FasesDoModelo(p.ref);
    Define(m, Expressao(QStringLiteral("FASES"), fases.isEmpty() ? QStringLiteral("0") : fases));
    const bool ok = Cria_REstat(p, Dialogos::atual(), progresso);
    // kept for the next reports of this run of the program (the dialog remembers it)
    if (p.vEstat.mid(16, 1) == QLatin1String("1"))
        r.vgPotInstalada = p.potInstalada;
    if (!ok)
        return false;
    r.vgSql = {{QStringLiteral("SELECT * FROM TMP_REL_ESTAT"), {}}};
    return true;
}

bool PreparaInstalacao(EstadoRelatorio& r, MotorRelatorio& m, const ProgressoRelatorio& progresso)
{
    PedidoConsumoInstalacao p;
    p.codInstala = r.vgCodInstala;
    p.descInstala = r.vgDescInstala;
    p.inicio = r.vgDataIni;
    p.fim = r.vgDataFim;
    p.base = BaseMedidas(r);
    if (!CriaRLocalCons(p, Dialogos::atual(), progresso))
        return false;
    Define(m, Literal(QStringLiteral("INSTALACAO"), TextoInstalacao(p.descInstala, p.inicio.date(), p.fim.date())));
    r.vgSql = {{QStringLiteral("SELECT * FROM TMP_REL_INSTALA ORDER BY DATA"), {}},
               {QStringLiteral("SELECT CODIGO,SERIE,REF,LOCALIZACAO,COD_INSTALA FROM EQUIP WHERE COD_INSTALA=? ORDER BY SERIE"),
                {p.codInstala}}};
    return true;
}

}  // namespace modRelat
