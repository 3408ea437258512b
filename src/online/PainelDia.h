#pragma once
// Day values of the installation panels: the consumption (or volume) of a device since its
// first reading of the day, kept per device in memory as written, and the panels' alarm rules.
#include <QDate>
#include <QVariant>
#include <array>
#include <optional>

class Relogio;

namespace OnLine {

using Leituras4 = std::array<std::optional<double>, 4>;

// What is stored for one device: the day of its first readings and those readings
// (per channel; none for a channel that gave no reading that day).
struct DiaEquip {
    QDate dataEntrada;
    Leituras4 primeira;
    // The day's first readings are kept here but their write failed: the next poll writes
    // them again, so a restart still finds them.
    bool primeiraPendente = false;

    // From the stored columns (DATA_ENTRADA_*, *_PRIMEIRA): a Null date counts as 01/01/2001,
    // a Null first reading as none.
    static DiaEquip DoBanco(const QVariant& data, const std::array<QVariant, 4>& primeiras);
};

struct ResultadoDia {
    // Day value per channel: reading − first reading of the day, never below 0; none where
    // the channel gave no reading.
    Leituras4 consumoDia;
    // The day's first readings changed (a new day, or a channel's first reading today):
    // the host stores DiaEquip with this poll's readings.
    bool gravaPrimeira = false;
};

// The rule both panels share: on the first poll of a day each reading becomes the day's first
// (the day value shows 0); later polls show reading − first; a counter below its first gives 0.
// Only real readings count: a channel without one keeps its first reading.
ResultadoDia AtualizaDia(DiaEquip& dia, const QDate& hoje, const Leituras4& leituras);

// Consumption panel: energy counters (one channel, or four on a multi-channel meter).
ResultadoDia AtualizaConsumoDia(DiaEquip& dia, const Relogio& relogio, const Leituras4& leituras);

// Digital-input panel: the day counts on each input's volume counter, whatever variable
// (volume or flow) the tile shows.
ResultadoDia AtualizaMedidaDia(DiaEquip& dia, const Relogio& relogio, const Leituras4& volumes);

// Day alarm: the threshold itself alarms; a threshold of 0 (or less) disables the alarm.
bool AlarmeDia(double valorDia, double limite);

// Range of an input: the minimum and the maximum themselves are in range.
bool ForaDaFaixa(double leitura, double minimo, double maximo);

} // namespace OnLine
