#include "EquipamentoEscolhido.h"

#include "Globais.h"
#include "PortaDispositivo.h"

void SelecaoParaOPrograma(const SelecaoLink& s)
{
    DefineEquipamentoDoPrograma({s.ref, s.serie, s.codigo});
    modGeral::vgVelocidade = s.velocidade;
}
