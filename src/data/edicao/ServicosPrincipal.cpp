#include "data/edicao/ServicosPrincipal.h"

#include "data/edicao/JanelaPrincipal.h"

ServicosPrincipal* ServicosDaPrincipal()
{
    JanelaPrincipal* j = JanelaPrincipal::atual();
    return j ? j->comoServicos() : nullptr;
}
