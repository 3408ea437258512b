#include "gGrid.h"

#include "RegrasGrade.h"
#include "gMask.h"
#include "Mascara.h"
#include "TeclasVirtuais.h"
#include "ModFennick.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QApplication>
#include <QBuffer>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>

#include <algorithm>
#include <functional>

using namespace Tarrow;

namespace {

// The keys the grid handles itself, as virtual keys: Enter, the moves and Delete; 0 for any
// other key (it goes to the editor).
int codigoVirtual(int k)
{
    const int v = TeclasVirtuais::Virtual(k);
    return (v == 13 || (v >= 33 && v <= 40) || v == 46) ? v : 0;
}

// Guards a flag for the length of a scope, putting back what it was.
struct Guarda {
    bool& f;
    bool antes;
    explicit Guarda(bool& flag, bool v = true) : f(flag), antes(flag) { f = v; }
    ~Guarda() { f = antes; }
};

// A text value is read with the regional decimal separator ("0,5" is not 0); anything else as a number.
double valorNumerico(const QVariant& v)
{
    return v.typeId() == QMetaType::QString ? modFennick::LeNumero(v.toString()) : v.toDouble();
}

// Cells are drawn on one line but in Memo columns, whose text wraps in a taller row.
class DelegadoCelula : public QStyledItemDelegate {
public:
    DelegadoCelula(std::function<bool(int)> quebra, QObject* pai) : QStyledItemDelegate(pai), m_quebra(std::move(quebra)) {}

protected:
    void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& i) const override
    {
        QStyledItemDelegate::initStyleOption(o, i);
        if (m_quebra(i.column()))
            o->features |= QStyleOptionViewItem::WrapText;
        else
            o->features &= ~QStyleOptionViewItem::WrapText;
    }

private:
    std::function<bool(int)> m_quebra;
};

} // namespace

gGrid::gGrid(QWidget* parent) : QWidget(parent)
{
    grd = new QTableView(this);
    m_legenda = new QLabel(this);
    m_legenda->setAlignment(Qt::AlignCenter);
    m_legenda->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_legenda->setAutoFillBackground(true);
    m_legenda->hide();
    m_modelo = new ModeloGrade(this);
    grd->setModel(m_modelo);
    grd->setItemDelegate(new DelegadoCelula(
        [this](int c) { return c >= 0 && c < Cols() && m_cfg.coluna(c).DataType == 4; }, grd));
    grd->setEditTriggers(QAbstractItemView::NoEditTriggers); // cells are edited by the gMask only
    grd->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grd->setSelectionBehavior(QAbstractItemView::SelectItems);
    grd->setTabKeyNavigation(false); // the editor, not the view, moves between cells
    grd->verticalHeader()->setDefaultSectionSize(22);
    grd->installEventFilter(this);
    grd->viewport()->installEventFilter(this);
    grd->horizontalHeader()->viewport()->installEventFilter(this);
    grd->verticalHeader()->viewport()->installEventFilter(this);
    connect(grd->verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int linha, int, int altura) { linhaRedimensionada(linha, altura); });
    m_modelo->leitor.montaLinha = [this] { return montaLinha(); };
    // Rows read, the source is back on its record: the lists' filters are the ones the host
    // gives for that record again, not those of the last row read.
    m_modelo->leitor.aposRestaurar = [this] {
        m_filterValue = QVariantList(Cols());
        emit ColumnsFilters(m_filterValue, Cols());
        for (int c = 0; c < Cols(); ++c) {
            ColunaConfig& k = m_cfg.coluna(c);
            k.FilterValue = m_filterValue.value(c);
            if (k.EditorIndex > 0)
                if (gMask* m = msk(k.EditorIndex)) {
                    Guarda q(m_quiet);
                    m->setSelectFilter(k.FilterValue.toString());
                }
        }
    };
    connect(grd->selectionModel(), &QItemSelectionModel::currentChanged, this, &gGrid::linhaMudou);
    // whole rows or columns selected (record selectors, headers): the editor steps aside
    connect(grd->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (temLinhasOuColunasSelecionadas())
            escondeEditor();
    });
    // A column the user resizes on the headers is the host's to refuse: it gets its old
    // width back. Either way, a column at or left of the editor's moves or sizes its cell.
    connect(grd->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int coluna, int antes, int) {
        if (m_arrastandoCabecalho && !m_restaurandoLargura) {
            int cancel = 0;
            emit ColResize(coluna, cancel);
            if (cancel) {
                Guarda g(m_restaurandoLargura);
                grd->horizontalHeader()->resizeSection(coluna, antes);
            }
        }
        if (editorAtual() && editorAtual()->isVisible())
            SizeEditor();
    });
    connect(grd->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { rolou(); });
    connect(grd->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { rolou(); });
    connect(grd, &QTableView::clicked, this, [this] { m_hasFocus = true; emit Click(); });
    connect(grd, &QTableView::doubleClicked, this, [this] { emit DblClick(); });

    m_cfg.carregaEditor = [this](int n, int c) { carregaEditor(n, c); };
    m_cfg.descarregaEditor = [this](int n) { descarregaEditor(n); };

    auto* m0 = new gMask(grd->viewport());
    ligaEditor(m0, 0);
    m0->hide();
    m_msk.insert(0, m0);

    timScroll.setSingleShot(true);
    timScroll.setInterval(200);
    connect(&timScroll, &QTimer::timeout, this, [this] {
        // a scroll counts as real when the first visible column moved since it started
        const int agora = grd->columnAt(0);
        const int real = agora != m_leftColScroll ? -1 : 0;
        m_leftColScroll = agora;
        emit AfterScroll(real);
    });
    // leaving the control, from the grid or from an editor, is reported once
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* antes, QWidget* agora) {
        const bool dentroAntes = antes && isAncestorOf(antes);
        const bool dentroAgora = agora && isAncestorOf(agora);
        if (dentroAgora)
            m_hasFocus = true;
        else if (dentroAntes) {
            m_hasFocus = false;
            emit LostFocusGrid();
        }
    });
    InitProperties();
    m_cfg.RunMode = true;
    resize(250, 60);
}

gGrid::~gGrid()
{
    // The focus leaves the view as its children go, after this body: the grid is no
    // longer a grid then, and must not hear of it.
    if (qApp)
        disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    for (int c = 0; c < Cols(); ++c)
        m_cfg.coluna(c).FieldObject.reset();
    for (int n : m_msk.keys())
        if (m_msk[n])
            m_msk[n]->setRecordSource(nullptr);
}

// ---------------------------------------------------------------- design settings

void gGrid::InitProperties()
{
    m_cfg.InitProperties();
    m_cfg.RunMode = false;
    aplicaColunas();
}

QVariantMap gGrid::WriteProperties() const
{
    QVariantMap m = m_cfg.WriteProperties();
    // the control's own enabled state, whoever set it
    if (testAttribute(Qt::WA_ForceDisabled))
        m.insert(QStringLiteral("Enabled"), false);
    else
        m.remove(QStringLiteral("Enabled"));
    return m;
}

void gGrid::ReadProperties(const QVariantMap& p, bool modoUsuario)
{
    for (int n : m_msk.keys())
        if (n != 0)
            descarregaEditor(n);
    m_cfg.ReadProperties(p, modoUsuario);
    m_bound = false;
    m_editActive = 1;
    m_approxRows = -1;
    m_enterDirection = 39;
    m_firstEditCol = -1;
    m_quiet = false;
    if (!m_cfg.Font.isEmpty()) {
        QFont f;
        if (f.fromString(m_cfg.Font)) {
            grd->setFont(f);
            msk(0)->setFonte(f);
        }
    }
    QPalette pal = grd->palette();
    pal.setColor(QPalette::Base, m_cfg.BackColor);
    pal.setColor(QPalette::Text, m_cfg.ForeColor);
    grd->setPalette(pal);
    msk(0)->setBackColor(m_cfg.BackColor);
    m_habilitado = m_cfg.Enabled; // read, not changed
    setEnabled(m_cfg.Enabled);
    grd->horizontalHeader()->setVisible(m_cfg.ColumnHeaders);
    m_modelo->linhaNova = m_cfg.AllowAddNew;
    ajustaLegenda();
    aplicaColunas();
}

// The caption, when there is one, is a bar across the top; the table fills the rest.
void gGrid::ajustaLegenda()
{
    m_legenda->setText(m_cfg.Caption);
    m_legenda->setVisible(!m_cfg.Caption.isEmpty());
    int topo = 0;
    if (!m_cfg.Caption.isEmpty()) {
        topo = std::min(height(), m_legenda->sizeHint().height() + 2);
        m_legenda->setGeometry(0, 0, width(), topo);
    }
    grd->setGeometry(0, topo, width(), std::max(0, height() - topo));
}

void gGrid::setCaption(const QString& v)
{
    m_cfg.Caption = v;
    ajustaLegenda();
    if (editorAtual() && editorAtual()->isVisible())
        SizeEditor();
    marca("Caption");
}

void gGrid::setBackColor(const QColor& v)
{
    m_cfg.BackColor = v;
    QPalette pal = grd->palette();
    pal.setColor(QPalette::Base, v);
    grd->setPalette(pal);
    msk(0)->setBackColor(v);
    marca("BackColor");
}

void gGrid::setForeColor(const QColor& v)
{
    m_cfg.ForeColor = v;
    QPalette pal = grd->palette();
    pal.setColor(QPalette::Text, v);
    grd->setPalette(pal);
    marca("ForeColor");
}

QFont gGrid::Font() const { return grd->font(); }

void gGrid::setFonte(const QFont& f)
{
    m_cfg.Font = f.toString();
    grd->setFont(f);
    m_legenda->setFont(f);
    msk(0)->setFonte(f);
    for (int c = 0; c < Cols(); ++c)
        if (const int n = m_cfg.coluna(c).EditorIndex; n > 0 && msk(n))
            msk(n)->setFonte(f);
    ajustaLegenda();
    if (editorAtual() && editorAtual()->isVisible())
        SizeEditor();
    marca("Font");
}

