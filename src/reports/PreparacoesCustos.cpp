#include "PreparacoesCustos.h"

#include "CustosInstalacao.h"
#include "Dialogos.h"
#include "Globais.h"
#include "Pipeline.h"
#include "Rateio.h"
#include "Textos.h"

namespace modRelat {

namespace {

EquipamentoCusto Selecionado(const EstadoRelatorio& r)
{
    return {modGeral::vgCodEquip, modGeral::vgSerieSel, modGeral::vgRefSel, r.vgLocalizacao};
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

bool RelCusto(EstadoRelatorio& r, MotorRelatorio&)
{
    PedidoCusto p;
    p.equip = Selecionado(r);
    p.inicio = r.vgDataIni;
    p.fim = r.vgDataFim;
    p.pt = modGeral::vgPT;
    p.tarifa = r.vgTarifa;
    if (!Cria_RTarifas(p, Dialogos::atual()))
        return false;
    r.vgSql = {{kConsumo, {}}};
    return true;
}

bool RelCusto2(EstadoRelatorio& r, MotorRelatorio& m)
{
    PedidoRateio p;
    p.principal = Selecionado(r);
    p.codInstala = r.vgCodInstala;
    p.inicio = r.vgDataIni;
    p.fim = r.vgDataFim;
    p.pt = modGeral::vgPT;
    p.tarifa = r.vgTarifa;
    if (!Cria_Rateio(p, Dialogos::atual()))
        return false;
    Define(m, QStringLiteral("RotRateio"), TextoRes(20903));
    // the main meter first, then the others by location
    r.vgSql = {{QStringLiteral("SELECT * FROM TMP_REL_CONSUMO ORDER BY IIF(LOCALIZACAO STARTING WITH '*PRINCIPAL* ',0,1),"
                               "LOCALIZACAO,PORTA"),
                {}},
               {QStringLiteral("SELECT * FROM TMP_CONSUMO_EQUIPS ORDER BY COD_EQUIP,LOCALIZACAO"), {}}};
    return true;
}

bool RelCusto3(EstadoRelatorio& r, MotorRelatorio& m)
{
    PedidoInstalacao p;
    p.codInstala = r.vgCodInstala;
    p.descInstala = r.vgDescInstala;
    p.inicio = r.vgDataIni;
    p.fim = r.vgDataFim;
    p.pt = modGeral::vgPT;
    p.tarifa = r.vgTarifa;
    if (!CriaRelCustoEx(p, Dialogos::atual()))
        return false;
    // the installation's demand adds the equipment's maxima, which need not coincide
    Define(m, QStringLiteral("NotaDemanda"), TextoRes(20902));
    r.vgSql = {{kConsumo, {}}};
    return true;
}

bool CustoDigital(EstadoRelatorio& r, MotorRelatorio& m)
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
    if (!CriaRelCustoED(p, false))
        return false;
    r.vgSql = {{QStringLiteral("SELECT * FROM TMP_REL_VOLUME"), {}}};
    return true;
}

bool CustoDigitalInst(EstadoRelatorio& r, MotorRelatorio& m)
{
    std::array<bool, 5> litros{};
    for (int k = 1; k <= 4; ++k) {
        litros[k] = r.vgUnidade1[k] == 1;
        Define(m, QStringLiteral("MED_LITROS_D%1").arg(k), litros[k] ? QStringLiteral("1") : QStringLiteral("0"));
    }
    Colunas(m);
    Define(m, QStringLiteral("INSTALACAO"), r.vgDescInstala);
    if (!Cria_RCustoEDInst(r.vgCodInstala, r.vgDataIni, r.vgDataFim, r.vgTarifa.vgTarifaVolume, litros,
                           Dialogos::atual()))
        return false;
    r.vgSql = {{QStringLiteral("SELECT * FROM TMP_REL_VOLUME ORDER BY IIF(COD_EQUIP=0,1,0),LOCALIZACAO"), {}}};
    return true;
}

}  // namespace

void RegistraPreparacoesCustos()
{
    RegistraPreparacao(QStringLiteral("RELCUSTO"), RelCusto);
    RegistraPreparacao(QStringLiteral("RELCUSTO2"), RelCusto2);
    RegistraPreparacao(QStringLiteral("RELCUSTO3"), RelCusto3);
    RegistraPreparacao(QStringLiteral("RELCUSTO_P"), RelCusto3);
    RegistraPreparacao(QStringLiteral("CUSTODIGITAL"), CustoDigital);
    RegistraPreparacao(QStringLiteral("CUSTODIGITAL_INST"), CustoDigitalInst);
}

}  // namespace modRelat
