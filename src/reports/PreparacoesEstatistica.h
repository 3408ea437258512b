#pragma once
// The statistics and consolidated installation reports' preparations, as their rows in
// the report table name them.
namespace modRelat {

struct EstadoRelatorio;
class MotorRelatorio;

bool PreparaEstatistica(EstadoRelatorio& r, MotorRelatorio& m);
bool PreparaInstalacao(EstadoRelatorio& r, MotorRelatorio& m);

}  // namespace modRelat
