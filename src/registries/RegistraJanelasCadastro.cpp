// The registry windows as the main window's "Cadastro" menu opens them.
#include "Principal.h"
#include "RegistroJanelas.h"
#include "frmCadInstala.h"
#include "frmCliente.h"
#include "frmEquip.h"
#include "frmFxTensao.h"
#include "frmTabEve.h"

void RegistraJanelasCadastro()
{
    // The equipment window follows the main window's tray state (automatic collection).
    frmEquip::defineTray([] {
        auto* p = dynamic_cast<Principal*>(JanelaPrincipal::atual());
        return p && p->vgTray;
    });
    RegistroJanelas::registra(QStringLiteral("frmCliente"),
                              [](QWidget* p, const QVariantMap&) -> QWidget* { return new frmCliente(p); });
    RegistroJanelas::registra(QStringLiteral("frmTabEve"),
                              [](QWidget* p, const QVariantMap&) -> QWidget* { return new frmTabEve(p); });
    RegistroJanelas::registra(QStringLiteral("frmFxTensao"),
                              [](QWidget* p, const QVariantMap&) -> QWidget* { return new frmFxTensao(p); });
    RegistroJanelas::registra(QStringLiteral("frmEquip"),
                              [](QWidget* p, const QVariantMap&) -> QWidget* { return new frmEquip(p); });
    RegistroJanelas::registra(QStringLiteral("frmCadInstala"),
                              [](QWidget* p, const QVariantMap&) -> QWidget* { return new frmCadInstala(p); });
}
