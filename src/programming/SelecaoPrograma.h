#pragma once
// The equipment the programming window chooses, as its cycle takes it: how the link reaches
// it, and the programme copy stored for it, put into the form's values.
#include "BancoPrograma.h"
#include "PortaDispositivo.h"
#include "Programa.h"

#include <QSqlDatabase>

namespace Programacao {

// The link's selection for the equipment of that code.
SelecaoLink SelecaoLinkDe(const SelecaoEquip& s, int codigo);

// The stored copy over the starting values. dados: the model data with the firmware version the
// copy names (the form's fields follow it when versaoLida).
struct CopiaGravada {
    ValoresForma valores = ValoresForma::Iniciais();
    ResultadoCarga resultado;
    DadosModelo dados;
};
CopiaGravada LeCopiaGravada(const QSqlDatabase& db, int codigo, const DadosModelo& d);

}  // namespace Programacao
