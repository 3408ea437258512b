#pragma once
// The harmonic-content query: CH rows of one equipment, laid out for its model.
#include "JanelaConsulta.h"

class frmConCH : public JanelaConsulta {
    Q_OBJECT
public:
    explicit frmConCH(QWidget* pai = nullptr);

protected:
    QList<ColunaGrade> colunasProjetadas() const override;
    void ajustaColunas(const QString& modelo, int fase) override;
};
