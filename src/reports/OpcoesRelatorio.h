#pragma once
// The options panel of the report dialog apart from its widgets: which quantities are
// offered, the peak window, the phases, the report-file variant, and the store of the
// options into the globals, the equipment row and the settings.
#include <QList>
#include <QString>
#include <array>

class Dialogos;

namespace modRelat {

// Position 10 of the demand list: the loads, which fill two column blocks.
constexpr int ItemCargas = 10;
// Position 12 of the demand list: the secondary voltage.
constexpr int ItemTensaoSecundaria = 12;
// Column blocks of a measurement or demand report.
constexpr int MaxBlocos = 12;

struct ItemCampo {
    int item = 0;         // position in vgVSel (1-based)
    bool marcado = false;
};

// Flags of the panel, from the report's row.
struct FlagsOpcoes {
    bool vgUsaCH = false, vgRelMed = false, vgRelDem = false, vgUsaSetPoint = false, vgUsaPonta = false,
         vgSemFases = false;
};
FlagsOpcoes FlagsDoRelatorio(const QString& nomeRel);
bool UsaTamanho89(const QString& nomeRel);

// Items of the measurement list on offer (1..23) for the equipment.
QList<int> CamposMedOferecidos(const std::array<QString, 24>& desc, bool km7600, bool km8700);
// Items of the demand list on offer (1..13): the loads only on a KM7600C, the secondary
// voltage only when the voltage transformer ratio is above 1.
QList<int> CamposDemOferecidos(const std::array<QString, 14>& desc, bool km7600, int relTP);

// vgVSel without the ticks of the named quantities the list does not offer: a tick kept
// from another model (or from the other list, which shares vgVSel) would print a column
// the user cannot see nor untick.
template <std::size_t N>
QString DesmarcaNaoOferecidos(QString vsel, const std::array<QString, N>& desc, const QList<int>& oferecidos)
{
    for (int i = 1; i < int(N) && i <= vsel.size(); ++i)
        if (!desc[std::size_t(i)].isEmpty() && !oferecidos.contains(i))
            vsel[i - 1] = u'0';
    return vsel;
}

// Column blocks the ticked items fill (the loads count twice on a KM7600C demand report).
int ContaBlocos(const QList<ItemCampo>& itens, bool demanda, bool km7600);

// vgPT(1..4) from the start and end "hh:mm" of a peak window (index 0 unused).
std::array<QString, 5> JanelaPonta(const QString& inicio, const QString& fim);

// Phases to store: ticks R, S, T, total; single-phase gives "1000"; a harmonic report with
// no phase among R, S and T prints R; any other report with none prints R.
QString FasesGravadas(const std::array<bool, 4>& marcadas, bool trifasico, bool harmonicas);

// The layout of the report from the ticks stored in vgVSel: of a report with a landscape
// and a portrait layout, the landscape one when the ticks fill more column blocks than a
// portrait page holds; the code itself for a report with one layout.
QString EscolheRelatorio(const QString& nomeRel, const QString& vSel, const QList<int>& itensLista, bool km7600);

// The panel as the user left it.
struct EntradaOpcoes {
    QString nomeRel;
    QList<ItemCampo> campos;
    int initCH = -1;            // item data of the chosen harmonic range; -1 none chosen
    int primeiroCH = 3;
    int tamanho = 0;            // chosen entry of the font-size list (0 or 1)
    int setPoint = 95;          // hundredths
    QString adicKVAr;           // box text
    QString pontaInicio, pontaFim;  // "hh:mm"
    std::array<bool, 4> fases{};
    bool trifasico = true;
    bool x3 = false;
    QString integra;            // box text
    bool km7600 = false;
};

// Stores the options; false after message 1361 (more than twelve blocks). Throws
// ErroQuelmar when an equipment-row write fails.
bool GravaOpcoes(const EntradaOpcoes& e, Dialogos& dialogos);

}  // namespace modRelat
