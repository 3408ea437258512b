#pragma once
// "Gráfico - Conteúdos Harmônicos": total distortion and seven odd harmonic orders of
// voltage or current, one tab each, one curve per phase.
#include "TelaGrafico.h"

class QRadioButton;

class frmGrafCH : public TelaGrafico
{
    Q_OBJECT
public:
    explicit frmGrafCH(QWidget* pai = nullptr);
    void AtualizaDescTabs() override;
    QString GDesc(int n) const override;
    void opQual_Click(int indice);
    int qualidade() const { return qualidade_; }

    QRadioButton* opQual[2];

protected:
    void configuraDialogo(OpcoesCnfRel& o) const override;
    bool montaGraficos(const std::vector<int>& indices, bool bZoom) override;
    QString tituloGrafico(int indice) const override;
    bool legendaPonta() const override { return false; }
    void equipamentoEscolhido() override;

private:
    int qualidade_ = 0;  // 0 voltage, 1 current
};
