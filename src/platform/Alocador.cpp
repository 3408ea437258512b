#include "Alocador.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Alocador {

bool ajusta()
{
#if defined(__GLIBC__)
    // Setting either bound ends glibc's own adjustment of the other, so both are set.
    return mallopt(M_MMAP_THRESHOLD, int(MapeiaAPartirDe)) == 1 && mallopt(M_TRIM_THRESHOLD, int(DevolveAcimaDe)) == 1;
#else
    return false;
#endif
}

}  // namespace Alocador
