/*
 * Shows a modal grid of collection rows, lets the user give each one a client by typing, by the
 * button in the cell or by a double click, and returns the resulting batches. The rows and their
 * rules live in m_logica; the window fills the grid from it and passes edits, clicks, confirmation
 * and cancelling back. m_logica in turn receives callbacks for the connection, the client
 * selection and a text prompt. Especifica runs the whole sequence: the batches go in first, the
 * dialog runs, and bOk decides whether there is a result.
 */
#include "frmEspCol.h"

#include "Banco.h"
#include "Textos.h"
#include "data/edicao/EscolhaCliente.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <memory>

namespace {
// Must match the position of vgCol3 in mostraLinhas and of its header in the constructor: the
// delegate, the editable flag and cellChanged all depend on it.
constexpr int kColCliente = 3;

// The cell editor passes its keys through the window first. The client column carries
// the client button at the right of its cells.
class DelegadoEspCol : public QStyledItemDelegate {
public:
    DelegadoEspCol(QObject* filtro, std::function<void(int)> botao, QObject* pai)
        : QStyledItemDelegate(pai), m_filtro(filtro), m_botao(std::move(botao))
    {
    }
    QWidget* createEditor(QWidget* pai, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        QWidget* w = QStyledItemDelegate::createEditor(pai, o, i);
        // The view installs the delegate's own filter on the editor after this one, and Qt runs
        // the latest filter first, so on Enter the commit is already queued when the window sees
        // the key.
        if (w)
            w->installEventFilter(m_filtro);
        return w;
    }
    // A square as high as the row, flush with the right edge, or narrower if the cell is.
    // QRect::right() is left + width - 1, hence the + 1: a cell at x 100, 80 wide and 24 high, has
    // right 179, so the button starts at 156 and covers 156 to 179.
    static QRect Botao(const QRect& celula)
    {
        const int largura = std::min(celula.height(), celula.width());
        return QRect(celula.right() - largura + 1, celula.top(), largura, celula.height());
    }
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        if (i.column() != kColCliente) {
            QStyledItemDelegate::paint(p, o, i);
            return;
        }
        const QRect botao = Botao(o.rect);
        QStyleOptionViewItem texto(o);
        // The text stops one pixel short of the button, so a long name is elided rather than drawn
        // beneath it.
        texto.rect.setRight(botao.left() - 1);
        QStyledItemDelegate::paint(p, texto, i);
        QStyleOptionButton b;
        b.rect = botao;
        b.text = QStringLiteral("...");
        b.state = QStyle::State_Raised | (o.state & QStyle::State_Enabled);
        const QWidget* w = o.widget;
        (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_PushButton, &b, p, w);
    }
    // Adds the room paint takes for the button; without it resizeColumnsToContents would fit the
    // text alone and the button would cut it.
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(o, i);
        if (i.column() == kColCliente)
            s.rwidth() += s.height();
        return s;
    }
    // The press on the button is consumed as well as the release, so the base delegate handles
    // neither; the action runs on the release, with the row alone.
    bool editorEvent(QEvent* e, QAbstractItemModel* m, const QStyleOptionViewItem& o, const QModelIndex& i) override
    {
        if (i.column() == kColCliente
            && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease)) {
            auto* r = static_cast<QMouseEvent*>(e);
            if (r->button() == Qt::LeftButton && Botao(o.rect).contains(r->position().toPoint())) {
                if (e->type() == QEvent::MouseButtonRelease)
                    m_botao(i.row());
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(e, m, o, i);
    }

private:
    QObject* m_filtro;
    std::function<void(int)> m_botao;
};
}  // namespace

frmEspCol::frmEspCol(QWidget* pai)
    : QDialog(pai, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_logica({[] { return modData::vgConexao(); },
                [this](const QString& atual) { return selecionaCliente(atual); },
                [this](const QString& prompt, const QString& titulo, const QString& padrao) {
                    // No ok flag is requested, so a cancelled prompt reaches m_logica as a null
                    // string.
                    return QInputDialog::getText(this, titulo, prompt, QLineEdit::Normal, padrao);
                }})
{
    setWindowTitle(TextoRes(3220));
    m_grid = new QTableWidget(0, 6, this);
    m_grid->setHorizontalHeaderLabels({QString(), TextoRes(3235), TextoRes(3240), TextoRes(3245), TextoRes(1185),
                                       TextoRes(3250)});
    m_grid->verticalHeader()->setVisible(false);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_label1 = new QLabel(TextoRes(108), this);
    m_label1->setWordWrap(true);
    m_botOk = new QPushButton(QStringLiteral("O K"), this);
    m_botCancelar = new QPushButton(TextoRes(41), this);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(m_botOk);
    botoes->addWidget(m_botCancelar);
    auto* l = new QVBoxLayout(this);
    l->addWidget(m_grid);
    l->addWidget(m_label1);
    l->addLayout(botoes);
    resize(720, 360);

    // setItemDelegate does not take ownership; the grid as parent deletes the delegate.
    m_grid->setItemDelegate(new DelegadoEspCol(this, [this](int linha) { grid_ButtonClick(linha); }, m_grid));
    m_grid->installEventFilter(this);
    // A double click is a click on the client button, in any column: it never opens the
    // cell's editor, which typing does.
    m_grid->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int linha, int) { grid_ButtonClick(linha); });
    connect(m_grid, &QTableWidget::cellChanged, this, [this](int linha, int coluna) {
        // mostraLinhas raises cellChanged for the cells it fills; without the flag, values coming
        // from m_logica would be sent back to it as typed text.
        if (m_mostrando || coluna != kColCliente)
            return;
        m_logica.digitaCliente(linha, m_grid->item(linha, coluna)->text());
    });
    connect(m_botOk, &QPushButton::clicked, this, [this] {
        // When confirma refuses, the window stays open with the rows as they are.
        if (m_logica.confirma())
            accept();
    });
    connect(m_botCancelar, &QPushButton::clicked, this, [this] {
        m_logica.cancela();
        reject();
    });
}

