/*
 * Runs a chart screen: equipment and period are chosen, the charts are built, and one is shown at
 * a time with mouse zoom. cbEquip_Click loads the equipment and starts empty charts; execute, zoom
 * and zoom back pass through AtualizaGrafico and AtQuery to the build, which montaCom guards and
 * desenhaGrafico puts on the pictures. graficos_, quadros_, pilhas_, pendente_, inicios_ and fins_
 * run in parallel, chart n at index n - 1, while atual_ counts from 1. A picture's Tag "1" means
 * it may be shown. Settings live in program-wide variables, so retomaEquipamento comes before they
 * are used.
 */
#include "TelaGrafico.h"

#include "Banco.h"
#include "Configuracao.h"
#include "Conversoes.h"
#include "Dialogos.h"
#include "Equipamento.h"
#include "FiltroGrafico.h"
#include "Globais.h"
#include "ModelosEquipamento.h"
#include "Sistema.h"
#include "Textos.h"
#include "TrataErro.h"
#include "data/edicao/CicloVida.h"
#include "data/edicao/JanelaPrincipal.h"
#include "frmAdapta.h"
#include "frmCnfRel.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include "IconesGrafico.h"
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

// Stands outside the namespaces because Q_INIT_RESOURCE declares a function by name and would look
// for it inside the enclosing namespace. It registers the icon resource, and IconeCopiar calls it
// before opening its files.
static void iniciaRecursoIcones() { Q_INIT_RESOURCE(icones); }

namespace {

// Sizes given in twips are divided by this as integers: the minimum width 8060 becomes 537 pixels
// and the height 6800 becomes 453.
constexpr int kTwipsPorPixel = 15;

// The copy button's picture, at one and two device pixels per pixel.
QIcon IconeCopiar()
{
    iniciaRecursoIcones();
    QIcon i;
    i.addFile(QStringLiteral(":/icones/copiar.png"));
    i.addFile(QStringLiteral(":/icones/copiar@2x.png"));
    return i;
}

// While a build runs the screen and the main window take no input; every way out
// (return, Abort, an exception) gives it back, with the screen in front.
class BloqueioTela
{
public:
    explicit BloqueioTela(QWidget* tela) : tela_(tela)
    {
        tela_->setEnabled(false);
        if (JanelaPrincipal* p = JanelaPrincipal::atual())
            p->habilitaPrincipal(false);
    }
    ~BloqueioTela()
    {
        // Main window and screen are enabled before the screen is brought forward, since
        // TrazGraficoParaFrente neither activates a disabled window nor gives focus to a disabled
        // screen.
        if (JanelaPrincipal* p = JanelaPrincipal::atual())
            p->habilitaPrincipal(true);
        tela_->setEnabled(true);
        TrazGraficoParaFrente(tela_);
    }

private:
    QWidget* tela_;
};

QColor corBgr(qint32 c)
{
    // The low byte is red and the third byte blue: 0x80 gives a dark red (128, 0, 0), and 2 an
    // almost black (2, 0, 0).
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The charts are painted in twips, 20 to a point, so the pixel size is the point size times 20: 9
// points become 180 units.
QFont fonteTwips(double pontos, bool negrito = false)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(int(std::lround(pontos * 20)));
    f.setBold(negrito);
    return f;
}

// A text with its top left corner at (x, y) in twips.
void textoEm(QPainter& p, double x, double y, const QString& s)
{
    // drawText places the baseline, so the font's ascent is added to make y the top of the text.
    p.drawText(QPointF(x, y + QFontMetricsF(p.font()).ascent()), s);
}

// Used both to write the time fields and to parse them back, so the two directions cannot
// disagree.
const QString kHora = QStringLiteral("HH:mm:ss");
constexpr std::chrono::seconds kUmDia = std::chrono::hours(24);

}  // namespace

// The chart the user has just built stays in front: disabling the windows for a build
// lets the focus, and with it the activation, pass to another child window of the main
// window or to the progress window. The screen's child window is made the active one
// again, raised, and the main window the active window.
void TrazGraficoParaFrente(QWidget* tela)
{
    // A hidden screen is left alone; this also covers the end of a build whose screen was hidden
    // meanwhile.
    if (!tela->isVisible())
        return;
    // the progress window's activation (it was shown for the build) may still be on its
    // way: it is let through first, so that it cannot take the front afterwards
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    for (QWidget* w = tela->parentWidget(); w; w = w->parentWidget()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            if (QMdiArea* area = sub->mdiArea(); area && area->activeSubWindow() != sub)
                area->setActiveSubWindow(sub);
            sub->raise();
            break;
        }
    }
    QWidget* janela = tela->window();
    if (janela->isEnabled() && !janela->isActiveWindow())
        janela->activateWindow();
    // Focus already inside the screen stays on the control that has it.
    if (tela->isEnabled() && !tela->isAncestorOf(QApplication::focusWidget()))
        tela->setFocus(Qt::OtherFocusReason);
}

// Builds the widgets first and connects the signals afterwards, so filling the controls sets
// nothing off. The database is not read here: that waits for the first showEvent, which calls
// carrega.
TelaGrafico::TelaGrafico(Parametros p, QWidget* pai) : QWidget(pai), p_(std::move(p))
{
    setObjectName(p_.nome);
    setAttribute(Qt::WA_DeleteOnClose);
    vgSituacao = Situacao::Navegando;
    vgTipo = TipoJanela::Grafico;
    vgCaracteristica = 5;
    vgTitulo = TextoRes(p_.textoTitulo);
    vgUltimoTabIndex = 20;
    setWindowTitle(TextoRes(p_.textoCaption));
    setMinimumSize(8060 / kTwipsPorPixel, 6800 / kTwipsPorPixel);

    auto* raiz = new QVBoxLayout(this);
    montaQuadros(raiz);
    montaFiltro(raiz);
    ligaSinais();
    // The per-chart lists get their full length before novosGraficos, which writes to them by
    // index.
    for (int i = 0; i < p_.nGraficos; ++i) {
        pilhas_.emplace_back();
        pendente_.push_back(false);
        inicios_.emplace_back();
        fins_.emplace_back();
    }
    novosGraficos();
    CamposPer();
}

// The tabs, one picture per chart with its mouse zoom, and the colour and back-zoom row.
void TelaGrafico::montaQuadros(QVBoxLayout* raiz)
{
    // Without tabs TabStrip1 is not created, which is why the other methods test it before use.
    if (p_.comAbas) {
        TabStrip1 = new QTabBar(this);
        TabStrip1->setObjectName(QStringLiteral("TabStrip1"));
        for (int i = 1; i <= p_.nGraficos; ++i)
            TabStrip1->addTab(QString());
        raiz->addWidget(TabStrip1);
        connect(TabStrip1, &QTabBar::tabBarClicked, this, [this](int i) { TabStrip1_Click(i); });
    }
    area_ = new QStackedWidget(this);
    // A blank page takes index 0, so chart n sits at page n and atual_ can be used as the page
    // index directly. Page 0 is shown while there is no chart to show.
    area_->addWidget(new QWidget(area_));
    for (int i = 1; i <= p_.nGraficos; ++i) {
        auto* q = new QuadroGrafico(area_);
        q->setObjectName(QStringLiteral("Graf%1").arg(i));
        area_->addWidget(q);
        quadros_.push_back(q);
        // The press opens a selection of no size at the mouse position; moves stretch it, and only
        // the left button counts.
        connect(q, &QuadroGrafico::pressionado, this, [this, q](Qt::MouseButton b, QPointF t) {
            if (b != Qt::LeftButton)
                return;
            selecionando_ = true;
            pressao_ = soltura_ = t;
            q->defineSelecao(QRectF(pressao_, soltura_));
        });
        connect(q, &QuadroGrafico::movido, this, [this, q](Qt::MouseButtons b, QPointF t) {
            if (!(b & Qt::LeftButton) || !selecionando_)
                return;
            soltura_ = t;
            q->defineSelecao(QRectF(pressao_, soltura_));
        });
        connect(q, &QuadroGrafico::solto, this, [this, q](Qt::MouseButton b, QPointF t) {
            if (b != Qt::LeftButton || !selecionando_)
                return;
            // A month or a year does not zoom: the rectangle stays on the picture until
            // it is redrawn, and the selection stays open until the next press.
            if (modoPeriodo_ != 0)
                return;
            soltura_ = t;
            selecionando_ = false;
            q->defineSelecao(QRectF());
            // Only a picture marked as showable is zoomed; on others the rectangle simply
            // disappears.
            if (q->Tag == QLatin1String("1"))
                AplicaZoom(pressao_, soltura_);
        });
    }
    raiz->addWidget(area_, 1);


    auto* meio = new QHBoxLayout;
    ckCor = new QCheckBox(TextoRes(3390), this);
    ckCor->setObjectName(QStringLiteral("ckCor"));
    ckCor->setChecked(true);
    Label1 = new QLabel(TextoRes(3400), this);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignCenter);
    botVoltarZ = new QPushButton(TextoRes(3395), this);
    botVoltarZ->setObjectName(QStringLiteral("botVoltarZ"));
    botVoltarZ->setEnabled(false);
    meio->addWidget(ckCor);
    meio->addWidget(Label1, 1);
    meio->addWidget(botVoltarZ);
    raiz->addLayout(meio);
}

