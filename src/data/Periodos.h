#pragma once
#include <QSqlDatabase>

// Brings DATA_MIN/DATA_MAX of every REG_POS row marked RECALC=1 up to date from the
// four register tables, and gives every equipment without a row a marked one.
void RecalcPeriodos(QSqlDatabase db);
void RecalcPeriodos();
