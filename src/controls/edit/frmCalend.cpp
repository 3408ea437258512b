#include "frmCalend.h"

#include "ModFennick.h"
#include "Teclas.h"
#include "gMask.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>

using namespace modFennick;

// ---------------------------------------------------------------- rows read on demand

void ModeloLista::define(std::shared_ptr<FonteLista> fonte, const QStringList& colunas)
{
    beginResetModel();
    m_fonte = std::move(fonte);
    m_colunas = colunas;
    m_paginas.clear();
    m_dica.clear();
    m_posDica = -1;
    m_total = m_fonte ? m_fonte->contagem() : 0;
    if (m_fonte && m_total > 0)
        m_fonte->preparaPosicoes();
    endResetModel();
}

void ModeloLista::recarrega()
{
    if (m_fonte)
        m_fonte->recarrega();
    define(m_fonte, m_colunas);
}

LinhaLista ModeloLista::linha(int i) const
{
    if (!m_fonte || i < 0 || i >= m_total)
        return {};
    const int p = i / Pagina;
    auto it = m_paginas.find(p);
    if (it == m_paginas.end())
        it = m_paginas.insert(p, m_fonte->linhas(p * Pagina, Pagina));
    return it->value(i % Pagina);
}

QVariant ModeloLista::data(const QModelIndex& i, int role) const
{
    if (!i.isValid() || role != Qt::DisplayRole)
        return {};
    const QString campo = m_fonte->campoReal(m_colunas.value(i.column()));
    return Fennick::TextoDoValor(linha(i.row()).value(campo));
}

QVariant ModeloLista::headerData(int s, Qt::Orientation o, int role) const
{
    if (role == Qt::DisplayRole && o == Qt::Horizontal)
        return m_colunas.value(s);
    return {};
}

int ModeloLista::posicaoDaLinha(const LinhaLista& alvo)
{
    // the source tells where rows with this sort key begin; equal keys follow in a few rows
    const int inicio = m_fonte->posicaoDe(alvo, m_posDica >= 0 ? &m_dica : nullptr, m_posDica);
    int achada = -1;
    if (inicio >= 0)
        for (int i = std::max(0, inicio - Pagina); i < m_total && i < inicio + 5 * Pagina && achada < 0; ++i)
            if (linha(i) == alvo)
                achada = i;
    for (int i = 0; i < m_total && achada < 0; ++i)
        if (linha(i) == alvo)
            achada = i;
    if (achada >= 0) {
        m_dica = alvo;
        m_posDica = achada;
    }
    return achada;
}

int ModeloLista::linhaComValor(const QString& campo, const QVariant& valor)
{
    if (!m_fonte || !valor.isValid() || valor.isNull())
        return -1;
    const auto alvo = m_fonte->linhaComValor(campo, valor);
    return alvo ? posicaoDaLinha(*alvo) : -1;
}

int ModeloLista::linhaComPrefixo(const QString& campo, const QString& prefixo)
{
    if (!m_fonte || prefixo.isEmpty())
        return -1;
    const auto alvo = m_fonte->primeiraComPrefixo(campo, prefixo);
    return alvo ? posicaoDaLinha(*alvo) : -1;
}

// ---------------------------------------------------------------- the window

