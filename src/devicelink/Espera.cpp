#include "modComm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

void Bombeia()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

FimEspera EsperaLink(int limiteMs, const std::function<bool()>& pronto, Transporte* fonte, int intervaloMs)
{
    ContextoLink& L = Link();
    QElapsedTimer relogio;  // waits run on the monotonic clock, never the wall clock
    relogio.start();
    auto avalia = [&]() -> std::optional<FimEspera> {
        if (L.abortado())
            return FimEspera::Abortado;
        if (pronto && pronto())
            return FimEspera::Pronto;
        if (relogio.elapsed() >= limiteMs)
            return FimEspera::Tempo;
        return std::nullopt;
    };
    if (auto f = avalia())
        return *f;

    QEventLoop laco;
    FimEspera fim = FimEspera::Tempo;
    auto verifica = [&] {
        if (auto f = avalia()) {
            fim = *f;
            laco.quit();
        }
    };
    // A poll also catches the stop request set by a click; input wakes the wait at once.
    QTimer sondagem;
    sondagem.setInterval(std::max(intervaloMs, 0));
    QObject::connect(&sondagem, &QTimer::timeout, &laco, verifica);
    QTimer prazo;
    prazo.setSingleShot(true);
    prazo.setTimerType(Qt::PreciseTimer);
    QObject::connect(&prazo, &QTimer::timeout, &laco, verifica);
    QMetaObject::Connection c;
    if (fonte && fonte->sinalizaChegada())
        c = QObject::connect(fonte, &Transporte::chegou, &laco, verifica, Qt::QueuedConnection);
    sondagem.start();
    prazo.start(std::max<qint64>(0, limiteMs - relogio.elapsed()));
    laco.exec();
    QObject::disconnect(c);
    return fim;
}

void PausaLink(int ms)
{
    if (ms <= 0)
        return;
    EsperaLink(ms, {}, nullptr, 10);
}
