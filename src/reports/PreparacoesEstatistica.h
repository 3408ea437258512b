#pragma once
// The statistics and consolidated installation reports' preparations, registered with
// the report run by code.
namespace modRelat {
void RegistraPreparacoesEstatistica();
}
