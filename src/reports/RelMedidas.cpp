#include "RelMedidas.h"

#include "Banco.h"
#include "Conversoes.h"
#include "Dialeto.h"
#include "Dialogos.h"
#include "Equipamento.h"
#include "FormulasRelatorio.h"
#include "Globais.h"
#include "Textos.h"
#include "TrataErro.h"
#include "Corte.h"
#include "Derivacao.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <cmath>

namespace modRelat {

namespace {

constexpr double kRaiz3 = 1.7320508;
const char* const kOrigemMed = "frmRelatorio, Cria_RMed";

// The columns of TMP_REL_MED in the order they are written.
QStringList ColunasMed()
{
    QStringList c{QStringLiteral("CLIENTE"), QStringLiteral("COD_EQUIP"), QStringLiteral("DATA")};
    auto quatro = [&](const char* base, const char* sufixo = "") {
        for (const char* f : {"_R", "_S", "_T", "_TOT"})
            c << QString::fromLatin1(base) + QLatin1String(f) + QLatin1String(sufixo);
    };
    quatro("POTAP");
    quatro("POTAT");
    quatro("POTREAT");
    quatro("POTAT", "_PT");
    quatro("POTREAT", "_PT");
    c << QStringLiteral("FATPOT_TOT");
    quatro("FLTKVAR");
    quatro("G_POTAT");
    quatro("G_POTAP");
    quatro("G_POTREAT");
    c << QStringLiteral("TFASERS") << QStringLiteral("TFASEST") << QStringLiteral("TFASERT");
    quatro("KWH");
    quatro("KWHP");
    quatro("G_KWH");
    quatro("G_KWHP");
    quatro("KVARH");
    quatro("KVARHP");
    quatro("EXCKVAR");
    c << QStringLiteral("PONTA") << QStringLiteral("FPONTA") << QStringLiteral("FPH") << QStringLiteral("CODIGO");
    return c;
}

// A number as the table keeps it: rounded to 5 decimals, the last 3 digits dropped.
QVariant C2(double x) { return dadosGraf::Corta2(x); }

bool QuantidadeMarcada(const QString& vSel, int n) { return vSel.mid(n - 1, 1) == QLatin1String("1"); }

int SinalInteiro(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// The instant as recorded: the arithmetic of a run is on wall-clock times.
QDateTime HoraGravada(const QDateTime& t) { return QDateTime(t.date(), t.time(), Qt::UTC); }

double RaizPositiva(double v) { return std::sqrt(std::max(0.0, v)); }

// Totals, power factor and missing/excess kVAr of a meter that gives its own active and
// reactive demand (KM7600C) instead of voltages and currents.
dadosGraf::ValoresLinha DerivaContador(const std::array<double, 4>& fp, double ativa, double reativa, int nF,
                                       double setP)
{
    dadosGraf::ValoresLinha v;
    for (int k = 1; k <= 3; ++k)
        v.pf[k] = fp[k];
    for (int k = 1; k <= nF; ++k) {
        v.sc[k] = fp[k] == 0 ? 0.0 : ativa / std::fabs(fp[k]);
        v.pc[k] = ativa;
        v.qc[k] = reativa;
    }
    v.pc[4] = v.pc[1] + v.pc[2] + v.pc[3];
    v.qc[4] = v.qc[1] + v.qc[2] + v.qc[3];
    v.sc[4] = std::sqrt(v.pc[4] * v.pc[4] + v.qc[4] * v.qc[4]);
    v.pf[4] = v.sc[4] != 0 ? SinalFator(fp[1], fp[2], fp[3], v.pc[4], v.sc[4]) : 1.0;
    v.pc[4] = v.sc[4] * std::fabs(v.pf[4]);
    v.qc[4] = RaizPositiva(v.sc[4] * v.sc[4] - v.pc[4] * v.pc[4]);
    for (int k = 1; k <= 4; ++k) {
        const double f = k == 4 ? v.pf[4] : fp[k];
        const double s = v.sc[k];
        const double qsp = RaizPositiva(s * s - (s * setP) * (s * setP));
        v.fal[k] = (f > 0 || f < -setP) ? 0.0 : (v.qc[k] - qsp) / 1000;
        if (setP > 0 && f < 0)
            v.exc[k] = 0;
        else if ((setP > 0 && f > 0) || (setP < 0 && f < 0))
            v.exc[k] = f < setP ? (v.qc[k] - qsp) / 1000 : 0.0;
        else
            v.exc[k] = (RaizPositiva(s * s - (s * f) * (s * f)) + qsp) / 1000;
    }
    return v;
}

class Saida {
public:
    Saida(const PedidoMedidas& p, const ProgressoMedidas& g) : p_(p), g_(g) {}
    ~Saida()
    {
        if (g_.gauge)
            g_.gauge(100);
        if (g_.texto)
            g_.texto(TextoRes(8285) + p_.titulo + QStringLiteral("..."));
        if (g_.cancelavel)
            g_.cancelavel(false);
    }

private:
    const PedidoMedidas& p_;
    const ProgressoMedidas& g_;
};

enum ColunaLida { lidoCliente, lidoCodEquip, lidoData, lidoCodigo, lidoVR, lidoCR, lidoFPR, lidoVS, lidoCS, lidoFPS, lidoVT, lidoCT, lidoFPT, lidoGeracR, lidoGeracS,
           lidoGeracT, lidoDemAtiva, lidoDemReativa, lidoConsAtivo, lidoConsReativo };

}  // namespace

CodigosInterrupcao CodigosDoEquipamento(qint32 codEquip)
{
    CodigosInterrupcao c;
    QSqlQuery q(modData::vgConexao());
    q.prepare(QStringLiteral("SELECT D.EVEFALTA,D.EVERETORNO FROM EQUIP E JOIN DET_EQUIP D ON D.REF=E.REF "
                             "WHERE E.CODIGO=?"));
    q.addBindValue(codEquip);
    if (q.exec() && q.next()) {
        c.falta = q.value(0).toString().trimmed();
        c.retorno = q.value(1).toString().trimmed();
    }
    return c;
}

bool Cria_RMed(const PedidoMedidas& p, Dialogos& dialogos, const ProgressoMedidas& g)
{
    modGeral::vgCancelar = false;
    QString texto = TextoRes(8255);
    if (p.mostraCodigo)
        texto += QStringLiteral("(Cód.:%1)").arg(p.codEquip);
    if (g.texto)
        g.texto(texto);
    if (g.cancelavel)
        g.cancelavel(true);
    Saida saida(p, g);

    QSqlDatabase db = modData::vgConexao();
    bool emTransacao = false;
    try {
        if (!p.naoLimpa)
            LimpaTmpMed();
        const int nF = p.trifasico ? 3 : 1;
        const CodigosInterrupcao interrupcao = CodigosDoEquipamento(p.codEquip);

        qint64 total = 1;
        {
            QSqlQuery c(db);
            c.prepare(QStringLiteral("SELECT COUNT(*) FROM MEDIDAS WHERE DATA BETWEEN ? AND ? AND COD_EQUIP=?"));
            c.addBindValue(p.inicio);
            c.addBindValue(p.fim);
            c.addBindValue(p.codEquip);
            if (c.exec() && c.next())
                total = c.value(0).toLongLong() + 1;
        }
        if (!db.transaction())
            throw ErroQuelmar(3001, db.lastError().text(), QString::fromLatin1(kOrigemMed));
        emTransacao = true;
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT CLIENTE,COD_EQUIP,DATA,CODIGO,VR,CR,FPR,VS,CS,FPS,VT,CT,FPT,GERAC_R,GERAC_S,"
                                 "GERAC_T,DEM_ATIVA,DEM_REATIVA,CONS_ATIVO,CONS_REATIVO FROM MEDIDAS "
                                 "WHERE DATA BETWEEN ? AND ? AND COD_EQUIP=? ORDER BY CLIENTE,DATA,CODIGO"));
        q.addBindValue(p.inicio);
        q.addBindValue(p.fim);
        q.addBindValue(p.codEquip);
        if (!q.exec()) {
            db.rollback();
            emTransacao = false;
            dialogos.erro(TextoRes(8270), TextoRes(330));
            return false;
        }

