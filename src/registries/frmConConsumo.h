#pragma once
// The collected consumption query: MED_CONSUMO rows of one equipment, every channel.
#include "JanelaConsulta.h"

class frmConConsumo : public JanelaConsulta {
    Q_OBJECT
public:
    explicit frmConConsumo(QWidget* pai = nullptr);

protected:
    QList<ColunaGrade> colunasProjetadas() const override;

};
