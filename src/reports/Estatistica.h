#pragma once
// The statistics report's data: for one equipment and period, the smallest, largest and
// mean value of each ticked quantity, how many records hold each extreme and when it
// first occurred, and the load and demand factors, written into TMP_REL_ESTAT.
#include "RelMedidas.h"

#include <QDateTime>
#include <QString>
#include <array>

class Dialogos;

namespace modRelat {

struct PedidoEstatistica {
    qint32 codEquip = 0;
    QString ref;                     // model code; KM7600C takes its own counters
    QDateTime inicio, fim;           // both ends included
    QString vEstat;                  // "1" at position k: statistics item k ticked
    QString vFases;                  // R, S, T, total
    int initCH = 3;                  // first harmonic order
    std::array<QString, 19> desc;    // 1..18: item names in the current language
    QString potInstalada;            // the installed-power text offered; receives the answer
    // options of the measurement preparations (peak windows, set point, title...)
    PedidoMedidas base;
};

// Installed power typed by the operator: "12,5" and "12.5" are both twelve and a half,
// whatever the desktop's separator; a text that is no number gives 0.
double LePotenciaInstalada(const QString& texto);

// A value as the table keeps it: rounded to five decimals, then cut to three.
double ValorEstat(double v);

// Text of the FASES formula: the model's phase count; empty when the model is unknown.
QString FasesDoModelo(const QString& ref);

// True when every ticked statistic has been written. False on cancel (told with 790 at
// the checkpoints; the rows already written stay), when a measurement preparation failed,
// or on an error. The exit progress steps run on every way out.
bool Cria_REstat(PedidoEstatistica& p, Dialogos& dialogos, const ProgressoRelatorio& progresso = {});

}  // namespace modRelat
