#pragma once
// A device as the laboratory calibrator sees it: measurements in input registers 1 to 25,
// probe scale in holding register 2, power ratio in 17, serial in 9005, and the bank and
// alarm coils 1010 to 1046 (written through function 5, kept in the device's coils).
#include "DispositivoSimulado.h"

#include <array>

namespace calibrador {

// Voltage, current and power-factor words per phase (R, S, T) and kW per phase.
inline void DefineMedicoes(DispositivoSimulado& d, quint16 tensao, quint16 corrente, quint16 fp, quint16 kw = 0)
{
    for (int f = 0; f < 3; ++f) {
        d.input[1 + f] = tensao;
        d.input[4 + f] = corrente;
        d.input[7 + f] = fp;
        d.input[11 + f] = kw;
        d.input[16 + f] = 0;
        d.input[21 + f] = kw;
    }
    for (int r : {10, 14, 15, 19, 20, 24, 25})
        d.input[r] = 0;
}

inline void Define(DispositivoSimulado& d, const QString& modelo, const QString& serie)
{
    d.modelo = modelo;
    d.serie = serie;
    d.holding[1] = 0;
    d.holding[2] = 500;
    d.holding[17] = 1;
    d.holding[9005] = quint16(serie.toInt());
    for (int c = 1010; c <= 1046; ++c)
        d.coils[c] = false;
    DefineMedicoes(d, 14080, 800, 870);
}

}  // namespace calibrador
