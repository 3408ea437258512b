#include "ProgressoRelatorio.h"

#include <QCoreApplication>

namespace modRelat {

void ProgressoRelatorio::deixaEventos() const
{
    if (eventos)
        eventos();
    else
        QCoreApplication::processEvents();
}

ProgressoRelatorio SoCancelamento(const ProgressoRelatorio& p)
{
    ProgressoRelatorio s;
    s.eventos = p.eventos;
    s.cancelado = p.cancelado;
    return s;
}

}  // namespace modRelat
