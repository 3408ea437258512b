#include "ProgressoRelatorio.h"

#include "Textos.h"

#include <QCoreApplication>
#include <QLocale>

namespace modRelat {

void ProgressoRelatorio::deixaEventos() const
{
    if (eventos)
        eventos();
    else
        QCoreApplication::processEvents();
}

void ProgressoRelatorio::mostraLidos(qint64 n) const
{
    if (legenda)
        legenda(QLocale().toString(n) + TextoRes(681));
}

void ProgressoRelatorio::iniciaCalculo() const
{
    mostraTexto(TextoRes(8255));
    mostraGauge(0);
    permiteCancelar(true);
}

void ProgressoRelatorio::terminaPreparacao(bool manterCancelar) const
{
    mostraLegenda(TextoRes(8285) + titulo + QStringLiteral("..."));
    if (!manterCancelar)
        permiteCancelar(false);
}

ProgressoRelatorio SoCancelamento(const ProgressoRelatorio& p)
{
    ProgressoRelatorio s;
    s.eventos = p.eventos;
    s.cancelado = p.cancelado;
    return s;
}

}  // namespace modRelat
