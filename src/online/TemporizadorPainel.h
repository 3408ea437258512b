#pragma once
// The tiles' animation timers behind a small interface: the panel gives its tiles window
// timers through a factory.
#include <QtGlobal>
#include <functional>
#include <memory>

class QObject;

namespace OnLine {

class Temporizador {
public:
    virtual ~Temporizador();
    // (Re)starts the interval from now.
    virtual void liga() = 0;
    virtual void desliga() = 0;
    std::function<void()> aoDisparar;
};

using FabricaTemporizador = std::function<std::unique_ptr<Temporizador>(int intervaloMs, QObject* dono)>;

// Window timers (QTimer), owned by the widget that asks.
FabricaTemporizador FabricaQTimer();

} // namespace OnLine