frmCalend::frmCalend(gMask* dono) : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), m_dono(dono)
{
    setObjectName(QStringLiteral("frmCalend"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(8.25);
    setFont(f);
    m_modelo = new ModeloLista(this);
    m_grade = new QTableView(this);
    m_grade->setModel(m_modelo);
    m_grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grade->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grade->verticalHeader()->hide();
    m_grade->horizontalHeader()->hide();
    m_grade->verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 1);
    m_grade->setShowGrid(false);
    m_grade->installEventFilter(this);
    m_grade->viewport()->installEventFilter(this);
    m_lista = new QListWidget(this);
    QFont fc(QStringLiteral("Courier New"));
    fc.setPointSizeF(8.25);
    m_lista->setFont(fc);
    m_lista->installEventFilter(this);
    m_txtSele = new QLabel(m_grade->viewport());
    m_txtSele->setAutoFillBackground(true);
    QPalette p = m_txtSele->palette();
    p.setColor(QPalette::Window, palette().color(QPalette::Highlight));
    p.setColor(QPalette::WindowText, palette().color(QPalette::HighlightedText));
    m_txtSele->setPalette(p);
    m_txtSele->hide();
    m_labMouse = new QLabel(this);
    m_labMouse->setObjectName(QStringLiteral("alcaLista"));
    m_labMouse->setCursor(Qt::SizeHorCursor);
    m_labMouse->setFixedWidth(4);
    m_labMouse->installEventFilter(this);
    m_labMouse->hide();
    // scrolling the list by hand ends the typed search
    for (QScrollBar* b : {m_grade->verticalScrollBar(), m_grade->horizontalScrollBar()})
        connect(b, &QAbstractSlider::actionTriggered, this, [this] {
            if (m_dono)
                m_dono->ListBoxSearch.clear();
            EscondeBusca();
        });
    connect(m_grade, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.isValid()) {
            m_grade->selectRow(i.row());
            PegaSelecao(true);
        }
    });
    connect(m_lista, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) {
        // once keys move the selection, Enter (not a click) writes it
        if (!m_dono || !it || m_teclouNaLista)
            return;
        m_dono->NaoEClick = 0;
        m_dono->PoeItem(m_lista->row(it));
        if (!m_aplicando) {
            Descarrega(m_dono);
            m_dono->ExcutaChange();
        }
    });
    m_grade->hide();
    m_lista->hide();
}

void frmCalend::IniciaCale(int OqMostrar)
{
    m_modo = OqMostrar;
    if (m_dono)
        m_lista->setFont(m_dono->font());
    if (m_modo == 0) {
        m_grade->hide();
        m_lista->hide();
        QDate inicio = QDate::currentDate();
        if (m_dono && !m_dono->Text().isEmpty()) {
            const QDateTime d = TextoParaData(FormataData(m_dono->Text(), Mascara::MascaraData(m_dono->Mask())));
            if (d.isValid())
                inicio = d.date();
        }
        PintaCalendario(inicio.month(), inicio.year());
    } else if (m_modo == 1) {
        m_grade->hide();
        m_lista->move(0, 0);
        m_lista->show();
    } else {
        m_lista->hide();
        m_grade->move(0, 0);
        m_grade->show();
    }
}

void frmCalend::medeCelulas()
{
    // A row as high as a line of text and a column as wide as an "M", or more where the
    // window is larger: the page fills the size the control gave it (and then keeps its own).
    const QFontMetrics fm(font());
    m_H = fm.height();
    if (8 * m_H < height())
        m_H = height() / 8;
    m_W = fm.horizontalAdvance(QLatin1Char('M'));
    if (7 * m_W < width())
        m_W = width() / 7;
}

void frmCalend::PintaCalendario(int qMes, int qAno)
{
    m_mes = MesCalendario(qMes, qAno);
    medeCelulas();
    resize(7 * m_W + 1, 8 * m_H + 1);
    update();
}

QRect frmCalend::celula(int linha, int coluna) const { return QRect(coluna * m_W, linha * m_H, m_W, m_H); }

