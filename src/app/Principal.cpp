#include "Principal.h"

#include "Fechamento.h"
#include "data/edicao/RegistroJanelas.h"
#include "frmAbout.h"

#include "CMdiBackground.h"
#include "JanelaGrade.h"
#include "RegistroLocal.h"
#include "SecaoDigitavel.h"
#include "data/edicao/AcoesRegistro.h"
#include "data/edicao/AtualizaBotoes.h"
#include "data/edicao/CicloVida.h"
#include "data/edicao/Layouts.h"
#include "data/frmAdapta.h"
#include "platform/Dialogos.h"
#include "shell/Globais.h"
#include "shell/Sistema.h"
#include "shell/Textos.h"

#include "platform/Caminhos.h"
#include <QAbstractItemView>
#include <algorithm>
#include <cmath>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QPointer>
#include <QSlider>
#include <QStyle>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace {

// The smallest normal size of the window (10415 x 7580 twips).
constexpr int kLarguraMinima = 10415 / kTwipsPorPixel;
constexpr int kAlturaMinima = 7580 / kTwipsPorPixel;

// Pictures of the toolbar buttons from the style's standard set.
QIcon IconeBotao(const QString& nome)
{
    static const QHash<QString, QStyle::StandardPixmap> figuras{
        {QStringLiteral("botIncluir"), QStyle::SP_FileIcon},
        {QStringLiteral("botGravar"), QStyle::SP_DialogSaveButton},
        {QStringLiteral("botCancelar"), QStyle::SP_DialogCancelButton},
        {QStringLiteral("botModificar"), QStyle::SP_FileDialogDetailedView},
        {QStringLiteral("botExcluir"), QStyle::SP_TrashIcon},
        {QStringLiteral("botImprimir"), QStyle::SP_FileDialogContentsView},
        {QStringLiteral("botPesquisa"), QStyle::SP_FileDialogInfoView},
        {QStringLiteral("botPrimeiro"), QStyle::SP_MediaSkipBackward},
        {QStringLiteral("botAnterior"), QStyle::SP_MediaSeekBackward},
        {QStringLiteral("botProximo"), QStyle::SP_MediaSeekForward},
        {QStringLiteral("botUltimo"), QStyle::SP_MediaSkipForward},
        {QStringLiteral("botOnLine"), QStyle::SP_ComputerIcon},
        {QStringLiteral("botPainel"), QStyle::SP_DesktopIcon},
        {QStringLiteral("botCalc"), QStyle::SP_DialogApplyButton},
        {QStringLiteral("botPnDigital"), QStyle::SP_DriveNetIcon},
        {QStringLiteral("botCalibra"), QStyle::SP_DialogHelpButton},
    };
    return QApplication::style()->standardIcon(figuras.value(nome, QStyle::SP_CustomBase));
}

} // namespace

Principal::Principal(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Principal"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    mdi_ = new QMdiArea(this);
    mdi_->setObjectName(QStringLiteral("MDIClient"));
    setCentralWidget(mdi_);
    tmSQLite_ = new QTimer(this);
    tmSQLite_->setObjectName(QStringLiteral("tmSQLite"));
    tmSQLite_->setInterval(5000);
    connect(tmSQLite_, &QTimer::timeout, this, &Principal::apagaArquivosTemporarios);
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
        if (w)
            AtalhosFechar(w);
        if (w)
            if (auto* c = dynamic_cast<ContratoFormFilho*>(w->widget()))
                AtivaForm(*c);
    });

    montaMenus();
    montaBarra();
    JanelaPrincipal::instala(this);
    DefineMenuPropGrade(qobject_cast<MenuPropGrade*>(menu(QStringLiteral("M_PropGrade"))));
    DefineTeclaFormulario([](int& tecla, QWidget* controle) { TeclaEnterEsc(tecla, controle); });
    // In every date and time box of the program, a click selects the section it lands on.
    SecaoDigitavel::instala();

    // Load.
    vgTipo = TipoJanela::Principal;
    vgCaracteristica = 0;
    vgSituacao = Situacao::Navegando;
    vgTray = false;
    carregaLayout();
    AtualizaBotoes(*this, Situacao::Navegando);
    bPriVez = true;
    for (const auto& [nome, id] : {std::pair{"botOnLine", 4135}, {"botPainel", 6808}, {"botPnDigital", 6809},
                                   {"botCalc", 6818}})
        if (QAction* b = botao(QString::fromLatin1(nome)))
            b->setToolTip(TextoRes(id));
    StartCaption();
}

Principal::~Principal()
{
    DefineTeclaFormulario({});
    if (MenuPropGradePrincipal() == menu(QStringLiteral("M_PropGrade")))
        DefineMenuPropGrade(nullptr);
    if (JanelaPrincipal::atual() == this)
        JanelaPrincipal::instala(nullptr);
}

QString Principal::DetectaPorta(QWidget* dono, const QString& portaAtual)
{
    // Without the program's dialog nothing is found.
    return servicos.detectaPorta ? servicos.detectaPorta(dono, portaAtual) : QString();
}

