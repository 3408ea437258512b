#include "data/edicao/Layouts.h"

#include "data/edicao/ContratoFormFilho.h"
#include "data/edicao/JanelaPrincipal.h"
#include "data/edicao/GradeDados.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionTitleBar>
#include <QLocale>
#include <QTableView>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <functional>

namespace {

QString Token(QString& texto, const QString& sep)
{
    const int p = texto.indexOf(sep);
    if (p < 0) {
        QString t = texto;
        texto.clear();
        return t;
    }
    QString t = texto.left(p);
    texto = texto.mid(p + sep.size());
    return t;
}

double LeNumeroLayout(const QString& t)
{
    QString s = t.trimmed();
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = s.toDouble(&ok);
    return ok ? v : 0.0;
}

bool Normal(QWidget* w)
{
    return !w->isMinimized() && !w->isMaximized() && !w->isFullScreen();
}

// What the user places and sizes: the MDI frame around a data window, or the window.
QWidget* Moldura(QWidget* f)
{
    return f->parentWidget() && f->parentWidget()->inherits("QMdiSubWindow") ? f->parentWidget() : f;
}

// The columns whose visibility and widths the layout keeps: the window's data grid,
// whichever control it is, or a plain table view that is none.
struct ColunasLayout {
    int n = 0;
    std::function<bool(int)> visivel;
    std::function<int(int)> largura;
    std::function<void(int, bool)> defineVisivel;
    std::function<void(int, int)> defineLargura;
};

std::optional<ColunasLayout> ColunasDaJanela(ContratoFormFilho& janela)
{
    if (GradeDados* g = janela.gradeDados()) {
        if (g->ContaColunas() <= 0)
            return std::nullopt;
        return ColunasLayout{g->ContaColunas(), [g](int c) { return g->Coluna(c).visivel; },
                             [g](int c) { return g->Coluna(c).largura; },
                             [g](int c, bool v) { g->DefineVisivel(c, v); },
                             [g](int c, int l) { g->DefineLargura(c, l); }};
    }
    auto* v = qobject_cast<QTableView*>(janela.grid());
    if (!v || !v->model())
        return std::nullopt;
    return ColunasLayout{v->model()->columnCount(), [v](int c) { return !v->isColumnHidden(c); },
                         [v](int c) { return v->columnWidth(c); },
                         [v](int c, bool vis) { v->setColumnHidden(c, !vis); },
                         [v](int c, int l) { v->setColumnWidth(c, l); }};
}

bool UsaGrade(const ContratoFormFilho& janela)
{
    return janela.vgCaracteristica != 0 && janela.vgCaracteristica != 5;
}

} // namespace

GradeDados* ContratoFormFilho::gradeDados()
{
    return dynamic_cast<GradeDados*>(grid());
}

QString SecaoLayout(const QString& nomeForm)
{
    return nomeForm + QStringLiteral("W_");
}

QString TextoNumeroLayout(double n)
{
    QString t = QString::number(n, 'g', 15);
    return n < 0 ? t : QLatin1Char(' ') + t;
}

QString TextoJanela(const QRect& r)
{
    return QStringList{TextoNumeroLayout(r.x()), TextoNumeroLayout(r.y()),
                       TextoNumeroLayout(r.width()), TextoNumeroLayout(r.height())}
        .join(QLatin1Char('|'));
}

QRect LeTextoJanela(const QString& texto)
{
    QString resto = texto;
    int v[4];
    for (int& x : v)
        x = static_cast<int>(std::lround(LeNumeroLayout(Token(resto, QStringLiteral("|")))));
    return QRect(v[0], v[1], v[2], v[3]);
}

QString TextoColunas(const QList<bool>& visiveis)
{
    QString t;
    for (bool v : visiveis)
        t += v ? QLatin1Char('1') : QLatin1Char('0');
    return t;
}

QList<bool> LeColunas(const QString& texto, int colunas)
{
    QList<bool> r;
    for (int i = 0; i < colunas; ++i)
        r.append(i >= texto.size() || texto.at(i) != QLatin1Char('0'));
    return r;
}

QString TextoLarguras(const QList<int>& larguras)
{
    QStringList partes;
    for (int l : larguras)
        partes.append(QString::number(l));
    return partes.join(QLatin1Char('|'));
}

QList<int> LeLarguras(const QString& texto)
{
    QList<int> r;
    if (texto.isEmpty())
        return r;
    for (const QString& p : texto.split(QLatin1Char('|')))
        r.append(static_cast<int>(std::lround(LeNumeroLayout(p))));
    return r;
}