void frmCalend::paintEvent(QPaintEvent*)
{
    if (m_modo != 0)
        return;
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    const int H = m_H, W = m_W;
    p.setPen(Qt::black);
    for (int i = 1; i <= 7; ++i)
        p.drawLine(0, H * i, 7 * W, H * i);
    for (int i = 1; i <= 7; ++i)
        p.drawLine(W * i, H, W * i, 8 * H);
    p.setPen(Qt::white);
    p.drawLine(0, 0, width(), 0);
    p.drawLine(0, 0, 0, height());
    for (int l = 1; l <= 7; ++l)
        for (int c = 0; c <= 6; ++c) {
            const int x0 = W * c + 1, y0 = H * l + 1;
            p.drawLine(x0, y0, W * (c + 1) - 1, y0);
            p.drawLine(x0, y0, x0, H * (l + 1) - 1);
        }
    p.setPen(Qt::black);
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
    p.drawLine(width() - 1, 0, width() - 1, height() - 1);

    QFont negrito = font();
    negrito.setBold(true);
    p.setFont(negrito);
    const QDate primeiro(m_mes.ano(), m_mes.mes(), 1);
    p.drawText(QRect(W, 0, 5 * W, H), Qt::AlignCenter, FormataData(QDateTime(primeiro, QTime()), QStringLiteral("mmm/yyyy")));
    // the first letter of the locale's abbreviated weekday names, Sunday first (31/12/1899 was a Sunday)
    const QDate domingo(1899, 12, 31);
    for (int i = 0; i < 7; ++i)
        p.drawText(celula(1, i), Qt::AlignCenter,
                   FormataData(QDateTime(domingo.addDays(i), QTime()), QStringLiteral("ddd")).left(1));
    p.setFont(font());
    p.setPen(Qt::blue);
    for (int l = 2; l <= 7; ++l)
        for (int c = 0; c < 7; ++c)
            if (const int d = m_mes.diaNaCelula(l, c))
                p.drawText(celula(l, c), Qt::AlignCenter, QString::number(d));

    // arrow buttons, pressed while the mouse holds them
    auto seta = [&](int qual) {
        const bool apertado = m_botaoPressionado == qual;
        const QColor claro = apertado ? Qt::black : Qt::white, escuro = apertado ? Qt::white : Qt::black;
        if (qual == 1) {
            const int A = 6 * W;
            p.setPen(claro);
            p.drawLine(A, 0, A, H);
            p.drawLine(A + 2, 2, A + W - 2, H / 2);
            p.setPen(escuro);
            p.drawLine(A + 2, H - 2, A + W - 2, H / 2);
        } else {
            p.setPen(escuro);
            p.drawLine(W, 0, W, H);
            p.setPen(claro);
            p.drawLine(2, H / 2, W - 2, 2);
            p.setPen(escuro);
            p.drawLine(2, H / 2, W - 2, H - 2);
        }
    };
    seta(0);
    seta(1);
}

void frmCalend::mousePressEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    if (!rect().contains(pos)) {
        // a click outside closes the pop-up; on the owner's button it must not reopen it
        if (m_dono && m_dono->botao()->isVisible() &&
            m_dono->botao()->rect().contains(m_dono->botao()->mapFromGlobal(e->globalPosition().toPoint())))
            setAttribute(Qt::WA_NoMouseReplay);
        QWidget::mousePressEvent(e);
        return;
    }
    if (m_modo != 0)
        return;
    const int linha = pos.y() / m_H, coluna = pos.x() / m_W;
    if (linha == 0 && (coluna == 0 || coluna == 6)) {
        m_botaoPressionado = coluna == 0 ? 0 : 1;
        const MesCalendario novo = coluna == 0 ? m_mes.anterior() : m_mes.seguinte();
        PintaCalendario(novo.mes(), novo.ano());
        return;
    }
    if (const int dia = m_mes.diaNaCelula(linha, coluna))
        escolheDia(dia);
}

void frmCalend::mouseReleaseEvent(QMouseEvent*)
{
    m_botaoPressionado = -1;
    update();
}

void frmCalend::escolheDia(int dia)
{
    if (!m_dono)
        return;
    const QDate d(m_mes.ano(), m_mes.mes(), dia);
    m_dono->setText(FormataData(QDateTime(d, QTime()), Mascara::MascaraData(m_dono->Mask())));
    hide();
    m_dono->VoltaFoco();
}

void frmCalend::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        if (m_dono)
            Descarrega(m_dono);
        return;
    }
    QWidget::keyPressEvent(e);
}

void frmCalend::hideEvent(QHideEvent* e)
{
    setAttribute(Qt::WA_NoMouseReplay, false);
    EscondeBusca();
    if (m_dono)
        m_dono->popupFechou(this, true);
    QWidget::hideEvent(e);
}

void frmCalend::Descarrega(gMask* Ct)
{
    EscondeBusca();
    if (Ct)
        Ct->ListBoxSearch.clear();
    if (isVisible())
        hide();
}

