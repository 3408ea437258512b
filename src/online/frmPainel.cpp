/*
 * Shows a grid of device tiles that a repeating timer keeps up to date, with a settings page
 * behind it. The base class owns the window, the timer and the tiles, while CicloPainel decides
 * what happens at each tick and calls back through monta, ativa, falha and exibe, which find a
 * tile by its list position. A derived constructor has to call montaJanela before the window is
 * used; the first show then loads the installations and starts the cycle. The settings live in
 * leitor_, edited by the settings page and read again when tiles are drawn. The flags emTick_ and
 * encerrado_ decide when a close takes effect.
 */
#include "frmPainel.h"

#include "Banco.h"
#include "Dialogos.h"
#include "RegistroJanelas.h"
#include "Relogio.h"
#include "Sistema.h"
#include "Textos.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStatusBar>

#include "PainelStatus.h"
#include <QTabWidget>
#include <QVBoxLayout>

namespace OnLine {

namespace {
// Design sizes in pixels (15 twips to a pixel).
constexpr int kLarguraTile = 313;
// The steps are tile size plus gap: 313 + 11 = 324 across, 153 + 7 = 160 down for consumption
// tiles and 187 + 4 = 191 down for digital ones.
constexpr int kAlturaConsumo = 153, kAlturaDigital = 187;
constexpr int kPassoX = 324, kPassoYConsumo = 160, kPassoYDigital = 191;
constexpr int kMargem = 6;
}  // namespace

// An invalid db falls back to the shared connection. The cycle is built from porta_, *leitor_ and
// *this, so those members are declared before ciclo_ and outlive it on destruction. No widget is
// created here, because the settings page comes from pure virtual methods that cannot be called
// yet.
frmPainel::frmPainel(std::shared_ptr<ContextoLink> link, QWidget* pai, QSqlDatabase db, std::unique_ptr<LeitorPainel> leitor, int titulo)
    : QDialog(pai), db_(db.isValid() ? db : modData::vgConexao()), porta_(std::move(link), this), leitor_(std::move(leitor)),
      titulo_(titulo)
{
    setModal(true);
    setWindowTitle(TextoRes(titulo));
    setWindowFlags(windowFlags() & ~Qt::WindowMinimizeButtonHint);
    ciclo_ = std::make_unique<CicloPainel>(porta_, porta_, Relogio::atual(), Dialogos::atual(), *leitor_, *this, db_,
                                           [this](const QString& s) { porta_.registraLog(s); });
    // Single shot, so the wait for the next tick starts only after the previous tick has returned
    // its interval, and slow ticks never pile up.
    tmComm_.setSingleShot(true);
    connect(&tmComm_, &QTimer::timeout, this, [this] { tickAgora(); });
}

// Covers a window destroyed without being closed; after a normal close encerra returns at once.
frmPainel::~frmPainel() { encerra(); }

// Calls criaConfiguracao and MostraConfiguracao, so it must run from the derived constructor, when
// those overrides exist and the reader already holds the settings they show.
void frmPainel::montaJanela()
{
    auto* geral = new QVBoxLayout(this);
    auto* topo = new QHBoxLayout;
    auto* label1 = new QLabel(TextoRes(316), this);
    label1->setObjectName(QStringLiteral("Label1"));
    cbInstalacao_ = new QComboBox(this);
    cbInstalacao_->setObjectName(QStringLiteral("cbInstalacao"));
    cbInstalacao_->setMinimumWidth(240);
    lbInfo_ = new QLabel(this);
    lbInfo_->setObjectName(QStringLiteral("lbInfo"));
    lbInfo_->setWordWrap(true);
    botCnf_ = new QPushButton(TextoRes(322), this);
    botCnf_->setObjectName(QStringLiteral("botCnf"));
    topo->addWidget(label1);
    topo->addWidget(cbInstalacao_);
    topo->addWidget(lbInfo_, 1);
    topo->addWidget(botCnf_);
    geral->addLayout(topo);

    paginas_ = new QStackedWidget(this);
    picPainel_ = new QScrollArea(paginas_);
    picPainel_->setObjectName(QStringLiteral("picPainel"));
    picPainel_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    picPainel_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // monta sizes picInner_ itself; a resizable scroll area would stretch it to the viewport
    // instead of letting it scroll sideways.
    picPainel_->setWidgetResizable(false);
    picInner_ = new QWidget;
    picInner_->setObjectName(QStringLiteral("picInner"));
    picInner_->setAutoFillBackground(true);
    QPalette pal = picInner_->palette();
    pal.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    picInner_->setPalette(pal);
    picInner_->resize(5000 / 15, 400);
    picPainel_->setWidget(picInner_);
    // The order of insertion matters: the tiles are page 0 and the settings page 1, the indexes
    // ExibeConfiguracao uses.
    paginas_->addWidget(picPainel_);
    QWidget* cnf = criaConfiguracao();
    cnf->setObjectName(QStringLiteral("picCnf"));
    auto* lblTitCnf = new QLabel(TextoRes(384), cnf);
    lblTitCnf->setObjectName(QStringLiteral("lblTitCnf"));
    auto* botoes = new QHBoxLayout;
    botGravar_ = new QPushButton(TextoRes(383), cnf);
    botGravar_->setObjectName(QStringLiteral("botGravar"));
    botCancelar_ = new QPushButton(TextoRes(41), cnf);
    botCancelar_->setObjectName(QStringLiteral("botCancelar"));
    botoes->addStretch(1);
    botoes->addWidget(botGravar_);
    botoes->addWidget(botCancelar_);
    auto* pagCnf = new QWidget(paginas_);
    auto* lc = new QVBoxLayout(pagCnf);
    lc->addWidget(lblTitCnf);
    lc->addWidget(cnf, 1);
    lc->addLayout(botoes);
    paginas_->addWidget(pagCnf);
    geral->addWidget(paginas_, 1);

    auto* sBar = new QStatusBar(this);
    sBar->setObjectName(QStringLiteral("sBar"));
    sBar->setSizeGripEnabled(false);
    for (const PainelLink p : {PainelLink::Stat, PainelLink::Prot, PainelLink::Dhc}) {
        // the fixed captions before the communication status and the protocol
        const int legenda = p == PainelLink::Stat ? 20958 : p == PainelLink::Prot ? 20959 : 0;
        // Dhc has no caption, so its 0 skips the label.
        if (legenda) {
            auto* l = new QLabel(TextoRes(legenda), sBar);
            l->setObjectName(p == PainelLink::Stat ? QStringLiteral("lbStat") : QStringLiteral("lbProt"));
            sBar->addWidget(l);
        }
        // The status panel never widens the window, whatever its message.
        QLabel* l = p == PainelLink::Stat ? new PainelStatus(sBar) : new QLabel(sBar);
        l->setObjectName(NomePainel(p));
        sBar->addWidget(l, p == PainelLink::Stat ? 2 : 1);
        // DefinePainel and Painel find the labels through this map.
        paineis_.insert(p, l);
    }
    geral->addWidget(sBar);
    paineis_.value(PainelLink::Stat)->setText(TextoRes(9917));
    defineTamanhoMinimo();
    resize(11910 / 15, 8670 / 15);

    // activated fires only when the user picks an item, so filling or clearing the list in
    // CarregaInstalacoes selects nothing. The installation code travels as the item's data. Where
    // the choice also closes the settings page, the interval armed here is replaced by the one
    // escondeConfiguracao returns.
    connect(cbInstalacao_, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        arma(ciclo_->selecionaInstalacao(cbInstalacao_->itemData(i).toInt()));
        if (escolhaFechaConfiguracao())
            ExibeConfiguracao(false);
    });
    connect(botCnf_, &QPushButton::clicked, this, [this] { ExibeConfiguracao(true); });
    // Refills the boxes from the stored settings before hiding them, so abandoned edits do not
    // reappear the next time the page opens.
    connect(botCancelar_, &QPushButton::clicked, this, [this] {
        MostraConfiguracao();
        ExibeConfiguracao(false);
    });
    // A refused save leaves the page open with the typed values still in place.
    connect(botGravar_, &QPushButton::clicked, this, [this] {
        if (GravaConfiguracao())
            ExibeConfiguracao(false);
    });
    // Enter in a box moves on to the next one and presses no button by itself.
    DialogoSemBotaoPadrao(this);
    EnterNasCaixas(this);
    MostraConfiguracao();
    // primeiraVez_ is still true, so this only selects the tile page and does not touch the cycle;
    // showEvent starts it later.
    ExibeConfiguracao(false);
    arma(0);
    lbInfo_->setText(TextoRes(302));
}