void Principal::montaMenus()
{
    for (const ItemComando& i : ItensMenu()) {
        const QString nome = QString::fromLatin1(i.nome);
        if (!i.menu) {
            // The grid pop-up is the grid tools' own menu, popped up over the data windows.
            QMenu* m = nome == QLatin1String("M_PropGrade") ? new MenuPropGrade(this)
                                                            : new QMenu(QString::fromUtf8(i.legenda), this);
            m->setObjectName(nome);
            menus_.insert(nome, m);
            if (i.visivel != Visibilidade::Nunca)
                menuBar()->addMenu(m);
            acoes_.insert(nome, m->menuAction());
            if (nome == QLatin1String("mnuWindow"))
                connect(m, &QMenu::aboutToShow, this, &Principal::preencheMenuJanela);
            // A menu left with Escape keeps the menu bar in its keyboard mode with the
            // focus; the data window would then lose the next click on its title bar
            // and its close keys. The focus goes back to the active data window.
            connect(m, &QMenu::aboutToHide, this, [this] {
                QTimer::singleShot(0, this, [this] {
                    if (QApplication::activePopupWidget() || !menuBar()->hasFocus())
                        return;
                    if (QMdiSubWindow* s = mdi_->activeSubWindow(); s && s->widget())
                        s->widget()->setFocus(Qt::OtherFocusReason);
                });
            });
            continue;
        }
        QMenu* m = menus_.value(QString::fromLatin1(i.menu));
        if (i.acao == Acao::Separador) {
            QAction* s = m->addSeparator();
            if (*i.nome) {
                s->setObjectName(nome);
                acoes_.insert(nome, s);
            }
            continue;
        }
        QAction* a = m->findChild<QAction*>(nome, Qt::FindDirectChildrenOnly);
        if (!a)
            a = m->addAction(QString::fromUtf8(i.legenda));
        a->setObjectName(nome);
        if (i.atalho)
            a->setShortcut(QKeySequence(QString::fromLatin1(i.atalho)));
        if (i.acao == Acao::BarraFerramentas || i.acao == Acao::Consultar) {
            a->setCheckable(true);
            a->setChecked(i.marcado);
        }
        const ItemComando* item = &i;
        connect(a, &QAction::triggered, this, [this, item] { executa(*item); });
        acoes_.insert(nome, a);
        defineHabilitado(nome, i.habilitadoAoCarregar);
        if (i.visivel == Visibilidade::Nunca || i.visivel == Visibilidade::ModoTeste
            || i.visivel == Visibilidade::ModoCalibra || i.visivel == Visibilidade::ModoInter
            || nome == QLatin1String("mnuImpMDB"))
            a->setVisible(nome == QLatin1String("mnuGrafCH2"));
    }
}

namespace {

// The open children tiled over the whole work area, the front one first. Horizontally they
// lie one above the other, full width; vertically side by side, full height. From four on
// they go in groups (as many as the square root of their number: columns of stacked
// windows when horizontal, rows of windows side by side when vertical), the later groups
// one window longer when the number does not divide evenly. A minimised child stays an
// icon.
void LadoALado(QMdiArea* mdi, bool horizontal)
{
    QList<QMdiSubWindow*> janelas;
    const QList<QMdiSubWindow*> pilha = mdi->subWindowList(QMdiArea::StackingOrder);
    for (auto s = pilha.crbegin(); s != pilha.crend(); ++s)
        if ((*s)->isVisible() && !(*s)->isMinimized())
            janelas.append(*s);
    const int n = int(janelas.size());
    if (n == 0)
        return;
    const QRect area = mdi->viewport()->rect();
    const int grupos = std::max(1, int(std::sqrt(double(n))));
    const int largura = horizontal ? area.width() : area.height();   // across the groups
    const int altura = horizontal ? area.height() : area.width();    // along a group
    int k = 0;
    for (int g = 0; g < grupos; ++g) {
        const int nesta = n / grupos + (g >= grupos - n % grupos ? 1 : 0);
        const int a0 = largura * g / grupos, a1 = largura * (g + 1) / grupos;
        for (int i = 0; i < nesta; ++i, ++k) {
            const int b0 = altura * i / nesta, b1 = altura * (i + 1) / nesta;
            QMdiSubWindow* s = janelas.at(k);
            if (s->isMaximized())
                s->showNormal();
            s->setGeometry(horizontal ? QRect(a0, b0, a1 - a0, b1 - b0) : QRect(b0, a0, b1 - b0, a1 - a0));
        }
    }
}

// Esc on a toolbar button: the active MDI child takes the focus back; nothing to do
// without one.
class EscDevolveFoco : public QObject
{
public:
    EscDevolveFoco(QMdiArea* area, QObject* pai) : QObject(pai), area_(area) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return QObject::eventFilter(o, e);
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() != Qt::Key_Escape || (k->modifiers() & ~Qt::KeypadModifier))
            return QObject::eventFilter(o, e);
        QMdiSubWindow* s = area_ ? area_->currentSubWindow() : nullptr;
        if (!s || !s->widget())
            return true;
        QWidget* w = s->widget();
        const auto recebe = [w](QWidget* c) {
            return c && w->isAncestorOf(c) && c->isVisible() && c->isEnabled() && (c->focusPolicy() & Qt::TabFocus);
        };
        // The field it was in; else its first control that takes the focus.
        QWidget* campo = w->focusWidget();
        for (QWidget* c = w->nextInFocusChain(); !recebe(campo) && c && c != w; c = c->nextInFocusChain())
            if (recebe(c))
                campo = c;
        (recebe(campo) ? campo : w)->setFocus(Qt::OtherFocusReason);
        return true;
    }

