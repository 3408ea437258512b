#include "frmGrafMed.h"

#include "Banco.h"
#include "Dialogos.h"
#include "Equipamento.h"
#include "Textos.h"

#include <QPainter>
#include <QTabBar>

frmGrafMed::frmGrafMed(QWidget* pai)
    : TelaGrafico({QStringLiteral("frmGrafMed"), 3680, 3680, dadosGraf::kQuantidades, true}, pai)
{
    // Captions from the load to the first activation, when the selection takes over.
    static const int textos[] = {3335, 3330, 3685, 3690, 3695, 3700, 3705, 3710, 3715, 3720, 3725, 2910, 3816};
    for (int i = 1; i <= std::min(TabStrip1->count(), 23); ++i) {
        QString c;
        if (i <= int(std::size(textos)))
            c = TextoRes(textos[i - 1]);
        else if (i >= 15 && i <= 17)
            c = TextoRes(21573) + QStringList{QStringLiteral("RS"), QStringLiteral("ST"), QStringLiteral("RT")}[i - 15];
        TabStrip1->setTabText(i - 1, c);
        TabStrip1->setTabVisible(i - 1, !pulaGrafico(i));
    }
}

bool frmGrafMed::pulaGrafico(int i) const
{
    // Peak energies and the secondary voltage have no source: never queried or built.
    return dadosGraf::QuantidadeSemFonte(i);
}

// With no quantity chosen there is nothing to build: said, and the settings offered.
bool frmGrafMed::podeExecutar()
{
    const QString& vsel = modEquipamento::vgVSel;
    for (int i = 1; i <= std::min<int>(TabStrip1->count(), 23); ++i)
        if (i <= vsel.size() && vsel.at(i - 1) == QLatin1Char('1') && !pulaGrafico(i))
            return true;
    Dialogos::atual().pergunta(TextoRes(1355), Dialogos::SoOk, Dialogos::Exclamacao, TextoRes(1360));
    botConfig_Click();
    return false;
}

void frmGrafMed::AtualizaDescTabs()
{
    const QString& vsel = modEquipamento::vgVSel;
    for (int i = 1; i <= std::min(TabStrip1->count(), 23); ++i) {
        const bool mostra = i <= vsel.size() && vsel.at(i - 1) == QLatin1Char('1') && !pulaGrafico(i);
        TabStrip1->setTabText(i - 1, mostra ? GDesc(i) : QString());
        TabStrip1->setTabVisible(i - 1, !pulaGrafico(i));
    }
}

bool frmGrafMed::montaGraficos(const std::vector<int>& indices, bool bZoom)
{
    return montaCom(
        indices, bZoom,
        [&](const dadosGraf::PedidoGraf& base, const dadosGraf::Progresso& progresso) {
            dadosGraf::PedidoGraf pedido = base;
            pedido.quantidades = std::set<int>(indices.begin(), indices.end());
            return dadosGraf::MontaGrafMed(modData::vgConexao(), pedido, progresso);
        },
        [](const dadosGraf::GraficoMontado& g) { return g.quantidade; });
}

void frmGrafMed::desenhaExtras(QPainter& p, const QSizeF& t, int indice)
{
    if (indice != 3)
        return;
    QFont f = p.font();
    f.setBold(false);
    p.setFont(f);
    p.setPen(Qt::black);
    const QFontMetricsF fm(f);
    const QString cap = QStringLiteral("\"CAP\""), ind = QStringLiteral("\"IND\"");
    p.drawText(QPointF(t.width() - 130 - fm.horizontalAdvance(cap), 850 + fm.ascent()), cap);
    p.drawText(QPointF(t.width() - 130 - fm.horizontalAdvance(ind), t.height() - 650 + fm.ascent()), ind);
}
