#pragma once
// A clock that only moves when told to, installed as the program's clock on request.
#include "platform/Relogio.h"

#include <QDateTime>

class RelogioFixo : public Relogio {
public:
    explicit RelogioFixo(const QDateTime& inicio = QDateTime(QDate(2024, 1, 15), QTime(10, 0, 0)),
                         bool instalar = false)
        : agora_(inicio)
    {
        if (instalar)
            Relogio::instala(this);
    }
    QDateTime agora() const override { return agora_; }
    qint64 monotonicoMs() const override { return monotonico_; }
    void define(const QDateTime& t) { agora_ = t; }
    // Moves both clocks forward.
    void avanca(qint64 ms)
    {
        agora_ = agora_.addMSecs(ms);
        monotonico_ += ms;
    }

private:
    QDateTime agora_;
    qint64 monotonico_ = 1000000;
};