        const bool sep = p.demanda ? (QuantidadeMarcada(p.vSel, 5) || QuantidadeMarcada(p.vSel, 7)) : QuantidadeMarcada(p.vSel, 9);
        bool escreveSempre = !p.demanda || p.km7600;
        bool escreveComum = false, escreveFecho = false;
        for (int n : {1, 2, 3, 8, 9, 10, 11, 12, 13})
            escreveComum = escreveComum || QuantidadeMarcada(p.vSel, n);
        for (int n : {4, 5, 6, 7})
            escreveFecho = escreveFecho || QuantidadeMarcada(p.vSel, n);

        dadosGraf::OpcoesDerivacao op;
        op.fatorX3 = p.fatorX3;
        op.setP = p.setP;
        op.delta = p.delta;
        op.geracao = p.geracao;
        op.produtosSTSempre = false;
        op.trifasico = p.trifasico;

        const QStringList colunas = ColunasMed();
        QSqlQuery ins(db);
        QStringList marcas;
        for (int i = 0; i < colunas.size(); ++i)
            marcas << QStringLiteral("?");

        // Running state.
        bool primeira = true, primeiraHora = true;
        QDateTime anterior, inicioIntervalo, marcaHora;
        int sinalHora = 1;
        double somaSHora = 0, somaPHora = 0;
        qint64 linhasIntervalo = 0, contados = 0, escritos = 0;
        // [0] off-peak, [1] peak; index 1..4
        std::array<std::array<double, 5>, 2> eAt{}, eRe{}, eGAt{}, eGRe{};
        // demand sums and means: off-peak / peak, active / reactive
        std::array<double, 5> somaA{}, somaR{}, somaAP{}, somaRP{}, medA{}, medR{}, medAP{}, medRP{};

