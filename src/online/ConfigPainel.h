#pragma once
// Settings of the installation panels (section "CNF_PNED"): the digital-input panel's page
// and the consumption panel's daily threshold, as a plain class the settings pages fill.
#include "Globais.h"

#include <QString>
#include <array>

namespace OnLine {

// The "no limit" maximum of a range (also the default of an absent key).
constexpr qint32 kSemLimite = 999999999;
// What a maximum left at 0 (an empty box) is saved as.
constexpr qint32 kMaximoDeZero = 999999;
constexpr int kLinhasMin = 2, kLinhasMax = 14;

// Tiles per column that fit a screen of the given available height (pixels).
int LinhasDaTela(int alturaPx);

struct ConfigPainelED {
    std::array<int, 5> varSel{};              // [input 1..4]: 1 volume, 2 flow
    std::array<bool, 3> focar{};              // 1 first failure, 2 alarm
    modGeral::PainelInt unidade{}, vlrMin{}, vlrMax{}, vlrAlm{}, cor{};  // [input 1..4][variable 1..2]
    std::array<std::array<QString, 3>, 5> outroMed;
    int linhas = kLinhasMin;

    // From the globals read at start-up, plus the keys read at window load ("OutroMed..",
    // "LINHAS_PN"). Values no page item can show are brought into range: rows outside 2..14
    // (0 = as many as fit `alturaTelaPx`), unit choices outside 0..2.
    static ConfigPainelED Carrega(int alturaTelaPx);

    // Input (1..4) whose minimum exceeds its maximum in some variable, or 0. A maximum of
    // 0 counts as no limit.
    int EntradaInvalida() const;

    // Stores the page: the globals and every key of "CNF_PNED". A maximum of 0 becomes
    // "no limit". Refuses (false, nothing stored) while EntradaInvalida() is not 0, or when
    // the settings file cannot be written.
    bool Grava();
};

// The consumption panel's daily threshold: a negative value becomes 0 (no alarm).
bool GravaAlarmeKwh(qint32 valor);

} // namespace OnLine
