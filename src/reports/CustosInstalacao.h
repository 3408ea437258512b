#pragma once
// Installation cost preparations: every equipment of an installation priced with the
// installation's tariff (energy), and the volumes counted by the digital inputs.
#include "CustosEnergia.h"

namespace modRelat {

struct PedidoInstalacao {
    qint32 codInstala = 0;
    QString descInstala;
    QDateTime inicio, fim;
    std::array<QString, 5> pt;
    // the installation's tariffs as confirmed in the panel; none: its stored row
    std::optional<RegistroTarifa> tarifa;
    // Receives the billed quantities of every row written, the totalising row's (code 0)
    // the sums of the equipment's.
    QList<QuantidadesFaturadas>* faturadas = nullptr;
};

// One cost row per equipment from its measurements, and in the green and blue groups a
// totalising row when the installation has equipment. Its demand is the sum of the
// equipment's maxima, not a coincident demand.
// False (told) on a failure or when the cancel request of the progress came.
bool CriaRelCustoEx(const PedidoInstalacao& p, Dialogos& dialogos, const ProgressoRelatorio& progresso = {});

// Digital-input costs of one equipment: volumes per input walked row by row (a counter
// that starts again adds what it counted since), priced per unit; litros divides by 1000.
struct PedidoDigital {
    EquipamentoCusto equip;
    std::array<QString, 5> descED;  // 1..4
    QDateTime inicio, fim;
    std::array<double, 5> tarifa{};  // 1..4
    std::array<bool, 5> litros{};    // 1..4
};
// One TMP_REL_VOLUME row when the period has rows; unless acumula the work tables are
// emptied first. False (told) on a failure or when the cancel request of the progress came
// while the rows were read.
bool CriaRelCustoED(const PedidoDigital& p, bool acumula, Dialogos& dialogos, const ProgressoRelatorio& progresso = {});
// Every equipment of the installation, then a totalising row when any has rows. The
// tariffs stay in memory: no stored tariff row changes.
bool Cria_RCustoEDInst(qint32 codInstala, const QDateTime& inicio, const QDateTime& fim,
                       const std::array<double, 5>& tarifa, const std::array<bool, 5>& litros, Dialogos& dialogos,
                       const ProgressoRelatorio& progresso = {});

}  // namespace modRelat
