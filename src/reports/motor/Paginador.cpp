#include "Paginador.h"
