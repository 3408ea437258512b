/*
 * Lists the rows of TABOCORRE by code through the base window, which receives the query, key and
 * layout in the constructor. Index 0 stands for the code and 1 for the description in fields,
 * labels and grid columns alike, so carregaTextos relies on the constructor's order of creation.
 */
#include "frmTabEve.h"

#include "data/TabelasFixas.h"
#include "shell/Textos.h"

#include <QStyle>
#include <algorithm>

frmTabEve::frmTabEve(QWidget* pai)
    : JanelaCadastro({QStringLiteral("frmTabEve"), QStringLiteral("SELECT * FROM TABOCORRE ORDER BY CODIGO"),
                      QStringLiteral("CODIGO"), {QStringLiteral("Codigo"), QStringLiteral("Codigo")}, false, false,
                      false, 1, QSize(5100, 3795)},
                     pai)
{
    QFont fonte(QStringLiteral("MS Sans Serif"));
    fonte.setPointSizeF(9.75);
    novoCampo(0, QStringLiteral("CODIGO"), 0, 0, 1175, 2, QStringLiteral("99"), 10, 0)->setFont(fonte);
    novoCampo(1, QStringLiteral("DESCRICAO"), 1, 0, 3145, 58, {}, 10, 1)->setFont(fonte);
    // Starting from the label's own font changes the weight alone.
    QFont negrito = rotulo(0)->font();
    negrito.setBold(true);
    rotulo(0)->setFont(negrito);
    novaColuna(QStringLiteral("CODIGO"), 1180);
    novaColuna(QStringLiteral("DESCRICAO"), 3115);
}

void frmTabEve::carregaTextos()
{
    setWindowTitle(TextoRes(6255));
    rotulo(0)->setText(TextoRes(1175));
    rotulo(1)->setText(TextoRes(3145));
    grade()->DefineTitulo(0, TextoRes(1180));
    grade()->DefineTitulo(1, TextoRes(3115));
    // The description column as wide as the longest description the program seeds, in the
    // language in use: each reads on one line.
    const QFontMetrics fm(grade()->font());
    int largura = 0;
    for (const LinhaOcorrencia& o : TabelaOcorrencias())
        largura = std::max(largura, fm.horizontalAdvance(TextoRes(o.texto)));
    const int margem = 2 * (grade()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grade()) + 1);
    // The width only grows: a column already wide enough keeps its width, even after a change to a
    // language with shorter texts.
    if (grade()->columnWidth(1) < largura + margem)
        grade()->DefineLargura(1, largura + margem);
}
