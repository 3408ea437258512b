#pragma once
// Clients: code, name, address and tax number of the customers that recordings of
// portable devices are assigned to.
#include "JanelaCadastro.h"

class frmCliente : public JanelaCadastro {
    Q_OBJECT
public:
    explicit frmCliente(QWidget* pai = nullptr);

protected:
    QString valida() override;
    QString antesExcluir() override;
    void padroesNovo() override;
    void prontoParaEditar() override { HabilitaChave(); }
    void leCampos(bool dosCampos) override;
    void aoMover() override { HabilitaChave(); }
    void aoSairCampo(int) override { HabilitaChave(); }
    void carregaTextos() override;

private:
    void HabilitaChave();
    QString codigo_, nome_, cnpj_;
};

// A new client with a code and a name, asked in an input box over pai: what the
// collection and on-line windows hand the record-selection dialog as its call-back.
// Returns the new code followed by ")", or an empty text.
QString NovoCliente(QWidget* pai);
