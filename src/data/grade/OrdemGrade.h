#pragma once
// Sorting a data window's grid by one column, remembered per window in the settings
// (section "SelReg", key "W_" + window name, value "A"/"D" + field), and applied again
// when the window opens. Only a field that is one of the grid's columns is ever used.
#include "data/edicao/GradeDados.h"

#include <QString>
#include <QStringList>

inline const QString SetaAscendente = QStringLiteral("  \\/");
inline const QString SetaDescendente = QStringLiteral("  /\\");

// The caption without a trailing sort arrow.
QString TiraSeta(const QString& titulo);

struct OrdemGrade {
    QString campo;  // upper case; empty: no usable order
    bool descendente = false;
};

// The stored value read back: "D" + field descending, any other letter ascending. A field
// that is not among the grid's fields (or is not a plain name) gives the default instead.
OrdemGrade InterpretaOrdemGravada(const QString& valor, const QString& campoPadrao,
                                  const QStringList& camposGrade);

struct ProximaOrdem {
    OrdemGrade ordem;
    QString gravar;  // value for the settings
};
// Sorting on campo again turns an ascending order on it descending; anything else
// (another field, a descending or a multi-field order) gives ascending on campo.
ProximaOrdem CalculaProximaOrdem(const QString& ordemAtual, const QString& campo);

// The recordset's current order as text ("CAMPO", "CAMPO DESC", "A, B").
QString OrdemAtual(Recordset& rs);
// Reorders the recordset: by the server when its text is a SELECT, else (or when the
// server refuses) on the client. False when neither worked.
bool AplicaOrdem(Recordset& rs, const OrdemGrade& ordem);

QStringList CamposDaGrade(const GradeDados& g);
QString ChaveOrdem(const QString& nomeJanela);  // "W_" + name

void OrdenaColuna(GradeDados& g, const QString& nomeJanela);
void RestauraOrdem(GradeDados& g, const QString& nomeJanela, const QString& campoPadrao);

// The grid tip, shown once per user on the first data window (setting "MsgOrdGrd1").
void MostraDicaGrade();
