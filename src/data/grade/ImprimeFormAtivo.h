#pragma once
// The print command of the main window on its active data window: a chart's picture, or
// the listing of a registry or query window's grid.
#include "data/edicao/GradeDados.h"

#include <QImage>
#include <QString>
#include <functional>

class QWidget;
class frmGauge;

// What the print command needs of the active data window.
struct JanelaImpressao {
    int vgTipo = 0;       // 1 registry, 3 chart, 5 query, 12 chart control
    QString vgTitulo;
    QWidget* janela = nullptr;
    GradeDados* grade = nullptr;          // kinds 1 and 5
    std::function<QImage()> copiaGrafico;  // kind 12: the chart's picture (also put on the clipboard)
    std::function<void()> imprimeGrafico;  // kind 3: the chart prints itself
    std::function<void(int situacao)> aoMudarSituacao;  // toolbar state while the listing runs
};

enum class ResultadoImpressao { NadaImpresso, Impresso, Recusado };
ResultadoImpressao ImprimeFormAtivo(const JanelaImpressao& j);
