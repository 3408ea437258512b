/*
 * Turns the rows of MEDIDAS for one equipment and period into charts ready to draw, with the
 * points, legends and axis range of each series. AbreMedidas hides two database paths behind
 * FonteLinhas, and both builders pull rows from it one at a time through Caminhada, which gives
 * each row's grid point and tells when a day or month ends. A Período draws rows as they come and
 * fills the gaps between them, while Mensal and Anual gather sums and draw a point when the group
 * closes. The rows must arrive in time order, because gaps, groups and running energy all depend
 * on the row before. For each row the order is fixed: Proxima, Intervalo, the pre-fill, the
 * derived values, the drawing, then Conclui.
 */
#include "MontaGraf.h"

#include "ConsultaPeriodo.h"

#include "Dialeto.h"
#include "Nativo.h"
#include "Textos.h"
#include "TrataErro.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace dadosGraf {

// ---------------------------------------------------------------------------------------
// Rows of MEDIDAS
// ---------------------------------------------------------------------------------------

namespace {

// The columns after the instant and the code, in the order the query selects them, from
// either source's numbers.
template <class Fonte>
void LeMedidasDaLinha(const Fonte& f, const ColunasMedidas& colunas, LinhaMedida& l)
{
    // Columns 0 and 1 are the instant and the code, read by each source's own Le, so the numbers
    // start at 2. These indexes must follow the SELECT list of AbreMedidas.
    l.vr = f.Numero(2);
    l.vs = f.Numero(3);
    l.vt = f.Numero(4);
    l.cr = f.Numero(5);
    l.cs = f.Numero(6);
    l.ct = f.Numero(7);
    l.fpr = f.Numero(8);
    l.fps = f.Numero(9);
    l.fpt = f.Numero(10);
    // The optional columns shift: with FREQ read, it is column 11 and the GERAC columns are 12 to
    // 14; without it they are 11 to 13. The tests must stay in the order in which AbreMedidas
    // appends the columns.
    int i = 11;
    if (colunas.frequencia)
        l.freq = f.Numero(i++);
    if (colunas.geracao) {
        l.geracR = f.Inteiro(i++);
        l.geracS = f.Inteiro(i++);
        l.geracT = f.Inteiro(i++);
    }
}

// Row source over a Qt query, kept one row ahead of the caller so that Vazia can answer before
// anything is read. Vazia means that the query gave no rows at all: once a row has been handed out
// it stays false, even at the end.
class FonteMedidas : public FonteLinhas
{
public:
    FonteMedidas(QSqlQuery q, const ColunasMedidas& colunas) : q_(std::move(q)), colunas_(colunas)
    {
        temLinha_ = q_.next();
    }
    bool Vazia() override { return !temLinha_ && !lida_; }
    bool Proxima(LinhaMedida& l) override
    {
        if (!temLinha_)
            return false;
        // The row is copied out before next() moves the query on, since the values are read from
        // the query's current record.
        Le(l);
        lida_ = true;
        temLinha_ = q_.next();
        return true;
    }
    // A null or a value that does not convert to a number becomes kNulo, so it is later skipped
    // instead of being drawn as zero.
    double Numero(int i) const
    {
        const QVariant v = q_.value(i);
        if (v.isNull())
            return kNulo;
        if (v.metaType().id() == QMetaType::Double)
            return *static_cast<const double*>(v.constData());
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? d : kNulo;
    }
    // Unlike Numero, a null counts as 0 here, so a null cannot be told from a stored zero.
    int Inteiro(int i) const
    {
        const QVariant v = q_.value(i);
        return v.isNull() ? 0 : v.toInt();
    }

private:
    void Le(LinhaMedida& l) const
    {
        l.segundos = q_.value(0).toLongLong();
        l.codigo = q_.value(1).toString();
        LeMedidasDaLinha(*this, colunas_, l);
    }

    QSqlQuery q_;
    ColunasMedidas colunas_;
    // The query stands on a row that has not been handed out yet.
    bool temLinha_ = false;
    bool lida_ = false;
};

// The same rows of a Firebird connection, straight from the client library's buffers.
class FonteMedidasNativa : public FonteLinhas
{
public:
    // The first fetch happens here and can throw, so the object may fail to construct; AbreMedidas
    // turns that into its error text. A later fetch failure leaves through Proxima and the builder
    // instead.
    FonteMedidasNativa(std::unique_ptr<nativo::Leitura> r, const ColunasMedidas& colunas)
        : r_(std::move(r)), colunas_(colunas)
    {
        temLinha_ = avanca();
    }
    bool Vazia() override { return !temLinha_ && !lida_; }
    bool Proxima(LinhaMedida& l) override
    {
        if (!temLinha_)
            return false;
        Le(l);
        lida_ = true;
        // This look-ahead fetch may throw after l has been filled, in which case the caller gets
        // the error and not that row.
        temLinha_ = avanca();
        return true;
    }
    double Numero(int i) const { return r_->nulo(i) ? kNulo : r_->real(i); }
    int Inteiro(int i) const { return r_->nulo(i) ? 0 : int(r_->inteiro(i)); }

private:
    // The next row. A fetch that fails is the engine's error, thrown as the reports throw
    // it, never the end of the rows: a chart cut short would look whole.
    bool avanca()
    {
        if (r_->proxima())
            return true;
        if (r_->erro().isValid())
            throw ErroBanco(r_->erro());
        return false;
    }

    void Le(LinhaMedida& l) const
    {
        l.segundos = r_->inteiro(0);
        l.codigo = r_->texto(1);
        LeMedidasDaLinha(*this, colunas_, l);
    }

    std::unique_ptr<nativo::Leitura> r_;
    ColunasMedidas colunas_;
    bool temLinha_ = false;
    bool lida_ = false;
};

}  // namespace

