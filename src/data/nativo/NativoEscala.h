#pragma once
// A scaled number's value as the Qt driver makes it: the whole number times the (inexact)
// negative power of ten, not the exact quotient, so reports and charts keep their values.
#include <QtGlobal>
#include <cmath>

namespace nativo {

// The factor of a column of `decimais` decimals (the engine's scale, negated).
inline double FatorEscala(int decimais)
{
    static constexpr double fracoes[] = {1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,  1e-8,  1e-9,
                                         1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15, 1e-16, 1e-17, 1e-18};
    if (decimais <= 0)
        return 1.0;
    return decimais <= 18 ? fracoes[decimais] : std::pow(10.0, -decimais);
}

// The stored whole number x of such a column as a number (Leitura::real's value).
inline double RealEscalado(qint64 x, int decimais) { return decimais <= 0 ? double(x) : double(x) * FatorEscala(decimais); }

}  // namespace nativo
