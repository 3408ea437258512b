#include "Tarifas.h"

#include "Banco.h"
#include "Conversoes.h"
#include "Dialeto.h"
#include "Dialogos.h"
#include "Globais.h"
#include "Gravacao.h"
#include "Nativo.h"
#include "OpcoesRelatorio.h"
#include "TabelaRelatorios.h"
#include "TabelasFixas.h"
#include "Textos.h"
#include "TrataErro.h"

#include <QLocale>

#include <algorithm>

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace modRelat {

namespace {

// A tariff or demand box: the mask writes a decimal comma, the user may type a point;
// the last separator is the decimal one.
double LeCaixa(const QString& texto)
{
    QString t = texto.trimmed();
    const int virgula = t.lastIndexOf(u','), ponto = t.lastIndexOf(u'.');
    if (virgula > ponto) {
        t.remove(u'.');
        t.replace(u',', u'.');
    } else {
        t.remove(u',');
    }
    bool ok = false;
    const double d = t.toDouble(&ok);
    return ok ? d : 0.0;
}

// A demand typed with decimals goes into its whole-number column rounded half away from
// zero, as every number written to one is (never cut); -1 past every whole number.
qint64 DemandaDaCaixa(double d)
{
    qint64 w = 0;
    return nativo::EscalaReal(d, 0, &w) ? w : -1;
}

PainelCusto Painel(const QString& n) { return LinhaOuVazia(n).custo; }

bool Eletrico(const QString& n) { return Painel(n) == PainelCusto::Eletrico; }

}  // namespace

bool CodigoDeCusto(const QString& n) { return Painel(n) != PainelCusto::Nenhum; }

bool TarifaDaInstalacao(const QString& n) { return LinhaOuVazia(n).tarifaDaInstalacao; }

RegistroTarifa CarregaTarifas(qint32 codEquip)
{
    auto le = [&](QSqlQuery& q) {
        q.prepare(QStringLiteral("SELECT * FROM TAB_TARIFA WHERE COD_EQUIP=?"));
        q.addBindValue(codEquip);
        ExecutaOuLanca(q);
        return q.next();
    };
    QSqlQuery q(modData::vgConexao());
    if (!le(q)) {
        // one default row, then the row must be there
        const bool criou = CriaTarifaPadrao(codEquip);
        if (!criou || !le(q))
            throw ErroQuelmar(-1, QStringLiteral("TAB_TARIFA %1").arg(codEquip), QStringLiteral("CarregaTarifas"));
    }
    const QSqlRecord c = q.record();
    auto v = [&](const char* nome) { return c.value(QString::fromLatin1(nome)); };
    RegistroTarifa r;
    r.vgClassif = NumInt(v("CLASSIF"));
    r.vgTarifaC = NumDbl(v("TARIFA_C"));
    r.vgDemandaContrato = qint16(NumLng(v("DEMANDA_CONTRATO")));
    r.vgTarifaD = NumDbl(v("TARIFA_D"));
    r.vgTarifaE = NumDbl(v("TARIFA_E"));
    r.vgDemandaContPT = NumLng(v("DEMANDA_CONT_PT"));
    r.vgDemandaContFP = NumLng(v("DEMANDA_CONT_FP"));
    r.vgTarifaCPT = NumDbl(v("TARIFA_C_PT"));
    r.vgTarifaCFP = NumDbl(v("TARIFA_C_FP"));
    r.vgTarifaDPT = NumDbl(v("TARIFA_D_PT"));
    r.vgTarifaDFP = NumDbl(v("TARIFA_D_FP"));
    r.vgTarifaEPT = NumDbl(v("TARIFA_E_PT"));
    r.vgTarifaEFP = NumDbl(v("TARIFA_E_FP"));
    r.vgTarifaCPTUmido = NumDbl(v("TARIFA_C_PT_UMIDO"));
    r.vgTarifaCFPUmido = NumDbl(v("TARIFA_C_FP_UMIDO"));
    r.vgTarifaCREPT = NumDbl(v("TARIFA_CRE_PT"));
    r.vgTarifaCREFP = NumDbl(v("TARIFA_CRE_FP"));
    r.vgTarifaDREPT = NumDbl(v("TARIFA_DRE_PT"));
    r.vgTarifaDREFP = NumDbl(v("TARIFA_DRE_FP"));
    for (int i = 1; i <= 4; ++i)
        r.vgTarifaVolume[i] = NumDbl(c.value(QStringLiteral("TARIFA_VOLUME_ED%1").arg(i)));
    return r;
}

bool ValidaTarifas(const QString& n, const EntradaTarifas& e, RegistroTarifa& r, qint32 codEquip, Dialogos& dialogos)
{
    auto cx = [&](int i) { return LeCaixa(e.caixas.value(i)); };
    int msg = 0;
    auto exige = [&](bool ok, int m) {
        if (!ok && msg == 0)
            msg = m;
    };
    const PainelCusto painel = Painel(n);
    const bool eletrico = painel == PainelCusto::Eletrico;
    if (eletrico) {
        const int g = e.grupo;
        exige(g >= 0, 490);
        // the contracted demand of groups B, conventional and green is a 16-bit column
        const qint64 d11 = DemandaDaCaixa(cx(11));
        exige(d11 >= 0 && (g == 3 || d11 <= 32767), 491);
        if (g == 0 || g == 1)
            exige(cx(10) > 0, 492);
        if (g == 0) {
            exige(d11 >= 0, 493);
        } else if (g == 1) {
            exige(d11 >= 0, 493);
            exige(cx(14) >= 0, 494);
            exige(cx(15) >= 0, 496);
        } else if (g == 2) {
            exige(cx(13) != 0, 497);
            exige(d11 >= 0, 493);
            exige(cx(16) >= 0, 498);
            exige(cx(17) >= 0, 494);
            exige(cx(18) >= 0, 496);
            exige(cx(20) >= 0, 499);
            exige(cx(21) >= 0, 501);
        } else if (g == 3) {
            const std::pair<int, int> ordem[] = {{11, 493}, {12, 493}, {13, 497}, {14, 494}, {15, 496},
                                                 {16, 498}, {17, 494}, {18, 496}, {23, 502}, {24, 503},
                                                 {19, 504}, {20, 499}, {22, 506}, {21, 501}};
            for (const auto& [caixa, m] : ordem)
                exige(cx(caixa) >= 0, m);
        }
    } else if (painel == PainelCusto::Entrada) {
        exige(e.entrada >= 0, 490);
        exige(cx(10) > 0, 492);
        exige(e.unidade, 20478);
    } else if (painel == PainelCusto::Entradas) {
        exige(cx(23) > 0 && cx(15) > 0, 492);
        exige(e.unidade1 && e.unidade2, 20478);
    }
    if (msg != 0) {
        dialogos.avisa(TextoRes(msg), TextoRes(44));
        return false;
    }
    if (eletrico) {
        r.vgClassif = qint16(e.grupo);
        switch (e.grupo) {
        case 0:
        case 1:
            r.vgTarifaC = cx(10);
            r.vgDemandaContrato = qint16(DemandaDaCaixa(cx(11)));
            r.vgTarifaD = cx(14);
            r.vgTarifaE = cx(15);
            break;
        case 2:
            r.vgDemandaContrato = qint16(DemandaDaCaixa(cx(11)));
            r.vgTarifaCPT = cx(13);
            r.vgTarifaCFP = cx(16);
            r.vgTarifaD = r.vgTarifaDFP = cx(17);
            r.vgTarifaE = r.vgTarifaEFP = cx(18);
            r.vgTarifaCREFP = cx(20);
            r.vgTarifaDREFP = cx(21);
            r.vgTarifaCPTUmido = cx(23);
            r.vgTarifaCFPUmido = cx(24);
            r.vgTarifaCREPT = cx(19);
            break;
        case 3:
            r.vgDemandaContPT = qint32(DemandaDaCaixa(cx(11)));
            r.vgDemandaContFP = qint32(DemandaDaCaixa(cx(12)));
            r.vgTarifaCPT = cx(13);
            r.vgTarifaDPT = cx(14);
            r.vgTarifaEPT = cx(15);
            r.vgTarifaCFP = cx(16);
            r.vgTarifaD = r.vgTarifaDFP = cx(17);
            r.vgTarifaE = r.vgTarifaEFP = cx(18);
            r.vgTarifaCPTUmido = cx(23);
            r.vgTarifaCFPUmido = cx(24);
            r.vgTarifaCREPT = cx(19);
            r.vgTarifaCREFP = cx(20);
            r.vgTarifaDREPT = cx(22);
            r.vgTarifaDREFP = cx(21);
            break;
        default:
            break;
        }
        const auto pt = JanelaPonta(e.pontaInicio, e.pontaFim);
        for (int i = 1; i <= 4; ++i)
            modGeral::vgPT[i] = pt[i];
    } else if (painel == PainelCusto::Entrada) {
        r.vgTarifaVolume[e.entrada + 1] = cx(10);
    } else {
        r.vgTarifaVolume[1] = cx(23);
        r.vgTarifaVolume[2] = cx(15);
        r.vgTarifaVolume[3] = cx(7);
        r.vgTarifaVolume[4] = cx(5);
    }
    GravaTarifas(n, r, codEquip);
    return true;
}

void GravaTarifas(const QString& n, const RegistroTarifa& r, qint32 codEquip)
{
    const qint32 linha = TarifaDaInstalacao(n) ? 0 : codEquip;
    // a tariff goes in rounded in decimal at its column's six decimals, a demand past its
    // column's range is refused
    modData::Gravacao q(modData::vgConexao());
    if (Eletrico(n)) {
        // a report priced in group B leaves the row's group as it is
        const bool grupoFixo = LinhaOuVazia(n).grupoFixo;
        q.prepare(QStringLiteral(
            "UPDATE TAB_TARIFA SET %1TARIFA_C=?,DEMANDA_CONTRATO=?,TARIFA_D=?,TARIFA_E=?,DEMANDA_CONT_PT=?,"
            "DEMANDA_CONT_FP=?,TARIFA_C_PT=?,TARIFA_C_FP=?,TARIFA_D_PT=?,TARIFA_D_FP=?,TARIFA_E_PT=?,TARIFA_E_FP=?,"
            "TARIFA_C_PT_UMIDO=?,TARIFA_C_FP_UMIDO=?,TARIFA_CRE_PT=?,TARIFA_CRE_FP=?,TARIFA_DRE_PT=?,TARIFA_DRE_FP=? "
            "WHERE COD_EQUIP=?")
                      .arg(grupoFixo ? QString() : QStringLiteral("CLASSIF=?,")));
        if (!grupoFixo)
            q.addBindValue(r.vgClassif);
        for (const QVariant& v : {QVariant(r.vgTarifaC), QVariant(r.vgDemandaContrato), QVariant(r.vgTarifaD),
                                  QVariant(r.vgTarifaE), QVariant(r.vgDemandaContPT), QVariant(r.vgDemandaContFP),
                                  QVariant(r.vgTarifaCPT), QVariant(r.vgTarifaCFP), QVariant(r.vgTarifaDPT),
                                  QVariant(r.vgTarifaDFP), QVariant(r.vgTarifaEPT), QVariant(r.vgTarifaEFP),
                                  QVariant(r.vgTarifaCPTUmido), QVariant(r.vgTarifaCFPUmido), QVariant(r.vgTarifaCREPT),
                                  QVariant(r.vgTarifaCREFP), QVariant(r.vgTarifaDREPT), QVariant(r.vgTarifaDREFP)})
            q.addBindValue(v);
    } else {
        q.prepare(QStringLiteral("UPDATE TAB_TARIFA SET TARIFA_VOLUME_ED1=?,TARIFA_VOLUME_ED2=?,TARIFA_VOLUME_ED3=?,"
                                 "TARIFA_VOLUME_ED4=? WHERE COD_EQUIP=?"));
        for (int i = 1; i <= 4; ++i)
            q.addBindValue(r.vgTarifaVolume[i]);
    }
    q.addBindValue(linha);
    ExecutaOuLanca(q);
}

}  // namespace modRelat

