#pragma once
// Tile timers that only move when told to: a test steps a tile's animation through time.
#include "TemporizadorPainel.h"

#include <QtGlobal>
#include <algorithm>
#include <vector>

namespace OnLine {

class TemporizadoresManuais {
public:
    FabricaTemporizador fabrica()
    {
        return [this](int ms, QObject*) -> std::unique_ptr<Temporizador> { return std::make_unique<Manual>(this, ms); };
    }

    // Moves time forward, firing every running timer at each of its due times, in order.
    void avanca(qint64 ms)
    {
        const qint64 alvo = agora_ + ms;
        for (;;) {
            Manual* proximo = nullptr;
            for (Manual* t : vivos_)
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

    // Whether a timer of this interval is running.
    bool ligado(int intervaloMs) const
    {
        return std::any_of(vivos_.begin(), vivos_.end(),
                           [&](const Manual* t) { return t->ligado_ && t->intervalo_ == intervaloMs; });
    }

private:
    // Must not outlive the set that made it.
    struct Manual : Temporizador {
        Manual(TemporizadoresManuais* conjunto, int ms) : conjunto_(conjunto), intervalo_(ms)
        {
            conjunto_->vivos_.push_back(this);
        }
        ~Manual() override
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

        TemporizadoresManuais* conjunto_;
        int intervalo_;
        bool ligado_ = false;
        qint64 proximo_ = 0;
    };

    std::vector<Manual*> vivos_;
    qint64 agora_ = 0;
};

} // namespace OnLine
