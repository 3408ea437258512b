#pragma once
// The columns of REG_POS that belong to one memory area, shared by the run's storage and
// its closing steps.
#include "Percurso.h"

namespace Coleta {

// Column prefixes of the areas in REG_POS (from a fixed list, never from outside).
inline const char* Prefixo(AreaColeta a)
{
    switch (a) {
    case AreaColeta::Medidas: return "GRAND";
    case AreaColeta::Ocorrencias: return "OCORRE";
    case AreaColeta::Harmonicos: return "CH";
    }
    return "GRAND";
}

}  // namespace Coleta
