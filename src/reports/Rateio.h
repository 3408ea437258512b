#pragma once
// Apportionment of a main meter among the other meters of its installation: each meter's
// consumption and charge from its counters, related meters folded into the meter they
// report to, affiliated meters taken out of theirs, and the part of the main meter's
// consumption that no meter explains shared equally.
#include "CustosEnergia.h"

namespace modRelat {

struct PedidoRateio {
    EquipamentoCusto principal;
    qint32 codInstala = 0;
    QDateTime inicio, fim;
    std::array<QString, 5> pt;
    RegistroTarifa tarifa;  // the main meter's, as confirmed in the panel
};

// Fills TMP_REL_CONSUMO and TMP_CONSUMO_EQUIPS. The sub-meters are priced in group B
// with the main meter's consumption tariff, in memory: no stored tariff row changes.
// False (told) on a failure or when the cancel request of the progress came.
bool Cria_Rateio(const PedidoRateio& p, Dialogos& dialogos, const ProgressoRelatorio& progresso = {});

}  // namespace modRelat
