/*
 * Both panels take today's date from the Relogio and share AtualizaDia(), which updates the
 * caller's DiaEquip in place. Nothing is stored here, so the caller must act on gravaPrimeira.
 */
#include "PainelDia.h"

#include "Relogio.h"

#include <algorithm>

namespace OnLine {

DiaEquip DiaEquip::DoBanco(const QVariant& data, const std::array<QVariant, 4>& primeiras)
{
    DiaEquip d;
    d.dataEntrada = data.isNull() ? QDate(2001, 1, 1) : data.toDate();
    // A date that is present but cannot be converted gets the same fallback as Null.
    if (!d.dataEntrada.isValid())
        d.dataEntrada = QDate(2001, 1, 1);
    for (std::size_t i = 0; i < 4; ++i) {
        bool ok = false;
        const double v = primeiras[i].isNull() ? 0 : primeiras[i].toDouble(&ok);
        // ok stays false for Null and for text that is not a number, leaving the channel without a
        // first reading.
        if (ok)
            d.primeira[i] = v;
    }
    return d;
}

ResultadoDia AtualizaDia(DiaEquip& dia, const QDate& hoje, const Leituras4& leituras)
{
    ResultadoDia r;
    // Any different date resets the channels, including an earlier one after the clock is set
    // back.
    if (dia.dataEntrada != hoje) {
        dia.dataEntrada = hoje;
        dia.primeira = {};
        r.gravaPrimeira = true;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        if (!leituras[i])
            continue;
        // Must precede the subtraction, which dereferences the first reading. With first 100, a
        // reading of 130 gives 30 and one of 90 gives 0.
        if (!dia.primeira[i]) {
            dia.primeira[i] = leituras[i];
            r.gravaPrimeira = true;
        }
        r.consumoDia[i] = std::max(*leituras[i] - *dia.primeira[i], 0.0);
    }
    return r;
}

ResultadoDia AtualizaConsumoDia(DiaEquip& dia, const Relogio& relogio, const Leituras4& leituras)
{
    return AtualizaDia(dia, relogio.hoje(), leituras);
}

ResultadoDia AtualizaMedidaDia(DiaEquip& dia, const Relogio& relogio, const Leituras4& volumes)
{
    return AtualizaDia(dia, relogio.hoje(), volumes);
}

bool AlarmeDia(double valorDia, double limite)
{
    return limite > 0 && valorDia >= limite;
}

bool ForaDaFaixa(double leitura, double minimo, double maximo)
{
    return leitura < minimo || leitura > maximo;
}

} // namespace OnLine
