#pragma once
// The collection window in manual mode: pick a registered meter, see it identified and
// its clock, collect its memory. A thin view over Coleta::EstadoColeta, which its timer
// tick drives once a second.
#include "ContextoLink.h"
#include "EstadoColeta.h"

#include <QDialog>
#include <QTimer>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;

class frmColeta : public QDialog, public JanelaLink {
    Q_OBJECT
public:
    explicit frmColeta(QWidget* principal = nullptr);
    ~frmColeta() override;

    // Automatic mode belongs to the automatic collection; kept for the opener.
    bool bAuto = false;

    void DefinePainel(const QString& chave, const QString& texto) override;
    QString Painel(const QString& chave) const override;

    Coleta::EstadoColeta& estado() { return *m_estado; }
    QComboBox* cbEquip() const { return m_cbEquip; }
    QComboBox* cbColetar() const { return m_cbColetar; }
    QPushButton* botColetar() const { return m_botColetar; }
    QPushButton* botCancelar() const { return m_botCancelar; }
    QPushButton* botFechar() const { return m_botFechar; }
    QLabel* lbStatus() const { return m_lbStatus; }

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override;  // Esc: only through Fechar

private:
    void tmComm_Timer();
    void mostra();
    void descarrega();

    std::unique_ptr<Coleta::EstadoColeta> m_estado;
    std::unique_ptr<Coleta::DispositivoLink> m_dispositivo;
    QTimer m_tmComm;
    bool m_primeiraVez = true;
    bool m_descarregado = false;
    QComboBox* m_cbEquip;
    QComboBox* m_cbColetar;
    QLabel* m_lbLocal;
    QLabel* m_lbStatus;
    QCheckBox* m_ckLerTudo;
    QPushButton* m_botColetar;
    QPushButton* m_botCancelar;
    QPushButton* m_botFechar;
    QProgressBar* m_pb1;
    QStatusBar* m_sBar;
    QLabel* m_painel[3];
};
