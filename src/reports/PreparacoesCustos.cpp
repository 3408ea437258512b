#include "PreparacoesCustos.h"

#include "CustosInstalacao.h"
#include "Banco.h"
#include "Dialogos.h"
#include "Globais.h"
#include "Pipeline.h"
#include "Rateio.h"
#include "Textos.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>

namespace modRelat {

namespace {

EquipamentoCusto Selecionado(const EstadoRelatorio& r)
{
    return {r.vgEscolha.codEquip, r.vgEscolha.serie, r.vgEscolha.ref, r.vgLocalizacao};
}

void Define(MotorRelatorio& m, const QString& nome, const QString& texto)
{
    if (BuscaFormula(m.formulas(), nome) > 0)
        m.defineFormula(Literal(nome, texto), nullptr);
}

// Column headings of the digital-input layouts.
void Colunas(MotorRelatorio& m)
{
    Define(m, QStringLiteral("Res13"), TextoRes(593));
    Define(m, QStringLiteral("Res15"), TextoRes(597));
    Define(m, QStringLiteral("Res16"), TextoRes(598));
}

const QString kConsumo = QStringLiteral("SELECT * FROM TMP_REL_CONSUMO ORDER BY IIF(COD_EQUIP=0,1,0),LOCALIZACAO,PORTA");

// The cost rows as the report prints them: each energy line shows the quantity its
// charge bills (whole kWh), so that the lines' amounts add up to the total charge. The
// work table keeps the energies as measured. Rows handed in memory; when the engine
// takes none, the table is read as it stands.
void DadosFaturados(EstadoRelatorio& r, MotorRelatorio& m, const QList<QuantidadesFaturadas>& faturadas)
{
    r.vgSql = {{kConsumo, {}}};
    QHash<qint32, QList<QuantidadesFaturadas>> porEquip;
    for (const QuantidadesFaturadas& f : faturadas)
        porEquip[f.codEquip].append(f);
    QSqlQuery q(modData::vgConexao());
    q.setForwardOnly(true);
    if (!q.exec(kConsumo))
        return;
    const QSqlRecord rec = q.record();
    QStringList colunas;
    for (int i = 0; i < rec.count(); ++i)
        colunas << rec.fieldName(i);
    const int iCod = rec.indexOf(QStringLiteral("COD_EQUIP"));
    const int iEnergia[4] = {rec.indexOf(QStringLiteral("CONSUMO_FP")), rec.indexOf(QStringLiteral("CONSUMO_FP2")),
                             rec.indexOf(QStringLiteral("CONSUMO_PT")), rec.indexOf(QStringLiteral("CONSUMO_PT2"))};
    QList<QVariantList> linhas;
    while (q.next()) {
        QVariantList l;
        l.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            l << q.value(i);
        // rows of one equipment come in the order they were written (one per channel)
        QList<QuantidadesFaturadas>& fila = porEquip[q.value(iCod).toInt()];
        if (!fila.isEmpty()) {
            const QuantidadesFaturadas f = fila.takeFirst();
            const double v[4] = {f.fp, f.fp2, f.pt, f.pt2};
            for (int k = 0; k < 4; ++k)
                if (iEnergia[k] >= 0 && !l[iEnergia[k]].isNull())
                    l[iEnergia[k]] = v[k];
        }
        linhas << l;
    }
    if (m.defineLinhas(colunas, linhas))
        r.vgSql.clear();
}

}  // namespace

bool PreparaCusto(EstadoRelatorio& r, MotorRelatorio& m, const ProgressoRelatorio& progresso)
{
    QList<QuantidadesFaturadas> faturadas;
    PedidoCusto p;
    p.equip = Selecionado(r);
    p.inicio = r.vgDataIni;
    p.fim = r.vgDataFim;
    p.pt = modGeral::vgPT;
    p.tarifa = r.vgTarifa;
    p.faturadas = &faturadas;
    if (!Cria_RTarifas(p, Dialogos::atual(), progresso))
        return false;
    DadosFaturados(r, m, faturadas);
    return true;
}

bool PreparaRateio(EstadoRelatorio& r, MotorRelatorio& m, const ProgressoRelatorio& progresso)
{
    PedidoRateio p;
    p.principal = Selecionado(r);
    p.codInstala = r.vgCodInstala;
    p.inicio = r.vgDataIni;
    p.fim = r.vgDataFim;
    p.pt = modGeral::vgPT;
    p.tarifa = r.vgTarifa;
    if (!Cria_Rateio(p, Dialogos::atual(), progresso))
        return false;
    Define(m, QStringLiteral("RotRateio"), TextoRes(20903));
    // the main meter first, then the others by location
    r.vgSql = {{QStringLiteral("SELECT * FROM TMP_REL_CONSUMO ORDER BY IIF(LOCALIZACAO STARTING WITH '*PRINCIPAL* ',0,1),"
                               "LOCALIZACAO,PORTA"),
                {}},
               {QStringLiteral("SELECT * FROM TMP_CONSUMO_EQUIPS ORDER BY COD_EQUIP,LOCALIZACAO"), {}}};
    return true;
}

bool PreparaCustoInstalacao(EstadoRelatorio& r, MotorRelatorio& m, const ProgressoRelatorio& progresso)
{
    PedidoInstalacao p;
    p.codInstala = r.vgCodInstala;
    p.descInstala = r.vgDescInstala;
    p.inicio = r.vgDataIni;
    p.fim = r.vgDataFim;
    p.pt = modGeral::vgPT;
    p.tarifa = r.vgTarifa;
    QList<QuantidadesFaturadas> faturadas;
    p.faturadas = &faturadas;
    if (!CriaRelCustoEx(p, Dialogos::atual(), progresso))
        return false;
    // the installation's demand adds the equipment's maxima, which need not coincide
    Define(m, QStringLiteral("NotaDemanda"), TextoRes(20902));
    DadosFaturados(r, m, faturadas);
    return true;
}

bool PreparaCustoEntrada(EstadoRelatorio& r, MotorRelatorio& m, const ProgressoRelatorio& progresso)
{
    PedidoDigital p;
    p.equip = Selecionado(r);
    p.descED = r.vgDescED;
    p.inicio = r.vgDataIni;
    p.fim = r.vgDataFim;
    p.tarifa = r.vgTarifa.vgTarifaVolume;
    for (int k = 1; k <= 4; ++k)
        p.litros[k] = r.vgUnidade == 1;
    Colunas(m);
    Define(m, QStringLiteral("INSTALACAO"), r.vgTextoED);
    Define(m, QStringLiteral("SelED"), QString::number(std::max(r.vgEntradaED, 0)));
    Define(m, QStringLiteral("MED_LITROS"), r.vgUnidade == 1 ? QStringLiteral("1") : QStringLiteral("0"));
    if (!CriaRelCustoED(p, false, Dialogos::atual(), progresso))
        return false;
    r.vgSql = {{QStringLiteral("SELECT * FROM TMP_REL_VOLUME"), {}}};
    return true;
}

bool PreparaCustoEntradas(EstadoRelatorio& r, MotorRelatorio& m, const ProgressoRelatorio& progresso)
{
    std::array<bool, 5> litros{};
    for (int k = 1; k <= 4; ++k) {
        litros[k] = r.vgUnidade1[k] == 1;
        Define(m, QStringLiteral("MED_LITROS_D%1").arg(k), litros[k] ? QStringLiteral("1") : QStringLiteral("0"));
    }
    Colunas(m);
    Define(m, QStringLiteral("INSTALACAO"), r.vgDescInstala);
    if (!Cria_RCustoEDInst(r.vgCodInstala, r.vgDataIni, r.vgDataFim, r.vgTarifa.vgTarifaVolume, litros,
                           Dialogos::atual(), progresso))
        return false;
    r.vgSql = {{QStringLiteral("SELECT * FROM TMP_REL_VOLUME ORDER BY IIF(COD_EQUIP=0,1,0),LOCALIZACAO"), {}}};
    return true;
}

}  // namespace modRelat
