#pragma once
// "Gráfico - Entradas Digitais": flow, volume and mean flow of the first two pulse
// inputs, one graph each, named after the inputs' descriptions.
#include "TelaGrafico.h"

#include <array>

class frmGrafED : public TelaGrafico
{
    Q_OBJECT
public:
    explicit frmGrafED(QWidget* pai = nullptr);
    void AtualizaDescTabs() override;
    QString GDesc(int n) const override;

    // The six names from the inputs' descriptions (empty: "ED1", "ED2").
    static std::array<QString, 7> Descricoes(const QString& descEd1, const QString& descEd2);

protected:
    bool montaGraficos(const std::vector<int>& indices, bool bZoom) override;
    QString tituloGrafico(int indice) const override;
    bool legendaPonta() const override { return false; }
    void equipamentoEscolhido() override;
    void showEvent(QShowEvent* e) override;

private:
    std::array<QString, 7> desc_;
};
