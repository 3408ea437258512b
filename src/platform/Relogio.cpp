/*
 * Hands out the clock in use: the installed one, else a static one that reads the system time.
 */
#include "Relogio.h"

#include <chrono>

namespace {
Relogio* g_relogioInstalado = nullptr;
}

Relogio::~Relogio()
{
    // Destroying a clock that was already replaced leaves the current one installed.
    if (g_relogioInstalado == this) g_relogioInstalado = nullptr;
}

QDateTime Relogio::agora() const { return QDateTime::currentDateTime(); }

qint64 Relogio::monotonicoMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

Relogio& Relogio::atual()
{
    static Relogio sistema;
    return g_relogioInstalado ? *g_relogioInstalado : sistema;
}

void Relogio::instala(Relogio* r) { g_relogioInstalado = r; }
