#pragma once
// What a window shows cut or crowded, measured as the style draws it: a text wider than the
// room its control leaves for it (captions, buttons, frames, tabs, column headings, cells,
// the rows of a closed list, the value in a box), a control drawn over another, and a window
// larger than the screen it opens on. Each finding names the control and its figures.
#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionTitleBar>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>

#include <algorithm>

namespace MedidasJanela {

// A control's name as a finding gives it: its object name, or its class and its text.
inline QString Nome(const QWidget* w)
{
    QString n = w->objectName();
    if (n.isEmpty() || n.startsWith(QLatin1String("qt_")))
        n = QString::fromLatin1(w->metaObject()->className());
    if (auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty())
        n += QStringLiteral(" \"%1\"").arg(b->text());
    else if (auto* l = qobject_cast<const QLabel*>(w); l && !l->text().isEmpty())
        n += QStringLiteral(" \"%1\"").arg(l->text().left(40));
    else if (auto* g = qobject_cast<const QGroupBox*>(w); g && !g->title().isEmpty())
        n += QStringLiteral(" \"%1\"").arg(g->title());
    return n;
}

// A text as it is drawn: without the mnemonic's ampersand ("&&" is one ampersand).
inline QString SemMnemonico(QString t)
{
    t.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    t.remove(u'&');
    t.replace(u'\x01', u'&');
    return t;
}

// The widest line of a text in a font.
inline int Largura(const QFontMetrics& fm, const QString& texto)
{
    int r = 0;
    for (const QString& l : texto.split(u'\n'))
        r = std::max(r, fm.horizontalAdvance(l));
    return r;
}

// A widget a user sees: shown, inside a window on screen, not on a page behind another.
inline bool Visto(const QWidget* w) { return w->isVisible() && !w->visibleRegion().isEmpty(); }

// A control of this window, not of a window it holds (a dialog it owns, a list's pop-up).
inline bool DaJanela(const QWidget* w, const QWidget* janela)
{
    for (; w && w != janela; w = w->parentWidget())
        if (w->isWindow())
            return false;
    return w == janela;
}

inline void Labels(QLabel* l, QStringList& r)
{
    if (l->text().isEmpty() || !l->pixmap().isNull())
        return;
    // A caption that wraps needs its lines' height; one that does not, its width too.
    const QSize precisa = l->sizeHint();
    if (l->wordWrap()) {
        const int altura = l->heightForWidth(l->width());
        if (altura > l->height())
            r << QStringLiteral("%1: its %2 lines need %3 px high, it has %4").arg(Nome(l)).arg(l->text().count(u'\n') + 1).arg(altura).arg(l->height());
        return;
    }
    if (l->width() < precisa.width())
        r << QStringLiteral("%1: needs %2 px, has %3").arg(Nome(l)).arg(precisa.width()).arg(l->width());
    else if (l->height() < l->fontMetrics().height())
        r << QStringLiteral("%1: needs %2 px high, has %3").arg(Nome(l)).arg(l->fontMetrics().height()).arg(l->height());
}

inline void Botao(QAbstractButton* b, QStringList& r)
{
    const QString texto = SemMnemonico(b->text());
    if (texto.isEmpty())
        return;
    const QFontMetrics fm = b->fontMetrics();
    if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) {
        // the box, its spacing and the whole text
        if (b->width() < b->sizeHint().width())
            r << QStringLiteral("%1: needs %2 px, has %3").arg(Nome(b)).arg(b->sizeHint().width()).arg(b->width());
        return;
    }
    if (auto* p = qobject_cast<QPushButton*>(b)) {
        QStyleOptionButton o;
        o.initFrom(p);
        o.text = p->text();
        o.icon = p->icon();
        o.iconSize = p->iconSize();
        o.features = p->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
        if (p->isDefault())
            o.features |= QStyleOptionButton::DefaultButton;
        if (p->menu())
            o.features |= QStyleOptionButton::HasMenu;
        const QRect conteudo = p->style()->subElementRect(QStyle::SE_PushButtonContents, &o, p);
        int precisa = Largura(fm, texto);
        if (!p->icon().isNull())
            precisa += p->iconSize().width() + 4;
        if (conteudo.width() < precisa)
            r << QStringLiteral("%1: its text needs %2 px, has %3").arg(Nome(b)).arg(precisa).arg(conteudo.width());
        if (b->height() < fm.height())
            r << QStringLiteral("%1: needs %2 px high, has %3").arg(Nome(b)).arg(fm.height()).arg(b->height());
        return;
    }
    if (auto* t = qobject_cast<QToolButton*>(b); t && t->toolButtonStyle() != Qt::ToolButtonIconOnly
                                                  && (t->icon().isNull() || t->toolButtonStyle() != Qt::ToolButtonFollowStyle)) {
        const int precisa = Largura(fm, texto);
        if (t->width() - 4 < precisa)
            r << QStringLiteral("%1: its text needs %2 px, has %3").arg(Nome(b)).arg(precisa).arg(t->width() - 4);
    }
}