void gGrid::setColumnHeaders(bool v)
{
    m_cfg.ColumnHeaders = v;
    grd->horizontalHeader()->setVisible(v);
    marca("ColumnHeaders");
}

int gGrid::RowHeight() const { return grd->verticalHeader()->defaultSectionSize(); }

void gGrid::setRowHeight(int v)
{
    if (v <= 0)
        return;
    // never lower than the editor over a cell (as a row sized on its selector), nor than
    // its text boxes ask for in their font
    for (gMask* m : std::as_const(m_msk)) {
        if (!m)
            continue;
        v = std::max(v, std::max(13, m->minimumHeight()) + 2);
        for (const QLineEdit* caixa : m->findChildren<QLineEdit*>())
            v = std::max(v, caixa->minimumSizeHint().height() + 3);
    }
    QHeaderView* h = grd->verticalHeader();
    h->setDefaultSectionSize(v);
    // every row, also one the user sized on its selector
    for (int r = 0; r < h->count(); ++r)
        if (h->sectionSize(r) != v)
            h->resizeSection(r, v);
    if (editorAtual() && editorAtual()->isVisible())
        SizeEditor();
    marca("RowHeight");
}

QString gGrid::Text() const
{
    const int r = Row(), c = Col();
    if (r < 0 || c < 0 || c >= Cols())
        return {};
    return m_modelo->celula(r, c).toString();
}

void gGrid::setText(const QString& v)
{
    const int r = Row(), c = Col();
    if (r < 0 || c < 0 || c >= Cols())
        return;
    m_modelo->defineCelula(r, c, v);
    if (editorAtual() && m_editorCol == c) {
        Guarda q(m_quiet);
        if (m_cfg.coluna(c).DataType == 5)
            editorAtual()->setValue(!v.trimmed().isEmpty());
        else
            editorAtual()->setText(v);
    }
}

int gGrid::SelStartCol() const
{
    const QModelIndexList c = grd->selectionModel()->selectedColumns();
    if (c.isEmpty())
        return -1;
    return std::min_element(c.begin(), c.end(), [](const QModelIndex& a, const QModelIndex& b) {
               return a.column() < b.column();
           })->column();
}

int gGrid::SelEndCol() const
{
    const QModelIndexList c = grd->selectionModel()->selectedColumns();
    if (c.isEmpty())
        return -1;
    return std::max_element(c.begin(), c.end(), [](const QModelIndex& a, const QModelIndex& b) {
               return a.column() < b.column();
           })->column();
}

void gGrid::setSelStartCol(int c)
{
    m_selIniCol = c;
    if (c < 0 || c >= Cols()) {
        // the columns selected go; a cell or row selection stays
        QItemSelectionModel* sel = grd->selectionModel();
        for (const QModelIndex& i : sel->selectedColumns())
            sel->select(i, QItemSelectionModel::Deselect | QItemSelectionModel::Columns);
        m_selIniCol = -1;
    }
}

void gGrid::setSelEndCol(int c)
{
    if (c < 0 || c >= Cols() || m_selIniCol < 0) {
        setSelStartCol(-1);
        return;
    }
    if (m_modelo->rowCount() == 0)
        return;
    const int a = std::min(m_selIniCol, c), b = std::max(m_selIniCol, c);
    const QItemSelection faixa(m_modelo->index(0, a), m_modelo->index(m_modelo->rowCount() - 1, b));
    grd->selectionModel()->select(faixa, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Columns);
}

bool gGrid::CurrentCellVisible() const
{
    const QModelIndex i = grd->currentIndex();
    return i.isValid() && grd->viewport()->rect().intersects(grd->visualRect(i));
}

int gGrid::AddNewMode() const
{
    const int r = Row();
    if (r < 0 || !m_modelo->ehLinhaNova(r))
        return 0;
    return m_editActive == 2 ? 2 : 1;
}

void gGrid::setDataChanged(bool v)
{
    if (!v && m_modelo->editada()) {
        m_modelo->descartaEdicao();
        terminaEdicao();
        const QModelIndex i = grd->currentIndex();
        if (i.isValid() && editorAtual() && m_editorCol == i.column()) {
            Guarda q(m_quiet);
            editorAtual()->setText(m_modelo->celula(i.row(), i.column()).toString());
        }
    }
    m_writeGuard = v;
}

void gGrid::aplicaColunas()
{
    QStringList t;
    QList<int> a;
    for (int c = 0; c < Cols(); ++c) {
        t << m_cfg.coluna(c).ColumnCaption;
        a << m_cfg.coluna(c).alinhamento();
    }
    m_modelo->defineColunas(t, a);
    for (int c = 0; c < Cols(); ++c)
        grd->setColumnWidth(c, m_cfg.coluna(c).Largura);
    if (Cols() > 0)
        grd->setCurrentIndex(m_modelo->index(std::max(0, grd->currentIndex().row()), m_cfg.Col));
}

QPixmap gGrid::MouseIcon() const
{
    QPixmap p;
    if (!m_cfg.MouseIcon.isEmpty())
        p.loadFromData(m_cfg.MouseIcon, "PNG");
    return p;
}

void gGrid::setMouseIcon(const QPixmap& v)
{
    m_cfg.MouseIcon.clear();
    if (v.isNull()) {
        marca("MouseIcon");
        return;
    }
    QBuffer b(&m_cfg.MouseIcon);
    b.open(QIODevice::WriteOnly);
    v.save(&b, "PNG");
    marca("MouseIcon");
}

// ---------------------------------------------------------------- column model

void gGrid::setCols(int n)
{
    if (n <= 0)
        return;
    // the view's columns that remain keep their header, alignment, lock and visibility
    const int ficam = std::min(n, Cols());
    const QStringList titulos = m_modelo->titulos;
    const QList<int> alinhamentos = m_modelo->alinhamentos;
    const QList<bool> travadas = m_modelo->travadas;
    QList<bool> ocultas;
    for (int c = 0; c < ficam; ++c)
        ocultas << grd->isColumnHidden(c);
    m_cfg.setCols(n);
    aplicaColunas();
    for (int c = 0; c < ficam; ++c) {
        m_modelo->titulos[c] = titulos.value(c);
        m_modelo->alinhamentos[c] = alinhamentos.value(c);
        m_modelo->travadas[c] = travadas.value(c, true);
        grd->setColumnHidden(c, ocultas[c]);
    }
    for (int c = 0; c < n; ++c)
        m_modelo->travadas[c] = true;
    if (ficam > 0)
        emit m_modelo->headerDataChanged(Qt::Horizontal, 0, ficam - 1);
    marca("Cols");
}

void gGrid::AlignColumn(int c)
{
    m_modelo->defineAlinhamento(c, m_cfg.coluna(c).alinhamento());
}

void gGrid::settxtCampo(int Index, std::shared_ptr<DescritorCampo> objeto)
{
    const int c = m_cfg.resolve(Index);
    ColunaConfig& k = m_cfg.coluna(c);
    k.FieldObject = objeto;
    const DescritorCampo vazio; // an object that answers nothing
    const DescritorCampo& o = objeto ? *objeto : vazio;
    auto copia = [](auto& destino, const auto& valor) {
        if (valor)
            destino = *valor;
    };
    const std::optional<int> tipo = o.DataType();
    copia(k.DataType, tipo);
    if (!tipo || *tipo == TipoAcao) {
        copia(k.DataField, o.DataField());
        k.BrowseVisible = 2;
    } else {
        copia(k.ListFields, o.ListFields());
        copia(k.MaxLength, o.MaxLength());
        copia(k.Mask, o.Mask());
        copia(k.ColumnTag, o.Tag());
        copia(k.StuffChar, o.StuffChar());
        copia(k.BoundColumn, o.BoundColumn());
        copia(k.FieldColumn, o.DataField());
        copia(k.LargeChange, o.LargeChange());
        copia(k.SmallChange, o.SmallChange());
        copia(k.DataField, o.DataField());
        if (const QWidget* ct = o.CtPri()) {
            const QVariant travado = ct->property("Locked");
            if (travado.isValid())
                k.Locked = travado.toBool();
        }
        copia(k.BrowseVisible, o.BrowseVisible());
        copia(k.Max, o.Max());
        copia(k.Min, o.Min());
    }
    // the header shows the field's name, and the column is at least as wide as it
    k.ColumnCaption = k.DataField;
    m_modelo->titulos[c] = k.DataField;
    emit m_modelo->headerDataChanged(Qt::Horizontal, c, c);
    const int medida = QFontMetrics(grd->font()).horizontalAdvance(k.DataField) + 6;
    const int largura = std::max(o.Width().value_or(0), medida);
    if (k.DataType == 6) {
        // the options are the captions of the primary control's array, by their index
        const QWidget* ct = o.CtPri();
        if (ct && ct->parentWidget()) {
            QMap<int, QString> legendas;
            int maior = 0;
            for (const QWidget* w : ct->parentWidget()->findChildren<QWidget*>()) {
                if (w->objectName().compare(ct->objectName(), Qt::CaseInsensitive) != 0)
                    continue;
                bool ok = false;
                const int i = w->property("Index").toInt(&ok);
                if (!ok || i < 0 || i > 400)
                    continue;
                legendas.insert(i, w->property("text").toString());
                maior = std::max(maior, i);
            }
            QStringList lista;
            for (int i = 0; i <= maior; ++i)
                lista << legendas.value(i);
            k.ListFields = lista.join(QLatin1Char('|'));
            if (!k.ListFields.isEmpty())
                k.BrowseVisible = 1;
        }
    }
    k.Largura = largura;
    grd->setColumnWidth(c, largura);
    AlignColumn(c);
    m_cfg.ArrangeEditors();
}

int gGrid::Col() const
{
    const QModelIndex i = grd->currentIndex();
    return i.isValid() ? i.column() : m_cfg.Col;
}

