#include "OpcoesRelatorio.h"

#include "Banco.h"
#include "Configuracao.h"
#include "Conversoes.h"
#include "Dialeto.h"
#include "Dialogos.h"
#include "Equipamento.h"
#include "Globais.h"
#include "TabelaRelatorios.h"
#include "Textos.h"

#include <QSqlQuery>

namespace modRelat {

FlagsOpcoes FlagsDoRelatorio(const QString& n) { return LinhaOuVazia(n).opcoes; }

bool UsaTamanho89(const QString& n) { return LinhaOuVazia(n).tamanho89; }

QList<int> CamposMedOferecidos(const std::array<QString, 24>& desc, bool km7600, bool km8700)
{
    QList<int> r;
    for (int i = 1; i <= 23; ++i) {
        if (desc[i].isEmpty() || i == 14)
            continue;
        if (km7600 && (i == 7 || i == 13))
            continue;
        if (i >= 19 && !km8700)
            continue;
        r << i;
    }
    return r;
}

QList<int> CamposDemOferecidos(const std::array<QString, 14>& desc, bool km7600, int relTP)
{
    QList<int> r;
    for (int i = 1; i < int(desc.size()); ++i) {
        if (desc[i].isEmpty())
            continue;
        if (i == ItemCargas && !km7600)
            continue;
        if (i == ItemTensaoSecundaria && relTP <= 1)
            continue;
        r << i;
    }
    return r;
}

int ContaBlocos(const QList<ItemCampo>& itens, bool demanda, bool km7600)
{
    int n = 0;
    for (const auto& c : itens) {
        if (!c.marcado)
            continue;
        n += (demanda && km7600 && c.item == ItemCargas) ? 2 : 1;
    }
    return n;
}

std::array<QString, 5> JanelaPonta(const QString& s, const QString& e)
{
    std::array<QString, 5> pt;
    pt[1] = s + QStringLiteral(":00");
    if (e < s) {
        pt[2] = QStringLiteral("24:00:00");
        pt[3] = QStringLiteral("00:00:00");
    } else {
        pt[2] = e + QStringLiteral(":00");
        pt[3] = s + QStringLiteral(":00");
    }
    pt[4] = e + QStringLiteral(":00");
    return pt;
}

QString FasesGravadas(const std::array<bool, 4>& m, bool trifasico, bool harmonicas)
{
    if (!trifasico)
        return QStringLiteral("1000");
    QString f;
    for (bool b : m)
        f += b ? u'1' : u'0';
    if (harmonicas) {
        if (f.left(3) == QLatin1String("000"))
            f = QStringLiteral("100") + f.mid(3);
    } else if (f == QLatin1String("0000")) {
        f = QStringLiteral("1000");
    }
    return f;
}

QString EscolheRelatorio(const QString& nomeRel, const QString& vSel, const QList<int>& itensLista, bool km7600)
{
    const LinhaRelatorio& l = LinhaOuVazia(nomeRel);
    if (l.layouts.size() < 2)
        return nomeRel;
    QList<ItemCampo> itens;
    for (int i : itensLista)
        itens << ItemCampo{i, vSel.mid(i - 1, 1) == QLatin1String("1")};
    return ContaBlocos(itens, l.opcoes.vgRelDem, km7600) > MaxBlocosRetrato ? l.layouts[0] : l.layouts[1];
}

bool GravaOpcoes(const EntradaOpcoes& e, Dialogos& dialogos)
{
    using namespace modEquipamento;
    const LinhaRelatorio& linha = LinhaOuVazia(e.nomeRel);
    const FlagsOpcoes& f = linha.opcoes;
    const EquipamentoEscolhido equip = EquipamentoDoPrograma();
    if (ContaBlocos(e.campos, f.vgRelDem, e.km7600) > MaxBlocos) {
        dialogos.avisa(TextoRes(1361), TextoRes(1360));
        return false;
    }
    modGeral::vgSetP = e.setPoint / 100.0;
    modGeral::vgAdicKVAr = NumSng(e.adicKVAr);
    const auto pt = JanelaPonta(e.pontaInicio, e.pontaFim);
    for (int i = 1; i <= 4; ++i)
        modGeral::vgPT[i] = pt[i];
    if (f.vgUsaCH) {
        vgInitCH = qint16(e.initCH >= 0 ? e.initCH : e.primeiroCH);
        QSqlQuery q(modData::vgConexao());
        q.prepare(QStringLiteral("UPDATE EQUIP SET INITCH=? WHERE REF=? AND SERIE=?"));
        q.addBindValue(vgInitCH);
        q.addBindValue(equip.ref);
        q.addBindValue(equip.serie);
        ExecutaOuLanca(q);
    }
    modGeral::vgTamFonte = e.tamanho + 1;
    if (f.vgRelMed || f.vgRelDem) {
        QString v = (vgVSel + QString(32, u'0')).left(32);
        for (const auto& c : e.campos)
            if (c.item >= 1 && c.item <= 32)
                v[c.item - 1] = c.marcado ? u'1' : u'0';
        vgVSel = v;
        if (vgVSel == QString(32, u'0'))
            dialogos.avisa(TextoRes(1355), TextoRes(1360));
        vgFatorX3 = e.x3 ? 3 : 1;
        GravaVSel(equip);
    }
    vgVFases = FasesGravadas(e.fases, e.trifasico, linha.tensaoOuCorrente);
    {
        QSqlQuery q(modData::vgConexao());
        q.prepare(QStringLiteral("UPDATE EQUIP SET VFASES=? WHERE REF=? AND SERIE=?"));
        q.addBindValue(vgVFases);
        q.addBindValue(equip.ref);
        q.addBindValue(equip.serie);
        ExecutaOuLanca(q);
    }
    if (linha.integracao) {
        vgIntegra = NumInt(e.integra);
        GravaIntegra(equip);  // a failure here does not stop the report
    }
    GravaSelecao();
    return true;
}

}  // namespace modRelat
