#include "PreparacoesQualidade.h"

#include "Dialogos.h"
#include "Equipamento.h"
#include "Faltas.h"
#include "Globais.h"
#include "Pipeline.h"
#include "QualidadeEnergia.h"
#include "Textos.h"

namespace modRelat {

namespace {

void DefineRotulo(MotorRelatorio& m, const QString& nome, const QString& texto)
{
    if (BuscaFormula(m.formulas(), nome) > 0)
        m.defineFormula(Literal(nome, texto), nullptr);
}

}  // namespace

bool PreparaQualidade(EstadoRelatorio& r, MotorRelatorio& m, const ProgressoRelatorio& progresso)
{
    PedidoQuali p;
    p.codEquip = r.vgEscolha.codEquip;
    p.inicio = r.vgDataIni;
    p.fim = r.vgDataFim;
    p.fatura = r.vgFatura;
    p.multTap = r.vgMultTap;
    ResultadoQuali q;
    if (!Cria_RelQuali(p, Dialogos::atual(), &q, progresso))
        return false;
    GravaGrafQuali(m, q.grafico);
    DefineRotulo(m, QStringLiteral("SIMULA"), q.simula);
    DefineRotulo(m, QStringLiteral("FAIXA2"), q.faixa2);
    DefineRotulo(m, QStringLiteral("TitLimite"), TextoRes(21104));
    DefineRotulo(m, QStringLiteral("TitHist"), TextoRes(21102));
    DefineRotulo(m, QStringLiteral("TitPerce"), TextoRes(21103));
    return true;
}

bool PreparaFaltas(EstadoRelatorio& r, MotorRelatorio& m, const ProgressoRelatorio& progresso)
{
    PedidoFalta p;
    p.codEquip = r.vgEscolha.codEquip;
    p.inicio = r.vgDataIni;
    p.fim = r.vgDataFim;
    p.eveFalta = modEquipamento::vgEveFalta;
    p.eveRetorno = modEquipamento::vgEveRetorno;
    QList<LinhaFalta> linhas;
    if (!Cria_RFalta(p, Dialogos::atual(), &linhas, progresso))
        return false;
    m.defineLinhas(CamposFalta(), LinhasDoRecordset(linhas));
    // the header's labels (the label formulas of the other reports leave this one out)
    const int rotulos[] = {1215, 1220, 1205, 3285, 5725};
    for (int i = 0; i < 5; ++i)
        DefineRotulo(m, QStringLiteral("Res%1").arg(i + 1, 2, 10, QLatin1Char('0')), TextoRes(rotulos[i]) + u':');
    // captions in the user's language over the fixed field names
    DefineRotulo(m, QStringLiteral("TitFalta"), TextoRes(21100));
    DefineRotulo(m, QStringLiteral("TitRetorno"), TextoRes(683));
    DefineRotulo(m, QStringLiteral("TitDias"), TextoRes(684));
    DefineRotulo(m, QStringLiteral("TitTempo"), TextoRes(686));
    DefineRotulo(m, QStringLiteral("TitSegundos"), TextoRes(687));
    return true;
}

void GravaGrafQuali(MotorRelatorio& motor, const QImage& grafico) { motor.defineImagem(QStringLiteral("GRAFICO"), grafico); }

}  // namespace modRelat
