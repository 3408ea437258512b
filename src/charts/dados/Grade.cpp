/*
 * Works out the time axis of a chart. MontaQuery turns the user's choice into a start and an end,
 * CalculaGrade divides that span into points, and the GradePontos methods convert between rows,
 * point numbers and instants. Points run from 1 to nPontos throughout. MarcasPonta walks those
 * points to find where peak hours begin and end.
 */
#include "Grade.h"

#include "Conversoes.h"

#include <algorithm>
#include <cmath>

namespace dadosGraf {

// Counts days times 86400 from the date and time as written, so a daylight-saving change neither
// adds nor removes an hour.
std::int64_t SegundosCalendario(const QDateTime& t)
{
    return t.date().toJulianDay() * 86400LL + t.time().msecsSinceStartOfDay() / 1000;
}

QDateTime DeSegundosCalendario(std::int64_t s)
{
    // Rounds down for negative values as well: -1 gives day -1 and remainder 86399, so the time of
    // day is never negative.
    const std::int64_t dia = s >= 0 ? s / 86400 : -((-s + 86399) / 86400);
    const int resto = int(s - dia * 86400);
    return QDateTime(QDate::fromJulianDay(dia), QTime(0, 0).addSecs(resto));
}

PeriodoConsulta MontaQuery(TipoPeriodo tipo, const QDate& data0, const QString& hora0,
                           const QDate& data1, const QString& hora1)
{
    PeriodoConsulta p;
    switch (tipo) {
    case TipoPeriodo::Periodo:
        if (!data0.isValid() || !data1.isValid())
            return p;
        p.inicio = JuntaDataHora(data0, hora0);
        p.fim = JuntaDataHora(data1, hora1);
        break;
    case TipoPeriodo::Mensal: {
        if (!data0.isValid())
            return p;
        const QDate primeiro(data0.year(), data0.month(), 1);
        p.inicio = QDateTime(primeiro, QTime(0, 0, 0));
        // One month forward and one day back finds the last day whatever the month's length, such
        // as 29 February in a leap year.
        p.fim = QDateTime(primeiro.addMonths(1).addDays(-1), QTime(23, 59, 59));
        break;
    }
    case TipoPeriodo::Anual:
        if (!data0.isValid())
            return p;
        p.inicio = QDateTime(QDate(data0.year(), 1, 1), QTime(0, 0, 0));
        p.fim = QDateTime(QDate(data0.year(), 12, 31), QTime(23, 59, 59));
        break;
    }
    p.valido = SegundosCalendario(p.fim) >= SegundosCalendario(p.inicio);
    return p;
}

namespace {
// whole months between two dates, counted by calendar month as a date difference does
std::int64_t Meses(const QDate& a, const QDate& b)
{
    return (std::int64_t(b.year()) - a.year()) * 12 + (b.month() - a.month());
}
}  // namespace

GradePontos CalculaGrade(TipoPeriodo tipo, const QDateTime& inicio, const QDateTime& fim)
{
    GradePontos g;
    g.tipo = tipo;
    g.inicio = inicio;
    g.fim = fim;
    switch (tipo) {
    case TipoPeriodo::Periodo:
        // Both end seconds count: 00:00:00 to 00:00:59 is 60 units, giving 61 points while below
        // the limit.
        g.unidades = std::max<std::int64_t>(0, SegundosCalendario(fim) - SegundosCalendario(inicio) + 1);
        g.nPontos = g.unidades < kMaxPontos ? int(g.unidades) + 1 : kMaxPontos;
        // The floor of 0.1 keeps the step above zero for an inverted period, since PontoPeriodo
        // divides by it.
        g.dInterv = std::max(double(g.unidades) / g.nPontos, 0.1);
        if (g.unidades <= 119)
            g.formato = QStringLiteral("hh:mm:ss");
        else if (g.unidades <= 86399)
            g.formato = QStringLiteral("hh:mm");
        else
            g.formato = QStringLiteral("dd/MM hh:mm");
        break;
    case TipoPeriodo::Mensal:
        // From the 1st to the 31st is 30 days apart, hence 31 points, one per day.
        g.unidades = std::max<std::int64_t>(0, inicio.date().daysTo(fim.date()));
        g.nPontos = int(std::min<std::int64_t>(g.unidades + 1, kMaxPontos));
        g.dInterv = 1;
        g.formato = QStringLiteral("dd/MM");
        break;
    case TipoPeriodo::Anual:
        g.unidades = std::max<std::int64_t>(0, Meses(inicio.date(), fim.date()));
        g.nPontos = int(std::min<std::int64_t>(g.unidades + 1, kMaxPontos));
        g.dInterv = 1;
        g.formato = QStringLiteral("MM/yy");
        break;
    }
    return g;
}

int GradePontos::PontoPeriodo(std::int64_t segundos) const
{
    // nearest point, halves to the even one
    const double r = std::nearbyint(double(segundos) / dInterv);
    // Rows outside the period land on the first or last point; second 0 rounds to 0 and is moved
    // to point 1.
    return int(std::clamp<double>(r, 1, nPontos));
}

int GradePontos::PontoIndice(std::int64_t indice) const
{
    // Takes an index counted from 0, so day or month 0 is point 1.
    return int(std::clamp<std::int64_t>(indice + 1, 1, nPontos));
}

QDateTime GradePontos::InstantePonto(int p) const
{
    switch (tipo) {
    case TipoPeriodo::Periodo:
        // Inverse of PontoPeriodo: with a 10 s step, point 1 stands 10 s after the start, not at
        // it.
        return DeSegundosCalendario(SegundosCalendario(inicio) + std::int64_t(std::nearbyint(p * dInterv)));
    case TipoPeriodo::Mensal:
        return QDateTime(inicio.date().addDays(p - 1), inicio.time());
    case TipoPeriodo::Anual:
        return QDateTime(inicio.date().addMonths(p - 1), inicio.time());
    }
    return inicio;
}

bool EmPonta(const QDateTime& t, const std::array<QString, 5>& pt)
{
    const int dia = t.date().dayOfWeek();  // Monday 1 .. Sunday 7
    if (dia < 1 || dia > 5)
        return false;
    const QString h = t.time().toString(QStringLiteral("hh:mm:ss"));
    // Text comparison follows clock order only because hours are zero-padded, so pt needs the same
    // hh:mm:ss form. The end is excluded: with 18:00:00 to 21:00:00, 21:00:00 is already off peak.
    return (h >= pt[1] && h < pt[2]) || (h >= pt[3] && h < pt[4]);
}

std::vector<int> MarcasPonta(const GradePontos& grade, const std::array<QString, 5>& pt)
{
    std::vector<int> marca(grade.nPontos + 1, 0);
    bool naPonta = false;
    for (int p = 1; p <= grade.nPontos; ++p) {
        const bool ponta = EmPonta(grade.InstantePonto(p), pt);
        // Only changes are marked, 4 on entering and 2 on leaving. A chart that opens in peak
        // hours gets 4 at point 1, and one that ends in them gets no closing mark.
        if (ponta && !naPonta) {
            naPonta = true;
            marca[p] = 4;
        } else if (!ponta && naPonta) {
            naPonta = false;
            marca[p] = 2;
        }
    }
    return marca;
}

}  // namespace dadosGraf