// Returns null when the query cannot be opened, with the reason in `erro` if the caller gave one.
// A period without rows is not a failure: it gives a source whose Vazia is true.
std::unique_ptr<FonteLinhas> AbreMedidas(const QSqlDatabase& db, const Equipamento& equip,
                                         const QDateTime& inicio, const QDateTime& fim, QString* erro,
                                         const ColunasMedidas& colunas)
{
    // The first placeholder is the period's start cut to whole seconds, so column 0 is the row's
    // distance in seconds from the start, the form that the grid and the walk work with.
    QString sql = QStringLiteral(
        "SELECT DATEDIFF(SECOND FROM CAST(? AS TIMESTAMP) TO DATA), CODIGO,"
        " VR, VS, VT, CR, CS, CT, FPR, FPS, FPT");
    if (colunas.frequencia)
        sql += QStringLiteral(", FREQ");
    if (colunas.geracao)
        sql += QStringLiteral(", GERAC_R, GERAC_S, GERAC_T");
    sql += QStringLiteral(" FROM MEDIDAS WHERE COD_EQUIP=? AND DATA>=? AND DATA<=?");
    // The client condition must be added under the same test that AbreConsultaPeriodo uses to bind
    // it, or the number of placeholders and values would differ.
    if (!equip.cliente.isEmpty())
        sql += QStringLiteral(" AND CLIENTE=?");
    // The walk depends on this order: a group closes when the day or month index changes, so rows
    // out of order would close the same group more than once. CODIGO settles the order of rows at
    // the same instant.
    sql += QStringLiteral(" ORDER BY DATA, CODIGO");
    ConsultaPeriodo c = AbreConsultaPeriodo(db, sql, equip, inicio, fim, erro);
    if (!c.ok)
        return {};
    if (c.nativa) {
        try {
            return std::make_unique<FonteMedidasNativa>(std::move(c.nativa), colunas);
        } catch (const ErroQuelmar& e) {  // the first row's fetch failed
            if (erro)
                *erro = e.descricao;
            return {};
        }
    }
    return std::make_unique<FonteMedidas>(std::move(c.q), colunas);
}

// Prepares and runs any query whose placeholders come in this order: start in whole seconds,
// equipment, start, end and, if the equipment has a client, the client. On failure `ok` is not set
// to true and the message goes to `erro` when it is given.
ConsultaPeriodo AbreConsultaPeriodo(const QSqlDatabase& db, const QString& sql, const Equipamento& equip,
                                    const QDateTime& inicio, const QDateTime& fim, QString* erro)
{
    ConsultaPeriodo c;
    // whole seconds: the grid counts from the start's second
    const QDateTime i0 = DeSegundosCalendario(SegundosCalendario(inicio));
    // QIBASE is Qt's name for its InterBase and Firebird driver; such connections are read through
    // nativo::Leitura, the others through QSqlQuery. Both branches must bind the same values in
    // the same order.
    if (db.driverName() == QLatin1String("QIBASE")) {
        c.nativa = std::make_unique<nativo::Leitura>(db);
        bool ok = c.nativa->prepara(sql);
        if (ok) {
            int k = 0;
            c.nativa->liga(k++, i0);
            c.nativa->liga(k++, equip.codEquip);
            c.nativa->liga(k++, inicio);
            c.nativa->liga(k++, fim);
            if (!equip.cliente.isEmpty())
                c.nativa->liga(k++, equip.cliente);
            ok = c.nativa->executa();
        }
        if (!ok && erro)
            *erro = c.nativa->erro().text();
        c.ok = ok;
        return c;
    }
    c.q = QSqlQuery(db);
    // The rows are walked once from first to last, so Qt need not keep those already passed. It
    // has to be set before the query runs.
    c.q.setForwardOnly(true);
    if (!c.q.prepare(sql)) {
        if (erro)
            *erro = c.q.lastError().text();
        return c;
    }
    c.q.addBindValue(i0);
    c.q.addBindValue(equip.codEquip);
    c.q.addBindValue(inicio);
    c.q.addBindValue(fim);
    if (!equip.cliente.isEmpty())
        c.q.addBindValue(equip.cliente);
    if (!c.q.exec()) {
        if (erro)
            *erro = c.q.lastError().text();
        return c;
    }
    c.ok = true;
    return c;
}

// These numbers have no case in ValorQuantidade, which would give kNulo for them; their charts
// show axis, labels and marks without values.
bool QuantidadeSemFonte(int n) { return n == 9 || n == 11 || n == 14 || n == 23; }

// The quantities from 1 to 22 that have a source. The order of this list also decides the order,
// and so the colours, of the series in the overlaid chart.
const std::vector<int>& QuantidadesSobrepostas()
{
    static const std::vector<int> q{1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22};
    return q;
}

// Counts the quantities ticked in vSel, where character q - 1 stands for quantity q; a string too
// short counts as not ticked. With '1' only in the first two characters n is 2 and the choice is
// accepted; one quantity gives Poucos, five give Muitos.
ErroSobreposicao ConfereSobreposicao(const QString& vSel)
{
    int n = 0;
    for (int q : QuantidadesSobrepostas())
        if (q <= vSel.size() && vSel.at(q - 1) == u'1')
            ++n;
    if (n < 2)
        return ErroSobreposicao::Poucos;
    if (n > 4)
        return ErroSobreposicao::Muitos;
    return ErroSobreposicao::Nenhum;
}

// ---------------------------------------------------------------------------------------
// Shared pieces of both builds
// ---------------------------------------------------------------------------------------