void gGrid::setCol(int c)
{
    if (c > Cols() - 1 || c < 0)
        return;
    m_cfg.Col = c;
    const int r = std::max(0, grd->currentIndex().row());
    if (r < m_modelo->rowCount())
        grd->setCurrentIndex(m_modelo->index(r, c));
    marca("Col");
}

int gGrid::Row() const { return grd->currentIndex().isValid() ? grd->currentIndex().row() : -1; }

void gGrid::setRow(int r)
{
    if (r >= 0 && r < m_modelo->rowCount())
        grd->setCurrentIndex(m_modelo->index(r, std::max(0, Col())));
}

void gGrid::setColumnCaption(int Index, const QString& v)
{
    const int c = m_cfg.resolve(Index);
    m_cfg.coluna(c).ColumnCaption = v;
    m_modelo->titulos[c] = v;
    emit m_modelo->headerDataChanged(Qt::Horizontal, c, c);
    marca("ColumnCaption");
}

int gGrid::ColumnWidth(int Index) const { return grd->columnWidth(m_cfg.resolve(Index)); }

void gGrid::setColumnWidth(int Index, int v)
{
    const int c = m_cfg.resolve(Index);
    m_cfg.coluna(c).Largura = v;
    grd->setColumnWidth(c, v);
    marca("ColumnWidth");
}

void gGrid::setDataType(int Index, int v)
{
    const int c = m_cfg.resolve(Index);
    m_cfg.coluna(c).DataType = v;
    AlignColumn(c);
    m_modelo->travadas[c] = true;
    marca("DataType");
}

void gGrid::setLocked(int Index, bool v)
{
    const int c = m_cfg.resolve(Index);
    m_cfg.coluna(c).Locked = v;
    if (c == Col() && editorAtual())
        editorAtual()->setLocked(v);
    marca("Locked");
}

void gGrid::setFieldColumn(int Index, const QString& v)
{
    const int c = m_cfg.resolve(Index);
    m_cfg.coluna(c).FieldColumn = v;
    AlignColumn(c);
    m_cfg.ArrangeEditors();
    marca("FieldColumn");
}

void gGrid::setBoundColumn(int Index, const QString& v)
{
    const int c = m_cfg.resolve(Index);
    m_cfg.coluna(c).BoundColumn = v;
    AlignColumn(c);
    m_cfg.ArrangeEditors();
    marca("BoundColumn");
}

void gGrid::setListFields(int Index, const QString& v)
{
    const int c = m_cfg.resolve(Index);
    m_cfg.coluna(c).ListFields = v;
    AlignColumn(c);
    m_cfg.ArrangeEditors();
    marca("ListFields");
}

std::shared_ptr<FonteLista> gGrid::RecordSource(int Index) const
{
    const gMask* m = msk(m_cfg.EditorDe(m_cfg.resolve(Index)));
    return m ? m->RecordSource() : nullptr;
}

void gGrid::setRecordSource(int Index, std::shared_ptr<FonteLista> fonte)
{
    const int c = m_cfg.resolve(Index);
    if (gMask* m = msk(m_cfg.EditorDe(c)))
        m->setRecordSource(std::move(fonte));
}

void gGrid::setAllowAddNew(bool v)
{
    m_cfg.AllowAddNew = v;
    const bool naNova = m_modelo->ehLinhaNova(Row());
    m_modelo->linhaNova = v;
    m_modelo->Releitura();
    if (!v && naNova)
        escondeEditor();
    marca("AllowAddNew");
}

void gGrid::setAllowUpdate(bool v)
{
    m_cfg.AllowUpdate = v;
    ShowEditor(m_cfg.SelectOnFocus);
    marca("AllowUpdate");
}

void gGrid::setEstabStatus(int v)
{
    if (m_estabStatus == 1)
        return; // a pending Refresh is only carried out or dropped by the control
    m_estabStatus = v;
}

void gGrid::atendePedido()
{
    const int s = m_estabStatus;
    if (s <= 0)
        return;
    m_estabStatus = -s;
    if (s == 1)
        Refresh();
    else
        ReBind();
    m_estabStatus = 0;
}

// ---------------------------------------------------------------- editors

int gGrid::tipoEditor(int dt) const
{
    if (dt == 6)
        return 1;
    if (dt == TipoAcao)
        return 0;
    return dt;
}

void gGrid::ligaEditor(gMask* m, int n)
{
    m->setIndex(n);
    m->setAppearance(0);
    m->setBorderStyle(0);
    m->setMin(32767);
    m->setMax(0);
    connect(m, &gMask::Change, this, [this, n] { editorMudou(n); });
    connect(m, &gMask::KeyDown, this, [this, n](int& k, int& s) { teclaEditor(n, k, s); });
    connect(m, &gMask::KeyPress, this, [this, n](int& a) { caractereEditor(n, a); });
    connect(m, &gMask::KeyUp, this, [this](int& k, int& s) {
        emit KeyUp(k, s, m_columnValue, Cols(), Col());
    });
    connect(m, &gMask::Click, this, [this] { m_hasFocus = true; });
    // The editor's button (a locked editor has none that works): the host hears of it twice,
    // with the row's values the second time, and may cancel in either.
    connect(m, &gMask::ButtonClick, this, [this, n](bool& cancel) {
        const int c = Col();
        CollectRow(Row());
        // the field behind the button's column shows its current entry first
        if (const int dono = colunaDoEditor(n); dono >= 0)
            if (const auto& o = m_cfg.coluna(dono).FieldObject)
                o->PosicionaLst(true);
        emit ButtonClick(c, cancel);
        emit ActionButtonClick(m_columnValue, c, cancel);
    });
    connect(m, &gMask::SetFilter, this, [this] {
        CollectRow(Row());
        emit SetFilter(m_columnValue, Col(), Cols());
    });
    // The list's rows come from the column's field description when it opens them, else
    // from the host.
    connect(m, &gMask::OpenRecordSet, this, [this, n](QVariant& rs, QString& sql) {
        const int c = colunaDoEditor(n);
        if (c >= 0)
            if (const auto& o = m_cfg.coluna(c).FieldObject)
                if (std::optional<QVariant> aberto = o->OpenRecordset(sql)) {
                    rs = *aberto;
                    return;
                }
        emit OpenRecordset(rs, sql, c);
    });
    auto rato = [this, m](int which, int b, int s, double x, double y) {
        // the editor's position is pixels in the viewport, as the grid's own events
        const double gx = m->x() + x, gy = m->y() + y;
        int bb = b, ss = s;
        if (which == 0) emit MouseDown(bb, ss, gx, gy, m_editorCol);
        else if (which == 1) emit MouseMove(bb, ss, gx, gy, m_editorCol);
        else emit MouseUp(bb, ss, gx, gy, m_editorCol);
    };
    connect(m, &gMask::MouseDown, this, [rato](int b, int s, double x, double y) { rato(0, b, s, x, y); });
    connect(m, &gMask::MouseMove, this, [rato](int b, int s, double x, double y) { rato(1, b, s, x, y); });
    connect(m, &gMask::MouseUp, this, [rato](int b, int s, double x, double y) { rato(2, b, s, x, y); });
}

// An own editor serves its lookup column; the shared one the column it stands on.
int gGrid::colunaDoEditor(int n) const
{
    if (n > 0)
        for (int c = 0; c < Cols(); ++c)
            if (std::abs(m_cfg.coluna(c).EditorIndex) == n)
                return c;
    return Col();
}

void gGrid::carregaEditor(int n, int c)
{
    auto* m = new gMask(grd->viewport());
    ligaEditor(m, n);
    m->setBackColor(msk(0)->BackColor());
    m->setFonte(msk(0)->Font());
    m->hide();
    m->raise();
    m_msk.insert(n, m);
    Guarda q(m_quiet);
    SetupEditor(c);
    m_cfg.coluna(c).EditorIndex = n; // list filled
}

void gGrid::descarregaEditor(int n)
{
    if (n == 0)
        return;
    if (QPointer<gMask> m = m_msk.take(n)) {
        m->setRecordSource(nullptr);
        m->hide();
        m->deleteLater();
    }
    if (m_editorAtual == n)
        m_editorAtual = 0;
}

void gGrid::SetupEditor(int c)
{
    if (c < 0 || c >= Cols())
        return;
    ColunaConfig& k = m_cfg.coluna(c);
    gMask* m = msk(std::abs(k.EditorIndex));
    if (!m)
        return;
    Guarda q(m_quiet);
    m->setWhatsThisHelpID(m_helpId);
    m->setDataType(tipoEditor(k.DataType));
    // A Boolean cell's check box is drawn 3-D; every other editor lies flat in its cell.
    if (const int aparencia = k.DataType == 5 ? 1 : 0; m->Appearance() != aparencia)
        m->setAppearance(aparencia);
    m->setMask(k.Mask);
    m->setStuffChar(k.StuffChar);
    m->setMaxLength(k.MaxLength);
    m->setMultiLine(k.MultiLine);
    // The ends go in crossed: the editor's spin bar has its Min at the top, so its up arrow
    // counts towards the column's Max.
    m->setMax(k.Min);
    m->setMin(k.Max);
    m->setLargeChange(k.LargeChange);
    m->setSmallChange(k.SmallChange);
    if (k.lookup()) {
        m->setBoundColumn(k.BoundColumn);
        m->setListFields(k.ListFields);
        if (k.EditorIndex < 0) {
            m->Refresh();
            k.EditorIndex = -k.EditorIndex;
        }
    } else if (std::abs(k.EditorIndex) == 0) {
        m->setBoundColumn(QString());
        m->setListFields(k.DataType == 6 ? k.ListFields : QString());
    }
    m->setBrowseVisible(k.DataType == TipoAcao ? 2 : k.BrowseVisible);
    // An action column's editor stays unlocked so that its button reaches the host; its
    // text is the host's alone (typed keys are dropped in teclaEditor and caractereEditor;
    // the box, read-only, takes no paste).
    m->setTextoFixo(k.DataType == TipoAcao);
    bool travado = k.Locked || m_helpId == -1 || (!m_cfg.AllowUpdate && !m_modelo->ehLinhaNova(Row()));
    if (k.FieldObject && (!k.FieldObject->Visible().value_or(true) || !k.FieldObject->Enabled().value_or(true)))
        travado = true; // the host's field is hidden or disabled
    m->setLocked(travado);
    // the editor takes the grid's colours
    if (m->BackColor() != m_cfg.BackColor)
        m->setBackColor(m_cfg.BackColor);
    if (m->ForeColor() != m_cfg.ForeColor)
        m->setForeColor(m_cfg.ForeColor);
}

