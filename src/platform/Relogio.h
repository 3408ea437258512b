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
