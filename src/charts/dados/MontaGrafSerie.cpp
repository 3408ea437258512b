/*
 * Turns lists of chart definitions into filled graphs. The Defs functions describe each requested
 * tab (columns, divisor, colours, legends), ComBanco opens a row source with the columns those
 * definitions need, and MontaSeries reads it once, feeding every row to one running state per
 * drawn series. Period charts place each row at its own point, while monthly and annual charts add
 * rows up and write a mean when the day or month changes, so the rows have to arrive in time
 * order. Column positions are not passed along: ColunasDe and MontaSeries work them out separately
 * and must agree. The calc helpers prepare grids, empty series and day or month indexes.
 */
#include "MontaGrafSerie.h"

#include "ModelosEquipamento.h"
#include "Textos.h"

#include <algorithm>
#include <map>

namespace dadosGraf {

namespace calc {

QString Rodape(const PedidoGraf& pedido)
{
    const QString f = QStringLiteral("dd/MM/yy (hh:mm)");
    return TextoRes(3475) + pedido.equip.serie + QStringLiteral("-") + pedido.equip.modelo + TextoRes(3480) +
           pedido.inicio.toString(f) + QStringLiteral(" a ") + pedido.fim.toString(f);
}

// Returns 0 for the day or month that holds the grid's start and counts on from there by calendar,
// not by elapsed time: with a monthly grid starting at 23:00, a row two hours later already has
// index 1.
std::int64_t IndiceGrupo(const GradePontos& grade, std::int64_t segundos)
{
    const std::int64_t abs = SegundosCalendario(grade.inicio) + segundos;
    // Division rounded down, also below zero, where C++ would round towards zero: -1 second gives
    // -((1 + 86399) / 86400) = -1, the previous day, and not day 0.
    const std::int64_t dia = abs >= 0 ? abs / 86400 : -((-abs + 86399) / 86400);
    if (grade.tipo == TipoPeriodo::Mensal)
        return dia - grade.inicio.date().toJulianDay();
    const QDate d = QDate::fromJulianDay(dia), i = grade.inicio.date();
    // Whole calendar months between the two dates: from November 2023 to February 2024 is 1 * 12 +
    // (2 - 11) = 3.
    return (std::int64_t(d.year()) - i.year()) * 12 + (d.month() - i.month());
}

// Points are numbered from 1, so the arrays have one element more than there are points and
// element 0 stays unused. A grafia of 0 marks a point with nothing drawn yet.
SerieMontada NovaSerie(int nPontos)
{
    SerieMontada s;
    s.valor.assign(size_t(nPontos) + 1, 0.0);
    s.grafia.assign(size_t(nPontos) + 1, 0);
    return s;
}

// Both pointers are optional. Without destaque every point gets a 0 mark; a vector passed in is
// copied as it is, so it should also have nPontos + 1 elements, indexed from 1. The "(p)" suffix
// is added only on a period grid, to points whose instant EmPonta accepts.
void PreparaGrade(GraficoMontado& g, const GradePontos& grade, const std::vector<int>* destaque,
                  const std::array<QString, 5>* ptSufixo)
{
    g.grade = grade;
    g.etiqueta.assign(size_t(grade.nPontos) + 1, QString());
    for (int p = 1; p <= grade.nPontos; ++p) {
        const QDateTime t = grade.InstantePonto(p);
        g.etiqueta[size_t(p)] = t.toString(grade.formato);
        if (ptSufixo && grade.tipo == TipoPeriodo::Periodo && EmPonta(t, *ptSufixo))
            g.etiqueta[size_t(p)] += QStringLiteral("(p)");
    }
    if (destaque)
        g.destaque = *destaque;
    else
        g.destaque.assign(size_t(grade.nPontos) + 1, 0);
}

}  // namespace calc

namespace {

using calc::ColocaSeNaoMenor;

struct DefSerie {
    QString coluna;
    double divisor = 1;
    // When false, the series keeps its place in the chart but its column is not queried and no
    // point is written.
    bool ativo = true;
    int cor = 0xFFFFFF;
    QString legenda;
    bool legendaSempre = false;  // colour and legend also while its points are not drawn
};

struct DefGrafico {
    int indice = 0;
    std::vector<DefSerie> series;  // fixed series (CH, ED)
    bool porCanal = false;         // one series per PORTA (consumption), from `canal`
    DefSerie canal;
    int yDec = 0;
    double yIntervalo = 1;
    // Line width on a period chart only; monthly and annual charts use 2 and 3 whatever the
    // definition says.
    int larguraPeriodo = 1;
};

// One series being filled, with what its next row needs.
struct Traco {
    SerieMontada* serie = nullptr;
    GraficoMontado* grafico = nullptr;
    int coluna = 0;  // index in LinhaCalc::v
    double divisor = 1;
    double a = 0;    // Período: last row's value; Mensal, Anual: the day's or month's sum
    int b = 0;       // rows in the day or month
    int ultimo = 0;  // last point written (0 none)
    // Seconds of the last row placed, used on period charts to measure the gap to the next one.
    std::int64_t anterior = 0;
};

const int kCoresCanal[] = {0xFF0000, 0xFF, 0xFF00, 0xFF00FF, 0x808000, 0x8000, 0x80, 0x800080,
                           0x8080,   0x808080, 0xFFFF, 0xC0C0C0, 0x4080, 0xFF8080, 0x80FF, 0x404040};

namespace {

// A chart of the definition, empty, on the period's grid.
GraficoMontado PreparaGraficoSerie(const DefGrafico& def, const PedidoGraf& pedido, const GradePontos& grade,
                                   bool semDados)
{
    const bool periodo = grade.tipo == TipoPeriodo::Periodo;
    GraficoMontado g;
    g.quantidade = def.indice;
    g.tag = semDados ? QStringLiteral("SD") : QString();
    g.gradeX = g.gradeY = !semDados;
    calc::PreparaGrade(g, grade);
    g.yDec = def.yDec;
    g.yIntervalo = def.yIntervalo;
    g.yMin = 0;
    g.yMax = 1;
    if (pedido.zoomY) {
        g.yMin = pedido.zoomY->first;
        g.yMax = pedido.zoomY->second;
    }
    g.largura = periodo ? def.larguraPeriodo : grade.tipo == TipoPeriodo::Mensal ? 2 : 3;
    g.rodape = calc::Rodape(pedido);
    // The floor of the automatic scale: a chart with no value above 0.5 ends with yMax = 1.1 * 0.5
    // = 0.55, so the axis never collapses to zero height.
    g.vMax = 0.5;
    g.vMin = 0;
    if (!def.porCanal) {
        // At least one series is created, even for a definition that lists none. A hidden one
        // stays in its position, white and without a legend, so series indexes keep matching the
        // definition's.
        g.series.assign(std::max<size_t>(1, def.series.size()), calc::NovaSerie(grade.nPontos));
        for (size_t s = 0; s < def.series.size(); ++s) {
            const bool mostra = def.series[s].ativo || def.series[s].legendaSempre;
            g.series[s].cor = mostra ? def.series[s].cor : 0xFFFFFF;
            g.series[s].legenda = mostra ? def.series[s].legenda : QString();
        }
    }
    return g;
}

// A chart by channel takes one series per channel met, in the channels' order.
template <class Canais>
void SeriesDosCanais(GraficoMontado& g, Canais& canais, int N)
{
    // The map is ordered by porta, so colours follow ascending channel numbers, not the order in
    // which channels were met. The series are moved out of the map, which must not be filled
    // afterwards. With no channels, one empty series is left in the chart.
    g.series.clear();
    int k = 0;
    for (auto& [porta, par] : canais) {
        SerieMontada s = std::move(par.first);
        s.cor = kCoresCanal[k++ % 16];
        s.legenda = TextoRes(20250) + QStringLiteral(" ") + QString::number(porta);
        g.series.push_back(std::move(s));
    }
    if (g.series.empty())
        g.series.push_back(calc::NovaSerie(N));
}

}  // namespace

// Builds all the definitions in a single pass. The source must deliver its values in the column
// order of ColunasDe for the same definitions, since each row's values are picked by position.
ResultadoMontagem MontaSeries(const PedidoGraf& pedido, const std::vector<DefGrafico>& defs, FonteCalc& fonte,
                              const Progresso& progresso)
{
    ResultadoMontagem res;
    const GradePontos grade = CalculaGrade(pedido.tipo, pedido.inicio, pedido.fim);
    const bool semDados = fonte.Vazia();
    const bool periodo = grade.tipo == TipoPeriodo::Periodo;
    const int N = grade.nPontos;

    // columns of the query, each once
    QStringList colunas;
    // Returns the column's position in the row, adding it on first use. Fixed series ask first,
    // over all the charts, and channel columns after them; ColunasDe repeats that order, and
    // changing only one of the two would plot the wrong columns.
    auto indiceColuna = [&](const QString& c) {
        int i = int(colunas.indexOf(c));
        if (i < 0) {
            colunas << c;
            i = int(colunas.size()) - 1;
        }
        return i;
    };

    std::vector<GraficoMontado> graficos(defs.size());
    std::vector<std::vector<Traco>> tracos(defs.size());
    std::vector<std::map<int, std::pair<SerieMontada, Traco>>> canais(defs.size());
    for (size_t d = 0; d < defs.size(); ++d)
        graficos[d] = PreparaGraficoSerie(defs[d], pedido, grade, semDados);
    // Pointers into the graphs are taken once every vector has its final size.
    for (size_t d = 0; d < defs.size(); ++d)
        for (size_t s = 0; s < defs[d].series.size(); ++s) {
            const DefSerie& ds = defs[d].series[s];
            // An inactive series, or one whose order has no column, gets no running state: its
            // chart is still returned, with that series empty.
            if (!ds.ativo || ds.coluna.isEmpty())
                continue;
            Traco t;
            t.serie = &graficos[d].series[s];
            t.grafico = &graficos[d];
            t.coluna = indiceColuna(ds.coluna);
            t.divisor = ds.divisor;
            tracos[d].push_back(t);
        }
    std::vector<int> colunaCanal(defs.size(), -1);
    for (size_t d = 0; d < defs.size(); ++d)
        if (defs[d].porCanal)
            colunaCanal[d] = indiceColuna(defs[d].canal.coluna);

    // Places one row on a period chart, first carrying the previous value over the points in
    // between. With rows at points 10 and 15 ten minutes apart, points 11 to 14 take the old
    // value; if they are two hours apart, only 11 and 12 do, and the gap stays visible. N bounds
    // the fill to the arrays.
    auto colocaPeriodo = [&](Traco& t, int pos, const LinhaCalc& l, bool primeiro) {
        SerieMontada& s = *t.serie;
        if (!primeiro) {
            const std::int64_t gap = std::max<std::int64_t>(1, l.segundos - t.anterior);
            const int ate = std::min(N, gap > 3600 ? t.ultimo + 2 : pos - 1);
            for (int q = t.ultimo + 1; q <= ate; ++q)
                ColocaSeNaoMenor(s, q, t.a);
        }
        t.a = l.v[size_t(t.coluna)] / t.divisor;
        // Only a value that was accepted can raise the maximum. A refused one is below what the
        // point holds, or below zero, so the scale does not need it.
        if (ColocaSeNaoMenor(s, pos, t.a))
            t.grafico->vMax = std::max(t.grafico->vMax, t.a);
        t.ultimo = pos;
        t.anterior = l.segundos;
    };
    // Writes the mean of the finished day or month and clears the sums for the next: rows 10, 20
    // and 30 give 60 / 3 = 20. With no rows, as for a channel silent that day, nothing is written
    // and the point stays empty rather than showing 0.
    auto fecha = [&](Traco& t, int pos) {
        if (t.b > 0) {
            const double m = t.a / t.b;
            if (ColocaSeNaoMenor(*t.serie, pos, m))
                t.grafico->vMax = std::max(t.grafico->vMax, m);
        }
        t.a = 0;
        t.b = 0;
    };
    auto fechaTodos = [&](int pos) {
        for (auto& ts : tracos)
            for (Traco& t : ts)
                fecha(t, pos);
        for (auto& c : canais)
            for (auto& [porta, par] : c)
                fecha(par.second, pos);
    };

    const std::int64_t span = SegundosCalendario(pedido.fim) - SegundosCalendario(pedido.inicio);
    LinhaCalc l;
    bool primeira = true;
    std::int64_t grupo = 0;
    std::int64_t lidas = 0;
    if (!semDados) {
        while (fonte.Proxima(l)) {
            // Progress is reported once every 1024 rows, as the share of the period already
            // covered, held to 0..100; a period of no length reports 0 instead of dividing by it.
            // A true result from the callback cancels the build.
            if (progresso && (++lidas & 1023) == 0 &&
                progresso(span > 0 ? int(std::clamp<std::int64_t>(l.segundos * 100 / span, 0, 100)) : 0)) {
                res.cancelado = true;
                break;
            }
            ++res.linhas;
            int pos = 0;
            if (periodo) {
                pos = grade.PontoPeriodo(l.segundos);
            } else {
                const std::int64_t idx = calc::IndiceGrupo(grade, l.segundos);
                // The index changed, so the previous day or month is complete and is closed at its
                // own point before this row is added. A group coming back later would be averaged
                // in separate parts.
                if (!primeira && idx != grupo)
                    fechaTodos(grade.PontoIndice(grupo));
                grupo = idx;
            }
            auto trata = [&](Traco& t, bool primeiro) {
                if (periodo) {
                    colocaPeriodo(t, pos, l, primeiro);
                } else {
                    t.a += l.v[size_t(t.coluna)] / t.divisor;
                    ++t.b;
                }
            };
            // Fixed series all see every row, so the first row overall is also the first for each
            // of them. A channel needs its own flag, because it may first appear in the middle of
            // the period.
            for (auto& ts : tracos)
                for (Traco& t : ts)
                    trata(t, primeira);
            for (size_t d = 0; d < defs.size(); ++d) {
                if (!defs[d].porCanal)
                    continue;
                auto it = canais[d].find(l.porta);
                bool novo = false;
                if (it == canais[d].end()) {
                    // Channels beyond the limit are left out of this chart only, in order of
                    // appearance: those met first keep their places. The row still counts for the
                    // other charts.
                    if (int(canais[d].size()) >= kMaxSeries)
                        continue;  // more channels than a chart can show
                    // The pointer to the series is set after the insertion because it refers to
                    // the neighbour inside the same map element. Elements of a std::map do not
                    // move when others are added, so it stays valid for the rest of the pass.
                    it = canais[d].emplace(l.porta, std::make_pair(calc::NovaSerie(N), Traco{})).first;
                    Traco& t = it->second.second;
                    t.serie = &it->second.first;
                    t.grafico = &graficos[d];
                    t.coluna = colunaCanal[d];
                    t.divisor = defs[d].canal.divisor;
                    novo = true;
                }
                trata(it->second.second, novo);
            }
            primeira = false;
        }
        // No later row closes the last day or month, so it is closed here. After a cancellation it
        // is left out, since its mean would cover only part of its rows.
        if (!periodo && !primeira && !res.cancelado)
            fechaTodos(grade.PontoIndice(grupo));
    }

    for (size_t d = 0; d < defs.size(); ++d) {
        GraficoMontado& g = graficos[d];
        if (defs[d].porCanal)
            SeriesDosCanais(g, canais[d], N);
        if (res.cancelado)
            g.tag = QStringLiteral("CL");
        // The automatic scale leaves a tenth above the highest value: a maximum of 200 gives 220.
        // A zoom chosen by the caller is kept untouched.
        if (!pedido.zoomY) {
            g.yMin = 0;
            g.yMax = 1.1 * g.vMax;
        }
        res.graficos.push_back(std::move(g));
    }
    return res;
}

// The query columns in the order MontaSeries asks for them.
QStringList ColunasDe(const std::vector<DefGrafico>& defs)
{
    // Fixed columns of all charts come first, then the channel columns, each once: digital input
    // graphs 1 and 3 both read VAZAO_1, which is queried a single time.
    QStringList c;
    for (const auto& d : defs)
        for (const auto& s : d.series)
            if (s.ativo && !s.coluna.isEmpty() && !c.contains(s.coluna))
                c << s.coluna;
    for (const auto& d : defs)
        if (d.porCanal && !c.contains(d.canal.coluna))
            c << d.canal.coluna;
    return c;
}

// Positions count from 1, and one past the end of the string reads as not selected: in "10", flags
// 1, 2 and 3 are on, off and off.
bool FlagSerie(const QString& s, int i) { return i >= 1 && i <= s.size() && s.at(i - 1) == u'1'; }

// Unknown tabs are skipped, so the result can hold fewer charts than were asked for; indice tells
// which tab each one is.
std::vector<DefGrafico> DefsCH(const PedidoGraf& pedido, int qualidade, int chInit, const std::vector<int>& abas)
{
    std::vector<DefGrafico> defs;
    for (int aba : abas) {
        if (aba < 1 || aba > 8)
            continue;
        DefGrafico d;
        d.indice = aba;
        d.yDec = 1;
        d.yIntervalo = 0.05;
        d.larguraPeriodo = 1;
        const QStringList col = ColunasCH(qualidade, chInit, aba);
        if (pedido.equip.trifasico) {
            const int cores[3] = {0xFF0000, 0xFF, 0xFF00};
            const int textos[3] = {1270, 1275, 1260};
            for (int k = 0; k < 3; ++k) {
                DefSerie s;
                // value() gives an empty string when ColunasCH returned no columns, and
                // MontaSeries then leaves the series without points.
                s.coluna = col.value(k);
                s.ativo = FlagSerie(pedido.cfg.vFases, k + 1);
                s.cor = cores[k];
                s.legenda = TextoRes(textos[k]);
                d.series.push_back(s);
            }
        } else {
            DefSerie s;
            s.coluna = col.value(0);
            s.ativo = FlagSerie(pedido.cfg.vFases, 1);
            s.cor = 0xFF0000;
            s.legenda = TextoRes(3470);
            // the one phase keeps its name; phase R's selection only decides its points
            s.legendaSempre = true;
            d.series.push_back(s);
        }
        defs.push_back(d);
    }
    return defs;
}

// Series are not listed here, because the channels are known only once rows are read;
// SeriesDosCanais gives them their colours and legends.
std::vector<DefGrafico> DefsConsCol(const std::vector<int>& abas)
{
    std::vector<DefGrafico> defs;
    for (int aba : abas) {
        if (aba < 1 || aba > 4)
            continue;
        DefGrafico d;
        d.indice = aba;
        d.porCanal = true;
        d.canal.coluna = ColunaConsumo(aba);
        d.yDec = 0;
        d.yIntervalo = 1;
        d.larguraPeriodo = 2;
        defs.push_back(d);
    }
    return defs;
}

std::vector<DefGrafico> DefsED(const std::vector<int>& graficos)
{
    std::vector<DefGrafico> defs;
    for (int n : graficos) {
        if (n < 1 || n > 6)
            continue;
        DefGrafico d;
        d.indice = n;
        d.yDec = 0;
        d.yIntervalo = 1;
        d.larguraPeriodo = 2;
        DefSerie s;
        s.coluna = ColunaED(n);
        // Graphs 3 and 6 read the same columns as 1 and 4 but divide by 3600, so a stored 7200 is
        // drawn as 2.
        s.divisor = (n == 3 || n == 6) ? 3600.0 : 1.0;
        s.cor = 0xFF0000;
        s.legenda = (n == 1 || n == 4)   ? TextoRes(239)
                    : (n == 2 || n == 5) ? TextoRes(240) + QStringLiteral(" (m3)")
                                         : TextoRes(9964);
        d.series.push_back(s);
        defs.push_back(d);
    }
    return defs;
}

// The same definitions feed both the query and the build, which keeps the column positions in
// step.
ResultadoMontagem ComBanco(const QSqlDatabase& db, TabelaCalc tabela, const PedidoGraf& pedido,
                           const std::vector<DefGrafico>& defs, const Progresso& progresso)
{
    auto fonte = AbreCalcOuFalha(db, tabela, pedido.equip, pedido.inicio, pedido.fim, ColunasDe(defs));
    return MontaSeries(pedido, defs, *fonte, progresso);
}

}  // namespace

QStringList ColunasCH(int qualidade, int chInit, int aba)
{
    const QString prefixo = qualidade == 1 ? QStringLiteral("CHC_") : QStringLiteral("CHV_");
    QString ordem;
    if (aba == 1) {
        ordem = QStringLiteral("T");
    } else {
        // Tabs advance by two orders: with chInit 3, tab 3 gives 3 + 2 * 1 = 5, hence CHV_5R,
        // CHV_5S and CHV_5T for voltage. With chInit 40, tab 7 gives 50, above the last order of
        // 49, and the list is empty.
        const int n = chInit + 2 * (aba - 2);
        if (aba < 2 || aba > 8 || n < 1 || n > 49)
            return {};
        ordem = QString::number(n);
    }
    return {prefixo + ordem + u'R', prefixo + ordem + u'S', prefixo + ordem + u'T'};
}

// Uses the same order arithmetic as ColunasCH, so a change to the step between tabs has to be made
// in both.
QString DescricaoCH(int qualidade, int chInit, int aba)
{
    const QString q = TextoRes(qualidade == 1 ? 3330 : 3335);
    if (aba == 1)
        return q + TextoRes(3550);
    return q + QStringLiteral(" ") + QString::number(chInit + 2 * (aba - 2));
}

bool TensaoPermitidaCH(const QString& modelo, int protocolo)
{
    // the records of protocol 1, as the model catalogue says (the same rule as the
    // momentary harmonics and the query window)
    return !(protocolo == 1 && !Modelos::PelosSete(modelo).tensaoHarmonica());
}

ResultadoMontagem MontaGrafCH(const QSqlDatabase& db, const PedidoGraf& pedido, int qualidade, int chInit,
                              const std::vector<int>& abas, const Progresso& progresso)
{
    return ComBanco(db, TabelaCalc::CH, pedido, DefsCH(pedido, qualidade, chInit, abas), progresso);
}

QString ColunaConsumo(int aba)
{
    switch (aba) {
    case 1: return QStringLiteral("CONS_ATIVO");
    case 2: return QStringLiteral("CONS_REATIVO");
    case 3: return QStringLiteral("CONS_ATIVO_FORNECIDO");
    case 4: return QStringLiteral("CONS_REATIVO_FORNECIDO");
    }
    return {};
}

ResultadoMontagem MontaGrafConsCol(const QSqlDatabase& db, const PedidoGraf& pedido, const std::vector<int>& abas,
                                   const Progresso& progresso)
{
    return ComBanco(db, TabelaCalc::MedConsumo, pedido, DefsConsCol(abas), progresso);
}

QString ColunaED(int grafico)
{
    switch (grafico) {
    case 1: case 3: return QStringLiteral("VAZAO_1");
    case 2: return QStringLiteral("VOLUME_1");
    case 4: case 6: return QStringLiteral("VAZAO_2");
    case 5: return QStringLiteral("VOLUME_2");
    }
    return {};
}

ResultadoMontagem MontaGrafED(const QSqlDatabase& db, const PedidoGraf& pedido, const std::vector<int>& graficos,
                              const Progresso& progresso)
{
    return ComBanco(db, TabelaCalc::MovEd, pedido, DefsED(graficos), progresso);
}

}  // namespace dadosGraf
