#pragma once
// The charts' and reports' names for the cuts of the stored values (CorteDecimal.h).
#include "CorteDecimal.h"

namespace dadosGraf {

using ::ArredondaECorta;
using ::Corta2;
using ::Corta3;
using ::Corta6;

}  // namespace dadosGraf
