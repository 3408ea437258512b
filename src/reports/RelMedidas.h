#pragma once
// Preparation of the measurement and demand reports: the stored registers of one
// equipment over the period turned into rows of TMP_REL_MED (powers per phase and total,
// power factors, missing and excess kVAr, line voltages, running energies split into
// peak and off-peak, the hourly power factor and, in demand mode, the mean powers of each
// integration interval). The per-row electrical values come from the chart derivation,
// so charts and reports agree.
#include <QDateTime>
#include <QString>
#include <array>
#include <functional>

class Dialogos;

namespace modRelat {

struct PedidoMedidas {
    qint32 codEquip = 0;
    bool mostraCodigo = false;  // the caller named the equipment: shown in the progress text
    QDateTime inicio, fim;
    bool demanda = false;
    bool naoLimpa = false;      // keep the rows already in the table
    bool trifasico = true;      // DET_EQUIP.FASE = 3
    bool km7600 = false;        // model KM7600C: powers and energies come from its own counters
    bool geracao = false;       // generation-capable model
    int integra = 15;           // demand integration interval, minutes
    std::array<QString, 5> pt;  // 1..4: peak windows "hh:mm:ss"
    double setP = 0.92;
    int fatorX3 = 1;
    QString vSel;               // 32 quantity flags, "1" ticked
    bool delta = false;         // connection "D" of the chosen collection
    QString titulo;             // report title, for the closing progress text
};

// The progress window as the preparation drives it. Every member may be empty.
struct ProgressoMedidas {
    std::function<void(const QString&)> texto;
    std::function<void(int)> gauge;
    std::function<void(const QString&)> legenda;
    std::function<void(bool)> cancelavel;
    // Lets pending events run (the cancel button); empty: the application's event loop.
    std::function<void()> eventos;
};

// The outage and power-return occurrence codes of the equipment's model (empty when the
// equipment or its model is not registered): the energy rule stops at them.
struct CodigosInterrupcao {
    QString falta, retorno;
};
CodigosInterrupcao CodigosDoEquipamento(qint32 codEquip);

// Writes the rows in one transaction. True when the table is ready (also for a period
// without records); false when the registers cannot be read, on cancel (told with 790;
// nothing of this run is kept) or on an error.
bool Cria_RMed(const PedidoMedidas& p, Dialogos& dialogos, const ProgressoMedidas& progresso = {});

}  // namespace modRelat