void gGrid::SizeEditor()
{
    gMask* m = editorAtual();
    const QModelIndex i = grd->currentIndex();
    if (!m || !i.isValid())
        return;
    // exactly over the cell, in the viewport's pixels
    const QRect r = grd->visualRect(i);
    m->setGeometry(r);
}

void gGrid::escondeEditor()
{
    if (gMask* m = editorAtual())
        m->hide();
}

bool gGrid::temLinhasOuColunasSelecionadas() const
{
    const QItemSelectionModel* sel = grd->selectionModel();
    if (m_modelo->rowCount() == 0)
        return false;
    // The current cell alone is a cell selection even where it makes up a whole row (one
    // column) or a whole column (one row): the editor stays over it.
    const QItemSelection s = sel->selection();
    if (s.size() == 1 && s.first().width() == 1 && s.first().height() == 1
        && s.first().topLeft() == grd->currentIndex())
        return false;
    return !sel->selectedRows().isEmpty() || !sel->selectedColumns().isEmpty();
}

void gGrid::ShowEditor(bool selectAll)
{
    const QModelIndex i = grd->currentIndex();
    if (!i.isValid() || Cols() == 0 || !isEnabled() || temLinhasOuColunasSelecionadas()) {
        escondeEditor();
        return;
    }
    const int c = i.column();
    const int n = m_cfg.EditorDe(c);
    if (n != m_editorAtual)
        escondeEditor();
    m_editorAtual = n;
    m_editorCol = c;
    gMask* m = editorAtual();
    if (!m)
        return;
    Guarda q(m_quiet);
    SetupEditor(c);
    m->setSelectOnFocus(selectAll);
    const ColunaConfig& k = m_cfg.coluna(c);
    // a lookup list offers what the host's filter of the current row admits
    if (n > 0)
        m->setSelectFilter(k.FilterValue.toString());
    const QVariant texto = m_modelo->celula(i.row(), c);
    if (n > 0 && !m_modelo->ehLinhaNova(i.row()) && m_fonte && m_fonte->NoRegistro()) {
        const QVariant chave = m_fonte->Valor(k.FieldColumn);
        m->setValue(chave);
    } else if (k.DataType == 5) {
        m->setValue(!texto.toString().trimmed().isEmpty());
    } else {
        m->setText(texto.toString());
    }
    if (m_editActive != 1 && !padraoDaCelula(i.row(), c))
        return;
    SizeEditor();
    m->show();
    m->raise();
}

// An empty cell met while its row is edited shows the value the host gives for it
// (ColumnDefaultValue), in the editor and in the cell. A number without a list is empty at
// 0 as well as blank. False when the host's handler failed (reported as Error).
bool gGrid::padraoDaCelula(int r, int c)
{
    gMask* m = editorAtual();
    const ColunaConfig& k = m_cfg.coluna(c);
    const bool numero = (k.DataType == 1 || k.DataType == 3) && k.BoundColumn.isEmpty() && k.ListFields.isEmpty()
                        && k.FieldColumn.isEmpty();
    const bool vazia = k.DataType == 5 ? m_modelo->celula(r, c).toString().isEmpty()
                       : numero        ? modFennick::LeNumero(m->Text()) == 0
                                       : m->Text().isEmpty();
    if (!vazia)
        return true;
    try {
        PositionHost(r);
        CollectRow(r);
        QVariant padrao;
        emit ColumnDefaultValue(m_columnValue, c, padrao);
        if (padrao.isNull() || !padrao.isValid())
            return true;
        if (k.EditorIndex > 0 || k.DataType == 5)
            m->setValue(padrao);
        else if (k.DataType == 1)
            m->setText(valorNumerico(padrao) != 0 ? mostraValor(c, padrao).toString() : QString());
        else if (k.DataType == 4)
            m->setText(padrao.toString());
        else
            m->setText(mostraValor(c, padrao).toString());
        m_modelo->defineCelula(r, c, k.DataType == 5 ? (m->Value().toBool() ? QStringLiteral("X") : QStringLiteral(" "))
                                                     : m->Text());
        return true;
    } catch (const std::exception& e) {
        relataFalha(e);
    }
    return false;
}

void gGrid::SetFocusMask()
{
    // The editor given the focus from outside holds its whole text selected, whatever the
    // grid's own choice for a cell reached by moving.
    ShowEditor(true);
    if (gMask* m = editorAtual(); m && m->isVisible()) {
        m_hasFocus = true;
        m->setFocus();
    }
}

