#pragma once
// gGrid: the data grid of Tarrow. A QTableView (grd) over the grid's own model shows the
// host's rows; the current cell is edited by a gMask laid exactly over it (msk(0) for
// ordinary columns, one own editor per lookup column); every write is left to the host
// through the row events. Column model and design settings: ColunasGrade; row reads:
// LeitorLinhas/ModeloGrade; value rules: RegrasGrade.
#include "ColunasContidas.h"
#include "ColunasGrade.h"
#include "DescritorCampo.h"
#include "FonteLinhas.h"
#include "ModeloGrade.h"
#include "TarrowExport.h"

#include <QMap>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <QWidget>
#include <optional>
#include <memory>

class QLabel;
class QTableView;
#include "gMask.h"
class FonteLista;

class TARROW_EXPORT gGrid : public QWidget {
    Q_OBJECT
public:
    explicit gGrid(QWidget* parent = nullptr);
    ~gGrid() override;

    // --- design settings and life cycle
    QVariantMap WriteProperties() const;
    void ReadProperties(const QVariantMap& p, bool modoUsuario = true);
    void InitProperties();
    Tarrow::ColunasGrade& colunas() { return m_cfg; }

    // --- column model (Index -1: the current column; outside the columns: ErroGrade 9)
    int Cols() const { return m_cfg.Cols(); }
    void setCols(int n);
    int Col() const;
    void setCol(int c);
    int Row() const; // current row among all rows, -1 none
    void setRow(int r);
    QString DataField(int Index = -1) const { return m_cfg.coluna(Index).DataField; }
    void setDataField(int Index, const QString& v) { m_cfg.coluna(Index).DataField = v; marca("DataField"); }
    QString ColumnCaption(int Index = -1) const { return m_cfg.coluna(Index).ColumnCaption; }
    void setColumnCaption(int Index, const QString& v);
    int ColumnWidth(int Index = -1) const; // pixels
    void setColumnWidth(int Index, int v);
    int DataType(int Index = -1) const { return m_cfg.coluna(Index).DataType; }
    void setDataType(int Index, int v);
    QString Mask(int Index = -1) const { return m_cfg.coluna(Index).Mask; }
    void setMask(int Index, const QString& v) { m_cfg.coluna(Index).Mask = v; marca("Mask"); }
    bool Locked(int Index = -1) const { return m_cfg.coluna(Index).Locked; }
    void setLocked(int Index, bool v);
    int Max(int Index = -1) const { return m_cfg.coluna(Index).Max; }
    void setMax(int Index, int v) { m_cfg.coluna(Index).Max = v; marca("Max"); }
    int Min(int Index = -1) const { return m_cfg.coluna(Index).Min; }
    void setMin(int Index, int v) { m_cfg.coluna(Index).Min = v; marca("Min"); }
    int MaxLength(int Index = -1) const { return m_cfg.coluna(Index).MaxLength; }
    void setMaxLength(int Index, int v) { m_cfg.coluna(Index).MaxLength = v; marca("MaxLength"); }
    int BrowseVisible(int Index = -1) const { return m_cfg.coluna(Index).BrowseVisible; }
    void setBrowseVisible(int Index, int v) { m_cfg.coluna(Index).BrowseVisible = v; marca("BrowseVisible"); }
    QString FieldColumn(int Index = -1) const { return m_cfg.coluna(Index).FieldColumn; }
    void setFieldColumn(int Index, const QString& v);
    QString BoundColumn(int Index = -1) const { return m_cfg.coluna(Index).BoundColumn; }
    void setBoundColumn(int Index, const QString& v);
    QString ListFields(int Index = -1) const { return m_cfg.coluna(Index).ListFields; }
    void setListFields(int Index, const QString& v);
    int LargeChange(int Index = -1) const { return m_cfg.coluna(Index).LargeChange; }
    void setLargeChange(int Index, int v) { m_cfg.coluna(Index).LargeChange = v; marca("LargeChange"); }
    int SmallChange(int Index = -1) const { return m_cfg.coluna(Index).SmallChange; }
    void setSmallChange(int Index, int v) { m_cfg.coluna(Index).SmallChange = v; marca("SmallChange"); }
    bool MultiLine(int Index = -1) const { return m_cfg.coluna(Index).MultiLine; }
    void setMultiLine(int Index, bool v) { m_cfg.coluna(Index).MultiLine = v; marca("MultiLine"); }
    QString ColumnTag(int Index = -1) const { return m_cfg.coluna(Index).ColumnTag; }
    void setColumnTag(int Index, const QString& v) { m_cfg.coluna(Index).ColumnTag = v; marca("ColumnTag"); }
    QString StuffChar(int Index = -1) const { return m_cfg.coluna(Index).StuffChar; }
    void setStuffChar(int Index, const QString& v) { m_cfg.coluna(Index).StuffChar = v; marca("StuffChar"); }
    // The cell alignment the view shows (0 left, 1 right, 2 centre).
    int Alinhamento(int Index = -1) const { return m_modelo->alinhamentos.value(m_cfg.resolve(Index)); }
    // The column's field description; set copies the column's settings from it (each member
    // the object does not answer leaves its setting as it was) and sizes, aligns and
    // arranges the editors. Only an index outside the columns fails (ErroGrade 9).
    std::shared_ptr<Tarrow::DescritorCampo> txtCampo(int Index = -1) const { return m_cfg.coluna(Index).FieldObject; }
    void settxtCampo(int Index, std::shared_ptr<Tarrow::DescritorCampo> objeto);
    int EditorIndex(int Index = -1) const { return m_cfg.coluna(Index).EditorIndex; }
    // The list source of the column's editor (the shared editor for a column without one).
    std::shared_ptr<FonteLista> RecordSource(int Index = -1) const;
    void setRecordSource(int Index, std::shared_ptr<FonteLista> fonte);
    gMask* msk(int i) const { return m_msk.value(i); }
    int CurrentEditor() const { return m_editorAtual; }
    gMask* editorAtual() const { return msk(m_editorAtual); }
    QTableView* Grid() const { return grd; }
    // The view's column collection, or one of its columns by number or name.
    Tarrow::ColunasContidas Columns() { return Tarrow::ColunasContidas(this); }
    Tarrow::ColunaContida Columns(const QVariant& Index) { return Columns().Item(Index); }
    // the view's first visible column, the columns in view and the selected rows
    int LeftCol() const;
    void setLeftCol(int c);
    int VisibleCols() const;
    QVariantList SelBookmarks() const; // bookmarks of the selected rows, in row order
    Tarrow::ModeloGrade* modelo() const { return m_modelo; }
    // the first and last selected column (-1: no column selected); a let of -1 clears the
    // column selection, and both ends set select the columns between them
    int SelStartCol() const;
    void setSelStartCol(int c);
    int SelEndCol() const;
    void setSelEndCol(int c);
    bool CurrentCellVisible() const; // the current cell lies in the view
    // 0 the current row is a stored row, 1 the current cell is on the add-new row, 2 the
    // add-new row has been typed into and is not stored yet
    int AddNewMode() const;