// The filter panel: equipment, period or client and collection, period type, settings,
// execute and copy.
void TelaGrafico::montaFiltro(QVBoxLayout* raiz)
{
    auto* Frame1 = new QGroupBox(TextoRes(1835), this);
    auto* g = new QGridLayout(Frame1);
    filtroGrafico::criaEquipamento(Frame1, cbEquip, lbLocal);
    cbPer = new QComboBox(Frame1);
    cbPer->setObjectName(QStringLiteral("cbPer"));
    // The order of the entries is the meaning of modoPeriodo_: 0 a free period, 1 a month, 2 a
    // year. CamposPer picks the date format by this index and AtQuery casts it to TipoPeriodo, so
    // entries cannot be reordered alone.
    cbPer->addItems({TextoRes(6025), TextoRes(477), TextoRes(478)});
    botConfig = new QPushButton(TextoRes(1360), Frame1);
    botConfig->setObjectName(QStringLiteral("botConfig"));
    ckTodos = new QCheckBox(TextoRes(3340), Frame1);
    ckTodos->setObjectName(QStringLiteral("ckTodos"));
    auto* lbIni = new QLabel(TextoRes(1350), Frame1);
    // CamposPer finds this label and the end's label by their object names, so the names must stay
    // as they are there.
    lbIni->setObjectName(QStringLiteral("Label1_"));
    auto* lbFim = new QLabel(TextoRes(1345), Frame1);
    lbFim->setObjectName(QStringLiteral("Label2_"));
    filtroGrafico::criaPeriodo(Frame1, DTPick, EdBox3, EdBox4, cbCliente, cbColeta);
    botExecutar = new QToolButton(Frame1);
    botExecutar->setObjectName(QStringLiteral("botExecutar"));
    botExecutar->setText(QStringLiteral("▶"));
    IconesGrafico::PoeIcone(botExecutar, IconesGrafico::Sinal::Direita);
    botExecutar->setToolTip(TextoRes(21566));
    botCCal = new QToolButton(Frame1);
    botCCal->setObjectName(QStringLiteral("botCCal"));
    botCCal->setText(QStringLiteral("⇆"));
    IconesGrafico::PoeIcone(botCCal, IconesGrafico::Sinal::Comutar);
    botCCal->setToolTip(TextoRes(21567));
    botCopiar = new QToolButton(Frame1);
    botCopiar->setObjectName(QStringLiteral("botCopiar"));
    // A picture of its own: none of the fonts the program can count on draws a copy sign.
    botCopiar->setIcon(IconeCopiar());
    botCopiar->setToolTip(TextoRes(21568));
    botCopiar->setEnabled(false);
    filtroGrafico::dispoe(g, {.rotEquip = new QLabel(TextoRes(1840), Frame1), .equip = cbEquip, .local = lbLocal,
                              .rotIni = lbIni, .rotFim = lbFim, .datas = DTPick, .horaIni = EdBox3, .horaFim = EdBox4,
                              .cliente = cbCliente, .coleta = cbColeta, .botaoAcima = botExecutar, .botaoAbaixo = botCCal});
    auto* linha3 = new QHBoxLayout;
    lbGrafico = new QLabel(TextoRes(3345), Frame1);
    lbGrafico->setObjectName(QStringLiteral("Label0"));
    linha3->addWidget(lbGrafico);
    linha3->addWidget(cbPer);
    linha3->addWidget(botConfig);
    linha3->addWidget(ckTodos, 1);
    linha3->addWidget(botCopiar);
    // The third row of the grid, across its six columns, under the two rows that dispoe fills.
    g->addLayout(linha3, 2, 0, 1, 6);
    raiz->addWidget(Frame1);
}

void TelaGrafico::ligaSinais()
{
    connect(botExecutar, &QToolButton::clicked, this, [this] { botExecutar_Click(); });
    connect(botCCal, &QToolButton::clicked, this, [this] {
        modoColeta_ = !modoColeta_;
        ComutaCalendario();
    });
    connect(botConfig, &QPushButton::clicked, this, [this] { botConfig_Click(); });
    connect(botVoltarZ, &QPushButton::clicked, this, [this] { botVoltarZ_Click(); });
    connect(botCopiar, &QToolButton::clicked, this, [this] { botCopiar_Click(); });
    // The charts take the new setting at once, but only the one on view is repainted; the others
    // show it when GrafSize paints them on coming forward.
    connect(ckCor, &QCheckBox::toggled, this, [this](bool sim) {
        for (auto& g : graficos_)
            g->Colorido = sim;
        if (pPict && pPict->Tag == QLatin1String("1") && vGraf)
            vGraf->Pintar(true);
    });
    connect(cbPer, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i < 0)
            return;
        modoPeriodo_ = i;
        filtrosMudaram_ = true;
        CamposPer();
    });
    connect(cbEquip, &QComboBox::currentIndexChanged, this, [this](int) { cbEquip_Click(); });
    // Row 0 is the prompt, so collections are read only from row 1 on. The collection's header
    // line is dropped in either case, because it named a collection of the former client.
    connect(cbCliente, &QComboBox::currentIndexChanged, this, [this](int i) {
        cabecalhoColeta_.clear();
        if (i >= 1)
            LeColetas();
    });
    connect(cbColeta, &QComboBox::currentIndexChanged, this, [this](int) { cbColeta_Click(); });
    connect(DTPick[0], &QDateEdit::dateChanged, this, [this](const QDate&) { seguePeriodo(); });
    // The length of the period on screen, for the start's next change.
    connect(DTPick[1], &QDateEdit::dateChanged, this, [this](const QDate&) { lembraPeriodo(); });
    connect(EdBox3, &QLineEdit::textChanged, this, [this] { lembraPeriodo(); });
    connect(EdBox4, &QLineEdit::textChanged, this, [this] { lembraPeriodo(); });
    // Leaving the start time moves the end too, when it must; Enter and Escape in the
    // filter's controls.
    for (QWidget* w : std::initializer_list<QWidget*>{cbEquip, DTPick[0], DTPick[1], EdBox3, EdBox4, ckTodos})
        w->installEventFilter(this);
}

// A time text that does not parse as HH:mm:ss gives an invalid QTime, which QDateTime replaces by
// midnight when the date is valid. So a half-typed time still yields a usable moment.
QDateTime TelaGrafico::inicioMostrado() const
{
    return QDateTime(DTPick[0]->date(), QTime::fromString(EdBox3->text(), kHora));
}

