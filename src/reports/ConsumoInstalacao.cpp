#include "ConsumoInstalacao.h"

#include "Banco.h"
#include "Conversoes.h"
#include "Derivacao.h"
#include "Dialeto.h"
#include "Dialogos.h"
#include "Equipamento.h"
#include "FormulasRelatorio.h"
#include "ModelosEquipamento.h"
#include "Textos.h"
#include "TrataErro.h"

#include <QSet>
#include <QSqlQuery>
#include <QVector>
#include <cmath>
#include <map>
#include <optional>
#include <set>

namespace modRelat {

namespace {

const char* const kOrigemConsumo = "frmRelatorio, CriaRLocalCons";

double SinalReal(double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); }

struct EquipInst {
    qint32 codigo = 0;
    QString ref, serie, versao;
};

// What one record of an equipment contributes, as the installation sums it.
struct Leitura {
    double p = 0, q = 0, e = 0, r = 0, d = 0, dr = 0, fp = 0;
};

// The first and the last record of each hour of one equipment, in the order of instant
// and occurrence code.
struct HoraEquip {
    Leitura primeira, ultima;
    qint64 msecsPrimeira = 0, msecsUltima = 0;
    QString codigoPrimeira, codigoUltima;
};
// By the hour's start, wall-clock milliseconds.
using HorasEquip = std::map<qint64, HoraEquip>;

constexpr qint64 kMsHora = 3600 * 1000;

// The numbers of the computed rows the installation sums.
const QSet<QString>& ColunasUsadas()
{
    static const QSet<QString> c = {
        QStringLiteral("POTAT_TOT"),  QStringLiteral("POTAT_R"),    QStringLiteral("POTREAT_TOT"),
        QStringLiteral("POTREAT_R"),  QStringLiteral("KWH_TOT"),    QStringLiteral("KWHP_TOT"),
        QStringLiteral("KWH_R"),      QStringLiteral("KWHP_R"),     QStringLiteral("KVARH_TOT"),
        QStringLiteral("KVARHP_TOT"), QStringLiteral("KVARH_R"),    QStringLiteral("KVARHP_R"),
        QStringLiteral("FATPOT_TOT")};
    return c;
}

// What one computed row of an equipment contributes. A Null number counts as 0, and a
// sum with a Null part as 0.
Leitura LeituraDe(const RegistroMed& r, const LinhaMed& l, bool km7600, bool trifasico)
{
    auto n = [&](int i) { return l.nulo[size_t(i)] ? 0.0 : l.v[size_t(i)]; };
    auto soma = [&](int a, int b) { return l.nulo[size_t(a)] || l.nulo[size_t(b)] ? 0.0 : l.v[size_t(a)] + l.v[size_t(b)]; };
    auto reg = [&](RegistroMed::Campo c) { return r.nulo[c] ? 0.0 : r.v[c]; };
    const int k = trifasico ? 3 : 0;  // the total column, or phase R's
    Leitura x;
    if (km7600) {
        x.p = x.d = reg(RegistroMed::DemAtiva);
        x.q = x.dr = reg(RegistroMed::DemReativa);
        x.e = reg(RegistroMed::ConsAtivo);
        x.r = reg(RegistroMed::ConsReativo);
    } else {
        x.p = x.d = n(LinhaMed::PotAt + k);
        x.q = x.dr = n(LinhaMed::PotReat + k);
        x.e = soma(LinhaMed::Kwh + k, LinhaMed::KwhP + k);
        x.r = soma(LinhaMed::Kvarh + k, LinhaMed::KvarhP + k);
    }
    x.fp = trifasico ? n(LinhaMed::FatPotTot) : reg(RegistroMed::FPR);
    return x;
}

// Takes a computed row into its hour: the earliest and the latest of each hour by instant,
// then occurrence code (the rows come client by client).
void AcumulaHora(HorasEquip& h, const RegistroMed& r, const Leitura& l)
{
    const qint64 hora = r.msecs - ((r.msecs % kMsHora) + kMsHora) % kMsHora;
    auto [it, nova] = h.try_emplace(hora);
    HoraEquip& e = it->second;
    auto antes = [&](qint64 ms, const QString& cod, qint64 outroMs, const QString& outroCod) {
        return ms < outroMs || (ms == outroMs && cod < outroCod);
    };
    if (nova || antes(r.msecs, r.codigo, e.msecsPrimeira, e.codigoPrimeira)) {
        e.primeira = l;
        e.msecsPrimeira = r.msecs;
        e.codigoPrimeira = r.codigo;
    }
    if (nova || !antes(r.msecs, r.codigo, e.msecsUltima, e.codigoUltima)) {
        e.ultima = l;
        e.msecsUltima = r.msecs;
        e.codigoUltima = r.codigo;
    }
}

// What the installation remembers of an equipment between hours.
struct Memoria {
    double e = 0, r = 0, r1 = 0, f = 0, f1 = 0;
};

}  // namespace

