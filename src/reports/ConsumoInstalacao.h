#pragma once
// The consolidated installation report's data: every equipment of an installation
// prepared into TMP_REL_MED, then summed hour by hour into TMP_REL_INSTALA.
#include "RelMedidas.h"

#include <QDateTime>
#include <QString>

class Dialogos;

namespace modRelat {

struct PedidoConsumoInstalacao {
    qint32 codInstala = 0;
    QString descInstala;
    QDateTime inicio, fim;  // the period's first and last instants
    // options every equipment's measurement preparation shares (peak windows, set point,
    // title); the per-equipment ones (model, phases, code) are taken from its row
    PedidoMedidas base;
};

// Text of the INSTALACAO formula: "description (n dias)", n counting both end days;
// " dia" when n is 1 or less.
QString TextoInstalacao(const QString& desc, const QDate& inicio, const QDate& fim);

// One ordered read per equipment. The first record of an hour (whatever its minute)
// stands for the equipment in that hour; an hour without a record of an equipment keeps
// its last known energy; the running active energy never decreases. False when an
// equipment's preparation failed or was cancelled, on cancel here (told with 790) or on
// an error; the exit progress steps run on every way out.
bool CriaRLocalCons(const PedidoConsumoInstalacao& p, Dialogos& dialogos, const ProgressoRelatorio& progresso = {});

}  // namespace modRelat
