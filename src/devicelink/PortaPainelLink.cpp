#include "PortaPainelLink.h"

#include "modComm.h"

bool PortaPainelLink::conecta()
{
    FechaPorta(link());
    if (selecao().meio != QLatin1String("S"))
        return true;  // the first exchange opens the socket
    return AbrePorta(link());
}
