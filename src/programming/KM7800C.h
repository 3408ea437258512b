#pragma once
// The KM7800C controller's programme: its fixed register map, read in its own order into
// the form's values and sent back in its own order. The Tag rule of the other models is
// never used for it.
//
// Fields in ValoresForma: the lists "cbTipoCh(4)" … "cbTipoCh(11)" and "cbModelo(0)" …
// "cbModelo(31)"; the checks "ckControle", "ckSSL" and "ckTFase" (one bit per phase: bit 0
// phase 1, bit 1 phase 2, bit 2 phase 3); spinners Upd1 with their TxBox texts; the six
// cloud texts TxBox(87), (88), (89), (90), (95) and (96).
//
// A read counts only with exactly the bytes asked, a write only with its OK; a failed
// step ends the transfer with the failure shown and the result not concluded, so the
// caller stores nothing. The password run (1332 to 1395) always travels as sensitive.
#include "FormaModelo.h"
#include "MapaRegistros.h"

namespace Programacao {

// Control types of cbTipoCh(7).
enum TipoControleKM7800C { kDesligado = 0, kGridzero = 1, kPotenciaLimitada = 2, kGridzeroDinamico = 3 };

// Inverter models of cbModelo, by the byte the device keeps.
const QStringList& ModelosInversor();

ResultadoTransferencia LeProgramaKM7800C(PortaDispositivo& c, ValoresForma& v);
// The pages and fields that follow the server protocol (cbTipoCh(4)) and the control type
// (cbTipoCh(7)) of values a read or a copy filled, as choosing them in their lists does.
void AplicaListasKM7800C(const ValoresForma& v, EstadoForma& f);
ResultadoTransferencia EnviaProgramaKM7800C(PortaDispositivo& c, const ValoresForma& v);

}  // namespace Programacao
