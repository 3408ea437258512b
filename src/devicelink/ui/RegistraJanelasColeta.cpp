// The collection window as the main window's "Serviço" menu opens it.
#include "RegistroJanelas.h"
#include "frmColeta.h"

void RegistraJanelasColeta()
{
    RegistroJanelas::registra(QStringLiteral("frmColeta"), [](QWidget* p, const QVariantMap& m) -> QWidget* {
        auto* w = new frmColeta(p);
        w->bAuto = m.value(QStringLiteral("bAuto")).toBool();
        return w;
    });
}
