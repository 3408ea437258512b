#pragma once
// The measurement-family reports' preparations (MED1, MED2, DEMANDA1, DEMANDA2, CH,
// RELCONSCOL), registered with the report run by code.
namespace modRelat {
void RegistraPreparacoesMedidas();
}
