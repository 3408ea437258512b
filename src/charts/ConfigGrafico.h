#pragma once
// The rules of the chart settings dialog (frmCnfRel) apart from its widgets: which
// quantities it lists, the peak window, the phases it stores and the values it writes
// into the globals, EQUIP and the "CNF_REL" settings.
#include <QList>
#include <QString>
#include <array>

// Option flags the chart screen sets before showing the dialog.
struct OpcoesCnfRel {
    bool bSetPoint = false;
    bool bPonta = false;
    bool bCH = false;
    bool bCH2 = false;
    bool bMed = false;
    bool bDemanda = false;
    bool bSobreposto = false;
    bool bOmitFases = false;
    bool bOmitSelPt = false;
    bool bOmitCargas = false;  // accepted; no effect
    bool bIntegra = false;
    bool bFaseFase = false;
    bool bRelat = false;       // accepted; no effect
};

namespace cnfRel {

// Harmonic ranges: first and last order, and the range as the list shows it (" 3 ao 15").
struct FaixaCH {
    int inicio;
    int fim;
    QString texto() const;
};
const QList<FaixaCH>& FaixasCH();

// Positions 1..23 of the measured list that are shown; the others are stored as "0".
QList<int> ItensMedidas(const OpcoesCnfRel& o, const QString& modelo, const QString& versao,
                        const std::array<QString, 24>& nomes);
// Demand positions 1..4 shown (1 and 3 only for the superposed demand chart).
QList<int> ItensDemanda(const OpcoesCnfRel& o, const std::array<QString, 5>& nomes);

// The two intervals of the peak window from start and end "hh:mm"; an end before the
// start crosses midnight. Index 1..4.
std::array<QString, 5> JanelaPonta(const QString& inicio, const QString& fim);

// The phase flags stored ("R S T Total") from the boxes as checked.
QString FasesGravadas(bool trifasico, const OpcoesCnfRel& o, const QString& marcadas);

// A number typed in a box, held to the spin's range (× fator, whole).
int ValorSpin(const QString& texto, double fator, int minimo, int maximo);

// "1"/"0" written at each listed position of a selection of the given length.
QString AplicaSelecao(QString selecao, int tamanho, const QList<QPair<int, bool>>& itens);

constexpr int kMaxItens = 12;

}  // namespace cnfRel
