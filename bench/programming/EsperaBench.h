#pragma once
// What the programming and calibration benchmarks share: paced waits that keep the event
// loop running, and the time a window takes to close after its close button.
#include "BancoBench.h"

#include <QAbstractButton>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>

// Runs the event loop until pronto() holds; false when limiteMs passed first.
inline bool EsperaAte(const std::function<bool()>& pronto, int limiteMs)
{
    QElapsedTimer t;
    t.start();
    while (!pronto()) {
        if (t.elapsed() >= limiteMs)
            return false;
        QEventLoop laco;
        QTimer::singleShot(5, &laco, &QEventLoop::quit);
        laco.exec();
    }
    return true;
}

// Clicks fechar the moment quando() holds, checked every 2 ms from the event loop, so
// also while the window's own tick pumps events in the middle of an exchange. The result
// is the time from the click to the window's finished signal: -1 when it had not closed
// limiteMs after the click, -2 when quando() never held within esperaMs.
inline double FechaQuandoMs(QDialog& janela, QAbstractButton* fechar, const std::function<bool()>& quando,
                            int limiteMs, int esperaMs = 120000)
{
    QElapsedTimer desde;
    bool clicou = false;
    double fechou = -1;
    const QMetaObject::Connection c = QObject::connect(&janela, &QDialog::finished, [&] {
        if (clicou && fechou < 0)
            fechou = Ms(desde);
    });
    QTimer vigia;
    vigia.setTimerType(Qt::PreciseTimer);
    vigia.setInterval(2);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        if (clicou || !quando())
            return;
        clicou = true;
        vigia.stop();
        desde.start();
        fechar->click();
    });
    vigia.start();
    EsperaAte([&] { return clicou; }, esperaMs);
    if (clicou)
        EsperaAte([&] { return fechou >= 0; }, limiteMs - int(desde.elapsed()));
    vigia.stop();
    QObject::disconnect(c);
    return !clicou ? -2 : fechou;
}

// "closed in 12.3 ms", "NOT closed 5000 ms after the click" or why there was no click.
inline QByteArray TextoFechamento(double ms, int limiteMs)
{
    if (ms == -2)
        return "the moment to click never came";
    if (ms < 0)
        return QByteArray("NOT closed ") + QByteArray::number(limiteMs) + " ms after the click";
    return QByteArray("closed in ") + QByteArray::number(ms, 'f', 1) + " ms";
}