private:
    QPointer<QMdiArea> area_;
};

}  // namespace

void Principal::montaBarra()
{
    painel_ = new QToolBar(this);
    painel_->setObjectName(QStringLiteral("Painel"));
    painel_->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    painel_->setFloatable(false);
    painel_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    addToolBar(Qt::TopToolBarArea, painel_);
    for (const ItemComando& i : BotoesBarra()) {
        const QString nome = QString::fromLatin1(i.nome);
        QAction* a = painel_->addAction(IconeBotao(nome), QString::fromUtf8(i.legenda));
        a->setObjectName(nome);
        a->setToolTip(QString::fromUtf8(i.legenda));
        const ItemComando* item = &i;
        connect(a, &QAction::triggered, this, [this, item] { executa(*item); });
        botoes_.insert(nome, a);
        defineHabilitado(nome, i.habilitadoAoCarregar);
        if (i.visivel == Visibilidade::ModoCalibra)
            a->setVisible(false);
        if (nome == QLatin1String("botUltimo")) {
            slider_ = new QSlider(Qt::Horizontal, painel_);
            slider_->setObjectName(QStringLiteral("Slider1"));
            slider_->setFixedWidth(120);
            slider_->setEnabled(false);
            painel_->addWidget(slider_)->setVisible(false);
            lTReg_ = new QLabel(painel_);
            lTReg_->setObjectName(QStringLiteral("lTReg"));
            painel_->addWidget(lTReg_)->setVisible(false);
        }
    }
    // Cancel pressed on its button: a window in a negative situation (busy with its
    // own work) is told to stop.
    if (auto* b = qobject_cast<QToolButton*>(painel_->widgetForAction(botao(QStringLiteral("botCancelar"))))) {
        connect(b, &QToolButton::pressed, this, [this] {
            if (ContratoFormFilho* j = janelaAtiva())
                if (j->vgSituacao < 0)
                    j->vgSituacao = -99;
        });
    }
    // Esc on New or Save (where a data window's Enter leaves the focus) gives the focus
    // back to the active window, to the field it was in.
    for (const char* nome : {"botIncluir", "botGravar"})
        if (QWidget* b = painel_->widgetForAction(botao(QLatin1String(nome))))
            b->installEventFilter(new EscDevolveFoco(mdi_, b));
}

QAction* Principal::acao(const QString& nome) const { return acoes_.value(nome); }
QAction* Principal::botao(const QString& nome) const { return botoes_.value(nome); }
QMenu* Principal::menu(const QString& nome) const { return menus_.value(nome); }

bool Principal::disponivel(const ItemComando& item) const
{
    switch (item.acao) {
    case Acao::TrazJanela:
    case Acao::Modal:
    case Acao::ModalDescarrega:
    case Acao::NovaJanela:
    case Acao::ColetaAutomatica:
    case Acao::Relatorio:
        return RegistroJanelas::existe(QString::fromLatin1(item.janela));
    case Acao::Configuracoes:
        return static_cast<bool>(servicos.configuracoes);
    case Acao::OtimizaBanco:
        return static_cast<bool>(servicos.otimizaBanco);
    case Acao::ConfiguraImpressora:
        return static_cast<bool>(servicos.configuraImpressora);
    default:
        return true;
    }
}

void Principal::defineHabilitado(const QString& nome, bool sim)
{
    logico_.insert(nome, sim);
    const ItemComando* item = Comando(nome);
    const bool pode = !item || disponivel(*item);
    if (QAction* a = acoes_.value(nome))
        a->setEnabled(sim && pode);
    if (QAction* b = botoes_.value(nome))
        b->setEnabled(sim && pode);
}

void Principal::StartCaption()
{
    for (const ItemComando& i : ItensMenu())
        if (i.idRes)
            if (QAction* a = acoes_.value(QString::fromLatin1(i.nome)))
                a->setText(TextoRes(i.idRes));
    for (auto it = menus_.cbegin(); it != menus_.cend(); ++it) {
        const ItemComando* i = Comando(it.key());
        if (i && i->idRes)
            it.value()->setTitle(TextoRes(i->idRes));
    }
    // The toolbar's tooltips too.
    for (const ItemComando& i : BotoesBarra())
        if (i.idRes)
            if (QAction* b = botoes_.value(QString::fromLatin1(i.nome))) {
                b->setText(TextoRes(i.idRes));
                b->setToolTip(TextoRes(i.idRes));
            }
    // Availability may have changed since the window was built (windows registered).
    for (auto it = logico_.cbegin(); it != logico_.cend(); ++it)
        defineHabilitado(it.key(), it.value());
}

