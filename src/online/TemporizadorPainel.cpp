#include "TemporizadorPainel.h"

#include <QTimer>
#include <algorithm>

namespace OnLine {

Temporizador::~Temporizador() = default;

namespace {

class TemporizadorQt : public Temporizador {
public:
    TemporizadorQt(int ms, QObject* dono) : timer_(new QTimer(dono))
    {
        timer_->setInterval(ms);
        QObject::connect(timer_, &QTimer::timeout, [this] {
            if (aoDisparar)
                aoDisparar();
        });
    }
    ~TemporizadorQt() override { delete timer_; }
    void liga() override { timer_->start(); }
    void desliga() override { timer_->stop(); }
    bool ligado() const override { return timer_->isActive(); }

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

class TemporizadorManual : public Temporizador {
public:
    TemporizadorManual(TemporizadoresManuais* conjunto, int ms) : conjunto_(conjunto), intervalo_(ms)
    {
        conjunto_->vivos_.push_back(this);
    }
    ~TemporizadorManual() override
    {
        auto& v = conjunto_->vivos_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    void liga() override
    {
        ligado_ = true;
        proximo_ = conjunto_->agora_ + intervalo_;
    }
    void desliga() override { ligado_ = false; }
    bool ligado() const override { return ligado_; }

    TemporizadoresManuais* conjunto_;
    int intervalo_;
    bool ligado_ = false;
    qint64 proximo_ = 0;
};

FabricaTemporizador TemporizadoresManuais::fabrica()
{
    return [this](int ms, QObject*) -> std::unique_ptr<Temporizador> {
        return std::make_unique<TemporizadorManual>(this, ms);
    };
}

void TemporizadoresManuais::avanca(qint64 ms)
{
    const qint64 alvo = agora_ + ms;
    for (;;) {
        TemporizadorManual* proximo = nullptr;
        for (TemporizadorManual* t : vivos_)
            if (t->ligado_ && t->proximo_ <= alvo && (!proximo || t->proximo_ < proximo->proximo_))
                proximo = t;
        if (!proximo)
            break;
        agora_ = proximo->proximo_;
        proximo->proximo_ += proximo->intervalo_;
        if (proximo->aoDisparar)
            proximo->aoDisparar();
    }
    agora_ = alvo;
}

} // namespace OnLine
