#pragma once
// The period of a measurement chart and its grid of points: the query period of the
// three period types, the number of points, their spacing, labels and peak marks.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace dadosGraf {

// Timestamps of MEDIDAS carry no time zone: instants are counted as plain calendar
// seconds (no daylight-saving jumps), from the date and the time of day.
std::int64_t SegundosCalendario(const QDateTime& t);
QDateTime DeSegundosCalendario(std::int64_t s);

enum class TipoPeriodo { Periodo = 0, Mensal = 1, Anual = 2 };

// The largest grid a chart gets (about the plot's width in pixels).
inline constexpr int kMaxPontos = 605;

// The query period chosen on the screen.
struct PeriodoConsulta {
    QDateTime inicio, fim;  // both included
    bool valido = false;    // false when a date or the order of the bounds is wrong
};

// Período: start and end from the date pickers and the time boxes (a time that is not
// valid becomes 23:59:59); Mensal: the calendar month of `data0`, from the first day
// 00:00:00 to the last day 23:59:59; Anual: its calendar year likewise.
PeriodoConsulta MontaQuery(TipoPeriodo tipo, const QDate& data0, const QString& hora0,
                           const QDate& data1, const QString& hora1);

struct GradePontos {
    TipoPeriodo tipo = TipoPeriodo::Periodo;
    QDateTime inicio, fim;
    std::int64_t unidades = 0;  // seconds (Período), days (Mensal), months (Anual)
    int nPontos = 1;
    double dInterv = 1;         // Período: seconds between points
    QString formato;            // label format of QDateTime::toString

    // The point of a row `segundos` after the start (Período) or of the day or month
    // that begins `indice` days or months after the start (Mensal, Anual: index + 1).
    int PontoPeriodo(std::int64_t segundos) const;
    int PontoIndice(std::int64_t indice) const;
    // Instant that point p stands for: Período start + p * dInterv seconds (rounded to
    // whole seconds); Mensal and Anual start + (p - 1) days or months.
    QDateTime InstantePonto(int p) const;
    QString Etiqueta(int p) const { return InstantePonto(p).toString(formato); }
};

GradePontos CalculaGrade(TipoPeriodo tipo, const QDateTime& inicio, const QDateTime& fim);

// Peak marks of the points: 0 none, 4 a peak period starts (dash-dot-dot), 2 it ends
// (dotted). `pt` holds the two windows as "hh:mm:ss" at 1..4. Index 0 unused.
std::vector<int> MarcasPonta(const GradePontos& grade, const std::array<QString, 5>& pt);

// True when the instant lies in a peak window: Monday to Friday, time of day in
// [pt1, pt2) or [pt3, pt4).
bool EmPonta(const QDateTime& t, const std::array<QString, 5>& pt);

}  // namespace dadosGraf
