#include "frmGrafSPMed1.h"

#include "Banco.h"
#include "Dialogos.h"
#include "Equipamento.h"
#include "Textos.h"

#include <QCheckBox>
#include <QPainter>

frmGrafSPMed1::frmGrafSPMed1(QWidget* pai)
    : TelaGrafico({QStringLiteral("frmGrafSPMed1"), 6801, 237, 1, false}, pai)
{
    ckTodos->setChecked(false);
    ckTodos->hide();
    ckCor->setChecked(true);
    ckCor->hide();
}

bool frmGrafSPMed1::podeExecutar()
{
    switch (dadosGraf::ConfereSobreposicao(modEquipamento::vgVSel)) {
    case dadosGraf::ErroSobreposicao::Muitos:
        Dialogos::atual().pergunta(TextoRes(267), Dialogos::SoOk, Dialogos::Exclamacao, TextoRes(268));
        botConfig_Click();
        return false;
    case dadosGraf::ErroSobreposicao::Poucos:
        Dialogos::atual().pergunta(TextoRes(269), Dialogos::SoOk, Dialogos::Exclamacao, TextoRes(268));
        botConfig_Click();
        return false;
    default:
        return true;
    }
}

bool frmGrafSPMed1::montaGraficos(const std::vector<int>& indices, bool bZoom)
{
    // A zoom after a settings change builds too: the 2-to-4 rule holds on every build.
    if (dadosGraf::ConfereSobreposicao(modEquipamento::vgVSel) != dadosGraf::ErroSobreposicao::Nenhum)
        return podeExecutar();
    return montaCom(
        indices, bZoom,
        [](const dadosGraf::PedidoGraf& pedido, const dadosGraf::Progresso& progresso) {
            return dadosGraf::MontaGrafSPMed(modData::vgConexao(), pedido, progresso);
        },
        [](const dadosGraf::GraficoMontado&) { return 1; });
}

QString frmGrafSPMed1::tituloGrafico(int) const
{
    return TextoRes(289);
}

void frmGrafSPMed1::desenhaExtras(QPainter& p, const QSizeF& t, int)
{
    if (!grafico(1).AdicFatorPotencia)
        return;
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(160);
    f.setUnderline(true);
    p.setFont(f);
    p.setPen(Qt::black);
    const QFontMetricsF fm(f);
    const QString cap = QStringLiteral("\"FP CAP\""), ind = QStringLiteral("\"FP IND\"");
    p.drawText(QPointF(t.width() - 1190 - fm.horizontalAdvance(cap), 840 + fm.ascent()), cap);
    p.drawText(QPointF(t.width() - 1190 - fm.horizontalAdvance(ind), t.height() - 610 + fm.ascent()), ind);
}
