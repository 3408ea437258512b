#pragma once
// The cost reports' preparations, as their rows in the report table name them.
namespace modRelat {

struct EstadoRelatorio;
class MotorRelatorio;

bool PreparaCusto(EstadoRelatorio& r, MotorRelatorio& m);
bool PreparaRateio(EstadoRelatorio& r, MotorRelatorio& m);
bool PreparaCustoInstalacao(EstadoRelatorio& r, MotorRelatorio& m);
bool PreparaCustoEntrada(EstadoRelatorio& r, MotorRelatorio& m);
bool PreparaCustoEntradas(EstadoRelatorio& r, MotorRelatorio& m);

}  // namespace modRelat
