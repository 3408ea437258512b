#include "Grade.h"

namespace dadosGraf {

PeriodoConsulta MontaQuery(TipoPeriodo tipo, const QDate& data0, const QString& hora0,
                           const QDate& data1, const QString& hora1) { return {}; }
int GradePontos::PontoPeriodo(std::int64_t segundos) const { return 1; }
int GradePontos::PontoIndice(std::int64_t indice) const { return 1; }
QDateTime GradePontos::InstantePonto(int p) const { return inicio; }
GradePontos CalculaGrade(TipoPeriodo tipo, const QDateTime& inicio, const QDateTime& fim) { return {}; }
std::vector<int> MarcasPonta(const GradePontos& grade, const std::array<QString, 5>& pt) { return {}; }
bool EmPonta(const QDateTime& t, const std::array<QString, 5>& pt) { return false; }

}  // namespace dadosGraf
