#include "GBotaoLayout.h"

#include <algorithm>

namespace Polvin {

namespace {

// Halves round down, also below zero, as the original integer division did.
int metade(int v)
{
    return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

QSize tamanhoNaCaixa(const FiguraLayout& f)
{
    using namespace PolvinMedidas;
    const QSize n = f.natural;
    if (!f.bitmap)
        return QSize(std::min(n.width(), Caixa), std::min(n.height(), Caixa));
    // The longer side fills the box, also for a smaller bitmap.
    if (n.width() >= n.height())
        return QSize(Caixa, std::max(1, (n.height() * Caixa + n.width() / 2) / n.width()));
    return QSize(std::max(1, (n.width() * Caixa + n.height() / 2) / n.height()), Caixa);
}

} // namespace

SaidaLayout CalculaLayout(const EntradaLayout& e)
{
    using namespace PolvinMedidas;
    SaidaLayout s;
    const int W = e.controle.width();
    const int H = e.controle.height();
    const int L = e.faixaEsquerda ? Faixa : 0;
    const int T = e.faixaTopo ? Faixa : 0;
    const int O = e.deslocamentoLegenda;
    const int p = 1;
    const bool esticada = e.esticar && W > MargemEsticada;

    for (size_t i = 0; i < e.figuras.size(); ++i) {
        if (e.figuras[i].natural.isEmpty())
            continue;
        if (esticada) {
            s.figuras[i] = QRect(2 * p + L, 2 * p + T, W - MargemEsticada, H - MargemEsticada);
        } else {
            const QSize t = tamanhoNaCaixa(e.figuras[i]);
            s.figuras[i] = QRect(QPoint(metade(W + L - t.width()), metade(H + T - t.height())), t);
        }
    }

    if (e.legenda.isEmpty())
        return s;
    const int lw = e.legenda.width();
    const int lh = e.legenda.height();
    const bool comFigura = !e.figuras[0].natural.isEmpty() && !esticada;
    QPoint legenda;
    if (!comFigura) {
        switch (e.alinhamento) {
        case 1: legenda = QPoint(metade(W + L - lw), metade(H + T - lh - O)); break;
        case 2: legenda = QPoint(O + L, metade(H - lh)); break;
        case 3: legenda = QPoint(metade(W - lw), O); break;
        case 4: legenda = QPoint(W - O - lw, metade(H - lh)); break;
        default: legenda = QPoint(metade(W + L - lw), metade(H + T - lh)); break;
        }
        s.legenda = QRect(legenda, e.legenda);
        return s;
    }

    const int pw = s.figuras[0].width();
    const int ph = s.figuras[0].height();
    QPoint figura = s.figuras[0].topLeft();
    switch (e.alinhamento) {
    case 1: // caption under the picture
        figura = QPoint(metade(W + L - pw), metade(H + T - O - ph - lh) - 2 * p);
        legenda = QPoint(metade(W + L - lw), figura.y() + ph + O);
        break;
    case 3: // caption over the picture
        legenda = QPoint(metade(W + L - lw), metade(H + T - O - ph - lh));
        figura = QPoint(metade(W + L - pw), legenda.y() + lh + O + 2 * p);
        break;
    case 2: // picture at the right, caption left of it
        figura = QPoint(W - O - pw - 2 * p, metade(H + T - ph));
        legenda = QPoint(figura.x() - O - lw, metade(H + T - lh));
        break;
    case 4: // picture at the left, caption right of it
        figura = QPoint(2 * p + O + L, metade(H + T - ph));
        legenda = QPoint(figura.x() + pw + O, metade(H + T - lh));
        break;
    default:
        legenda = QPoint(metade(W + L - lw), metade(H + T - lh));
        break;
    }
    if (e.alinhamento != 0) {
        for (auto& r : s.figuras)
            if (!r.isNull())
                r.moveTopLeft(figura);
    }
    s.legenda = QRect(legenda, e.legenda);
    return s;
}

} // namespace Polvin