std::optional<QSize> TamanhoAoAlternar(const QString& tagAnterior, bool emBrowse, int alturaPainelTwips)
{
    if (tagAnterior.isEmpty())
        return std::nullopt;
    QString resto = tagAnterior;
    const int largura = static_cast<int>(LeNumeroLayout(Token(resto, QStringLiteral("|"))));
    int altura = static_cast<int>(LeNumeroLayout(Token(resto, QStringLiteral("|"))));
    // The grid needs room below the panel.
    if (emBrowse && altura < alturaPainelTwips + 850)
        altura += 850;
    return QSize(largura, altura);
}

std::optional<int> IndiceTab(const QWidget* w)
{
    const QVariant v = w->property("tabIndex");
    if (!v.isValid())
        return std::nullopt;
    return v.toInt();
}

void GravaJanela(ContratoFormFilho& janela)
{
    JanelaPrincipal* p = JanelaPrincipal::atual();
    QWidget* f = janela.formulario();
    if (!p || !f)
        return;
    const QString secao = SecaoLayout(janela.nomeForm());
    // The frame's place and size, the ones RestauraJanela gives back to it.
    QWidget* m = Moldura(f);
    if (Normal(m)) {
        const QRect g = m->geometry();
        p->gravaRegistro(secao, QStringLiteral("Window"),
                         TextoJanela(QRect(PixelsParaTwips(g.x()), PixelsParaTwips(g.y()),
                                           PixelsParaTwips(g.width()), PixelsParaTwips(g.height()))));
    }
    if (!UsaGrade(janela))
        return;
    p->gravaRegistro(secao, QStringLiteral("Browse"), TextoNumeroLayout(janela.vgEmBrowse ? -1 : 0));
    const auto grade = ColunasDaJanela(janela);
    if (!grade)
        return;
    QList<bool> visiveis;
    QList<int> larguras;
    for (int c = 0; c < grade->n; ++c) {
        visiveis.append(grade->visivel(c));
        larguras.append(PixelsParaTwips(grade->largura(c)));
    }
    p->gravaRegistro(secao, QStringLiteral("Cols"), TextoColunas(visiveis));
    p->gravaRegistro(secao, QStringLiteral("WdCols"), TextoLarguras(larguras));
    if (!janela.vgNomeTxt.trimmed().isEmpty())
        p->gravaRegistro(secao, QStringLiteral("TXTFile"), janela.vgNomeTxt);
}

QRect EncaixaNaArea(QSize quadro, QPoint lugar, const QRect& area)
{
    if (!area.isValid() || area.isEmpty())
        return QRect(lugar, quadro);
    const QSize t = quadro.boundedTo(area.size());
    const int x = std::clamp(lugar.x(), area.left(), area.left() + area.width() - t.width());
    const int y = std::clamp(lugar.y(), area.top(), area.top() + area.height() - t.height());
    return QRect(QPoint(x, y), t);
}

namespace {

// The frame's own borders and title around the window (none when the window is its frame),
// and the area the frame opens in: the MDI area, or the screen's available area.
QSize MargensDoQuadro(QWidget* quadro, QWidget* interna)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(quadro); sub && sub != interna) {
        const QMargins m = sub->contentsMargins();
        return QSize(m.left() + m.right(), m.top() + m.bottom());
    }
    return QSize(0, 0);
}

QRect AreaDoQuadro(QWidget* quadro, QWidget* interna)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(quadro); sub && sub != interna) {
        QMdiArea* mdi = sub->mdiArea();
        return mdi ? mdi->viewport()->rect() : QRect();
    }
    QScreen* tela = quadro->screen() ? quadro->screen() : QGuiApplication::primaryScreen();
    return tela ? tela->availableGeometry() : QRect();
}

} // namespace

void PrimeiroTamanho(QWidget* quadro, QWidget* interna)
{
    if (!quadro || !interna)
        return;
    QSize quer = interna->size().expandedTo(interna->minimumSize()).expandedTo(interna->minimumSizeHint());
    if (interna->layout())
        quer = quer.expandedTo(interna->sizeHint());
    quer += MargensDoQuadro(quadro, interna);
    const QRect r = EncaixaNaArea(quer, quadro->pos(), AreaDoQuadro(quadro, interna));
    quadro->resize(r.size());
    quadro->move(r.topLeft());
}

QSize TamanhoGuardado(QSize guardado, QWidget* quadro, QWidget* interna)
{
    const QSize precisa = interna->minimumSizeHint().expandedTo(interna->minimumSize()) + MargensDoQuadro(quadro, interna);
    const QRect area = AreaDoQuadro(quadro, interna);
    return guardado.expandedTo(area.isValid() && !area.isEmpty() ? precisa.boundedTo(area.size()) : precisa);
}