// Opening the page stops the timer and does not arm it again; hiding the page restarts it with the
// interval the cycle returns. Before the first show there is no cycle to resume, so only the page
// changes.
void frmPainel::ExibeConfiguracao(bool mostrar)
{
    tmComm_.stop();
    paginas_->setCurrentIndex(mostrar ? 1 : 0);
    if (mostrar)
        ciclo_->mostraConfiguracao();
    else if (!primeiraVez_)
        arma(ciclo_->escondeConfiguracao());
}

// Never narrower than the panel's width nor shorter than 9025 twips, as far as the screen
// can hold the window.
void frmPainel::defineTamanhoMinimo()
{
    // Adding 14 before dividing by 15 rounds up to whole pixels: 10000 twips give 10014 / 15 =
    // 667, and 9025 give 9039 / 15 = 602.
    QSize minimo((larguraMinima() + 14) / 15, (9025 + 14) / 15);
    if (const QScreen* tela = screen()) {
        // The screen has to hold the frame as well as the contents, so the frame's size is taken
        // off the available area. Before the window is shown the frame is not yet known, which is
        // why showEvent calls this again.
        const QSize moldura = frameGeometry().size() - geometry().size();
        minimo = minimo.boundedTo(tela->availableGeometry().size() - moldura);
    }
    setMinimumSize(minimo);
}