QDateTime TelaGrafico::fimMostrado() const
{
    return QDateTime(DTPick[1]->date(), QTime::fromString(EdBox4->text(), kHora));
}

// The length of the period on screen while it has one: a start typed past the end does
// not change it.
void TelaGrafico::lembraPeriodo()
{
    const QDateTime ini = inicioMostrado(), fim = fimMostrado();
    // The comparison is strict: a period of no length does not replace the length remembered
    // before.
    if (ini.isValid() && fim.isValid() && ini < fim)
        periodoMostrado_ = std::chrono::seconds(ini.secsTo(fim));
}

// The start has changed. Once a period was queried the end follows at the queried length;
// before that the end stays, unless the start reached it: then it moves on by the length
// the period had, so that the period stays one the chart can be drawn on.
void TelaGrafico::seguePeriodo()
{
    // A month or a year has no end field to move.
    if (modoPeriodo_ != 0)
        return;
    const QDateTime ini = inicioMostrado();
    if (!ini.isValid())
        return;
    QDateTime fim;
    // After a query the end is put at the queried length whatever it showed. Before one, with a
    // period from the 1st to the 5th, moving the start to the 3rd leaves the end alone, while
    // moving it to the 10th puts the end on the 14th; without a remembered length one day is used.
    if (duracao_ > 0)
        fim = ini.addSecs(duracao_);
    else if (const QDateTime atual = fimMostrado(); !atual.isValid() || ini >= atual)
        fim = ini.addSecs((periodoMostrado_ > std::chrono::seconds::zero() ? periodoMostrado_ : kUmDia).count());
    if (fim.isValid()) {
        // Only the date's signal is held back, so lembraPeriodo is called below for the finished
        // period.
        QSignalBlocker b(DTPick[1]);
        DTPick[1]->setDate(fim.date());
        EdBox4->setText(fim.time().toString(kHora));
    }
    lembraPeriodo();
}

bool TelaGrafico::eventFilter(QObject* o, QEvent* e)
{
    // The end follows when the start time loses focus and not at each keystroke, where the text
    // may be half typed. The event is not consumed, so the field still handles it.
    if (o == EdBox3 && e->type() == QEvent::FocusOut)
        seguePeriodo();
    if (e->type() == QEvent::KeyPress) {
        // Enter moves on to the next control, Escape closes the screen.
        const auto* k = static_cast<QKeyEvent*>(e);
        if (TeclaCampo(k->key(), k->modifiers(), static_cast<QWidget*>(o)))
            return true;
    }
    return QWidget::eventFilter(o, e);
}

TelaGrafico::~TelaGrafico()
{
    // The progress window was created without a parent, so no other widget deletes it.
    delete progresso_;
}

QString TelaGrafico::GDesc(int n) const
{
    // Quantities are numbered 1 to 23; any other number gives an empty text instead of reading
    // outside the table.
    return n >= 1 && n <= 23 ? modEquipamento::vgDescGrandeza[size_t(n)] : QString();
}

QString TelaGrafico::tituloGrafico(int indice) const
{
    return TextoRes(21569) + GDesc(indice);
}

// The starting options of both the settings dialog and adotaSelecao, so a selection adopted
// automatically begins from the same list of quantities as the dialog.
void TelaGrafico::configuraDialogo(OpcoesCnfRel& o) const
{
    o.bFaseFase = true;
    o.bIntegra = false;
    o.bCH = false;
    o.bMed = true;
    o.bPonta = true;
    o.bSetPoint = true;
    o.bOmitSelPt = true;
    o.bOmitCargas = false;
}

// Replaces the charts with empty ones and forgets their zoom history and periods, while the
// pictures stay. vGraf and pPict are pointed at the first chart again because clearing the list
// destroys the object vGraf may point to.
void TelaGrafico::novosGraficos()
{
    graficos_.clear();
    for (int i = 1; i <= p_.nGraficos; ++i) {
        auto g = std::make_unique<SysGraf>();
        g->ElementoFigura = quadros_[size_t(i - 1)];
        g->Colorido = ckCor->isChecked();
        // The callback carries the chart's number, counted from 1, which GDesenha uses for the
        // title and for finding the chart's tag.
        g->GCallBack = [this, i](QPainter& p, const QSizeF& t) { GDesenha(p, t, i); };
        graficos_.push_back(std::move(g));
        pilhas_[size_t(i - 1)].limpa();
        inicios_[size_t(i - 1)] = fins_[size_t(i - 1)] = QDateTime();
    }
    area_->setCurrentIndex(0);
    vGraf = graficos_.front().get();
    pPict = quadros_.front();
}

void TelaGrafico::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // A widget can be shown more than once, so the equipment list is loaded only the first time.
    if (!carregada_) {
        carregada_ = true;
        carrega();
    }
    vigiaAtivacao();
    AtivaForm(*this);
}

void TelaGrafico::vigiaAtivacao()
{
    // Connected at most once. While the screen is not yet in an MDI area the flag stays off, and a
    // later showEvent tries again.
    if (!p_.selecionaAoAtivar || vigiaAtivacao_)
        return;
    QMdiSubWindow* sub = nullptr;
    for (QWidget* w = parentWidget(); w && !sub; w = w->parentWidget())
        sub = qobject_cast<QMdiSubWindow*>(w);
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    if (!area)
        return;
    vigiaAtivacao_ = true;
    // Only a change of the active child window counts: a dialog or the progress window of a
    // build closing gives the front back to the same child window, which is no activation.
    auto anterior = std::make_shared<QPointer<QMdiSubWindow>>(sub);
    // anterior is shared so that its value lasts from one signal to the next, and a QPointer so
    // that a destroyed child window reads as null. The equipment is selected again only on a
    // change back to this window, and not while a build has the screen disabled.
    connect(area, &QMdiArea::subWindowActivated, this, [this, sub, anterior](QMdiSubWindow* ativa) {
        if (!ativa)
            return;
        const bool volta = ativa == sub && *anterior != sub;
        *anterior = ativa;
        if (volta && isEnabled() && cbEquip->currentIndex() >= 0)
            cbEquip_Click();
    });
}

namespace {
// What a screen's equipment list asks of a model: nothing, or that it keeps harmonic
// contents in its memory.
std::function<bool(const Modelos::Modelo&)> ModeloListado(bool soHarmonicos)
{
    if (!soHarmonicos)
        return {};
    return [](const Modelos::Modelo& m) { return m.harmonicas().existe(); };
}
}  // namespace

