#pragma once
// The voltage-quality and outage reports' preparations, registered with the report run.
class QImage;

namespace modRelat {

class MotorRelatorio;

void RegistraPreparacoesQualidade();

// Hands the quality chart to the layout's "GRAFICO" picture (it never goes to a file).
void GravaGrafQuali(MotorRelatorio& motor, const QImage& grafico);

}  // namespace modRelat
