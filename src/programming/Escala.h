#pragma once
// Raw register values and the texts the operator reads and types: the scale of each
// field, the commit of a typed text (rounding, snapping to the increment, clamping),
// value lists that some spinners step through, and the timed-recording times.
#include <QList>
#include <QString>
#include <optional>

namespace Programacao {

struct Faixa {
    int min = 0;
    int max = 0;
    int incremento = 1;
};

// The spinner (Upd1 index) that holds the value of TxBox(i); most pair by index.
int SpinDoTexto(int txBox);

// Text of TxBox(i) for a raw value (scaled fields with the given decimal separator, the
// user's by default; plain fields as a decimal integer).
QString TextoDoValor(int txBox, qint32 bruto, QChar separador = QChar());

// Raw value of a typed text in TxBox(i), clamped into the spinner's range.
qint32 ValorDoTexto(int txBox, const QString& texto, const Faixa& faixa);

// Half-to-even rounding, as the program rounds every committed product.
qint32 ArredondaPar(double x);

// A spinner that moved from anterior to valor and steps through a list: the list value
// it lands on. km7700c: the CT ratios are multiples of 5 within the range instead.
qint32 PassoLista(const QList<int>& lista, qint32 valor, qint32 anterior);
qint32 PassoMultiplo5(qint32 valor, const Faixa& faixa);

// Commit of a time field "hh:mm": first two and last two characters; nullopt when they
// are not a time of day (the field then shows "00:00").
std::optional<QString> NormalizaHora(const QString& texto);

// The span of timed recording (days of the month, times "hh:mm"): the final day is never
// before the start day, and on one day the final time is never before the start time.
struct PeriodoHorario {
    qint32 diaInicio = 0, diaFinal = 0;
    QString horaInicio, horaFinal;
};
PeriodoHorario OrdenaPeriodoHorario(PeriodoHorario p);

// Commit of a date field: day, month and year (two or four digits, 20yy for two) apart by
// "/", "-" or "."; "dd/MM/yyyy", or nullopt when that is no date (the field is refused).
std::optional<QString> NormalizaData(const QString& texto);

}  // namespace Programacao
