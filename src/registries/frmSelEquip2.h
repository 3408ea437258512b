#pragma once
// The contracted demands of one installation's equipment. The opener sets the inputs,
// shows it modal and unloads it; the rows are edited in a list apart from the database
// until OK writes them all.
#include "DemandasContratadas.h"
#include "DialogoListaEquip.h"

#include <memory>

class QPushButton;

class frmSelEquip2 : public DialogoListaEquip {
    Q_OBJECT
public:
    explicit frmSelEquip2(QWidget* pai = nullptr);
    ~frmSelEquip2() override;

    // Inputs, set before the dialog is shown.
    qint32 vgInstala = 0;
    bool vgPonta = false;       // separate peak and off-peak contracted demands
    qint32 vgDemTotal = 0;      // the installation's demand (its peak demand under vgPonta)
    qint32 vgDemTotalFp = 0;    // its off-peak demand (only under vgPonta)

    QPushButton *botOK, *botCancelar;
    DemandasContratadas* demandas() const { return m_demandas.get(); }

    void confirma();

private:
    bool leLinhas(QSqlError* erro) override;
    int linhasLidas() override { return m_demandas->lista().linhas(); }
    void montaGrade() override;
    std::unique_ptr<DemandasContratadas> m_demandas;
};
