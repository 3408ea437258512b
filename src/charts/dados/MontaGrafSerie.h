#pragma once
// The register charts that plot stored values as they are: harmonic content (CH, three
// phases per tab), collected consumption (MED_CONSUMO, one series per channel) and
// digital inputs (MOV_ED, one series). One pass over the rows builds every tab asked for.
//
// Período: a point holds the largest row value that falls on it; the points after a row
// repeat its value up to the next row, or for two points only when the rows are more than
// an hour apart. Mensal and Anual: a point holds the mean of its day's or month's rows.
// A point not yet drawn takes the first value that reaches it, whatever its sign.
#include "FonteCalc.h"

namespace dadosGraf {

// Harmonic content. qualidade 0 voltage (CHV_), 1 current (CHC_); chInit the first order.
// Tab 1 is the total, tabs 2..8 the orders chInit, chInit + 2, ... chInit + 12. The three
// columns (R, S, T) of a tab; empty when the order is beyond what the table stores.
// The builds read the rows through one query with only the columns of the tabs asked for.
QStringList ColunasCH(int qualidade, int chInit, int aba);
// "Tensão Total", "Corrente 5", ...
QString DescricaoCH(int qualidade, int chInit, int aba);
// Voltage harmonics are not stored by some models over protocol 1 (the model catalogue
// says which, by the code's first seven characters): current only.
bool TensaoPermitidaCH(const QString& modelo, int protocolo);

ResultadoMontagem MontaGrafCH(const PedidoGraf& pedido, int qualidade, int chInit, const std::vector<int>& abas,
                              FonteCalc& fonte, const Progresso& progresso = {});
ResultadoMontagem MontaGrafCH(const QSqlDatabase& db, const PedidoGraf& pedido, int qualidade, int chInit,
                              const std::vector<int>& abas, const Progresso& progresso = {});

// Collected consumption, tabs 1..4: active, reactive, active supplied, reactive supplied.
// Each channel (PORTA) present in the period is a series of its own, "Porta n".
QString ColunaConsumo(int aba);
ResultadoMontagem MontaGrafConsCol(const QSqlDatabase& db, const PedidoGraf& pedido, const std::vector<int>& abas,
                                   const Progresso& progresso = {});

// Digital inputs, graphs 1..6: flow, volume and mean flow (the stored flow / 3600) of
// inputs 1 and 2.
QString ColunaED(int grafico);
ResultadoMontagem MontaGrafED(const QSqlDatabase& db, const PedidoGraf& pedido, const std::vector<int>& graficos,
                              const Progresso& progresso = {});

// Shared by the computed charts.
namespace calc {
QString Rodape(const PedidoGraf& pedido);
// Index of the day (Mensal) or month (Anual) of a row `segundos` after the start.
std::int64_t IndiceGrupo(const GradePontos& grade, std::int64_t segundos);
SerieMontada NovaSerie(int nPontos);
void PreparaGrade(GraficoMontado& g, const GradePontos& grade, const std::vector<int>* destaque = nullptr,
                  const std::array<QString, 5>* ptSufixo = nullptr);
// A point takes v when v is not below what it holds, an empty point holding 0: a value
// below 0 is never drawn.
inline bool ColocaSeNaoMenor(SerieMontada& s, int p, double v)
{
    if (v < (s.grafia[size_t(p)] ? s.valor[size_t(p)] : 0.0))
        return false;
    s.grafia[size_t(p)] = 1;
    s.valor[size_t(p)] = v;
    return true;
}
}  // namespace calc

}  // namespace dadosGraf
