#pragma once
// The chart settings dialog answered as the operator answers it: while an answer is alive,
// each time the dialog comes up (modal, from the button or from the screen itself) the
// steps run on it, and a dialog the steps leave open is cancelled. The poll ends with the
// answer.
#include "frmCnfRel.h"

#include <QApplication>
#include <QTimer>
#include <functional>

class RespondeConfig
{
public:
    explicit RespondeConfig(std::function<void(frmCnfRel&)> passos = {}) : passos_(std::move(passos))
    {
        QObject::connect(&relogio_, &QTimer::timeout, [this] {
            auto* d = qobject_cast<frmCnfRel*>(QApplication::activeModalWidget());
            if (ocupado_ || !d || !d->isVisible())
                return;
            ocupado_ = true;
            ++vezes_;
            if (passos_)
                passos_(*d);
            if (d->isVisible())
                d->reject();
            ocupado_ = false;
        });
        relogio_.start(10);
    }
    RespondeConfig(const RespondeConfig&) = delete;
    RespondeConfig& operator=(const RespondeConfig&) = delete;

    // How many times the dialog was shown.
    int vezes() const { return vezes_; }

private:
    std::function<void(frmCnfRel&)> passos_;
    QTimer relogio_;
    int vezes_ = 0;
    bool ocupado_ = false;
};
