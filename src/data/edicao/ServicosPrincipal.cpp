#include "data/edicao/ServicosPrincipal.h"

namespace {
ServicosPrincipal* g_servicos = nullptr;
}

ServicosPrincipal* ServicosPrincipal::atual() { return g_servicos; }
void ServicosPrincipal::instala(ServicosPrincipal* s) { g_servicos = s; }
