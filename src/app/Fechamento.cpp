#include "Fechamento.h"

DecisaoFechamento DecideFechamento(bool desabilitada, CausaFechamento causa, int janelasCarregadas,
                                   const std::function<bool()>& confirma)
{
    if (desabilitada)
        return {};
    switch (causa) {
    case CausaFechamento::Codigo:
        return {true, false};
    case CausaFechamento::Usuario:
        if (janelasCarregadas <= 1)
            return {true, false};
        if (confirma && confirma())
            return {true, true};
        return {};
    case CausaFechamento::Outra:
        return {true, true};
    }
    return {};
}
