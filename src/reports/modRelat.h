#pragma once
// Opening a report from the main window's "Relatório" menu.
#include <QString>

class QWidget;

namespace modRelat {

struct LinhaRelatorio;

// True from the moment a report is being opened until its dialog is gone (the run
// included): a report chosen meanwhile is refused.
extern bool vgRelEmAndamento;

// The dialog of the report of the row, ready to show (application-modal, deleted on
// close), child of the main window; the report is in progress until it is destroyed,
// which ends its life (Cancel, a finished run, an engine error): hiding it while the
// report runs does not. Null when a report is already in progress (the user is told).
QWidget* AbreRelatorio(const LinhaRelatorio& linha, QWidget* principal);

}  // namespace modRelat