void Principal::habilitaPrincipal(bool sim)
{
    setEnabled(sim);
    // A menu enabled again with its window turns its own item back on: the menus that were
    // switched off stay off.
    if (sim)
        for (auto it = logico_.cbegin(); it != logico_.cend(); ++it)
            if (menus_.contains(it.key()))
                defineHabilitado(it.key(), it.value());
}

void Principal::AtivaComunica(bool ativa)
{
    for (const QString& n : ComandosComunicacao())
        defineHabilitado(n, ativa);
}

void Principal::AplicaEstadoInicial(bool modoTeste, bool modoCalibra, bool modoInter)
{
    for (const char* n : {"mnuGrafCH", "mnuRelCusto", "mnuQlGate", "mnuCnfGateway", "mnuRelInstCon", "menuRelCusto_P"})
        defineHabilitado(QString::fromLatin1(n), true);
    for (const char* n : {"mnuImpMDB", "mnuGrafSPMed", "mnuGrafSim", "mnuArqTransp", "mnuFileBar5"})
        if (QAction* a = acao(QString::fromLatin1(n)))
            a->setVisible(true);
    acao(QStringLiteral("mnuGrafCH2"))->setVisible(false);
    acao(QStringLiteral("mnuTestIU"))->setVisible(modoTeste);
    acao(QStringLiteral("mnuCalibra"))->setVisible(modoCalibra);
    botao(QStringLiteral("botCalibra"))->setVisible(modoCalibra);
    acao(QStringLiteral("mnuIntMlog"))->setVisible(modoInter);
}

void Principal::DesabilitaMenus()
{
    for (const QString& n : MenusDeDados())
        defineHabilitado(n, false);
}

void Principal::HabilitaMenus()
{
    for (const QString& n : MenusDeDados())
        defineHabilitado(n, true);
    if (servicos.podeAdaptar)
        defineHabilitado(QStringLiteral("mnuForcaAdap"), servicos.podeAdaptar());
}

ContratoFormFilho* Principal::janelaAtiva()
{
    QMdiSubWindow* s = mdi_->activeSubWindow();
    if (!s) {
        const auto lista = mdi_->subWindowList(QMdiArea::ActivationHistoryOrder);
        s = lista.isEmpty() ? nullptr : lista.last();
    }
    return s ? dynamic_cast<ContratoFormFilho*>(s->widget()) : nullptr;
}

int Principal::janelasCarregadas() const
{
    // The main window, its MDI children and the program's own top-level windows
    // (named frmXxx) that are open. A window closed but not yet destroyed (a dialog kept
    // by its owner, a sub-window waiting for its deletion) is hidden and does not count:
    // it must never keep the data menus off. The automatic collection running in the tray
    // is hidden too, but loaded: it counts.
    int n = 1;
    for (QMdiSubWindow* s : mdi_->subWindowList())
        if (!s->isHidden())
            ++n;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && (!w->isHidden() || w->property("naBandeja").toBool())
            && w->objectName().startsWith(QLatin1String("frm")))
            ++n;
    return n;
}

namespace {

// A sub-window decides which title-bar button a press is on from where the mouse last
// moved over it. A window opened under a still pointer, or one the pointer reached while
// a menu held the mouse, has seen no move yet and takes the first press for nothing (or
// for a move of the window): each press is preceded by a move to its own place.
class PressaoNoTitulo : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonPress) {
            auto* m = static_cast<QMouseEvent*>(e);
            QMouseEvent mover(QEvent::MouseMove, m->position(), m->scenePosition(), m->globalPosition(), Qt::NoButton,
                              Qt::NoButton, m->modifiers());
            QCoreApplication::sendEvent(o, &mover);
        }
        return false;
    }
};

}  // namespace

// Ctrl+F4 and Ctrl+W close a data window whatever the desktop's own binding for
// closing a document is (some give only one of them); its close button works at the
// first press.
void Principal::AtalhosFechar(QMdiSubWindow* s)
{
    if (!s || !s->systemMenu() || s->property("atalhosFechar").toBool())
        return;
    s->setProperty("atalhosFechar", true);
    s->installEventFilter(new PressaoNoTitulo(s));
    const QList<QKeySequence> padrao = QKeySequence::keyBindings(QKeySequence::Close);
    for (QAction* a : s->systemMenu()->actions()) {
        if (!padrao.isEmpty() && a->shortcuts() == padrao) {
            a->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_F4), QKeySequence(Qt::CTRL | Qt::Key_W)});
            return;
        }
    }
}

void Principal::fechaJanelaAtiva()
{
    if (QMdiSubWindow* s = mdi_->activeSubWindow())
        s->close();
}

