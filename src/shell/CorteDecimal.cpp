#include "CorteDecimal.h"

#include <QString>
#include <cmath>

namespace {

constexpr double kPotencias[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// The text form: the number written with `arredonda` decimals ("." whatever the
// region), the extra digits dropped, read back.
double PeloTexto(double v, int arredonda, int mantidas)
{
    return QString::number(v, 'f', arredonda).chopped(arredonda - mantidas).toDouble();
}

}  // namespace

double ArredondaECorta(double v, int arredonda, int mantidas)
{
    const double a = std::fabs(v);
    const double y = a * kPotencias[arredonda];
    // Beyond 2^51 (or not a number) the integer steps below are not exact.
    if (!(y < 2.0e15))
        return PeloTexto(v, arredonda, mantidas);
    // The result steps where y + 0.5 crosses a multiple of `passo`. The product and the
    // sum are each off by at most half a unit in their last place: near a step the
    // exact decimal value decides.
    const double passo = kPotencias[arredonda - mantidas];
    const double z = y + 0.5;
    const double resto = std::fmod(z, passo);
    const double folga = z * 4e-16 + 1e-300;
    if (resto < folga || passo - resto < folga)
        return PeloTexto(v, arredonda, mantidas);
    const double inteiro = std::floor(z / passo);
    const double r = inteiro / kPotencias[mantidas];
    // a negative value keeps its sign even when cut to zero ("-0.00"); zero itself,
    // negative or not, is written "0.00000"
    return v < 0 ? -r : r;
}
