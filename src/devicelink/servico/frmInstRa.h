/*
 * Declares a dialog that owns its link port and installation object as members and holds raw
 * pointers to its widgets, two of them edit boxes kept in an array.
 */
#pragma once
// Installation on an active network: a thin view over InstalaRedeAtiva, with the device
// list in a gGrid.
#include "InstalaRedeAtiva.h"
#include "PortaLink.h"
#include "JanelaServico.h"
#include "PortaDispositivo.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class gGrid;

class frmInstRa : public JanelaServico {
    Q_OBJECT
public:
    explicit frmInstRa(std::shared_ptr<ContextoLink> link, QWidget* principal = nullptr);
    ~frmInstRa() override;

    InstalaRedeAtiva& instala() { return m_inst; }
    // There is no range check: i must be 0 or 1, the size of m_ed.
    QLineEdit* EdBox(int i) const { return m_ed[i]; }
    QPushButton* botKeep() const { return m_botKeep; }
    QPushButton* botFechar() const { return m_botCancelar; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void HabilitaControles(bool b);
    void mostraGrade(bool mostra);
    void montaGrade();
    // Stays ahead of m_inst: members are built in declaration order and destroyed in reverse, so
    // the port outlives the installation.
    PortaLink m_porta;
    InstalaRedeAtiva m_inst;
    bool m_primeiraVez = true;
    QComboBox* m_cbRede;
    QLineEdit* m_ed[2];
    QPushButton* m_botKeep;
    QPushButton* m_botExec;
    QPushButton* m_botListagem;
    QPushButton* m_botCancelar;
    gGrid* m_grid;
    QLabel* m_lbGrade;
};
