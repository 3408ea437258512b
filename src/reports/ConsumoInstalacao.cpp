#include "ConsumoInstalacao.h"

#include "Banco.h"
#include "Conversoes.h"
#include "Derivacao.h"
#include "Dialeto.h"
#include "Dialogos.h"
#include "Equipamento.h"
#include "FormulasRelatorio.h"
#include "Globais.h"
#include "Textos.h"
#include "TrataErro.h"

#include <QCoreApplication>
#include <QMap>
#include <QSqlQuery>
#include <QVector>
#include <cmath>
#include <optional>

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

// The first and the last record of each hour of one equipment.
struct HoraEquip {
    Leitura primeira, ultima;
};
using HorasEquip = QMap<QDateTime, HoraEquip>;

QDateTime InicioDaHora(const QDateTime& t)
{
    return QDateTime(t.date(), QTime(t.time().hour(), 0), t.timeSpec());
}

// One ordered read of the equipment's prepared rows joined to their registers.
HorasEquip LeHoras(const EquipInst& eq, bool trifasico)
{
    const bool km7600 = eq.ref == QLatin1String("KM7600C");
    QSqlQuery q(modData::vgConexao());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
        "SELECT TMPRM.DATA,TMPRM.POTAT_TOT,TMPRM.POTAT_R,TMPRM.POTREAT_TOT,TMPRM.POTREAT_R,"
        "TMPRM.KWH_TOT+TMPRM.KWHP_TOT,TMPRM.KWH_R+TMPRM.KWHP_R,TMPRM.KVARH_TOT+TMPRM.KVARHP_TOT,"
        "TMPRM.KVARH_R+TMPRM.KVARHP_R,TMPRM.FATPOT_TOT,M.FPR,M.DEM_ATIVA,M.DEM_REATIVA,M.CONS_ATIVO,M.CONS_REATIVO "
        "FROM TMP_REL_MED TMPRM INNER JOIN MEDIDAS M ON TMPRM.CLIENTE=M.CLIENTE AND TMPRM.DATA=M.DATA "
        "AND TMPRM.CODIGO=M.CODIGO AND TMPRM.COD_EQUIP=M.COD_EQUIP "
        "WHERE TMPRM.COD_EQUIP=? ORDER BY TMPRM.DATA,TMPRM.CODIGO"));
    q.addBindValue(eq.codigo);
    ExecutaOuLanca(q);
    HorasEquip h;
    while (q.next()) {
        auto v = [&](int i) { return NumDbl(q.value(i)); };
        Leitura l;
        if (km7600) {
            l.p = l.d = v(11);
            l.q = l.dr = v(12);
            l.e = v(13);
            l.r = v(14);
        } else {
            l.p = l.d = trifasico ? v(1) : v(2);
            l.q = l.dr = trifasico ? v(3) : v(4);
            l.e = trifasico ? v(5) : v(6);
            l.r = trifasico ? v(7) : v(8);
        }
        l.fp = trifasico ? v(9) : v(10);
        const QDateTime hora = InicioDaHora(q.value(0).toDateTime());
        auto it = h.find(hora);
        if (it == h.end())
            h.insert(hora, {l, l});
        else
            it->ultima = l;
    }
    return h;
}

// What the installation remembers of an equipment between hours.
struct Memoria {
    double e = 0, r = 0, r1 = 0, f = 0, f1 = 0;
};

}  // namespace

QString TextoInstalacao(const QString& desc, const QDate& inicio, const QDate& fim)
{
    const qint64 n = 1 + inicio.daysTo(fim);
    return desc + QStringLiteral(" (") + QString::number(n) + (n <= 1 ? QStringLiteral(" dia") : QStringLiteral(" dias"))
           + u')';
}

