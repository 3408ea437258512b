// The link's support windows as the "Serviço" menu opens them.
#include "RegistroJanelas.h"
#include "frmGateway.h"
#include "frmInstRa.h"
#include "frmIntMlog.h"
#include "frmManut.h"
#include "frmQlGateway.h"

// Each factory captures the shared_ptr by value, so a stored lambda keeps the link's context
// alive, and the window it builds gets its own share. The QVariantMap argument is left unnamed
// because these windows take nothing but the link and a parent. The frmGateway and frmInstRa keys
// repeat the object names those windows set for themselves.
void RegistraJanelasServico(const std::shared_ptr<ContextoLink>& link)
{
    RegistroJanelas::registra(QStringLiteral("frmIntMlog"),
                              [link](QWidget* p, const QVariantMap&) -> QWidget* { return new frmIntMlog(link, p); });
    RegistroJanelas::registra(QStringLiteral("frmManut"),
                              [link](QWidget* p, const QVariantMap&) -> QWidget* { return new frmManut(link, p); });
    RegistroJanelas::registra(QStringLiteral("frmGateway"),
                              [link](QWidget* p, const QVariantMap&) -> QWidget* { return new frmGateway(link, p); });
    RegistroJanelas::registra(QStringLiteral("frmQlGateway"),
                              [link](QWidget* p, const QVariantMap&) -> QWidget* { return new frmQlGateway(link, p); });
    RegistroJanelas::registra(QStringLiteral("frmInstRa"),
                              [link](QWidget* p, const QVariantMap&) -> QWidget* { return new frmInstRa(link, p); });
}
