#pragma once
// "Configurações dos Dados": the modal settings dialog of every chart screen. The screen
// sets the option flags, shows it, and builds again with the new settings afterwards.
#include "ConfigGrafico.h"
#include "EquipamentoDoPrograma.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTimeEdit;

class frmCnfRel : public QDialog
{
    Q_OBJECT
public:
    // The options of the equipment equip, read from its row and stored back there; without
    // one, of the program's chosen equipment.
    explicit frmCnfRel(QWidget* pai = nullptr);
    explicit frmCnfRel(const EquipamentoEscolhido& equip, QWidget* pai = nullptr);
    ~frmCnfRel() override;

    OpcoesCnfRel opcoes;

    std::array<QLineEdit*, 4> EdBox{};   // 0 set point, 1 added kVAr, 3 integration (2 unused)
    std::array<QSpinBox*, 4> Upd1{};
    std::array<QTimeEdit*, 2> DTPick{};
    std::array<QCheckBox*, 4> ckFase{};
    QCheckBox* ckX;
    QComboBox* cbCH;
    QComboBox* cbTamanho;
    QListWidget* lsCampos;
    QLabel* lbCS;
    QPushButton* botOk;
    QPushButton* botCancelar;

    // Stores the settings; false (dialog stays open) when too many items are selected
    // or a write was given up.
    bool confirma();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void primeiraAtivacao();
    void saiDaCaixa(int i);
    void contaSelecao();

    const EquipamentoEscolhido equip_;
    bool ativado_ = false;
    bool trifasico_ = false;
    bool atualizandoKVAr_ = false;
    QList<int> itensListados_;
    QGroupBox* frPonta_;
    QGroupBox* frDemanda_;
    QLabel* lbFases_;
    QLabel* lbCH_;
    QLabel* lbCampos_;
    QLabel* lbSetPoint_;
    QLabel* lbFonte_;
};
