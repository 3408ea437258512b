/*
 * Shows a recordset in a table view and keeps the view's current row and the recordset's current
 * record in step. The model turns row numbers into record marks to fetch cell values, and offers
 * just the rows known so far, growing as more pages are read. A new current row in the view moves
 * the recordset through posiciona; MostraAtual goes the other way, with ajustando_ set so that the
 * view's signal does not come back. Selection changes become a column range and a list of rows in
 * the order they were chosen.
 */
#include "GradeTabela.h"
#include "FormatoGrade.h"

#include <QHeaderView>
#include <QScrollBar>
#include <climits>

void ModeloRecordset::define(Recordset* rs, const QList<ColunaGrade>& colunas)
{
    // The reset must enclose all the changes, since the view may not query the model while
    // columns, indices and row count disagree.
    beginResetModel();
    rs_ = rs;
    colunas_ = colunas;
    // Kept parallel to colunas_, so a cell finds its field by column number without looking up the
    // name each time.
    indices_.clear();
    for (const ColunaGrade& c : colunas_)
        indices_ << (rs_ ? rs_->IndiceCampo(c.campo) : -1);
    // paged rows show what is read so far, the count is not asked for the first page
    linhas_ = rs_ && rs_->IsOpen() ? int(std::min<qint64>(rs_->LinhasConhecidas(), INT_MAX)) : 0;
    endResetModel();
}

bool ModeloRecordset::canFetchMore(const QModelIndex& pai) const
{
    // rows still to read, or a count that came after the rows shown (the end is then
    // known, the rows past them are not shown yet)
    return !pai.isValid() && rs_ && rs_->IsOpen() && (!rs_->FimConhecido() || rs_->LinhasConhecidas() > linhas_);
}

void ModeloRecordset::fetchMore(const QModelIndex& pai)
{
    if (!canFetchMore(pai))
        return;
    // Rows count from 0, so linhas_ is also the number of the first row not shown yet.
    rs_->MarcaDaLinha(linhas_);  // reads the page after the rows shown
    atualizaLinhas();
}

void ModeloRecordset::atualizaLinhas()
{
    if (!rs_ || !rs_->IsOpen())
        return;
    // Qt counts rows in int, hence the limit.
    const int novas = int(std::min<qint64>(rs_->LinhasConhecidas(), INT_MAX));
    // Rows are only added here; a smaller count needs the full reset of define.
    if (novas > linhas_) {
        // Qt wants the inclusive range before the count changes: going from 100 to 150 rows
        // announces 100 to 149.
        beginInsertRows({}, linhas_, novas - 1);
        linhas_ = novas;
        endInsertRows();
    }
}

void ModeloRecordset::religa() { define(rs_, colunas_); }

void ModeloRecordset::defineTitulo(int coluna, const QString& titulo)
{
    if (coluna < 0 || coluna >= colunas_.size())
        return;
    colunas_[coluna].titulo = titulo;
    emit headerDataChanged(Qt::Horizontal, coluna, coluna);
}

int ModeloRecordset::rowCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : linhas_; }
int ModeloRecordset::columnCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : int(colunas_.size()); }

// Moves the recordset itself to a grid row and tells whether it landed on a record.
// AbsolutePosition counts from 1 and grid rows from 0: from position 2 to row 4 the move is 4 - (2
// - 1) = 3, ending at position 5. Already being on the row causes no move.
bool ModeloRecordset::posiciona(int linha) const
{
    if (!rs_ || linha < 0 || linha >= linhas_)
        return false;
    const qint64 atual = rs_->AbsolutePosition();
    // Without a current record there is nothing to move relative to, so the count starts from the
    // first one.
    if (atual <= 0) {
        rs_->MoveFirst();
        rs_->Move(linha);
    } else if (atual - 1 != linha) {
        rs_->Move(linha - (atual - 1));
    }
    return !rs_->Bof() && !rs_->Eof();
}

