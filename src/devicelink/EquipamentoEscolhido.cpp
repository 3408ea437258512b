#include "EquipamentoEscolhido.h"

#include "Globais.h"
#include "PortaDispositivo.h"

EquipamentoEscolhido EquipamentoDoPrograma()
{
    return {modGeral::vgRefSel, modGeral::vgSerieSel, modGeral::vgCodEquip};
}

void SelecaoParaOPrograma(const SelecaoLink& s)
{
    modGeral::vgRefSel = s.ref;
    modGeral::vgSerieSel = s.serie;
    modGeral::vgCodEquip = s.codigo;
    modGeral::vgVelocidade = s.velocidade;
}
