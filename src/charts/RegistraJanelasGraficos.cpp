// The chart screens as the main window's "Gráfico" menu opens them.
#include "RegistroJanelas.h"
#include "frmGrafCH.h"
#include "frmGrafCH2.h"
#include "frmGrafConsCol.h"
#include "frmGrafDem.h"
#include "frmGrafED.h"
#include "frmGrafMed.h"
#include "frmGrafSPMed1.h"
#include "frmGrafSim.h"

// Ties each chart screen's class to a text key spelt like the class name. A new chart screen needs
// its own line here and its header included above; a key must stay the same as the one used to ask
// for that screen.
void RegistraJanelasGraficos()
{
    RegistroJanelas::registra<frmGrafMed>(QStringLiteral("frmGrafMed"));
    RegistroJanelas::registra<frmGrafSPMed1>(QStringLiteral("frmGrafSPMed1"));
    RegistroJanelas::registra<frmGrafDem>(QStringLiteral("frmGrafDem"));
    RegistroJanelas::registra<frmGrafSim>(QStringLiteral("frmGrafSim"));
    RegistroJanelas::registra<frmGrafCH>(QStringLiteral("frmGrafCH"));
    RegistroJanelas::registra<frmGrafConsCol>(QStringLiteral("frmGrafConsCol"));
    RegistroJanelas::registra<frmGrafED>(QStringLiteral("frmGrafED"));
    RegistroJanelas::registra<frmGrafCH2>(QStringLiteral("frmGrafCH2"));
}
