#pragma once
// The calculator pop-up of Numeric and Spinner controls; one window for the library.
#include "Calculadora.h"
#include "FennickExport.h"

#include <QPointer>
#include <QWidget>

class gMask;
class QLabel;
class QToolButton;

class FENNICK_EXPORT frmCalc : public QWidget {
    Q_OBJECT
public:
    // The library's one calculator window, created on first use.
    static frmCalc* instancia();
    static frmCalc* existente();

    QString Tag; // the control's text, "|", the display format
    void IniciaCalc();
    void Descarrega(gMask* Ct);
    void Pressiona(int botao); // as a click on button "bot<botao>"

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    frmCalc();
    ~frmCalc() override;
    void atualiza();

    Calculadora m_calc;
    QLabel* m_lab = nullptr;
    QLabel* m_labMemo = nullptr;
    QToolButton* m_bot[25] = {};
};
