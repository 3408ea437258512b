#pragma once
// The statistics and consolidated installation reports' preparations, as their rows in
// the report table name them.
namespace modRelat {

struct EstadoRelatorio;
class MotorRelatorio;
struct ProgressoRelatorio;

bool PreparaEstatistica(EstadoRelatorio& r, MotorRelatorio& m, const ProgressoRelatorio& progresso);
bool PreparaInstalacao(EstadoRelatorio& r, MotorRelatorio& m, const ProgressoRelatorio& progresso);

}  // namespace modRelat
