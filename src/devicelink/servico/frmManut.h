#pragma once
// The maintenance console: pick a registered device, see it identified and its clock,
// switch on one of its model's maintenance services. A thin view over EstadoManut,
// whose tick its single-shot timer runs (every 900 ms).
#include "JanelaServico.h"
#include "PortaLink.h"
#include "Manutencao.h"
#include "PortaDispositivo.h"

#include <QTimer>

class QComboBox;
class QLabel;
class QPushButton;

class frmManut : public JanelaServico {
    Q_OBJECT
public:
    explicit frmManut(std::shared_ptr<ContextoLink> link, QWidget* principal = nullptr);
    ~frmManut() override;

    EstadoManut& estado() { return m_estado; }
    QComboBox* cbEquip() const { return m_cbEquip; }
    QPushButton* botExecutar() const { return m_botExecutar; }
    QPushButton* botFechar() const { return m_botFechar; }
    QLabel* lbLocal() const { return m_lbLocal; }
    QTimer& tmComm() { return m_tmComm; }
    void tmComm_Timer();

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override;

private:
    void mostraEquipamento();
    void descarrega();
    PortaLink m_porta;
    EstadoManut m_estado;
    QTimer m_tmComm;
    bool m_primeiraVez = true;
    bool m_descarregado = false;
    int m_versaoVista = -1;
    QComboBox* m_cbEquip;
    QComboBox* m_cbCmd;
    QLabel* m_lbLocal;
    QPushButton* m_botExecutar;
    QPushButton* m_botFechar;
};
