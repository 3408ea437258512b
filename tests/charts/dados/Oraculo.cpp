/*
 * Works out from the measurement rows which points, values and value range a chart should hold.
 * LeTudo reads the rows in time order; Medidas then builds the series of one quantity, and
 * Sobrepostos puts the selected quantities together in one chart. Both lay the rows on a grid of
 * points numbered from 1, derive each row's values and pass them through an accumulator, so the
 * rows must stay in date order. A Periodo places rows by their time and may fill the points
 * between them, while the other period types gather rows by day or month and close each group as
 * the next one begins.
 */
#include "Oraculo.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace dadosGraf;

namespace oraculo {

namespace {

// Column positions looked up once: the driver reads the table's metadata on every lookup.
struct Colunas {
    QSqlRecord r;
    int operator()(const char* nome) const { return r.indexOf(QString::fromLatin1(nome)); }
};

double Num(const QSqlQuery& q, int i)
{
    // A NULL reading becomes kNulo rather than 0, so that the isnan tests further on skip it
    // instead of drawing a zero.
    const QVariant v = q.value(i);
    return v.isNull() ? kNulo : v.toDouble();
}

}  // namespace

std::vector<Linha> LeTudo(const QSqlDatabase& db, const PedidoGraf& p)
{
    QSqlQuery q(db);
    QString sql = QStringLiteral("SELECT * FROM MEDIDAS WHERE COD_EQUIP=:e AND DATA>=:a AND DATA<=:b");
    // The client condition and its bind below hang on the same test, so the placeholder and its
    // value come and go together.
    if (!p.equip.cliente.isEmpty())
        sql += QStringLiteral(" AND CLIENTE=:c");
    // Both builders measure the time from one row to the next and close groups on a change of
    // date, which needs ascending dates; CODIGO settles the order of rows with the same time.
    q.prepare(sql + QStringLiteral(" ORDER BY DATA, CODIGO"));
    q.bindValue(QStringLiteral(":e"), p.equip.codEquip);
    q.bindValue(QStringLiteral(":a"), p.inicio);
    q.bindValue(QStringLiteral(":b"), p.fim);
    if (!p.equip.cliente.isEmpty())
        q.bindValue(QStringLiteral(":c"), p.equip.cliente);
    // Throwing keeps a failed query apart from a period without rows, which the builders tag as
    // "SD".
    if (!q.exec())
        throw std::runtime_error("oracle query failed");
    std::vector<Linha> r;
    const Colunas c{q.record()};
    const int data = c("DATA"), codigo = c("CODIGO"), vr = c("VR"), vs = c("VS"), vt = c("VT"), cr = c("CR"),
              cs = c("CS"), ct = c("CT"), fpr = c("FPR"), fps = c("FPS"), fpt = c("FPT"), freq = c("FREQ"),
              gr = c("GERAC_R"), gs = c("GERAC_S"), gt = c("GERAC_T");
    while (q.next()) {
        Linha l;
        l.data = q.value(data).toDateTime();
        l.m.segundos = p.inicio.secsTo(l.data);
        l.m.codigo = q.value(codigo).toString();
        l.m.vr = Num(q, vr);
        l.m.vs = Num(q, vs);
        l.m.vt = Num(q, vt);
        l.m.cr = Num(q, cr);
        l.m.cs = Num(q, cs);
        l.m.ct = Num(q, ct);
        l.m.fpr = Num(q, fpr);
        l.m.fps = Num(q, fps);
        l.m.fpt = Num(q, fpt);
        l.m.freq = Num(q, freq);
        // Unlike the readings above, a NULL here turns into 0 through toInt.
        l.m.geracR = q.value(gr).toInt();
        l.m.geracS = q.value(gs).toInt();
        l.m.geracT = q.value(gt).toInt();
        r.push_back(l);
    }
    return r;
}

namespace {

// Positions count from 1, so i must be at least 1; a string too short for the position counts as
// not set.
bool Flag(const QString& s, int i) { return i <= s.size() && s.at(i - 1) == u'1'; }

// Picks the value of quantity n for phase k out of the row or its derived values. The factor x3
// applies to the first phase of quantity 2 only, and quantities 12 and 15 to 18 ignore k. A number
// without a formula gives kNulo, which callers skip.
double Valor(int n, int k, const Linha& l, const ValoresLinha& v, int x3)
{
    const LinhaMedida& m = l.m;
    if (n == 1) return k == 1 ? m.vr : k == 2 ? m.vs : k == 3 ? m.vt : kNulo;
    if (n == 2) return k == 1 ? x3 * m.cr : k == 2 ? m.cs : k == 3 ? m.ct : kNulo;
    if (n == 3) return v.pf[k];
    if (n == 4) return v.sc[k] / 1000;
    if (n == 5) return v.pc[k] / 1000;
    if (n == 6) return v.qc[k] / 1000;
    if (n == 7) return v.fal[k];
    if (n == 8) return v.ec[k];
    if (n == 10) return v.eq[k];
    if (n == 12) return m.freq;
    if (n == 13) return v.exc[k];
    if (n == 15) return v.vRS;
    if (n == 16) return v.vST;
    if (n == 17) return v.vRT;
    if (n == 18) return v.pf[5];
    if (n == 19) return v.sg[k] / 1000;
    if (n == 20) return v.pg[k] / 1000;
    if (n == 21) return v.qg[k] / 1000;
    if (n == 22) return v.eg[k];
    return kNulo;
}

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int CInt(double x) { return int(std::nearbyint(x)); }

// Point grid by the calendar.
struct Grade {
    int n = 1;
    double dInterv = 1;
};

Grade FazGrade(const PedidoGraf& p)
{
    Grade g;
    if (p.tipo == TipoPeriodo::Periodo) {
        // Both ends count, hence the + 1. From 00:00:00 to 00:59:59 there are 3600 seconds, so 605
        // points of about 5.95 seconds, and a row 600 seconds in falls at 100.83, point 101.
        const qint64 u = std::max<qint64>(0, p.inicio.secsTo(p.fim) + 1);
        g.n = u < 605 ? int(u) + 1 : 605;
        // The floor of 0.1 keeps the interval usable as a divisor when the end comes before the
        // start and u is 0.
        g.dInterv = std::max(double(u) / g.n, 0.1);
    } else if (p.tipo == TipoPeriodo::Mensal) {
        g.n = int(p.inicio.date().daysTo(p.fim.date())) + 1;
    } else {
        // Months with both ends counted: November to the next February gives 12 + 2 - 11 + 1 = 4.
        g.n = (p.fim.date().year() - p.inicio.date().year()) * 12 + p.fim.date().month() - p.inicio.date().month() + 1;
    }
    return g;
}

// Index of the day or month of a date from the start, by the calendar.
int Indice(const PedidoGraf& p, const QDateTime& d)
{
    if (p.tipo == TipoPeriodo::Mensal)
        return int(p.inicio.date().daysTo(d.date()));
    return (d.date().year() - p.inicio.date().year()) * 12 + d.date().month() - p.inicio.date().month();
}

QString ChaveGrupo(const PedidoGraf& p, const QDateTime& d)
{
    return d.toString(p.tipo == TipoPeriodo::Mensal ? QStringLiteral("dd/MM") : QStringLiteral("MM/yyyy"));
}

// The point of a row at data: by its time in a Período; else by its day or month, after
// closing with fecha the group that the row leaves (grupo: a date of the open group).
template <class Fecha>
int PontoDaLinha(const PedidoGraf& p, const Grade& g, const QDateTime& data, bool primeira, QDateTime& grupo,
                 Fecha&& fecha)
{
    // The clamp brings a row at the very start, which rounds to 0, onto point 1.
    if (p.tipo == TipoPeriodo::Periodo)
        return std::clamp(CInt(p.inicio.secsTo(data) / g.dInterv), 1, g.n);
    if (primeira)
        grupo = data;
    // The old group closes before the caller adds the new row, so its mean holds its own rows
    // only. No later row closes the last group, so callers do that after their loop.
    if (ChaveGrupo(p, data) != ChaveGrupo(p, grupo)) {
        fecha(std::clamp(Indice(p, grupo) + 1, 1, g.n));
        grupo = data;
    }
    return std::clamp(Indice(p, data) + 1, 1, g.n);
}

// The mark in grafia is what tells a point holding zero from one never set, so values go in
// through here and not into valor alone.
void Poe(Serie& s, int p, double v)
{
    s.grafia[p] = 1;
    s.valor[p] = v;
}

}  // namespace

Grafico Medidas(const std::vector<Linha>& linhas, const PedidoGraf& p, int n)
{
    const Grade g = FazGrade(p);
    const bool tri = p.equip.trifasico;
    const QString& fases = p.cfg.vFases;
    const int x3 = p.opcoes.fatorX3;

    Grafico r;
    r.tag = linhas.empty() ? QStringLiteral("SD") : QString();
    int qSeries = 1;
    if (!(n == 12 || (n >= 15 && n <= 18)) && tri)
        qSeries = n <= 2 ? 3 : 4;
    // One element more than the points, because they are numbered from 1 and index 0 stays unused.
    r.series.assign(qSeries, Serie{std::vector<double>(g.n + 1, 0.0), std::vector<char>(g.n + 1, 0)});

    // series that take values, and series that the pre-fill reaches
    bool usa[5] = {}, preenche[5] = {};
    // Valor has no formula for these quantities: their series are created but stay without points.
    const bool semFonte = n == 9 || n == 11 || n == 14 || n == 23;
    for (int k = 1; k <= qSeries; ++k) {
        if (semFonte)
            break;
        if (n == 12 || (n >= 15 && n <= 18))
            usa[k] = k == 1;
        else if (n <= 3)
            usa[k] = Flag(fases, k) && (k == 1 || tri);
        else
            usa[k] = Flag(fases, k);
        preenche[k] = Flag(fases, k) || (k == 1 && n >= 15);
    }

    // How a row meets the points between it and the last one, and its own point. HP carries the
    // earlier value over the gap, HC and HCS the new one, while KL and OW leave the gap alone. At
    // the row's own point HP, HC and KL keep the larger value, HCS and OW the latest. With 5 at
    // point 2 and then 9 at point 6, HP puts 5 on points 3 to 5 and HC puts 9.
    enum { HP, HC, HCS, KL, OW, NO } regra = NO;
    if (n == 1 || n == 2 || n == 12) regra = HP;
    else if (n == 3) regra = OW;
    else if ((n >= 4 && n <= 8) || n == 10 || n == 13) regra = HC;
    else if (n >= 15 && n <= 18) regra = HCS;
    else if (n >= 19 && n <= 22) regra = KL;

    const QTime t0 = p.inicio.time();
    AcumuladorLinhas acum(p.equip.eveFalta, p.equip.eveRetorno, t0.msecsSinceStartOfDay() / 1000);
    double H[5] = {};
    double soma[5] = {};
    int conta[5] = {};
    int ultPos = -1;
    QString codAnt;
    QDateTime anterior;
    QDateTime grupo;
    auto ev = [&](const QString& c) { return c == p.equip.eveFalta || c == p.equip.eveRetorno; };
    // Quantity 3 never comes through here, neither by row nor by group, so its chart leaves vMin
    // and vMax at their initial values.
    auto registra = [&](double v) {
        r.vMin = std::min(r.vMin, v);
        r.vMax = std::max(r.vMax, v);
    };
    // Closes a group: rows of 10, 20 and 30 give its point the mean 20. The sums are cleared even
    // for series that are not drawn, so nothing leaks into the next group.
    auto fecha = [&](int pos) {
        for (int k = 1; k <= qSeries; ++k) {
            if (usa[k] && conta[k] > 0) {
                const double media = soma[k] / conta[k];
                Serie& s = r.series[k - 1];
                if (n == 3)
                    Poe(s, pos, media);
                else if (p.bZoom || !s.grafia[pos] || media >= s.valor[pos]) {
                    Poe(s, pos, media);
                    registra(media);
                }
            }
            soma[k] = 0;
            conta[k] = 0;
        }
    };

    for (size_t i = 0; i < linhas.size(); ++i) {
        const Linha& l = linhas[i];
        const int pos = PontoDaLinha(p, g, l.data, i == 0, grupo, fecha);
        // Starting at the row's own point leaves nothing to fill before the first row.
        if (ultPos < 0)
            ultPos = pos;
        const qint64 dts = i == 0 ? 1 : std::max<qint64>(1, anterior.secsTo(l.data));

        // Filling needs a coded row, with neither it nor the row before being one of the two
        // events, so values are not carried across an event.
        if (p.tipo == TipoPeriodo::Periodo && !l.m.codigo.isEmpty() && !ev(l.m.codigo) && (codAnt.isEmpty() || !ev(codAnt))) {
            // Up to an hour after the last row the fill stops short of this row's point; after a
            // longer gap it runs to the end of the grid. Without zoom, only quantity 3 may fill
            // points not yet set.
            const int ultimo = dts <= 3600 ? pos - 1 : g.n;
            for (int pp = ultPos + 1; pp <= ultimo; ++pp)
                for (int k = 1; k <= qSeries; ++k)
                    if (preenche[k] && !std::isnan(H[k]) && (p.bZoom || r.series[k - 1].grafia[pp] || n == 3))
                        Poe(r.series[k - 1], pp, H[k]);
        }

        ValoresLinha v = DerivaLinha(l.m, p.opcoes);
        acum.Avanca(l.m, v);

        for (int k = 1; k <= 4; ++k) {
            if (p.tipo != TipoPeriodo::Periodo) {
                // Sums may also gather for phases that are not drawn; fecha leaves those out
                // through usa.
                const int ultimoAcum = (n == 12 || (n >= 15 && n <= 18)) ? 1 : (n <= 2 ? 3 : 4);
                if (!semFonte && k <= ultimoAcum) {
                    const double x = Valor(n, k, l, v, x3);
                    if (!std::isnan(x)) {
                        soma[k] += x;
                        conta[k]++;
                    }
                }
                continue;
            }
            if (k > qSeries || !usa[k])
                continue;
            const double x = Valor(n, k, l, v, x3);
            if (std::isnan(x))
                continue;
            Serie& s = r.series[k - 1];
            auto hold = [&] {
                for (int pp = ultPos + 1; pp < pos; ++pp)
                    if (s.grafia[pp - 1])
                        Poe(s, pp, H[k]);
            };
            if (regra == HP) {
                hold();
                if (!s.grafia[pos] || x > s.valor[pos]) {
                    Poe(s, pos, x);
                    // Follows the point's peak, not the latest reading, so a lower reading at a
                    // taken point is not what gets carried on.
                    H[k] = x;
                }
                // The range takes in readings that lost to the point's peak too, so vMin can lie
                // below the values drawn.
                registra(x);
            } else if (regra == HC || regra == HCS) {
                // Set before hold runs, unlike in HP, so that the gap takes the new value.
                H[k] = x;
                hold();
                if (regra == HCS || !s.grafia[pos] || x > s.valor[pos])
                    Poe(s, pos, x);
                registra(x);
            } else if (regra == KL) {
                if (!s.grafia[pos] || x > s.valor[pos])
                    Poe(s, pos, x);
                registra(x);
            } else if (regra == OW) {
                Poe(s, pos, x);
                H[k] = x;
            }
        }
        ultPos = pos;
        codAnt = l.m.codigo;
        anterior = l.data;
    }
    if (p.tipo != TipoPeriodo::Periodo && !linhas.empty())
        fecha(std::clamp(Indice(p, grupo) + 1, 1, g.n));
    return r;
}

Grafico Sobrepostos(const std::vector<Linha>& linhas, const PedidoGraf& p)
{
    const Grade g = FazGrade(p);
    const bool tri = p.equip.trifasico;
    const int x3 = p.opcoes.fatorX3;
    Grafico r;
    r.tag = linhas.empty() ? QStringLiteral("SD") : QString();

    // A series is a quantity q and a phase f. In a Periodo a is its last value; otherwise it is
    // the sum of the open group, or the latest total for quantities 8 and 10. While n is 0 there
    // is no value to use.
    struct S {
        int q, f;
        double a = 0;
        int n = 0;
    };
    std::vector<S> ss;
    // The order here sets the order of the series, and r.series runs parallel to ss. With
    // quantities 1 and 12 selected and phases "1010", the series are 1 in phase 1, 1 in phase 3,
    // and 12.
    for (int q : {1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22}) {
        if (!Flag(p.cfg.vSel, q))
            continue;
        if (q == 12 || (q >= 15 && q <= 18)) {
            ss.push_back({q, 1});
            continue;
        }
        for (int f = 1; f <= (q <= 2 ? 3 : 4); ++f)
            if (Flag(p.cfg.vFases, f))
                ss.push_back({q, f});
    }
    r.series.assign(ss.size(), Serie{std::vector<double>(g.n + 1, 0.0), std::vector<char>(g.n + 1, 0)});

    AcumuladorLinhas acum(p.equip.eveFalta, p.equip.eveRetorno, p.inicio.time().msecsSinceStartOfDay() / 1000);
    // Running totals over all rows, not reset when a group closes.
    std::array<double, 5> ecFora{}, eqFora{};
    // Beyond the 605 points a Periodo can have, so the fill loop has nothing to do at the first
    // row.
    int ultPos = 606;
    QString codAnt;
    QDateTime anterior, grupo;
    auto ev = [&](const QString& c) { return c == p.equip.eveFalta || c == p.equip.eveRetorno; };
    auto fecha = [&](int pos) {
        for (size_t i = 0; i < ss.size(); ++i) {
            S& s = ss[i];
            double a = kNulo;
            if (s.n > 0)
                a = (s.q == 8 || s.q == 10) ? s.a : s.a / s.n;
            s.a = 0;
            s.n = 0;
            if (std::isnan(a))
                continue;
            Serie& m = r.series[i];
            if (s.q == 3)
                Poe(m, pos, a);
            else if (!m.grafia[pos] || a >= m.valor[pos]) {
                Poe(m, pos, a);
                r.vMax = std::max(r.vMax, a);
            }
        }
    };
    for (size_t i = 0; i < linhas.size(); ++i) {
        const Linha& l = linhas[i];
        const int pos = PontoDaLinha(p, g, l.data, i == 0, grupo, fecha);
        const qint64 dts = i == 0 ? 1 : std::max<qint64>(1, anterior.secsTo(l.data));
        if (p.tipo == TipoPeriodo::Periodo && !l.m.codigo.isEmpty() && !ev(l.m.codigo) && (codAnt.isEmpty() || !ev(codAnt))) {
            // A gap of over an hour is filled for two points at most: from point 10 to a row at
            // point 50, only 11 and 12 take the last value.
            const int ultimo = std::min(dts <= 3600 ? pos - 1 : ultPos + 2, g.n);
            for (int pp = ultPos + 1; pp <= ultimo; ++pp)
                for (size_t j = 0; j < ss.size(); ++j)
                    if (ss[j].n > 0 && (!r.series[j].grafia[pp] || ss[j].a >= r.series[j].valor[pp] || ss[j].q == 3))
                        Poe(r.series[j], pp, ss[j].a);
        }
        ValoresLinha v = DerivaLinha(l.m, p.opcoes);
        acum.Avanca(l.m, v);
        // kWh and kVArh run outside the peak only: Monday to Friday, the time of day as
        // "hh:mm:ss" in [pt1, pt2) or [pt3, pt4)
        const int dia = l.data.date().dayOfWeek();
        // Two digits for each part make the text sort as the time does, so plain string comparison
        // works.
        const QString hora = l.data.time().toString(QStringLiteral("hh:mm:ss"));
        const bool ponta = dia <= 5 && ((hora >= p.cfg.pt[1] && hora < p.cfg.pt[2]) ||
                                        (hora >= p.cfg.pt[3] && hora < p.cfg.pt[4]));
        // Rows that are events, or that come over an hour after the last one, add nothing.
        // Otherwise the reading counts for the seconds since the last row: 12000 over 300 seconds
        // adds 12000 / 12 / 1000 = 1.
        if (!ponta && dts <= 3600 && !ev(l.m.codigo)) {
            for (int f = 1; f <= 4; ++f) {
                if (!std::isnan(v.pc[f]))
                    ecFora[f] += v.pc[f] / (3600.0 / double(dts)) / 1000;
                if (!std::isnan(v.qc[f]))
                    eqFora[f] += v.qc[f] / (3600.0 / double(dts)) / 1000;
            }
        }
        // Replaces the derived totals, so it must stay after Avanca and before Valor, which reads
        // quantities 8 and 10 from here.
        v.ec = ecFora;
        v.eq = eqFora;
        for (size_t j = 0; j < ss.size(); ++j) {
            S& s = ss[j];
            // On equipment that is not three-phase these series keep their place but take no
            // values here; quantity 3 is held back only in a Periodo.
            if (s.q <= 3 && s.f >= 2 && !tri && (p.tipo == TipoPeriodo::Periodo || s.q <= 2))
                continue;
            const double x = Valor(s.q, s.f, l, v, x3);
            if (std::isnan(x))
                continue;
            if (p.tipo == TipoPeriodo::Periodo) {
                // The latest row wins the point, with no peak kept, though vMax still remembers
                // the largest value seen.
                Poe(r.series[j], pos, x);
                s.a = x;
                s.n = 1;
                if (s.q != 3)
                    r.vMax = std::max(r.vMax, x);
            } else if (s.q == 8 || s.q == 10) {
                s.a = x;
                s.n = 1;
            } else {
                s.a += x;
                s.n++;
            }
        }
        ultPos = pos;
        codAnt = l.m.codigo;
        anterior = l.data;
    }
    // Closes the group still open after the last row; without rows grupo holds no date, hence the
    // test.
    if (p.tipo != TipoPeriodo::Periodo && !linhas.empty())
        fecha(std::clamp(Indice(p, grupo) + 1, 1, g.n));
    return r;
}

}  // namespace oraculo
