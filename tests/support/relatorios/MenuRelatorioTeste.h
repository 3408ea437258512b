#pragma once
// The real main window over a fresh database, its report menu ready: the report windows
// registered, the settings kept in memory and in a home of the case's own, Portuguese. A
// test puts its rows in, then opens the window with AbrePrincipal() and runs the menu items.
#include "BancoTeste.h"
#include "CasaTemporaria.h"
#include "Principal.h"
#include "frmCRPreview.h"
#include "frmRelatorio.h"
#include "shell/desktop/RegistroLocal.h"
#include "RegistroMemoria.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

// The report dialog on screen (none: nullptr).
frmRelatorio* DialogoRelatorioAberto();
// The previews the main window holds, oldest first.
QList<frmCRPreview*> PreviewsAbertos(const Principal& principal);

// What the report's progress window showed during a run whose Cancel was pressed.
struct CancelamentoVisto {
    // the window as it opened: its height in pixels, its gauge, its Cancel and its lines
    bool aberta = false;
    int altura = 0;
    bool gauge = false, cancelar = false;
    QString linha1, linha2;
    // Cancel pressed, enabled and in sight with the gauge; the second line then
    bool cancelado = false;
    QString linha2AoCancelar;
    int larguraGauge = 0;  // pixels
    // after the run: the dialog on screen again, no progress window left in sight
    bool dialogoDeVolta = false;
    bool progressoVisivel = false;
};

class MenuRelatorioTeste : public TesteComBanco {
protected:
    void SetUp() override;
    void TearDown() override;
    // The test's own settings put back, once the window is closed and the language is
    // Portuguese again, before the database goes.
    virtual void Restaura() {}

    // The main window with its menus enabled, shown.
    void AbrePrincipal();
    // A statement on the test database; its failure fails the test.
    void sql(const QString& s, const QVariantList& v = {});
    // Runs the menu item; `dentro` gets the report dialog (nullptr when none came up) once it
    // is on screen, and the item's handler returns when the dialog is gone. False when
    // `dentro` never ran (a name that is no menu item fails the test).
    bool ExecutaItem(const char* item, const std::function<void(frmRelatorio*)>& dentro);
    // Runs the menu item to its report: `preenche` fills the dialog, OK is clicked, and a
    // dialog still open after it (the report refused) is cancelled. False when no dialog
    // came up.
    bool RodaRelatorio(const char* item, const std::function<void(frmRelatorio*)>& preenche);

    // Runs the menu item as RodaRelatorio does, pressing the progress window's Cancel as
    // soon as the preparation offers it; the dialog that comes back is then cancelled.
    CancelamentoVisto RodaECancela(const char* item, const std::function<void(frmRelatorio*)>& preenche);

    static frmRelatorio* Dialogo() { return DialogoRelatorioAberto(); }
    QList<frmCRPreview*> previews() const { return PreviewsAbertos(*principal); }

    // The program's settings file starts empty for each case: what an earlier case of the
    // binary saved (a report's range, the peak window) never reaches the next one.
    CasaTemporaria casa;
    RegistroMemoria registro;
    std::unique_ptr<Principal> principal;
};
