#pragma once
// Opening a report from the main window's "Relatório" menu.
#include <QString>

namespace modRelat {

// True from the moment a report is being opened until its dialog is gone (the run
// included): a report chosen meanwhile is refused.
extern bool vgRelEmAndamento;

void AbreRelatorio(const QString& Titulo, const QString& NomeRel, bool PedeData, bool PedeHora, bool PedeEquip,
                   bool PedePeriodo, bool PedeCliente, bool PedeGraf);

}  // namespace modRelat
