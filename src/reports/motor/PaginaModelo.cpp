#include "PaginaModelo.h"
