#include "frmGrafSim.h"

#include "Banco.h"
#include "Globais.h"
#include "MontaGrafPotencia.h"
#include "Textos.h"
#include "frmCnfRel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>
#include <QTabBar>

frmGrafSim::frmGrafSim(QWidget* pai)
    : TelaGrafico({QStringLiteral("frmGrafSim"), 3820, 3820, 2, true}, pai)
{
    // Zoom and back zoom always act on both graphs.
    ckTodos->setChecked(true);
    ckTodos->setEnabled(false);
}

QString frmGrafSim::GDesc(int n) const
{
    if (n == 2)
        return TextoRes(3920) + TextoRes(3685) + QStringLiteral("+") +
               QString::number(modGeral::vgAdicKVAr, 'f', 1) + TextoRes(3925);
    return TextoRes(3685);
}

void frmGrafSim::AtualizaDescTabs()
{
    TabStrip1->setTabText(0, GDesc(1));
    TabStrip1->setTabText(1, GDesc(2));
}

void frmGrafSim::configuraDialogo(OpcoesCnfRel& o) const
{
    o = OpcoesCnfRel{};
    o.bSetPoint = true;
}

void frmGrafSim::ajustaDialogo(frmCnfRel& d)
{
    // The added kVAr is this screen's own setting.
    d.EdBox[1]->setEnabled(true);
    d.Upd1[1]->setEnabled(true);
    for (QLabel* l : d.findChildren<QLabel*>())
        if (l->text() == TextoRes(1310))
            l->setEnabled(true);
}

bool frmGrafSim::montaGraficos(const std::vector<int>& indices, bool bZoom)
{
    // One pass builds both graphs; only those asked for are drawn, so that a zoom that
    // walks the graphs one by one leaves each with its own zoom history.
    return montaCom(
        indices, bZoom,
        [&](const dadosGraf::PedidoGraf& pedido, const dadosGraf::Progresso& progresso) {
            return dadosGraf::MontaGrafSim(modData::vgConexao(), pedido, modGeral::vgAdicKVAr, progresso);
        },
        [indices](const dadosGraf::GraficoMontado& g) {
            return std::find(indices.begin(), indices.end(), g.quantidade) != indices.end() ? g.quantidade : 0;
        });
}

void frmGrafSim::desenhaExtras(QPainter& p, const QSizeF& t, int)
{
    QFont f = p.font();
    f.setBold(false);
    p.setFont(f);
    p.setPen(Qt::black);
    const QFontMetricsF fm(f);
    const QString cap = u'"' + TextoRes(3935) + u'"', ind = u'"' + TextoRes(3940) + u'"';
    p.drawText(QPointF(t.width() - 130 - fm.horizontalAdvance(cap), 850 + fm.ascent()), cap);
    p.drawText(QPointF(t.width() - 130 - fm.horizontalAdvance(ind), t.height() - 650 + fm.ascent()), ind);
}