void gGrid::editorMudou(int n)
{
    if (m_quiet || m_pendingKey != 0 || n != m_editorAtual)
        return;
    const int r = Row(), c = Col();
    if (r < 0 || c < 0)
        return;
    gMask* m = msk(n);
    if (m_editActive == 1) {
        if (m_modelo->ehLinhaNova(r)) {
            if (!m_cfg.AllowAddNew)
                return;
            int cancel = 0;
            emit BeforeInsert(cancel);
            if (cancel) {
                Guarda q(m_quiet);
                m->setText(QString());
                return;
            }
            m_editActive = 2;
            m_firstEditCol = c;
            m_enterDirection = 39;
        } else {
            if (!m_cfg.AllowUpdate)
                return;
            m_editActive = 3;
        }
        grd->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    const int dt = m_cfg.coluna(c).DataType;
    const QString texto = dt == 5 ? (m->Value().toBool() ? QStringLiteral("X") : QStringLiteral(" ")) : m->Text();
    m_modelo->defineCelula(r, c, texto);
    // a lookup column's choice may change what the locked columns show
    if (n > 0)
        mudancaLinha(QStringLiteral("*"), m_editorCol, false);
    espelhaNoDescritor(m_editorCol);
    emit Change();
}

// The value typed into a column goes on to the host's field description of it.
void gGrid::espelhaNoDescritor(int c)
{
    if (c < 0 || c >= Cols())
        return;
    const ColunaConfig& k = m_cfg.coluna(c);
    gMask* m = msk(m_cfg.EditorDe(c));
    if (!k.FieldObject || k.DataType == TipoAcao || !m)
        return;
    DescritorCampo& o = *k.FieldObject;
    const int tipo = o.DataType().value_or(-1);
    if (tipo == 5) {
        o.setValue(m->Value());
    } else if (tipo == 6) {
        // the option of the chosen entry is checked
        const QWidget* ct = o.CtPri();
        if (!ct || !ct->parentWidget())
            return;
        // the position of the chosen caption among the options
        const int escolha = ::FieldValue(m->Text(), TipoDeCampo(1), QString(), k.ListFields).toInt();
        for (QWidget* w : ct->parentWidget()->findChildren<QWidget*>()) {
            bool ok = false;
            if (w->objectName().compare(ct->objectName(), Qt::CaseInsensitive) != 0
                || w->property("Index").toInt(&ok) != escolha || !ok)
                continue;
            if (auto* b = qobject_cast<QAbstractButton*>(w))
                b->setChecked(true);
            else
                w->setProperty("Value", true);
        }
    } else {
        if (m->ComLstExt())
            o.setvgValueAtual(m->Value());
        o.setText(m->Text());
    }
}

// ---------------------------------------------------------------- binding

void gGrid::setDataSource(FonteLinhas* fonte)
{
    m_fonte = fonte;
    m_bound = false;
    m_modelo->ligado = false;
    m_modelo->leitor.fonte = fonte;
    if (!m_cfg.RunMode || !fonte)
        return;
    m_bound = true;
    m_modelo->ligado = true;
    m_cfg.ArrangeEditors();
    try {
        aplicaFiltro();
    } catch (const ErroGrade&) {
        m_condicoes.clear();
    }
    m_approxRows = -1;
}

void gGrid::aplicaFiltro()
{
    m_condicoes.clear();
    m_modelo->leitor.condicoes.clear();
    if (m_cfg.Filter.trimmed().isEmpty() || !m_fonte)
        return;
    const auto c = TipaFiltro(CompilaFiltro(m_cfg.Filter), *m_fonte);
    m_condicoes = c;
    m_modelo->leitor.condicoes = c;
}

void gGrid::setFilter(const QString& texto)
{
    m_cfg.Filter = texto; // kept even when it cannot be read
    m_approxRows = -1;
    if (!m_fonte) {
        CompilaFiltro(texto);
        return;
    }
    try {
        aplicaFiltro();
    } catch (...) {
        // a filter that cannot be read admits no row rather than every row
        m_condicoes = {Condicao{QString(), Condicao::Operador::Igual, QVariant()}};
        m_modelo->leitor.condicoes.clear();
        m_bound = m_modelo->ligado = false;
        throw;
    }
    m_bound = m_modelo->ligado = m_cfg.RunMode;
}

std::optional<bool> gGrid::respostaEscrita(int status)
{
    if (status == 0)
        return std::nullopt;
    if (status == 1) {
        m_modelo->descartaEdicao();
        terminaEdicao();
    }
    m_writeGuard = false;
    return status == 1;
}

void gGrid::terminaEdicao()
{
    m_editActive = 1;
    grd->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void gGrid::ReBind()
{
    if (m_writeGuard)
        return;
    const bool tinhaFoco = m_hasFocus;
    Guarda q(m_quiet);
    m_pendingKey = -3;
    escondeEditor();
    if (m_modelo->editada()) {
        emit CancelEdit();
        m_modelo->descartaEdicao();
    } else {
        const int r = Row();
        const bool naNova = m_modelo->ehLinhaNova(r);
        std::optional<FonteLinhas::Marca> marca;
        bool inFilter = true;
        if (r >= 0 && !naNova) {
            PositionHost(r);
            emit RecordTest(inFilter);
            if (inFilter)
                marca = m_modelo->marcaDe(r);
        }
        m_approxRows = -1;
        m_modelo->Releitura();
        if (marca) {
            const int nova = m_modelo->linhaDe(*marca);
            if (nova >= 0)
                grd->setCurrentIndex(m_modelo->index(nova, std::max(0, Col())));
            PositionHost(nova);
        } else if (naNova) {
            m_modelo->descobreAte(-1);
            setRow(m_modelo->rowCount() - 1);
        } else {
            m_addNewFlag = m_modelo->ehLinhaNova(Row());
            if (m_estabStatus >= 0)
                emit SkipRecord(m_addNewFlag);
        }
        if (m_modelo->rowCount() > 0 && !grd->currentIndex().isValid())
            grd->setCurrentIndex(m_modelo->index(0, std::clamp(m_cfg.Col, 0, std::max(0, Cols() - 1))));
    }
    terminaEdicao();
    m_pendingKey = 0;
    if (tinhaFoco && grd->isVisible())
        mudancaLinha(QStringLiteral("+"), m_editorCol, false);
}

void gGrid::ReBind(int Index)
{
    const int c = m_cfg.resolve(Index);
    if (gMask* m = msk(m_cfg.EditorDe(c)))
        m->Refresh();
}

void gGrid::Refresh()
{
    if (!m_fonte || m_writeGuard)
        return;
    const bool tinhaFoco = m_hasFocus;
    Guarda q(m_quiet);
    m_pendingKey = -3;
    escondeEditor();
    if (m_modelo->editada()) {
        emit CancelEdit();
        m_modelo->descartaEdicao();
    }
    const int topo = std::max(0, grd->rowAt(0));
    m_modelo->Releitura();
    if (m_estabStatus >= 0) {
        if (m_modelo->rowCount() > 0) {
            const int r = std::min(topo, m_modelo->rowCount() - 1);
            grd->setCurrentIndex(m_modelo->index(r, std::clamp(Col(), 0, std::max(0, Cols() - 1))));
            PositionHost(r);
        }
        m_addNewFlag = m_modelo->ehLinhaNova(Row());
        emit SkipRecord(m_addNewFlag);
        terminaEdicao();
        if (tinhaFoco && grd->isVisible())
            mudancaLinha(QStringLiteral("+"), m_editorCol, false);
    }
    m_pendingKey = 0;
}

void gGrid::Cls()
{
    const bool b = m_bound;
    m_modelo->ligado = false;
    m_modelo->Releitura();
    m_modelo->ligado = b;
    m_addNewFlag = m_modelo->ehLinhaNova(Row());
    emit SkipRecord(true);
}

void gGrid::ListsRefill()
{
    if (!m_modelo->editada())
        ReBind();
    for (int c = 0; c < Cols(); ++c)
        if (m_cfg.coluna(c).EditorIndex > 0) {
            Guarda q(m_quiet);
            msk(m_cfg.coluna(c).EditorIndex)->Refresh();
        }
}

QVariant gGrid::Bookmark()
{
    if (!m_bound || !m_fonte || m_fonte->Vazio())
        return {};
    atendePedido();
    return RowBookmark();
}

void gGrid::setBookmark(const QVariant& marca)
{
    atendePedido();
    if (!marca.isNull() && !m_writeGuard && m_bound) {
        const int r = m_modelo->linhaDe(marca.toLongLong());
        if (r >= 0) {
            {
                Guarda g(m_writeGuard);
                grd->setCurrentIndex(m_modelo->index(r, std::max(0, Col())));
            }
            if (PositionHost(r)) {
                m_columnValue = QVariantList(Cols());
                if (FillType() == TipoEnchimento::Automatic)
                    FillFromFields();
                emit FillRecord(m_columnValue, Cols());
            }
            mudancaLinha(QStringLiteral("+"), Col(), false);
        }
    }
    m_estabStatus = 0;
}

QVariant gGrid::RowBookmark() const { return RowBookmarkDe(Row()); }

QVariant gGrid::RowBookmarkDe(int linha) const
{
    if (linha < 0)
        return {};
    const auto m = m_modelo->marcaDe(linha);
    return m ? QVariant(*m) : QVariant();
}

QVariant gGrid::Value(int Index)
{
    const int c = m_cfg.resolve(Index);
    CollectRow(Row());
    return m_columnValue.value(c);
}

void gGrid::setValue(int Index, const QVariant& v)
{
    const int c = m_cfg.resolve(Index);
    const int r = Row();
    if (r < 0)
        return;
    QString texto;
    if (m_cfg.coluna(c).EditorIndex > 0) {
        Guarda q(m_quiet);
        gMask* m = msk(m_cfg.coluna(c).EditorIndex);
        m->setValue(v);
        texto = m->Text();
    } else {
        texto = mostraValor(c, v).toString();
    }
    m_modelo->defineCelula(r, c, texto);
    if (c == Col() && editorAtual()) {
        Guarda q(m_quiet);
        editorAtual()->setText(texto);
    }
}

void gGrid::ColumnValue(QVariantList& Colunas)
{
    CollectRow(Row());
    Colunas = m_columnValue;
}

// ---------------------------------------------------------------- rows

void gGrid::ReleLinha(const QVariant& marca)
{
    if (!m_fonte || !m_bound || marca.isNull() || m_writeGuard)
        return;
    const FonteLinhas::Marca m = marca.toLongLong();
    const int r = m_modelo->linhaEmCache(m);
    if (r < 0 || r == m_modelo->linhaEditada() || m_modelo->ehLinhaNova(r))
        return;
    const FonteLinhas::Marca antes = m_fonte->bookmark();
    if (antes != m && !m_fonte->IrPara(m))
        return;
    const QVariantList valores = m_columnValue;
    {
        Guarda q(m_quiet);
        m_modelo->gravaLinha(r, montaLinha(), m);
    }
    m_columnValue = valores;
    if (antes != m)
        m_fonte->IrPara(antes);
}

QVariant gGrid::textoBinario(int c) const
{
    const QVariant v = m_fonte ? m_fonte->Valor(m_cfg.coluna(c).DataField) : QVariant();
    return TextoBinario(v.toByteArray());
}

void gGrid::FillFromFields()
{
    m_columnValue = QVariantList(Cols());
    for (int i = 0; i < Cols(); ++i) {
        const ColunaConfig& k = m_cfg.coluna(i);
        if (k.DataType == TipoAcao)
            m_columnValue[i] = textoBinario(i);
        else
            m_columnValue[i] = m_fonte->Valor(k.DataField);
    }
}

QVariant gGrid::mostraValor(int c, const QVariant& v)
{
    ColunaConfig& k = m_cfg.coluna(c);
    if (k.EditorIndex < 0) {
        const int antes = m_editorAtual;
        SetupEditor(c);
        m_editorAtual = antes;
    }
    gMask* proprio = k.EditorIndex > 0 ? msk(k.EditorIndex) : nullptr;
    if (v.isNull() || !v.isValid()) {
        if (proprio) {
            Guarda q(m_quiet);
            proprio->setValue(QVariant());
        }
        return {};
    }
    if (v.toString().isEmpty() && v.typeId() != QMetaType::Bool)
        return QString();
    if (!proprio) {
        if (k.DataType == 4)
            return v.toString();
        // text the host gave a date column that is no date (a marker such as "  -- --  ")
        // is shown as the host wrote it, blanks included
        if (k.DataType == 2 && v.typeId() == QMetaType::QString
            && !modFennick::TextoParaData(v.toString().trimmed()).isValid())
            return v.toString();
        return ::FormatField(v, k.Mask, TipoDeCampo(k.DataType == TipoAcao ? 0 : k.DataType), k.ListFields);
    }
    Guarda q(m_quiet);
    proprio->setSelectFilter(k.FilterValue.toString());
    proprio->setValue(v);
    return proprio->Text();
}

QVector<QVariant> gGrid::montaLinha()
{
    m_columnValue = QVariantList(Cols());
    if (FillType() == TipoEnchimento::Automatic)
        FillFromFields();
    emit FillRecord(m_columnValue, Cols());
    m_filterValue = QVariantList(Cols());
    emit ColumnsFilters(m_filterValue, Cols());
    QVector<QVariant> celulas(Cols());
    for (int c = 0; c < Cols(); ++c) {
        m_cfg.coluna(c).FilterValue = m_filterValue.value(c);
        const QVariant v = m_cfg.coluna(c).DataType == TipoAcao ? textoBinario(c) : m_columnValue.value(c);
        celulas[c] = mostraValor(c, v);
    }
    if (m_estabStatus > 0)
        m_estabStatus = 0;
    return celulas;
}

bool gGrid::PositionHost(int linha)
{
    if (!m_fonte || linha < 0)
        return false;
    const auto m = m_modelo->marcaDe(linha);
    if (!m)
        return false;
    if (m_fonte->NoRegistro() && m_fonte->bookmark() == *m)
        return false;
    return m_fonte->IrPara(*m);
}

// The row's values as the host gets them: a cell's text read back through its column, a
// lookup column's key (the stored one while the row is not edited, else its editor's), and
// for an empty value what the column's kind makes of it.
void gGrid::CollectRow(int linha)
{
    m_columnValue = QVariantList(Cols());
    if (linha < 0)
        return;
    const bool guardada = m_modelo->marcaDe(linha).has_value();
    bool posicionada = false;
    for (int c = 0; c < Cols(); ++c) {
        const ColunaConfig& k = m_cfg.coluna(c);
        const TipoDeCampo tipo = TipoDeCampo(k.DataType == TipoAcao ? 0 : k.DataType);
        gMask* proprio = k.EditorIndex > 0 ? msk(k.EditorIndex) : nullptr;
        QVariant v;
        if (!proprio) {
            v = ::FieldValue(m_modelo->celula(linha, c).toString(), tipo, k.Mask, k.ListFields);
        } else if (guardada) {
            if (m_editActive == 1 && m_fonte) {
                // the key is read from the row's own record (the source may be elsewhere)
                if (!posicionada) {
                    PositionHost(linha);
                    posicionada = true;
                }
                v = m_fonte->NoRegistro() ? m_fonte->Valor(k.FieldColumn) : proprio->Value();
            } else {
                v = proprio->Value();
            }
        } else {
            v = m_editActive != 1 ? proprio->Value() : ::FieldValue(QString(), tipo, k.Mask, QString());
        }
        if (v.isNull() || !v.isValid())
            v = SubstituiNulo(k.DataType, !k.FieldColumn.isEmpty());
        m_columnValue[c] = v;
    }
}

QVariantList gGrid::coletaValores(int linha, int acao)
{
    QVariantList r(Cols());
    for (int c = 0; c < Cols(); ++c) {
        const ColunaConfig& k = m_cfg.coluna(c);
        QVariant v;
        if (k.Locked) {
            CollectRow(linha);
            QVariant padrao;
            emit ColumnDefaultValue(m_columnValue, c, padrao);
            v = padrao;
            if (v.isNull() || !v.isValid()) {
                const QVariant texto = m_modelo->celula(linha, c);
                if (!texto.isNull())
                    v = ::FieldValue(texto.toString(), TipoDeCampo(k.DataType == TipoAcao ? 0 : k.DataType), k.Mask, k.ListFields);
            }
        } else {
            const QVariant texto = m_modelo->celula(linha, c);
            if (k.EditorIndex > 0) {
                if (texto.isNull() && acao == 0 && m_fonte)
                    v = m_fonte->Valor(k.FieldColumn);
                else if (!texto.isNull())
                    v = msk(k.EditorIndex)->Value();
            } else if (!texto.isNull()) {
                v = k.DataType == 4 ? texto
                                    : ::FieldValue(texto.toString(), TipoDeCampo(k.DataType == TipoAcao ? 0 : k.DataType), k.Mask, k.ListFields);
            }
        }
        if (v.isNull() || !v.isValid())
            v = SubstituiNulo(k.DataType, acao == 0 ? !k.FieldColumn.isEmpty() : !k.BoundColumn.isEmpty());
        r[c] = v;
    }
    return r;
}

void gGrid::ErrorReport(int numero, const QString& texto, const QString& fonte)
{
    terminaEdicao();
    m_writeGuard = false;
    m_modelo->descartaEdicao();
    emit Error(numero, texto, fonte);
}

void gGrid::relataFalha(const std::exception& e)
{
    if (const auto* g = dynamic_cast<const ErroGrade*>(&e))
        ErrorReport(g->numero, g->descricao, g->fonte);
    else
        ErrorReport(5, QString::fromUtf8(e.what()), QStringLiteral("gGrid"));
}

bool gGrid::escreveLinha(int linha)
{
    m_currentBookmark = QVariant();
    if (m_writeGuard)
        return true;
    try {
        m_writeGuard = true;
        const bool comEnter = m_pendingKey == 13;
        PositionHost(linha);
        const auto marca = m_modelo->marcaDe(linha);
        m_columnValue = coletaValores(linha, 0);
        int status = 0;
        emit RowValidate(m_columnValue, Cols(), 0, status);
        if (status == 0) {
            if (marca && m_fonte && (!m_fonte->NoRegistro() || m_fonte->bookmark() != *marca))
                m_fonte->IrPara(*marca);
            emit UpdateRecord(m_columnValue, Cols(), status);
        }
        if (const auto fim = respostaEscrita(status))
            return *fim;
        emit PreValidate(m_columnValue, Cols());
        if (marca)
            m_currentBookmark = *marca;
        bool inFilter = true;
        emit RecordTest(inFilter);
        if (!inFilter) {
            m_modelo->descartaEdicao();
            m_modelo->linhaRemovida(linha);
            if (m_approxRows != -1)
                m_approxRows -= 1;
        } else {
            m_columnValue = QVariantList(Cols());
            if (FillType() == TipoEnchimento::Automatic)
                FillFromFields();
            emit FillRecord(m_columnValue, Cols());
            QVector<QVariant> celulas(Cols());
            for (int c = 0; c < Cols(); ++c)
                celulas[c] = mostraValor(c, m_cfg.coluna(c).DataType == TipoAcao ? textoBinario(c) : m_columnValue.value(c));
            m_modelo->gravaLinha(linha, celulas);
            if (comEnter)
                m_pendingKey = 13;
        }
        terminaEdicao();
        m_writeGuard = false;
        return true;
    } catch (const std::exception& e) {
        relataFalha(e);
    }
    return true;
}

bool gGrid::incluiLinha(int linha)
{
    m_currentBookmark = QVariant();
    if (m_writeGuard)
        return true;
    try {
        // the row being added, not the current one: leaving it by a click has already
        // made the clicked row current
        if (m_firstEditCol != -1)
            InitNewRow(linha);
        m_writeGuard = true;
        m_columnValue = coletaValores(linha, 1);
        const QVector<QVariant> textos = [&] {
            QVector<QVariant> t(Cols());
            for (int c = 0; c < Cols(); ++c)
                t[c] = m_modelo->celula(linha, c);
            return t;
        }();
        int status = 0;
        emit RowValidate(m_columnValue, Cols(), 1, status);
        if (status == 0)
            emit UpdateRecord(m_columnValue, Cols(), status);
        if (const auto fim = respostaEscrita(status))
            return *fim;
        const FonteLinhas::Marca marca = m_fonte && m_fonte->NoRegistro() ? m_fonte->bookmark() : -1;
        m_currentBookmark = marca >= 0 ? QVariant(marca) : QVariant();
        bool inFilter = true;
        emit RecordTest(inFilter);
        if (inFilter && marca >= 0) {
            m_modelo->linhaIncluida(marca, textos);
            if (m_approxRows != -1)
                m_approxRows += 1;
        } else {
            m_modelo->Releitura();
        }
        terminaEdicao();
        m_writeGuard = false;
        return true;
    } catch (const std::exception& e) {
        relataFalha(e);
    }
    return true;
}

void gGrid::Update()
{
    if (m_writeGuard)
        return;
    m_pendingKey = -3;
    escondeEditor();
    const int r = Row();
    if (m_editActive != 1 && r >= 0) {
        if (m_editActive == 2)
            incluiLinha(r);
        else
            escreveLinha(r);
    }
    if (m_editActive == 1 && !m_currentBookmark.isNull()) {
        const int nova = m_modelo->linhaDe(m_currentBookmark.toLongLong());
        if (nova >= 0) {
            Guarda v(m_voltando);
            grd->setCurrentIndex(m_modelo->index(nova, std::max(0, Col())));
            PositionHost(nova);
        }
    }
    mudancaLinha(QStringLiteral("+"), m_editorCol, false);
    m_pendingKey = 0;
}

void gGrid::InitNewRow(int r)
{
    CollectRow(r);
    emit InitializeRow(m_columnValue, Cols());
    for (int c = 0; c < Cols(); ++c) {
        if (c == m_firstEditCol)
            continue;
        const QVariant v = m_columnValue.value(c);
        if (v.isNull() || !v.isValid() || v.toString().isEmpty())
            continue;
        const ColunaConfig& k = m_cfg.coluna(c);
        if (k.EditorIndex < 1 && k.DataType == 1 && valorNumerico(v) == 0)
            continue;
        m_modelo->defineCelula(r, c, k.EditorIndex < 1 && k.DataType == 4 ? v : mostraValor(c, v));
    }
    m_firstEditCol = -1;
    CollectRow(r);
    emit PreValidate(m_columnValue, Cols());
}

void gGrid::ShowLockedDefaults()
{
    const int r = Row();
    for (int c = 0; c < Cols(); ++c) {
        if (!m_cfg.coluna(c).Locked)
            continue;
        CollectRow(r);
        QVariant v;
        emit ColumnDefaultValue(m_columnValue, c, v);
        if (v.isNull() || !v.isValid() || v.toString().isEmpty())
            continue;
        const QVariant texto = m_cfg.coluna(c).DataType == 4 ? v : mostraValor(c, v);
        m_modelo->defineCelula(r, c, texto);
        if (c == Col() && editorAtual()) {
            Guarda q(m_quiet);
            gMask* m = editorAtual();
            m->setText(texto.toString());
            if (m_cfg.SelectOnFocus) {
                m->setSelStart(0);
                m->setSelLength(int(m->Text().size()));
            }
        }
    }
}

// ---------------------------------------------------------------- navigation

void gGrid::linhaMudou(const QModelIndex& atual, const QModelIndex& anterior)
{
    if (m_voltando)
        return;
    if (anterior.isValid() && anterior.row() != atual.row() && m_editActive != 1
        && m_modelo->linhaEditada() == anterior.row()) {
        const bool ok = m_editActive == 2 ? incluiLinha(anterior.row()) : escreveLinha(anterior.row());
        if (!ok) {
            // refused: back to the row, still in edit
            Guarda v(m_voltando);
            grd->setCurrentIndex(anterior);
            ShowEditor(m_cfg.SelectOnFocus);
            if (editorAtual() && editorAtual()->isVisible() && m_hasFocus)
                editorAtual()->setFocus();
            return;
        }
    } else if (anterior.isValid() && anterior.row() != atual.row() && m_editActive == 2) {
        // a started new row that was never typed into
        terminaEdicao();
    }
    if (!atual.isValid())
        return;
    m_cfg.Col = atual.column();
    const QVariant ultima = anterior.isValid() ? RowBookmarkDe(anterior.row()) : QVariant();
    mudancaLinha(ultima, anterior.isValid() ? anterior.column() : -1, anterior.row() != atual.row());
}

void gGrid::mudancaLinha(const QVariant& ultimaLinha, int ultimaCol, bool mudou)
{
    const int r = Row();
    if (r < 0 || !m_hasFocus) {
        if (!m_hasFocus)
            escondeEditor();
        return;
    }
    const QString s = ultimaLinha.isNull() ? QString() : ultimaLinha.toString();
    try {
        if (s != QLatin1String("*")) {
            if (!ultimaLinha.isNull() && s != QLatin1String("+")) {
                PositionHost(r);
                // the host gets the new row's values, not an empty buffer
                CollectRow(r);
                QVariant ult = ultimaLinha;
                emit RowColChange(m_columnValue, Cols(), ult, ultimaCol);
            }
            CollectRow(r);
            if (mudou && m_editActive == 1 && m_fonte && m_fonte->NoRegistro()) {
                for (int c = 0; c < Cols(); ++c)
                    if (m_cfg.coluna(c).EditorIndex >= 1)
                        msk(m_cfg.coluna(c).EditorIndex)->gValueAtual = m_fonte->Valor(m_cfg.coluna(c).FieldColumn);
            }
            if (m_firstEditCol == -1)
                emit PreValidate(m_columnValue, Cols());
            if (mudou || m_editActive != 1) {
                m_filterValue = QVariantList(Cols());
                emit ColumnsFilters(m_filterValue, Cols());
                for (int c = 0; c < Cols(); ++c)
                    m_cfg.coluna(c).FilterValue = m_filterValue.value(c);
            }
            ShowEditor(m_cfg.SelectOnFocus);
        }
        if (m_editActive != 1) {
            if (editorAtual())
                editorAtual()->setFormatLostFocus(true);
            if (s != QLatin1String("*") && m_firstEditCol != -1) {
                InitNewRow(r);
                ShowEditor(m_cfg.SelectOnFocus);
            }
            ShowLockedDefaults();
        }
    } catch (const ErroGrade& e) {
        ErrorReport(e.numero, e.descricao, e.fonte);
        return;
    }
    const bool naNova = m_modelo->ehLinhaNova(r);
    if (mudou) {
        if (naNova) {
            emit SkipRecord(true);
        } else {
            PositionHost(r);
            emit SkipRecord(false);
        }
        m_addNewFlag = naNova;
    } else if (naNova != m_addNewFlag) {
        m_addNewFlag = naNova;
        emit SkipRecord(m_addNewFlag);
    }
    if (editorAtual() && editorAtual()->isVisible() && m_hasFocus)
        editorAtual()->setFocus();
}

void gGrid::teclaEditor(int n, int& KeyCode, int& Shift)
{
    gMask* m = msk(n);
    if (!m || !m->isVisible()) {
        if (KeyCode == 46 && !grd->selectionModel()->selectedRows().isEmpty())
            apagaLinha();
        KeyCode = 0;
        return;
    }
    const int c = Col();
    if (c < 0 || c >= Cols())
        return;
    const ColunaConfig& k = m_cfg.coluna(c);
    if (KeyCode > 0 && !k.Locked && m_helpId != -1 && k.DataType != TipoAcao) {
        CollectRow(Row());
        emit KeyDown(KeyCode, Shift, m_columnValue, Cols(), c);
    }
    m_pendingKey = 0;
    const int r = Row();
    auto move = [this](int linha, int coluna) {
        linha = std::clamp(linha, 0, std::max(0, m_modelo->rowCount() - 1));
        coluna = std::clamp(coluna, 0, std::max(0, Cols() - 1));
        if (linha >= m_modelo->rowCount() - 1 && m_modelo->canFetchMore())
            m_modelo->fetchMore();
        grd->setCurrentIndex(m_modelo->index(linha, coluna));
    };
    if (m_editActive == 1) {
        switch (KeyCode) {
        case 40: m_enterDirection = 40; move(r + 1, c); KeyCode = 0; return;
        case 38: m_enterDirection = 38; move(r - 1, c); KeyCode = 0; return;
        case 37: m_enterDirection = 37; move(r, c - 1); KeyCode = 0; return;
        case 39: m_enterDirection = 39; move(r, c + 1); KeyCode = 0; return;
        case 33: case 34: {
            const int pagina = std::max(1, grd->viewport()->height() / std::max(1, grd->rowHeight(0)));
            move(KeyCode == 33 ? r - pagina : r + pagina, c);
            KeyCode = 0;
            return;
        }
        default: break;
        }
    }
    const int original = KeyCode;
    if (KeyCode == 39 && m->SelStart() == m->Text().size()) {
        KeyCode = 13;
        m_enterDirection = 39;
    } else if (KeyCode == 37 && m->SelStart() == 0 && m->SelLength() == 0) {
        KeyCode = 13;
        m_enterDirection = 37;
    }
    if (KeyCode == 13 && !m_quiet && !(original == 13 && k.DataType == 4) && c >= 0) {
        m_pendingKey = 13;
        andaEnter();
        m_pendingKey = 0;
        KeyCode = 0;
        return;
    }
    if (KeyCode != 13 && (k.Locked || (!m_modelo->ehLinhaNova(r) && !m_cfg.AllowUpdate) || m_helpId == -1 || k.DataType == TipoAcao))
        KeyCode = 0;
    // Down and Up while a row is edited stay with the editor: left to it, they would take
    // the focus along the window's chain to the control after the grid, and the keys
    // typed next with it.
    if (KeyCode == 38 || KeyCode == 40)
        KeyCode = 0;
}

void gGrid::caractereEditor(int n, int& KeyAscii)
{
    gMask* m = msk(n);
    const int c = Col();
    if (c < 0 || c >= Cols())
        return;
    const ColunaConfig& k = m_cfg.coluna(c);
    if (m && m->isVisible() && !k.Locked && m_helpId != -1 && (m_modelo->ehLinhaNova(Row()) || m_cfg.AllowUpdate)
        && k.DataType != TipoAcao)
        emit KeyPress(KeyAscii, m_columnValue, Cols(), c);
    else
        KeyAscii = 0;
    if (k.DataType != 4 && KeyAscii == 13)
        KeyAscii = 0;
}

void gGrid::andaEnter()
{
    if (Cols() == 0)
        return;
    Guarda q(m_quiet);
    const int r = Row();
    int c = Col();
    auto completa = [this] {
        if (m_editActive == 1)
            return;
        if (m_firstEditCol == -1) {
            CollectRow(Row());
            emit PreValidate(m_columnValue, Cols());
        } else {
            InitNewRow(Row());
        }
    };
    auto vai = [this](int linha, int coluna) {
        if (linha >= m_modelo->rowCount() - 1 && m_modelo->canFetchMore())
            m_modelo->fetchMore();
        if (linha < 0 || linha >= m_modelo->rowCount())
            return false;
        m_quiet = false;
        grd->setCurrentIndex(m_modelo->index(linha, coluna));
        m_quiet = true;
        return true;
    };
    auto livre = [this](int col) { return col >= 0 && col < Cols() && !m_cfg.coluna(col).Locked; };
    // With no row edited, Enter is one press of its direction: one column, locked or not,
    // and never past the row's ends.
    if (m_editActive == 1 && (m_enterDirection == 39 || m_enterDirection == 37)) {
        const int d = m_enterDirection == 39 ? c + 1 : c - 1;
        if (d >= 0 && d < Cols())
            vai(r, d);
        m_quiet = false;
        mudancaLinha(QStringLiteral("+"), c, false);
        return;
    }
    switch (m_enterDirection) {
    case 39: {
        completa();
        int d = c + 1;
        while (d < Cols() && !livre(d))
            ++d;
        if (d < Cols()) {
            vai(r, d);
        } else {
            // past the last column: the next row (the row is written on leaving it)
            int p = 0;
            while (p < Cols() && !livre(p))
                ++p;
            if (p == Cols())
                p = 0;
            vai(r + 1, p);
        }
        break;
    }
    case 37: {
        completa();
        int d = c - 1;
        while (d >= 0 && !livre(d))
            --d;
        if (d >= 0)
            vai(r, d);
        break;
    }
    case 38: vai(r - 1, c); break;
    case 40: vai(r + 1, c); break;
    default: break;
    }
    m_quiet = false;
    if (Row() != r || Col() != c || m_editActive == 1)
        mudancaLinha(QStringLiteral("+"), c, false);
}

void gGrid::apagaLinha()
{
    if (!m_cfg.AllowDelete)
        return;
    const auto linhas = grd->selectionModel()->selectedRows();
    if (linhas.size() > 1) {
        emit Error(65520, QString(), QString()); // one row at a time
        return;
    }
    const int r = linhas.isEmpty() ? Row() : linhas.first().row();
    if (r < 0 || m_modelo->ehLinhaNova(r))
        return;
    PositionHost(r);
    CollectRow(r);
    int status = 0;
    emit DeleteRecord(m_columnValue, status);
    if (status != 0)
        return;
    {
        Guarda v(m_voltando);
        m_modelo->linhaRemovida(r);
    }
    if (m_approxRows > -1)
        m_approxRows -= 1;
    emit SkipRecord(true);
    m_addNewFlag = m_modelo->ehLinhaNova(Row());
    emit AfterDelete();
    grd->clearSelection();
    if (m_modelo->rowCount() > 0) {
        const int nova = std::min(r, m_modelo->rowCount() - 1);
        Guarda v(m_voltando);
        grd->setCurrentIndex(m_modelo->index(nova, std::max(0, Col())));
    }
    PositionHost(Row());
    ShowEditor(m_cfg.SelectOnFocus);
}

bool gGrid::teclaGrade(QKeyEvent* e)
{
    m_hasFocus = true;
    const int k = codigoVirtual(e->key());
    if (k == 46) {
        const auto linhas = grd->selectionModel()->selectedRows();
        if (linhas.size() > 1) {
            emit Error(65520, QString(), QString());
            return true;
        }
        if (linhas.size() == 1) {
            apagaLinha();
            return true;
        }
        return false;
    }
    if (!m_modelo->ehLinhaNova(Row()) && !m_cfg.AllowUpdate && k == 0)
        return !e->text().isEmpty();
    if (k == 13) {
        SetFocusMask();
        return true;
    }
    // a character typed into the grid continues in the editor
    if (k == 0 && !e->text().isEmpty() && e->text().at(0).isPrint()) {
        SetFocusMask();
        if (QWidget* f = QApplication::focusWidget(); f && f != grd) {
            QKeyEvent copia(e->type(), e->key(), e->modifiers(), e->text());
            QCoreApplication::sendEvent(f, &copia);
        }
        return true;
    }
    return false;
}

// A press on the column headers or the record selectors: the editor steps aside and the
// grid takes the focus (the header still selects its column or row); the host hears of
// it with the position in the cells' coordinates.
bool gGrid::cliqueNoCabecalho(QMouseEvent* me, QWidget* origem)
{
    m_pendingKey = 1;
    if (Row() < 0 || m_modelo->rowCount() == 0)
        return false;
    escondeEditor();
    grd->setFocus();
    const QPointF p = grd->viewport()->mapFromGlobal(origem->mapToGlobal(me->position()));
    int b = me->button() == Qt::RightButton ? 2 : me->button() == Qt::MiddleButton ? 4 : 1;
    int s = (me->modifiers() & Qt::ShiftModifier ? 1 : 0) | (me->modifiers() & Qt::ControlModifier ? 2 : 0)
            | (me->modifiers() & Qt::AltModifier ? 4 : 0);
    // left of the cells (the record selectors) there is no column
    emit MouseDown(b, s, p.x(), p.y(), p.x() < 0 ? -1 : grd->columnAt(int(p.x())));
    return false;
}

// Rows are never lower than the editor over their cells plus two pixels.
void gGrid::linhaRedimensionada(int linha, int altura)
{
    gMask* m = msk(0);
    if (!m)
        return;
    const int minimo = std::max(13, m->minimumHeight()) + 2;
    if (altura < minimo)
        grd->verticalHeader()->resizeSection(linha, minimo);
    else if (editorAtual() && editorAtual()->isVisible())
        SizeEditor(); // a row above the current one moves its cell
}

int gGrid::LeftCol() const { return std::max(0, grd->columnAt(0)); }

void gGrid::setLeftCol(int c)
{
    if (c < 0 || c >= Cols())
        return;
    QScrollBar* h = grd->horizontalScrollBar();
    if (grd->horizontalScrollMode() == QAbstractItemView::ScrollPerItem) {
        int v = 0;
        for (int k = 0; k < grd->horizontalHeader()->visualIndex(c); ++k)
            v += grd->isColumnHidden(grd->horizontalHeader()->logicalIndex(k)) ? 0 : 1;
        h->setValue(v);
    } else {
        h->setValue(grd->horizontalHeader()->sectionPosition(c));
    }
}

int gGrid::VisibleCols() const
{
    const int largura = grd->viewport()->width();
    int n = 0;
    for (int c = 0; c < Cols(); ++c) {
        if (grd->isColumnHidden(c))
            continue;
        const int x = grd->columnViewportPosition(c);
        if (x < largura && x + grd->columnWidth(c) > 0)
            ++n;
    }
    return n;
}

QVariantList gGrid::SelBookmarks() const
{
    QList<int> linhas;
    for (const QModelIndex& i : grd->selectionModel()->selectedRows())
        linhas << i.row();
    std::sort(linhas.begin(), linhas.end());
    QVariantList r;
    for (int l : linhas) {
        const QVariant m = RowBookmarkDe(l);
        if (!m.isNull())
            r << m;
    }
    return r;
}

bool gGrid::eventFilter(QObject* o, QEvent* e)
{
    if (o == grd->horizontalHeader()->viewport()) {
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick)
            m_arrastandoCabecalho = true;
        else if (e->type() == QEvent::MouseButtonRelease)
            m_arrastandoCabecalho = false;
    }
    if (e->type() == QEvent::MouseButtonPress
        && (o == grd->horizontalHeader()->viewport() || o == grd->verticalHeader()->viewport()))
        return cliqueNoCabecalho(static_cast<QMouseEvent*>(e), static_cast<QWidget*>(o));
    if (o == grd && e->type() == QEvent::KeyPress)
        return teclaGrade(static_cast<QKeyEvent*>(e));
    if (o == grd && e->type() == QEvent::FocusIn) {
        m_hasFocus = true;
        if (!m_quiet && !m_writeGuard && m_pendingKey == 0 && editorAtual()) {
            if (!editorAtual()->isVisible())
                mudancaLinha(QStringLiteral("+"), Col(), false);
            else
                // the editor stands over the cell (its Down or Up went on to the next
                // control, which is this table): the keys go on into it
                editorAtual()->setFocus();
        }
    }
    if (o == grd->viewport() && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease
                                 || e->type() == QEvent::MouseMove)) {
        auto* me = static_cast<QMouseEvent*>(e);
        const QPointF p = me->position();
        int b = me->button() == Qt::RightButton ? 2 : me->button() == Qt::MiddleButton ? 4 : 1;
        int s = (me->modifiers() & Qt::ShiftModifier ? 1 : 0) | (me->modifiers() & Qt::ControlModifier ? 2 : 0)
                | (me->modifiers() & Qt::AltModifier ? 4 : 0);
        const int col = grd->columnAt(int(p.x()));
        if (e->type() == QEvent::MouseButtonPress) {
            m_pendingKey = 1;
            m_hasFocus = true;
            if (Row() < 0 || m_modelo->rowCount() == 0)
                return false;
            const QModelIndex i = grd->indexAt(p.toPoint());
            if (i.isValid() && i == grd->currentIndex() && editorAtual() && !editorAtual()->isVisible() && b != 2) {
                grd->clearSelection();
                m_pendingKey = 0;
                mudancaLinha(QStringLiteral("+"), m_editorCol, false);
            }
            m_pendingKey = 0;
            emit MouseDown(b, s, p.x(), p.y(), col);
        } else if (e->type() == QEvent::MouseButtonRelease) {
            emit MouseUp(b, s, p.x(), p.y(), col);
            // a cell clicked where the grid's edge cuts it is brought into view, its editor
            // following the scroll
            if (const QModelIndex i = grd->currentIndex();
                b == 1 && i.isValid() && !grd->viewport()->rect().contains(grd->visualRect(i)))
                grd->scrollTo(i, QAbstractItemView::EnsureVisible);
        } else {
            b = 0;
            emit MouseMove(b, s, p.x(), p.y(), col);
        }
    }
    return QWidget::eventFilter(o, e);
}

