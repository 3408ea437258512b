/*
 * Declares the dialog that ties the setting boxes, the gateway logic and the timer together. The
 * widgets are plain pointers created in the constructor and owned by their Qt parents.
 */
#pragma once
// Network settings of a KM5600T gateway: a thin view over ConfigGateway, whose tick its
// single-shot timer runs (every second).
#include "ConfigGateway.h"
#include "PortaLink.h"
#include "JanelaServico.h"
#include "PortaDispositivo.h"

#include <QTimer>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmGateway : public JanelaServico {
    Q_OBJECT
public:
    explicit frmGateway(std::shared_ptr<ContextoLink> link, QWidget* principal = nullptr);
    ~frmGateway() override;

    ConfigGateway& config() { return m_cfg; }
    QLineEdit* EdBox(int i) const;  // 0-12, 21 and 25
    QPushButton* botReceber() const { return m_botReceber; }
    QPushButton* botEnviar() const { return m_botEnviar; }
    QPushButton* botFechar() const { return m_botFechar; }
    QLabel* lbEquip(int i) const { return m_lbEquip[i]; }
    void tmComm_Timer();

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override;

private:
    void HabilitaProgramacao(bool b);
    void paraTela();
    void daTela();
    PortaLink m_porta;
    // Keep it after m_porta: it is built from that member, and members are destroyed in reverse
    // order, so the port outlives it.
    ConfigGateway m_cfg;
    QTimer m_tmComm;
    bool m_primeiraVez = true;
    // Set by the first closing tick, so that done() runs once.
    bool m_descarregado = false;
    // Boxes 0 to 12; the external ones, 21 and 25, have members of their own.
    QLineEdit* m_ed[ConfigGateway::kCampos];
    QLineEdit* m_edExterno;
    QLineEdit* m_edPortaExterna;
    QCheckBox* m_ckExterno;
    QGroupBox* m_frame2;
    QLabel* m_lbEquip[2];
    QPushButton* m_botReceber;
    QPushButton* m_botEnviar;
    QPushButton* m_botFechar;
};
