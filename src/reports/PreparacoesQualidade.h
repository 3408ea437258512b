#pragma once
// The voltage-quality and outage reports' preparations, as their rows in the report table
// name them.
class QImage;

namespace modRelat {

struct EstadoRelatorio;
class MotorRelatorio;
struct ProgressoRelatorio;

bool PreparaQualidade(EstadoRelatorio& r, MotorRelatorio& m, const ProgressoRelatorio& progresso);
bool PreparaFaltas(EstadoRelatorio& r, MotorRelatorio& m, const ProgressoRelatorio& progresso);

// Hands the quality chart to the layout's "GRAFICO" picture (it never goes to a file).
void GravaGrafQuali(MotorRelatorio& motor, const QImage& grafico);

}  // namespace modRelat
