#include "RegistroJanelas.h"
#include "PreparacoesCustos.h"
#include "PreparacoesEstatistica.h"
#include "modRelat.h"

void RegistraJanelasRelatorios()
{
    RegistroJanelas::defineAbreRelatorio(&modRelat::AbreRelatorio);
    modRelat::RegistraPreparacoesCustos();
    modRelat::RegistraPreparacoesEstatistica();
}