bool CriaRLocalCons(const PedidoConsumoInstalacao& p, Dialogos& dialogos, const ProgressoMedidas& g)
{
    modGeral::vgCancelar = false;
    // exit steps, on every way out
    struct Saida {
        const PedidoConsumoInstalacao& p;
        const ProgressoMedidas& g;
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
        LimpaTmpMed();
        {
            QSqlQuery limpa(modData::vgConexao());
            ExecutaOuLanca(limpa, QStringLiteral("DELETE FROM TMP_REL_INSTALA"));
        }

        QList<EquipInst> equips;
        {
            QSqlQuery q(modData::vgConexao());
            q.prepare(QStringLiteral("SELECT CODIGO,REF,SERIE,VERSAO FROM EQUIP WHERE COD_INSTALA=? ORDER BY SERIE"));
            q.addBindValue(p.codInstala);
            ExecutaOuLanca(q);
            while (q.next())
                equips << EquipInst{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(),
                                    q.value(3).toString().trimmed()};
        }

        // every equipment's rows, appended to the work table
        QVector<bool> trifasico;
        for (const EquipInst& e : equips) {
            modGeral::vgRefSel = e.ref;
            modGeral::vgSerieSel = e.serie;
            modGeral::vgCodEquip = e.codigo;
            PedidoMedidas m = p.base;
            m.codEquip = e.codigo;
            m.mostraCodigo = true;
            m.inicio = p.inicio;
            m.fim = p.fim;
            m.demanda = false;
            m.naoLimpa = true;
            m.km7600 = e.ref == QLatin1String("KM7600C");
            m.geracao = dadosGraf::GeracaoHabilitada(e.ref, e.versao);
            m.trifasico = CarregaEquipamento();
            m.integra = modEquipamento::vgIntegra;
            m.fatorX3 = modEquipamento::vgFatorX3;
            m.vSel = modEquipamento::vgVSel;
            trifasico << m.trifasico;
            if (!Cria_RMed(m, dialogos, g))
                return false;
            // the measurement preparation ends with its Cancel disabled
            if (g.cancelavel)
                g.cancelavel(true);
        }

        if (g.texto)
            g.texto(TextoRes(726));
        QVector<HorasEquip> horas;
        QMap<QDateTime, bool> todas;
        for (int i = 0; i < equips.size(); ++i) {
            horas << LeHoras(equips[i], trifasico[i]);
            for (auto it = horas.last().cbegin(); it != horas.last().cend(); ++it)
                todas.insert(it.key(), true);
        }

        QSqlQuery ins(modData::vgConexao());
        ins.prepare(QStringLiteral("INSERT INTO TMP_REL_INSTALA (COD_INSTALA,DESC_INSTALA,DATA,FATPOT,POTAT_TOT,"
                                   "POTREAT_TOT,POTAP_TOT,KWH_TOT,KVARH_TOT,DEMANDA_AT_TOT,DEMANDA_RA_TOT,"
                                   "DEMANTA_AT_TOT_MAX,DEMANDA_AT_TOT_MED) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        QVector<std::optional<Memoria>> memoria(equips.size());
        double energiaAnterior = 0, reativaCorrida = 0;
        int contadas = 0;
        const int totalHoras = int(todas.size());
        for (auto hora = todas.cbegin(); hora != todas.cend(); ++hora) {
            if (++contadas % 25 == 0) {
                if (g.gauge)
                    g.gauge(std::min(contadas * 100 / std::max(totalHoras, 1), 100));
                if (g.eventos)
                    g.eventos();
                else
                    QCoreApplication::processEvents();
                if (modGeral::vgCancelar) {
                    dialogos.informa(TextoRes(790));
                    return false;
                }
            }
            double sE = 0, sP = 0, sQ = 0, dR = 0, sD = 0, sDR = 0, sDM = 0, dMax = 0;
            int k = 0;
            for (int i = 0; i < equips.size(); ++i) {
                const auto h = horas[i].constFind(hora.key());
                std::optional<Memoria>& mem = memoria[i];
                if (h != horas[i].cend()) {
                    // the equipment's first record in this hour stands for it
                    const Leitura& l = h->primeira;
                    sP += l.p;
                    sQ += SinalReal(l.fp) * l.q;
                    sE += l.e;
                    const double r = mem ? mem->r : 0.0, f = mem ? mem->f : 1.0;
                    dR += SinalReal(std::min(f, l.fp)) * (l.r - r);
                    sD += l.d;
                    sDR += l.dr;
                    dMax = std::max(dMax, l.d);
                    sDM += l.d;
                    if (!mem)
                        mem = Memoria{l.e, l.r, -l.r, l.fp, l.fp};
                    else
                        mem = Memoria{l.e, l.r, mem->r, l.fp, mem->f};
                    ++k;
                    // where the equipment stood at the end of the hour
                    mem->e = h->ultima.e;
                    mem->r1 = h->ultima.r;
                    mem->f = h->ultima.fp;
                } else if (mem) {
                    sE += mem->e;
                    const double s = SinalReal(std::min(mem->f, mem->f1));
                    dR += dR != 0 ? (mem->r - mem->r1) * s : std::fabs(mem->r - mem->r1) * s;
                }
            }
            double fp = 0, s = 0;
            if (k > 0) {
                s = std::sqrt(sP * sP + sQ * sQ);
                // no reactive power is a unity factor, not a zero one
                fp = s == 0 ? 1.0 : sP / s * (sQ < 0 ? -1.0 : 1.0);
                sDM /= k;
            }
            reativaCorrida += std::fabs(dR);
            const double energia = std::max(sE, energiaAnterior);
            ins.addBindValue(p.codInstala);
            ins.addBindValue(p.descInstala);
            ins.addBindValue(hora.key());
            for (double v : {fp, sP, std::fabs(sQ), s, energia, reativaCorrida, sD, sDR, dMax, sDM})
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
