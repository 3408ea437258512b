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

void RegistraJanelasGraficos()
{
    RegistroJanelas::registra(QStringLiteral("frmGrafMed"),
                              [](QWidget* p, const QVariantMap&) -> QWidget* { return new frmGrafMed(p); });
    RegistroJanelas::registra(QStringLiteral("frmGrafSPMed1"),
                              [](QWidget* p, const QVariantMap&) -> QWidget* { return new frmGrafSPMed1(p); });
    RegistroJanelas::registra(QStringLiteral("frmGrafDem"),
                              [](QWidget* p, const QVariantMap&) -> QWidget* { return new frmGrafDem(p); });
    RegistroJanelas::registra(QStringLiteral("frmGrafSim"),
                              [](QWidget* p, const QVariantMap&) -> QWidget* { return new frmGrafSim(p); });
    RegistroJanelas::registra(QStringLiteral("frmGrafCH"),
                              [](QWidget* p, const QVariantMap&) -> QWidget* { return new frmGrafCH(p); });
    RegistroJanelas::registra(QStringLiteral("frmGrafConsCol"),
                              [](QWidget* p, const QVariantMap&) -> QWidget* { return new frmGrafConsCol(p); });
    RegistroJanelas::registra(QStringLiteral("frmGrafED"),
                              [](QWidget* p, const QVariantMap&) -> QWidget* { return new frmGrafED(p); });
    RegistroJanelas::registra(QStringLiteral("frmGrafCH2"),
                              [](QWidget* p, const QVariantMap&) -> QWidget* { return new frmGrafCH2(p); });
}