inline void Quadro(QGroupBox* g, QStringList& r)
{
    if (g->title().isEmpty())
        return;
    QStyleOptionGroupBox o;
    o.initFrom(g);
    o.text = g->title();
    o.lineWidth = 1;
    o.midLineWidth = 0;
    o.textAlignment = g->alignment();
    o.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (g->isCheckable())
        o.subControls |= QStyle::SC_GroupBoxCheckBox;
    o.features = g->isFlat() ? QStyleOptionFrame::Flat : QStyleOptionFrame::None;
    const QRect rotulo = g->style()->subControlRect(QStyle::CC_GroupBox, &o, QStyle::SC_GroupBoxLabel, g);
    // the caption is drawn in its rectangle, clipped by the frame's own
    const int precisa = g->fontMetrics().horizontalAdvance(SemMnemonico(g->title()));
    const int tem = std::min(rotulo.right(), g->width() - 1) - rotulo.left() + 1;
    if (tem < precisa)
        r << QStringLiteral("%1: its title needs %2 px, has %3").arg(Nome(g)).arg(precisa).arg(tem);
}

inline void Abas(QTabBar* t, QStringList& r)
{
    const QFontMetrics fm = t->fontMetrics();
    const int folga = t->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, t);
    for (int i = 0; i < t->count(); ++i) {
        if (!t->isTabVisible(i))
            continue;
        const QRect aba = t->tabRect(i);
        const QString texto = SemMnemonico(t->tabText(i));
        const int precisa = fm.horizontalAdvance(texto) + folga;
        if (aba.width() < precisa)
            r << QStringLiteral("tab \"%1\": needs %2 px, has %3").arg(texto).arg(precisa).arg(aba.width());
        // a tab scrolled off the bar, or a bar past its window's side
        const QRect naJanela(t->mapTo(t->window(), aba.topLeft()), aba.size());
        if (aba.left() < 0 || aba.right() > t->width() || naJanela.right() > t->window()->width())
            r << QStringLiteral("tab \"%1\": outside its bar (%2..%3 of %4)").arg(texto).arg(aba.left()).arg(aba.right()).arg(t->width());
    }
}

