#pragma once
// "Consulta Consumos Coletados": the collected consumption registers, one tab per
// quantity, one series per channel.
#include "TelaGrafico.h"

class frmGrafConsCol : public TelaGrafico
{
    Q_OBJECT
public:
    explicit frmGrafConsCol(QWidget* pai = nullptr);
    void AtualizaDescTabs() override;
    QString GDesc(int n) const override;

protected:
    bool montaGraficos(const std::vector<int>& indices, bool bZoom) override;
    QString tituloGrafico(int indice) const override { return GDesc(indice); }
    bool legendaPonta() const override { return false; }
    void showEvent(QShowEvent* e) override;
};
