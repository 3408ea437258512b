#pragma once
// The equipment the user chose last, as the whole program keeps it: the main window's
// selection (stored in the settings), which the register, report, chart, archive and device
// windows set too. A window takes it when it opens, works on its own copy, and hands an
// equipment the user picks back here, so that the next window opens on it.
#include <QString>

struct EquipamentoEscolhido {
    QString ref, serie;
    qint32 codigo = 0;
};

EquipamentoEscolhido EquipamentoDoPrograma();
void DefineEquipamentoDoPrograma(const EquipamentoEscolhido& e);