void TelaGrafico::carrega()
{
    AtualizaDescTabs();
    QSqlQuery q(modData::vgConexao());
    q.setForwardOnly(true);
    // One join: equipment without a catalogue row are not listed.
    const bool ok = q.exec(QStringLiteral(
        "SELECT E.REF, E.SERIE, E.CODIGO, E.LIGACAO FROM EQUIP E JOIN DET_EQUIP D ON D.REF=E.REF "
        "ORDER BY E.REF, E.SERIE"));
    QSignalBlocker b(cbEquip);
    // The type: 1 portable, 7 delta, 8 star, 0 other.
    filtroGrafico::listaEquipamentos(cbEquip, q, ok, [](const QSqlQuery& q, QVariantMap& m) {
        const QString lig = q.value(3).toString().trimmed().toUpper();
        // Portable is tested first, so a portable model has type 1 whatever its LIGACAO says.
        const int tipo = Modelos::Exato(q.value(0).toString()).portatil() ? 1
                         : lig == QLatin1String("D")                       ? 7
                         : lig == QLatin1String("Y")                       ? 8
                                                                            : 0;
        m.insert(QStringLiteral("tipo"), tipo);
    }, ModeloListado(p_.soHarmonicos));
    if (cbEquip->count() == 0) {
        Dialogos::atual().pergunta(TextoRes(20201), Dialogos::SoOk, Dialogos::Exclamacao, TextoRes(330));
        // carrega runs inside showEvent, so the close is queued and happens once the event loop
        // runs again.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    // The list was filled with its signals blocked, so the first selection is handled once, by the
    // call below.
    b.unblock();
    cbEquip_Click();
}

// Switches the screen to the equipment selected in the list. The item's data gives code, model and
// series; the query adds place, version, protocol and selection. Then either only the settings are
// loaded again, or the period, the client lists and the charts start afresh.
void TelaGrafico::cbEquip_Click()
{
    if (cbEquip->currentIndex() < 0)
        return;
    const QVariantMap m = cbEquip->currentData().toMap();
    const qint32 codigo = m.value(QStringLiteral("codigo")).toInt();
    modelo_ = m.value(QStringLiteral("ref")).toString();
    serie_ = m.value(QStringLiteral("serie")).toString();
    const int tipo = m.value(QStringLiteral("tipo")).toInt();
    QSqlDatabase db = modData::vgConexao();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT LOCALIZACAO, VERSAO, PROTOCOLO, VSEL FROM EQUIP WHERE CODIGO=?"));
    q.addBindValue(codigo);
    QString versao;
    bool semSelecaoPropria = false;
    const QString local = p_.nome + QStringLiteral(", cbEquip_Click");
    // When the read fails the version stays empty and semSelecaoPropria false, so no selection is
    // adopted and written for an equipment whose own could not be read.
    if (filtroGrafico::executaRelatando(q, local) && q.next()) {
        lbLocal->setText(q.value(0).toString());
        versao = q.value(1).toString().trimmed();
        semSelecaoPropria = q.value(3).toString().trimmed().isEmpty();
        geracao_ = dadosGraf::GeracaoHabilitada(modelo_, versao);
        modGeral::vgProtocolo = q.value(2).toString() == QLatin1String("S") ? 1 : 2;
    } else {
        lbLocal->clear();
    }
    // A screen that selects again at its activations starts afresh only for another
    // equipment than the program's, and at its first selection.
    const bool reinicia = !p_.selecionaAoAtivar || primeiraSelecao_ || codigo != EquipamentoDoPrograma().codigo;
    primeiraSelecao_ = false;
    DefineEquipamentoDoPrograma({EquipamentoDoPrograma().ref, EquipamentoDoPrograma().serie, codigo});
    // Another equipment chosen here, not the window's first.
    const bool troca = codEquip_ != 0 && codEquip_ != codigo;
    codEquip_ = codigo;
    const Modelos::Modelo modelo = Modelos::Exato(modelo_);
    if (!modelo.linha())
        return;
    portatil_ = modelo.portatil();
    botCCal->setVisible(portatil_);
    // A portable meter's connection comes from the chosen collection instead, in cbColeta_Click.
    if (!portatil_)
        ligacao_ = tipo == 7 ? QStringLiteral("D") : tipo == 8 ? QStringLiteral("Y") : QStringLiteral(" ");
    DefineEquipamentoDoPrograma(equipamento());
    if (!reinicia) {
        // the same equipment: its settings again, the charts, zoom and period kept
        trifasico_ = CarregaEquipamento(equipamento());
        selecaoEmUso_ = modEquipamento::vgVSel;
        eveFalta_ = modEquipamento::vgEveFalta;
        eveRetorno_ = modEquipamento::vgEveRetorno;
        equipamentoEscolhido();
        AtualizaDescTabs();
        return;
    }
    modoColeta_ = portatil_;
    cliente_.clear();
    cabecalhoColeta_.clear();

    if (portatil_) {
        ZeraDatas();
        QSignalBlocker b(cbCliente);
        const int lembrado = filtroGrafico::listaClientes(cbCliente, q, codigo, local);
        b.unblock();
        if (cbCliente->count() > 1) {
            // Going through -1 makes the combo signal a change even when the remembered row is
            // already current; that signal is what reads the client's collections. A count of 1
            // would be the prompt alone.
            cbCliente->setCurrentIndex(-1);
            cbCliente->setCurrentIndex(lembrado);
        }
    } else {
        q.prepare(QStringLiteral("SELECT DATA_MIN, DATA_MAX FROM REG_POS WHERE COD_EQUIP=?"));
        q.addBindValue(codigo);
        const QDateTime agora = QDateTime::currentDateTime();
        if (filtroGrafico::executaRelatando(q, local) && q.next()) {
            // Without a first date both ends become the present moment; without a last date the
            // period ends where it starts.
            const QDateTime ini = q.value(0).isNull() ? agora : q.value(0).toDateTime();
            const QDateTime fim = q.value(1).isNull() ? ini : q.value(1).toDateTime();
            mostraPeriodo(ini, fim);
        } else {
            // With no row, or after a failed read, today from midnight until now is proposed.
            mostraPeriodo(QDateTime(agora.date(), QTime(0, 0)), agora);
        }
    }
    filtrosMudaram_ = true;
    novosGraficos();
    // The settings are loaded before adotaSelecao, which then overwrites vgVSel, and the copies in
    // the screen's own fields are taken last, so they hold the final selection.
    trifasico_ = CarregaEquipamento(equipamento());
    // An equipment whose quantities were never chosen takes those this window showed, or
    // when it is the window's first, every quantity the settings list for it.
    if (semSelecaoPropria)
        adotaSelecao(troca && selecaoEmUso_.contains(QLatin1Char('1')) ? selecaoEmUso_ : QString(32, QLatin1Char('1')),
                     versao);
    selecaoEmUso_ = modEquipamento::vgVSel;
    eveFalta_ = modEquipamento::vgEveFalta;
    eveRetorno_ = modEquipamento::vgEveRetorno;
    equipamentoEscolhido();
    AtualizaDescTabs();
    InicializaForm(*this, false, TipoJanela::Grafico);
    ComutaCalendario();
    atual_ = TabStrip1 ? TabStrip1->currentIndex() + 1 : 1;
    if (atual_ < 1)
        atual_ = 1;
}

// Keeps those quantities of selecao that the settings also list for this model; quantity i is
// character i - 1. With a selection starting "1100" and quantities 2 and 5 listed, only quantity 2
// stays and the result starts "0100". When nothing is left, vgVSel is not touched and nothing is
// written.
void TelaGrafico::adotaSelecao(const QString& selecao, const QString& versao)
{
    OpcoesCnfRel o;
    configuraDialogo(o);
    if (!o.bMed)
        return;
    // Only the quantities the settings list for this model.
    const QList<int> listados = cnfRel::ItensMedidas(o, modelo_, versao, modEquipamento::vgDescGrandeza);
    QString vsel(32, QLatin1Char('0'));
    bool alguma = false;
    for (int i : listados)
        if (i >= 1 && i <= selecao.size() && selecao.at(i - 1) == QLatin1Char('1')) {
            vsel[i - 1] = QLatin1Char('1');
            alguma = true;
        }
    if (!alguma)
        return;
    modEquipamento::vgVSel = vsel;
    // Kept as the equipment's own, as the settings dialog keeps it; a failed write leaves
    // the choice for this window only.
    try {
        GravaVSel(equipamento());
    } catch (const ErroQuelmar&) {
    }
}

// Writes the four fields with signals blocked, or the new start would push the end through
// seguePeriodo while the fields are half changed.
void TelaGrafico::mostraPeriodo(const QDateTime& ini, const QDateTime& fim)
{
    QSignalBlocker b0(DTPick[0]), b1(DTPick[1]), b3(EdBox3), b4(EdBox4);
    DTPick[0]->setDate(ini.date());
    EdBox3->setText(ini.time().toString(kHora));
    DTPick[1]->setDate(fim.date());
    EdBox4->setText(fim.time().toString(kHora));
    // The former length is forgotten first, since lembraPeriodo stores nothing for an empty period
    // and the old value would survive. The call is explicit because the signals that normally make
    // it are blocked.
    periodoMostrado_ = {};
    lembraPeriodo();
}

// Shows either the date fields or the client and collection lists, as modoColeta_ says. The period
// type can be chosen only with dates.
void TelaGrafico::ComutaCalendario()
{
    const bool datas = !modoColeta_;
    DTPick[0]->setVisible(datas);
    DTPick[1]->setVisible(datas);
    EdBox3->setVisible(datas && modoPeriodo_ == 0);
    EdBox4->setVisible(datas && modoPeriodo_ == 0);
    cbCliente->setVisible(!datas);
    cbColeta->setVisible(!datas);
    lbGrafico->setEnabled(datas);
    cbPer->setEnabled(datas);
    // Coming back to dates returns to the free period. The combo's signal updates modoPeriodo_;
    // the CamposPer below covers the case where the entry was already 0 and no signal came.
    if (datas && cbPer->currentIndex() != 0)
        cbPer->setCurrentIndex(0);
    CamposPer();
}

// Fills the collection list for the chosen client, after the prompt in row 0. The client code is
// cut to three characters, and that short form is what the queries and the header line use.
void TelaGrafico::LeColetas()
{
    cliente_ = cbCliente->currentData().toString().left(3);
    // The list may still be shorter than the index used next, so it is lengthened first.
    if (modGeral::vgFaixa.size() < 15)
        modGeral::vgFaixa.resize(15);
    // Remembered program-wide, so that listaClientes can offer the same client again.
    modGeral::vgFaixa[7] = cliente_;
    QSqlQuery q(modData::vgConexao());
    q.prepare(QStringLiteral("SELECT LOCAL, DATA, DATA2, LIGACAO FROM COLETAS WHERE COD_EQUIP=? AND CLIENTE=? "
                             "ORDER BY CLIENTE, DATA, DATA2"));
    q.addBindValue(codEquip_);
    q.addBindValue(cliente_);
    QSignalBlocker b(cbColeta);
    cbColeta->clear();
    cbColeta->addItem(TextoRes(2765));
    if (filtroGrafico::executaRelatando(q, p_.nome + QStringLiteral(", LeColetas")))
        while (q.next()) {
            const QString local = q.value(0).toString();
            const QDateTime d1 = q.value(1).toDateTime(), d2 = q.value(2).toDateTime();
            const QString lig = q.value(3).toString().trimmed().toUpper();
            cbColeta->addItem(AlinhaEsquerda(local, 14) + QLatin1Char(' ') + d1.toString(QStringLiteral("dd/MM hh:mm")) +
                                  QStringLiteral(" - ") + d2.toString(QStringLiteral("hh:mm")),
                              QVariantMap{{QStringLiteral("local"), local.trimmed()}, {QStringLiteral("ini"), d1},
                                          {QStringLiteral("fim"), d2}, {QStringLiteral("lig"), lig}});
        }
    b.unblock();
    // Two steps again, so that cbColeta_Click runs even if the row to choose is already current. A
    // count of 2 means the prompt and a single collection, which is then chosen if the screen asks
    // for that.
    cbColeta->setCurrentIndex(-1);
    cbColeta->setCurrentIndex(p_.escolheColetaUnica && cbColeta->count() == 2 ? 1 : 0);
}

// Row 1 and on sets the connection, the header line and the period from the collection; row 0, the
// prompt, empties the period; -1, which LeColetas passes through, only drops the header line.
void TelaGrafico::cbColeta_Click()
{
    cabecalhoColeta_.clear();
    if (cbColeta->currentIndex() >= 1) {
        const QVariantMap m = cbColeta->currentData().toMap();
        const QString lig = m.value(QStringLiteral("lig")).toString();
        // Anything but D or Y becomes a single blank, as for fixed equipment in cbEquip_Click.
        ligacao_ = lig == QLatin1String("D") ? QStringLiteral("D") : lig == QLatin1String("Y") ? QStringLiteral("Y")
                                                                                                : QStringLiteral(" ");
        cabecalhoColeta_ = TextoRes(5295) + cliente_ + TextoRes(21572) +
                           m.value(QStringLiteral("local")).toString().left(14).trimmed();
        mostraPeriodo(m.value(QStringLiteral("ini")).toDateTime(), m.value(QStringLiteral("fim")).toDateTime());
    } else if (cbColeta->currentIndex() == 0) {
        ZeraDatas();
    }
    filtrosMudaram_ = true;
}

// Adapts the fields to the period type: a month or a year needs only the start picker, in a
// shorter format and under another caption. Label1 is hidden for them as well, since the mouse
// does not zoom there.
void TelaGrafico::CamposPer()
{
    static const QString formatos[3] = {QStringLiteral("dd/MM/yyyy"), QStringLiteral("MM/yyyy"), QStringLiteral("yyyy")};
    DTPick[0]->setDisplayFormat(formatos[std::clamp(modoPeriodo_, 0, 2)]);
    const bool periodo = modoPeriodo_ == 0 && !modoColeta_;
    DTPick[1]->setVisible(periodo);
    EdBox3->setVisible(periodo);
    EdBox4->setVisible(periodo);
    Label1->setVisible(modoPeriodo_ == 0);
    if (auto* l = findChild<QLabel*>(QStringLiteral("Label1_")))
        l->setText(modoPeriodo_ == 0 ? TextoRes(1350) : modoPeriodo_ == 1 ? TextoRes(20203) : TextoRes(20204));
    if (auto* l = findChild<QLabel*>(QStringLiteral("Label2_")))
        l->setVisible(periodo);
}

// Start and end get the same moment tomorrow, a period of no length. No length is remembered for
// it, so a later change of the start gives one day.
void TelaGrafico::ZeraDatas()
{
    const QDateTime amanha = QDateTime::currentDateTime().addDays(1);
    mostraPeriodo(amanha, amanha);
}

// Collects what a build needs from the screen's fields and the program-wide settings. The queried
// period must have been set by AtQuery before, and the settings must belong to this equipment,
// which retomaEquipamento sees to.
dadosGraf::PedidoGraf TelaGrafico::pedidoBase(bool bZoom) const
{
    dadosGraf::PedidoGraf p;
    p.equip.codEquip = codEquip_;
    // The client filters the rows only in collection mode; with a portable meter browsed by dates
    // it stays empty.
    p.equip.cliente = portatil_ && modoColeta_ ? cliente_ : QString();
    p.equip.serie = serie_;
    p.equip.modelo = modelo_;
    p.equip.trifasico = trifasico_;
    p.equip.eveFalta = eveFalta_;
    p.equip.eveRetorno = eveRetorno_;
    p.opcoes.fatorX3 = modEquipamento::vgFatorX3;
    p.opcoes.setP = modGeral::vgSetP;
    p.opcoes.delta = ligacao_ == QLatin1String("D");
    p.opcoes.geracao = geracao_;
    p.opcoes.trifasico = trifasico_;
    p.cfg.vSel = modEquipamento::vgVSel;
    p.cfg.vFases = modEquipamento::vgVFases;
    p.cfg.pt = modGeral::vgPT;
    for (int i = 1; i <= 23; ++i)
        p.cfg.descricao[size_t(i)] = GDesc(i);
    p.tipo = dadosGraf::TipoPeriodo(modoPeriodo_);
    p.inicio = inicioConsulta_;
    p.fim = fimConsulta_;
    p.bZoom = bZoom;
    p.colorido = ckCor->isChecked();
    // Without a vertical zoom the request carries no limits.
    if (zoomY_)
        p.zoomY = std::make_pair(zoomYMin_, zoomYMax_);
    return p;
}

// Turns the filter fields into the queried period and starts the build. False means a refused
// period or what montaGraficos reports.
bool TelaGrafico::AtQuery(const std::vector<int>& indices, bool bZoom)
{
    const QString h0 = EdBox3->text(), h1 = EdBox4->text();
    const dadosGraf::PeriodoConsulta per =
        dadosGraf::MontaQuery(dadosGraf::TipoPeriodo(modoPeriodo_), DTPick[0]->date(), h0, DTPick[1]->date(), h1);
    if (modoPeriodo_ == 0) {
        // Start and end may be equal; only an unreadable period or an end before the start is
        // refused. periodoRecusado_ tells botExecutar_Click to keep the filters marked as changed.
        if (!per.valido || per.fim < per.inicio) {
            Dialogos::atual().pergunta(TextoRes(2755), Dialogos::SoOk, Dialogos::Critico, TextoRes(330));
            periodoRecusado_ = true;
            return false;
        }
        // The fields are rewritten with the times as MontaQuery understood them, and the length is
        // kept for seguePeriodo to move the end by.
        EdBox3->setText(per.inicio.time().toString(kHora));
        EdBox4->setText(per.fim.time().toString(kHora));
        duracao_ = per.inicio.secsTo(per.fim);
    }
    inicioConsulta_ = per.inicio;
    fimConsulta_ = per.fim;
    modGeral::vgDataMov = per.inicio.date();
    modGeral::vgHoraMov = per.inicio.time();
    return montaGraficos(indices, bZoom);
}

// Runs one build with the screen locked, the progress window up and errors reported, then hands
// each result to desenhaGrafico. monta does the reading and indiceDe tells the chart number of a
// result. It returns false only after an exception: a cancelled build, or an empty list of charts,
// returns true.
bool TelaGrafico::montaCom(const std::vector<int>& indices, bool bZoom,
                           const std::function<dadosGraf::ResultadoMontagem(const dadosGraf::PedidoGraf&,
                                                                            const dadosGraf::Progresso&)>& monta,
                           const std::function<int(const dadosGraf::GraficoMontado&)>& indiceDe)
{
    if (indices.empty())
        return true;
    BloqueioTela bloqueio(this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Created at the first build and kept for the later ones; the destructor deletes it.
    if (!progresso_) {
        progresso_ = new frmAdapta(nullptr);
        progresso_->pForm = this;
        // it shows the progress beside the chart without taking the activation from it
        progresso_->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    progresso_->Label1->setText(TextoRes(3450));
    progresso_->Label2->setText(GDesc(indices.front()));
    progresso_->Command1->setEnabled(true);
    progresso_->defineAltura(1800);
    progresso_->show();
    QElapsedTimer relogio;
    relogio.start();
    // The cancel button is looked at every few hundred rows, events let through every
    // 15 ms: a cancel acts well within a tenth of a second.
    const dadosGraf::Progresso progresso = [&](int percentual) {
        if (relogio.elapsed() >= 15) {
            relogio.restart();
            progresso_->SGauge->setValue(percentual);
            QApplication::processEvents();
        }
        // vgCancelar is cleared by the commands that start a build and not here, so a cancel also
        // stops the remaining charts of a zoom over several.
        return modGeral::vgCancelar;
    };
    // Events are let through during the build; with Tag "0" a resize does not repaint a chart
    // whose contents are being replaced.
    for (int i : indices) {
        quadros_[size_t(i - 1)]->Tag = QStringLiteral("0");
    }
    dadosGraf::ResultadoMontagem r;
    bool ok = true;
    try {
        r = monta(pedidoBase(bZoom), progresso);
    } catch (const ErroQuelmar& e) {
        DefineErro(e.numero, e.descricao, e.origem);
        TrataErro(p_.nome + QStringLiteral(", MontaGraf"));
        ok = false;
    } catch (const std::exception& e) {
        DefineErro(-1, QString::fromLocal8Bit(e.what()), QString());
        TrataErro(p_.nome + QStringLiteral(", MontaGraf"));
        ok = false;
    }
    // One element more than there are charts, so that it can be indexed by chart number; element 0
    // is not used.
    std::vector<bool> feitos(size_t(p_.nGraficos) + 1, false);
    // A cancelled build shows what it read, marked cancelled; of its charts only the one on
    // view is painted now, the others when they come forward (GrafSize), so a cancel
    // returns at once.
    if (ok) {
        for (const auto& g : r.graficos) {
            const int i = indiceDe(g);
            // A result that belongs to none of this screen's charts is skipped.
            if (i < 1 || i > p_.nGraficos)
                continue;
            feitos[size_t(i)] = true;
            // After a cancel each result is showable and tagged "CL". Otherwise it keeps its own
            // tag, and one tagged "SD" is showable only on screens with abaSemDados.
            if (r.cancelado)
                desenhaGrafico(i, &g, QStringLiteral("CL"), true, i == atual_);
            else
                desenhaGrafico(i, &g, g.tag,
                               g.tag != QLatin1String("CL") && (p_.abaSemDados || g.tag != QLatin1String("SD")));
        }
    }
    // What the build did not reach shows as cancelled.
    // Charts off view are drawn when they come forward (GrafSize), so a cancel returns at once.
    for (int i : indices)
        if (!feitos[size_t(i)])
            desenhaGrafico(i, nullptr, QStringLiteral("CL"), ok, i == atual_);
    if (ok && (r.fatorForaDaFaixa || r.valoresNulos))
        Dialogos::atual().pergunta(TextoRes(20202), Dialogos::SoOk, Dialogos::Exclamacao, TextoRes(330));
    // The window stays up only when ckTodos is checked, the filters have changed and nothing was
    // cancelled, to avoid flicker between builds in a row. The commands that start builds hide it
    // when they end.
    if (modGeral::vgCancelar || !ckTodos->isChecked() || !filtrosMudaram_)
        progresso_->hide();
    QApplication::restoreOverrideCursor();
    TrazGraficoParaFrente(this);
    vGraf = graficos_[size_t(atual_ - 1)].get();
    pPict = quadros_[size_t(atual_ - 1)];
    return ok;
}

// Puts one result on chart i. Given data, the chart is filled even if it is not painted yet.
// Without data it is either emptied and painted, or, when pinta is false, only marked pending with
// its tag and period, and GrafSize calls here again later.
void TelaGrafico::desenhaGrafico(int i, const dadosGraf::GraficoMontado* g, const QString& tag, bool mostravel,
                                 bool pinta)
{
    SysGraf& sg = *graficos_[size_t(i - 1)];
    QuadroGrafico* q = quadros_[size_t(i - 1)];
    // A chart with what was read is filled now and painted when it comes forward; one
    // without is cleared then.
    pendente_[size_t(i - 1)] = !pinta && !g;
    if (!pinta && !g) {
        sg.Tag = tag;
        inicios_[size_t(i - 1)] = inicioConsulta_;
        fins_[size_t(i - 1)] = fimConsulta_;
        q->Tag = mostravel ? QStringLiteral("1") : QStringLiteral("0");
        return;
    }
    q->setGeometry(area_->rect());
    q->Tag = QStringLiteral("0");
    sg.Colorido = ckCor->isChecked();
    sg.Limpar();
    if (g) {
        PreencheGrafico(*g, sg);
        inicios_[size_t(i - 1)] = g->grade.inicio;
        fins_[size_t(i - 1)] = g->grade.fim;
    } else {
        sg.setqPontos(1);
        inicios_[size_t(i - 1)] = inicioConsulta_;
        fins_[size_t(i - 1)] = fimConsulta_;
    }
    // Applied after PreencheGrafico, so that the zoomed limits are the ones that stand.
    if (zoomY_) {
        sg.YMin = zoomYMin_;
        sg.YMax = zoomYMax_;
    }
    // Set before painting, because GDesenha reads the tag to decide whether to write the message
    // across the chart.
    sg.Tag = tag;
    if (pinta)
        sg.Pintar(true);
    q->Tag = mostravel ? QStringLiteral("1") : QStringLiteral("0");
}

// The program's selection is the equipment of whichever window chose one last: before this
// screen reads the equipment's settings (a build, a zoom, its settings dialog) they are its
// own equipment's again, as when the screen was chosen.
void TelaGrafico::retomaEquipamento()
{
    const EquipamentoEscolhido programa = EquipamentoDoPrograma();
    // Code, model and series must all match; otherwise another window has changed the program's
    // equipment and this one's settings are loaded again.
    if (codEquip_ == 0 || (programa.codigo == codEquip_ && programa.ref == modelo_ && programa.serie == serie_))
        return;
    DefineEquipamentoDoPrograma(equipamento());
    trifasico_ = CarregaEquipamento(equipamento());
    AtualizaDescTabs();
}

// The common path of execute, zoom and zoom back. It takes back the equipment, brings the pictures
// to the area's size, then queries and builds.
void TelaGrafico::AtualizaGrafico(const std::vector<int>& indices, bool bZoom)
{
    retomaEquipamento();
    for (int i : indices)
        GrafSize(i);
    AtQuery(indices, bZoom);
    AtualizaBotoesGrafico();
    // The blank page is left on view. The caller puts back atual_, shows its page if the picture's
    // Tag is "1", and calls AtualizaBotoesGrafico again, since copying depends on the page shown.
    area_->setCurrentIndex(0);
}

// Zooming back needs a saved state of the current chart; copying needs that chart to be the page
// on view.
void TelaGrafico::AtualizaBotoesGrafico()
{
    botVoltarZ->setEnabled(!pilhas_[size_t(atual_ - 1)].vazia());
    botCopiar->setEnabled(area_->currentIndex() == atual_);
}

void TelaGrafico::GrafSize(int n)
{
    QuadroGrafico* q = quadros_[size_t(n - 1)];
    // The chart was left pending by desenhaGrafico: it is cleared and painted now, with the tag
    // and the showable mark it was given then.
    if (pendente_[size_t(n - 1)]) {
        desenhaGrafico(n, nullptr, graficos_[size_t(n - 1)]->Tag, q->Tag == QLatin1String("1"));
        return;
    }
    // A picture not on view is not laid out by the stack: it takes the area's size here.
    q->setGeometry(area_->rect());
    if (q->Tag == QLatin1String("1")) {
        vGraf = graficos_[size_t(n - 1)].get();
        vGraf->GXIntervalo = 0;
        vGraf->Pintar(true);
    }
}

void TelaGrafico::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // A resize can arrive before any chart exists, and a minimized window has no useful size to
    // paint for.
    if (!isMinimized() && !graficos_.empty())
        GrafSize(atual_);
}

// Builds the charts that pulaGrafico does not skip. Any vertical zoom is dropped first, so the new
// charts get their own limits.
void TelaGrafico::botExecutar_Click()
{
    if (!podeExecutar())
        return;
    modGeral::vgCancelar = false;
    zoomY_ = false;
    const int lembrado = atual_;
    std::vector<int> indices;
    int primeiroComTitulo = 0;
    for (int i = 1; i <= p_.nGraficos; ++i) {
        if (pulaGrafico(i))
            continue;
        indices.push_back(i);
        // The first chart whose tab has a caption is noted as a fallback; without tabs the first
        // one not skipped counts.
        if (!primeiroComTitulo && (!TabStrip1 || !TabStrip1->tabText(i - 1).isEmpty()))
            primeiroComTitulo = i;
    }
    AtualizaGrafico(indices, false);
    atual_ = lembrado;
    // If the filters changed and the tab on view has lost its caption, the view moves to that
    // fallback. After a refused period the changed mark stays, so the next run makes this check.
    if (!periodoRecusado_ && filtrosMudaram_) {
        filtrosMudaram_ = false;
        if (TabStrip1 && primeiroComTitulo && TabStrip1->tabText(atual_ - 1).isEmpty()) {
            atual_ = primeiroComTitulo;
            QSignalBlocker b(TabStrip1);
            TabStrip1->setCurrentIndex(atual_ - 1);
        }
    }
    periodoRecusado_ = false;
    vGraf = graficos_[size_t(atual_ - 1)].get();
    pPict = quadros_[size_t(atual_ - 1)];
    if (pPict->Tag == QLatin1String("1"))
        area_->setCurrentIndex(atual_);
    if (progresso_)
        progresso_->hide();
    AtualizaBotoesGrafico();
}

void TelaGrafico::TabStrip1_Click(int indice)
{
    const int i = indice + 1;
    // A click beside the tabs arrives as -1, which becomes 0 here and is ignored, like a click on
    // the tab already on view.
    if (i < 1 || i > p_.nGraficos || i == atual_)
        return;
    if (quadros_[size_t(i - 1)]->Tag != QLatin1String("1")) {
        // The tab bar may select the clicked tab only after this signal, so the former tab is put
        // back from the event loop, when that has happened.
        QMetaObject::invokeMethod(this, [this] {
            QSignalBlocker b(TabStrip1);
            TabStrip1->setCurrentIndex(atual_ - 1);
        }, Qt::QueuedConnection);
        return;
    }
    atual_ = i;
    {
        QSignalBlocker b(TabStrip1);
        TabStrip1->setCurrentIndex(i - 1);
    }
    area_->setCurrentIndex(i);
    pPict = quadros_[size_t(i - 1)];
    AtualizaBotoesGrafico();
    // Charts may be zoomed separately, so the fields show the period of the chart that comes
    // forward.
    mostraPeriodo(inicios_[size_t(i - 1)], fins_[size_t(i - 1)]);
    GrafSize(i);
}

// Zooms to the rectangle drawn on the current chart, or does the same on all showable charts when
// ckTodos is checked. Each target saves its state, takes the new period and is built again alone.
void TelaGrafico::AplicaZoom(const QPointF& de, const QPointF& ate)
{
    modGeral::vgCancelar = false;
    const int lembrado = atual_;
    const qint32 xa = qint32(std::lround(de.x())), xb = qint32(std::lround(ate.x()));
    const double ya = std::nearbyint(de.y()), yb = std::nearbyint(ate.y());
    SysGraf& cur = *graficos_[size_t(atual_ - 1)];
    qint32 p1 = xa, p2 = xb;
    double y1 = ya, y2 = yb;
    // GeraSelecao changes its arguments in place: mouse positions go in, and point numbers and
    // scale values come out. That is why the positions are kept apart in xa to yb.
    cur.GeraSelecao(p1, p2, y1, y2);
    if (!SelecaoZoomValida(p1, p2, y1, y2))
        return;
    QDateTime novoIni, novoFim;
    // Taken from the current chart before the loop, because each build rewrites inicios_ and
    // fins_. All the targets get this same period.
    PeriodoZoom(inicios_[size_t(atual_ - 1)], fins_[size_t(atual_ - 1)], cur.qPontos(), p1, p2, novoIni, novoFim);
    std::vector<int> alvos;
    if (ckTodos->isChecked())
        for (int i = 1; i <= p_.nGraficos; ++i)
            alvos.push_back(i);
    else
        alvos.push_back(atual_);
    for (int i : alvos) {
        if (pulaGrafico(i))
            continue;
        SysGraf& g = *graficos_[size_t(i - 1)];
        if (g.Tag == QLatin1String("CL") || g.Tag == QLatin1String("SD") || quadros_[size_t(i - 1)]->Tag != QLatin1String("1"))
            continue;
        // The same mouse positions are converted again for each chart, whose vertical scale may
        // differ.
        qint32 q1 = xa, q2 = xb;
        double v1 = ya, v2 = yb;
        g.GeraSelecao(q1, q2, v1, v2);
        if (!SelecaoZoomValida(q1, q2, v1, v2))
            break;
        zoomY_ = true;
        // GeraSelecao gives heights in thousandths of the scale: 12500 becomes a lower limit of
        // 12.5.
        zoomYMin_ = v1 / 1000;
        zoomYMax_ = v2 / 1000;
        // The build paints and enables buttons for the chart in atual_, so each target becomes the
        // current one for its turn; lembrado restores the user's chart afterwards.
        atual_ = i;
        // Saved before the build, which overwrites the chart's period and limits; VoltaZoom takes
        // exactly this state back.
        pilhas_[size_t(i - 1)].empilha({inicios_[size_t(i - 1)], fins_[size_t(i - 1)], g.YMin, g.YMax});
        // AtQuery reads the period from the fields, so the new one has to be written there first.
        mostraPeriodo(novoIni, novoFim);
        AtualizaGrafico({i}, true);
        if (modGeral::vgCancelar)
            break;
    }
    if (progresso_)
        progresso_->hide();
    atual_ = lembrado;
    vGraf = graficos_[size_t(atual_ - 1)].get();
    pPict = quadros_[size_t(atual_ - 1)];
    mostraPeriodo(inicios_[size_t(atual_ - 1)], fins_[size_t(atual_ - 1)]);
    if (pPict->Tag == QLatin1String("1"))
        area_->setCurrentIndex(atual_);
    AtualizaBotoesGrafico();
}

// Goes one zoom step back on the current chart. The depth is taken before the state is removed: at
// 3, two states remain and the chart is still zoomed, so bZoom is true; at 1 it returns to the
// full period and bZoom is false.
void TelaGrafico::VoltaZoom()
{
    PilhaZoom& p = pilhas_[size_t(atual_ - 1)];
    if (p.vazia())
        return;
    const int k = p.tamanho();
    const EstadoZoom e = p.desempilha();
    mostraPeriodo(e.inicio, e.fim);
    zoomYMin_ = e.yMin;
    zoomYMax_ = e.yMax;
    // The saved limits are applied as a vertical zoom even at the last step, so the chart regains
    // the scale it had before.
    zoomY_ = true;
    AtualizaGrafico({atual_}, k > 1);
}

void TelaGrafico::botVoltarZ_Click()
{
    modGeral::vgCancelar = false;
    const int lembrado = atual_;
    if (ckTodos->isChecked()) {
        for (int i = 1; i <= p_.nGraficos && !modGeral::vgCancelar; ++i) {
            // VoltaZoom works on atual_, so it is moved along the charts. Those without a saved
            // state are left as they are, and a cancel ends the loop.
            atual_ = i;
            VoltaZoom();
        }
        atual_ = lembrado;
        vGraf = graficos_[size_t(atual_ - 1)].get();
    } else {
        VoltaZoom();
    }
    pPict = quadros_[size_t(atual_ - 1)];
    mostraPeriodo(inicios_[size_t(atual_ - 1)], fins_[size_t(atual_ - 1)]);
    if (pPict->Tag == QLatin1String("1"))
        area_->setCurrentIndex(atual_);
    if (progresso_)
        progresso_->hide();
    setEnabled(true);
    if (JanelaPrincipal* p = JanelaPrincipal::atual())
        p->habilitaPrincipal(true);
    AtualizaBotoesGrafico();
    TrazGraficoParaFrente(this);
}

void TelaGrafico::botCopiar_Click()
{
    if (pPict)
        pPict->copia();
}

bool TelaGrafico::SalvaFigura(const QString& arquivo)
{
    return pPict && pPict->salva(arquivo);
}

void TelaGrafico::ImprimeGrafico()
{
    if (vGraf)
        vGraf->Imprimir();
}

void TelaGrafico::botConfig_Click()
{
    // The dialog works with the program-wide settings, which must be this equipment's before it is
    // created.
    retomaEquipamento();
    frmCnfRel d(equipamento(), this);
    configuraDialogo(d.opcoes);
    ajustaDialogo(d);
    d.exec();
    // Read again however the dialog was closed; its result is not looked at, and the filters count
    // as changed either way.
    selecaoEmUso_ = modEquipamento::vgVSel;
    if (p_.descricoesAposAjustes)
        AtualizaDescTabs();
    filtrosMudaram_ = true;
}

// Paints everything around the curves, in twips from the top left corner: date, time and company
// on the left, the title on the right, the legend and rule at the bottom. Positions taken from W
// and H keep their distance to the right and bottom edges at any size.
void TelaGrafico::GDesenha(QPainter& p, const QSizeF& t, int indice)
{
    const double W = t.width(), H = t.height();
    const QDateTime agora = QDateTime::currentDateTime();
    p.setPen(Qt::black);
    p.setFont(fonteTwips(9, true));
    // Date and time as the program's language writes them, whatever the machine's settings.
    const QLocale lingua = modGeral::vgLingua == 30000 ? QLocale(QLocale::Spanish, QLocale::Spain)
                                                       : QLocale(QLocale::Portuguese, QLocale::Brazil);
    textoEm(p, 150, 10, lingua.toString(agora.date(), QLocale::ShortFormat));
    textoEm(p, 150, 350, lingua.toString(agora.time(), QLocale::ShortFormat));
    p.setFont(fonteTwips(12, true));
    textoEm(p, 150, H - 300, modGeral::vgEmpresa);
    if (legendaPonta()) {
        p.setPen(QPen(corBgr(0x808080), 15, Qt::DashDotDotLine));
        // Two line samples, each 480 long, with its caption starting 50 to the right of it.
        p.drawLine(QPointF(W - 3400, H - 180), QPointF(W - 2920, H - 180));
        p.setPen(QPen(corBgr(2), 15, Qt::DotLine));
        p.drawLine(QPointF(W - 2110, H - 180), QPointF(W - 1630, H - 180));
        p.setPen(corBgr(0x808080));
        p.setFont(fonteTwips(10, true));
        textoEm(p, W - 2870, H - 300, TextoRes(262));
        textoEm(p, W - 1570, H - 300, TextoRes(263));
    }
    p.setPen(Qt::black);
    p.setFont(fonteTwips(16, true));
    const QString titulo = tituloGrafico(indice);
    // Right-aligned by subtracting the text's own width: with W 9000 and a title 3000 wide, it
    // starts at 5850.
    textoEm(p, W - QFontMetricsF(p.font()).horizontalAdvance(titulo) - 150, 200, titulo);
    if (portatil_ && !cabecalhoColeta_.isEmpty()) {
        p.setFont(fonteTwips(8));
        p.setPen(corBgr(0x80));
        textoEm(p, 1150, 352, cabecalhoColeta_);
    }
    p.setPen(QPen(Qt::black, 30));
    p.drawLine(QPointF(150, H - 350), QPointF(W - 150, H - 350));
    // Sets the font that desenhaExtras starts with; pen and font may be changed there, so the
    // message below sets its own.
    p.setFont(fonteTwips(11, false));
    desenhaExtras(p, t, indice);
    const QString tag = graficos_.size() >= size_t(indice) ? graficos_[size_t(indice - 1)]->Tag : QString();
    if (tag == QLatin1String("SD") || tag == QLatin1String("CL")) {
        p.setFont(fonteTwips(18, true));
        p.setPen(QApplication::palette().color(QPalette::Disabled, QPalette::Text));
        // The text depends on the tag, and is centred across the picture with its top a little
        // above the middle: for H 4400 it lies at 2000.
        const QString s = TextoRes(tag == QLatin1String("SD") ? 3540 : 3545);
        textoEm(p, W / 2 - QFontMetricsF(p.font()).horizontalAdvance(s) / 2, H / 2.2, s);
    }
}

void TelaGrafico::closeEvent(QCloseEvent* e)
{
    // The selection is written first, while the screen still holds it; the window deletes itself
    // once it is closed.
    GravaSelecao();
    FechaForm(*this);
    QWidget::closeEvent(e);
}