namespace {

QList<EquipInst> EquipamentosDaInstalacao(int codInstala)
{
    QList<EquipInst> equips;
    QSqlQuery q(modData::vgConexao());
    q.prepare(QStringLiteral("SELECT CODIGO,REF,SERIE,VERSAO FROM EQUIP WHERE COD_INSTALA=? ORDER BY SERIE"));
    q.addBindValue(codInstala);
    ExecutaOuLanca(q);
    while (q.next())
        equips << EquipInst{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(),
                            q.value(3).toString().trimmed()};
    return equips;
}

// The installation's sums of one hour over its equipment. An equipment counts in the hour
// when its first record from the hour's start lies in the hour's first minute; otherwise a
// known equipment stands for where it stood before.
struct SomaHora {
    double sE = 0, sP = 0, sQ = 0, dR = 0, sD = 0, sDR = 0, sDM = 0, dMax = 0;
    int k = 0;  // equipment counted at the full hour
};
constexpr qint64 kMsMinuto = 60 * 1000;
// Whether the equipment has a record exactly at that instant (an hour's start).
bool RegistroEm(const HorasEquip& h, qint64 instante)
{
    const auto it = h.find(instante);
    return it != h.end() && it->second.msecsPrimeira == instante;
}
SomaHora SomaDaHora(qint64 hora, const QVector<HorasEquip>& horas, QVector<std::optional<Memoria>>& memoria)
{
    SomaHora t;
    for (int i = 0; i < horas.size(); ++i) {
        const auto h = horas[i].find(hora);
        const bool temHora = h != horas[i].end();
        std::optional<Memoria>& mem = memoria[i];
        if (temHora && h->second.msecsPrimeira - hora < kMsMinuto) {
            // the equipment's record at the full hour stands for it
            const Leitura& l = h->second.primeira;
            t.sP += l.p;
            t.sQ += SinalReal(l.fp) * l.q;
            t.sE += l.e;
            const double r = mem ? mem->r : 0.0, f = mem ? mem->f : 1.0;
            t.dR += SinalReal(std::min(f, l.fp)) * (l.r - r);
            t.sD += l.d;
            t.sDR += l.dr;
            t.dMax = std::max(t.dMax, l.d);
            t.sDM += l.d;
            if (!mem)
                mem = Memoria{l.e, l.r, -l.r, l.fp, l.fp};
            else
                mem = Memoria{l.e, l.r, mem->r, l.fp, mem->f};
            ++t.k;
        } else if (mem) {
            t.sE += mem->e;
            const double s = SinalReal(std::min(mem->f, mem->f1));
            t.dR += t.dR != 0 ? (mem->r - mem->r1) * s : std::fabs(mem->r - mem->r1) * s;
        }
        // where a known equipment stood at the end of the hour, unless its last record up
        // to the next hour's start is that start itself
        if (temHora && mem && !RegistroEm(horas[i], hora + kMsHora)) {
            mem->e = h->second.ultima.e;
            mem->r1 = h->second.ultima.r;
            mem->f = h->second.ultima.fp;
        }
    }
    return t;
}

}  // namespace

QString TextoInstalacao(const QString& desc, const QDate& inicio, const QDate& fim)
{
    const qint64 n = 1 + inicio.daysTo(fim);
    return desc + QStringLiteral(" (") + QString::number(n) + (n <= 1 ? QStringLiteral(" dia") : QStringLiteral(" dias"))
           + u')';
}