void Principal::aplicaBotoes(const EstadoBotoes& e)
{
    estado_ = e;
    const std::pair<const char*, bool> pares[] = {
        {"Gravar", e.gravar}, {"Cancelar", e.cancelar}, {"Incluir", e.incluir}, {"Modificar", e.modificar},
        {"Excluir", e.excluir}, {"Primeiro", e.navegar}, {"Anterior", e.navegar}, {"Proximo", e.navegar},
        {"Ultimo", e.navegar}, {"Pesquisa", e.pesquisa}, {"Imprimir", e.imprimir}};
    for (const auto& [n, v] : pares) {
        defineHabilitado(QStringLiteral("mnu") + QLatin1String(n), v);
        defineHabilitado(QStringLiteral("bot") + QLatin1String(n), v);
    }
    defineHabilitado(QStringLiteral("mnuConsu"), e.consuHabilitado);
    acao(QStringLiteral("mnuConsu"))->setChecked(e.consuMarcado);
    if (QWidget* b = painel_->widgetForAction(botao(QStringLiteral("botPesquisa"))))
        b->setStyleSheet(e.pesquisaVerde ? QStringLiteral("background-color: #C0FFC0;") : QString());
    for (QAction* a : painel_->actions())
        if (painel_->widgetForAction(a) == slider_ || painel_->widgetForAction(a) == lTReg_)
            a->setVisible(e.posicaoVisivel);
}

void Principal::habilitaGravar(bool sim)
{
    estado_.gravar = sim;
    defineHabilitado(QStringLiteral("mnuGravar"), sim);
    defineHabilitado(QStringLiteral("botGravar"), sim);
}

void Principal::mostraPosicao(std::optional<int> total, int posicao)
{
    estado_.posicaoVisivel = true;
    for (QAction* a : painel_->actions())
        if (painel_->widgetForAction(a) == slider_ || painel_->widgetForAction(a) == lTReg_)
            a->setVisible(true);
    // while the count is being taken: the mark without a number, the slider at the start
    lTReg_->setText(QStringLiteral("# ") + (total ? QString::number(*total) : QString()));
    const int n = total.value_or(0);
    slider_->setPageStep(std::max(1, (n < 1 ? 1 : n) / 10));
    slider_->setMaximum(n < 1 ? 1 : n - 1);
    slider_->setValue(total ? posicao : 0);
}

bool Principal::barraVisivel() const { return painel_->isVisible(); }

void Principal::focoGravar()
{
    if (QWidget* b = painel_->widgetForAction(botao(QStringLiteral("botGravar"))))
        b->setFocus();
}

void Principal::focoIncluir()
{
    if (QWidget* b = painel_->widgetForAction(botao(QStringLiteral("botIncluir"))))
        b->setFocus();
}

bool Principal::impressoraOk() const { return modGeral::vgImpressoraOk; }

void Principal::mensagem(const QString& texto, const QString& titulo, int icone)
{
    Dialogos::atual().pergunta(texto, Dialogos::SoOk, static_cast<Dialogos::Icone>(icone), titulo);
}

bool Principal::perguntaSimNao(const QString& texto, const QString& titulo, bool padraoNao)
{
    return Dialogos::atual().pergunta(texto, Dialogos::SimNao, Dialogos::Pergunta, titulo,
                                      padraoNao ? Dialogos::Nao : Dialogos::Sim)
        == Dialogos::Sim;
}

QString Principal::texto(int numero) const { return TextoRes(numero); }

QString Principal::nomeArquivoSalvar(const QString& titulo, const QString& filtro)
{
    return QFileDialog::getSaveFileName(this, titulo, Caminhos::documentos(), filtro);
}

void Principal::espera(int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }

QString Principal::leRegistro(const QString& secao, const QString& chave, const QString& padrao) const
{
    return RegistroLocal::atual().le(secao, chave, padrao);
}

void Principal::gravaRegistro(const QString& secao, const QString& chave, const QString& valor)
{
    RegistroLocal::atual().grava(secao, chave, valor);
}

