#include "RegistroJanelas.h"
#include "PreparacoesCustos.h"
#include "PreparacoesMedidas.h"
#include "PreparacoesQualidade.h"
#include "PreparacoesEstatistica.h"
#include "modRelat.h"

void RegistraJanelasRelatorios()
{
    RegistroJanelas::defineAbreRelatorio(&modRelat::AbreRelatorio);
    modRelat::RegistraPreparacoesCustos();
    modRelat::RegistraPreparacoesMedidas();
    modRelat::RegistraPreparacoesQualidade();
    modRelat::RegistraPreparacoesEstatistica();
}