bool CriaRLocalCons(const PedidoConsumoInstalacao& p, Dialogos& dialogos, const ProgressoRelatorio& g)
{
    // exit steps, on every way out
    struct Saida {
        const PedidoConsumoInstalacao& p;
        const ProgressoRelatorio& g;
        ~Saida()
        {
            if (g.texto)
                g.texto(TextoRes(8285) + p.base.titulo + QStringLiteral("..."));
            if (g.cancelavel)
                g.cancelavel(false);
        }
    } saida{p, g};
    if (g.texto)
        g.texto(QString());
    if (g.cancelavel)
        g.cancelavel(true);

    try {
        {
            QSqlQuery limpa(modData::vgConexao());
            ExecutaOuLanca(limpa, QStringLiteral("DELETE FROM TMP_REL_INSTALA"));
        }

        const QList<EquipInst> equips = EquipamentosDaInstalacao(p.codInstala);

        // every equipment's rows, computed in memory and kept as the first and the last
        // of each hour
        QVector<HorasEquip> horas;
        std::set<qint64> todas;
        // Each equipment's own selections, read without making it the program's selection;
        // an equipment whose model is missing (reported) keeps the ones before it.
        OpcoesEquipamento opcoes;
        opcoes.integra = qint16(p.base.integra);
        opcoes.fatorX3 = qint16(p.base.fatorX3);
        opcoes.vSel = p.base.vSel;
        for (const EquipInst& e : equips) {
            const std::optional<OpcoesEquipamento> lidas = LeOpcoesEquipamento(e.ref, e.serie);
            if (lidas)
                opcoes = *lidas;
            else
                Dialogos::atual().pergunta(TextoRes(9965), Dialogos::SoOk, Dialogos::Critico, TextoRes(44));
            PedidoMedidas m = p.base;
            m.codEquip = e.codigo;
            m.mostraCodigo = true;
            m.inicio = p.inicio;
            m.fim = p.fim;
            m.demanda = false;
            m.km7600 = Modelos::Exato(e.ref).integrador();
            m.geracao = dadosGraf::GeracaoHabilitada(e.ref, e.versao);
            m.trifasico = lidas && lidas->tresFases;
            m.integra = opcoes.integra;
            m.fatorX3 = opcoes.fatorX3;
            m.vSel = opcoes.vSel;
            HorasEquip h;
            const bool km7600 = m.km7600, trifasico = m.trifasico;
            if (!PercorreRMed(
                    m, dialogos, g,
                    [&](const RegistroMed& r, const LinhaMed& l) { AcumulaHora(h, r, LeituraDe(r, l, km7600, trifasico)); },
                    ColunasUsadas()))
                return false;
            // the measurement preparation ends with its Cancel disabled
            if (g.cancelavel)
                g.cancelavel(true);
            for (const auto& [hora, _] : h)
                todas.insert(hora);
            horas << std::move(h);
        }
        if (g.texto)
            g.texto(TextoRes(726));

        QSqlQuery ins(modData::vgConexao());
        ins.prepare(QStringLiteral("INSERT INTO TMP_REL_INSTALA (COD_INSTALA,DESC_INSTALA,DATA,FATPOT,POTAT_TOT,"
                                   "POTREAT_TOT,POTAP_TOT,KWH_TOT,KVARH_TOT,DEMANDA_AT_TOT,DEMANDA_RA_TOT,"
                                   "DEMANTA_AT_TOT_MAX,DEMANDA_AT_TOT_MED) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        QVector<std::optional<Memoria>> memoria(equips.size());
        double energiaAnterior = 0, reativaCorrida = 0;
        int contadas = 0;
        const int totalHoras = int(todas.size());
        for (const qint64 hora : todas) {
            if (++contadas % 25 == 0) {
                if (g.gauge)
                    g.gauge(std::min(contadas * 100 / std::max(totalHoras, 1), 100));
                if (g.cancelou()) {
                    dialogos.informa(TextoRes(790));
                    return false;
                }
            }
            SomaHora t = SomaDaHora(hora, horas, memoria);
            double fp = 0, s = 0;
            if (t.k > 0) {
                s = std::sqrt(t.sP * t.sP + t.sQ * t.sQ);
                // no reactive power is a unity factor, not a zero one
                fp = s == 0 ? 1.0 : t.sP / s * (t.sQ < 0 ? -1.0 : 1.0);
                t.sDM /= t.k;
            }
            reativaCorrida += std::fabs(t.dR);
            const double energia = std::max(t.sE, energiaAnterior);
            ins.addBindValue(p.codInstala);
            ins.addBindValue(p.descInstala);
            const QDateTime relogio = QDateTime::fromMSecsSinceEpoch(hora, Qt::UTC);
            ins.addBindValue(QDateTime(relogio.date(), relogio.time()));
            for (double v : {fp, t.sP, std::fabs(t.sQ), s, energia, reativaCorrida, t.sD, t.sDR, t.dMax, t.sDM})
                ins.addBindValue(v);
            ExecutaOuLanca(ins);
            energiaAnterior = energia;
        }
        if (g.gauge)
            g.gauge(100);
        return true;
    } catch (const ErroQuelmar& e) {
        DefineErro(e.numero, e.descricao, e.origem);
        TrataErro(QString::fromLatin1(kOrigemConsumo));
        return false;
    }
}

}  // namespace modRelat
