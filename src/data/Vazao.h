#pragma once
// Flows of the digital inputs: MOV_ED keeps the accumulated volume of each input per
// reading; the flow of a reading is its volume's rise over the reference reading / 3600.
#include <QtGlobal>

// True when a reading of the equipment still lacks one of its four flows.
bool PrecisaCalcVazao(qint32 codEquip);
// Computes and stores the missing flows of the equipment's readings (only those of a
// client's recording when soComCliente).
void ProcessaVazao(qint32 codEquip, bool soComCliente);
