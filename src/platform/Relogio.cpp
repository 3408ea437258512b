#include "Relogio.h"

#include <chrono>

namespace {
Relogio* g_instalado = nullptr;
}

Relogio::~Relogio()
{
    if (g_instalado == this) g_instalado = nullptr;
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
    return g_instalado ? *g_instalado : sistema;
}

void Relogio::instala(Relogio* r) { g_instalado = r; }

RelogioFixo::RelogioFixo(const QDateTime& inicio, bool instalar) : agora_(inicio)
{
    if (instalar) Relogio::instala(this);
}