namespace {

// The index counts from 1, and one outside the string reads as not set, so short settings strings
// need no check by the caller.
bool Flag(const QString& s, int i) { return i >= 1 && i <= s.size() && s.at(i - 1) == u'1'; }

// The value of quantity n, series (phase slot) k, from a row and its derived values.
double ValorQuantidade(int n, int k, const LinhaMedida& l, const ValoresLinha& v, int fatorX3)
{
    // Quantities 15 to 18 and 12 have one value for the whole system and ignore k. The X3 factor
    // touches only the first phase of the current (2), and quantities shown in thousands are
    // divided here, so sums, held values and axis limits are all in the chart's unit.
    switch (n) {
    case 1: return k == 1 ? l.vr : k == 2 ? l.vs : k == 3 ? l.vt : kNulo;
    case 2: return k == 1 ? fatorX3 * l.cr : k == 2 ? l.cs : k == 3 ? l.ct : kNulo;
    case 3: return v.pf[k];
    case 4: return v.sc[k] / 1000;
    case 5: return v.pc[k] / 1000;
    case 6: return v.qc[k] / 1000;
    case 7: return v.fal[k];
    case 8: return v.ec[k];
    case 10: return v.eq[k];
    case 12: return l.freq;
    case 13: return v.exc[k];
    case 15: return v.vRS;
    case 16: return v.vST;
    case 17: return v.vRT;
    // Quantity 18 takes slot 5 of the power factors, while quantity 3 draws the slots 1 to 4.
    case 18: return v.pf[5];
    case 19: return v.sg[k] / 1000;
    case 20: return v.pg[k] / 1000;
    case 21: return v.qg[k] / 1000;
    case 22: return v.eg[k];
    default: return kNulo;
    }
}

bool UmaSerie(int n) { return n == 12 || (n >= 15 && n <= 18); }

// Sets the flag along with the value: valor starts at 0.0, so only grafia tells a point drawn at
// zero from one never drawn.
void Coloca(SerieMontada& s, int p, double v)
{
    s.grafia[p] = 1;
    s.valor[p] = v;
}

QString Rodape(const PedidoGraf& pedido)
{
    const QString f = QStringLiteral("dd/MM/yy (hh:mm)");
    return TextoRes(3475) + pedido.equip.serie + QStringLiteral("-") + pedido.equip.modelo + TextoRes(3480) +
           pedido.inicio.toString(f) + QStringLiteral(" a ") + pedido.fim.toString(f);
}

// The labels and peak marks of the grid, worked out once per build: every chart of the
// build shares the same grid.
struct PontosGrade {
    std::vector<QString> etiqueta;
    std::vector<int> destaque;

    PontosGrade(const GradePontos& grade, const std::array<QString, 5>* pt)
    {
        // One element more than the points, so that a point's number is its index; index 0 stays
        // unused, as in the series.
        etiqueta.assign(grade.nPontos + 1, QString());
        for (int p = 1; p <= grade.nPontos; ++p)
            etiqueta[p] = grade.Etiqueta(p);
        // A null `pt` asks for no peak marks, which the overlaid chart uses.
        destaque = pt ? MarcasPonta(grade, *pt) : std::vector<int>(grade.nPontos + 1, 0);
    }
};

void PreparaPontos(GraficoMontado& g, const GradePontos& grade, const PontosGrade& pontos)
{
    g.grade = grade;
    g.etiqueta = pontos.etiqueta;
    g.destaque = pontos.destaque;
}

SerieMontada NovaSerie(int nPontos)
{
    SerieMontada s;
    s.valor.assign(nPontos + 1, 0.0);
    s.grafia.assign(nPontos + 1, 0);
    return s;
}

// Walks the rows once: day or month indexes, the previous row's code and instant.
struct Percurso {
    GradePontos grade;
    std::int64_t s0 = 0;  // calendar seconds of the start
    std::int64_t diaInicio = 0;
    std::int64_t cacheDia = -1, cacheMes = 0;

    explicit Percurso(const GradePontos& g) : grade(g)
    {
        s0 = SegundosCalendario(g.inicio);
        diaInicio = g.inicio.date().toJulianDay();
    }
    // Index of the row's day (Mensal) or month (Anual) from the start.
    std::int64_t Indice(std::int64_t segundos)
    {
        // The division rounds down for negative instants too: -1 gives day -1, where plain
        // division would give 0. The result is compared with Julian day numbers, so calendar
        // seconds have to count from Julian day 0.
        const std::int64_t abs = s0 + segundos;
        const std::int64_t dia = abs >= 0 ? abs / 86400 : -((-abs + 86399) / 86400);
        if (grade.tipo == TipoPeriodo::Mensal)
            return dia - diaInicio;
        // Rows of the same day follow one another, so the month is worked out once per day. From a
        // start in November, a row of the next January gives 1 * 12 + (1 - 11) = 2.
        if (dia != cacheDia) {
            cacheDia = dia;
            const QDate d = QDate::fromJulianDay(dia);
            const QDate i = grade.inicio.date();
            cacheMes = (std::int64_t(d.year()) - i.year()) * 12 + (d.month() - i.month());
        }
        return cacheMes;
    }
};

bool Interrompe(const QString& codigo, const PedidoGraf& p)
{
    return codigo == p.equip.eveFalta || codigo == p.equip.eveRetorno;
}

// Whether the pre-fill before a row runs: the row and the one before it carry a code
// and neither is an outage or a power return. Each row's code is compared once.
struct CodigosSeguidos {
    const PedidoGraf& pedido;
    bool anteriorVazio = true;
    bool anteriorInterrompe = false;
    bool atualPreenche = false;

    void Avanca(const QString& codigo)
    {
        const bool vazio = codigo.isEmpty();
        const bool interrompe = !vazio && Interrompe(codigo, pedido);
        // Only the current row must carry a code; an empty code on the row before does not stop
        // the pre-fill, but an outage or a return there does.
        atualPreenche = !vazio && !interrompe && (anteriorVazio || !anteriorInterrompe);
        anteriorVazio = vazio;
        anteriorInterrompe = interrompe;
    }
};

// Progress by the share of the period already read; true when the caller cancels.
struct Andamento {
    // Held by reference, so the caller's callback must outlive the walk.
    const Progresso& progresso;
    std::int64_t span;
    std::int64_t lidas = 0;
    bool Passo(std::int64_t segundos)
    {
        // The callback is asked on every 256th row, so a cancel takes effect at the next such row
        // and a period with fewer rows never reports.
        if (!progresso || (++lidas & 255) != 0)
            return false;
        // With a span of 86400 seconds, a row at 43200 gives 50. A span of zero reports 0 instead
        // of dividing by it.
        const int pc = span > 0 ? int(std::clamp<std::int64_t>(segundos * 100 / span, 0, 100)) : 0;
        return progresso(pc);
    }
};

// The walk over a measurement period's rows that the builds share: the progress and its
// cancel, each row's point (by its time in a Período; in Mensal and Anual by its day or
// month, closing the group the row leaves), the seconds since the row before and the
// codes that decide a Período's pre-fill.
struct Caminhada {
    // The grid is referred to here, while percurso has its own copy; the pedido and the progress
    // callback are also held by reference and must live as long as the walk.
    const GradePontos& grade;
    const bool periodo;
    Percurso percurso;
    Andamento andamento;
    CodigosSeguidos seguidos;
    bool primeira = true;
    bool cancelado = false;
    std::int64_t anterior = 0;
    std::int64_t grupo = 0;

