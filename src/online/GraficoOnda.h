#pragma once
// One wave chart of the on-line window: the samples of the last read drawn over the raw
// scale 0..4096, up to four superposed traces in alternating shades, the fourth drawing
// clearing the chart first so that it starts again with one trace.
#include <QString>
#include <vector>

class SysGraf;

namespace OnLine {

// Caption of wave n (1..6): title + " [ " + RMS "0.0" + " " + unit + " ]"; "Vac" for the
// voltages (a text of ours), "A" for the currents.
QString TituloOnda(const QString& titulo, int n, double eficaz, QChar separador);

// Trace colour of wave n (1..6), as 0x00BBGGRR: the first shade on even counters, the
// second on odd ones.
qint32 CorOnda(int n, int contador);

// Fills the chart with the samples of wave n and paints it; `pontos` is the wave's sample
// count (voltage or current), never more than the samples read. The counter (0..3) moves
// on by one and wraps after 3. Nothing is drawn when no sample was read.
void GrafaOnda(SysGraf& grafico, int& contador, int n, const std::vector<double>& amostras, int pontos);

}  // namespace OnLine
