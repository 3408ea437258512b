// The registry windows as the main window's "Cadastro" menu opens them.
#include "Principal.h"
#include "RegistroJanelas.h"
#include "frmCadInstala.h"
#include "frmCliente.h"
#include "frmEquip.h"
#include "frmFxTensao.h"
#include "frmSelEquip.h"
#include "frmSelEquip2.h"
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
    // The modal dialogs that hand back pOk: the opener's inputs arrive as members.
    RegistroJanelas::registra(QStringLiteral("frmSelEquip"),
                              [](QWidget* p, const QVariantMap&) -> QWidget* { return new frmSelEquip(p); });
    RegistroJanelas::registra(QStringLiteral("frmSelEquip2"), [](QWidget* p, const QVariantMap& m) -> QWidget* {
        auto* d = new frmSelEquip2(p);
        d->vgInstala = m.value(QStringLiteral("vgInstala")).toInt();
        d->vgPonta = m.value(QStringLiteral("vgPonta")).toBool();
        d->vgDemTotal = m.value(QStringLiteral("vgDemTotal")).toInt();
        d->vgDemTotalFp = m.value(QStringLiteral("vgDemTotalFp")).toInt();
        return d;
    });
}
