// The link's support windows as the "Serviço" menu opens them.
#include "RegistroJanelas.h"
#include "frmGateway.h"
#include "frmInstRa.h"
#include "frmIntMlog.h"
#include "frmManut.h"
#include "frmQlGateway.h"

void RegistraJanelasServico()
{
    RegistroJanelas::registra(QStringLiteral("frmIntMlog"),
                              [](QWidget* p, const QVariantMap&) -> QWidget* { return new frmIntMlog(p); });
    RegistroJanelas::registra(QStringLiteral("frmManut"),
                              [](QWidget* p, const QVariantMap&) -> QWidget* { return new frmManut(p); });
    RegistroJanelas::registra(QStringLiteral("frmGateway"),
                              [](QWidget* p, const QVariantMap&) -> QWidget* { return new frmGateway(p); });
    RegistroJanelas::registra(QStringLiteral("frmQlGateway"),
                              [](QWidget* p, const QVariantMap&) -> QWidget* { return new frmQlGateway(p); });
    RegistroJanelas::registra(QStringLiteral("frmInstRa"),
                              [](QWidget* p, const QVariantMap&) -> QWidget* { return new frmInstRa(p); });
}