void gGrid::focusOutEvent(QFocusEvent* e) { QWidget::focusOutEvent(e); }

// A disabled grid shows no editor over its cells.
void gGrid::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::EnabledChange && !isEnabled())
        escondeEditor();
    if (e->type() == QEvent::EnabledChange && testAttribute(Qt::WA_ForceDisabled) == m_habilitado) {
        m_habilitado = !m_habilitado;
        marca("Enabled");
    }
}

void gGrid::rolou()
{
    int cancel = 0;
    emit Scroll(cancel);
    if (cancel)
        return;
    // the editor follows its cell while the cell stays in view
    const QModelIndex i = grd->currentIndex();
    if (editorAtual() && editorAtual()->isVisible()) {
        const QRect r = grd->visualRect(i);
        if (i.isValid() && grd->viewport()->rect().intersects(r))
            SizeEditor();
        else
            escondeEditor();
    }
    if (!timScroll.isActive())
        m_leftColScroll = grd->columnAt(0);
    timScroll.start();
}

void gGrid::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const bool visivel = editorAtual() && editorAtual()->isVisible();
    std::optional<FonteLinhas::Marca> antes;
    if (m_cfg.RunMode && m_bound && m_fonte && m_fonte->NoRegistro())
        antes = m_fonte->bookmark();
    ajustaLegenda();
    if (visivel)
        SizeEditor();
    if (antes && m_fonte->NoRegistro() && m_fonte->bookmark() != *antes)
        m_fonte->IrPara(*antes);
}

