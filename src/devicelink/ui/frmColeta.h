#pragma once
// The collection window: by hand, pick a registered meter, see it identified and its
// clock, collect its memory; in automatic mode, run the collection plan unattended, in the
// notification area if the user wants. A thin view over the collection's driver
// (Coleta::CicloColeta): it shows what the cycle tells while a run reads and after every
// tick.
#include "CicloColeta.h"
#include "ContextoLink.h"

#include <QDialog>
#include <QIcon>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QToolButton;

class frmColeta : public QDialog, public JanelaLink, private Coleta::AndamentoColeta {
    Q_OBJECT
public:
    explicit frmColeta(std::shared_ptr<ContextoLink> link, QWidget* principal = nullptr, bool automatico = false);
    ~frmColeta() override;

    // Automatic mode (fixed at construction).
    const bool bAuto;

    void DefinePainel(PainelLink painel, const QString& texto) override;
    QString Painel(PainelLink painel) const override;

    const Coleta::EstadoColeta& estado() const { return m_ciclo->estado(); }
    QComboBox* cbEquip() const { return m_cbEquip; }
    QComboBox* cbColetar() const { return m_cbColetar; }
    QPushButton* botColetar() const { return m_botColetar; }
    QPushButton* botCancelar() const { return m_botCancelar; }
    QPushButton* botFechar() const { return m_botFechar; }
    QLabel* lbStatus() const { return m_lbStatus; }
    QLabel* lbLocal() const { return m_lbLocal; }
    QPushButton* botSelEq() const { return m_botSelEq; }
    QToolButton* botMin() const { return m_botMin; }
    const Coleta::ColetaAutomatica* automatica() const { return m_ciclo->automatica(); }
    bool naBandeja() const { return m_naBandeja; }

    // Automatic mode: to the notification area (or minimised where there is none), and back.
    void botMin_Click();
    void restauraDaBandeja();

protected:
    void showEvent(QShowEvent* e) override;
    // Esc presses "Programação" while it can be pressed (automatic mode), and never closes
    // the window: it closes only through Fechar.
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;  // only through Fechar
    void closeEvent(QCloseEvent* e) override;

private:
    void emFrente();
    void andamento(const Coleta::QuadroColeta& q) override;
    void tickTerminado(const Coleta::QuadroColeta& q, Coleta::EtapaPlano etapa, int proximo) override;
    void mostra(const Coleta::QuadroColeta& q);
    void descarrega();
    void botSelEq_Click();
    void LePrograma();
    QList<Coleta::ItemEquip> LeEquipamentos(bool& semEquipamentos);
    void AtualizaBotoesAuto();
    void AtualizaBandeja();
    static QIcon IconeBandeja(const QIcon& base, int quadro);

    std::unique_ptr<Coleta::CicloColeta> m_ciclo;
    // the driver's state and plan (the plan nullptr by hand)
    Coleta::EstadoColeta* m_estado = nullptr;
    Coleta::ColetaAutomatica* m_auto = nullptr;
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
    QPushButton* m_botSelEq;
    QToolButton* m_botMin;
    QLabel* m_lbSerie;
    QLabel* m_lbColetar;
    bool m_naBandeja = false;
    int m_iIconeBandeja = 0;
    QProgressBar* m_pb1;
    // The memory pointers and dates (lbP, lbPointer, lbData, lbaData), by RotuloTeste.
    QWidget* m_ponteiros = nullptr;
    QLabel* m_rotulosTeste[Coleta::kRotulosTeste] = {};
    QWidget* criaRotulosTeste();
    // the constructor's three steps, in this order
    void montaControles();
    void criaCiclo(std::shared_ptr<ContextoLink> link);
    void ligaControles();
    void mostraRotulosTeste();
    QStatusBar* m_sBar;
    QLabel* m_painel[kPaineisLink];
};