        while (q.next()) {
            const QDateTime data = HoraGravada(q.value(lidoData).toDateTime());
            if (primeira) {
                ins.prepare(QStringLiteral("INSERT INTO TMP_REL_MED (%1) VALUES (%2)")
                                .arg(colunas.join(u','), marcas.join(u',')));
                anterior = inicioIntervalo = marcaHora = data;
                primeira = false;
            }

            // 1. Demand interval close.
            bool fechou = false;
            if (p.demanda && (p.km7600 || inicioIntervalo.secsTo(anterior) >= qint64(p.integra) * 60)) {
                fechou = true;
                medA = medR = medAP = medRP = {};
                if (!p.km7600 && linhasIntervalo != 0) {
                    for (int k = 1; k <= 4; ++k) {
                        medA[k] = somaA[k] / double(linhasIntervalo);
                        medR[k] = somaR[k] / double(linhasIntervalo);
                        medAP[k] = somaAP[k] / double(linhasIntervalo);
                        medRP[k] = somaRP[k] / double(linhasIntervalo);
                    }
                }
                somaA = somaR = somaAP = somaRP = {};
                inicioIntervalo = anterior;
                linhasIntervalo = 0;
            }

            // 2.-3. Span and peak window.
            const qint64 span = dadosGraf::IntervaloEnergia(false, anterior.secsTo(data));
            const QString codigo = q.value(lidoCodigo).toString();
            const QString hora = data.time().toString(QStringLiteral("hh:mm:ss"));
            const int dia = data.date().dayOfWeek();  // Monday 1 .. Sunday 7
            const bool ponta = dia >= 1 && dia <= 5 &&
                               ((hora >= p.pt[1] && hora < p.pt[2]) || (hora >= p.pt[3] && hora < p.pt[4]));

            // 4.-10. Powers, factors, missing and excess kVAr.
            std::array<double, 4> fp{0, NumSng(q.value(lidoFPR)), NumSng(q.value(lidoFPS)), NumSng(q.value(lidoFPT))};
            dadosGraf::ValoresLinha v;
            if (p.km7600) {
                v = DerivaContador(fp, double(NumLng(q.value(lidoDemAtiva))), NumDbl(q.value(lidoDemReativa)), nF, p.setP);
            } else {
                dadosGraf::LinhaMedida l;
                l.vr = NumDbl(q.value(lidoVR));
                l.cr = NumDbl(q.value(lidoCR));
                l.vs = NumDbl(q.value(lidoVS));
                l.cs = NumDbl(q.value(lidoCS));
                l.vt = NumDbl(q.value(lidoVT));
                l.ct = NumDbl(q.value(lidoCT));
                l.fpr = fp[1];
                l.fps = fp[2];
                l.fpt = fp[3];
                l.geracR = NumInt(q.value(lidoGeracR));
                l.geracS = NumInt(q.value(lidoGeracS));
                l.geracT = NumInt(q.value(lidoGeracT));
                v = dadosGraf::DerivaLinha(l, op);
            }
            const double vr = NumDbl(q.value(lidoVR)), vs = NumDbl(q.value(lidoVS)), vt = NumDbl(q.value(lidoVT));

            // 11. Hourly power factor.
            somaSHora += v.sc[4];
            somaPHora += v.pc[4];
            sinalHora *= SinalInteiro(v.pf[4]);
            const qint64 minutos = marcaHora.secsTo(data) / 60;
            bool fechaHora = false;
            QDateTime novaMarca = data;
            if (primeiraHora) {
                if (data.time().minute() >= 30) {
                    fechaHora = true;
                    primeiraHora = false;
                    novaMarca = QDateTime(data.date(), QTime(data.time().hour(), 30), Qt::UTC);
                } else if (minutos > 59) {
                    fechaHora = true;
                }
            } else if (minutos > 59) {
                fechaHora = true;
            }
            QVariant fph;
            if (fechaHora) {
                fph = C2(somaSHora != 0 ? somaPHora / somaSHora * sinalHora : 1.0);
                somaSHora = somaPHora = 0;
                sinalHora = 1;
                marcaHora = novaMarca;
            }

            // 12. Running energies.
            const int conj = sep && ponta ? 1 : 0;
            if (p.km7600) {
                for (int k = 1; k <= 4; ++k) {
                    eAt[conj][k] = NumDbl(q.value(lidoConsAtivo));
                    eRe[conj][k] = NumDbl(q.value(lidoConsReativo));
                }
            } else {
                // the charts' rule: no energy over a gap
                const double h =
                    double(dadosGraf::SegundosDeEnergia(span, codigo, interrupcao.falta, interrupcao.retorno)) /
                    3600.0 / 1000.0;
                for (int k = 1; k <= 4; ++k) {
                    eAt[conj][k] += v.pc[k] * h;
                    eRe[conj][k] += v.qc[k] * h;
                    eGAt[conj][k] += v.pg[k] * h;
                    eGRe[conj][k] += v.qg[k] * h;
                }
                for (auto* e : {&eAt, &eRe, &eGAt, &eGRe}) {
                    auto& s = (*e)[conj];
                    s[4] = std::max(s[4], s[1] + s[2] + s[3]);
                }
            }

            // 14. Demand sums.
            for (int k = 1; k <= 4; ++k) {
                if (p.km7600) {
                    (conj ? medAP : medA)[k] += v.pc[k];
                    (conj ? medRP : medR)[k] += v.qc[k];
                } else {
                    (conj ? somaAP : somaA)[k] += v.pc[k] / 1000;
                    (conj ? somaRP : somaR)[k] += v.qc[k] / 1000;
                }
            }
            ++linhasIntervalo;

            // 15.-16. The row.
            if (escreveSempre || escreveComum || (fechou && escreveFecho)) {
                const QVariant nulo(QMetaType::fromType<double>());
                ins.addBindValue(q.value(lidoCliente).toString());
                ins.addBindValue(NumLng(q.value(lidoCodEquip)));
                ins.addBindValue(q.value(lidoData).toDateTime());
                for (int k = 1; k <= 4; ++k)
                    ins.addBindValue(C2(v.sc[k] / 1000));
                if (p.demanda) {
                    for (const auto* m : {&medA, &medR, &medAP, &medRP})
                        for (int k = 1; k <= 4; ++k)
                            ins.addBindValue(fechou ? C2((*m)[k]) : nulo);
                } else {
                    for (int k = 1; k <= 4; ++k)
                        ins.addBindValue(C2(v.pc[k] / 1000));
                    for (int k = 1; k <= 4; ++k)
                        ins.addBindValue(C2(v.qc[k] / 1000));
                    for (int i = 0; i < 8; ++i)
                        ins.addBindValue(nulo);
                }
                ins.addBindValue(C2(v.pf[4]));
                for (int k = 1; k <= 4; ++k)
                    ins.addBindValue(C2(v.fal[k]));
                for (const auto* a : {&v.pg, &v.sg, &v.qg})
                    for (int k = 1; k <= 4; ++k)
                        ins.addBindValue(C2((*a)[k] / 1000));
                ins.addBindValue(C2(kRaiz3 * (vr + vs) / 2));
                ins.addBindValue(C2(kRaiz3 * (vs + vt) / 2));
                ins.addBindValue(C2(kRaiz3 * (vr + vt) / 2));
                for (const auto* e : {&eAt[0], &eAt[1], &eGAt[0], &eGAt[1], &eRe[0], &eRe[1]})
                    for (int k = 1; k <= 4; ++k)
                        ins.addBindValue(C2((*e)[k]));
                for (int k = 1; k <= 4; ++k)
                    ins.addBindValue(v.exc[k]);
                ins.addBindValue(ponta ? 1 : 0);
                ins.addBindValue(ponta ? 0 : 1);
                ins.addBindValue(fechaHora ? fph : nulo);
                ins.addBindValue(codigo);
                ExecutaOuLanca(ins);
                ++escritos;
            }

            // 17. Progress and cancel.
            anterior = data;
            if (++contados % 500 == 0) {
                if (g.gauge)
                    g.gauge(int(contados * 100 / total));
                if (g.eventos)
                    g.eventos();
                else
                    QCoreApplication::processEvents();
                if (modGeral::vgCancelar) {
                    db.rollback();
                    emTransacao = false;
                    dialogos.informa(TextoRes(790));
                    return false;
                }
                if (g.legenda)
                    g.legenda(QLocale().toString(contados) + TextoRes(681));
            }
        }
        if (emTransacao) {
            emTransacao = false;
            if (escritos > 0) {
                if (!db.commit())
                    throw ErroQuelmar(3001, db.lastError().text(), QString::fromLatin1(kOrigemMed));
            } else {
                db.rollback();
            }
        }
        return true;
    } catch (const ErroQuelmar& e) {
        if (emTransacao)
            db.rollback();
        DefineErro(e.numero, e.descricao, e.origem);
        TrataErro(QString::fromLatin1(kOrigemMed));
        return false;
    }
}

}  // namespace modRelat
