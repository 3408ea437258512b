#pragma once
// The equipment the user chose last, as the whole program keeps it: the main window's
// selection (stored in the settings), which the register, report and chart windows set too.
// A device window starts on it, and an equipment the user picks in one becomes it. The
// device link is no part of it: a window tells its link the device it drives.
#include <QString>

struct SelecaoLink;

struct EquipamentoEscolhido {
    QString ref, serie;
    qint32 codigo = 0;
};

EquipamentoEscolhido EquipamentoDoPrograma();
// The equipment a window's port points the link at becomes the program's, with its line
// speed (the notice a port gives of its selections: PortaLink::defineAvisoSelecao).
void SelecaoParaOPrograma(const SelecaoLink& s);
