#pragma once
// "Prepara impressão do relatório": the one dialog that prepares any report. A thin view:
// the selection, options, tariffs and the run live in plain routines of this library.
#include "CaixasRelatorio.h"
#include "FaixaRelatorio.h"
#include "OpcoesRelatorio.h"
#include "TabelaRelatorios.h"
#include "Tarifas.h"
#include "clsMascara.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QHBoxLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimeEdit;
class QToolButton;

class frmRelatorio : public QDialog {
    Q_OBJECT
public:
    explicit frmRelatorio(QWidget* principal = nullptr);
    ~frmRelatorio() override;

    modRelat::EstadoRelatorio estado;
    modRelat::RegistroTarifa tarifa;

    bool IniciaRelatorio();
    modRelat::EntradaFaixa entradaFaixa() const;
    void MontaTextoFaixa();
    void botOK_Click();

    // selection half
    QDateEdit* DTPick0;
    QDateEdit* DTPick1;
    QLineEdit* EdBox2;
    QLineEdit* EdBox3;
    QToolButton* botZH;
    QLabel *lblFaixa1, *lblFaixa4;
    QCheckBox* ckIntervalo;
    QGroupBox *frameSel1, *frameEquip, *frameCliente, *frameColeta;
    QComboBox *cbSel1, *cbEquip, *cbCliente, *cbColeta;
    QRadioButton *Option1_0, *Option1_1;
    QLabel* lbEstat;
    QListWidget* lsEstat;
    QPushButton *botOK, *botCancelar, *botDemandas;
    // options panel
    QWidget* Painel2;
    QListWidget* lsCampos;
    QLabel* lbCS;
    QComboBox *cbCH, *cbTamanho;
    std::array<QCheckBox*, 4> ckFase{};
    QSpinBox *Upd1_0, *Upd1_1, *Upd1_4;
    QLineEdit *EdBox0, *EdBox1, *EdBox4;
    QCheckBox* ckX;
    QTimeEdit *DTPick2, *DTPick3;
    // tariff panel
    QWidget* Painel3;
    QComboBox *cbGrupo, *cbUnidade, *cbUnidade1_1, *cbUnidade1_2;
    QTimeEdit *DTPick4, *DTPick5;
    clsMascara vgMascara;

protected:
    // Escape and the window's close button unload the dialog, as Cancel does.
    void reject() override { deleteLater(); }
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // The row of the report the dialog prepares.
    const modRelat::LinhaRelatorio& linha() const;
    void CarregaLegendasRelatorio();
    void montaSelecao(QHBoxLayout* raiz);
    void montaOpcoes(QHBoxLayout* raiz);
    void montaTarifas(QHBoxLayout* raiz);
    void iniciaCaixas();
    void ligaSinais();
    // A numbered box of the dialog (EdBox<n>), kept by its number.
    QLineEdit* caixa(QWidget* pai, int n);
    void aoSairCaixa(QLineEdit* caixa);
    void aplicaPainelTarifas();
    void cbSel1_Click();
    void cbEquip_Click();
    void cbCliente_Click();
    void cbColeta_Click();
    void ConfiguraOpcoes();
    void CarregaTarifas();
    void cbGrupo_Click();
    // soComMedicaoPropria: leaves out the models that measure nothing of their own.
    void preencheEquip(const QString& sql, const QVariantList& valores, bool soComMedicaoPropria);
    void CarregaPeriodoEquip(qint32 cod);
    void DTPick0_Change(const QDate& inicio);
    void CarregaEntradasDigitais();
    void botDemandas_Click();

    QMap<int, QLineEdit*> caixas_;
    QStringList coletas_;
    bool trifasico_ = true;
    QList<int> itensLista_;
    bool ajustando_ = false;
    // Days between the stored range's dates.
    qint64 diasFaixa_ = 0;
};
