#include "RegistroJanelas.h"
#include "modRelat.h"

void RegistraJanelasRelatorios()
{
    RegistroJanelas::defineAbreRelatorio(&modRelat::AbreRelatorio);
}
