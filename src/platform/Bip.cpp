/*
 * Sends each beep to a replaceable function, silent until one is set.
 */
#include "Bip.h"

namespace {
void (*g_bip)() = nullptr;
}

void Bip()
{
    if (g_bip) g_bip();
}

void DefineBip(void (*bip)()) { g_bip = bip; }
