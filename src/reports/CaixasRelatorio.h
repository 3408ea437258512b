#pragma once
// The report dialog's texts and boxes apart from its widgets: the caption text of each
// control, the input mask of each box, and what a box of the options panel becomes when
// it loses the focus.
#include <QList>
#include <QString>
#include <utility>

namespace modRelat {

// Control object name and the number of its caption text ("frmRelatorio": the window).
QList<std::pair<QString, int>> LegendasRelatorio();

struct MascaraCaixa {
    int caixa = 0;  // the box's number in the EdBox array
    QString mascara;
    int tipo = 0;
};
QList<MascaraCaixa> MascarasRelatorio();

// Box 0 (set-point) and 4 (integration minutes) hold a whole number of their spin
// control; box 1 (added kVAr) half its spin control's value. The typed text is read as a
// number, made a whole value of the spin control and held within its limits.
struct CaixaArredondada {
    int valor = 0;   // for the spin control
    QString texto;   // for the box
    bool operator==(const CaixaArredondada&) const = default;
};
CaixaArredondada ArredondaCaixa(int caixa, const QString& texto, int minimo, int maximo);

}  // namespace modRelat
