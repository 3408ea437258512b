#pragma once
// The tariff record of the cost reports, its row in TAB_TARIFA, and the check of what the
// user typed into the tariff panel.
#include <QList>
#include <QMap>
#include <QString>
#include <array>

class Dialogos;

namespace modRelat {

struct RegistroTarifa {
    qint16 vgClassif = 0;
    double vgTarifaC = 0;
    qint16 vgDemandaContrato = 0;
    double vgTarifaD = 0, vgTarifaE = 0;
    qint32 vgDemandaContPT = 0, vgDemandaContFP = 0;
    double vgTarifaCPT = 0, vgTarifaCFP = 0, vgTarifaDPT = 0, vgTarifaDFP = 0, vgTarifaEPT = 0, vgTarifaEFP = 0;
    double vgTarifaCPTUmido = 0, vgTarifaCFPUmido = 0, vgTarifaCREPT = 0, vgTarifaCREFP = 0, vgTarifaDREPT = 0,
           vgTarifaDREFP = 0;
    std::array<double, 5> vgTarifaVolume{};  // 1..4
};

bool CodigoDeCusto(const QString& nomeRel);
// The codes priced with the installation row (COD_EQUIP 0).
bool TarifaDaInstalacao(const QString& nomeRel);

// Loads the row of the equipment; a missing row is created once with the defaults (group
// 3, demands 50/30/20). Throws ErroQuelmar when the row is still missing or cannot be read.
RegistroTarifa CarregaTarifas(qint32 codEquip);

// The panel as the user left it: the chosen group's item data (-1 none), the boxes by
// their number, the chosen input of the digital-input layout (-1 none), whether the unit
// lists have a choice, and the peak window "hh:mm".
struct EntradaTarifas {
    int grupo = -1;
    QMap<int, QString> caixas;
    int entrada = -1;
    bool unidade = true, unidade1 = true, unidade2 = true;
    QString pontaInicio, pontaFim;
};

// Checks the panel; on success fills the record and vgPT, stores the row and returns
// true. Otherwise shows the first failing message and changes nothing. The row stored is
// the one the panel was loaded from.
bool ValidaTarifas(const QString& nomeRel, const EntradaTarifas& e, RegistroTarifa& r, qint32 codEquip,
                   Dialogos& dialogos);

// How the tariff panel looks for a report code and a chosen group (-1 none): every
// control of the panel by its object name (the boxes "EdBoxN", their labels, the group
// boxes), visible and enabled, and the number of its caption text (0: keeps its own).
struct EstadoControle {
    bool visivel = true;
    bool habilitado = true;
    int legenda = 0;
    bool operator==(const EstadoControle&) const = default;
};
QMap<QString, EstadoControle> PainelTarifas(const QString& nomeRel, int grupo);
// The label of a tariff box ("Label13" for EdBox(13), "Label27" for EdBox(7), ...).
QString RotuloDaCaixa(int caixa);
// What the boxes show for the group (item data) or, in the digital-input layout, the
// chosen input (0..3).
QMap<int, double> ValoresTarifas(const QString& nomeRel, int grupo, int entrada, const RegistroTarifa& r);
// The boxes that hold a demand (shown as whole numbers); the others hold tariffs.
bool CaixaDeDemanda(int caixa);
QString FormataCaixaTarifa(int caixa, double valor);

// Writes the record into the row (values bound).
void GravaTarifas(const QString& nomeRel, const RegistroTarifa& r, qint32 codEquip);

}  // namespace modRelat