bool frmCalend::EncheLstRs(gMask* Ct)
{
    if (!Ct || !Ct->gRsLista)
        return false;
    const QStringList cols = Ct->colunasLista();
    for (const QString& c : cols)
        if (Ct->gRsLista->campoReal(c).isEmpty())
            return false; // only columns the source has are listed
    if (!Ct->BoundColumn().isEmpty() && Ct->gRsLista->campoReal(Ct->BoundColumn()).isEmpty())
        return false;
    m_modelo->define(Ct->gRsLista, cols);
    // A text column as wide as its defined size in "m"s (at most 50, a long text 2000
    // twips), any other ten "0"s; 2 pixels more.
    const QFontMetrics fm(font());
    const int m = fm.horizontalAdvance(QLatin1Char('m')), zero = fm.horizontalAdvance(QLatin1Char('0'));
    for (int i = 0; i < cols.size(); ++i) {
        const int tipo = Ct->gRsLista->tipoCampo(cols.at(i));
        const int tamanho = Ct->gRsLista->tamanhoCampo(cols.at(i));
        int w = 10 * zero;
        if (tipo == QMetaType::QString)
            w = tamanho > 300 ? 2000 / 15 : tamanho > 50 ? 50 * m : tamanho > 0 ? tamanho * m : 12 * m;
        m_grade->setColumnWidth(i, w + 2);
    }
    return true;
}

void frmCalend::AcertaTmCol()
{
    const int n = m_modelo->columnCount();
    if (n <= 0)
        return;
    int resto = m_grade->viewport()->width();
    for (int i = 0; i < n - 1; ++i)
        resto -= m_grade->columnWidth(i);
    if (resto > m_grade->columnWidth(n - 1) || n == 1)
        m_grade->setColumnWidth(n - 1, std::max(resto - 1, 10));
}

void frmCalend::alturaPorLinhas(int n, int largura)
{
    const int linha = QFontMetrics(font()).height() + 1;
    m_grade->verticalHeader()->setDefaultSectionSize(linha);
    resize(std::max(largura, 30), linha * n + 2 + (n < grdCount ? 0 : 0));
}

void frmCalend::resizeEvent(QResizeEvent*)
{
    m_labMouse->setVisible(m_modo != 0);
    if (m_modo == 0)
        return;
    if (width() < 30) {
        resize(30, height());
        return;
    }
    m_grade->setGeometry(0, 0, width(), height());
    m_lista->setGeometry(0, 0, width(), height());
    m_labMouse->setGeometry(width() - m_labMouse->width() - 2, 0, m_labMouse->width(), height());
    m_labMouse->raise();
}

void frmCalend::showEvent(QShowEvent* e)
{
    m_larguraMinima = width(); // the list can be widened, never made narrower than it opened
    m_teclouNaLista = false;
    QWidget::showEvent(e);
    // typing goes on in the open list: its letters search it
    if (m_modo == 2)
        m_grade->setFocus(Qt::PopupFocusReason);
    else if (m_modo == 1)
        m_lista->setFocus(Qt::PopupFocusReason);
}

void frmCalend::PegaSelecao(bool DescarregaCt)
{
    if (!m_dono || m_dono->NaoEClick != 0)
        return;
    const QModelIndexList sel = m_grade->selectionModel() ? m_grade->selectionModel()->selectedRows() : QModelIndexList();
    if (sel.isEmpty())
        return;
    const LinhaLista l = m_modelo->linha(sel.first().row());
    m_dono->NaoEClick = -2;
    m_dono->gValueAtual = l.value(m_dono->gRsLista->campoReal(m_dono->BoundColumn()));
    m_dono->m_linhaAtual = l;
    m_dono->setText(m_dono->textoDaLinha(l));
    m_dono->NaoEClick = 0;
    if (DescarregaCt) {
        gMask* dono = m_dono;
        Descarrega(dono);
        dono->ExcutaChange();
    }
}

void frmCalend::Remonta()
{
    if (!m_dono)
        return;
    m_modelo->recarrega();
    m_dono->SelecionaItem(m_dono->gValueAtual);
}

void frmCalend::PoeItem(int QI)
{
    m_aplicando = true;
    if (m_dono)
        m_dono->PoeItem(QI);
    m_aplicando = false;
}

void frmCalend::EscondeBusca() { m_txtSele->hide(); }

