#pragma once
// The measurement-family reports' preparations (measurements, demands, harmonics, the
// collected consumption and the digital inputs), as their rows in the report table name
// them.
namespace modRelat {

struct EstadoRelatorio;
class MotorRelatorio;
struct ProgressoRelatorio;

bool PreparaMedicoes(EstadoRelatorio& r, MotorRelatorio& m, const ProgressoRelatorio& progresso);
bool PreparaDemandas(EstadoRelatorio& r, MotorRelatorio& m, const ProgressoRelatorio& progresso);
bool PreparaHarmonicos(EstadoRelatorio& r, MotorRelatorio& m, const ProgressoRelatorio& progresso);
bool PreparaConsumos(EstadoRelatorio& r, MotorRelatorio& m, const ProgressoRelatorio& progresso);
// The flows of the digital inputs, computed first when they are due.
bool PreparaEntradas(EstadoRelatorio& r, MotorRelatorio& m, const ProgressoRelatorio& progresso);

}  // namespace modRelat
