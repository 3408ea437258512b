#pragma once
// "Gráfico Sobrepostos - Medidas Elétricas": two to four measured quantities of one
// equipment in one chart.
#include "TelaGrafico.h"

class frmGrafSPMed1 : public TelaGrafico
{
    Q_OBJECT
public:
    explicit frmGrafSPMed1(QWidget* pai = nullptr);

protected:
    bool podeExecutar() override;
    bool montaGraficos(const std::vector<int>& indices, bool bZoom) override;
    QString tituloGrafico(int indice) const override;
    bool legendaPonta() const override { return false; }
    void desenhaExtras(QPainter& p, const QSizeF& t, int indice) override;
};
