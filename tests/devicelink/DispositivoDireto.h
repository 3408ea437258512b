#pragma once
// The collection's tests reach their device through the one fake device port
// (tests/support/porta): answering through the simulated device, or, without one, reads
// answer zeros and writes OK unless a test injects otherwise.
#include "ColetaModBus.h"
#include "DispositivoFalso.h"
#include "DispositivoSimulado.h"

namespace Coleta {

using DispositivoDireto = ::DispositivoFalso;

}  // namespace Coleta