// The OnLine:: prefix reaches the free function, which this method's own name would otherwise
// hide. The list is cleared first so that a repeated call adds no duplicates.
void frmPainel::CarregaInstalacoes()
{
    cbInstalacao_->clear();
    for (const auto& [codigo, desc] : OnLine::CarregaInstalacoes(db_))
        cbInstalacao_->addItem(desc, codigo);
    // Adding the first item to an empty combo selects it; -1 leaves no installation chosen.
    cbInstalacao_->setCurrentIndex(-1);
}

void frmPainel::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // the screen it opened on, its frame now known
    defineTamanhoMinimo();
    // Later shows, such as after hiding, only refresh the minimum size; centring, loading and
    // starting the cycle happen once.
    if (!primeiraVez_)
        return;
    // it opens in the middle of the screen, wherever the main window stands, its title bar
    // in sight
    if (const QScreen* tela = screen(); tela && !isMaximized()) {
        const QRect area = tela->availableGeometry();
        QRect r = frameGeometry();
        r.moveCenter(area.center());
        // A window larger than the area would get a negative offset when centred: 760 pixels on a
        // 700 pixel screen gives a top near -30. The maximum brings it back to the edge of the
        // area.
        move(std::max(r.left(), area.left()), std::max(r.top(), area.top()));
    }
    // the hourglass while the installations are read
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CarregaInstalacoes();
    QApplication::restoreOverrideCursor();
    // Cleared before the cycle starts, so that from now on hiding the settings page resumes the
    // cycle.
    primeiraVez_ = false;
    arma(ciclo_->ativa());
}

// Zero or a negative interval stops the timer; a positive one restarts it, replacing any wait in
// progress.
void frmPainel::arma(int ms)
{
    if (ms > 0)
        tmComm_.start(ms);
    else
        tmComm_.stop();
}

// Runs one step of the cycle and arms the timer with the interval it returns. A negative interval
// means the cycle wants the window closed.
bool frmPainel::tickAgora()
{
    // If events are processed during a tick, this can be entered again. The nested call does
    // nothing and reports true, since the window is still open; once closed it reports false.
    if (encerrado_ || emTick_)
        return !encerrado_;
    tmComm_.stop();
    // closeEvent reads this flag to avoid closing the port underneath a running tick.
    emTick_ = true;
    const int proximo = ciclo_->tick();
    emTick_ = false;
    if (proximo < 0) {
        // Ends first, then calls QDialog::reject directly, since the override would go through
        // close() and ask the cycle again.
        encerra();
        QDialog::reject();
        return false;
    }
    arma(proximo);
    return true;
}

// Its body runs once. The flag is set before the port is closed, so a nested or later call returns
// immediately.
void frmPainel::encerra()
{
    if (encerrado_)
        return;
    encerrado_ = true;
    tmComm_.stop();
    porta_.fecha();
    porta_.defineParar(false);
}

// Closes at once only if the cycle agrees and no tick is running. Otherwise the event is ignored
// and the window closes later, when a tick returns a negative interval.
void frmPainel::closeEvent(QCloseEvent* e)
{
    if (encerrado_) {
        QDialog::closeEvent(e);
        return;
    }
    QFont f = lbInfo_->font();
    f.setBold(true);
    lbInfo_->setFont(f);
    const bool aceita = ciclo_->pedeFechar(false);
    if (aceita && !emTick_) {
        encerra();
        QDialog::closeEvent(e);
        return;
    }
    // A tick is running or due: it ends and the next one closes the window.
    e->ignore();
    // A running tick arms the timer itself when it returns, so the timer is started here only when
    // idle; without it a stopped cycle would never reach the tick that closes the window.
    if (!emTick_)
        arma(CicloPainel::kIntervaloMs);
}

// Esc and the window's close button both come here: QDialog's own close handling calls
// reject() again once the close was accepted, and then the dialog really ends.
void frmPainel::reject()
{
    if (encerrado_)
        QDialog::reject();
    else
        close();
}

