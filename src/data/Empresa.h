#pragma once
// The company row CNF_EMP printed by charts and reports.

// Loads the first row into modGeral::vgEmpresa ... vgFone (Null gives ""); an empty
// table gets the default row first. Throws ErroQuelmar on a database failure.
void CarregaEmpresa();
// Writes the eight globals back into the row (the settings dialog).
void GravaEmpresa();
