#include "Fechamento.h"

DecisaoFechamento DecideFechamento(bool desabilitada, CausaFechamento causa, int janelasCarregadas,
                                   const std::function<bool()>& confirma)
{
    if (desabilitada)
        return {};
    switch (causa) {
    case CausaFechamento::Codigo:
        return {true, false};
    case CausaFechamento::Usuario:
        if (janelasCarregadas <= 1)
            return {true, false};
        if (confirma && confirma())
            return {true, true};
        return {};
    case CausaFechamento::Outra:
        return {true, true};
    }
    return {};
}

PassoEncerramento DecidePassoEncerramento(const EstadoEncerramento& e)
{
    if (e.descarregada)
        return e.lacoPrincipal ? PassoEncerramento::Sai
               : e.prazoFinal  ? PassoEncerramento::ForcaFim
                               : PassoEncerramento::Aguarda;
    // Something that never returns to the main loop does not keep the program alive.
    if (e.prazoFinal)
        return PassoEncerramento::ForcaFim;
    // Closing under a modal dialog would pull the database from under the code that
    // opened the dialog; it goes first, and its caller sees a cancel.
    if (e.modalAberto)
        return PassoEncerramento::DispensaModal;
    // Start-up ends either with the window shown or with the program's end.
    if (!e.janelaPronta || !e.lacoPrincipal)
        return PassoEncerramento::Aguarda;
    // Each window first closes by itself: a collection stops at its next step, a
    // pending edit is let go. One that has not gone in time is destroyed by the closing.
    if (e.outrasJanelas > 0 && !e.prazoJanelas)
        return PassoEncerramento::FechaJanelas;
    if (e.janelaHabilitada || e.prazoEsgotado)
        return PassoEncerramento::Fecha;
    return PassoEncerramento::Aguarda;
}
