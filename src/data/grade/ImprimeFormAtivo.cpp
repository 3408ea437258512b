/*
 * Prints a data window according to its vgTipo: kind 12 is drawn here as a picture, kind 3 is left
 * to the window's own callback, and kinds 1 and 5 run the grid listing inside a progress window.
 * Both chart kinds ask for confirmation first, and a refusal comes back as Recusado, apart from
 * NadaImpresso. At the end the focus returns to the window, whichever branch ran.
 */
#include "ImprimeFormAtivo.h"

#include "Captura.h"
#include "Dialogos.h"
#include "ListagemGrade.h"
#include "Textos.h"
#include "frmGauge.h"

#include <QApplication>
#include <QClipboard>
#include <QPainter>
#include <QPrinter>
#include <QWidget>

namespace {

bool Confirma(const JanelaImpressao& j)
{
    return Dialogos::atual().pergunta(TextoRes(8165) + j.vgTitulo.toUpper() + u'?', Dialogos::SimNao,
                                      Dialogos::Pergunta, TextoRes(44))
           == Dialogos::Sim;
}

ResultadoImpressao ImprimeGraficoControle(const JanelaImpressao& j)
{
    if (!Confirma(j))
        return ResultadoImpressao::Recusado;
    const QImage figura = j.copiaGrafico ? j.copiaGrafico() : QImage();
    if (figura.isNull())
        return ResultadoImpressao::NadaImpresso;
    // The picture reaches the clipboard before a printer is chosen, so it stays there even when
    // that choice is cancelled.
    if (QClipboard* cb = QGuiApplication::clipboard())
        cb->setImage(figura);
    QPrinter impressora(QPrinter::HighResolution);
    impressora.setDocName(j.vgTitulo);
    if (!ImpressoraDisponivel())
        PreparaSaidaPdf(impressora, j.vgTitulo);
    if (!EscolheImpressora(impressora, j.janela))
        return ResultadoImpressao::NadaImpresso;
    const QPageLayout::Orientation antes = impressora.pageLayout().orientation();
    impressora.setPageOrientation(QPageLayout::Landscape);
    QPainter p;
    bool ok = p.begin(&impressora);
    if (ok) {
        p.drawText(0, p.fontMetrics().ascent(), QStringLiteral(" "));
        // At its own size: screen pixels taken at the screen's resolution.
        const double escala = impressora.resolution() / double(figura.logicalDpiX() > 0 ? figura.logicalDpiX() : 96);
        // With a 96 dpi picture on a 1200 dpi printer the scale is 12.5, so 960 pixels become
        // 12000 dots, 10 inches on paper.
        p.drawImage(QRectF(0, 0, figura.width() * escala, figura.height() * escala), figura);
        ok = p.end();
    }
    impressora.setPageOrientation(antes);
    return ok ? ResultadoImpressao::Impresso : ResultadoImpressao::NadaImpresso;
}

} // namespace

ResultadoImpressao ImprimeFormAtivo(const JanelaImpressao& j)
{
    ResultadoImpressao r = ResultadoImpressao::NadaImpresso;
    switch (j.vgTipo) {
    case 12:
        r = ImprimeGraficoControle(j);
        break;
    case 3:
        if (!Confirma(j)) {
            r = ResultadoImpressao::Recusado;
            break;
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (j.janela)
            j.janela->setEnabled(false);
        // The callback returns nothing, so having run it counts as Impresso; without one the
        // result stays NadaImpresso.
        if (j.imprimeGrafico) {
            j.imprimeGrafico();
            r = ResultadoImpressao::Impresso;
        }
        if (j.janela)
            j.janela->setEnabled(true);
        QApplication::restoreOverrideCursor();
        break;
    case 1:
    case 5:
        if (j.grade) {
            frmGauge gauge(j.janela ? j.janela->window() : nullptr);
            gauge.vgFrmOrigem = j.grade;
            gauge.vgTituloOrigem = j.vgTitulo;
            gauge.aoMudarSituacao = j.aoMudarSituacao;
            gauge.setWindowTitle(j.vgTitulo);
            gauge.MostraGauge(1);
            // The result belongs to the gauge, so it is read before the gauge leaves scope; null
            // counts as nothing printed.
            const ResultadoListagem* l = gauge.ultimaListagem();
            r = l && l->impresso ? ResultadoImpressao::Impresso : ResultadoImpressao::NadaImpresso;
        }
        break;
    default:
        break;
    }
    if (j.janela)
        j.janela->setFocus();
    return r;
}
