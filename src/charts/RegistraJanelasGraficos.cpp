// The measurement chart screens as the main window's "Gráfico" menu opens them.
#include "RegistroJanelas.h"
#include "frmGrafMed.h"
#include "frmGrafSPMed1.h"

void RegistraJanelasGraficos()
{
    RegistroJanelas::registra(QStringLiteral("frmGrafMed"),
                              [](QWidget* p, const QVariantMap&) -> QWidget* { return new frmGrafMed(p); });
    RegistroJanelas::registra(QStringLiteral("frmGrafSPMed1"),
                              [](QWidget* p, const QVariantMap&) -> QWidget* { return new frmGrafSPMed1(p); });
}
