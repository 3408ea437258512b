#pragma once
// The program's clock. Code that reads "now" asks Relogio::atual(), so tests set the time.
#include <QDateTime>

class Relogio {
public:
    virtual ~Relogio();
    // Local wall-clock time.
    virtual QDateTime agora() const;
    // Milliseconds of a monotonic clock: for waits and time-outs (unaffected by midnight or
    // clock changes).
    virtual qint64 monotonicoMs() const;
    QDate hoje() const { return agora().date(); }

    static Relogio& atual();
    // Replaces the clock (not owned); nullptr restores the system clock. A clock destroyed
    // while installed uninstalls itself.
    static void instala(Relogio* r);
};

// A clock that only moves when told to.
class RelogioFixo : public Relogio {
public:
    explicit RelogioFixo(const QDateTime& inicio = QDateTime(QDate(2024, 1, 15), QTime(10, 0, 0)),
                         bool instalar = false);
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