void Principal::executa(const ItemComando& item)
{
    if (!disponivel(item))
        return;
    const QString janela = QString::fromLatin1(item.janela ? item.janela : "");
    switch (item.acao) {
    case Acao::Configuracoes:
        servicos.configuracoes();
        abreClientesUmaVez(0);
        break;
    case Acao::Sair: fechaPorCodigo(); break;
    case Acao::Imprimir:
        if (ContratoFormFilho* j = janelaAtiva())
            ImprimeFormAtivo(*j);
        break;
    case Acao::ConfiguraImpressora: servicos.configuraImpressora(); break;
    case Acao::Incluir: Incluir(); break;
    case Acao::Modificar: Modificar(); break;
    case Acao::Excluir: Excluir(); break;
    case Acao::Gravar: Gravar(true); break;
    case Acao::Cancelar: Cancelar(true); break;
    case Acao::Navega: Navega(item.argumento); break;
    case Acao::Consultar:
        if (ContratoFormFilho* j = janelaAtiva()) {
            j->vgEmBrowse = !j->vgEmBrowse;
            AlternaBrowse(*j);
            AtualizaBotoes(*j, Situacao::Navegando);
        }
        break;
    case Acao::Pesquisar:
        if (ContratoFormFilho* j = janelaAtiva())
            Pesquisa(*j, this);
        break;
    case Acao::OrdenaColuna:
        if (ContratoFormFilho* j = janelaAtiva())
            OrdenaColuna(*j);
        break;
    case Acao::OcultaColunas:
        if (ContratoFormFilho* j = janelaAtiva())
            OcultaColunas(*j);
        break;
    case Acao::TotalizaColuna:
        if (ContratoFormFilho* j = janelaAtiva())
            TotalizaColuna(*j);
        break;
    case Acao::ExportaTxt:
        if (ContratoFormFilho* j = janelaAtiva())
            ExportaTxt(*j);
        break;
    case Acao::BarraFerramentas: {
        QAction* a = acao(QStringLiteral("mnuBarFer"));
        painel_->setVisible(a->isChecked());
        break;
    }
    case Acao::TrazJanela: trazJanela(janela); break;
    case Acao::Modal:
    case Acao::ModalDescarrega: abreModal(janela); break;
    case Acao::NovaJanela:
        if (QWidget* w = RegistroJanelas::cria(janela, this)) {
            QMdiSubWindow* s = mdi_->addSubWindow(w);
            s->setAttribute(Qt::WA_DeleteOnClose);
            w->show();
        }
        break;
    case Acao::Relatorio: {
        // A report's dialog lives until it is destroyed: hiding it while its report runs
        // does not end it.
        QPointer<QWidget> w = RegistroJanelas::cria(janela, this);
        if (!w)
            break;
        QEventLoop laco;
        connect(w, &QObject::destroyed, &laco, &QEventLoop::quit);
        w->show();
        laco.exec();
        break;
    }
    case Acao::ColetaAutomatica:
        if (QWidget* w = RegistroJanelas::cria(janela, this, {{QStringLiteral("bAuto"), true}})) {
            w->setParent(this, w->windowFlags() | Qt::Window);
            w->setAttribute(Qt::WA_DeleteOnClose);
            w->show();
        }
        break;
    case Acao::Cascata: mdi_->cascadeSubWindows(); break;
    case Acao::LadoALadoHorizontal: LadoALado(mdi_, true); break;
    case Acao::LadoALadoVertical: LadoALado(mdi_, false); break;
    case Acao::OrganizaIcones: break;  // minimised children are kept in a row by the MDI area itself
    case Acao::Manual: abreArquivoDoPrograma(QStringLiteral("quelmar.chm")); break;
    case Acao::Modificacoes: abreArquivoDoPrograma(QStringLiteral("MKMP.TXT")); break;
    case Acao::Sobre: {
        frmAbout sobre(this);
        sobre.lblTitle->setText(modGeral::vgAplicativo);
        sobre.lblVersion->setText(QStringLiteral("v. ") + QCoreApplication::applicationVersion());
        sobre.lblDescription->clear();
        sobre.cmdSysInfo->setEnabled(true);
        sobre.exec();
        break;
    }
    case Acao::OtimizaBanco: servicos.otimizaBanco(); break;
    case Acao::RemontaGrade: remontaGrade(); break;
    case Acao::Calculadora: AbreCalculadora(); break;
    default:
        break;
    }
}

// After the settings dialog the clients window is opened and closed once so that
// settings it keeps take effect. Accepted settings run the start-up again once the menu
// command has returned, with the database closed until then: the window waits for the
// start-up to have opened it again (checked every 100 ms, for ten minutes at most), and
// for a box open then (the start's update offer, a message) to be answered: opened under
// it, the window and its grid's first-time tip would cover the box before it is painted.
void Principal::abreClientesUmaVez(int tentativa)
{
    if (!RegistroJanelas::existe(QStringLiteral("frmCliente")))
        return;
    if (!modGeral::vgBancoAberto || !isEnabled() || QApplication::activeModalWidget()) {
        if (tentativa < 6000)
            QTimer::singleShot(100, this, [this, tentativa] { abreClientesUmaVez(tentativa + 1); });
        return;
    }
    trazJanela(QStringLiteral("frmCliente"));
    Aguarda(std::chrono::milliseconds(500));
    for (QMdiSubWindow* s : mdi_->subWindowList())
        if (s->widget() && s->widget()->objectName() == QLatin1String("frmCliente"))
            s->close();
}

void Principal::trazJanela(const QString& nome)
{
    for (QMdiSubWindow* s : mdi_->subWindowList()) {
        if (s->widget() && s->widget()->objectName() == nome) {
            if (s->isMinimized())
                s->showNormal();
            else {
                s->show();
                mdi_->setActiveSubWindow(s);
                s->widget()->setFocus();
            }
            return;
        }
    }
    QWidget* w = RegistroJanelas::cria(nome, this);
    if (!w)
        return;
    if (w->objectName().isEmpty())
        w->setObjectName(nome);
    QMdiSubWindow* s = mdi_->addSubWindow(w);
    s->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    mdi_->setActiveSubWindow(s);
    w->setFocus();
}

