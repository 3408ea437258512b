#include "CorteDecimal.h"

#include <QString>
#include <QtGlobal>
#include <cmath>

namespace {

constexpr double kPotencias[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
constexpr qint64 kPassos[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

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
    // Below 2^51 the sum's whole part and its fraction are exact, so are the whole
    // number's quotient and remainder by the step: the remainder plus the fraction is
    // z mod passo exactly, and the quotient is the step z lies in.
    const qint64 passo = kPassos[arredonda - mantidas];
    const double z = y + 0.5;
    const qint64 parteInteira = qint64(z);
    const qint64 quociente = parteInteira / passo;
    const double resto = double(parteInteira - quociente * passo) + (z - double(parteInteira));
    const double folga = z * 4e-16 + 1e-300;
    if (resto < folga || double(passo) - resto < folga)
        return PeloTexto(v, arredonda, mantidas);
    const double r = double(quociente) / kPotencias[mantidas];
    // a negative value keeps its sign even when cut to zero ("-0.00"); zero itself,
    // negative or not, is written "0.00000"
    return v < 0 ? -r : r;
}