void gGrid::FindFirst() { if (m_fonte) m_modelo->leitor.primeira(); }
void gGrid::FindLast() { if (m_fonte) m_modelo->leitor.ultima(); }
void gGrid::FindNext() { if (m_fonte) m_modelo->leitor.proxima(); }
void gGrid::FindPrevious() { if (m_fonte) m_modelo->leitor.anterior(); }
bool gGrid::NoMatch() const { return !m_fonte || !m_fonte->NoRegistro(); }

void gGrid::ArrumaGrid()
{
    if (!m_bound || !m_fonte)
        return;
    // finds every admitted row (the source is put back) and sizes the grid to them
    m_modelo->descobreAte(-1);
    m_approxRows = double(m_modelo->linhasConhecidas());
}

void gGrid::SendK(int KeyCode)
{
    int k = 0;
    switch (KeyCode) {
    case 13: k = Qt::Key_Return; break;
    case 33: k = Qt::Key_PageUp; break;
    case 34: k = Qt::Key_PageDown; break;
    case 37: k = Qt::Key_Left; break;
    case 38: k = Qt::Key_Up; break;
    case 39: k = Qt::Key_Right; break;
    case 40: k = Qt::Key_Down; break;
    case 46: k = Qt::Key_Delete; break;
    default: return;
    }
    QCoreApplication::postEvent(grd, new QKeyEvent(QEvent::KeyPress, k, Qt::NoModifier));
    QCoreApplication::postEvent(grd, new QKeyEvent(QEvent::KeyRelease, k, Qt::NoModifier));
}

QWidget* CriaControleTarrow(const QString& progId, QWidget* parent)
{
    if (progId.compare(QLatin1String("Tarrow.gGrid"), Qt::CaseInsensitive) == 0)
        return new gGrid(parent);
    return nullptr;
}