void Principal::abreModal(const QString& nome, const QVariantMap& membros)
{
    QPointer<QWidget> w = RegistroJanelas::cria(nome, this, membros);
    if (!w)
        return;
    if (auto* d = qobject_cast<QDialog*>(w.data())) {
        d->exec();
    } else {
        // A window that is not a dialog is made modal and waited for.
        w->setParent(this, Qt::Window);
        w->setWindowModality(Qt::ApplicationModal);
        w->setAttribute(Qt::WA_DeleteOnClose);
        QEventLoop laco;
        connect(w, &QObject::destroyed, &laco, &QEventLoop::quit);
        w->show();
        laco.exec();
    }
    delete w.data();
}

void Principal::abreArquivoDoPrograma(const QString& nome)
{
    const QString caminho = Caminhos::programa() + QLatin1Char('/') + nome;
    if (!QFile::exists(caminho)) {
        mensagem(TextoRes(710) + QLatin1Char('"') + caminho + QLatin1Char('"') + TextoRes(6785), TextoRes(44),
                 Icone::Critico);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(caminho));
}

void Principal::remontaGrade()
{
    ContratoFormFilho* j = janelaAtiva();
    QAbstractItemView* grade = j ? j->grid() : nullptr;
    if (!grade || !grade->model())
        return;
    // The data grid whichever control it is; a plain table view through its model.
    GradeDados* dados = j->gradeDados();
    auto* tabela = qobject_cast<QTableView*>(grade);
    QAbstractItemModel* m = grade->model();
    const int colunas = dados ? dados->ContaColunas() : m->columnCount();
    for (int c = 0; c < colunas; ++c) {
        // Columns marked with "~" in their caption stay hidden.
        const QString legenda = dados ? dados->Coluna(c).titulo : m->headerData(c, Qt::Horizontal).toString();
        const bool oculta = legenda.contains(QLatin1Char('~'));
        if (dados)
            dados->DefineVisivel(c, !oculta);
        else if (tabela)
            tabela->setColumnHidden(c, oculta);
    }
    grade->scrollTo(m->index(0, 0), QAbstractItemView::PositionAtTop);
    grade->clearSelection();
    if (dados)
        dados->DefineSelecaoColunas(-1, -1);
}

void Principal::preencheMenuJanela()
{
    QMenu* m = menu(QStringLiteral("mnuWindow"));
    for (QAction* a : m->actions())
        if (a->property("listaJanela").toBool())
            delete a;
    // A sub-window already closed and waiting for its deletion is not offered.
    QList<QMdiSubWindow*> janelas;
    for (QMdiSubWindow* s : mdi_->subWindowList())
        if (!s->isHidden())
            janelas << s;
    if (!janelas.isEmpty()) {
        m->addSeparator()->setProperty("listaJanela", true);
        int n = 1;
        for (QMdiSubWindow* s : janelas) {
            QAction* a = m->addAction(QStringLiteral("&%1 %2").arg(n++).arg(s->windowTitle()));
            a->setProperty("listaJanela", true);
            a->setCheckable(true);
            a->setChecked(s == mdi_->activeSubWindow());
            connect(a, &QAction::triggered, this, [this, s] { mdi_->setActiveSubWindow(s); });
        }
    }
}

void Principal::apagaArquivosTemporarios()
{
    // Only the archive working files this instance made: another running instance's stay.
    // A file still in use stays; the next tick tries again.
    if (ApagaArquivosTrabalho(QStringLiteral("W?_*.db")) == 0)
        tmSQLite_->stop();
}

void Principal::carregaLayout()
{
    const QString s = QStringLiteral("Window");
    if (leRegistro(s, QStringLiteral("MainWidth"), QString()).trimmed().isEmpty()) {
        // First start: nine tenths of the screen's free area (room for the largest data
        // window beside the menus), centred in it, the title bar on it.
        if (QScreen* tela = screen() ? screen() : QGuiApplication::primaryScreen()) {
            const QRect area = tela->availableGeometry();
            const QSize quer = QSize(area.width() * 9 / 10, area.height() * 9 / 10)
                                   .expandedTo(minimumSizeHint())
                                   .expandedTo(QSize(kLarguraMinima, kAlturaMinima));
            const QPoint centro = area.center() - QPoint(quer.width() / 2, quer.height() / 2);
            const QRect r = EncaixaNaArea(quer, centro, area);
            resize(r.size());
            move(r.topLeft());
        }
    }
    const QRect g = geometry();
    const int x = leRegistro(s, QStringLiteral("MainLeft"), QString::number(PixelsParaTwips(g.x()))).toInt();
    const int y = leRegistro(s, QStringLiteral("MainTop"), QString::number(PixelsParaTwips(g.y()))).toInt();
    const int w = leRegistro(s, QStringLiteral("MainWidth"), QString::number(PixelsParaTwips(std::max(g.width(), kLarguraMinima)))).toInt();
    const int h = leRegistro(s, QStringLiteral("MainHeight"), QString::number(PixelsParaTwips(std::max(g.height(), kAlturaMinima)))).toInt();
    setGeometry(TwipsParaPixels(x), TwipsParaPixels(y), std::max(TwipsParaPixels(w), kLarguraMinima),
                std::max(TwipsParaPixels(h), kAlturaMinima));
    const int estado = leRegistro(s, QStringLiteral("1State"), QStringLiteral("0")).toInt();
    if (estado == 2)
        setWindowState(Qt::WindowMaximized);
    else if (estado == 1)
        setWindowState(Qt::WindowMinimized);
    const bool barra = leRegistro(s, QStringLiteral("BarraFer"), QStringLiteral("1")) == QLatin1String("1");
    acao(QStringLiteral("mnuBarFer"))->setChecked(barra);
    const int pos = leRegistro(s, QStringLiteral("BarraPos"), QStringLiteral("1")).toInt();
    addToolBar(pos == 2 ? Qt::BottomToolBarArea : Qt::TopToolBarArea, painel_);
    painel_->setVisible(barra);
}

