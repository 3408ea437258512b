/*
 * Declares a dialog whose buttons and boxes feed a qualification object, with the timer slot
 * public so that a tick can also be run directly.
 */
#pragma once
// Qualification of the recorded gateways: a thin view over QualificaGateway, whose
// queued command its single-shot timer runs.
#include "JanelaServico.h"
#include "PortaLink.h"
#include "PortaDispositivo.h"
#include "QualificaGateway.h"

#include <QTimer>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class frmQlGateway : public JanelaServico {
    Q_OBJECT
public:
    explicit frmQlGateway(std::shared_ptr<ContextoLink> link, QWidget* principal = nullptr);
    ~frmQlGateway() override;

    // i is the command number, 0 to 2, and is not checked.
    QPushButton* botComando(int i) const { return m_botComando[i]; }
    QPushButton* botRemover() const { return m_botRemover; }
    QPushButton* botFechar() const { return m_botFechar; }
    // 21 gives the external address box; every other number gives the port box, so a wrong index
    // is not noticed.
    QLineEdit* EdBox(int i) const { return i == 21 ? m_edExterno : m_edPorta; }
    void tmComm_Timer();

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override;

private:
    void EncheLista();
    void HabilitaBotoes(bool b);
    void daTela();
    void paraTela();
    // Must come before m_q, which is constructed with it and has to be destroyed first.
    PortaLink m_porta;
    QualificaGateway m_q;
    QTimer m_tmComm;
    bool m_primeiraVez = true;
    bool m_descarregado = false;
    QListWidget* m_lsGate;
    QPushButton* m_botComando[3];
    QPushButton* m_botRemover;
    QPushButton* m_botFechar;
    QCheckBox* m_ckExterno;
    QLineEdit* m_edExterno;
    QLineEdit* m_edPorta;
};
