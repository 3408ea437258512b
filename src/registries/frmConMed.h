#pragma once
// The measurement query: MEDIDAS rows of one equipment, laid out for its model.
#include "JanelaConsulta.h"

class frmConMed : public JanelaConsulta {
    Q_OBJECT
public:
    explicit frmConMed(QWidget* pai = nullptr);

protected:
    QList<ColunaGrade> colunasProjetadas() const override;
    void ajustaColunas(const QString& modelo, int fase) override;
};
