#pragma once
// A plain build of the measurement charts to compare the fast one with: one query and
// one pass over the rows per chart, dates handled as dates, every rule spelt out per row.
#include "MontaGraf.h"

#include <QSqlDatabase>

namespace oraculo {

struct Serie {
    std::vector<double> valor;
    std::vector<char> grafia;
};

struct Grafico {
    QString tag;
    std::vector<Serie> series;
    double vMin = 1000, vMax = 1.0;
    double yMin = 0, yMax = 0;
};

struct Linha {
    QDateTime data;
    dadosGraf::LinhaMedida m;
};

// Every column of the rows of the period (SELECT *), in query order.
std::vector<Linha> LeTudo(const QSqlDatabase& db, const dadosGraf::PedidoGraf& pedido);
// frmGrafMed, quantity n.
Grafico Medidas(const std::vector<Linha>& linhas, const dadosGraf::PedidoGraf& pedido, int n);
// frmGrafSPMed1.
Grafico Sobrepostos(const std::vector<Linha>& linhas, const dadosGraf::PedidoGraf& pedido);

}  // namespace oraculo
