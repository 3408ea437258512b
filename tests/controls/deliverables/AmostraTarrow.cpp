// gGrid: its columns, widths and stored design settings on a form.
#include "Amostra.h"

#include "gGrid.h"

#include <QWidget>

namespace {

void montaTarrow(QWidget* form)
{
    auto* g = new gGrid(form);
    g->setObjectName(QStringLiteral("Grade"));
    g->setGeometry(240, 100, 390, 170);
    // The columns must exist before the calls below address them by index, 0 to 2.
    g->setCols(3);
    const char* titulos[] = {"Código", "Descrição", "Valor"};
    for (int i = 0; i < 3; ++i) {
        g->setColumnCaption(i, QString::fromUtf8(titulos[i]));
        // Gives widths of 60, 100 and 140, all different so that swapped columns would show in the
        // text.
        g->setColumnWidth(i, 60 + 40 * i);
    }
    g->setMask(2, QStringLiteral("#.##0,00"));
    g->setLocked(0, true);
}

// Lists the grid's place, then each column's caption, width, mask and lock, then its stored
// properties. No sorting is needed, as the sample places a single grid.
QStringList descreveTarrow(QWidget* form)
{
    QStringList linhas;
    for (gGrid* g : form->findChildren<gGrid*>(Qt::FindDirectChildrenOnly)) {
        linhas << QStringLiteral("gGrid %1 %2,%3 %4x%5 colunas %6")
                      .arg(g->objectName())
                      .arg(g->x())
                      .arg(g->y())
                      .arg(g->width())
                      .arg(g->height())
                      .arg(g->Cols());
        for (int i = 0; i < g->Cols(); ++i)
            linhas << QStringLiteral("  %1 %2 %3 %4").arg(g->ColumnCaption(i)).arg(g->ColumnWidth(i)).arg(g->Mask(i)).arg(g->Locked(i));
        // The map iterates in key order, so these lines come out in the same order in every
        // process.
        const QVariantMap p = g->WriteProperties();
        for (auto it = p.begin(); it != p.end(); ++it)
            linhas << QStringLiteral("  %1=%2").arg(it.key(), it.value().toString());
    }
    return linhas;
}

} // namespace

Amostra amostra_Tarrow() { return {montaTarrow, descreveTarrow}; }
