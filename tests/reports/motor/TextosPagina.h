#pragma once
// The texts of a laid-out page as a reader meets them: top to bottom, then left to right
// along a line (texts whose tops differ by less than a hundredth of a millimetre share it).
#include "PaginaModelo.h"

#include <QStringList>
#include <algorithm>

inline QStringList TextosEmOrdem(const motor::Pagina& pagina)
{
    QList<const motor::ItemTexto*> t;
    for (const motor::ItemTexto& x : pagina.textos)
        t << &x;
    std::stable_sort(t.begin(), t.end(), [](const motor::ItemTexto* a, const motor::ItemTexto* b) {
        if (qAbs(a->area.top() - b->area.top()) > 0.01)
            return a->area.top() < b->area.top();
        return a->area.left() < b->area.left();
    });
    QStringList r;
    for (const motor::ItemTexto* x : t)
        r << x->texto;
    return r;
}