// The headings of a view's columns and the cells of the rows it shows.
inline void Vista(QTableView* v, QStringList& r)
{
    QAbstractItemModel* m = v->model();
    if (!m)
        return;
    QHeaderView* h = v->horizontalHeader();
    const QString nome = Nome(v->parentWidget() && v->objectName().isEmpty() ? v->parentWidget() : v);
    if (h->isVisible()) {
        const QFontMetrics fm = h->fontMetrics();
        const int margem = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
        int linhas = 1;
        for (int c = 0; c < m->columnCount(); ++c) {
            if (h->isSectionHidden(c) || h->sectionSize(c) <= 0)
                continue;
            const QString texto = m->headerData(c, Qt::Horizontal).toString();
            if (texto.isEmpty())
                continue;
            linhas = std::max(linhas, int(texto.count(u'\n')) + 1);
            int precisa = Largura(fm, texto) + 2 * margem;
            if (h->isSortIndicatorShown() && h->sortIndicatorSection() == c)
                precisa += h->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, h) + margem;
            if (h->sectionSize(c) < precisa)
                r << QStringLiteral("%1, heading \"%2\": needs %3 px, has %4").arg(nome, QString(texto).replace(u'\n', u' ')).arg(precisa).arg(h->sectionSize(c));
        }
        const int alto = linhas * fm.lineSpacing() + 2;
        if (h->height() < alto)
            r << QStringLiteral("%1: its headings' %2 lines need %3 px high, have %4").arg(nome).arg(linhas).arg(alto).arg(h->height());
    }
    const int margem = v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1;
    const QRect area = v->viewport()->rect();
    const int primeira = std::max(0, v->rowAt(area.top()));
    int ultima = v->rowAt(area.bottom());
    if (ultima < 0)
        ultima = m->rowCount() - 1;
    for (int l = primeira; l <= ultima && l < m->rowCount(); ++l) {
        if (v->isRowHidden(l))
            continue;
        for (int c = 0; c < m->columnCount(); ++c) {
            if (v->isColumnHidden(c))
                continue;
            const QModelIndex i = m->index(l, c);
            const QVariant valor = i.data(Qt::DisplayRole);
            if (!valor.isValid() || valor.typeId() == QMetaType::Bool || i.data(Qt::CheckStateRole).isValid()
                || i.data(Qt::DecorationRole).isValid())
                continue;
            auto* d = qobject_cast<QStyledItemDelegate*>(v->itemDelegateForIndex(i));
            const QString texto = d ? d->displayText(valor, v->locale()) : valor.toString();
            if (texto.isEmpty() || texto.contains(u'\n') || (v->wordWrap() && texto.contains(u' ')))
                continue;
            QFont f = v->font();
            if (const QVariant fonte = i.data(Qt::FontRole); fonte.isValid())
                f = fonte.value<QFont>();
            const int precisa = QFontMetrics(f).horizontalAdvance(texto) + 2 * margem;
            const QRect celula = v->visualRect(i);
            if (celula.width() < precisa) {
                r << QStringLiteral("%1, row %2 column \"%3\": \"%4\" needs %5 px, has %6")
                         .arg(nome)
                         .arg(l + 1)
                         .arg(m->headerData(c, Qt::Horizontal).toString().replace(u'\n', u' '), texto)
                         .arg(precisa)
                         .arg(celula.width());
            }
        }
    }
}

// The text field of a closed list: each of its rows drawn whole in it.
inline void Lista(QComboBox* c, QStringList& r)
{
    QStyleOptionComboBox o;
    o.initFrom(c);
    o.rect = c->rect();
    o.editable = c->isEditable();
    const QRect campo = c->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, c);
    const QFontMetrics fm = c->fontMetrics();
    for (int i = 0; i < c->count(); ++i) {
        const QString texto = c->itemText(i);
        int precisa = fm.horizontalAdvance(texto) + 2;
        if (!c->itemIcon(i).isNull())
            precisa += c->iconSize().width() + 4;
        if (campo.width() < precisa)
            r << QStringLiteral("%1, row \"%2\": needs %3 px, has %4").arg(Nome(c), texto).arg(precisa).arg(campo.width());
    }
    if (c->height() < c->minimumSizeHint().height())
        r << QStringLiteral("%1: needs %2 px high, has %3").arg(Nome(c)).arg(c->minimumSizeHint().height()).arg(c->height());
}

