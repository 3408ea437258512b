#pragma once
// Choosing a client by name through the registries' record-selection dialog, opened
// by name through the window registry, for windows of other subsystems.
#include <QString>
#include <QVariant>
#include <optional>

class QWidget;

// Shows the clients ordered by name with the current one (atual) selected, "none"
// offered and "all" not. novoRegistro is the dialog's new-record call-back: a
// std::function<QString()> giving the new code, or the name "NovoCliente" for the
// client window's own (see the "ProcRec" member of frmSelReg2's registration).
// Returns the chosen code (empty for "none"), or nothing when the user gave up or the
// dialog is not there.
std::optional<QString> EscolheClientePorNome(QWidget* pai, const QString& atual, const QVariant& novoRegistro);
