#pragma once
// The automatic-collection plan: which equipment the automatic collection takes and at
// what interval, and its three settings. The opener shows it modal and reads pOk; the
// rows are edited in a list apart from the database until OK writes them all.
#include "PlanoColeta.h"

#include <QDialog>

class gGrid;
class QCheckBox;
class QPushButton;
class QToolButton;

class frmSelEquip : public QDialog {
    Q_OBJECT
public:
    explicit frmSelEquip(QWidget* pai = nullptr);
    ~frmSelEquip() override;

    // Result: true after OK.
    bool pOk = false;

    gGrid* grid;
    QCheckBox *ckSomenteConsumo, *ckConsED, *ckAutoStart;
    QPushButton *botOK, *botCancelar;
    QToolButton *botCopiar, *botMarca0, *botMarca1;
    PlanoColeta& plano() { return m_plano; }

    // The buttons' actions.
    void marca(int indice); // 0 mark all, 1 unmark all
    void copia();
    void confirma();
    void cancela();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void primeiraAtivacao();
    void montaGrade();
    void atualizaCopiar(const QVariantList& colunas);
    PlanoColeta m_plano;
    bool m_primeiraVez = true;
};
