#pragma once
// The charts computed from the powers of the MEDIDAS rows: integrated demand (active and
// reactive, in windows of the integration interval) and the power-factor simulation (the
// measured factor beside the factor with a reactive power added to every phase). Each
// builds both of its graphs in one pass over the rows.
#include "FonteCalc.h"

namespace dadosGraf {

struct OpcoesDemanda {
    int integra = 15;          // integration interval, minutes
    bool integrador = false;   // model KM7600C: each row already holds one window (DEM_ATIVA, DEM_REATIVA)
    QString vSelDem = QStringLiteral("1111");  // 1 active, 2 active peak, 3 reactive, 4 reactive peak
};

// Graph 1 active demand (kW), graph 2 reactive demand (kVAr). A graph whose quantity is
// not selected comes back tagged "CL" with no series. The integrating model draws phase R
// only, whatever pedido.cfg.vFases says (the caller's selection is left as it is).
ResultadoMontagem MontaGrafDem(const PedidoGraf& pedido, const OpcoesDemanda& opcoes, const std::vector<int>& graficos,
                               FonteCalc& fonte, const Progresso& progresso = {});
ResultadoMontagem MontaGrafDem(const QSqlDatabase& db, const PedidoGraf& pedido, const OpcoesDemanda& opcoes,
                               const std::vector<int>& graficos, const Progresso& progresso = {});
QStringList ColunasDemanda(bool integrador);

// The power factors of one row: 1..3 phases, 4 total, measured; 5..7 and 8 the same with
// adicKVAr added to each phase's reactive power. NaN where there is no load (no point is
// drawn); a factor is 1.00 when the reactive power is negligible.
struct FatoresSimulados {
    std::array<double, 9> pf{};
    bool foraDaFaixa = false;  // a stored factor was held to [-1, 1]
};
FatoresSimulados SimulaFatores(double vr, double vs, double vt, double cr, double cs, double ct, double fpr,
                               double fps, double fpt, const OpcoesDerivacao& opcoes, double adicKVAr);

// Graph 1 measured factor, graph 2 simulated factor.
ResultadoMontagem MontaGrafSim(const PedidoGraf& pedido, double adicKVAr, FonteCalc& fonte,
                               const Progresso& progresso = {});
ResultadoMontagem MontaGrafSim(const QSqlDatabase& db, const PedidoGraf& pedido, double adicKVAr,
                               const Progresso& progresso = {});
QStringList ColunasSimulacao();

}  // namespace dadosGraf
