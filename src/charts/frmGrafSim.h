#pragma once
// "Gráfico - Simulação": the measured power factor beside the factor the same load would
// have with the added kVAr of the settings on every phase. Both graphs come from one pass
// and always share period and zoom.
#include "TelaGrafico.h"

class frmGrafSim : public TelaGrafico
{
    Q_OBJECT
public:
    explicit frmGrafSim(QWidget* pai = nullptr);
    void AtualizaDescTabs() override;
    QString GDesc(int n) const override;

protected:
    void configuraDialogo(OpcoesCnfRel& o) const override;
    void ajustaDialogo(frmCnfRel& d) override;
    bool montaGraficos(const std::vector<int>& indices, bool bZoom) override;
    QString tituloGrafico(int indice) const override { return GDesc(indice); }
    bool legendaPonta() const override { return false; }
    void desenhaExtras(QPainter& p, const QSizeF& t, int indice) override;
};
