/*
 * Gives the shared query window the consumption table and columns, without adjustments per model.
 */
#include "frmConConsumo.h"

#include "ColunasConsulta.h"

frmConConsumo::frmConConsumo(QWidget* pai)
    : JanelaConsulta({QStringLiteral("frmConConsumo"), 91, &TabelaConsumo(), 8255, false, 330}, pai)
{
}

QList<ColunaGrade> frmConConsumo::colunasProjetadas() const { return ColunasConsumo(); }
