#pragma once
// The design settings of a dialog's grid from a table of columns (widths in twips, as the
// layouts give them: 15 to a pixel). Rows are neither added nor deleted; cells are
// filled from the fields named by each column.
#include <QString>
#include <QVariantMap>

struct ColunaDialogo {
    ColunaDialogo(QString c, QString t, int tp, bool trav, int larg, int maxLen = 0, QString masc = {}, bool multi = false)
        : campo(std::move(c)), titulo(std::move(t)), tipo(tp), travada(trav), larguraTwips(larg), maxLength(maxLen),
          mascara(std::move(masc)), multiLinha(multi)
    {
    }
    QString campo;
    QString titulo;
    int tipo = 0; // 0 text, 1 number, 2 date, 5 check box
    bool travada = false;
    int larguraTwips = 1545;
    int maxLength = 0;
    QString mascara;
    bool multiLinha = false;
};

inline QVariantMap ProjetoGradeDialogo(const QList<ColunaDialogo>& colunas)
{
    QVariantMap p{{QStringLiteral("Cols"), int(colunas.size())},
                  {QStringLiteral("FillType"), 1},
                  {QStringLiteral("AllowAddNew"), false},
                  {QStringLiteral("AllowDelete"), false},
                  {QStringLiteral("AllowUpdate"), true}};
    for (int c = 0; c < colunas.size(); ++c) {
        const ColunaDialogo& k = colunas[c];
        const QString n = QString::number(c);
        p.insert(QStringLiteral("DataField") + n, k.campo);
        p.insert(QStringLiteral("ColumnCaption") + n, k.titulo);
        p.insert(QStringLiteral("DataType") + n, k.tipo);
        p.insert(QStringLiteral("Locked") + n, k.travada);
        p.insert(QStringLiteral("ColumnWidth") + n, k.larguraTwips / 15);
        p.insert(QStringLiteral("MaxLength") + n, k.maxLength);
        p.insert(QStringLiteral("Mask") + n, k.mascara);
        p.insert(QStringLiteral("MultiLine") + n, k.multiLinha);
        p.insert(QStringLiteral("BrowseVisible") + n, 0);
    }
    return p;
}
