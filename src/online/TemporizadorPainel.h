#pragma once
// The tiles' animation timers behind a small interface: the widgets use window timers,
// tests step a set of manual ones through time.
#include <QtGlobal>
#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace OnLine {

class TemporizadorManual;

class Temporizador {
public:
    virtual ~Temporizador();
    // (Re)starts the interval from now.
    virtual void liga() = 0;
    virtual void desliga() = 0;
    virtual bool ligado() const = 0;
    std::function<void()> aoDisparar;
};

using FabricaTemporizador = std::function<std::unique_ptr<Temporizador>(int intervaloMs, QObject* dono)>;

// Window timers (QTimer), owned by the widget that asks.
FabricaTemporizador FabricaQTimer();

// Timers that only move when told to. Must outlive the timers it made.
class TemporizadoresManuais {
public:
    FabricaTemporizador fabrica();
    // Moves time forward, firing every running timer at each of its due times, in order.
    void avanca(qint64 ms);
    qint64 agora() const { return agora_; }

private:
    friend class TemporizadorManual;
    std::vector<TemporizadorManual*> vivos_;
    qint64 agora_ = 0;
};

} // namespace OnLine
