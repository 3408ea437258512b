#include "Layout.h"

#include <cmath>

namespace Fennick {

SaidaLayout CalculaLayout(const EntradaLayout& e)
{
    SaidaLayout s;
    const int d = e.tpp;
    const bool boolOpt = e.tipo == TipoDeCampo::Boolean || e.tipo == TipoDeCampo::Option;
    const bool topoBase = e.alinhamento == 0 || e.alinhamento == 1;
    const int btn = e.botao ? 255 : 0;
    const bool spinner = e.tipo == TipoDeCampo::Spinner;
    const int sV = spinner && e.orientacao == 0 ? e.larguraScrV : 0;
    const int sH = spinner && e.orientacao == 1 ? e.alturaScrH : 0;
    s.framed = e.temCaption && (e.fillOn != 1 || e.fillNo != 1);

    int w0, h0;
    if (boolOpt)
        w0 = h0 = 200;
    else {
        h0 = e.h0Texto;
        w0 = e.w0Texto;
        if (e.aparencia == 1) { h0 += 4 * d; w0 += 4 * d; }
        else if (e.borda == 1) { h0 += 2 * d; w0 += 2 * d; }
    }
    s.w0 = w0;
    s.h0 = h0;

    int dx = 0, dy = 0, m = 0, b = 0;
    if (e.temCaption) {
        if (topoBase)
            dy = e.Lh + e.off;
        else {
            dy = s.framed ? e.Lh : 0;
            dx = e.Lw + e.off;
        }
        if (s.framed) {
            b = e.bordaShapePx * d;
            dy += 2 * e.off + b;
            int A = e.SW - dx - (topoBase ? e.Lw : 0) - 200;
            if (A < 250 || boolOpt)
                A = 250;
            m = A < 600 ? int(std::lround(A / 3.0)) : 200;
            dx += m + b;
        }
    }
    s.dx = dx; s.dy = dy; s.m = m; s.b = b;

    auto pixelCheio = [d](int t) { return int(std::floor(t / double(d) + 0.5)) * d; };
    s.larguraMinima = pixelCheio(w0 + dx + (e.temCaption && topoBase ? e.Lw : 0) + (spinner ? e.larguraScrV : 0) + btn);
    s.alturaMinima = pixelCheio(h0 + dy + sH);
    const int SW = std::max(e.SW, s.larguraMinima);
    const int SH = std::max(e.SH, s.alturaMinima);

    const int top = e.alinhamento == 1 ? 0 : dy;
    const int left = e.alinhamento == 3 ? 0 : dx;
    int pw, ph;
    if (boolOpt) {
        pw = 200;
        ph = 195;
    } else {
        const int iw = std::max(SW - dx - sV - btn, w0);
        pw = iw + sV + btn;
        const int ih = std::max(SH - dy - sH, h0);
        ph = ih + sH;
    }
    s.pic = QRect(left, top, pw, ph);

    if (e.temCaption) {
        const int lw = (topoBase ? e.Lw : 0) + 2 * m + dx;
        const int lh = h0 / 2 + dy;
        int capTop, lampTop, capLeft, lampLeft;
        if (e.alinhamento == 1) {
            lampTop = top + ph + dy - lh - b / 2;
            capTop = top + ph + e.off;
        } else {
            capTop = top - (e.alinhamento == 0 ? e.off + e.Lh : (s.framed ? e.Lh : 0));
            lampTop = b / 2;
        }
        if (e.alinhamento == 3) {
            capLeft = left + pw + e.off;
            lampLeft = capLeft + e.Lw + m - lw;
        } else if (e.alinhamento == 2) {
            capLeft = b / 2 + m;
            lampLeft = b / 2;
        } else {
            capLeft = left;
            lampLeft = b / 2;
        }
        s.lab = QRect(capLeft, capTop, e.Lw, e.Lh);
        s.lampada = QRect(lampLeft, lampTop, lw, lh);
        if (boolOpt && !s.framed && !topoBase)
            s.pic.moveTop(capTop + (e.Lh - ph) / 2);
    }

    if (!boolOpt) {
        const int f = e.aparencia == 1 ? 2 * d : (e.borda == 1 ? d : 0);
        s.caixa = QRect(f, f, pw - sV - btn - 2 * f, ph - sH - 2 * f);
        if (btn)
            s.bot = QRect(pw - 255 - f, f, 255, ph - 2 * f);
        if (spinner && e.orientacao == 1)
            s.scrH = QRect(f, ph - sH - f, pw - 2 * f - btn, sH);
        else if (spinner)
            s.scrV = QRect(pw - sV - btn - f, f, sV, ph - 2 * f);
    }
    return s;
}

} // namespace Fennick