namespace modRelat {

namespace {
QString Caixa(int n) { return QStringLiteral("EdBox%1").arg(n); }
}  // namespace

QString RotuloDaCaixa(int caixa)
{
    switch (caixa) {
    case 7:
        return QStringLiteral("Label27");
    case 5:
        return QStringLiteral("Label9");
    default:
        return QStringLiteral("Label%1").arg(caixa);
    }
}

bool CaixaDeDemanda(int caixa) { return caixa == 11 || caixa == 12; }

QString FormataCaixaTarifa(int caixa, double valor)
{
    // with the user's decimal separator, as the check reads the boxes back
    return QString::number(valor, 'f', CaixaDeDemanda(caixa) ? 0 : 6).replace(u'.', QLocale().decimalPoint());
}

QMap<QString, EstadoControle> PainelTarifas(const QString& nomeRel, int grupo)
{
    QMap<QString, EstadoControle> m;
    auto define = [&m](const QString& nome, bool visivel, bool habilitado = true) {
        m[nome].visivel = visivel;
        m[nome].habilitado = habilitado;
    };
    auto legenda = [&m](const QString& nome, int texto) { m[nome].legenda = texto; };
    auto caixa = [&](int n, bool visivel, bool habilitado = true) {
        define(Caixa(n), visivel, habilitado);
        define(RotuloDaCaixa(n), visivel, habilitado);
    };
    const QList<int> caixas{10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 7, 5};

    // the panel as loaded: the captions of the load, the unit lists and the third and
    // fourth input boxes hidden
    for (const char* f : {"Frame1_10", "Frame2", "Frame14", "Frame1_11", "Frame10", "Frame11", "Frame1_12", "Frame12",
                          "Frame13", "cbGrupo", "Label51"})
        define(QString::fromLatin1(f), true);
    for (int n : caixas)
        caixa(n, true);
    for (const char* f : {"Frame23", "Frame24", "cbUnidade", "Label1_3", "cbUnidade1_1", "Label1_0", "cbUnidade1_2",
                          "Label1_1"})
        define(QString::fromLatin1(f), false);
    const std::pair<const char*, int> legendas[] = {
        {"Frame1_12", 432}, {"Frame12", 436},  {"Frame10", 436},    {"Label20", 437},   {"Label19", 437},
        {"Label24", 438},   {"Label23", 438},  {"Label16", 443},    {"Label13", 443},   {"Label21", 444},
        {"Label22", 444},   {"Label18", 446},  {"Label15", 446},    {"Label17", 447},   {"Label14", 447},
        {"Frame14", 448},   {"Frame1_10", 449}, {"Label10", 451},   {"Label51", 452},   {"Frame2", 456},
        {"Label12", 457},   {"Label11", 458},  {"Frame1_11", 459},  {"Frame13", 4380},  {"Frame11", 4380},
        {"Frame23", 20482}, {"Frame24", 20483}, {"Label27", 20481}, {"Label9", 20481},  {"Label1_0", 20485},
        {"Label1_1", 20485}, {"Label1_3", 20485}};
    for (const auto& [nome, texto] : legendas)
        legenda(QString::fromLatin1(nome), texto);

    // the layout of the report
    const LinhaRelatorio& linha = LinhaOuVazia(nomeRel);
    if (linha.custo == PainelCusto::Entrada) {
        define(QStringLiteral("Frame14"), true, false);
        define(QStringLiteral("Label1_3"), true);
        define(QStringLiteral("cbUnidade"), true);
        legenda(QStringLiteral("Frame1_10"), 6821);
        for (const char* f : {"Frame2", "Frame1_11", "Frame1_12"})
            define(QString::fromLatin1(f), false);
        legenda(QStringLiteral("Label51"), 6822);
        legenda(QStringLiteral("Label10"), 20481);
        return m;
    }
    if (linha.custo == PainelCusto::Entradas) {
        define(QStringLiteral("Frame14"), false, false);
        for (const char* f : {"Frame1_10", "Frame2", "Frame1_12", "Label51", "cbGrupo"})
            define(QString::fromLatin1(f), false);
        legenda(QStringLiteral("Frame1_11"), 451);
        legenda(QStringLiteral("Frame10"), 3144);
        legenda(QStringLiteral("Frame11"), 3146);
        define(QStringLiteral("Frame23"), true);
        define(QStringLiteral("Frame24"), true);
        for (int n : {23, 15})
            legenda(RotuloDaCaixa(n), 20481);
        for (int n : {13, 19, 14, 22})
            caixa(n, false);
        for (const char* f : {"Label1_0", "cbUnidade1_1", "Label1_1", "cbUnidade1_2"})
            define(QString::fromLatin1(f), true);
        return m;
    }
    if (linha.gruposVerdeAzul)
        legenda(QStringLiteral("Frame2"), 20484);
    if (linha.grupoFixo)
        define(QStringLiteral("cbGrupo"), true, false);

    // the group chosen
    define(QStringLiteral("Frame2"), true, grupo > 0);
    if (grupo < 0 || grupo > 3)
        return m;
    static const QList<int> listadas[4] = {
        {10, 11},
        {10, 11, 14, 15},
        {11, 13, 23, 19, 16, 24, 20, 17, 18, 21},
        {11, 12, 13, 23, 19, 14, 15, 22, 16, 24, 20, 17, 18, 21},
    };
    for (int n : caixas)
        caixa(n, listadas[grupo].contains(n));
    if (grupo == 0) {
        caixa(11, true, false);
        caixa(15, false, false);
    }
    legenda(RotuloDaCaixa(11), grupo == 3 ? 458 : 20480);
    legenda(QStringLiteral("Frame1_11"), grupo < 2 ? 482 : 459);
    define(QStringLiteral("Frame1_11"), grupo > 0);
    define(QStringLiteral("Frame10"), grupo >= 2);
    define(QStringLiteral("Frame11"), grupo == 1 || grupo == 3);
    define(QStringLiteral("Frame1_12"), grupo >= 2);
    legenda(RotuloDaCaixa(13), grupo == 2 ? 447 : 443);
    legenda(RotuloDaCaixa(16), grupo == 2 ? 447 : 443);
    return m;
}

QMap<int, double> ValoresTarifas(const QString& nomeRel, int grupo, int entrada, const RegistroTarifa& t)
{
    const PainelCusto painel = Painel(nomeRel);
    if (painel == PainelCusto::Entrada)
        return {{10, t.vgTarifaVolume[std::clamp(entrada, 0, 3) + 1]}};
    if (painel == PainelCusto::Entradas)
        return {{23, t.vgTarifaVolume[1]}, {15, t.vgTarifaVolume[2]}, {7, t.vgTarifaVolume[3]}, {5, t.vgTarifaVolume[4]}};
    switch (grupo) {
    case 0:
    case 1:
        return {{10, t.vgTarifaC}, {11, t.vgDemandaContrato}, {14, t.vgTarifaD}, {15, t.vgTarifaE}};
    case 2:
        return {{10, t.vgTarifaCFP},     {11, t.vgDemandaContrato}, {13, t.vgTarifaCPT},   {23, t.vgTarifaCPTUmido},
                {19, t.vgTarifaCREPT},   {16, t.vgTarifaCFP},       {24, t.vgTarifaCFPUmido}, {20, t.vgTarifaCREFP},
                {17, t.vgTarifaD},       {18, t.vgTarifaE},         {21, t.vgTarifaDREFP}};
    case 3:
        return {{10, t.vgTarifaC},      {11, t.vgDemandaContPT},  {12, t.vgDemandaContFP}, {13, t.vgTarifaCPT},
                {23, t.vgTarifaCPTUmido}, {19, t.vgTarifaCREPT},  {14, t.vgTarifaDPT},     {15, t.vgTarifaEPT},
                {22, t.vgTarifaDREPT},  {16, t.vgTarifaCFP},      {24, t.vgTarifaCFPUmido}, {20, t.vgTarifaCREFP},
                {17, t.vgTarifaDFP},    {18, t.vgTarifaEFP},      {21, t.vgTarifaDREFP}};
    default:
        return {{10, t.vgTarifaC}};
    }
}

}  // namespace modRelat