int LarguraDoTitulo(const QWidget* janela)
{
    // The desktop draws the caption in a bar of its own, commonly in bold and with its
    // buttons whatever the window asks: the room the style's bar needs for both.
    QStyleOptionTitleBar op;
    op.initFrom(janela);
    op.text = janela->windowTitle();
    op.titleBarFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
        | Qt::WindowCloseButtonHint;
    constexpr int kLargo = 2000;
    op.rect = QRect(0, 0, kLargo, janela->style()->pixelMetric(QStyle::PM_TitleBarHeight, &op, janela));
    const QRect rotulo = janela->style()->subControlRect(QStyle::CC_TitleBar, &op, QStyle::SC_TitleBarLabel, janela);
    // a sub-window draws its caption in the font the application gives its title bars
    QFont negrito = qobject_cast<const QMdiSubWindow*>(janela) ? QApplication::font("QMdiSubWindowTitleBar") : janela->font();
    negrito.setBold(true);
    return QFontMetrics(negrito).horizontalAdvance(op.text) + (kLargo - rotulo.width());
}

void CabeOConteudo(QWidget* janela)
{
    if (!janela || janela->isMinimized() || janela->isMaximized() || janela->isFullScreen())
        return;
    // What was just filled in is not yet in the layout's hints until it is worked out again.
    if (QLayout* l = janela->layout())
        l->activate();
    QSize quer = janela->size().expandedTo(janela->minimumSizeHint()).expandedTo(janela->sizeHint());
    quer.setWidth(std::max(quer.width(), LarguraDoTitulo(janela)));
    if (quer == janela->size())
        return;
    // It grows around its middle, where it was placed.
    const QPoint lugar = janela->pos() - QPoint((quer.width() - janela->width()) / 2, (quer.height() - janela->height()) / 2);
    const QRect r = EncaixaNaArea(quer, lugar, AreaDoQuadro(janela, janela));
    janela->resize(r.size());
    janela->move(r.topLeft());
}

void ListaCabeOsItens(QComboBox* lista)
{
    if (!lista)
        return;
    const QFontMetrics fm = lista->fontMetrics();
    int texto = 0;
    for (int i = 0; i < lista->count(); ++i) {
        // the box keeps a pixel each side of its text, and an icon with its margin
        int w = fm.horizontalAdvance(lista->itemText(i)) + 2;
        if (!lista->itemIcon(i).isNull())
            w += lista->iconSize().width() + 4;
        texto = std::max(texto, w);
    }
    QStyleOptionComboBox o;
    o.initFrom(lista);
    o.editable = lista->isEditable();
    const int altura = std::max(lista->height(), lista->sizeHint().height());
    int largura = std::max(lista->minimumSizeHint().width(), 1);
    // The field the text is drawn in is the box less the style's arrow and frame, which
    // need not grow one for one with the box: widened until the field holds the row.
    for (int k = 0; k < 8; ++k) {
        o.rect = QRect(0, 0, largura, altura);
        const int campo =
            lista->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, lista).width();
        if (campo >= texto)
            break;
        largura += texto - campo;
    }
    lista->setMinimumWidth(largura);
}

void CabeOTitulo(QWidget* janela)
{
    if (!janela)
        return;
    QWidget* quadro = Moldura(janela);
    if (!Normal(quadro))
        return;
    const int quer = LarguraDoTitulo(quadro);
    if (quadro->width() >= quer)
        return;
    const QRect r = EncaixaNaArea(QSize(quer, quadro->height()), quadro->pos(), AreaDoQuadro(quadro, janela));
    quadro->resize(r.size());
    quadro->move(r.topLeft());
}

