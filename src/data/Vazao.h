#pragma once
// Flows of the digital inputs: MOV_ED keeps the accumulated volume of each input per
// reading; the flow of a reading is its volume's rise over the reference reading / 3600
// (never below 0). The reference reading is the reading before when it lies at most 60
// minutes earlier, otherwise the last earlier reading of the equipment when it lies in
// the previous clock hour, otherwise there is none and the flows are 0.
#include <QDateTime>
#include <QSqlDatabase>
#include <QtGlobal>

// True when a reading of the equipment still lacks one of its four flows. A failure is
// reported ("modRelat, PrecisaCalcVazao") and answers false.
bool PrecisaCalcVazao(qint32 codEquip);
// Computes and stores the missing flows of the equipment's readings (only those of a
// client's recording when soComCliente): only Null flows are written, so flows stored
// before (or reported by the device) stay. All in one transaction on the main
// connection, from the first reading that lacks a flow; a failure is reported
// ("modRelat, ProcessaVazao") and writes nothing, Retry starts it again.
void ProcessaVazao(qint32 codEquip, bool soComCliente);

// The reading of the equipment just before an instant, when it lies in the previous
// clock hour of that instant (one hour boundary between them).
struct RegVolumeAnterior {
    QDateTime Data;
    double Volume[4] = {0, 0, 0, 0};
    bool Encontrado = false;  // false: no usable reading, every other field zero
};
// Throws ErroQuelmar when the query fails.
RegVolumeAnterior PegaVolumeAnterior(QSqlDatabase db, qint32 codEquip, const QDateTime& data);

// Clock boundaries between two instants of the wall clock (as DATA holds them): whole
// hours and whole minutes that begin after a and no later than b.
qint64 HorasEntre(const QDateTime& a, const QDateTime& b);
qint64 MinutosEntre(const QDateTime& a, const QDateTime& b);
