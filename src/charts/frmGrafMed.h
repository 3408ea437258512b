#pragma once
// "Gráfico - Medidas Elétricas": one chart per measured quantity of one equipment.
#include "TelaGrafico.h"

class frmGrafMed : public TelaGrafico
{
    Q_OBJECT
public:
    explicit frmGrafMed(QWidget* pai = nullptr);
    void AtualizaDescTabs() override;

protected:
    bool pulaGrafico(int i) const override;
    bool podeExecutar() override;
    bool montaGraficos(const std::vector<int>& indices, bool bZoom) override;
    void desenhaExtras(QPainter& p, const QSizeF& t, int indice) override;
};