void frmCalend::MostraBusca(const QString& busca)
{
    m_txtSele->hide();
    QString b = busca;
    if (b.startsWith(QChar(0xFF)))
        b.remove(0, 1);
    const QModelIndexList sel = m_grade->selectionModel() ? m_grade->selectionModel()->selectedRows() : QModelIndexList();
    if (sel.isEmpty() || b.isEmpty() || m_modo != 2)
        return;
    const QModelIndex i = m_modelo->index(sel.first().row(), 0);
    const QRect r = m_grade->visualRect(i);
    if (r.top() < 0 || r.left() < 0)
        return;
    const QString texto = i.data().toString();
    const int largura = std::min(QFontMetrics(font()).horizontalAdvance(texto.left(b.size())) + 3, r.width() - 3);
    m_txtSele->setText(texto);
    m_txtSele->setGeometry(r.left() + 3, r.top() + 1, largura, r.height() - 1);
    m_txtSele->show();
}

// The visible column whose right border lies within 7 pixels left of x (the border taken
// at most at the grid's width, less the vertical bar's room when it has one); -1: none.
int frmCalend::colunaNaBorda(int x) const
{
    const int limite = m_grade->width() - (grdCount >= 9 ? 15 : 0);
    for (int i = 0; i < m_modelo->columnCount(); ++i) {
        if (m_grade->isColumnHidden(i))
            continue;
        const int borda = std::min(m_grade->columnViewportPosition(i) + m_grade->columnWidth(i), limite);
        if (x >= borda - 7 && x <= borda)
            return i;
    }
    return -1;
}

bool frmCalend::eventFilter(QObject* o, QEvent* e)
{
    const bool doMouse = e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseMove
                         || e->type() == QEvent::MouseButtonRelease;
    // A press on a column's border drags the border instead of choosing the row.
    if (o == m_grade->viewport() && m_modo != 0 && doMouse) {
        auto* m = static_cast<QMouseEvent*>(e);
        const int x = int(m->position().x());
        if (e->type() == QEvent::MouseButtonPress && m->button() == Qt::LeftButton) {
            m_colArrasto = colunaNaBorda(x);
            if (m_colArrasto >= 0) {
                m_xCol = x;
                m_larguraCol = m_grade->columnWidth(m_colArrasto);
                return true;
            }
        } else if (e->type() == QEvent::MouseMove && m_colArrasto >= 0) {
            m_grade->setColumnWidth(m_colArrasto, std::max(m_larguraCol + x - m_xCol, 4));
            return true;
        } else if (e->type() == QEvent::MouseButtonRelease && m_colArrasto >= 0) {
            m_colArrasto = -1;
            AcertaTmCol();
            return true;
        }
    }
    if (o == m_labMouse && m_modo != 0 && doMouse) {
        auto* m = static_cast<QMouseEvent*>(e);
        if (e->type() == QEvent::MouseButtonPress) {
            m_arrastando = true;
            m_xInicio = int(m->globalPosition().x());
            m_larguraInicio = width();
            return true;
        }
        if (e->type() == QEvent::MouseMove && m_arrastando) {
            const int nova = m_larguraInicio + int(m->globalPosition().x()) - m_xInicio;
            if (nova > m_larguraMinima)
                resize(nova, height());
            return true;
        }
        if (e->type() == QEvent::MouseButtonRelease && m_arrastando) {
            m_arrastando = false;
            AcertaTmCol();
            return true;
        }
    }
    if (e->type() != QEvent::KeyPress || !m_dono)
        return QWidget::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Escape) {
        Descarrega(m_dono);
        return true;
    }
    if (o == m_lista) {
        m_teclouNaLista = true;
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            m_teclouNaLista = false;
            m_dono->NaoEClick = 0;
            if (QListWidgetItem* it = m_lista->currentItem()) {
                m_dono->PoeItem(m_lista->row(it));
                Descarrega(m_dono);
                m_dono->ExcutaChange();
            }
            return true;
        }
        int ascii = CodigoCaractere(k);
        if (ascii >= 32) {
            m_dono->ProcuraLetra(-11, ascii);
            return true;
        }
        return QWidget::eventFilter(o, e); // the arrows move the selection without writing
    }
    if (o == m_grade) {
        const int codigo = CodigoTecla(k);
        if (codigo == 13) {
            PegaSelecao(true);
            return true;
        }
        if (codigo == 8 || (codigo >= 33 && codigo <= 40)) {
            m_dono->ListBoxSearch.clear();
            EscondeBusca();
            return false;
        }
        int ascii = CodigoCaractere(k);
        if (ascii >= 32) {
            m_dono->ProcuraLetra(-11, ascii);
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}
