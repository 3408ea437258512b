#include "Espera.h"

#include "Transporte.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace {
constexpr int kSondagemPadraoMs = 10;

// Sleeps this long and not the kernel's timer slack more (50 µs unless set): the pause of a
// millisecond after each frame sent would otherwise grow by a twentieth.
void dormeExato(std::chrono::nanoseconds duracao)
{
#ifdef __linux__
    const int antes = prctl(PR_GET_TIMERSLACK);
    prctl(PR_SET_TIMERSLACK, 1UL);
    std::this_thread::sleep_for(duracao);
    if (antes > 0)
        prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(antes));
#else
    std::this_thread::sleep_for(duracao);
#endif
}
} // namespace

qint64 MonotonicoMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Bombeia()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

FimEspera Espera(std::chrono::milliseconds limite, const std::function<bool()>& pronto,
                 const std::function<bool()>& parado, Transporte* fonte, std::chrono::milliseconds intervalo)
{
    const qint64 limiteMs = limite.count();
    const qint64 intervaloMs = intervalo.count();
    QElapsedTimer relogio;  // waits run on the monotonic clock, never the wall clock
    relogio.start();
    auto avalia = [&]() -> std::optional<FimEspera> {
        if (parado && parado())
            return FimEspera::Abortado;
        if (pronto && pronto())
            return FimEspera::Pronto;
        if (relogio.nsecsElapsed() >= qint64(limiteMs) * 1000000)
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
    // A poll never runs back to back: a carrier that fails at once (a bridge unplugged or
    // closed) would otherwise keep a core busy for the whole wait.
    QTimer sondagem;
    sondagem.setInterval(intervaloMs > 0 ? int(intervaloMs) : kSondagemPadraoMs);
    QObject::connect(&sondagem, &QTimer::timeout, &laco, verifica);
    QTimer prazo;
    prazo.setSingleShot(true);
    prazo.setTimerType(Qt::PreciseTimer);
    QObject::connect(&prazo, &QTimer::timeout, &laco, [&] {
        verifica();
        // A timer may fire a little early: wait out the rest, not a whole poll.
        if (laco.isRunning()) {
            const qint64 resta = qint64(limiteMs) * 1000000 - relogio.nsecsElapsed();
            if (resta > 0)
                prazo.start(int((resta + 999999) / 1000000));
        }
    });
    QMetaObject::Connection c;
    if (fonte && fonte->sinalizaChegada())
        c = QObject::connect(fonte, &Transporte::chegou, &laco, verifica, Qt::QueuedConnection);
    sondagem.start();
    prazo.start(std::max<qint64>(0, limiteMs - relogio.elapsed()));
    laco.exec();
    QObject::disconnect(c);
    return fim;
}

void Pausa(std::chrono::milliseconds duracao, const std::function<bool()>& parado)
{
    const qint64 ms = duracao.count();
    if (ms <= 0)
        return;
    QElapsedTimer relogio;
    relogio.start();
    // The event loop runs for all but the last millisecond, which is slept exactly: the
    // loop's timers wake late by a fraction of a millisecond, on every pause.
    if (ms >= 2 && Espera(std::chrono::milliseconds(ms - 1), {}, parado) == FimEspera::Abortado)
        return;
    const qint64 resta = qint64(ms) * 1000000 - relogio.nsecsElapsed();
    if (resta > 0)
        dormeExato(std::chrono::nanoseconds(resta));
}
