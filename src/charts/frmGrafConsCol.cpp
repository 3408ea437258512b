#include "frmGrafConsCol.h"

#include "Banco.h"
#include "MontaGrafSerie.h"
#include "Textos.h"

#include <QPushButton>
#include <QTabBar>

frmGrafConsCol::frmGrafConsCol(QWidget* pai)
    : TelaGrafico({QStringLiteral("frmGrafConsCol"), 91, 91, 4, true}, pai)
{
    setMinimumWidth(8445 / 15);
    botConfig->setEnabled(false);  // no settings for this screen
}

void frmGrafConsCol::showEvent(QShowEvent* e)
{
    TelaGrafico::showEvent(e);
    botConfig->setEnabled(false);
}

QString frmGrafConsCol::GDesc(int n) const
{
    return n >= 1 && n <= 4 ? TextoRes(2765 + n) : QString();
}

void frmGrafConsCol::AtualizaDescTabs()
{
    for (int n = 1; n <= 4; ++n)
        TabStrip1->setTabText(n - 1, GDesc(n));
}

bool frmGrafConsCol::montaGraficos(const std::vector<int>& indices, bool bZoom)
{
    AtualizaDescTabs();
    return montaCom(
        indices, bZoom,
        [&](const dadosGraf::PedidoGraf& pedido, const dadosGraf::Progresso& progresso) {
            return dadosGraf::MontaGrafConsCol(modData::vgConexao(), pedido, indices, progresso);
        },
        [](const dadosGraf::GraficoMontado& g) { return g.quantidade; });
}
