#pragma once
// The selected equipment: its row of EQUIP and its model in DET_EQUIP loaded into
// globals, the names of its quantities in the current language, and the writers of
// the selections back into the row.
#include <QString>
#include <QVariantList>
#include <array>
#include <optional>

#include "EquipamentoDoPrograma.h"

namespace modEquipamento {

extern QString vgVSel;     // 32 flags, one per measured quantity
extern QString vgVSelDem;  // 4 flags, one per demand quantity
extern QString vgVFases;   // R, S, T, total
extern QString vgVEstat;   // 19 flags, one per statistics item
extern qint16 vgInitCH;    // first harmonic order shown; at least 3
extern qint16 vgIntegra;   // demand integration interval, minutes
extern qint16 vgFatorX3;   // 1 or 3
extern QString vgEveFalta, vgEveRetorno;

// Index 0 unused, as the names are numbered from 1.
extern std::array<QString, 24> vgDescGrandeza;
extern std::array<QString, 14> vgDescGrandezaInt;
extern std::array<QString, 19> vgDescEstat;
extern std::array<QString, 5> vgDescDem;

struct IntervaloEquip {
    qint16 Intervalo = 0;
    qint16 Integra = 0;
    qint16 dem_pt = 0;
    qint16 dem_fpt = 0;
};

// Builds the four name catalogues in the current language.
void MontaDescricoes();

}  // namespace modEquipamento

// An equipment's selections as its row holds them (the defaults when the row is missing),
// with its model's phase count.
struct OpcoesEquipamento {
    bool tresFases = false;
    QString vSel, vSelDem, vFases, vEstat, eveFalta, eveRetorno;
    qint16 initCH = 3, integra = 0, fatorX3 = 1;
};
// The selections of the equipment ref/serie, read without touching the globals; nullopt
// when its model is missing from the catalogue.
std::optional<OpcoesEquipamento> LeOpcoesEquipamento(const QString& ref, const QString& serie);

// Loads the selections of the equipment e (its reference and serial number) into the
// globals; the writers below store them back into e's row. True when the model has
// three phases. A model missing from the catalogue is reported and gives false; an
// equipment row that is missing gives the default selections. comIntegracao false leaves
// vgIntegra as it is (for a run that integrates over its own window).
bool CarregaEquipamento(const EquipamentoEscolhido& e, bool comIntegracao = true);
void GravaVSel(const EquipamentoEscolhido& e);    // throws ErroQuelmar
void GravaIntegra(const EquipamentoEscolhido& e);
void GravaVEstat(const EquipamentoEscolhido& e);  // throws ErroQuelmar
void GravaIntervalo(const EquipamentoEscolhido& e, const modEquipamento::IntervaloEquip& intervalo);
qint16 BitsStatus(int valor, std::array<bool, 4>& flags);
float SinalFator(double fp1, double fp2, double fp3, double ativa, double aparente);
qint16 ElementoVetor(qint16 n, const QList<qint16>& vetor);
