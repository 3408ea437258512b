#pragma once
// Column layouts of the measurement-family reports written into their formula fields:
// the measurement and demand grids (12 blocks of up to four phase columns), the
// harmonic grid and the collected-consumption grid. Each builder is a plain function of
// the selection; the result maps a formula field's name to its new text. A field the
// map lacks keeps the text it had.
#include <QMap>
#include <QString>
#include <array>

namespace modRelat {

using MapaFormulas = QMap<QString, QString>;

struct EntradaFormMed {
    QString vSel;                  // 32 flags, "1" at position n selects quantity n
    QString vFases = "1111";       // R, S, T, total
    std::array<QString, 24> descGrandeza;     // 1..23, measurement layout
    std::array<QString, 14> descGrandezaInt;  // 1..13, demand layout
    int fatorX3 = 1;
    bool trifasico = false;        // DET_EQUIP.FASE = 3
    bool km7600c = false;
    bool km8700r = false;          // generation quantities available
    QString foraDePonta;           // text 263 in the current language
};

// The grid of MED1/MED2 (demanda false) or DEMANDA1/DEMANDA2 (demanda true). With
// semTotais the group and report summaries are left out of the map.
MapaFormulas CriaFormMed(const EntradaFormMed& e, bool semTotais, bool demanda);

struct EntradaFormCH {
    int fases = 1;                 // 3 for a three-phase model
    QString vFases = "1111";
    int initCH = 3;                // first harmonic order shown
    bool tensao = true;            // voltage harmonics; false: current
};
MapaFormulas CriaFormCH(const EntradaFormCH& e, bool semTotais);

// Titles are the texts 2766 to 2769 in the current language.
MapaFormulas CriaFormConsCol();

// The layouts' input for the equipment of a run: the loaded options of the equipment and
// its model's phase count read from DET_EQUIP (bound value).
EntradaFormMed EntradaFormMedAtual(qint32 codEquip, const QString& ref);
// tensao: the voltage's harmonics (false: the current's), as the dialog was set.
EntradaFormCH EntradaFormCHAtual(const QString& ref, bool tensao);
int ContaFasesModelo(const QString& ref);

}  // namespace modRelat
