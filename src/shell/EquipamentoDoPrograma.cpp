#include "EquipamentoDoPrograma.h"

#include "Globais.h"

EquipamentoEscolhido EquipamentoDoPrograma()
{
    return {modGeral::vgRefSel, modGeral::vgSerieSel, modGeral::vgCodEquip};
}

void DefineEquipamentoDoPrograma(const EquipamentoEscolhido& e)
{
    modGeral::vgRefSel = e.ref;
    modGeral::vgSerieSel = e.serie;
    modGeral::vgCodEquip = e.codigo;
}