QVariant ModeloRecordset::data(const QModelIndex& i, int papel) const
{
    if (!rs_ || !i.isValid() || (papel != Qt::DisplayRole && papel != Qt::TextAlignmentRole))
        return {};
    const ColunaGrade& c = colunas_[i.column()];
    // alinhamento is 1 for right and 2 for centre; other values mean left.
    if (papel == Qt::TextAlignmentRole)
        return int((c.alinhamento == 1 ? Qt::AlignRight : c.alinhamento == 2 ? Qt::AlignHCenter : Qt::AlignLeft)
                   | Qt::AlignVCenter);
    // Read without moving: a move would cancel the window's pending edit or new row.
    const QVariant valor = rs_->ValorDaMarca(rs_->MarcaDaLinha(i.row()), indices_[i.column()]);
    // Without a format the raw value goes out and the view's delegate writes it.
    return c.formato.isEmpty() ? valor : QVariant(FormataExibicao(valor, c.formato));
}

QVariant ModeloRecordset::headerData(int secao, Qt::Orientation o, int papel) const
{
    if (o == Qt::Horizontal && papel == Qt::DisplayRole && secao >= 0 && secao < colunas_.size())
        return colunas_[secao].titulo;
    // Row headers get Qt's default, the row number counted from 1.
    return QAbstractTableModel::headerData(secao, o, papel);
}

GradeTabela::GradeTabela(QWidget* pai) : QTableView(pai)
{
    // Must come before the connections: setModel creates the selection model they attach to, and
    // setting another model later would leave them on the old one.
    setModel(&modelo_);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { selecaoMudou(); });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& atual) {
        // Skipped while MostraAtual places the current row, because the recordset is then already
        // where it should be.
        if (!ajustando_ && atual.isValid())
            modelo_.posiciona(atual.row());
    });
}

QList<ColunaGrade> GradeTabela::ColunasDoRecordset(const Recordset& rs)
{
    QList<ColunaGrade> colunas;
    for (int i = 0; i < rs.FieldCount(); ++i) {
        ColunaGrade c;
        c.campo = rs.FieldName(i);
        c.titulo = c.campo;
        c.tamanho = rs.FieldSize(i);
        c.tipo = TipoDoCampo(rs.FieldType(i), c.tamanho);
        c.alinhamento = CampoNumerico(c.tipo) ? 1 : 0;
        colunas << c;
    }
    return colunas;
}

void GradeTabela::defineDados(Recordset* rs, QList<ColunaGrade> colunas)
{
    // An empty list means every field of the recordset, titled by its name, with numbers to the
    // right.
    if (colunas.isEmpty() && rs)
        colunas = ColunasDoRecordset(*rs);
    // The model must have its columns before the view can hide or size them.
    modelo_.define(rs, colunas);
    for (int i = 0; i < colunas.size(); ++i) {
        setColumnHidden(i, !colunas[i].visivel);
        // A width of 0 keeps the one the view has; cabeOTitulo may still widen the column
        // afterwards.
        if (colunas[i].largura > 0)
            setColumnWidth(i, colunas[i].largura);
        cabeOTitulo(i);
    }
    // The remembered selection refers to the columns and rows of the previous data.
    selInicio_ = selFim_ = -1;
    ordemLinhas_.clear();
}

int GradeTabela::ContaColunas() const { return int(modelo_.colunas().size()); }

ColunaGrade GradeTabela::Coluna(int indice) const
{
    // Visibility and width come from the view, since the user may have changed them after the
    // model got its list.
    ColunaGrade c = modelo_.colunas().value(indice);
    c.visivel = !isColumnHidden(indice);
    c.largura = columnWidth(indice);
    return c;
}

void GradeTabela::DefineVisivel(int indice, bool visivel) { setColumnHidden(indice, !visivel); }
void GradeTabela::DefineTitulo(int indice, const QString& titulo)
{
    modelo_.defineTitulo(indice, titulo);
    cabeOTitulo(indice);
}

// Only widens, never narrows, so a larger width that was set or dragged survives. Hidden columns
// are left alone.
void GradeTabela::cabeOTitulo(int indice)
{
    if (indice < 0 || indice >= modelo_.columnCount() || isColumnHidden(indice))
        return;
    const int precisa = horizontalHeader()->sectionSizeHint(indice);
    if (columnWidth(indice) < precisa)
        setColumnWidth(indice, precisa);
}

