/*
 * Gives the shared query window its harmonic table and columns, and fits the grid to model, phase
 * and the global protocol.
 */
#include "frmConCH.h"

#include "ColunasConsulta.h"
#include "shell/Globais.h"

frmConCH::frmConCH(QWidget* pai) : JanelaConsulta({QStringLiteral("frmConCH"), 1830, &TabelaCH(), 8235, false, 2660}, pai)
{
}

QList<ColunaGrade> frmConCH::colunasProjetadas() const { return ColunasCH(); }

void frmConCH::ajustaColunas(const QString& modelo, int fase)
{
    AjustaColunasCH(*grade(), modelo, modGeral::vgProtocolo, fase);
}
