// The cuts live in the shell library (CorteDecimal.cpp); Corte.h gives them their names here.
#include "Corte.h"
