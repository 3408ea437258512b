#include "Instantaneo.h"
