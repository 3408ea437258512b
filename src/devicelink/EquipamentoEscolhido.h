#pragma once
// The program's chosen equipment (EquipamentoDoPrograma.h) as a device window meets it. The
// device link is no part of it: a window tells its link the device it drives.
#include "EquipamentoDoPrograma.h"

struct SelecaoLink;

// The equipment a window's port points the link at becomes the program's, with its line
// speed (the notice a port gives of its selections: PortaLink::defineAvisoSelecao).
void SelecaoParaOPrograma(const SelecaoLink& s);
