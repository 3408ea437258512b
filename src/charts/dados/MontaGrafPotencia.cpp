/*
 * Turns rows of voltage, current and power factor into two families of charts: demand averaged
 * over an integration window, and the measured power factor beside the one that extra reactive
 * power per phase would give. Each builder sets up its charts, makes one forward pass over the row
 * source, and places values at grid points, either per window or row or per calendar group when
 * the period is not a plain one. Between points it carries the last held value forward for a
 * limited distance. Rows must arrive in time order, and their values are read by position, so the
 * column lists here and the arithmetic depend on each other. Cancelling stops the pass and tags
 * the charts, which keep what was already placed.
 */
#include "MontaGrafPotencia.h"

#include "Conversoes.h"
#include "MontaGrafSerie.h"
#include "Textos.h"

#include <algorithm>
#include <cmath>

namespace dadosGraf {

namespace {

// Divides the phase powers when the delta option is set; the demand and the simulation must use
// the same value to agree.
constexpr double kRaiz3Potencia = 1.7320508;

// Positions count from 1, and a string that is too short reads as not selected, so an empty
// selection turns everything off.
bool FlagPotencia(const QString& s, int i) { return i >= 1 && i <= s.size() && s.at(i - 1) == u'1'; }

// Three decimals as Trunca3 gives them (rounded to five, the last two dropped), on the
// number itself; the text form only where a tie makes the product untrustworthy.
double T3(double v)
{
    // Works on the magnitude, so negative values are cut toward zero like positive ones. For
    // example 0.98387 becomes 98387, then 983, then 0.983, while 0.9999996 rounds up to 100000
    // first and gives 1.
    const double a = std::fabs(v);
    if (a < 1e4) {
        const double y = a * 1e5;
        // Only a product clearly away from a half is rounded here; within 0.0001 of one, binary
        // error could tip it either way, so the text form decides.
        if (std::fabs(y - std::floor(y) - 0.5) > 1e-4) {
            const qint64 m = qint64(std::floor(y + 0.5)) / 100;
            // The zero case is separate so that a tiny negative value does not come back as
            // negative zero.
            return m == 0 ? 0.0 : (v < 0 ? -double(m) : double(m)) / 1000.0;
        }
    }
    return Trunca3(v);
}

int SinalFase(double pf) { return pf < 0 ? -1 : 1; }  // a phase without load turns nothing

// Holds a factor to [-1, 1] and raises fora, which is never lowered here, so one flag can gather a
// whole pass. The limit also keeps 1 - pf * pf from going negative under the square root in
// SimulaFatores.
double Segura(double pf, bool& fora)
{
    if (pf > 1 || pf < -1) {
        fora = true;
        return std::clamp(pf, -1.0, 1.0);
    }
    return pf;
}

// Writes the value and its drawable mark together; p must lie in 1..nPontos, as nothing is checked
// here.
void ColocaPotencia(SerieMontada& s, int p, double v)
{
    s.grafia[size_t(p)] = 1;
    s.valor[size_t(p)] = v;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Demand
// ---------------------------------------------------------------------------------------

QStringList ColunasDemanda(bool integrador)
{
    // The order is a contract: AcumulaPotencias takes v[0] and v[1] as the two demands here, or
    // v[0..2] as voltages, v[3..5] as currents and v[6..8] as factors in the longer list, which
    // SimulaFatores also receives in that order.
    if (integrador)
        return {QStringLiteral("DEM_ATIVA"), QStringLiteral("DEM_REATIVA")};
    return {QStringLiteral("VR"), QStringLiteral("VS"), QStringLiteral("VT"), QStringLiteral("CR"),
            QStringLiteral("CS"), QStringLiteral("CT"), QStringLiteral("FPR"), QStringLiteral("FPS"),
            QStringLiteral("FPT")};
}

namespace {

// A demand chart being built: its number (1 active, 2 reactive), the chart, the demand of
// each phase held for the point and the extremes met.
struct GraficoDem {
    // In h the index is 1..3 for the phases and 4 for the total. In a plain period it is the last
    // window's mean; in the other types it is the highest mean of the current group.
    int n = 0;
    GraficoMontado g;
    std::array<double, 5> h{};
    // The starting extremes are narrow on purpose: the first values met replace them, but maximo
    // never ends below 1 nor minimo above 1000.
    double maximo = 1, minimo = 1000;
};

// The charts asked for, set up empty; one whose quantity the selection leaves out goes
// into the result at once, marked cleared.
std::vector<GraficoDem> PreparaGraficosDem(const PedidoGraf& pedido, const OpcoesDemanda& op,
                                           const std::vector<int>& graficos, const GradePontos& grade,
                                           const std::vector<int>& marcas, const QString& fases, int qSeries,
                                           bool semDados, ResultadoMontagem& res)
{
    const int N = grade.nPontos;
    const bool periodo = grade.tipo == TipoPeriodo::Periodo;
    std::vector<GraficoDem> gs;
    for (int n : graficos) {
        if (n != 1 && n != 2)
            continue;
        // The selection string is indexed by quantity, not by chart number: the active chart looks
        // at position 1 and the reactive one at position 3.
        const int quantidade = n == 2 ? 3 : 1;
        if (!FlagPotencia(op.vSelDem, quantidade)) {
            GraficoMontado g;
            g.quantidade = n;
            g.tag = QStringLiteral("CL");
            res.graficos.push_back(std::move(g));
            continue;
        }
        GraficoDem x;
        x.n = n;
        GraficoMontado& g = x.g;
        g.quantidade = n;
        g.tag = semDados ? QStringLiteral("SD") : QString();
        g.gradeY = !semDados;
        g.gradeX = false;
        calc::PreparaGrade(g, grade, &marcas, &pedido.cfg.pt);
        g.yDec = 2;
        g.yIntervalo = 3;
        g.yMin = 0;
        g.yMax = 100;
        if (pedido.zoomY) {
            g.yMin = pedido.zoomY->first;
            g.yMax = pedido.zoomY->second;
        }
        g.largura = periodo ? 1 : grade.tipo == TipoPeriodo::Mensal ? 2 : 3;
        g.rodape = calc::Rodape(pedido);
        g.series.assign(size_t(qSeries), calc::NovaSerie(N));
        // Series k - 1 belongs to phase k, with the total last. A phase that is switched off keeps
        // its place in the vector, so the indices used later stay valid.
        if (qSeries == 4) {
            const int cores[4] = {0xFF0000, 0xFF, 0xFF00, 0xFF00FF};
            const int textos[4] = {1270, 1275, 1260, 1265};
            for (int k = 1; k <= 4; ++k)
                if (FlagPotencia(fases, k)) {
                    g.series[size_t(k - 1)].cor = cores[k - 1];
                    g.series[size_t(k - 1)].legenda = TextoRes(textos[k - 1]);
                }
        } else {
            g.series[0].cor = 0xFF0000;
            g.series[0].legenda = TextoRes(3470);
        }
        if (op.integrador)
            g.series[0].legenda.clear();
        gs.push_back(std::move(x));
    }
    return gs;
}

// One row into the window's sums of active and reactive power (kW, kvar) per phase and in
// all; a power factor out of its range is held at it and noted in fora.
void AcumulaPotencias(const LinhaCalc& l, const PedidoGraf& pedido, bool integrador, std::array<double, 5>& somaP,
                      std::array<double, 5>& somaQ, bool& fora)
{
    if (integrador) {
        // Each row is rounded to a whole number before it is summed. Only index 1 is filled, which
        // matches the phase mask "1000" that the caller sets for this model.
        somaP[1] += std::nearbyint(l.v[0]);
        somaQ[1] += std::nearbyint(l.v[1]);
    } else {
        // Apparent power is voltage times current, with fatorX3 applied to the first phase only.
        // With no delta, fatorX3 = 1, 220 V, 10 A and a factor of 0.8, S is 2200 VA, P is 1760 and
        // Q is 1320, so 1.76 kW and 1.32 kvar enter the sums.
        const double fator = pedido.opcoes.delta ? kRaiz3Potencia : 1.0;
        const double S[4] = {0, pedido.opcoes.fatorX3 * l.v[0] * l.v[3] / fator, l.v[1] * l.v[4] / fator,
                             l.v[2] * l.v[5] / fator};
        for (int k = 1; k <= 3; ++k) {
            const double pf = Segura(l.v[size_t(5 + k)], fora);
            // The sign of the factor is dropped, so reactive power is added as a magnitude and
            // phases of opposite sign do not cancel out.
            const double P = S[k] * std::fabs(pf);
            // The floor at 0 matters when the factor is close to 1 and rounding makes the
            // difference slightly negative, which would give NaN.
            const double Q = std::sqrt(std::max(0.0, S[k] * S[k] - P * P));
            somaP[size_t(k)] += P / 1000;
            somaQ[size_t(k)] += Q / 1000;
            somaP[4] += P / 1000;
            somaQ[4] += Q / 1000;
        }
    }
}

// The charts finished: no data below two whole windows, the axis fitted to what was met.
void FechaGraficosDem(std::vector<GraficoDem>& gs, int c, const PedidoGraf& pedido, ResultadoMontagem& res)
{
    for (GraficoDem& x : gs) {
        GraficoMontado& g = x.g;
        if (res.cancelado)
            g.tag = QStringLiteral("CL");
        else if (c < 2)
            g.tag = QStringLiteral("SD");
        // A zoomed axis is left alone, and below two windows the axis from the setup stays.
        // Otherwise a maximum of 42 gives a top of 43 and an interval of 8.6; the top is never
        // less than 6.
        if (c > 1 && !pedido.zoomY) {
            g.yMin = std::min(x.minimo, 0.0);
            g.yMax = std::max(x.maximo, 5.0) + 1;
            g.yIntervalo = std::nearbyint(g.yMax / 5 * 10) / 10;
        }
        g.vMax = x.maximo;
        g.vMin = x.minimo;
        res.graficos.push_back(std::move(g));
    }
}

}  // namespace

// Averages the rows of each window and places the means. A plain period draws every window; the
// other types draw the highest window mean of each group. The loop makes one extra pass after the
// last row, which closes the window and group still open.
ResultadoMontagem MontaGrafDem(const PedidoGraf& pedido, const OpcoesDemanda& op, const std::vector<int>& graficos,
                               FonteCalc& fonte, const Progresso& progresso)
{
    ResultadoMontagem res;
    GradePontos grade = CalculaGrade(pedido.tipo, pedido.inicio, pedido.fim);
    const int N = grade.nPontos;
    const bool periodo = grade.tipo == TipoPeriodo::Periodo;
    // Demand is told in minutes: a period of under two minutes is labelled "hh:mm" too.
    if (periodo && grade.unidades <= 119)
        grade.formato = QStringLiteral("hh:mm");
    const bool semDados = fonte.Vazia();
    // The integrating model stores phase R only: a local selection, never the caller's.
    const QString fases = op.integrador ? QStringLiteral("1000") : pedido.cfg.vFases;
    const int qSeries = pedido.equip.trifasico ? 4 : 1;
    const std::vector<int> marcas = MarcasPonta(grade, pedido.cfg.pt);

    std::vector<GraficoDem> gs = PreparaGraficosDem(pedido, op, graficos, grade, marcas, fases, qSeries, semDados, res);

    // The integration time is in minutes and row times are in seconds.
    const double janela = 60.0 * op.integra;
    const std::int64_t span = SegundosCalendario(pedido.fim) - SegundosCalendario(pedido.inicio);
    std::array<double, 5> somaP{}, somaQ{};
    // j counts the rows in the open window and c the windows counted toward the two that a chart
    // needs. Starting u at N + 1 keeps the carry loop from filling anything before the first
    // window.
    int j = 0, u = N + 1, c = 0;  // u: last point written, none yet
    // W is where the open window starts, L is the time of the last row taken in, and A is the time
    // of the last point closed.
    std::int64_t W = 0, L = 0, A = 0;
    bool teste = false;
    LinhaCalc l;
    // With no chart to build the source is not read at all, and the loop below does not run.
    bool temLinha = !semDados && !gs.empty() && fonte.Proxima(l);
    if (temLinha)
        W = L = A = l.segundos;
    std::int64_t lidas = 0;
    // The second half of the condition lets the closing pass run once the rows end, but only if at
    // least one row was read.
    while (temLinha || (!semDados && !gs.empty() && lidas > 0)) {
        const bool fim = !temLinha;
        if (progresso && !fim && (lidas & 1023) == 1023 &&
            progresso(span > 0 ? int(std::clamp<std::int64_t>(l.segundos * 100 / span, 0, 100)) : 0)) {
            res.cancelado = true;
            break;
        }
        // The test uses the rows already taken, not the one just fetched. With 15 minutes and rows
        // every 300 s from 0, the row at 1200 finds L - W = 900 and closes a window of four rows
        // (0 to 900); the row itself opens the next one. The integrating model closes at every
        // row, since each already holds a demand.
        if (!fim)
            teste = op.integrador || double(L - W) >= janela;
        bool fimPeriodo = fim;
        if (!fim) {
            if (periodo)
                fimPeriodo = teste;
            else
                fimPeriodo = calc::IndiceGrupo(grade, W) != calc::IndiceGrupo(grade, A);
        }
        if ((teste || fim) && j > 0) {
            // A window with no row (the integrating model's first pass) is no window.
            // Full windows are counted as they close, in every period type: a month of
            // data is never "no data" because its days happen to end between windows.
            if (teste)
                ++c;
            std::array<double, 5> mediaP{}, mediaQ{};
            // The mean is per row, not weighted by time. j is above 0 here, so the division is
            // defined.
            for (int k = 1; k <= 4; ++k) {
                mediaP[size_t(k)] = somaP[size_t(k)] / j;
                mediaQ[size_t(k)] = somaQ[size_t(k)] / j;
            }
            somaP = {};
            somaQ = {};
            // The next window starts at the last row taken in, so windows follow each other
            // without a gap.
            W = L;
            const int p = periodo ? int(std::clamp<double>(std::trunc(double(W) / grade.dInterv), 1, N)) : 0;
            for (GraficoDem& x : gs) {
                const auto& novo = x.n == 1 ? mediaP : mediaQ;
                if (periodo) {
                    const std::int64_t gap = W - A;
                    // Points skipped since the last window take the held mean. If the windows end
                    // more than three window lengths apart, only three points are filled and the
                    // rest stays empty, so a long silence is not drawn as steady demand.
                    const int ate = std::min(N, gap <= 3 * janela ? p - 1 : u + 3);
                    for (int k = 1; k <= qSeries; ++k) {
                        if (!FlagPotencia(fases, k))
                            continue;
                        SerieMontada& s = x.g.series[size_t(k - 1)];
                        for (int q = u + 1; q <= ate; ++q)
                            if (pedido.bZoom || !s.grafia[size_t(q)] || x.h[size_t(k)] >= s.valor[size_t(q)])
                                ColocaPotencia(s, q, x.h[size_t(k)]);
                    }
                    for (int k = 1; k <= qSeries; ++k) {
                        if (!FlagPotencia(fases, k))
                            continue;
                        // The held mean may only be replaced after the carry loop above, which
                        // still needs the previous window's value.
                        x.h[size_t(k)] = novo[size_t(k)];
                        SerieMontada& s = x.g.series[size_t(k - 1)];
                        if (pedido.bZoom || !s.grafia[size_t(p)] || x.h[size_t(k)] > s.valor[size_t(p)])
                            ColocaPotencia(s, p, x.h[size_t(k)]);
                        x.maximo = std::max(x.maximo, x.h[size_t(k)]);
                        x.minimo = std::min(x.minimo, x.h[size_t(k)]);
                    }
                } else {
                    // The group keeps its highest window mean, for all four indices; the phase
                    // mask is applied when the point is written.
                    for (int k = 1; k <= 4; ++k)
                        x.h[size_t(k)] = std::max(x.h[size_t(k)], novo[size_t(k)]);
                }
            }
            if (periodo) {
                u = p;
                A = W;
            }
            if (!fim)
                L = l.segundos;
            j = 0;
        }
        if (fimPeriodo) {
            if (!periodo) {
                // The point comes from A, which still lies in the group being closed, and not from
                // W, which may already be in the next one.
                const int p = grade.PontoIndice(calc::IndiceGrupo(grade, A));
                for (GraficoDem& x : gs) {
                    for (int k = 1; k <= qSeries; ++k) {
                        if (!FlagPotencia(fases, k))
                            continue;
                        SerieMontada& s = x.g.series[size_t(k - 1)];
                        const double h = x.h[size_t(k)];
                        if (pedido.bZoom || !s.grafia[size_t(p)] || h >= s.valor[size_t(p)]) {
                            ColocaPotencia(s, p, h);
                            x.maximo = std::max(x.maximo, h);
                            x.minimo = std::min(x.minimo, h);
                        }
                    }
                    // Cleared so that the peak of one group does not pass into the next.
                    x.h = {};
                }
                // Moving A to W makes the new group current; without it the next pass would see
                // the same change again.
                A = W;
                u = p;
            }
        }
        if (fim)
            break;
        // The row enters the window.
        ++lidas;
        ++res.linhas;
        // Runs after the closing steps, so the row counts only in the new window.
        AcumulaPotencias(l, pedido, op.integrador, somaP, somaQ, res.fatorForaDaFaixa);
        ++j;
        L = l.segundos;
        temLinha = fonte.Proxima(l);
    }

    FechaGraficosDem(gs, c, pedido, res);
    // Charts left out by the selection were put into the result first, so the order has to be
    // restored by quantity.
    std::sort(res.graficos.begin(), res.graficos.end(),
              [](const GraficoMontado& a, const GraficoMontado& b) { return a.quantidade < b.quantidade; });
    return res;
}

ResultadoMontagem MontaGrafDem(const QSqlDatabase& db, const PedidoGraf& pedido, const OpcoesDemanda& opcoes,
                               const std::vector<int>& graficos, const Progresso& progresso)
{
    // The column list must be chosen with the same integrador flag that the builder gets, since
    // rows are read by position.
    auto fonte = AbreCalcOuFalha(db, TabelaCalc::Medidas, pedido.equip, pedido.inicio, pedido.fim,
                                 ColunasDemanda(opcoes.integrador));
    return MontaGrafDem(pedido, opcoes, graficos, *fonte, progresso);
}

// ---------------------------------------------------------------------------------------
// Power-factor simulation
// ---------------------------------------------------------------------------------------

QStringList ColunasSimulacao() { return ColunasDemanda(false); }

// Gives eight factors: pf[1..4] measured for the three phases and the total, pf[5..8] the same
// with adicKVAr added to each phase. At 220 V, 10 A and 0.8, with fatorX3 = 1 and no delta, P is
// 1.76 kW and Q 1.32 kvar. Adding -1 leaves Q at 0.32 and the factor at 0.983; adding -2 turns Q
// to -0.68 and the factor to -0.932.
FatoresSimulados SimulaFatores(double vr, double vs, double vt, double cr, double cs, double ct, double fpr,
                               double fps, double fpt, const OpcoesDerivacao& opcoes, double adicKVAr)
{
    FatoresSimulados r;
    const double fator = opcoes.delta ? kRaiz3Potencia : 1.0;
    const double base[4] = {0, opcoes.fatorX3 * vr * cr / fator, vs * cs / fator, vt * ct / fator};
    const double fp[4] = {0, Segura(fpr, r.foraDaFaixa), Segura(fps, r.foraDaFaixa), Segura(fpt, r.foraDaFaixa)};
    for (int lado = 0; lado < 2; ++lado) {
        const int o = lado * 4;  // 0 measured (VA), 4 simulated (kVA)
        double somaP = 0, somaQ = 0;
        int sinais = 1;
        for (int k = 1; k <= 3; ++k) {
            double S = lado ? base[k] / 1000 : base[k];
            const double pf = fp[k];
            const double P = S * std::fabs(pf);
            // Here Q carries the sign of the factor, so the added reactive power can cancel it or
            // turn it over. A factor of exactly 0 gives Q = 0, and on the measured side such a
            // phase then counts as having no load.
            double Q = S * (pf > 0 ? 1 : pf < 0 ? -1 : 0) * std::sqrt(1 - pf * pf);
            if (lado)
                Q += adicKVAr;
            S = std::sqrt(P * P + Q * Q);
            const int sigma = Q < 0 ? -1 : 1;
            if (S < 0.0001)
                S = 0;
            bool desprezivel = false;
            // Since sigma * Q is the magnitude of Q, this drops small reactive power of either
            // sign. The limit is in the unit of the side being worked out, and the phase then
            // shows a factor of 1.
            if (sigma * Q < 0.1) {
                Q = 0;
                desprezivel = true;
            }
            double v;
            if (S == 0)
                v = kNulo;  // no load: no factor to show
            else if (desprezivel)
                v = 1.0;
            else
                v = sigma * std::sqrt(std::max(0.0, 1 - (Q / S) * (Q / S)));
            r.pf[size_t(o + k)] = v;
            somaP += P;
            somaQ += Q;
            // A phase without a factor leaves the sign alone. The sign of the total is the product
            // of the others, so one negative phase makes it negative and two make it positive.
            if (!Falta(v))
                sinais *= SinalFase(T3(v));
        }
        // The total is formed from the summed P and signed Q, so reactive power of opposite signs
        // cancels between phases, and it is not a mean of the phase factors.
        const double S4 = std::sqrt(std::fabs(somaP * somaP + somaQ * somaQ));
        r.pf[size_t(o + 4)] = S4 == 0 ? kNulo : T3(std::fabs(somaP / S4)) * sinais;
    }
    // Brings the phase factors to three decimals; the totals already have them and come through
    // unchanged. Missing ones keep their null mark.
    for (int k = 1; k <= 8; ++k)
        if (!Falta(r.pf[size_t(k)]))
            r.pf[size_t(k)] = T3(r.pf[size_t(k)]);
    return r;
}

// Builds two charts in one pass, the measured factors in gs[0] and the simulated ones in gs[1],
// with matching series. A plain period places each row and carries values between points; the
// other types place the mean of each group. Both charts are returned even when there are no rows.
ResultadoMontagem MontaGrafSim(const PedidoGraf& pedido, double adicKVAr, FonteCalc& fonte,
                               const Progresso& progresso)
{
    ResultadoMontagem res;
    const GradePontos grade = CalculaGrade(pedido.tipo, pedido.inicio, pedido.fim);
    const int N = grade.nPontos;
    const bool periodo = grade.tipo == TipoPeriodo::Periodo;
    const bool semDados = fonte.Vazia();
    const bool tri = pedido.equip.trifasico;
    const int qSeries = tri ? 4 : 1;
    const QString& fases = pedido.cfg.vFases;

    GraficoMontado gs[2];
    for (int i = 0; i < 2; ++i) {
        GraficoMontado& g = gs[i];
        g.quantidade = i + 1;
        g.tag = semDados ? QStringLiteral("SD") : QString();
        g.gradeX = g.gradeY = !semDados;
        g.fatorPotencia = true;
        g.yDec = 3;
        g.yIntervalo = 0.111;
        g.yMin = -0.999;
        g.yMax = 0.999;
        if (pedido.zoomY) {
            g.yMin = pedido.zoomY->first;
            g.yMax = pedido.zoomY->second;
        }
        calc::PreparaGrade(g, grade);
        g.largura = periodo ? 1 : grade.tipo == TipoPeriodo::Mensal ? 2 : 3;
        g.rodape = calc::Rodape(pedido);
        g.series.assign(size_t(qSeries), calc::NovaSerie(N));
        if (tri) {
            const int cores[2][4] = {{0xFF0000, 0xFF, 0xFF00, 0xFF00FF}, {0x80, 0xFFFF, 0xC0FFC0, 0x800080}};
            const int textos[2][4] = {{1270, 1275, 1260, 1265}, {3880, 3885, 3890, 3895}};
            for (int k = 1; k <= 4; ++k)
                if (FlagPotencia(fases, k)) {
                    g.series[size_t(k - 1)].cor = cores[i][k - 1];
                    g.series[size_t(k - 1)].legenda = TextoRes(textos[i][k - 1]);
                }
        } else {
            g.series[0].cor = i == 0 ? 0xFF0000 : 0xFF;
            g.series[0].legenda = TextoRes(i == 0 ? 3470 : 3900);
        }
    }

    // An empty code must not match, because the equipment's own event codes may be empty too.
    auto interrompe = [&](const QString& c) {
        return !c.isEmpty() && (c == pedido.equip.eveFalta || c == pedido.equip.eveRetorno);
    };
    const std::int64_t span = SegundosCalendario(pedido.fim) - SegundosCalendario(pedido.inicio);
    // Holds the last row's eight factors; the null start means nothing can be carried before a
    // value exists.
    std::array<double, 9> h;
    h.fill(kNulo);
    std::array<double, 9> soma{};
    std::array<int, 9> conta{};
    int u = 0;
    std::int64_t G = 0, grupo = 0;
    QString codigoAnterior;
    LinhaCalc l;
    bool primeira = true;
    std::int64_t lidas = 0;
    // Places the mean of the rows that had a factor, counted for each series separately. A series
    // with none leaves the point undrawn, which also avoids a division by zero. The sums are then
    // cleared for the next group.
    auto fechaGrupo = [&] {
        const int p = grade.PontoIndice(grupo);
        for (int s = 1; s <= qSeries; ++s) {
            if (!FlagPotencia(fases, s))
                continue;
            if (conta[size_t(s)] > 0)
                ColocaPotencia(gs[0].series[size_t(s - 1)], p, soma[size_t(s)] / conta[size_t(s)]);
            if (conta[size_t(s + 4)] > 0)
                ColocaPotencia(gs[1].series[size_t(s - 1)], p, soma[size_t(s + 4)] / conta[size_t(s + 4)]);
        }
        soma = {};
        conta = {};
    };
    while (!semDados && fonte.Proxima(l)) {
        if (progresso && (++lidas & 1023) == 0 &&
            progresso(span > 0 ? int(std::clamp<std::int64_t>(l.segundos * 100 / span, 0, 100)) : 0)) {
            res.cancelado = true;
            break;
        }
        ++res.linhas;
        const FatoresSimulados f = SimulaFatores(l.v[0], l.v[1], l.v[2], l.v[3], l.v[4], l.v[5], l.v[6], l.v[7],
                                                 l.v[8], pedido.opcoes, adicKVAr);
        res.fatorForaDaFaixa |= f.foraDaFaixa;
        if (periodo) {
            const int p = grade.PontoPeriodo(l.segundos);
            const std::int64_t gap = primeira ? 1 : std::max<std::int64_t>(1, l.segundos - G);
            // Never across a power failure or return.
            if (!primeira && !interrompe(l.codigo) && !interrompe(codigoAnterior)) {
                // After more than an hour without rows only the next two points are filled;
                // otherwise the fill runs up to the point before this row's.
                const int ate = std::min(N, gap > 3600 ? u + 2 : p - 1);
                for (int q = u + 1; q <= ate; ++q)
                    for (int s = 1; s <= qSeries; ++s) {
                        if (!FlagPotencia(fases, s))
                            continue;
                        // A phase that had no load in the previous row is not carried, so its line
                        // breaks there.
                        if (!Falta(h[size_t(s)]))
                            ColocaPotencia(gs[0].series[size_t(s - 1)], q, h[size_t(s)]);
                        if (!Falta(h[size_t(s + 4)]))
                            ColocaPotencia(gs[1].series[size_t(s - 1)], q, h[size_t(s + 4)]);
                    }
            }
            for (int s = 1; s <= qSeries; ++s) {
                if (!FlagPotencia(fases, s))
                    continue;
                // Stored after the carry, which needs the previous row's factors. A null replaces
                // the held value too, so an old factor does not reappear later.
                h[size_t(s)] = f.pf[size_t(s)];
                h[size_t(s + 4)] = f.pf[size_t(s + 4)];
                // A later row on the same point replaces the earlier one, unlike the demand chart,
                // which keeps the highest.
                if (!Falta(h[size_t(s)]))
                    ColocaPotencia(gs[0].series[size_t(s - 1)], p, h[size_t(s)]);
                if (!Falta(h[size_t(s + 4)]))
                    ColocaPotencia(gs[1].series[size_t(s - 1)], p, h[size_t(s + 4)]);
            }
            u = p;
        } else {
            const std::int64_t idx = calc::IndiceGrupo(grade, l.segundos);
            // The old group is written before grupo changes, because fechaGrupo takes its point
            // from grupo.
            if (!primeira && idx != grupo)
                fechaGrupo();
            grupo = idx;
            for (int k = 1; k <= 8; ++k)
                if (!Falta(f.pf[size_t(k)])) {
                    soma[size_t(k)] += f.pf[size_t(k)];
                    ++conta[size_t(k)];
                }
        }
        codigoAnterior = l.codigo;
        G = l.segundos;
        primeira = false;
    }
    // The last group has no following row to close it. After a cancel it is left out, since its
    // mean would cover only part of the group.
    if (!periodo && !primeira && !res.cancelado)
        fechaGrupo();
    for (auto& g : gs) {
        if (res.cancelado)
            g.tag = QStringLiteral("CL");
        res.graficos.push_back(std::move(g));
    }
    return res;
}

ResultadoMontagem MontaGrafSim(const QSqlDatabase& db, const PedidoGraf& pedido, double adicKVAr,
                               const Progresso& progresso)
{
    // Uses the full nine-column list, as the simulation needs voltage, current and factor of each
    // phase.
    auto fonte = AbreCalcOuFalha(db, TabelaCalc::Medidas, pedido.equip, pedido.inicio, pedido.fim,
                                 ColunasSimulacao());
    return MontaGrafSim(pedido, adicKVAr, *fonte, progresso);
}

}  // namespace dadosGraf
