/*
 * Paints one page model through a QPainter in a fixed order, boxes, lines, images and then texts,
 * so a box's fill stays behind whatever is drawn after it.
 */
#include "PaginaModelo.h"

#include <QFont>
#include <QPainter>
#include <QPen>

namespace motor {

void DesenhaPagina(QPainter& p, const Pagina& pagina, double escala)
{
    // Drawn in tenths of a millimetre, so that fonts get whole pixel sizes in that unit.
    constexpr double kDecimos = 10.0;
    p.save();
    // One painter unit becomes 0.1 mm: at 4 device units per mm the scale is 0.4, so a 50 mm width
    // is 500 units and covers 200 on the device.
    p.scale(escala / kDecimos, escala / kDecimos);
    auto r = [](const QRectF& mm) {
        return QRectF(mm.left() * kDecimos, mm.top() * kDecimos, mm.width() * kDecimos, mm.height() * kDecimos);
    };
    for (const ItemCaixa& c : pagina.caixas) {
        p.setPen(QPen(Qt::black, c.espessura * kDecimos));
        p.setBrush(c.fundo.isValid() ? QBrush(c.fundo) : Qt::NoBrush);
        p.drawRect(r(c.area));
    }
    p.setBrush(Qt::NoBrush);
    for (const ItemLinha& l : pagina.linhas) {
        p.setPen(QPen(Qt::black, l.espessura * kDecimos));
        p.drawLine(l.de * kDecimos, l.ate * kDecimos);
    }
    for (const ItemImagem& i : pagina.imagens)
        p.drawImage(r(i.area), i.imagem);
    p.setPen(Qt::black);
    FonteTexto atual;
    bool temFonte = false;
    for (const ItemTexto& t : pagina.textos) {
        // Neighbouring texts in one font share a single setFont; `temFonte` makes the first text
        // set it even when its font equals the default held in `atual`.
        if (!temFonte || !(t.fonte == atual)) {
            // The default 8 pt gives 28.224, rounded to 28.
            QFont f(t.fonte.familia);
            // points to tenths of a millimetre: 1 pt = 0.3528 mm
            f.setPixelSize(qMax(1, qRound(t.fonte.pontos * 0.3528 * kDecimos)));
            f.setBold(t.fonte.negrito);
            f.setItalic(t.fonte.italico);
            p.setFont(f);
            atual = t.fonte;
            temFonte = true;
        }
        int flags = Qt::AlignTop;
        flags |= t.alinhamento == Alinhamento::Direita ? Qt::AlignRight
                 : t.alinhamento == Alinhamento::Centro ? Qt::AlignHCenter
                                                        : Qt::AlignLeft;
        QString texto = t.texto;
        // CRLF is replaced first, or each one would end up as two line breaks.
        texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        p.drawText(r(t.area), flags, texto);
    }
    p.restore();
}

}  // namespace motor
