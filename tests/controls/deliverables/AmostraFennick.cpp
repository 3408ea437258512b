// gMask: where its caption, boxes, button and bars go, and how it formats values.
#include "Amostra.h"

#include "gMask.h"

#include <QDate>
#include <QVariantMap>
#include <QWidget>

#include <algorithm>

namespace {

struct Controle
{
    const char* nome;
    QRect onde;
    // Set by name through Qt's property system, so each key must be spelled as gMask declares it;
    // an unknown name would only create a dynamic property and change nothing on screen.
    QVariantMap propriedades;
};

const Controle controles[] = {
    {"Simples", QRect(10, 10, 120, 24), {{"DataType", 0}}},
    {"CaptionTopo", QRect(10, 50, 160, 50), {{"Caption", "Nome"}, {"Alignment", 0}}},
    {"CaptionEsquerda", QRect(10, 110, 200, 24), {{"Caption", "Valor"}, {"Alignment", 2}, {"DataType", 1}, {"Mask", "9.999,99"}}},
    {"CaptionDireitaBotao", QRect(10, 150, 200, 24), {{"Caption", "Data"}, {"Alignment", 3}, {"DataType", 2}, {"BrowseVisible", 1}}},
    {"CaptionBaseMoldura", QRect(10, 190, 220, 70), {{"Caption", "Total"}, {"Alignment", 1}, {"FillStyleNoFocus", 0}}},
    {"SpinnerHorizontal", QRect(240, 10, 120, 40), {{"DataType", 3}, {"Orientation", 1}}},
    {"SpinnerVertical", QRect(240, 60, 120, 24), {{"DataType", 3}, {"Orientation", 0}}},
};

void montaFennick(QWidget* form)
{
    for (const Controle& c : controles) {
        auto* m = new gMask(form);
        m->setObjectName(QString::fromUtf8(c.nome));
        // A QVariantMap iterates in key order, not in the order written in the table:
        // CaptionEsquerda gets Alignment, Caption, DataType and then Mask.
        for (auto it = c.propriedades.cbegin(); it != c.propriedades.cend(); ++it)
            m->setProperty(it.key().toUtf8().constData(), it.value());
        // Comes after the properties, so the table's rectangle has the last word on position and
        // size.
        m->setGeometry(c.onde);
    }
}

QString retanguloFennick(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Writes one line for each mask on the form with its inner widgets below it, then the formatted
// values, which don't depend on the form.
QStringList descreveFennick(QWidget* form)
{
    QStringList linhas;
    // Direct children only, because a gMask may also live inside another control on a shared form,
    // and those are not part of this sample.
    auto mascaras = form->findChildren<gMask*>(Qt::FindDirectChildrenOnly);
    // Sorting by name makes the text independent of the order of the form's child list.
    std::sort(mascaras.begin(), mascaras.end(), [](gMask* a, gMask* b) { return a->objectName() < b->objectName(); });
    for (gMask* m : mascaras) {
        linhas << QStringLiteral("gMask %1 %2").arg(m->objectName(), retanguloFennick(m->geometry()));
        for (QWidget* parte : m->findChildren<QWidget*>()) {
            // Asks whether the part would show if the mask did, so the answer doesn't depend on
            // the form being shown.
            linhas << QStringLiteral("  %1 %2 %3")
                          .arg(QString::fromLatin1(parte->metaObject()->className()), retanguloFennick(parte->geometry()))
                          .arg(parte->isVisibleTo(m) ? QStringLiteral("visible") : QStringLiteral("hidden"));
        }
    }
    // Values through the control: the text it shows for each.
    const struct { int tipo; const char* mascara; QVariant valor; } valores[] = {
        {1, "9.999,99", 1234.5}, {1, "999,99", 2.5}, {2, "99/99/9999", QDate(2024, 3, 5)}, {0, "99/99", QStringLiteral("1234")},
    };
    // Each value gets a fresh mask without a parent, so nothing carries over from the previous
    // one. Type and mask are set before the value they have to format.
    for (const auto& v : valores) {
        gMask m;
        m.setDataType(v.tipo);
        m.setMask(QString::fromUtf8(v.mascara));
        m.setValue(v.valor);
        linhas << QStringLiteral("Value %1 %2 -> %3").arg(v.mascara, v.valor.toString(), m.Text());
    }
    return linhas;
}

} // namespace

// The test of all libraries declares this function by pasting the target's name after "amostra_",
// so the name must follow that pattern.
Amostra amostra_Fennick() { return {montaFennick, descreveFennick}; }