void frmPainel::DefinePainel(PainelLink painel, const QString& texto)
{
    // value() gives a null pointer for a panel with no label, so text sent before montaJanela is
    // dropped.
    if (QLabel* l = paineis_.value(painel))
        l->setText(texto);
}

QString frmPainel::Painel(PainelLink painel) const
{
    QLabel* l = paineis_.value(painel);
    return l ? l->text() : QString();
}

// Positions follow the list given to the last monta; a position outside it gives null, so late
// results for a shorter list are ignored.
QWidget* frmPainel::tile(int indice) const
{
    return indice >= 0 && indice < int(porIndice_.size()) ? porIndice_[std::size_t(indice)] : nullptr;
}

// The cast gives null for the other tile kind as well as for a missing tile, which lets callers
// try one kind and then the other.
ucPainelConsumo* frmPainel::painelConsumo(int indice) const { return dynamic_cast<ucPainelConsumo*>(tile(indice)); }
ucPainelDigital* frmPainel::painelDigital(int indice) const { return dynamic_cast<ucPainelDigital*>(tile(indice)); }

// Lays out the tiles for a new device list, filling each column from top to bottom. Tiles are
// pooled by kind: all are hidden, then taken from the front of each pool and reset, and a new one
// is created only when the pool runs out.
void frmPainel::monta(const std::vector<EquipPainel>& equips)
{
    // LimpaPaineis: tiles loaded earlier stay and are reused.
    for (auto* t : pnEquip_)
        t->hide();
    for (auto* t : pnEquipD_)
        t->hide();
    // Holds only borrowed pointers; the tiles themselves belong to picInner_.
    porIndice_.clear();
    const bool consumo = leitor_->tipo() == TipoPainel::Consumo;
    const int altura = consumo ? kAlturaConsumo : kAlturaDigital;
    const int passoY = consumo ? kPassoYConsumo : kPassoYDigital;
    // At least one row, since with zero the column would never break after the first tile.
    const int porColuna = std::max(1, linhas());
    std::size_t usadosC = 0, usadosD = 0;
    int coluna = 0, linha = 0;
    for (const EquipPainel& e : equips) {
        QWidget* w = nullptr;
        // km4800 devices use a digital tile even on the consumption panel. Height and row step
        // follow the panel, not the tile, so there such a tile is also 153 pixels high and keeps
        // the grid aligned.
        if (consumo && !e.km4800()) {
            if (usadosC == pnEquip_.size())
                pnEquip_.push_back(new ucPainelConsumo(picInner_, fabrica_));
            ucPainelConsumo* t = pnEquip_[usadosC++];
            t->SetInactive();
            t->SetDescription(e.ref, e.serie, e.localizacao);
            t->setIdEquip(e.codigo);
            t->SetAlarmOff();
            t->ChangeView(false);
            w = t;
        } else {
            if (usadosD == pnEquipD_.size())
                pnEquipD_.push_back(new ucPainelDigital(picInner_, fabrica_));
            ucPainelDigital* t = pnEquipD_[usadosD++];
            t->SetInactive();
            t->SetDescription(e.ref, e.serie, e.localizacao);
            t->setIdEquip(e.codigo);
            for (int n = 1; n <= 4; ++n)
                t->SetAlarmOff(n);
            t->ChangeView(false);
            // a tile left by an earlier layout loses its alarms, but none shows active
            // before its device is read
            t->SetInactive();
            preparaDigital(t, e);
            w = t;
        }
        // The break is made before placing a tile, not after, so a column that is exactly full
        // does not open an empty one: with three rows, three devices leave coluna at 0.
        if (linha == porColuna) {
            linha = 0;
            ++coluna;
        }
        // With three rows of consumption tiles, the fifth device lands in column 1, row 1, at x =
        // 6 + 324 = 330 and y = 6 + 160 = 166.
        w->setGeometry(kMargem + coluna * kPassoX, kMargem + linha * passoY, kLarguraTile, altura);
        w->show();
        ++linha;
        porIndice_.push_back(w);
    }
    const int colunas = equips.empty() ? 1 : coluna + 1;
    // Five consumption devices in three rows need two columns: 6 + 2 * 324 = 654 wide and 6 + 3 *
    // 160 = 486 high. A single column gives 330, which is raised to the minimum of 333.
    picInner_->resize(std::max(kMargem + colunas * kPassoX, 5000 / 15), kMargem + porColuna * passoY);
    setWindowTitle(TextoRes(titulo_));
}

void frmPainel::ativa(int indice)
{
    if (auto* t = painelConsumo(indice))
        t->SetActive();
    else if (auto* d = painelDigital(indice))
        d->SetActive();
}

