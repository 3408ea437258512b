/*
 * Gives the shared query window the measurement table and columns, and fits the grid to model,
 * phase and the global protocol.
 */
#include "frmConMed.h"

#include "ColunasConsulta.h"
#include "shell/Globais.h"

frmConMed::frmConMed(QWidget* pai)
    : JanelaConsulta({QStringLiteral("frmConMed"), 2900, &TabelaMedidas(), 10034, true, 330}, pai)
{
}

QList<ColunaGrade> frmConMed::colunasProjetadas() const { return ColunasMedidas(); }

void frmConMed::ajustaColunas(const QString& modelo, int fase)
{
    AjustaColunasMedidas(*grade(), modelo, modGeral::vgProtocolo, fase);
}
