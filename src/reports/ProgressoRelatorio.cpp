#include "ProgressoRelatorio.h"

#include "Textos.h"

#include <QCoreApplication>
#include <QLocale>
#include <algorithm>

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

ProgressoRelatorio::FimDoCalculo::~FimDoCalculo()
{
    g.mostraGauge(100);
    g.mostraTexto(TextoRes(8285) + g.titulo + QStringLiteral("..."));
    g.permiteCancelar(false);
}

void ProgressoRelatorio::terminaPreparacao(bool manterCancelar) const
{
    mostraLegenda(TextoRes(8285) + titulo + QStringLiteral("..."));
    if (!manterCancelar)
        permiteCancelar(false);
}

namespace {
qint64 ComoUtc(const QDateTime& t) { return QDateTime(t.date(), t.time(), Qt::UTC).toMSecsSinceEpoch(); }
}  // namespace

PosicaoNoPeriodo::PosicaoNoPeriodo(const QDateTime& inicio, const QDateTime& fim)
    : inicio_(ComoUtc(inicio)), duracao_(std::max<qint64>(ComoUtc(fim) - ComoUtc(inicio), 1))
{
}

int PosicaoNoPeriodo::percentual(qint64 msecs)
{
    const qint64 feito = std::clamp<qint64>(msecs - inicio_, 0, duracao_);
    ultimo_ = std::max(ultimo_, int(feito * 100 / duracao_));
    return ultimo_;
}

int PosicaoNoPeriodo::percentual(const QDateTime& instante) { return percentual(ComoUtc(instante)); }

}  // namespace modRelat
