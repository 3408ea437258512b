#include "Vazao.h"

bool PrecisaCalcVazao(qint32) { return false; }

void ProcessaVazao(qint32, bool) {}