void GradeTabela::DefineSelecaoColunas(int inicio, int fim)
{
    // Keeps selecaoMudou from working out the range again from the intermediate selections; it is
    // stored directly below, and so holds even in a grid without rows.
    ajustando_ = true;
    clearSelection();
    if (inicio >= 0 && fim >= inicio && modelo_.rowCount() > 0) {
        const QItemSelection s(modelo_.index(0, inicio), modelo_.index(modelo_.rowCount() - 1, fim));
        selectionModel()->select(s, QItemSelectionModel::Select);
    }
    ajustando_ = false;
    selInicio_ = inicio >= 0 ? inicio : -1;
    selFim_ = inicio >= 0 ? fim : -1;
}

void GradeTabela::selecaoMudou()
{
    if (ajustando_)
        return;
    QItemSelectionModel* sm = selectionModel();
    const int linhas = modelo_.rowCount();
    selInicio_ = selFim_ = -1;
    // A grid that selects whole rows chooses rows only: its only row chosen, or all its rows,
    // would otherwise count as every column chosen.
    const bool porLinha = selectionBehavior() == QAbstractItemView::SelectRows;
    // Takes the first and last fully selected columns as the ends, so choosing columns 1 and 3
    // reports 1 to 3.
    for (int c = 0; c < modelo_.columnCount() && linhas > 0 && !porLinha; ++c) {
        if (sm->isColumnSelected(c, {})) {
            if (selInicio_ < 0)
                selInicio_ = c;
            selFim_ = c;
        }
    }
    QList<int> novas;
    for (const QModelIndex& i : sm->selectedRows())
        novas << i.row();
    // Rows still selected keep their earlier place and new ones go to the end: with 5, 2
    // remembered and 2, 5, 7 now selected, the order is 5, 2, 7.
    QList<int> ordem;
    for (int r : std::as_const(ordemLinhas_))
        if (novas.contains(r))
            ordem << r;
    for (int r : novas)
        if (!ordem.contains(r))
            ordem << r;
    ordemLinhas_ = ordem;
}

QList<Recordset::Bookmark> GradeTabela::SelBookmarks() const
{
    QList<Recordset::Bookmark> marcas;
    Recordset* rs = modelo_.dados();
    if (!rs)
        return marcas;
    // Collecting the marks moves the recordset from row to row, so its place is noted here and
    // restored at the end.
    const Recordset::Bookmark atual = rs->bookmark();
    for (int r : ordemLinhas_)
        if (modelo_.posiciona(r))
            marcas << rs->bookmark();
    if (atual >= 0)
        rs->IrPara(atual);
    return marcas;
}

void GradeTabela::Scroll(int colunas, int linhas)
{
    // The scroll mode is per item, so one step is one row; the scroll bar itself limits the value
    // to its range.
    verticalScrollBar()->setValue(verticalScrollBar()->value() + linhas);
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + colunas);
}

void GradeTabela::Religa()
{
    // Read before define, which replaces the model's columns, so that what the user hid or resized
    // goes into the new list.
    const QList<ColunaGrade> colunas = [this] {
        QList<ColunaGrade> c;
        for (int i = 0; i < ContaColunas(); ++i)
            c << Coluna(i);
        return c;
    }();
    modelo_.define(modelo_.dados(), colunas);
    for (int i = 0; i < colunas.size(); ++i)
        setColumnHidden(i, !colunas[i].visivel);
    MostraAtual();
}

void GradeTabela::MostraAtual()
{
    Recordset* rs = modelo_.dados();
    if (!rs)
        return;
    const qint64 pos = rs->AbsolutePosition();
    if (pos <= 0)
        return;
    // This has to come before the index is made, as a row beyond the model's count would give an
    // invalid one.
    modelo_.atualizaLinhas();  // a paged recordset may have gone past the rows shown
    ajustando_ = true;
    // Position 1 is row 0. With no current cell yet the column is -1, and the first column is
    // used.
    const QModelIndex i = modelo_.index(int(pos - 1), std::max(currentIndex().column(), 0));
    // NoUpdate moves the current cell without changing what the user has selected.
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
    scrollTo(i);
    ajustando_ = false;
}
