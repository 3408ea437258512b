#pragma once
// The automatic-collection plan: which equipment the automatic collection takes and at
// what interval, and its three settings. The opener shows it modal and reads pOk; the
// rows are edited in a list apart from the database until OK writes them all.
#include "DialogoListaEquip.h"
#include "PlanoColeta.h"

class QCheckBox;
class QPushButton;
class QToolButton;

class frmSelEquip : public DialogoListaEquip {
    Q_OBJECT
public:
    explicit frmSelEquip(QWidget* pai = nullptr);
    ~frmSelEquip() override;

    QCheckBox *ckSomenteConsumo, *ckConsED, *ckAutoStart;
    QPushButton *botOK, *botCancelar;
    QToolButton *botCopiar, *botMarca0, *botMarca1;
    PlanoColeta& plano() { return m_plano; }

    // The buttons' actions.
    void marca(int indice); // 0 mark all, 1 unmark all
    void copia();
    void confirma();

private:
    bool leLinhas(QSqlError* erro) override;
    int linhasLidas() override { return m_plano.lista().linhas(); }
    void montaGrade() override;
    void atualizaCopiar(const QVariantList& colunas);
    PlanoColeta m_plano;
};
