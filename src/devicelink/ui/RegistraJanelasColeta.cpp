// The collection window as the main window's "Serviço" menu opens it.
#include "RegistroJanelas.h"
#include "frmColeta.h"

void RegistraJanelasColeta(const std::shared_ptr<ContextoLink>& link)
{
    RegistroJanelas::registra(QStringLiteral("frmColeta"), [link](QWidget* p, const QVariantMap& m) -> QWidget* {
        return new frmColeta(link, p, m.value(QStringLiteral("bAuto")).toBool());
    });
}
