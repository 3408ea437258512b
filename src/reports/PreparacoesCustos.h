#pragma once
// The cost reports' preparations, registered with the report run by code.
namespace modRelat {
void RegistraPreparacoesCustos();
}