// A box the user types in: its value, or as many figures as it takes, drawn whole.
inline void Caixa(QLineEdit* e, QStringList& r)
{
    if (qobject_cast<QComboBox*>(e->parentWidget()) || qobject_cast<QAbstractSpinBox*>(e->parentWidget()))
        return;
    QStyleOptionFrame o;
    o.initFrom(e);
    o.rect = e->rect();
    o.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, e) : 0;
    const QRect campo = e->style()->subElementRect(QStyle::SE_LineEditContents, &o, e)
                            .marginsRemoved(e->textMargins());
    // QLineEdit keeps two pixels each side of its text
    const int tem = campo.width() - 4;
    const QFontMetrics fm = e->fontMetrics();
    QString texto = e->displayText();
    QString porque = QStringLiteral("\"%1\"").arg(texto);
    if (e->maxLength() <= 12 && e->echoMode() == QLineEdit::Normal
        && fm.horizontalAdvance(QString(e->maxLength(), u'0')) > fm.horizontalAdvance(texto)) {
        texto = QString(e->maxLength(), u'0');
        porque = QStringLiteral("its %1 figures").arg(e->maxLength());
    }
    if (texto.isEmpty())
        return;
    const int precisa = fm.horizontalAdvance(texto);
    if (tem < precisa)
        r << QStringLiteral("%1: %2 need %3 px, it has %4").arg(Nome(e), porque).arg(precisa).arg(tem);
    if (e->height() < e->minimumSizeHint().height())
        r << QStringLiteral("%1: needs %2 px high, has %3").arg(Nome(e)).arg(e->minimumSizeHint().height()).arg(e->height());
}

// A date, time or number box: its widest value and its arrows. (A spinner that takes no
// typing is the arrows of the box beside it, which shows its value.)
inline void Giratoria(QAbstractSpinBox* s, QStringList& r)
{
    if (s->focusPolicy() == Qt::NoFocus)
        return;
    const QSize precisa = s->minimumSizeHint();
    if (s->width() < precisa.width() || s->height() < precisa.height())
        r << QStringLiteral("%1: needs %2x%3 px, has %4x%5")
                 .arg(Nome(s))
                 .arg(precisa.width())
                 .arg(precisa.height())
                 .arg(s->width())
                 .arg(s->height());
}

// Every text of a window that its control draws cut.
inline QStringList TextosCortados(QWidget* janela)
{
    QStringList r;
    QList<QWidget*> todos = janela->findChildren<QWidget*>();
    for (QWidget* w : todos) {
        if (!Visto(w) || !DaJanela(w, janela))
            continue;
        if (auto* l = qobject_cast<QLabel*>(w))
            Labels(l, r);
        else if (auto* b = qobject_cast<QAbstractButton*>(w); b && !qobject_cast<QTabBar*>(b->parentWidget()))
            Botao(b, r);
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            Quadro(g, r);
        else if (auto* t = qobject_cast<QTabBar*>(w))
            Abas(t, r);
        else if (auto* v = qobject_cast<QTableView*>(w))
            Vista(v, r);
        else if (auto* c = qobject_cast<QComboBox*>(w))
            Lista(c, r);
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            Caixa(e, r);
        else if (auto* s = qobject_cast<QAbstractSpinBox*>(w))
            Giratoria(s, r);
    }
    r.removeDuplicates();
    return r;
}

