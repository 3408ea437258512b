#include "RegistroJanelas.h"
#include "TabelaRelatorios.h"
#include "modRelat.h"

// One window per report of the table, opened by the menu by its name.
void RegistraJanelasRelatorios()
{
    for (const modRelat::LinhaRelatorio& l : modRelat::TabelaRelatorios())
        RegistroJanelas::registra(modRelat::NomeJanelaRelatorio(l.codigo),
                                  [&l](QWidget* principal, const QVariantMap&) { return modRelat::AbreRelatorio(l, principal); });
}