void frmPainel::falha(int indice)
{
    if (auto* t = painelConsumo(indice)) {
        t->SetFail();
    } else if (auto* d = painelDigital(indice)) {
        d->SetFail();
        // Disables inputs 2 to 4 only. The next successful reading enables them again in
        // exibeDigital, according to each channel's habilitado.
        for (int n = 2; n <= 4; ++n)
            d->SetPortaEnabled(n, false);
    }
}

void frmPainel::exibe(int indice, const ExibicaoEquip& ex)
{
    if (auto* t = painelConsumo(indice)) {
        const CanalExibido& c = ex.canais[0];
        t->setConsumo(c.valor);
        t->setDiaConsumo(c.dia);
        if (c.alarme) {
            // The view is not switched back when the alarm clears; it stays until monta resets it
            // to false.
            t->ChangeView(true);
            t->SetAlarmOn();
        } else {
            t->SetAlarmOff();
        }
    } else if (auto* d = painelDigital(indice)) {
        exibeDigital(d, ex);
    }
}

void frmPainel::info(const QString& texto)
{
    lbInfo_->setText(texto);
    // Paints immediately instead of waiting for the event loop, so the message is visible even
    // while a tick keeps the thread busy.
    lbInfo_->repaint();
}

void frmPainel::painel(PainelLink qual, const QString& texto) { DefinePainel(qual, texto); }

void frmPainel::traz(int indice)
{
    raise();
    activateWindow();
    if (QWidget* w = tile(indice))
        picPainel_->ensureWidgetVisible(w);
}

// ---------------------------------------------------------------------------------------
// Consumption panel

frmPainelConsumo::frmPainelConsumo(std::shared_ptr<ContextoLink> link, QWidget* pai, QSqlDatabase db)
    : frmPainel(std::move(link), pai, db, std::make_unique<LeitorConsumo>(modGeral::vgPnAlarmeKwh), 6808)
{
    setObjectName(QStringLiteral("frmPainelConsumo"));
    montaJanela();
}

QWidget* frmPainelConsumo::criaConfiguracao()
{
    auto* w = new QWidget;
    auto* quadro = new QGroupBox(TextoRes(21617), w);
    auto* f = new QFormLayout(quadro);
    edAlarme_ = new QLineEdit(quadro);
    edAlarme_->setObjectName(QStringLiteral("EdBox0"));
    edAlarme_->setMaxLength(8);
    edAlarme_->setAlignment(Qt::AlignRight);
    // The upper bound is the largest number that fits in the eight characters allowed.
    edAlarme_->setValidator(new QIntValidator(0, 99999999, edAlarme_));
    f->addRow(TextoRes(334), edAlarme_);
    auto* l = new QVBoxLayout(w);
    l->addWidget(quadro);
    l->addStretch(1);
    return w;
}

void frmPainelConsumo::MostraConfiguracao() { edAlarme_->setText(QString::number(modGeral::vgPnAlarmeKwh)); }

// A blank box converts to 0. The reader and the box are both refreshed from the global value
// rather than from the typed text, so they agree with what is in force after the save.
bool frmPainelConsumo::GravaConfiguracao()
{
    GravaAlarmeKwh(edAlarme_->text().trimmed().toInt());
    leitor().defineAlarmeKwh(modGeral::vgPnAlarmeKwh);
    MostraConfiguracao();
    return true;
}