    Caminhada(const PedidoGraf& pedido, const GradePontos& g, const Progresso& progresso)
        : grade(g),
          periodo(g.tipo == TipoPeriodo::Periodo),
          percurso(g),
          andamento{progresso, SegundosCalendario(pedido.fim) - SegundosCalendario(pedido.inicio)},
          seguidos{pedido}
    {
    }
    // The next row into l and its point into pos; fecha(p) closes the group left behind,
    // whose point is p. False at the end of the rows or on a cancel.
    template <class Fecha>
    bool Proxima(FonteLinhas& fonte, LinhaMedida& l, int& pos, Fecha&& fecha)
    {
        if (!fonte.Proxima(l))
            return false;
        // The row just read is dropped on a cancel: it is neither counted nor drawn. `cancelado`
        // is what tells this false from the one at the end of the rows.
        if (andamento.Passo(l.segundos)) {
            cancelado = true;
            return false;
        }
        if (periodo) {
            pos = grade.PontoPeriodo(l.segundos);
        } else {
            const std::int64_t idx = percurso.Indice(l.segundos);
            // `primeira` stays true until Conclui, so the first row opens its group without
            // closing one.
            if (primeira)
                grupo = idx;
            if (idx != grupo) {
                // The old group closes before the caller adds the new row, so its sums hold that
                // group's rows only. Days or months without rows are never closed and stay
                // undrawn.
                fecha(grade.PontoIndice(grupo));
                grupo = idx;
            }
            pos = grade.PontoIndice(idx);
        }
        if (periodo)
            seguidos.Avanca(l.codigo);
        return true;
    }
    // Seconds since the row before; 1 for the first.
    std::int64_t Intervalo(const LinhaMedida& l) const
    {
        // At least 1, so two rows in the same second do not give an interval of zero.
        return primeira ? 1 : std::max<std::int64_t>(1, l.segundos - anterior);
    }
    // The row read becomes the one before.
    void Conclui(const LinhaMedida& l)
    {
        // Call it last for each row: Intervalo and the opening of the first group still need the
        // earlier state.
        anterior = l.segundos;
        primeira = false;
    }
    // After the last row: its group is closed too (Mensal, Anual), unless cancelled.
    template <class Fecha>
    void Termina(Fecha&& fecha)
    {
        // No later row comes to close the last group, so it is done here. After a cancel the group
        // is incomplete and its mean is not drawn; without rows there is no group.
        if (!periodo && !primeira && !cancelado)
            fecha(grade.PontoIndice(grupo));
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------
// frmGrafMed: one chart per quantity
// ---------------------------------------------------------------------------------------

namespace {

// How a row of a Período is drawn. HoldAnterior fills the gap before it with the earlier held
// value, the other two Hold rules with the row's own value. MaiorFica and Sobrescreve fill
// nothing: the first keeps the larger value on a point, the second the last one.
enum class Regra { HoldAnterior, HoldAtual, HoldAtualSempre, MaiorFica, Sobrescreve, Nenhuma };

Regra RegraPeriodo(int n)
{
    switch (n) {
    case 1: case 2: case 12: return Regra::HoldAnterior;
    case 3: return Regra::Sobrescreve;
    case 4: case 5: case 6: case 7: case 8: case 10: case 13: return Regra::HoldAtual;
    case 15: case 16: case 17: case 18: return Regra::HoldAtualSempre;
    case 19: case 20: case 21: case 22: return Regra::MaiorFica;
    default: return Regra::Nenhuma;
    }
}

// Work state of one chart during the build. The arrays are indexed by phase slot 1 to 4, with 0
// unused, and slot k draws into g.series[k - 1].
struct ChartMed {
    int n = 0;
    GraficoMontado g;
    std::array<bool, 5> coloca{};     // series that take values
    std::array<bool, 5> preenche{};   // series the gap pre-fill reaches
    std::array<double, 5> h{};        // held values
    std::array<double, 5> soma{};     // group sums (Mensal, Anual)
    std::array<int, 5> conta{};
    bool ativo = false;               // selected and with a source
};

// The axis before any reading is known. Its decimals stay to the end, and so does its interval
// except for the quantities in the default case of EixoFinal.
void EixoInicial(GraficoMontado& g, int n)
{
    g.fatorPotencia = false;
    switch (n) {
    case 1: case 2: g.yDec = 0; g.yMin = 0; g.yMax = 1000; g.yIntervalo = 10; break;
    case 3: case 18:
        g.yDec = 3; g.yMin = -0.999; g.yMax = 0.999; g.yIntervalo = 0.111; g.fatorPotencia = true; break;
    case 4: case 5: case 6: g.yDec = 0; g.yMin = 0; g.yMax = 100; g.yIntervalo = 2; break;
    case 7: g.yDec = 1; g.yMin = 0; g.yMax = 100; g.yIntervalo = 0.5; break;
    case 12: g.yDec = 0; g.yMin = 0; g.yMax = 100; g.yIntervalo = 10; break;
    case 15: case 16: case 17: g.yDec = 0; g.yMin = 0; g.yMax = 500; g.yIntervalo = 10; break;
    default: g.yDec = 0; g.yMin = 0; g.yMax = 1000; g.yIntervalo = 5; break;
    }
}

// Fits the axis to the readings seen by Registra, always with zero in the range. For quantity 1 a
// maximum of 220 gives 221, and one of 30 gives 50, the least height. The power factors keep a
// fixed range whatever was read.
void EixoFinal(GraficoMontado& g, int n)
{
    const double lo = std::min(g.vMin, 0.0);
    g.fatorPotencia = false;
    switch (n) {
    case 1: case 2: g.yMin = lo; g.yMax = std::max(g.vMax + 1, 50.0); break;
    case 3: case 18: g.yMin = -0.999; g.yMax = 0.999; g.fatorPotencia = true; break;
    case 4: case 5: case 6: g.yMin = lo; g.yMax = std::max(g.vMax + 1, 5.0); break;
    case 7: g.yMin = lo; g.yMax = std::max(g.vMax + 1, 2.0); break;
    case 12: g.yMin = lo; g.yMax = std::max(g.vMax + 5, 100.0); break;
    case 15: case 16: case 17: g.yMin = lo; g.yMax = g.vMax + 20; break;
    default:
        g.yMin = lo;
        g.yMax = g.vMax + 5;
        // A maximum of 4 gives an axis up to 9 and marks every 1; a maximum of 5 reaches 10 and
        // marks every 3.
        g.yIntervalo = g.yMax < 10 ? 1 : 3;
        break;
    }
}

void PreparaChartMed(ChartMed& c, const PedidoGraf& pedido, const GradePontos& grade,
                     const PontosGrade& pontos, bool semDados)
{
    const int n = c.n;
    GraficoMontado& g = c.g;
    const bool tri = pedido.equip.trifasico;
    const QString& fases = pedido.cfg.vFases;
    g.quantidade = n;
    g.tag = semDados ? QStringLiteral("SD") : QString();
    g.gradeY = !semDados;
    g.gradeX = false;
    PreparaPontos(g, grade, pontos);
    EixoInicial(g, n);
    // A range asked for by the user replaces the initial one, and MontaGrafMed then skips
    // EixoFinal so that it lasts.
    if (pedido.zoomY) {
        g.yMin = pedido.zoomY->first;
        g.yMax = pedido.zoomY->second;
    }
    g.largura = grade.tipo == TipoPeriodo::Periodo ? 1 : grade.tipo == TipoPeriodo::Mensal ? 2 : 3;
    g.rodape = Rodape(pedido);

    // One series for a system quantity or for equipment that is not three-phase, three for
    // quantities 1 and 2, four for the rest.
    int qSeries = 1;
    if (!UmaSerie(n) && tri)
        qSeries = (n == 1 || n == 2) ? 3 : 4;
    // Unticked phases get a series too, left without points, so that slot k is always at index k -
    // 1.
    g.series.assign(qSeries, NovaSerie(grade.nPontos));

    if (UmaSerie(n)) {
        g.series[0].cor = 0xFF0000;
        g.series[0].legenda = n == 12 ? TextoRes(1265) : pedido.cfg.descricao[n];
        if (n == 12)
            g.series[0].drawType = 2;
    } else if (tri) {
        const int cores[5] = {0, 0xFF0000, 0xFF, 0xFF00, 0xFF00FF};
        const int textos[5] = {0, 1270, 1275, 1260, 1265};
        for (int k = 1; k <= qSeries; ++k) {
            if (Flag(fases, k)) {
                g.series[k - 1].cor = cores[k];
                g.series[k - 1].legenda = TextoRes(textos[k]);
            }
        }
    } else {
        g.series[0].cor = 0xFF0000;
        g.series[0].legenda = TextoRes(3470);
    }

    // which series take values
    if (QuantidadeSemFonte(n)) {
        // no source: axis, labels and marks only
    } else if (UmaSerie(n)) {
        // A system quantity uses slot 1 whatever phases are ticked. In all these branches `coloca`
        // is set only up to qSeries, which is what lets ColocaPeriodo and FechaGrupo index the
        // series without a check.
        c.coloca[1] = true;
    } else if (n <= 3) {
        c.coloca[1] = Flag(fases, 1);
        for (int k = 2; k <= qSeries; ++k)
            c.coloca[k] = Flag(fases, k);
    } else {
        for (int k = 1; k <= qSeries; ++k)
            c.coloca[k] = Flag(fases, k);
    }
    // From quantity 15 up, slot 1 is filled even when the first phase is not ticked; quantity 12
    // is filled only when it is.
    for (int k = 1; k <= qSeries; ++k)
        c.preenche[k] = Flag(fases, k) || (k == 1 && n >= 15);
    if (QuantidadeSemFonte(n))
        c.preenche = {};
    c.ativo = !QuantidadeSemFonte(n);
}

void Registra(GraficoMontado& g, double v)
{
    g.vMin = std::min(g.vMin, v);
    g.vMax = std::max(g.vMax, v);
}

void ColocaPeriodo(ChartMed& c, int pos, int ultPos, const LinhaMedida& l, const ValoresLinha& v,
                   int fatorX3)
{
    const Regra r = RegraPeriodo(c.n);
    for (int k = 1; k <= 4; ++k) {
        if (!c.coloca[k])
            continue;
        SerieMontada& s = c.g.series[k - 1];
        const double x = ValorQuantidade(c.n, k, l, v, fatorX3);
        if (Falta(x))
            continue;  // a missing value is not drawn
        // Fills the points between the two rows, each only if the one before it is drawn. With
        // rows at 10 and 14, a drawn point 10 lets 11 be filled, then 12 and 13; if point 10 is
        // empty, nothing starts the chain. It looks at neither the codes nor the length of the
        // gap.
        auto segura = [&] {
            for (int p = ultPos + 1; p <= pos - 1; ++p)
                if (s.grafia[p - 1])
                    Coloca(s, p, c.h[k]);
        };
        switch (r) {
        case Regra::HoldAnterior:
            segura();
            // Several rows may fall on one point and the largest stays. After 220, a reading of
            // 215 changes neither the point nor the held value, though it still counts for the
            // axis limits.
            if (!s.grafia[pos] || x > s.valor[pos]) {
                Coloca(s, pos, x);
                c.h[k] = x;
            }
            Registra(c.g, x);
            break;
        case Regra::HoldAtual:
            // Held before the fill, so the gap takes the new reading, the reverse of HoldAnterior.
            c.h[k] = x;
            segura();
            if (!s.grafia[pos] || x > s.valor[pos])
                Coloca(s, pos, x);
            Registra(c.g, x);
            break;
        case Regra::HoldAtualSempre:
            c.h[k] = x;
            segura();
            Coloca(s, pos, x);
            Registra(c.g, x);
            break;
        case Regra::MaiorFica:
            if (!s.grafia[pos] || x > s.valor[pos])
                Coloca(s, pos, x);
            Registra(c.g, x);
            break;
        case Regra::Sobrescreve:
            // Not registered for the axis, whose range is fixed for this quantity. Its gaps are
            // filled by the pre-fill in MontaGrafMed, from the value held here.
            Coloca(s, pos, x);
            c.h[k] = x;
            break;
        case Regra::Nenhuma:
            break;
        }
    }
}

void AcumulaGrupo(ChartMed& c, const LinhaMedida& l, const ValoresLinha& v, int fatorX3)
{
    if (!c.ativo)
        return;
    // Slots are summed whether or not their phase is ticked; FechaGrupo decides which are drawn.
    const int ultimo = UmaSerie(c.n) ? 1 : (c.n <= 2 ? 3 : 4);
    for (int k = 1; k <= ultimo; ++k) {
        const double x = ValorQuantidade(c.n, k, l, v, fatorX3);
        // A missing reading enters neither the sum nor the count: 10, missing, 20 gives a mean of
        // 15, not 10.
        if (Falta(x))
            continue;
        c.soma[k] += x;
        c.conta[k] += 1;
    }
}

void FechaGrupo(ChartMed& c, int pos, bool bZoom)
{
    // Draws the group's mean in each series that takes values, then clears sums and counts for
    // every slot, so the next group starts from nothing. A slot without readings leaves its point
    // undrawn.
    for (int k = 1; k <= 4; ++k) {
        if (c.coloca[k] && c.conta[k] > 0) {
            SerieMontada& s = c.g.series[k - 1];
            const double media = c.soma[k] / c.conta[k];
            // The power factor is placed without comparing sizes and stays out of the axis limits.
            // For the others a point already drawn gives way only to a mean at least as large, or
            // to any mean with bZoom.
            if (c.n == 3) {
                Coloca(s, pos, media);
            } else if (bZoom || !s.grafia[pos] || media >= s.valor[pos]) {
                Coloca(s, pos, media);
                Registra(c.g, media);
            }
        }
        c.soma[k] = 0;
        c.conta[k] = 0;
    }
}

}  // namespace

// One chart for each quantity asked for within 1 to kQuantidades, sorted by quantity. An unticked
// quantity still returns a chart, with only its number and the tag CL. Errors of the row source
// pass through to the caller.
ResultadoMontagem MontaGrafMed(const PedidoGraf& pedido, FonteLinhas& fonte, const Progresso& progresso)
{
    ResultadoMontagem res;
    const GradePontos grade = CalculaGrade(pedido.tipo, pedido.inicio, pedido.fim);
    const bool semDados = fonte.Vazia();

    std::optional<PontosGrade> pontos;
    std::vector<ChartMed> charts;
    for (int n : pedido.quantidades) {
        if (n < 1 || n > kQuantidades)
            continue;
        ChartMed c;
        c.n = n;
        if (!Flag(pedido.cfg.vSel, n)) {
            // not selected: the screen keeps what the chart held and marks it cancelled
            c.g.quantidade = n;
            c.g.tag = QStringLiteral("CL");
            res.graficos.push_back(std::move(c.g));
            continue;
        }
        // Labels and marks are worked out when the first ticked quantity needs them, then copied
        // to the others.
        if (!pontos)
            pontos.emplace(grade, &pedido.cfg.pt);
        PreparaChartMed(c, pedido, grade, *pontos, semDados);
        charts.push_back(std::move(c));
    }

    const int x3 = pedido.opcoes.fatorX3;
    const std::int64_t s0 = SegundosCalendario(pedido.inicio);
    // The last argument is the start's time of day in seconds. The second modulo keeps it within 0
    // to 86399 when s0 is negative: a remainder of -3600 becomes 82800.
    AcumuladorLinhas acum(pedido.equip.eveFalta, pedido.equip.eveRetorno, int(((s0 % 86400) + 86400) % 86400));
    Caminhada caminho(pedido, grade, progresso);
    const bool periodo = caminho.periodo;
    auto fechaGrupos = [&](int p) {
        for (auto& c : charts)
            FechaGrupo(c, p, pedido.bZoom);
    };

    LinhaMedida l;
    int ultPos = 0;
    int pos = 0;
    while (!semDados && caminho.Proxima(fonte, l, pos, fechaGrupos)) {
        ++res.linhas;
        // Makes the gap before the first row empty, so nothing is drawn ahead of the first
        // reading.
        if (caminho.primeira)
            ultPos = pos;
        const std::int64_t dts = caminho.Intervalo(l);

        // Período: fill the points after the previous row with the held values (a zoomed
        // redraw, points already drawn, the power factor); not across an outage or
        // power-return row, and beyond an hour's silence to the end of the chart.
        if (periodo && caminho.seguidos.atualPreenche) {
            // With rows at points 10 and 13 ten minutes apart this covers 11 and 12; after two
            // hours of silence it runs from 11 to the last point. It comes before the row is
            // drawn, so it uses the values held from earlier rows.
            const int ultimo = dts <= 3600 ? pos - 1 : grade.nPontos;
            for (auto& c : charts) {
                for (int k = 1; k <= 4; ++k) {
                    if (!c.preenche[k] || k > int(c.g.series.size()) || Falta(c.h[k]))
                        continue;
                    SerieMontada& s = c.g.series[k - 1];
                    for (int p = ultPos + 1; p <= ultimo; ++p)
                        if (pedido.bZoom || s.grafia[p] || c.n == 3)
                            Coloca(s, p, c.h[k]);
                }
            }
        }

        ValoresLinha v = DerivaLinha(l, pedido.opcoes);
        // The accumulator carries state between rows, so it must see each row once and in order,
        // including those whose values end up not being drawn.
        acum.Avanca(l, v);
        // One row is enough to raise these flags, and later rows do not clear them.
        res.fatorForaDaFaixa |= v.fatorForaDaFaixa;
        res.valoresNulos |= v.nulo;

        for (auto& c : charts) {
            if (periodo)
                ColocaPeriodo(c, pos, ultPos, l, v, x3);
            else
                AcumulaGrupo(c, l, v, x3);
        }
        ultPos = pos;
        caminho.Conclui(l);
    }
    caminho.Termina(fechaGrupos);
    const bool cancelado = caminho.cancelado;

    for (auto& c : charts) {
        // A cancelled chart is still returned with the points drawn so far; the tag replaces the
        // one given at the start.
        if (cancelado)
            c.g.tag = QStringLiteral("CL");
        if (!pedido.zoomY)
            EixoFinal(c.g, c.n);
        res.graficos.push_back(std::move(c.g));
    }
    // The unticked charts were added first, so the order by quantity has to be restored here.
    std::sort(res.graficos.begin(), res.graficos.end(),
              [](const GraficoMontado& a, const GraficoMontado& b) { return a.quantidade < b.quantidade; });
    res.cancelado = cancelado;
    return res;
}

ResultadoMontagem MontaGrafMed(const QSqlDatabase& db, const PedidoGraf& pedido, const Progresso& progresso)
{
    ColunasMedidas colunas;
    // FREQ is read only when its chart is both asked for and ticked, since the unticked chart
    // carries no values.
    colunas.frequencia = pedido.quantidades.count(12) && Flag(pedido.cfg.vSel, 12);
    colunas.geracao = pedido.opcoes.geracao;
    QString erro;
    auto fonte = AbreMedidas(db, pedido.equip, pedido.inicio, pedido.fim, &erro, colunas);
    // A null source is a failed query, not an empty period, which would give charts tagged SD.
    if (!fonte)
        throw ErroQuelmar(-1, erro);
    return MontaGrafMed(pedido, *fonte, progresso);
}

// ---------------------------------------------------------------------------------------
// frmGrafSPMed1: two to four quantities in one chart
// ---------------------------------------------------------------------------------------

namespace {

// State of one overlaid series. In a Período `conta` is just 0 or 1 and says whether `a` holds a
// value, so a held zero differs from none; in Mensal and Anual it counts the group's readings,
// except for quantities 8 and 10.
struct SerieSP {
    int q = 0;   // quantity
    int f = 1;   // phase slot 1..4
    double a = 0;  // held value (Período) or group sum (Mensal, Anual)
    int conta = 0;
};

// False only for slots 2 to 4 of quantities 1 to 3 on equipment that is not three-phase.
bool SlotDesenhado(int q, int f, bool trifasico) { return !(q <= 3 && f >= 2 && !trifasico); }

// The series of the quantities chosen, one per phase ticked (one for a quantity of the
// whole system), each a series of the chart g in the same order.
std::vector<SerieSP> SeriesSobrepostas(const PedidoGraf& pedido, const GradePontos& grade, GraficoMontado& g)
{
    // Sixteen colours, with index 0 unused: four quantities of four phases each is the most that
    // can be chosen. The limit of ConfereSobreposicao is what keeps the index inside the table.
    static const int tabelaCores[kMaxSeries + 1] = {0, 0xFF0000, 0xFF, 0xFF00FF, 0xFF00, 0xC0C000, 0x404080,
                                                    0x808080, 0xFF8080, 0xC0C0, 0x80FF, 0x800000,
                                                    0xC0C0C0, 0xFF00, 0x80C0FF, 0xBB5BB9, 0xA36B8C};
    const QString& fases = pedido.cfg.vFases;
    std::vector<SerieSP> series;
    for (int q : QuantidadesSobrepostas()) {
        if (!Flag(pedido.cfg.vSel, q))
            continue;
        const QString d = pedido.cfg.descricao[q];
        auto adiciona = [&](int f, const QString& legenda) {
            SerieSP s;
            s.q = q;
            s.f = f;
            series.push_back(s);
            SerieMontada m = NovaSerie(grade.nPontos);
            // The series was pushed just above, so the size is already its number counted from 1.
            m.cor = tabelaCores[series.size()];
            m.legenda = legenda;
            m.fatorPotencia = q == 3 || q == 18;
            g.series.push_back(std::move(m));
        };
        if (UmaSerie(q)) {
            adiciona(1, q == 12 ? d + QStringLiteral(" ") + TextoRes(1270) : d);
            continue;
        }
        const int textos[5] = {0, 1270, 1275, 1260, 1265};
        const int ultimo = q <= 2 ? 3 : 4;
        for (int f = 1; f <= ultimo; ++f)
            if (Flag(fases, f))
                adiciona(f, d + QStringLiteral(" ") + TextoRes(textos[f]));
        // Set for quantity 3 even if no phase is ticked; quantity 18 marks its own series but not
        // this flag.
        if (q == 3)
            g.adicFatorPotencia = true;
    }
    return series;
}

}  // namespace

// Overlays the ticked quantities in one chart, always the only one in the result. It follows vSel
// and does not look at pedido.quantidades.
ResultadoMontagem MontaGrafSPMed(const PedidoGraf& pedido, FonteLinhas& fonte, const Progresso& progresso)
{
    ResultadoMontagem res;
    GraficoMontado g;
    const GradePontos grade = CalculaGrade(pedido.tipo, pedido.inicio, pedido.fim);
    const bool semDados = fonte.Vazia();

    // 2 to 4 quantities on every build: a zoom after a settings change must not lay out
    // more series than the chart holds.
    if (ConfereSobreposicao(pedido.cfg.vSel) != ErroSobreposicao::Nenhum) {
        // The chart goes back with just the tag, without grid, labels or series.
        g.tag = QStringLiteral("CL");
        res.graficos.push_back(std::move(g));
        return res;
    }

    g.tag = semDados ? QStringLiteral("SD") : QString();
    g.gradeY = false;
    g.gradeX = !semDados;
    PreparaPontos(g, grade, PontosGrade(grade, nullptr));
    g.yDec = 0;
    g.yIntervalo = 5;
    g.yMin = pedido.zoomY ? pedido.zoomY->first : 0;
    g.yMax = pedido.zoomY ? pedido.zoomY->second : 1000;
    g.largura = 2;
    g.rodape = Rodape(pedido);
    // The starting maximum also keeps the final axis from having no height when there are no
    // readings above it.
    g.vMax = 1.0;

    // series[i] and g.series[i] describe the same line from here on, so neither list may be
    // reordered or changed in length.
    std::vector<SerieSP> series = SeriesSobrepostas(pedido, grade, g);

    const int x3 = pedido.opcoes.fatorX3;
    const bool tri = pedido.equip.trifasico;
    const std::int64_t s0 = SegundosCalendario(pedido.inicio);
    AcumuladorLinhas acum(pedido.equip.eveFalta, pedido.equip.eveRetorno, int(((s0 % 86400) + 86400) % 86400));
    Caminhada caminho(pedido, grade, progresso);
    const bool periodo = caminho.periodo;

    // KWh (8) and KVArh (10) of this chart count only the energy outside the peak
    // windows: during the peak their lines stay flat. The generated kWh (22) counts all.
    const bool energiaForaDaPonta = Flag(pedido.cfg.vSel, 8) || Flag(pedido.cfg.vSel, 10);
    // Totals outside the peak, by phase slot, kept over the whole period: closing a group does not
    // reset them.
    std::array<double, 5> ecFora{}, eqFora{};

    auto fecha = [&](int pos) {
        for (size_t i = 0; i < series.size(); ++i) {
            SerieSP& s = series[i];
            SerieMontada& m = g.series[i];
            double a;
            // The energies are already running totals, so the group's point is the last total and
            // not a mean.
            if (s.q == 8 || s.q == 10)
                a = s.conta > 0 ? s.a : kNulo;  // the running total at the close
            else
                a = s.conta > 0 ? s.a / s.conta : kNulo;
            s.a = 0;
            s.conta = 0;
            if (Falta(a))
                continue;
            // The power factor is placed as it is and left out of vMax, as is done for the rows of
            // a Período.
            if (s.q == 3) {
                Coloca(m, pos, a);
            } else if (!m.grafia[pos] || a >= m.valor[pos]) {
                Coloca(m, pos, a);
                g.vMax = std::max(g.vMax, a);
            }
        }
    };

    LinhaMedida l;
    // Past the end of any grid, so the pre-fill finds no points before the first row.
    int ultPos = kMaxPontos + 1;
    int pos = 0;
    while (!semDados && caminho.Proxima(fonte, l, pos, fecha)) {
        ++res.linhas;
        const std::int64_t dts = caminho.Intervalo(l);

        // Período: lines run on between rows at most an hour apart; after a longer
        // silence only the two points after the earlier row hold its value.
        if (periodo && caminho.seguidos.atualPreenche) {
            // With rows at points 10 and 20, half an hour apart fills 11 to 19, but two hours
            // apart fills only 11 and 12. The limit to nPontos keeps this inside the arrays.
            const int ultimo = std::min(dts <= 3600 ? pos - 1 : ultPos + 2, grade.nPontos);
            for (int p = ultPos + 1; p <= ultimo; ++p) {
                for (size_t i = 0; i < series.size(); ++i) {
                    const SerieSP& s = series[i];
                    SerieMontada& m = g.series[i];
                    if (s.conta == 0)
                        continue;  // nothing held yet
                    // A point already drawn is replaced only by a value at least as large, except
                    // for the power factor, which is always written.
                    if (!m.grafia[p] || s.a >= m.valor[p] || s.q == 3)
                        Coloca(m, p, s.a);
                }
            }
        }

        ValoresLinha v = DerivaLinha(l, pedido.opcoes);
        acum.Avanca(l, v);
        res.fatorForaDaFaixa |= v.fatorForaDaFaixa;
        res.valoresNulos |= v.nulo;
        if (energiaForaDaPonta) {
            const std::int64_t segundos =
                SegundosDeEnergia(dts, l.codigo, pedido.equip.eveFalta, pedido.equip.eveRetorno);
            // The instant of the row decides for its whole interval: a row inside a peak window
            // adds nothing, even if part of its interval lies before the window.
            if (segundos > 0 && !EmPonta(DeSegundosCalendario(s0 + l.segundos), pedido.cfg.pt)) {
                // The part of an hour that the row stands for, inverted: 900 seconds give 4, so a
                // power of 20000 adds 20000 / 4 / 1000 = 5.
                const double fracao = 3600.0 / double(segundos);
                for (int f = 1; f <= 4; ++f) {
                    if (!Falta(v.pc[f]))
                        ecFora[f] += v.pc[f] / fracao / 1000;
                    if (!Falta(v.qc[f]))
                        eqFora[f] += v.qc[f] / fracao / 1000;
                }
            }
            // Replaces the row's energies even when nothing was added, which is what makes the
            // lines run flat during the peak.
            v.ec = ecFora;
            v.eq = eqFora;
        }

        for (size_t i = 0; i < series.size(); ++i) {
            SerieSP& s = series[i];
            if (periodo && !SlotDesenhado(s.q, s.f, tri))
                continue;
            // In Mensal and Anual only quantities 1 and 2 are cut by slot, so quantity 3 still
            // takes slots 2 to 4 into its means on equipment that is not three-phase.
            if (!periodo && s.q <= 2 && !SlotDesenhado(s.q, s.f, tri))
                continue;
            const double x = ValorQuantidade(s.q, s.f, l, v, x3);
            if (Falta(x))
                continue;
            if (periodo) {
                // The last row on a point wins here, where MontaGrafMed keeps the larger value for
                // most quantities.
                Coloca(g.series[i], pos, x);
                s.a = x;
                s.conta = 1;
                if (s.q != 3)
                    g.vMax = std::max(g.vMax, x);
            } else if (s.q == 8 || s.q == 10) {
                // Assigned and not added, since x is already a total; summing would count the
                // earlier energy again.
                s.a = x;  // the running total goes on
                s.conta = 1;
            } else {
                s.a += x;
                s.conta += 1;
            }
        }
        ultPos = pos;
        caminho.Conclui(l);
    }
    caminho.Termina(fecha);
    const bool cancelado = caminho.cancelado;

    // The lines drawn before the cancel stay in the chart, under this tag.
    if (cancelado)
        g.tag = QStringLiteral("CL");
    // A tenth of room is left above the highest value: a maximum of 200 gives an axis up to 220. A
    // range set by zoomY is kept as it is.
    if (!pedido.zoomY) {
        g.yMin = -10;
        g.yMax = g.vMax * 1.1;
    }
    res.cancelado = cancelado;
    res.graficos.push_back(std::move(g));
    return res;
}

ResultadoMontagem MontaGrafSPMed(const QSqlDatabase& db, const PedidoGraf& pedido, const Progresso& progresso)
{
    ColunasMedidas colunas;
    // The selection alone decides here, since this chart is not built from a list of quantities.
    colunas.frequencia = Flag(pedido.cfg.vSel, 12);
    colunas.geracao = pedido.opcoes.geracao;
    QString erro;
    auto fonte = AbreMedidas(db, pedido.equip, pedido.inicio, pedido.fim, &erro, colunas);
    if (!fonte)
        throw ErroQuelmar(-1, erro);
    return MontaGrafSPMed(pedido, *fonte, progresso);
}

}  // namespace dadosGraf
