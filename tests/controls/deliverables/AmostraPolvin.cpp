// GBotao: where its picture and caption go.
#include "Amostra.h"

#include "GBotao.h"

#include <QIcon>
#include <QPixmap>
#include <QWidget>

#include <algorithm>

namespace {

// One button of the sample. Together the rows cover the five caption alignments, 0 to 4, and both
// kinds of picture.
struct Botao
{
    const char* nome;
    QRect onde;
    const char* legenda;
    int alinhamento;
    QSize figura; // empty: no picture
    // Chooses between the icon and the pixmap overload of setPicture. The layout treats them
    // differently: an icon of 24x16 keeps its size, while a bitmap is scaled to fill the box.
    bool icone;
    // Turns on the left and top separators together.
    bool faixas;
};

const Botao botoes[] = {
    {"SoLegenda", QRect(400, 10, 80, 40), "Gravar", 0, {}, false, false},
    {"FiguraCentro", QRect(400, 60, 80, 60), "", 0, {16, 16}, false, false},
    {"LegendaAbaixo", QRect(400, 130, 100, 80), "Abrir", 1, {16, 16}, false, false},
    {"FiguraADireita", QRect(500, 10, 120, 60), "Sair", 2, {24, 16}, true, false},
    {"LegendaAcima", QRect(500, 80, 100, 80), "Copiar", 3, {16, 32}, false, true},
    {"FiguraAEsquerda", QRect(500, 170, 120, 60), "Colar", 4, {16, 16}, true, true},
};

// A plain filled picture, since only its size affects the layout. The fill matters because a new
// QPixmap holds undefined pixels.
QPixmap figura(QSize tamanho)
{
    QPixmap p(tamanho);
    p.fill(Qt::darkGreen);
    return p;
}

void montaPolvin(QWidget* form)
{
    for (const Botao& b : botoes) {
        auto* g = new GBotao(form);
        g->setObjectName(QString::fromUtf8(b.nome));
        // as a running host reads a form's stored buttons
        g->LePropriedades({{QStringLiteral("Caption"), QString::fromUtf8(b.legenda)},
                           {QStringLiteral("CaptionAlign"), b.alinhamento},
                           {QStringLiteral("LeftSeparator"), b.faixas},
                           {QStringLiteral("TopSeparator"), b.faixas}},
                          true);
        g->setGeometry(b.onde);
        // The table's {} is an invalid QSize, which counts as empty, so SoLegenda never gets a
        // picture.
        if (!b.figura.isEmpty()) {
            if (b.icone)
                g->setPicture(QIcon(figura(b.figura)));
            else
                g->setPicture(figura(b.figura));
        }
    }
}

QString retanguloPolvin(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Reports the rectangles the buttons themselves give for picture and caption, so no drawn pixels
// are compared.
QStringList descrevePolvin(QWidget* form)
{
    QStringList linhas;
    auto lista = form->findChildren<GBotao*>(Qt::FindDirectChildrenOnly);
    // A fixed order by name keeps the lines comparable between a process with one library and one
    // with several.
    std::sort(lista.begin(), lista.end(), [](GBotao* a, GBotao* b) { return a->objectName() < b->objectName(); });
    for (GBotao* g : lista) {
        linhas << QStringLiteral("GBotao %1 %2 figura %3 legenda %4")
                      .arg(g->objectName(), retanguloPolvin(g->geometry()), retanguloPolvin(g->RetanguloFigura()),
                           retanguloPolvin(g->RetanguloLegenda()));
    }
    return linhas;
}

} // namespace

// Hands out the two functions as pointers; the caller runs the first on a form before the second
// describes that form.
Amostra amostra_Polvin() { return {montaPolvin, descrevePolvin}; }
