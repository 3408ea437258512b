#include "data/edicao/JanelaPrincipal.h"

namespace {
JanelaPrincipal* g_principal = nullptr;
}

JanelaPrincipal* JanelaPrincipal::atual() { return g_principal; }
void JanelaPrincipal::instala(JanelaPrincipal* j) { g_principal = j; }