void Principal::gravaLayout()
{
    const QString s = QStringLiteral("Window");
    if (isMinimized())
        return;
    gravaRegistro(s, QStringLiteral("1State"), QString::number(isMaximized() ? 2 : 0));
    if (isMaximized() || isFullScreen())
        return;
    const QRect g = geometry();
    gravaRegistro(s, QStringLiteral("MainLeft"), QString::number(PixelsParaTwips(g.x())));
    gravaRegistro(s, QStringLiteral("MainTop"), QString::number(PixelsParaTwips(g.y())));
    gravaRegistro(s, QStringLiteral("MainWidth"), QString::number(PixelsParaTwips(g.width())));
    gravaRegistro(s, QStringLiteral("MainHeight"), QString::number(PixelsParaTwips(g.height())));
    gravaRegistro(s, QStringLiteral("BarraFer"), acao(QStringLiteral("mnuBarFer"))->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    gravaRegistro(s, QStringLiteral("BarraPos"), toolBarArea(painel_) == Qt::BottomToolBarArea ? QStringLiteral("2") : QStringLiteral("1"));
}

void Principal::fechaPorCodigo()
{
    causaFechamento_ = static_cast<int>(CausaFechamento::Codigo);
    close();
    causaFechamento_ = static_cast<int>(CausaFechamento::Usuario);
}

void Principal::fechaPorSistema()
{
    causaFechamento_ = static_cast<int>(CausaFechamento::Outra);
    close();
    causaFechamento_ = static_cast<int>(CausaFechamento::Usuario);
}

void Principal::closeEvent(QCloseEvent* e)
{
    if (descarregada_) {
        e->accept();
        return;
    }
    auto causa = static_cast<CausaFechamento>(causaFechamento_);
    if (causa == CausaFechamento::Usuario && !e->spontaneous())
        causa = CausaFechamento::Outra;
    const DecisaoFechamento d = DecideFechamento(!isEnabled(), causa, janelasCarregadas(), [this] {
        QCoreApplication::processEvents();
        QString t = TextoRes(6660);
        if (vgTray)
            t += QStringLiteral("\r\n\r\n") + TextoRes(279);
        return Dialogos::atual().pergunta(t, Dialogos::SimNao, Dialogos::Pergunta, modGeral::vgAplicativo)
            == Dialogos::Sim;
    });
    if (!d.permite) {
        e->ignore();
        return;
    }
    if (d.defineCancelar)
        modGeral::vgCancelar = true;
    descarrega();
    e->accept();
}

void Principal::descarrega()
{
    descarregada_ = true;
    // Every other window closes first with its own unload (pending edits, open
    // transactions, automatic collection), then the database, then the program.
    for (QMdiSubWindow* s : mdi_->subWindowList(QMdiArea::StackingOrder))
        s->close();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && w->objectName().startsWith(QLatin1String("frm")))
            w->close();
    if (servicos.gravaDtEnd)
        servicos.gravaDtEnd();
    if (servicos.fechaBanco)
        servicos.fechaBanco();
    modGeral::vgBancoAberto = false;
    QCoreApplication::processEvents();
    gravaLayout();
    emit descarregada();
}

void Principal::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange)
        vgState = isMinimized() ? 1 : isMaximized() ? 2 : 0;
}

void Principal::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    if (!isMinimized() && !isMaximized() && !isFullScreen()
        && (width() < kLarguraMinima || height() < kAlturaMinima))
        resize(std::max(width(), kLarguraMinima), std::max(height(), kAlturaMinima));
}

bool Principal::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate) {
        vgState = isMinimized() ? 1 : isMaximized() ? 2 : 0;
        // A long job's progress window keeps the keys: the focus goes back to it.
        if (frmAdapta* a = frmAdapta::atual(); a && a->isVisible())
            QTimer::singleShot(0, a, [a] {
                if (a->isVisible())
                    a->activateWindow();
            });
        if (bPriVez) {
            bPriVez = false;
            fundo_ = new CMdiBackground(this);
            fundo_->setClient(mdi_);
            fundo_->setColor(0, 0);
            fundo_->setColor(1, 0x8000000C);
            fundo_->setBackStyle(1);
            fundo_->setGraphicPosition(1);
            fundo_->setAutoRefresh(true);
        }
    }
    return QMainWindow::event(e);
}
