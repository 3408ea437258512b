/*
 * Implements the timer interface on a QTimer and supplies the factory that creates it. A new timer
 * is idle until liga() is called, then fires repeatedly until desliga().
 */
#include "TemporizadorPainel.h"

#include <QTimer>

namespace OnLine {

Temporizador::~Temporizador() = default;

namespace {

class TemporizadorQt : public Temporizador {
public:
    TemporizadorQt(int ms, QObject* dono) : timer_(new QTimer(dono))
    {
        timer_->setInterval(ms);
        QObject::connect(timer_, &QTimer::timeout, [this] {
            // Looked up at each timeout, so the callback may be set or replaced after creation;
            // while it is empty, a timeout does nothing.
            if (aoDisparar)
                aoDisparar();
        });
    }
    ~TemporizadorQt() override { delete timer_; }
    void liga() override { timer_->start(); }
    void desliga() override { timer_->stop(); }

private:
    QTimer* timer_;
};

} // namespace

FabricaTemporizador FabricaQTimer()
{
    return [](int ms, QObject* dono) -> std::unique_ptr<Temporizador> {
        return std::make_unique<TemporizadorQt>(ms, dono);
    };
}

} // namespace OnLine
