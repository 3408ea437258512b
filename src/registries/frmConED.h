#pragma once
// The digital-input movement query: MOV_ED rows of one equipment under its input names,
// with the missing flows computed before each query.
#include "JanelaConsulta.h"

class frmConED : public JanelaConsulta {
    Q_OBJECT
public:
    explicit frmConED(QWidget* pai = nullptr);

protected:
    QList<ColunaGrade> colunasProjetadas() const override;
    void equipamentoLido(const DadosEquip& d) override;
    void antesDaConsulta() override;
};
