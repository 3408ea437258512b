#pragma once
// Voltage-conformity bands per supply system and nominal voltage.
#include "JanelaCadastro.h"
#include "RegrasCadastro.h"

class QComboBox;
class QGroupBox;

class frmFxTensao : public JanelaCadastro {
    Q_OBJECT
public:
    explicit frmFxTensao(QWidget* pai = nullptr);
    QComboBox* cbSist = nullptr;
    QLineEdit* lbSistema = nullptr;

protected:
    QString valida() override;
    void padroesNovo() override;
    void leCampos(bool dosCampos) override;
    void aoMover() override;
    void aoSairCampo(int indice) override;
    void carregaTextos() override;

public:
    void AjustaMascaraAtual() override;

private:
    void sistemaEscolhido(int item);
    Cadastro::CamposFaixa f_;
    QGroupBox* frames_[2] = {nullptr, nullptr};
};
