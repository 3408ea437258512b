#pragma once
// "Gráfico - Demanda": the active and reactive demand of one equipment, integrated over
// windows of the equipment's integration interval, with the peak windows marked.
#include "TelaGrafico.h"

class frmGrafDem : public TelaGrafico
{
    Q_OBJECT
public:
    explicit frmGrafDem(QWidget* pai = nullptr);
    void AtualizaDescTabs() override;
    bool integrador() const { return integrador_; }

protected:
    QString GDesc(int n) const override;
    void configuraDialogo(OpcoesCnfRel& o) const override;
    bool montaGraficos(const std::vector<int>& indices, bool bZoom) override;
    void equipamentoEscolhido() override;

private:
    bool integrador_ = false;  // KM7600C: its rows hold the integrated demand
};