frmEspCol::~frmEspCol() = default;

// Sees the keys of both the grid and its open cell editor. Enter moves the cursor to the cell
// DepoisDoEnter gives; a key whose text TeclaAceita refuses beeps and goes no further.
bool frmEspCol::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        // The dialog's default button is not pressed. In a cell editor the item delegate
        // has queued the commit of the text: the cursor moves after it.
        const auto move = [this] {
            const auto [linha, coluna] = Coleta::EspecificacaoColetas::DepoisDoEnter(
                m_grid->currentRow(), m_grid->currentColumn(), m_grid->rowCount());
            m_grid->setCurrentCell(linha, coluna);
            m_grid->setFocus();
        };
        // With no editor open there is no commit to wait for, so the move is immediate.
        if (o == m_grid)
            move();
        else
            QMetaObject::invokeMethod(this, move, Qt::QueuedConnection);
        return true;
    }
    if (!Coleta::EspecificacaoColetas::TeclaAceita(k->text())) {
        QApplication::beep();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void frmEspCol::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A dialog can be shown again after being hidden; the rows are loaded the first time only.
    if (!m_primeira)
        return;
    m_primeira = false;
    // The zero timer lets exec() enter its event loop first, so that reject() has a loop to end.
    if (!m_logica.ativa()) {
        // Nothing to assign: the window closes itself and bOk stays false.
        QTimer::singleShot(0, this, [this] { reject(); });
        return;
    }
    mostraLinhas();
    m_grid->scrollToTop();
}

// Rebuilds the whole grid from m_logica. vgCol1 sets the number of rows; the other lists are read
// with value(), so a shorter one leaves blank cells instead of reading out of range.
void frmEspCol::mostraLinhas()
{
    m_mostrando = true;
    const auto& c = m_logica;
    const QString fmt = QStringLiteral("dd/MM/yyyy hh:mm:ss");
    m_grid->setRowCount(int(c.vgCol1().size()));
    for (int r = 0; r < c.vgCol1().size(); ++r) {
        const QStringList valores{QString::number(r + 1), c.vgCol1().at(r).toString(fmt), c.vgCol2().value(r).toString(fmt),
                                  c.vgCol3().value(r), c.vgCol4().value(r), c.vgCol5().value(r)};
        for (int k = 0; k < valores.size(); ++k) {
            auto* item = new QTableWidgetItem(valores.at(k));
            if (k != kColCliente)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            m_grid->setItem(r, k, item);
        }
    }
    m_grid->resizeColumnsToContents();
    m_mostrando = false;
}

std::optional<QString> frmEspCol::selecionaCliente(const QString& atual)
{
    // The registries' selection dialog; its new-record button creates the client with
    // this window's rules.
    const std::function<QString()> novo = [this] { return NovoCliente(); };
    // A QVariant keeps the exact type it is given, which is why the lambda is first stored as a
    // std::function<QString()>.
    return EscolheClientePorNome(this, atual, QVariant::fromValue(novo));
}

void frmEspCol::grid_ButtonClick(int linha)
{
    // When no choice is made, the grid and the cursor stay as they were.
    if (!m_logica.escolheCliente(linha))
        return;
    mostraLinhas();
    // Moves on to the next row, stopping at the last: with 4 rows, row 1 leads to row 2 and row 3
    // stays at 3.
    const int proxima = std::min(linha + 1, m_grid->rowCount() - 1);
    m_grid->setCurrentCell(proxima, kColCliente);
    m_grid->setFocus();
}

QString frmEspCol::NovoCliente() { return m_logica.NovoCliente(); }

std::optional<QList<Coleta::Lote>> frmEspCol::Especifica(QWidget* pai, const QList<Coleta::Lote>& lotes)
{
    frmEspCol w(pai);
    // Must come before exec(), since the first showEvent asks m_logica whether there is anything
    // to assign.
    w.m_logica.defineLotes(lotes);
    w.exec();
    // The answer comes from bOk, not from the dialog's result code; a window that closed itself
    // for lack of rows to assign also gives nullopt.
    if (!w.m_logica.bOk())
        return std::nullopt;
    return w.m_logica.lotes();
}
