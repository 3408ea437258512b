#pragma once
// Equipment: model, serial, description, input names, how the device is reached and
// its two consumption links; deleting one removes its registers too.
#include "CadastroBanco.h"
#include "JanelaCadastro.h"
#include "RegrasCadastro.h"

class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

class frmEquip : public JanelaCadastro {
    Q_OBJECT
public:
    explicit frmEquip(QWidget* pai = nullptr);

    QRadioButton* opMeio[3] = {nullptr, nullptr, nullptr};
    QComboBox* cbList = nullptr;
    QLineEdit *lbMeio = nullptr, *lb_Veloc = nullptr, *lbCodigo = nullptr, *lbEquipRelConsumo = nullptr,
              *lbEquipRelFilho = nullptr;
    QLabel *lbRelac = nullptr, *lbFiliado = nullptr;
    QPushButton *botSelEquipRel = nullptr, *botSelEquipFilho = nullptr;

    // The link pickers (the record-selection dialog) of the two link buttons.
    void escolheVinculo(Cadastro::Vinculo v);
    void MostraVinculos();

protected:
    QString valida() override;
    QString antesExcluir() override;
    QString aposGravar() override;
    void padroesNovo() override;
    void prontoParaEditar() override;
    void leCampos(bool dosCampos) override;
    void aoMover() override;
    void aoSairCampo(int indice) override;
    void carregaTextos() override;

private:
    void AjustaCampos();
    void meioEscolhido(int i);
    void mostraMeioEVelocidade();
    Cadastro::CamposEquip c_;
    qint32 codigo_ = 0;
    qint32 rel_ = 0, filho_ = 0;
    int veloc_ = Cadastro::kVelocidadePadrao;
    qint32 relAnterior_ = 0;
    QGroupBox *frame1_ = nullptr, *frame2_ = nullptr;
    QLabel *lbPorta_ = nullptr, *lbIp_ = nullptr, *lbRel_ = nullptr, *lbFil_ = nullptr;
};
