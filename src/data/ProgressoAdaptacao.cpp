/*
 * Keeps one function pointer for the whole program; until defineFabrica sets it, abre gives null.
 */
#include "ProgressoAdaptacao.h"

namespace {
ProgressoAdaptacao::Fabrica g_fabrica = nullptr;
}

std::unique_ptr<ProgressoAdaptacao> ProgressoAdaptacao::abre(QWidget* dono, const QString& mensagem)
{
    return g_fabrica ? g_fabrica(dono, mensagem) : nullptr;
}

void ProgressoAdaptacao::defineFabrica(Fabrica fabrica) { g_fabrica = fabrica; }
