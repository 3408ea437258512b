#pragma once
// The programming window's vocabulary: captions from the numbered texts, the fixed items of
// its choice boxes, the input masks of its text boxes, the designed spinner ranges, the
// value lists some spinners step through, and the handlers of the lists that reshape the
// form. Plain data over EstadoForma; the window copies it onto its controls.
#include "FormaModelo.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace Programacao {

struct LegendaControle {
    QString controle;  // "lbCampo(21)", "SSTabCtl(3)", "frmProgram"…
    int texto = 0;     // numbered text
};
// Every caption the window takes from the numbered texts.
const QList<LegendaControle>& TabelaLegendas();
// Control name → caption in the current language.
QHash<QString, QString> CarregaLegendas();

// Items of a fixed choice box ("cbModo", "cbMed", "cbIdioma", "cbBaudRate", "cbTipoCh(n)",
// "cbUnidadeCh(n)", "Cmb(0)", "cbModelo(n)"); empty for a list filled elsewhere.
QStringList ListaFixa(const QString& lista);

struct Mascara {
    QString mascara;  // mask characters; empty for a free text
    int tipo = 0;     // clsMascara type
};
std::optional<Mascara> MascaraTxBox(int indice);  // nullopt: no mask
std::optional<Mascara> MascaraEdBox(int indice);

// Designed range of a spinner ("Upd1(n)", "UpDn(n)"); nullopt for an unknown spinner.
std::optional<Limite> FaixaDesenho(const QString& spin);

// Value lists: item i + 1 (index i) belongs to Upd1(i); an empty item means the spinner
// steps by its own step. Also sets the CT-ratio ranges that go with the list.
QList<QList<int>> MontaListasValores(const DadosModelo& d, EstadoForma& f);

// Operating mode list (0 "Modo 1", 1 "Modo 2"): peak-time and harmonic-collection fields.
void AplicaModoOperacao(const DadosModelo& d, EstadoForma& f, int modo);
// Measurement mode list (0 "Modo TC", 1 "Modo IU"): minimum current and energy constants.
void AplicaModoMedicao(const DadosModelo& d, EstadoForma& f, int modo);
// Channel type list of channel 0..3: the unit list is enabled only for flow (type 0).
void AplicaTipoCanal(EstadoForma& f, int canal, int tipo);

}  // namespace Programacao
