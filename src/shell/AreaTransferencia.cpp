#include "AreaTransferencia.h"

namespace {
void (*g_copia)(const QString&) = nullptr;
}

void CopiaParaAreaTransferencia(const QString& texto)
{
    if (g_copia) g_copia(texto);
}

void DefineAreaTransferencia(void (*copia)(const QString& texto)) { g_copia = copia; }
