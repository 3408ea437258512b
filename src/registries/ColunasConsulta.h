#pragma once
// Columns of the four register query windows: the designed set of each (fields,
// captions, display formats, alignment, widths in pixels at 96 dpi) and the layout per
// model that shows and captions them after an equipment is chosen.
#include "GradeDados.h"

#include <QList>
#include <QString>
#include <QStringList>

// MEDIDAS: 21 columns, Data … GERAC_T.
QList<ColunaGrade> ColunasMedidas();
// Shows, hides and captions the measurement columns for the chosen model (its code,
// vgProtocolo and its catalogue FASE), as the model catalogue says its records are.
void AjustaColunasMedidas(GradeDados& grade, const QString& modelo, int protocolo, int fase);

// CH: 157 columns, Data, the voltage distortion and orders 1 to 49, then the current's.
QList<ColunaGrade> ColunasCH();
void AjustaColunasCH(GradeDados& grade, const QString& modelo, int protocolo, int fase);

// MOV_ED: Data and, per input, flow and volume; descricoes: the four input names
// (blank: the defaults). longos: the load-time headings ("ED1 - Vazão") rather than the
// short ones set after an equipment is chosen ("ED1 - Vaz").
QList<ColunaGrade> ColunasED(const QStringList& descricoes = {}, bool longos = true);
// The four input names as headings use them: each as stored (untrimmed), a blank one
// replaced by its default ("ED1", "ED2" from the texts, "ED3", "ED4").
QStringList DescricoesED(const QStringList& descricoes);
// The short headings of the flow and volume columns for the chosen equipment's inputs.
void AjustaTitulosED(GradeDados& grade, const QStringList& descricoes);

// MED_CONSUMO: 8 columns.
QList<ColunaGrade> ColunasConsumo();
