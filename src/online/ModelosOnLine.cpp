/*
 * Answers the cells and headings of three grids straight from the cycle's state, with captions
 * fetched through TextoRes. Requests for a role other than display text get an empty QVariant, so
 * the views keep their default look. Nothing is cached here: new values show once recarrega()
 * resets the model and the views ask again.
 */
#include "ModelosOnLine.h"

#include "CicloOnLine.h"
#include "Textos.h"

namespace OnLine {

QVariant ModeloHarmonicos::data(const QModelIndex& i, int papel) const
{
    if (papel != Qt::DisplayRole || !i.isValid())
        return {};
    // Row 0 carries a caption; the other rows carry the odd orders from 2 * row - 1, so row 1 is
    // 1, row 2 is 3 and row 25 is 49.
    if (i.column() == 0)
        return i.row() == 0 ? TextoRes(20716) : QString::number(2 * i.row() - 1);
    // Column 0 is the label, so column 1 reads series 0 and column 6 reads series 5.
    return QString::number(c_.harmonicas()[size_t(i.column() - 1)][size_t(i.row())], 'f', 2);
}

QVariant ModeloHarmonicos::headerData(int secao, Qt::Orientation o, int papel) const
{
    if (papel != Qt::DisplayRole || o != Qt::Horizontal)
        return {};
    // "Nº CH", then voltage and current of phases R, S and T.
    return TextoRes(4435 + 5 * secao);
}

void ModeloHarmonicos::recarrega()
{
    beginResetModel();
    endResetModel();
}

int ModeloOcorrencias::rowCount(const QModelIndex&) const { return int(c_.CodOcorrencia().size()); }

QVariant ModeloOcorrencias::data(const QModelIndex& i, int papel) const
{
    if (papel != Qt::DisplayRole || !i.isValid())
        return {};
    const QString codigo = c_.CodOcorrencia().value(i.row());
    if (i.column() == 0)
        return codigo;
    // Tested before the number is parsed, since toInt() would accept "00" as 0 and go on to look
    // up a description.
    if (codigo == QLatin1String("00"))
        return TextoRes(4820);  // "Nenhuma ocorrência registrada."
    bool ok = false;
    const int n = codigo.trimmed().toInt(&ok);
    return ok ? c_.DescOcorrencia().value(n) : QString();
}

QVariant ModeloOcorrencias::headerData(int secao, Qt::Orientation o, int papel) const
{
    if (papel != Qt::DisplayRole || o != Qt::Horizontal)
        return {};
    return TextoRes(secao == 0 ? 20718 : 20719);
}

void ModeloOcorrencias::recarrega()
{
    beginResetModel();
    endResetModel();
}

int ModeloManutencao::rowCount(const QModelIndex&) const { return c_.NumBancos(); }

QVariant ModeloManutencao::data(const QModelIndex& i, int papel) const
{
    if (papel != Qt::DisplayRole || !i.isValid())
        return {};
    switch (i.column()) {
    case 0:
        return i.row() + 1;
    case 1:
        return c_.AcionamentosBanco().value(i.row());
    default:
        return c_.TempoBanco().value(i.row());
    }
}

QVariant ModeloManutencao::headerData(int secao, Qt::Orientation o, int papel) const
{
    if (papel != Qt::DisplayRole || o != Qt::Horizontal)
        return {};
    return TextoRes(20720 + secao);
}

void ModeloManutencao::recarrega()
{
    beginResetModel();
    endResetModel();
}

}  // namespace OnLine
