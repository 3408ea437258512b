#include "GradeGGrid.h"

#include "gGrid.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTableView>

int GradeGGrid::ContaColunas() const { return grade_.Cols(); }

ColunaGrade GradeGGrid::Coluna(int indice) const
{
    ColunaGrade c;
    c.campo = grade_.DataField(indice);
    c.titulo = grade_.ColumnCaption(indice);
    c.visivel = !grade_.Grid()->isColumnHidden(indice);
    c.largura = grade_.ColumnWidth(indice);
    c.alinhamento = grade_.Alinhamento(indice);
    if (rs_) {
        const int i = rs_->IndiceCampo(c.campo);
        if (i >= 0) {
            c.tamanho = rs_->FieldSize(i);
            c.tipo = TipoDoCampo(rs_->FieldType(i), c.tamanho);
        }
    }
    return c;
}

void GradeGGrid::DefineVisivel(int indice, bool visivel) { grade_.Grid()->setColumnHidden(indice, !visivel); }

void GradeGGrid::DefineTitulo(int indice, const QString& titulo) { grade_.setColumnCaption(indice, titulo); }

void GradeGGrid::DefineLargura(int indice, int largura) { grade_.setColumnWidth(indice, largura); }

int GradeGGrid::SelStartCol() const
{
    const auto cols = grade_.Grid()->selectionModel()->selectedColumns();
    int r = -1;
    for (const auto& i : cols)
        r = r < 0 ? i.column() : std::min(r, i.column());
    return r;
}

int GradeGGrid::SelEndCol() const
{
    const auto cols = grade_.Grid()->selectionModel()->selectedColumns();
    int r = -1;
    for (const auto& i : cols)
        r = std::max(r, i.column());
    return r;
}

void GradeGGrid::DefineSelecaoColunas(int inicio, int fim)
{
    auto* sel = grade_.Grid()->selectionModel();
    sel->clearSelection();
    if (inicio < 0 || fim < inicio || grade_.modelo()->rowCount() == 0)
        return;
    const auto* m = grade_.modelo();
    sel->select(QItemSelection(m->index(0, inicio), m->index(m->rowCount() - 1, fim)),
                QItemSelectionModel::Select | QItemSelectionModel::Columns);
}

QList<Recordset::Bookmark> GradeGGrid::SelBookmarks() const
{
    QList<Recordset::Bookmark> r;
    for (const auto& i : grade_.Grid()->selectionModel()->selectedRows()) {
        const QVariant m = grade_.RowBookmarkDe(i.row());
        if (!m.isNull())
            r << m.toLongLong();
    }
    return r;
}

void GradeGGrid::Scroll(int colunas, int linhas)
{
    QTableView* v = grade_.Grid();
    v->verticalScrollBar()->setValue(v->verticalScrollBar()->value() + linhas);
    v->horizontalScrollBar()->setValue(v->horizontalScrollBar()->value() + colunas);
}

void GradeGGrid::Religa()
{
    const Recordset::Bookmark atual = rs_ ? rs_->bookmark() : -1;
    grade_.Refresh();
    if (atual >= 0)
        grade_.setBookmark(atual);
}

// The control keeps the rows it read: the written row is read again into its cache.
void GradeGGrid::RepintaAtual()
{
    if (rs_ && rs_->bookmark() >= 0)
        grade_.ReleLinha(rs_->bookmark());
    grade_.Grid()->viewport()->update();
}

// Moving the control to a bookmark raises its row events, and a window answering them may
// show its record again, which comes back here: only the outer call moves the grid. A row
// being edited in the control stays where it is (the recordset moved for that row).
void GradeGGrid::MostraAtual()
{
    if (!rs_ || mostrando_ || grade_.EditActive() != 1 || grade_.DataChanged())
        return;
    const Recordset::Bookmark marca = rs_->bookmark();
    if (marca < 0)
        return;
    QTableView* v = grade_.Grid();
    if (grade_.RowBookmark() == QVariant(marca)) {
        v->scrollTo(v->currentIndex());
        return;
    }
    mostrando_ = true;
    grade_.setBookmark(marca);
    mostrando_ = false;
    if (v->currentIndex().isValid())
        v->scrollTo(v->currentIndex());
}
