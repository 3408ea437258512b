#include "ColunasConsulta.h"

QList<ColunaGrade> ColunasMedidas() { return {}; }
void AjustaColunasMedidas(GradeDados&, const QString&, int, int) {}
QList<ColunaGrade> ColunasCH() { return {}; }
void AjustaColunasCH(GradeDados&, const QString&, int, int) {}
QList<ColunaGrade> ColunasED(const QStringList&, bool) { return {}; }
QList<ColunaGrade> ColunasConsumo() { return {}; }