    // --- the view's own looks (saved with the design, but for RowHeight)
    QString Caption() const { return m_cfg.Caption; } // a title bar over the headers; "" none
    void setCaption(const QString& v);
    QColor BackColor() const { return m_cfg.BackColor; }
    void setBackColor(const QColor& v); // also the shared editor's; own editors keep theirs
    QColor ForeColor() const { return m_cfg.ForeColor; }
    void setForeColor(const QColor& v);
    QFont Font() const;
    void setFonte(const QFont& f); // also every editor's that serves a column now
    bool ColumnHeaders() const { return m_cfg.ColumnHeaders; }
    void setColumnHeaders(bool v);
    int RowHeight() const; // pixels
    void setRowHeight(int v);
    // the current cell's text; the let changes what the cell shows, as Value does
    QString Text() const;
    void setText(const QString& v);
    WId hwnd() const { return winId(); }

    bool AllowAddNew() const { return m_cfg.AllowAddNew; }
    void setAllowAddNew(bool v);
    bool AllowDelete() const { return m_cfg.AllowDelete; } // no side effect
    void setAllowDelete(bool v) { m_cfg.AllowDelete = v; marca("AllowDelete"); }
    bool AllowUpdate() const { return m_cfg.AllowUpdate; }
    void setAllowUpdate(bool v);
    bool SelectOnFocus() const { return m_cfg.SelectOnFocus; }
    void setSelectOnFocus(bool v) { m_cfg.SelectOnFocus = v; marca("SelectOnFocus"); }
    Tarrow::TipoEnchimento FillType() const { return Tarrow::TipoEnchimento(m_cfg.FillType); }
    void setFillType(Tarrow::TipoEnchimento v) { m_cfg.FillType = int(v); marca("FillType"); }
    // Kept and saved with the design; the grid applies them to nothing.
    int MousePointer() const { return m_cfg.MousePointer; }
    void setMousePointer(int v) { m_cfg.MousePointer = v; marca("MousePointer"); }
    QPixmap MouseIcon() const;
    void setMouseIcon(const QPixmap& v);
    QString IndexFields() const { return m_indexFields; }
    void setIndexFields(const QString& v) { m_indexFields = v; }
    int DataSourceType() const { return 2; }
    int EditActive() const { return m_editActive; }
    bool DataChanged() const { return m_modelo->editada(); }
    // False drops the current row's changes. Either way the value guards the row writes:
    // while it is True, Update, ReBind and Refresh return at once.
    void setDataChanged(bool v);
    int EstabStatus() const { return m_estabStatus; }
    void setEstabStatus(int v);
    int WhatsThisHelpID() const { return m_helpId; }
    void setWhatsThisHelpID(int v) { m_helpId = v; }