void RestauraJanela(ContratoFormFilho& janela, bool forcaBrowse)
{
    JanelaPrincipal* p = JanelaPrincipal::atual();
    QWidget* f = janela.formulario();
    if (!p || !f)
        return;
    const QString secao = SecaoLayout(janela.nomeForm());
    QWidget* alvo = Moldura(f);
    if (Normal(alvo)) {
        const QString salvo = p->leRegistro(secao, QStringLiteral("Window"), QString());
        if (salvo.trimmed().isEmpty()) {
            PrimeiroTamanho(alvo, f);
        } else {
            const QRect r = LeTextoJanela(salvo);
            alvo->move(TwipsParaPixels(r.x()), TwipsParaPixels(r.y()));
            // A size kept from before the window's contents grew (new fields, longer texts in
            // the other language) would cut them.
            alvo->resize(TamanhoGuardado(QSize(TwipsParaPixels(r.width()), TwipsParaPixels(r.height())), alvo, f));
        }
    }
    if (!UsaGrade(janela))
        return;
    janela.vgEmBrowse = forcaBrowse
        || LeNumeroLayout(p->leRegistro(secao, QStringLiteral("Browse"), QStringLiteral("-1"))) != 0;
    const auto grade = ColunasDaJanela(janela);
    if (!grade)
        return;
    const int n = grade->n;
    const QList<bool> visiveis = LeColunas(p->leRegistro(secao, QStringLiteral("Cols"), QString(n, QLatin1Char('1'))), n);
    for (int c = 0; c < n; ++c)
        grade->defineVisivel(c, visiveis.at(c));
    QList<int> atuais;
    for (int c = 0; c < n; ++c)
        atuais.append(PixelsParaTwips(grade->largura(c)));
    const QList<int> larguras = LeLarguras(p->leRegistro(secao, QStringLiteral("WdCols"), TextoLarguras(atuais)));
    for (int c = 0; c < std::min<int>(n, larguras.size()); ++c)
        grade->defineLargura(c, TwipsParaPixels(larguras.at(c)));
    janela.vgNomeTxt = p->leRegistro(secao, QStringLiteral("TXTFile"), QString());
}

void AlternaBrowse(ContratoFormFilho& janela)
{
    QWidget* f = janela.formulario();
    QWidget* painel = janela.Painel();
    QAbstractItemView* grade = janela.grid();
    if (!f)
        return;
    // The size is the frame's, the one the user sees and sizes: resizing the widget inside
    // an MDI frame would leave the frame as it was, the widget cut off or short of it.
    QWidget* m = Moldura(f);
    if (Normal(m)) {
        const QString anterior = janela.Tag;
        const QString memoria = QString::number(PixelsParaTwips(m->width())) + QLatin1Char('|')
            + QString::number(PixelsParaTwips(m->height()));
        const auto tamanho = TamanhoAoAlternar(anterior, janela.vgEmBrowse,
                                               painel ? PixelsParaTwips(painel->height()) : 0);
        if (tamanho) {
            if (painel)
                painel->hide();
            if (grade)
                grade->hide();
            const int alturaAntes = m->height();
            m->resize(TwipsParaPixels(tamanho->width()), TwipsParaPixels(tamanho->height()));
            if (m->height() == alturaAntes)
                AjustaGrade(janela);
        }
        janela.Tag = memoria;
    }
    if (janela.vgEmBrowse) {
        if (painel) {
            painel->show();
            painel->move(painel->x(), 0);
        }
        if (grade)
            grade->show();
    } else {
        if (grade)
            grade->hide();
        if (painel)
            painel->show();
    }
    AjustaGrade(janela);
    if (JanelaPrincipal* p = JanelaPrincipal::atual()) {
        EstadoBotoes b = p->botoes();
        b.consuMarcado = janela.vgEmBrowse;
        p->aplicaBotoes(b);
    }
}

void AjustaGrade(ContratoFormFilho& janela)
{
    QWidget* f = janela.formulario();
    QWidget* painel = janela.Painel();
    if (!f || f->isMinimized() || !painel)
        return;
    const int alturaInterna = f->contentsRect().height();
    const int larguraInterna = f->contentsRect().width();
    const int topo = janela.vgEmBrowse ? 0 : (alturaInterna - painel->height()) / 2;
    const int margem = TwipsParaPixels(10);
    painel->setGeometry(margem, std::max(0, topo), larguraInterna - margem, painel->height());
    if (janela.vgTipo == TipoJanela::Cadastro && janela.vgCaracteristica >= 1 && janela.vgCaracteristica <= 4) {
        if (QAbstractItemView* grade = janela.grid()) {
            const int alto = alturaInterna - painel->height() - TwipsParaPixels(50);
            grade->setGeometry(0, painel->height() + TwipsParaPixels(50), larguraInterna, std::max(0, alto));
        }
    }
}

void FocoPrimeiroCampo(ContratoFormFilho& janela)
{
    if (janela.vgCaracteristica == 4) {
        janela.FocoNoAfilhado();
        return;
    }
    QWidget* f = janela.formulario();
    if (!f)
        return;
    QWidget* melhor = nullptr;
    int menor = 999;
    for (QWidget* w : f->findChildren<QWidget*>()) {
        const auto indice = IndiceTab(w);
        if (!indice || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        if (*indice < menor) {
            menor = *indice;
            melhor = w;
        }
    }
    if (melhor)
        melhor->setFocus(Qt::OtherFocusReason);
}
