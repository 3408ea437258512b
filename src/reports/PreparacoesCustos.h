#pragma once
// The cost reports' preparations, as their rows in the report table name them.
namespace modRelat {

struct EstadoRelatorio;
class MotorRelatorio;
struct ProgressoRelatorio;

bool PreparaCusto(EstadoRelatorio& r, MotorRelatorio& m, const ProgressoRelatorio& progresso);
bool PreparaRateio(EstadoRelatorio& r, MotorRelatorio& m, const ProgressoRelatorio& progresso);
bool PreparaCustoInstalacao(EstadoRelatorio& r, MotorRelatorio& m, const ProgressoRelatorio& progresso);
bool PreparaCustoEntrada(EstadoRelatorio& r, MotorRelatorio& m, const ProgressoRelatorio& progresso);
bool PreparaCustoEntradas(EstadoRelatorio& r, MotorRelatorio& m, const ProgressoRelatorio& progresso);

}  // namespace modRelat