// Serves the km4800 tiles of the consumption panel. Divisor and unit are set at each reading,
// because preparaDigital does nothing for this panel.
void frmPainelConsumo::exibeDigital(ucPainelDigital* t, const ExibicaoEquip& ex)
{
    for (int n = 1; n <= 4; ++n) {
        const CanalExibido& c = ex.canais[std::size_t(n - 1)];
        if (!c.habilitado) {
            t->SetPortaEnabled(n, false);
            continue;
        }
        t->SetPortaEnabled(n, true);
        t->SetDivisor(n, c.divisor);
        t->SetGrandeza(n, c.grandeza);
        t->setMedida(n, c.valor);
        t->setDiaMedida(n, c.dia);
        // One channel in alarm switches the view of the whole tile, and later channels without an
        // alarm do not switch it back.
        if (c.alarme) {
            t->ChangeView(true);
            t->SetAlarmOn(n);
        } else {
            t->SetAlarmOff(n);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Digital-input panel

frmPainelDigital::frmPainelDigital(std::shared_ptr<ContextoLink> link, QWidget* pai, QSqlDatabase db)
    : frmPainel(std::move(link), pai, db, std::make_unique<LeitorMedida>(), 6809)
{
    setObjectName(QStringLiteral("frmPainelDigital"));
    const QScreen* tela = screen();
    // Must come before montaJanela, which fills the settings page from this configuration. The
    // height of the screen's usable area goes into the load, or 768 when no screen is known.
    leitor().defineConfig(ConfigPainelED::Carrega(tela ? tela->availableGeometry().height() : 768));
    montaJanela();
    // the digital-input panel fills the screen
    setWindowState(windowState() | Qt::WindowMaximized);
}

namespace {
// The names of one variable's boxes: description, other unit, minimum, maximum, daily limit.
struct NomesEntrada {
    // These numbers are suffixes of the EdBox object names and follow no formula, hence the table.
    // Row and column 0 are left empty so that input and variable numbers index it directly: input
    // 2, variable 1 has its minimum in EdBox15.
    int descricao, outro;
    int limites[3];
};
// [input 1..4][variable 1..2]
const NomesEntrada kNomes[5][3] = {
    {},
    {{}, {0, 21, {4, 5, 2}}, {1, 22, {6, 7, 3}}},
    {{}, {14, 23, {15, 13, 10}}, {11, 24, {9, 8, 12}}},
    {{}, {20, 26, {25, 19, 28}}, {18, 27, {17, 16, 29}}},
    {{}, {35, 33, {34, 36, 31}}, {37, 32, {38, 39, 30}}},
};
}  // namespace

// Builds one tab per input and keeps the editable widgets in arrays indexed from 1, as the
// configuration is. In ed_ the last index is 0 minimum, 1 maximum, 2 daily limit and 3 the other
// unit. Values are filled in later by MostraConfiguracao.
QWidget* frmPainelDigital::criaConfiguracao()
{
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    sstab_ = new QTabWidget(w);
    sstab_->setObjectName(QStringLiteral("SSTab1"));
    static const int kTitulos[] = {0, 3144, 3146, 0, 0};
    for (int n = 1; n <= 4; ++n) {
        auto* aba = new QWidget;
        auto* la = new QVBoxLayout(aba);
        auto* frm = new QGroupBox(kTitulos[n] ? TextoRes(kTitulos[n]) : TextoRes(21587).arg(n), aba);
        frm->setObjectName(QStringLiteral("frmEnt%1").arg(n));
        auto* g = new QGridLayout(frm);
        // The variable choice and the two colour rows share one parent, where radio buttons
        // exclude each other by default; separate groups keep the three choices independent.
        auto* grupoVar = new QButtonGroup(frm);
        for (int v = 1; v <= 2; ++v) {
            // Each variable takes four grid rows: 0 to 3 for the first, 4 to 7 for the second. The
            // colour rows follow at 9 and 10.
            const int base = (v - 1) * 4;
            const NomesEntrada& nomes = kNomes[n][v];
            auto* desc = new QLineEdit(TextoRes(v == 1 ? 240 : 239), frm);
            desc->setObjectName(QStringLiteral("EdBox%1").arg(nomes.descricao));
            desc->setEnabled(false);
            g->addWidget(new QLabel(TextoRes(v == 1 ? 323 : 324), frm), base, 0);
            g->addWidget(desc, base, 1);
            auto* opt = new QRadioButton(TextoRes(327), frm);
            // Counts from 0 across the inputs: input 3, variable 2 gives (3 - 1) * 2 + 2 - 1 = 5.
            // The unit combos use the same numbering.
            opt->setObjectName(QStringLiteral("optVar%1").arg((n - 1) * 2 + v - 1));
            grupoVar->addButton(opt);
            optVar_[std::size_t(n)][std::size_t(v)] = opt;
            g->addWidget(opt, base, 2);
            auto* cb = new QComboBox(frm);
            cb->setObjectName(QStringLiteral("cbUnidade%1").arg((n - 1) * 2 + v - 1));
            cb->addItems({QStringLiteral("m3"), QStringLiteral("litros"), TextoRes(9091)});
            unidade_[std::size_t(n)][std::size_t(v)] = cb;
            auto* outro = new QLineEdit(frm);
            outro->setObjectName(QStringLiteral("EdBox%1").arg(nomes.outro));
            ed_[std::size_t(n)][std::size_t(v)][3] = outro;
            // Only the third entry, index 2, takes a unit typed by the user.
            connect(cb, qOverload<int>(&QComboBox::currentIndexChanged), outro, [outro](int i) { outro->setEnabled(i == 2); });
            g->addWidget(new QLabel(TextoRes(331), frm), base + 1, 0);
            g->addWidget(cb, base + 1, 1);
            g->addWidget(outro, base + 1, 2);
            // Minimum, maximum, daily limit.
            const int rotulos[] = {v == 1 ? 332 : 338, v == 1 ? 333 : 344, 334};
            for (int j = 0; j < 3; ++j) {
                auto* ed = new QLineEdit(frm);
                ed->setObjectName(QStringLiteral("EdBox%1").arg(nomes.limites[j]));
                // The second variable's maximum alone may have nine digits, which is also the
                // limit of the validator below.
                ed->setMaxLength(j == 1 && v == 2 ? 9 : 8);
                ed->setAlignment(Qt::AlignRight);
                ed->setValidator(new QIntValidator(0, 999999999, ed));
                ed_[std::size_t(n)][std::size_t(v)][std::size_t(j)] = ed;
                // Two boxes to a row: minimum in columns 0 and 1, maximum in columns 2 and 3, and
                // the daily limit at the start of the next row.
                g->addWidget(new QLabel(TextoRes(rotulos[j]), frm), base + 2 + j / 2, (j % 2) * 2);
                g->addWidget(ed, base + 2 + j / 2, (j % 2) * 2 + 1);
            }
        }
        const QString faixa[] = {QString(), TextoRes(378), TextoRes(21618)};
        static const int kCores[] = {21620, 21621, 21622};
        static const QColor kPinta[] = {QColor(0, 0xC0, 0), QColor(0xFF, 0xFF, 0), QColor(0xFF, 0, 0)};
        for (int f = 1; f <= 2; ++f) {
            auto* linha = new QHBoxLayout;
            linha->addWidget(new QLabel(faixa[f], frm));
            auto* grupo = new QButtonGroup(frm);
            for (int c = 0; c < 3; ++c) {
                auto* op = new QRadioButton(TextoRes(kCores[c]), frm);
                QPalette p = op->palette();
                p.setColor(QPalette::Button, kPinta[c]);
                op->setPalette(p);
                grupo->addButton(op);
                cor_[std::size_t(n)][std::size_t(f)][std::size_t(c)] = op;
                linha->addWidget(op);
            }
            g->addLayout(linha, 8 + f, 0, 1, 4);
        }
        la->addWidget(frm);
        sstab_->addTab(aba, QStringLiteral("ED %1").arg(n));
    }
    l->addWidget(sstab_, 1);
    auto* baixo = new QHBoxLayout;
    baixo->addWidget(new QLabel(TextoRes(5177), w));
    cbLinhas_ = new QComboBox(w);
    cbLinhas_->setObjectName(QStringLiteral("cbLinhas"));
    // Item 0 stands for kLinhasMin, so loading and saving shift the index by that amount.
    for (int r = kLinhasMin; r <= kLinhasMax; ++r)
        cbLinhas_->addItem(QString::number(r) + TextoRes(21619));
    baixo->addWidget(cbLinhas_);
    ckFocoErro_ = new QCheckBox(TextoRes(381), w);
    ckFocoErro_->setObjectName(QStringLiteral("ckFocoErro"));
    ckFocoAlarme_ = new QCheckBox(TextoRes(380), w);
    ckFocoAlarme_->setObjectName(QStringLiteral("ckFocoAlarme"));
    baixo->addWidget(ckFocoErro_);
    baixo->addWidget(ckFocoAlarme_);
    l->addLayout(baixo);
    return w;
}

void frmPainelDigital::MostraConfiguracao()
{
    const ConfigPainelED& c = leitor().config();
    for (int n = 1; n <= 4; ++n) {
        const std::size_t k = std::size_t(n);
        // Any stored value other than 2 selects variable 1, so one button is always checked.
        optVar_[k][c.varSel[k] == 2 ? 2 : 1]->setChecked(true);
        for (int v = 1; v <= 2; ++v) {
            const std::size_t j = std::size_t(v);
            unidade_[k][j]->setCurrentIndex(c.unidade[k][j]);
            // Set explicitly because the combo signals only a change of index; if the stored unit
            // equals the current one, the connected handler does not run.
            ed_[k][j][3]->setEnabled(c.unidade[k][j] == 2);
            ed_[k][j][0]->setText(QString::number(c.vlrMin[k][j]));
            ed_[k][j][1]->setText(QString::number(c.vlrMax[k][j]));
            ed_[k][j][2]->setText(QString::number(c.vlrAlm[k][j]));
            ed_[k][j][3]->setText(c.outroMed[k][j]);
            const int cor = c.cor[k][j];
            // Colours are stored with red in the lowest byte: 0xC000 is green, 0xFFFF yellow. Any
            // other value shows as red, which is saved as 255.
            cor_[k][j][cor == 0xC000 ? 0 : cor == 0xFFFF ? 1 : 2]->setChecked(true);
        }
    }
    // A stored row count outside the range shows as the nearest choice instead of leaving the list
    // without a selection.
    cbLinhas_->setCurrentIndex(std::clamp(c.linhas, kLinhasMin, kLinhasMax) - kLinhasMin);
    ckFocoErro_->setChecked(c.focar[1]);
    ckFocoAlarme_->setChecked(c.focar[2]);
}

// Works on a copy, so a rejected or failed save leaves the running configuration as it was.
bool frmPainelDigital::GravaConfiguracao()
{
    ConfigPainelED c = leitor().config();
    for (int n = 1; n <= 4; ++n) {
        const std::size_t k = std::size_t(n);
        c.varSel[k] = optVar_[k][1]->isChecked() ? 1 : 2;
        for (int v = 1; v <= 2; ++v) {
            const std::size_t j = std::size_t(v);
            c.unidade[k][j] = unidade_[k][j]->currentIndex();
            c.vlrMin[k][j] = ed_[k][j][0]->text().trimmed().toInt();
            c.vlrMax[k][j] = ed_[k][j][1]->text().trimmed().toInt();
            c.vlrAlm[k][j] = ed_[k][j][2]->text().trimmed().toInt();
            c.outroMed[k][j] = ed_[k][j][3]->text();
            c.cor[k][j] = cor_[k][j][0]->isChecked() ? 0xC000 : cor_[k][j][1]->isChecked() ? 0xFFFF : 255;
        }
    }
    c.focar[1] = ckFocoErro_->isChecked();
    c.focar[2] = ckFocoAlarme_->isChecked();
    c.linhas = cbLinhas_->currentIndex() + kLinhasMin;
    // The result is the number of the offending input, or 0 when all pass; its tab is brought
    // forward before the message, so input 3 opens tab index 2.
    if (const int n = c.EntradaInvalida()) {
        sstab_->setCurrentIndex(n - 1);
        Dialogos::atual().mostra({TextoRes(20950), TextoRes(44), Dialogos::SoOk, Dialogos::Exclamacao});
        return false;
    }
    if (!c.Grava())
        return false;
    // The reader gets the new settings only after they have been stored. Tiles already laid out
    // keep their rows and colours until monta runs again.
    leitor().defineConfig(c);
    MostraConfiguracao();
    return true;
}

// Applies the settings that stay fixed between readings; monta calls it for each digital tile, so
// reused tiles also pick up new colours and units.
void frmPainelDigital::preparaDigital(ucPainelDigital* t, const EquipPainel& e)
{
    const ConfigPainelED& c = leitor().config();
    t->SetPnBackColor(0xDF8651, 0xF2CEB9);
    const int canais = e.canaisDigitais();
    for (int n = 1; n <= 4; ++n) {
        t->SetNormalColor(n, c.cor[std::size_t(n)][1]);
        t->SetAlarmeColor(n, c.cor[std::size_t(n)][2]);
        t->SetGrandeza(n, leitor().unidade(n));
        t->SetDescED(n, e.descEd[std::size_t(n - 1)]);
        // A device with two digital channels has inputs 1 and 2 enabled and in view, and 3 and 4
        // neither.
        t->SetPortaEnabled(n, n <= canais);
        t->SetDigits(n, 5);
        t->SetPortaView(n, n <= canais);
    }
}

void frmPainelDigital::exibeDigital(ucPainelDigital* t, const ExibicaoEquip& ex)
{
    for (int n = 1; n <= 4; ++n) {
        const CanalExibido& c = ex.canais[std::size_t(n - 1)];
        if (!c.habilitado) {
            t->SetPortaEnabled(n, false);
            continue;
        }
        t->SetK(n, c.mostraK);
        t->SetPortaEnabled(n, true);
        t->setMedida(n, c.valor);
        // When the channel gives no view, the tile keeps the current one. Unlike on the
        // consumption panel, an alarm alone does not switch it.
        if (c.vistaDia)
            t->ChangeView(*c.vistaDia);
        t->setDiaMedida(n, c.dia);
        if (c.alarme)
            t->SetAlarmOn(n);
        else
            t->SetAlarmOff(n);
    }
}

}  // namespace OnLine

void RegistraJanelasPaineis(const std::shared_ptr<ContextoLink>& link)
{
    // The captured copy of link keeps it alive as long as the registration. No database is passed,
    // so each window takes the shared connection at the time it is opened.
    RegistroJanelas::registra(QStringLiteral("frmPainelConsumo"), [link](QWidget* p, const QVariantMap&) -> QWidget* {
        return new OnLine::frmPainelConsumo(link, p);
    });
    RegistroJanelas::registra(QStringLiteral("frmPainelDigital"), [link](QWidget* p, const QVariantMap&) -> QWidget* {
        return new OnLine::frmPainelDigital(link, p);
    });
}