    // --- binding
    void setDataSource(Tarrow::FonteLinhas* fonte);
    Tarrow::FonteLinhas* DataSource() const { return m_fonte; }
    bool Bound() const { return m_bound; }
    void ReBind();
    void ReBind(int Index); // refills the list of the column's editor
    void Refresh();
    void Cls();
    void ListsRefill();
    QVariant Bookmark();
    void setBookmark(const QVariant& marca);
    QVariant RowBookmark() const; // the current row's bookmark
    QVariant RowBookmarkDe(int linha) const;
    // The host wrote the row with this bookmark outside the grid: a cached copy is read
    // again from the source (a row not cached is read fresh when shown). The source's
    // position is kept.
    void ReleLinha(const QVariant& marca);
    QVariant Value(int Index = -1);
    void setValue(int Index, const QVariant& v);
    void ColumnValue(QVariantList& Colunas);
    QVariantList GridColumns() const { return m_columnValue; }
    double ApproxRows() const { return m_approxRows; }

    // --- row exchange
    void Update();
    void CancelUpdate() { ReBind(); }

    // --- filter and find
    QString Filter() const { return m_cfg.Filter; }
    void setFilter(const QString& texto); // throws ErroGrade for unreadable text (kept stored)
    void FindFirst();
    void FindLast();
    void FindNext();
    void FindPrevious();
    bool NoMatch() const;
    void ArrumaGrid();