// Controls drawn over another of the same parent (a page behind another, a list's pop-up
// and a window's sub-windows aside).
inline QStringList ControlesSobrepostos(QWidget* janela)
{
    QStringList r;
    QList<QWidget*> pais = janela->findChildren<QWidget*>();
    pais.prepend(janela);
    for (QWidget* pai : pais) {
        if (!Visto(pai) && pai != janela)
            continue;
        if (!DaJanela(pai, janela) || qobject_cast<QStackedWidget*>(pai) || qobject_cast<QMdiArea*>(pai)
            || qobject_cast<QAbstractScrollArea*>(pai) || qobject_cast<QComboBox*>(pai)
            || qobject_cast<QAbstractSpinBox*>(pai) || qobject_cast<QTabBar*>(pai))
            continue;
        QList<QWidget*> filhos;
        for (QObject* o : pai->children())
            if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow() && Visto(w) && !w->testAttribute(Qt::WA_TransparentForMouseEvents))
                filhos << w;
        for (int i = 0; i < filhos.size(); ++i)
            for (int k = i + 1; k < filhos.size(); ++k)
                if (const QRect juntos = filhos[i]->geometry() & filhos[k]->geometry(); !juntos.isEmpty())
                    r << QStringLiteral("%1 and %2 overlap (%3x%4 px)")
                             .arg(Nome(filhos[i]), Nome(filhos[k]))
                             .arg(juntos.width())
                             .arg(juntos.height());
    }
    return r;
}

// A window's caption drawn whole in its title bar, in bold: a sub-window's own bar with the
// buttons it has, a window's bar as a desktop commonly draws it (with all three buttons).
inline QString TituloCortado(QWidget* w)
{
    if (w->windowTitle().isEmpty())
        return {};
    QStyleOptionTitleBar o;
    o.initFrom(w);
    o.text = w->windowTitle();
    auto* sub = qobject_cast<QMdiSubWindow*>(w);
    o.titleBarFlags = sub ? sub->windowFlags()
                          : Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                                | Qt::WindowCloseButtonHint;
    o.titleBarState = int(w->windowState());
    o.rect = QRect(0, 0, w->width(), w->style()->pixelMetric(QStyle::PM_TitleBarHeight, &o, w));
    const QRect rotulo = w->style()->subControlRect(QStyle::CC_TitleBar, &o, QStyle::SC_TitleBarLabel, w);
    QFont negrito = sub ? QApplication::font("QMdiSubWindowTitleBar") : w->font();
    negrito.setBold(true);
    const int precisa = QFontMetrics(negrito).horizontalAdvance(o.text);
    if (rotulo.width() < precisa)
        return QStringLiteral("title \"%1\": needs %2 px, has %3").arg(o.text).arg(precisa).arg(rotulo.width());
    return {};
}

// A desktop's frame around a window: its title bar and borders, as common window managers
// draw them (the offscreen platform draws a thin border only).
inline QMargins MolduraDaArea() { return QMargins(4, 32, 4, 4); }

// What a window takes on its screen or in its main window's MDI area, frame included: its
// size, or what its contents ask for where that is more. Empty when it fits.
inline QString ForaDaArea(QWidget* w)
{
    if (auto* s = qobject_cast<QMdiSubWindow*>(w); s && s->widget()) {
        QWidget* dentro = s->widget();
        const QMargins m = s->contentsMargins();
        const QSize pede = dentro->minimumSizeHint().expandedTo(dentro->minimumSize()).expandedTo(dentro->size())
                           + QSize(m.left() + m.right(), m.top() + m.bottom());
        const QSize area = s->mdiArea()->viewport()->size();
        if (pede.width() > area.width() || pede.height() > area.height())
            return QStringLiteral("%1x%2 px in an area of %3x%4").arg(pede.width()).arg(pede.height()).arg(area.width()).arg(area.height());
        return {};
    }
    const QMargins quadro = MolduraDaArea();
    // A maximised window is sized by the window system to the screen: only what it asks for
    // must fit.
    const QSize tamanho = w->isMaximized() ? QSize() : w->size();
    const QSize pede = w->minimumSizeHint().expandedTo(w->minimumSize()).expandedTo(tamanho)
                       + QSize(quadro.left() + quadro.right(), quadro.top() + quadro.bottom());
    QScreen* tela = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    const QSize area = tela->availableGeometry().size();
    if (pede.width() > area.width() || pede.height() > area.height())
        return QStringLiteral("%1x%2 px on a screen of %3x%4").arg(pede.width()).arg(pede.height()).arg(area.width()).arg(area.height());
    return {};
}

}  // namespace MedidasJanela
