// The archive and restore wizards and the old-database import of the main window's
// "Arquivo" menu.
#include "RegistroJanelas.h"
#include "frmArqWiz.h"
#include "frmImpMDB.h"
#include "frmResWiz.h"

void RegistraJanelasArquivo()
{
    RegistroJanelas::registra(QStringLiteral("frmArqWiz"),
                              [](QWidget* p, const QVariantMap&) -> QWidget* { return new frmArqWiz(p); });
    RegistroJanelas::registra(QStringLiteral("frmResWiz"),
                              [](QWidget* p, const QVariantMap&) -> QWidget* { return new frmResWiz(p); });
    RegistroJanelas::registra(QStringLiteral("frmImpMDB"),
                              [](QWidget* p, const QVariantMap&) -> QWidget* { return new frmImpMDB(p); });
}