    // --- editors and keys
    void SetFocusMask();
    void SendK(int KeyCode);

signals:
    void Click();
    void DblClick();
    void KeyDown(int& KeyCode, int& Shift, QVariantList& ColumnValue, int ColumnCount, int CurCol);
    void KeyPress(int& KeyAscii, QVariantList& ColumnValue, int ColumnCount, int CurCol);
    void KeyUp(int& KeyCode, int& Shift, QVariantList& ColumnValue, int ColumnCount, int CurCol);
    void MouseDown(int& Button, int& Shift, double x, double y, int CurCol);
    void MouseMove(int& Button, int& Shift, double x, double y, int CurCol);
    void MouseUp(int& Button, int& Shift, double x, double y, int CurCol);
    void Change();
    void RecordTest(bool& InFilter);
    void ColumnDefaultValue(QVariantList& ColumnValue, int CurCol, QVariant& DefaultValue);
    void FillRecord(QVariantList& ColumnValue, int ColumnCount);
    void InitializeRow(QVariantList& ColumnValue, int ColumnCount);
    void LostFocusGrid();
    void PreValidate(QVariantList& ColumnValue, int ColumnCount);
    void CancelEdit();
    void UpdateRecord(QVariantList& ColumnValue, int ColumnCount, int& Status);
    void RowValidate(QVariantList& ColumnValue, int ColumnCount, int Action, int& Status);
    void DeleteRecord(QVariantList& ColumnValue, int& Status);
    void SkipRecord(bool NoMatch);
    void ButtonClick(int Col, bool& Cancel);
    void ActionButtonClick(QVariantList& ColumnValue, int Col, bool& Cancel);
    void RowColChange(QVariantList& ColumnValue, int ColumnCount, QVariant& LastRow, int LastCol);
    void AfterDelete();
    void BeforeInsert(int& Cancel);
    void Error(int Number, const QString& Description, const QString& Source);
    void ColResize(int ColIndex, int& Cancel);
    void ColumnsFilters(QVariantList& ColumnValue, int ColumnCount);
    void SetFilter(QVariantList& ColumnValue, int Col, int ColumnCount);
    void OpenRecordset(QVariant& vgRecordSet, QString& vgSQL, int Col);
    void Scroll(int& Cancel);
    void AfterScroll(int RealScroll);
    // A design setting was changed through its member (not by reading the design), under
    // the member's name: what a form designer saves.
    void propriedadeAlterada(const QString& nome);

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void marca(const char* nome) { emit propriedadeAlterada(QString::fromLatin1(nome)); }
    // columns and editors
    void aplicaColunas();
    void AlignColumn(int c);
    void carregaEditor(int n, int c);
    void descarregaEditor(int n);
    void ligaEditor(gMask* m, int n);
    void SetupEditor(int c);
    void SizeEditor();
    void ShowEditor(bool selectAll);
    bool padraoDaCelula(int r, int c);
    void escondeEditor();
    bool temLinhasOuColunasSelecionadas() const;
    int tipoEditor(int dt) const;
    // rows
    QVector<QVariant> montaLinha();
    QVariant mostraValor(int c, const QVariant& v);
    void FillFromFields();
    QVariant textoBinario(int c) const;
    QVariantList coletaValores(int linha, int acao);
    void CollectRow(int linha);
    bool PositionHost(int linha);
    bool escreveLinha(int linha);
    bool incluiLinha(int linha);
    void terminaEdicao();
    // The host's answer to a row write: 1 drops the changes (the write is over, true), any
    // other non-zero refuses and keeps the row in edit (false); 0 goes on (nullopt).
    std::optional<bool> respostaEscrita(int status);
    // A failure inside a row write reaches the host as one Error event.
    void relataFalha(const std::exception& e);
    void ErrorReport(int numero, const QString& texto, const QString& fonte);
    void releStatus();
    void atendePedido();
    // navigation
    void linhaMudou(const QModelIndex& atual, const QModelIndex& anterior);
    void mudancaLinha(const QVariant& ultimaLinha, int ultimaCol, bool mudou);
    void editorMudou(int n);
    void teclaEditor(int n, int& KeyCode, int& Shift);
    void caractereEditor(int n, int& KeyAscii);
    void andaEnter();
    bool teclaGrade(QKeyEvent* e);
    void apagaLinha();
    void rolou();
    bool cliqueNoCabecalho(QMouseEvent* e, QWidget* origem);
    void linhaRedimensionada(int linha, int altura);
    void InitNewRow(int linha); // completes the new row typed into the row linha
    void ShowLockedDefaults();
    void aplicaFiltro();
    void ajustaLegenda();
    int colunaDoEditor(int n) const; // the column an editor's event concerns
    void espelhaNoDescritor(int c);

    Tarrow::ColunasGrade m_cfg;
    QTableView* grd = nullptr;
    QLabel* m_legenda = nullptr;
    bool m_habilitado = true; // the control's own enabled state, as last heard
    int m_selIniCol = -1;
    Tarrow::ModeloGrade* m_modelo = nullptr;
    QMap<int, QPointer<gMask>> m_msk;
    QTimer timScroll;
    int m_leftColScroll = 0;

    Tarrow::FonteLinhas* m_fonte = nullptr;
    QList<Tarrow::Condicao> m_condicoes;
    bool m_bound = false;
    int m_editorAtual = 0;
    int m_editorCol = 0;
    int m_editActive = 1;
    bool m_writeGuard = false;
    bool m_quiet = false;
    int m_pendingKey = 0;
    int m_firstEditCol = -1;
    int m_enterDirection = 39;
    int m_estabStatus = 0;
    int m_helpId = 0;
    bool m_hasFocus = false;
    bool m_addNewFlag = false;
    bool m_voltando = false;
    bool m_arrastandoCabecalho = false; // a mouse button is down on the column headers
    bool m_restaurandoLargura = false;
    double m_approxRows = -1;
    QVariant m_currentBookmark;
    QString m_indexFields;
    QVariantList m_columnValue;
    QVariantList m_filterValue;
};

// Creates a control by its name ("Tarrow.gGrid"); nullptr for an unknown name.
TARROW_EXPORT QWidget* CriaControleTarrow(const QString& progId, QWidget* parent = nullptr);
