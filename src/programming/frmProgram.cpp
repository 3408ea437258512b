/*
 * Runs the window that reads, edits, saves and sends the programme of one chosen equipment. A
 * single-shot timer drives tick() and passo(): a pending choice is served by selecao(), then the
 * cycle in ciclo_ takes its turn and returns the next interval. Edits go from a widget into the
 * cycle's values, display rules go into forma_, and mostraForma() followed by mostraValores()
 * brings both back to the screen. bCarregando quiets handlers while code fills widgets, and
 * rodando_ keeps a second tick out while an exchange lets events in, so closing or changing
 * equipment waits for the running tick.
 */
#include "frmProgram.h"
#include "EquipamentoEscolhido.h"

#include "ArquivoCloud.h"
#include "Banco.h"
#include "Bancos.h"
#include "Escala.h"
#include "BancoPrograma.h"
#include "Dialogos.h"
#include "KM7800C.h"
#include "RegistroJanelas.h"
#include "Relogio.h"
#include "SelecaoPrograma.h"
#include "Sistema.h"
#include "BancosJanela.h"
#include "Textos.h"
#include "Vocabulario.h"
#include "data/edicao/Layouts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QSpinBox>
#include <QStatusBar>

#include "PainelStatus.h"
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

using namespace Programacao;

namespace {

constexpr int kTxtLerArquivoCloud = 21672;
constexpr int kTxtDataInvalida = 21411;

// The timed-recording span kept in order after an edit of its days or times.
void OrdenaRegistroHorario(ValoresForma& v)
{
    // The days come from upd1 51 and 54, the times from txbox 52 and 53. The start day and start
    // time are taken as fixed: just the end day and end time are written back. Day 54 exists both
    // as a number and as text, so the two are set together or the spinner and its box would
    // disagree.
    const PeriodoHorario p =
        OrdenaPeriodoHorario({v.upd1.value(51), v.upd1.value(54), v.txbox.value(52), v.txbox.value(53)});
    v.upd1[54] = p.diaFinal;
    v.txbox[54] = TextoDoValor(54, p.diaFinal);
    v.txbox[53] = p.horaFinal;
}

const QString kHoraRelogio = QStringLiteral("dd/MM/yyyy hh:mm");
const QString kHoraStatus = QStringLiteral("dd/MM/yy hh:mm:ss");

// The extension is passed in capitals with its dot, four characters in all: "plan.prs" gives
// ".PRS" and matches. A name shorter than four characters is compared whole.
bool TerminaCom(const QString& nome, const QString& ext)
{
    return nome.right(4).toUpper() == ext;
}

// The loads grid's "Controle por" column: a choice between its two items, never free text.
// A choice is committed at once.
class DelegadoControleCarga : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The signals are emitted on a non-const delegate, while Qt declares this method const, hence
    // the cast. commitData must go before closeEditor: it makes the view call setModelData while
    // the combo box still exists. The activated signal comes from a choice by the user, so filling
    // the box in setEditorData does not commit anything.
    QWidget* createEditor(QWidget* pai, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* cb = new QComboBox(pai);
        cb->addItems(ItensControleCarga());
        auto* eu = const_cast<DelegadoControleCarga*>(this);
        connect(cb, &QComboBox::activated, eu, [eu, cb] {
            emit eu->commitData(cb);
            emit eu->closeEditor(cb);
        });
        return cb;
    }
    void setEditorData(QWidget* editor, const QModelIndex& indice) const override
    {
        auto* cb = static_cast<QComboBox*>(editor);
        // findText gives -1 for a text outside the two items; the first item is then shown instead
        // of an empty box.
        cb->setCurrentIndex(std::max(0, cb->findText(indice.data().toString())));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* modelo, const QModelIndex& indice) const override
    {
        // Writing to the model makes the table emit cellChanged, and so the choice goes through
        // cargaEditada() like a typed cell.
        modelo->setData(indice, static_cast<QComboBox*>(editor)->currentText());
    }
};

}  // namespace

// Builds the window without touching the device. A remembered equipment is merely marked here; its
// selection, and any connection, happens in the first tick, once the event loop runs. Without a
// valid db the program's shared connection is used.
frmProgram::frmProgram(std::shared_ptr<ContextoLink> link, QWidget* parent, QSqlDatabase db)
    : QDialog(parent), db_(db.isValid() ? db : modData::vgConexao()), porta_(std::move(link), this)
{
    porta_.defineAvisoSelecao(&SelecaoParaOPrograma);
    setObjectName(QStringLiteral("frmProgram"));
    const QHash<QString, QString> leg = CarregaLegendas();
    setWindowTitle(leg.value(QStringLiteral("frmProgram")));
    auto* lay = new QVBoxLayout(this);

    auto* topo = new QHBoxLayout;
    cbEquip = new QComboBox(this);
    cbEquip->setObjectName(QStringLiteral("cbEquip"));
    // Padded serials and model codes line up in a fixed-pitch font.
    QFont fixa(QStringLiteral("Courier New"));
    fixa.setStyleHint(QFont::TypeWriter);
    cbEquip->setFont(fixa);
    ckComm = new QCheckBox(leg.value(QStringLiteral("ckComm")), this);
    ckComm->setObjectName(QStringLiteral("ckComm"));
    lbLocal = new QLabel(this);
    topo->addWidget(cbEquip, 1);
    topo->addWidget(ckComm);
    lay->addLayout(topo);
    lay->addWidget(lbLocal);

    SSTabCtl = new QTabWidget(this);
    SSTabCtl->setObjectName(QStringLiteral("SSTabCtl"));
    lay->addWidget(SSTabCtl, 1);
    // This creates botClock and botLerServFile as well as the fields, so it has to run before the
    // connections below and before mostraForma().
    constroiCampos();

    lbStRec = new QLabel(this);
    lay->addWidget(lbStRec);
    auto* botoes = new QHBoxLayout;
    botCarregar = new QPushButton(leg.value(QStringLiteral("botCarregar")), this);
    botSalvar = new QPushButton(leg.value(QStringLiteral("botSalvar")), this);
    botReceber = new QPushButton(leg.value(QStringLiteral("botReceber")), this);
    botEnviar = new QPushButton(leg.value(QStringLiteral("botEnviar")), this);
    botFechar = new QPushButton(leg.value(QStringLiteral("botFechar")), this);
    for (QPushButton* b : {botCarregar, botSalvar})
        botoes->addWidget(b);
    botoes->addStretch();
    for (QPushButton* b : {botReceber, botEnviar, botFechar})
        botoes->addWidget(b);
    lay->addLayout(botoes);
    // The labels must be in paineisWidgets_ before the first DefinePainel() call, which otherwise
    // would keep the text without showing it.
    auto* barra = new QStatusBar(this);
    for (const PainelLink p : {PainelLink::Stat, PainelLink::Prot, PainelLink::Dhc}) {
        // The status panel never widens the window, whatever its message.
        QLabel* l = p == PainelLink::Stat ? new PainelStatus(barra) : new QLabel(barra);
        l->setObjectName(QStringLiteral("sBar_%1").arg(NomePainel(p)));
        barra->addWidget(l, p == PainelLink::Stat ? 2 : 1);
        paineisWidgets_.insert(p, l);
    }
    lay->addWidget(barra);
    DefinePainel(PainelLink::Stat, TextoRes(9917));

    // Nothing to read, send or save until an equipment is chosen.
    for (QPushButton* b : {botReceber, botEnviar, botSalvar})
        b->setEnabled(false);
    // Enter presses only the button that has the focus.
    DialogoSemBotaoPadrao(this);

    // Hiding a tab can make Qt move to another one. While bCarregando is set such moves are
    // ignored, so forma_.abaAtual keeps the tab the user was on and mostraForma() can return to
    // it.
    connect(SSTabCtl, &QTabWidget::currentChanged, this, [this](int p) {
        if (!bCarregando && p >= 0)
            forma_.abaAtual = p;
    });
    // activated is emitted for the user's choice alone. The setCurrentIndex calls in
    // carregaEquipamentos() and carregaArquivo() therefore do not start a selection through this
    // handler.
    connect(cbEquip, &QComboBox::activated, this, [this] { aoEscolherEquip(); });
    // Switching on asks for a fresh selection, at once when no tick is running, else at the next
    // one. Switching off needs nothing here, since passo() hands the state of the box to the cycle
    // at each turn it gives it.
    connect(ckComm, &QCheckBox::toggled, this, [this](bool marcado) {
        if (!marcado)
            return;
        bConectar = true;
        if (!rodando_)
            tick();
    });
    // The click just records the request. The exchange runs inside a later ciclo_->tick(), and
    // passo() then shows its result.
    connect(botReceber, &QPushButton::clicked, this, [this] {
        if (ciclo_ && ckComm->isChecked())
            ciclo_->pedeReceber();
    });
    connect(botEnviar, &QPushButton::clicked, this, [this] {
        if (ciclo_ && ckComm->isChecked() && ciclo_->envioLiberado())
            ciclo_->pedeEnviar();
    });
    connect(botClock, &QPushButton::clicked, this, [this] {
        if (ciclo_)
            ciclo_->pedeAcertaRelogio();
    });
    connect(botFechar, &QPushButton::clicked, this, &frmProgram::fecha);
    connect(botSalvar, &QPushButton::clicked, this, &frmProgram::salvaArquivo);
    connect(botCarregar, &QPushButton::clicked, this, [this] {
        QString nome = escolheArquivo(false, QString(), TextoRes(4920) + QStringLiteral(" (*.prs)"));
        if (nome.isEmpty())
            return;
        // The dot is looked for in the file name without its folder, so "C:/v1.2/plan" still
        // becomes "plan.prs". A name such as "plan.txt" is left alone and refused by the extension
        // test that follows.
        if (!QFileInfo(nome).fileName().contains(QLatin1Char('.')))
            nome += QStringLiteral(".prs");
        if (!TerminaCom(nome, QStringLiteral(".PRS"))) {
            Dialogos::atual().pergunta(TextoRes(9764) + QLatin1Char('\n'), Dialogos::SoOk, Dialogos::Critico,
                                       TextoRes(330));
            return;
        }
        carregaArquivo(nome);
    });
    connect(botLerServFile, &QPushButton::clicked, this, &frmProgram::lerArquivoCloud);

    tmComm = new QTimer(this);
    tmComm->setObjectName(QStringLiteral("tmComm"));
    // Single shot, because tick() arms the timer again with the interval its step returned; a
    // repeating timer would fire again during a long exchange.
    tmComm->setSingleShot(true);
    tmComm->setInterval(CicloProgramacao::kIntervaloMs);
    connect(tmComm, &QTimer::timeout, this, &frmProgram::tick);

    // The stop flag is cleared before carregaEquipamentos(), which raises it again when there is
    // an equipment to select; selecao() lowers it in the first tick. With an empty list bFechar is
    // set instead, and the timer started below brings the tick that closes the window.
    porta_.defineParar(false);
    mostraForma();
    carregaEquipamentos();
    // Its own size hint (the tabs whole, within nine tenths of the screen): the toolkit's
    // first size holds a window to two thirds of the screen and hid the last tabs.
    resize(sizeHint());
    tmComm->start();
}

frmProgram::~frmProgram()
{
    // The fields' widgets are destroyed after this part of the window, by QWidget's own
    // destructor: a box that loses the focus then must not call back into a window that is
    // gone already.
    for (QWidget* w : std::as_const(widgets_)) {
        // widgets_ holds the spinners too, though the filter was installed just on the text boxes;
        // Qt ignores the removal of a filter that is not there.
        w->removeEventFilter(this);
        disconnect(w, nullptr, this, nullptr);
    }
    // A window that ended through tick() has already closed its communication. This covers a
    // window destroyed without that path.
    if (!fechado_)
        porta_.fecha();
}

// The order matters. The pages fill formas_ and the tables fill tabelas_, both of which
// colocaCampo() indexes, and the two mask tables are initialised before constroiCampo() registers
// masks in them. The three tables are added last, so on pages 4, 9 and 10 they stand below the
// fields that have a form row of their own.
void frmProgram::constroiCampos()
{
    constroiPaginas();
    const std::array<QWidget*, 3> tabelas = constroiTabelas();
    vgMascara.Inicializa(QStringLiteral("TxBox"));
    vgMascaraEd.Inicializa(QStringLiteral("EdBox"));
    for (const CampoJanela& c : CamposJanela())
        colocaCampo(c, constroiCampo(c));
    formas_[4]->addRow(tabelas[0]);
    formas_[9]->addRow(tabelas[1]);
    formas_[10]->addRow(tabelas[2]);
    mostraGrupoGerador();
}

// The pages, and the widgets of their own: the clocks of page 0, the cloud file button of
// page 12, the loads grid of page 2.
void frmProgram::constroiPaginas()
{
    const QStringList abas = LegendasAbas();
    // formas_ is indexed by page number in the rest of the class, so one layout is appended for
    // each page, in page order, even for pages that a model hides.
    for (int p = 0; p < kNumAbas; ++p) {
        auto* area = new QScrollArea(SSTabCtl);
        auto* painel = new QWidget(area);
        painel->setObjectName(QStringLiteral("Painel(%1)").arg(p));
        auto* f = new QFormLayout(painel);
        area->setWidget(painel);
        area->setWidgetResizable(true);
        SSTabCtl->addTab(area, abas.at(p));
        formas_.append(f);
    }
    // Page 0: the clocks and the button that sets the device's.
    {
        // lbClockA[1] shows the program's clock, refreshed in passo(), and lbClockA[0] the time
        // read from the equipment. The button stands between them and asks the cycle to set the
        // equipment's clock.
        auto* linha = new QWidget(this);
        auto* h = new QHBoxLayout(linha);
        h->setContentsMargins(0, 0, 0, 0);
        lbClockA[0] = new QLabel(linha);
        lbClockA[1] = new QLabel(linha);
        botClock = new QPushButton(QStringLiteral("< <"), linha);
        botClock->setObjectName(QStringLiteral("botClock(0)"));
        h->addWidget(lbClockA[1]);
        h->addWidget(botClock);
        h->addWidget(lbClockA[0]);
        formas_[0]->addRow(linha);
    }
    botLerServFile = new QPushButton(TextoRes(kTxtLerArquivoCloud), this);
    botLerServFile->setObjectName(QStringLiteral("botLerServFile"));
    formas_[12]->addRow(botLerServFile);
    // Page 2: the loads of a demand controller.
    gridBancos = new QTableWidget(0, 6, this);
    gridBancos->setObjectName(QStringLiteral("gridBancos"));
    gridBancos->setHorizontalHeaderLabels(
        {TextoRes(519), TextoRes(521), TextoRes(522), TextoRes(523), TextoRes(526), TextoRes(527)});
    gridBancos->verticalHeader()->hide();
    // Column 3 holds the text of one of the ItensControleCarga() entries. The remaining columns
    // keep the table's ordinary text editor and are checked afterwards in cargaEditada().
    gridBancos->setItemDelegateForColumn(3, new DelegadoControleCarga(gridBancos));
    // cellChanged is emitted for cells written by code as well, which is why mostraCargas() blocks
    // the grid's signals while it fills it.
    connect(gridBancos, &QTableWidget::cellChanged, this, [this](int linha, int) { cargaEditada(linha); });
    formas_[2]->addRow(gridBancos);
}

// Pages 4, 9 and 10 as tables (their widgets in that order): the banks, the hourly limits by
// hour and day kind, the inverter slots in rows labelled 1 to 32, eight at a time.
std::array<QWidget*, 3> frmProgram::constroiTabelas()
{
    // Builds an empty frame: a row of column titles without a label, then one labelled row for
    // each entry of linhas. The position of a row widget in t.linhas is the row number that
    // CampoJanela::linha refers to, and colocaCampo() puts the cells in later.
    const auto tabela = [this](int pagina, const QStringList& colunas, const QStringList& linhas) {
        Tabela& t = tabelas_[pagina];
        auto* w = new QWidget(this);
        auto* v = new QVBoxLayout(w);
        v->setContentsMargins(0, 0, 0, 0);
        t.forma = new QFormLayout;
        auto* titulos = new QWidget(w);
        auto* h = new QHBoxLayout(titulos);
        h->setContentsMargins(0, 0, 0, 0);
        for (const QString& c : colunas)
            h->addWidget(new QLabel(c, titulos), 1);
        t.forma->addRow(QString(), titulos);
        for (const QString& r : linhas) {
            auto* linha = new QWidget(w);
            (new QHBoxLayout(linha))->setContentsMargins(0, 0, 0, 0);
            t.forma->addRow(r, linha);
            t.linhas.append(linha);
        }
        v->addLayout(t.forma);
        return w;
    };
    QStringList horas, numeros;
    for (int h = 0; h < 24; ++h)
        horas << QStringLiteral("%1h").arg(h, 2, 10, QLatin1Char('0'));
    for (int s = 0; s < kSlotsGerador; ++s)
        numeros << QString::number(s + 1);
    // Bank rows take the caption of the bank's value field ("Banco 01 :").
    QHash<QString, QString> legendas;
    for (const CampoJanela& c : CamposJanela())
        legendas.insert(c.controle, c.legenda);
    QStringList bancos;
    // The box numbers of the banks are not contiguous. Rows 0 to 11 use TxBox(29) to TxBox(40);
    // from row 12 on the offset is 53, giving TxBox(65) to TxBox(68) for rows 12 to 15.
    for (int k = 0; k < 16; ++k)
        bancos << legendas.value(QStringLiteral("TxBox(%1)").arg(k < 12 ? 29 + k : 53 + k));
    QWidget* tabelaBancos = tabela(4, {TextoRes(5060), TextoRes(5125)}, bancos);
    QWidget* horario = tabela(9, DiasLimiteHorario(), horas);
    QWidget* gerador = tabela(10, {TextoRes(21406), TextoRes(21407), TextoRes(21408)}, numeros);
    // The cast holds because the lambda above gives each table a QVBoxLayout as its outer layout;
    // changing that layout there means changing this line.
    auto* vg = static_cast<QVBoxLayout*>(gerador->layout());
    {
        auto* h = new QHBoxLayout;
        btnAnterior = new QPushButton(TextoRes(21409), gerador);
        btnAnterior->setObjectName(QStringLiteral("btnAnterior"));
        btnProx = new QPushButton(TextoRes(21410), gerador);
        btnProx->setObjectName(QStringLiteral("btnProx"));
        h->addWidget(btnAnterior);
        h->addStretch();
        h->addWidget(btnProx);
        vg->addLayout(h);
    }
    connect(btnAnterior, &QPushButton::clicked, this, [this] {
        grupoGerador_.anterior();
        mostraGrupoGerador();
    });
    connect(btnProx, &QPushButton::clicked, this, [this] {
        grupoGerador_.proximo();
        mostraGrupoGerador();
    });
    return {tabelaBancos, horario, gerador};
}

// The row of one field: its widget (and spinner), wired to the window's handlers.
QWidget* frmProgram::constroiCampo(const CampoJanela& c)
{
    // The field is registered under its control name in campos_, widgets_ and linhas_, and that
    // name is also the widget's object name. eventFilter() finds the field again through the
    // object name, so the two must stay equal.
    campos_.insert(c.controle, c);
    auto* linha = new QWidget(this);
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(0, 0, 0, 0);
    QWidget* principal = nullptr;
    switch (c.tipo) {
    case CampoJanela::Lista: {
        auto* cb = new QComboBox(linha);
        cb->addItems(c.itens);
        // Connected after addItems, since adding to an empty combo box selects its first item and
        // would report a change nobody made. The control name is captured by value because c does
        // not outlive the call.
        connect(cb, &QComboBox::currentIndexChanged, this, [this, n = c.controle](int i) { listaMudou(n, i); });
        principal = cb;
        break;
    }
    case CampoJanela::Check: {
        auto* ck = new QCheckBox(c.legenda, linha);
        connect(ck, &QCheckBox::toggled, this, [this, n = c.controle](bool m) { checkMudou(n, m); });
        principal = ck;
        break;
    }
    default: {
        auto* tx = new QLineEdit(linha);
        tx->setProperty("Index", c.indice);
        tx->installEventFilter(this);
        if (c.oculto)
            tx->setEchoMode(QLineEdit::Password);
        if (c.tipo == CampoJanela::Texto || c.tipo == CampoJanela::Hora) {
            if (const auto m = MascaraTxBox(c.indice))
                vgMascara.Mascara(c.indice, m->mascara, m->tipo);
        } else if (c.tipo == CampoJanela::EdTexto) {
            if (const auto m = MascaraEdBox(c.indice))
                vgMascaraEd.Mascara(c.indice, m->mascara, m->tipo);
        }
        if (c.tipo == CampoJanela::TextoSo)
            tx->setMaxLength(64);
        // editingFinished comes on Enter and on loss of focus, so a half-typed text is not
        // committed key by key. confirmaCampo() then rewrites the box with the value that was
        // accepted.
        connect(tx, &QLineEdit::editingFinished, this, [this, n = c.controle] { confirmaCampo(n); });
        principal = tx;
        break;
    }
    }
    principal->setObjectName(c.controle);
    h->addWidget(principal, 1);
    widgets_.insert(c.controle, principal);
    if (!c.spin.isEmpty()) {
        auto* sp = new QSpinBox(linha);
        sp->setObjectName(c.spin);
        // A new QSpinBox is limited to 0 to 99 and would cut larger values. The wide range holds
        // until mostraForma() finds a limit for the spinner; where there is none it stays.
        sp->setRange(-2147483647, 2147483647);
        connect(sp, &QSpinBox::valueChanged, this, [this, s = c.spin](int v) { spinMudou(s, v); });
        h->addWidget(sp);
        widgets_.insert(c.spin, sp);
        // A spinner reports under its own name. This map leads spinMudou() back to the text field
        // that shares its value.
        campoDoSpin_.insert(c.spin, c.controle);
        if (const QString rotulo = RotuloAlarme(c.spin); !rotulo.isEmpty()) {
            auto* alarme = new QLabel(linha);
            alarme->setObjectName(rotulo);
            h->addWidget(alarme);
            alarmes_.insert(c.spin, alarme);
        }
    }
    linhas_.insert(c.controle, linha);
    return linha;
}

// A field's row on its page: in its table row and column, or a form row of its own.
void frmProgram::colocaCampo(const CampoJanela& c, QWidget* linha)
{
    if (c.linha >= 0 && tabelas_.contains(c.pagina)) {
        linha->setProperty("coluna", c.coluna);
        // A table cell has no caption beside it, so the caption becomes the tooltip.
        linha->setToolTip(c.legenda);
        auto* h = static_cast<QHBoxLayout*>(tabelas_[c.pagina].linhas.at(c.linha)->layout());
        int pos = 0;
        // Keeps the cells sorted by column whatever the order of CamposJanela(). With columns 0
        // and 2 already placed, a field of column 1 passes the first, stops at the second and is
        // inserted at position 1. The row may hold nothing but widgets, as itemAt(pos)->widget()
        // is used without a test.
        while (pos < h->count() && h->itemAt(pos)->widget()->property("coluna").toInt() < c.coluna)
            ++pos;
        h->insertWidget(pos, linha, 1);
    } else if (c.tipo == CampoJanela::Check)
        formas_[c.pagina]->addRow(linha);
    else
        formas_[c.pagina]->addRow(c.legenda, linha);
}

// The slots outside the current group are hidden, not removed, so their fields keep their widgets
// and their values still get written by mostraValores(). It needs the table and both buttons,
// hence its first call comes at the end of constroiCampos().
void frmProgram::mostraGrupoGerador()
{
    const Tabela& t = tabelas_[10];
    for (int s = 0; s < kSlotsGerador; ++s)
        t.forma->setRowVisible(t.linhas.at(s), grupoGerador_.mostra(s));
    btnAnterior->setEnabled(grupoGerador_.temAnterior());
    btnProx->setEnabled(grupoGerador_.temProximo());
}

// The text is stored even when no label belongs to the panel, and Painel() answers from that
// store. This way a reader does not depend on what a label does with its text.
void frmProgram::DefinePainel(PainelLink painel, const QString& texto)
{
    paineis_.insert(painel, texto);
    if (QLabel* l = paineisWidgets_.value(painel))
        l->setText(texto);
}

QString frmProgram::Painel(PainelLink painel) const
{
    return paineis_.value(painel);
}

void frmProgram::carregaEquipamentos()
{
    const QSignalBlocker b(cbEquip);
    cbEquip->clear();
    int lembrado = -1;
    // The equipment the user chose last.
    const EquipamentoEscolhido atual = EquipamentoDoPrograma();
    for (const EntradaEquip& e : ListaEquipamentos(db_)) {
        // The count before addItem is the index the entry is about to get. Reference and serial
        // must both match; should two entries match, the later one is kept.
        if (e.ref == atual.ref && e.serie == atual.serie)
            lembrado = cbEquip->count();
        cbEquip->addItem(e.texto, e.codigo);
    }
    if (cbEquip->count() == 0) {
        Dialogos::atual().pergunta(TextoRes(21200), Dialogos::SoOk, Dialogos::Exclamacao, TextoRes(330));
        bFechar = true;
        return;
    }
    // Filling an empty combo box selects its first item by itself. Setting -1 when no remembered
    // equipment was found clears that, so the window does not show a device nobody chose.
    cbEquip->setCurrentIndex(lembrado);
    if (lembrado >= 0) {
        bConectar = true;
        porta_.defineParar(true);
    }
}

void frmProgram::aoEscolherEquip()
{
    // The exchanges let events in, so this can be called from inside a running tick. In that case
    // it just sets the flags and returns; calling selecao() then would destroy the cycle that is
    // still executing. Saving stays off until mostraForma() enables it for the new selection.
    if (cbEquip->currentIndex() < 0)
        return;
    botSalvar->setEnabled(false);
    bConectar = true;
    // A running exchange ends at its next check; the next tick serves the selection.
    porta_.defineParar(true);
    if (!rodando_) {
        tmComm->stop();
        tick();
    }
}

// Closing is a request, not an immediate act. Outside a tick one is run at once to serve it;
// inside one, the running tick sees bFechar after passo() returns and ends the communication
// itself.
void frmProgram::fecha()
{
    bFechar = true;
    porta_.defineParar(true);
    if (!rodando_) {
        tmComm->stop();
        tick();
    }
}

QSize frmProgram::sizeHint() const
{
    // Qt may ask for the size hint before the tabs exist, hence the null test further down.
    QSize h = QDialog::sizeHint();
    if (!SSTabCtl)
        return h;
    int dw = 0, dh = 0;
    // A scroll area hints less than its content needs, so the shortfall is measured page by page
    // and the largest one is added to the dialog's hint. With one page 300 pixels short and
    // another 100, dw ends at 300. Hidden tabs do not count.
    for (int p = 0; p < SSTabCtl->count(); ++p) {
        auto* area = qobject_cast<QScrollArea*>(SSTabCtl->widget(p));
        if (!area || !area->widget() || !SSTabCtl->isTabVisible(p))
            continue;
        const int borda = 2 * area->frameWidth();
        const QSize conteudo = area->widget()->sizeHint() + QSize(borda, borda);
        dw = std::max(dw, conteudo.width() - area->sizeHint().width());
        dh = std::max(dh, conteudo.height() - area->sizeHint().height());
    }
    // The row of tabs may be wider than the pages; without this the tab bar would fall back to
    // scroll arrows.
    dw = std::max(dw, SSTabCtl->tabBar()->sizeHint().width() - SSTabCtl->sizeHint().width());
    h += QSize(std::max(0, dw), std::max(0, dh));
    // within the screen, the desktop's frame and title bar around it
    if (const QScreen* tela = screen())
        h = h.boundedTo(tela->availableGeometry().size() - QSize(8, 36));
    return h;
}

// Esc and the window's close button arrive here through QDialog. They take the same road as
// Fechar, and the dialog is really dismissed by the QDialog::reject() at the end of tick(), after
// the communication has ended.
void frmProgram::reject()
{
    fecha();
}

// One turn of the window. The two flags keep it from running again inside an exchange that
// processes events, or after the end. A step result of zero or more arms the timer again; a
// negative one ends the window.
void frmProgram::tick()
{
    if (fechado_ || rodando_)
        return;
    // An ending program (a signal, a logout) closes the window as Fechar would.
    if (Dialogos::encerramentoPedido())
        bFechar = true;
    rodando_ = true;
    tmComm->stop();
    int proximo = passo();
    // Fechar may come while the tick runs (the exchanges let the events in).
    if (bFechar && proximo >= 0)
        proximo = encerraComunicacao();
    rodando_ = false;
    if (proximo >= 0) {
        tmComm->start(proximo);
        return;
    }
    // fechado_ goes up first, so a late call of tick() returns at once and the destructor leaves
    // the port alone. The cycle is destroyed before gravado_ and perguntas_, because it was built
    // on those two objects.
    fechado_ = true;
    ciclo_.reset();
    gravado_.reset();
    perguntas_.reset();
    QDialog::reject();
}

// Without a cycle the port is simply closed and -1 ends the window. With one, the cycle gets the
// close request and a turn, and its answer decides. If it still needs time, the following ticks
// skip passo() and come back here until it returns a negative value.
int frmProgram::encerraComunicacao()
{
    if (!ciclo_) {
        porta_.fecha();
        return -1;
    }
    ciclo_->pedeFechar();
    return ciclo_->tick();
}

int frmProgram::passo()
{
    if (bFechar)
        return tmComm->interval();
    lbClockA[1]->setText(Relogio::atual().agora().toString(kHoraRelogio));
    // selecao() replaces the cycle and can leave none, so ciclo_ is tested after it and not
    // before.
    if (bConectar)
        selecao();
    if (!ciclo_ || bFechar)
        return tmComm->interval();
    // Communication off: the cycle only forgets its count, nothing changes on screen.
    const bool comunicacao = ckComm->isChecked();
    ciclo_->pedeComunicacao(comunicacao);
    // Both requests are noted before the turn that may serve them. Afterwards they tell whether
    // the last reading or sending belongs to this turn and should be reported.
    const bool leitura = ciclo_->leituraPedida();
    const bool envio = ciclo_->envioPedido();
    const int proximo = ciclo_->tick();
    if (proximo < 0 || !comunicacao || !ciclo_ || ciclo_->semEndereco())
        return proximo;
    if (!ciclo_->comunicacao() || !ciclo_->selecionado()) {
        // Refused identification: communication off, the selection forgotten.
        const QSignalBlocker b(ckComm);
        ckComm->setChecked(false);
    }
    // The turn may have brought in a firmware version or mode counts that change the fields, so
    // the form is rebuilt before results are shown in it.
    reconfigura();
    // A time not later than midnight of 1 January 1990 counts as no time and shows dashes; one
    // minute past it is shown. The text is also stored in the values, because mostraValores()
    // writes v.clock back into this label and would otherwise wipe it.
    if (const std::optional<QDateTime>& t = ciclo_->relogioEquipamento()) {
        lbClockA[0]->setText(t->isValid() && *t > QDateTime(QDate(1990, 1, 1), QTime(0, 0))
                                 ? t->toString(kHoraRelogio)
                                 : QStringLiteral("--/--/---- --:--"));
        ciclo_->alteraValores([this](ValoresForma& v) { v.clock = lbClockA[0]->text(); });
    }
    if (leitura) {
        if (ciclo_->ultimaLeitura() && ciclo_->ultimaLeitura()->concluida) {
            DefinePainel(PainelLink::Stat, TextoRes(5210));
            lbStRec->setText(TextoRes(453) + Relogio::atual().agora().toString(kHoraStatus));
        }
        // The lists and fields are refreshed after a requested reading whether or not it
        // concluded; just the message and the time above depend on completion. Shape goes first
        // and values second, as the values need the lists and ranges already in place.
        AplicaListasLidas(ciclo_->dados(), ciclo_->valores(), forma_);
        sequenciasDosValores();
        mostraForma();
        mostraValores();
    }
    if (envio && ciclo_->ultimoEnvio() && ciclo_->ultimoEnvio()->concluida)
        DefinePainel(PainelLink::Stat, TextoRes(5225));
    botReceber->setEnabled(ciclo_->selecionado() && ckComm->isChecked());
    botEnviar->setEnabled(ciclo_->envioLiberado() && ckComm->isChecked());
    return proximo;
}

// Replaces the whole state of the window with that of the chosen equipment. The old cycle goes
// before the objects it was built on, the port is closed and the stop flag lowered before the new
// selection is set. When nothing is chosen or the record cannot be read, it returns without a
// cycle, and the other methods test for that.
void frmProgram::selecao()
{
    bConectar = false;
    porta_.fecha();
    porta_.defineParar(false);
    ciclo_.reset();
    gravado_.reset();
    perguntas_.reset();
    const int indice = cbEquip->currentIndex();
    if (indice < 0)
        return;
    codigo_ = cbEquip->itemData(indice).toInt();
    const std::optional<SelecaoEquip> s = LeSelecaoEquip(db_, codigo_);
    if (!s)
        return;
    const SelecaoLink sel = SelecaoLinkDe(*s, codigo_);
    porta_.defineSelecao(sel);
    tipoEquip_ = s->tipoEquip;
    // Address 0 brings a warning unless meio is "A", and the selection goes on either way.
    if (s->ender == 0 && s->meio != QLatin1String("A"))
        Dialogos::atual().pergunta(TextoRes(1450) + s->serie + QStringLiteral(" - ") + s->ref + TextoRes(1455),
                                   Dialogos::SoOk, Dialogos::Critico, TextoRes(330));
    dados_ = DadosDaSelecao(*s);
    forma_ = EstadoForma();
    sequencia_.limpa();
    grupoGerador_ = GrupoGerador();
    mostraGrupoGerador();
    // Cleared so that reconfigura() does not compare the new equipment with the version and modes
    // of the previous one.
    versaoForma_.clear();
    modosForma_ = modosMedForma_ = 0;
    ponteiras_ = CarregaPonteiras(db_, dados_.ref, QString());

    gravado_ = std::make_unique<GravadoEquipamento>(db_, codigo_);
    perguntas_ = std::make_unique<PerguntasEquipamento>(db_, codigo_, Dialogos::atual());
    ciclo_ = std::make_unique<CicloProgramacao>(porta_, porta_, Relogio::atual(), Dialogos::atual(), *gravado_,
                                                *perguntas_, forma_, std::chrono::milliseconds(tmComm->interval()));
    ciclo_->seleciona(dados_, tipoEquip_, s->relogio);
    ciclo_->pedeComunicacao(ckComm->isChecked());

    // From here to the matching false, handlers take changes as loading and not as edits. The
    // fields are set first, then the tabs, then the lists, the same order reconfigura() uses.
    bCarregando = true;
    HabilitaCamposModelo(dados_, forma_);
    ConfiguraAbas(dados_, forma_);
    MontaListasValores(dados_, forma_);
    if (dados_.km7800c())
        AplicaProtocoloServidor(forma_, forma_.protocoloServidor);
    AplicaRegistroHorario(forma_, false);
    // Indices 0 to 14 start unmarked, so the fields that depend on a ckFer box match an unmarked
    // box until the values are loaded.
    for (int k = 0; k <= 14; ++k)
        AplicaFeriado(forma_, k, false);
    DefinePainel(PainelLink::Prot, forma_.painelProt);
    lbLocal->setText(forma_.legendaLocal);
    lbStRec->clear();
    lbClockA[0]->clear();
    // The port is opened here just for meio "S" with communication switched on. On failure the
    // form is still shown, but the stored copy is not loaded, since the return comes before
    // carregaProgramaEquip().
    if (s->meio == QLatin1String("S") && ckComm->isChecked() && !porta_.conecta()) {
        DefinePainel(PainelLink::Stat, TextoRes(123));
        // The collector service or another program holds the port, as the link said:
        // communication goes off, and no identification is tried on a port that did not open.
        if (!porta_.textoPortaSegura().isEmpty()) {
            const QSignalBlocker b(ckComm);
            ckComm->setChecked(false);
        }
        bCarregando = false;
        mostraForma();
        return;
    }
    // The stored copy must be in the cycle before the sequences are derived from its values.
    carregaProgramaEquip();
    sequenciasDosValores();
    bCarregando = false;
    DefinePainel(PainelLink::Dhc, s->relogio ? TextoRes(1470) : QString());
    if (ckComm->isChecked())
        DefinePainel(PainelLink::Stat, TextoRes(1480) + s->serie + QStringLiteral(" - ") + s->ref);
    botReceber->setEnabled(ckComm->isChecked());
    botEnviar->setEnabled(ckComm->isChecked() && ciclo_->envioLiberado());
    mostraForma();
    mostraValores();
}

// Brings the copy stored in the database into the cycle. The values are handed over even when
// nothing was stored, so the cycle does not start without a set. The completeness of the copy goes
// to the cycle, whose envioLiberado() the caller then asks before enabling botEnviar.
void frmProgram::carregaProgramaEquip()
{
    const CopiaGravada c = LeCopiaGravada(db_, codigo_, dados_);
    ciclo_->defineValores(c.valores);
    if (!c.resultado.algum)
        return;
    if (c.resultado.versaoLida) {
        // The fields of that firmware version, before the values are shown.
        HabilitaCamposModelo(c.dados, forma_);
        ConfiguraAbas(c.dados, forma_);
    }
    AplicaListasLidas(c.dados, c.valores, forma_);
    ciclo_->copiaCarregada(c.resultado.completo);
    lbStRec->setText(TextoRes(9873) + Relogio::atual().agora().toString(kHoraStatus));
}

// Rebuilding the lists on each tick would disturb a user who is editing, so it is done just when
// the version or one of the two mode counts differs from the last one used. The pointer list is
// loaded again because it depends on the version as well.
void frmProgram::reconfigura()
{
    if (!ciclo_)
        return;
    const DadosModelo& d = ciclo_->dados();
    if (d.versao == versaoForma_ && d.qtdModos == modosForma_ && d.qtdModosMed == modosMedForma_)
        return;
    versaoForma_ = d.versao;
    modosForma_ = d.qtdModos;
    modosMedForma_ = d.qtdModosMed;
    bCarregando = true;
    ponteiras_ = CarregaPonteiras(db_, d.ref, d.versao);
    HabilitaCamposModelo(d, forma_);
    ConfiguraAbas(d, forma_);
    MontaListasValores(d, forma_);
    AplicaListasLidas(d, ciclo_->valores(), forma_);
    sequenciasDosValores();
    bCarregando = false;
    mostraForma();
    mostraValores();
}

// Copies forma_ to the widgets: which tabs and rows are visible, what is enabled, ranges, list
// items and captions. It changes no programme value, and the signal blockers below are what keep
// it so. Call mostraValores() after it when values changed too.
void frmProgram::mostraForma()
{
    // The previous state is restored instead of plain false, so that a call made during a load
    // does not end that load's protection.
    const bool antes = bCarregando;
    bCarregando = true;
    for (int p = 0; p < kNumAbas; ++p)
        SSTabCtl->setTabVisible(p, forma_.abas[p]);
    bCarregando = antes;
    if (forma_.abaAtual >= 0 && forma_.abaAtual < kNumAbas && forma_.abas[forma_.abaAtual])
        SSTabCtl->setCurrentIndex(forma_.abaAtual);
    for (auto it = campos_.cbegin(); it != campos_.cend(); ++it) {
        const CampoJanela& c = it.value();
        QWidget* linha = linhas_.value(c.controle);
        // The label goes with its field.
        if (c.linha >= 0 && tabelas_.contains(c.pagina))
            linha->setVisible(forma_.visivel(c.controle));
        else
            formas_.at(c.pagina)->setRowVisible(linha, forma_.visivel(c.controle));
        linha->setEnabled(forma_.habilitado(c.controle));
        if (!c.spin.isEmpty()) {
            auto* sp = static_cast<QSpinBox*>(widgets_.value(c.spin));
            sp->setEnabled(forma_.habilitado(c.spin));
            // A limit set by the model or mode wins over the designed one.
            const auto lim = forma_.limite(c.spin) ? forma_.limite(c.spin) : FaixaDesenho(c.spin);
            if (lim) {
                // Narrowing the range can move the current value and emit valueChanged, which
                // spinMudou() would store as if the user had typed it. The step is at least 1, as
                // a step of 0 would leave the arrows without effect.
                const QSignalBlocker b(sp);
                sp->setRange(lim->min, lim->max);
                sp->setSingleStep(std::max(1, lim->passo));
            }
        }
    }
    if (auto* cb = qobject_cast<QComboBox*>(widgets_.value(QStringLiteral("cbTipoLigacao")))) {
        // clear() changes the index to -1 and would reach listaMudou() and the stored values. The
        // old position is kept if it still exists: with position 4 and three new items the box
        // ends up empty.
        const QSignalBlocker b(cb);
        const int i = cb->currentIndex();
        cb->clear();
        cb->addItems(forma_.ligacoes);
        cb->setCurrentIndex(i < cb->count() ? i : -1);
    }
    if (auto* cb = qobject_cast<QComboBox*>(widgets_.value(QStringLiteral("cbSeq")))) {
        QStringList atuais;
        for (int i = 0; i < cb->count(); ++i)
            atuais << cb->itemText(i);
        // Rebuilt just when the texts differ. The index comes from the stored values and not from
        // the box, whose old position belongs to the old list.
        if (atuais != sequencia_.itens()) {
            const QSignalBlocker b(cb);
            cb->clear();
            cb->addItems(sequencia_.itens());
            cb->setCurrentIndex(ciclo_ ? ciclo_->valores().listas.value(QStringLiteral("cbSeq"), -1) : -1);
        }
    }
    // A bank value that the sequence determines becomes read-only, not disabled: it can still be
    // read and selected.
    for (int k = 1; k <= 16; ++k)
        if (auto* tx = qobject_cast<QLineEdit*>(widgets_.value(CaixaValorBanco(k))))
            tx->setReadOnly(sequencia_.travado(CaixaValorBanco(k)));
    if (auto* cb = qobject_cast<QComboBox*>(widgets_.value(QStringLiteral("cbTpPont")))) {
        if (!ponteiras_.textos.isEmpty()) {
            const QSignalBlocker b(cb);
            const int i = cb->currentIndex();
            cb->clear();
            cb->addItems(ponteiras_.textos);
            // Unlike the connection list above, an index that no longer fits falls back to the
            // first item.
            cb->setCurrentIndex(i >= 0 && i < cb->count() ? i : 0);
        }
    }
    // A bank row whose value and rest time are both hidden goes with its caption.
    const Tabela& bancos = tabelas_[4];
    // isHidden() looks at the cell's own flag. isVisible() would be false for each cell while page
    // 4 is not the current tab, and the whole table would vanish.
    for (QWidget* linha : bancos.linhas) {
        bool algum = false;
        for (QWidget* celula : linha->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            algum = algum || !celula->isHidden();
        bancos.forma->setRowVisible(linha, algum);
    }
    if (!forma_.legendaAba4.isEmpty())
        SSTabCtl->setTabText(4, forma_.legendaAba4);
    // Captions the model and the measurement mode replace; the designed one otherwise.
    for (const auto& [controle, legenda] : {std::pair{QStringLiteral("TxBox(11)"), forma_.legendaCampo13},
                                            std::pair{QStringLiteral("TxBox(46)"), forma_.legendaCorrenteMinima}}) {
        QWidget* linha = linhas_.value(controle);
        const CampoJanela c = campos_.value(controle);
        if (!linha || c.pagina < 0)
            continue;
        if (auto* l = qobject_cast<QLabel*>(formas_.at(c.pagina)->labelForField(linha)))
            l->setText(legenda.isEmpty() ? c.legenda : legenda.trimmed());
    }
    // The controller's copies keep only its lists: no programme files for it.
    botCarregar->setEnabled(!ciclo_ || forma_.botCarregar);
    botSalvar->setEnabled(ciclo_ && forma_.botSalvar);
    botClock->setEnabled(forma_.temRelogio);
    // The model's tabs and fields, once shown, in the window whole as far as the screen allows.
    if (isVisible())
        CabeOConteudo(this);
}

// Writes the cycle's values into the widgets, one blocked widget at a time. Without the blockers a
// combo box or check box would report back through listaMudou() or checkMudou() and alter the
// values while they are being read.
void frmProgram::mostraValores()
{
    if (!ciclo_)
        return;
    const ValoresForma& v = ciclo_->valores();
    const bool antes = bCarregando;
    bCarregando = true;
    for (auto it = campos_.cbegin(); it != campos_.cend(); ++it) {
        const CampoJanela& c = it.value();
        QWidget* w = widgets_.value(c.controle);
        const QSignalBlocker b(w);
        switch (c.tipo) {
        case CampoJanela::Lista:
            static_cast<QComboBox*>(w)->setCurrentIndex(v.listas.value(c.controle, -1));
            break;
        case CampoJanela::Check:
            static_cast<QCheckBox*>(w)->setChecked(ValorCheck(v, c.controle));
            break;
        case CampoJanela::Data:
            static_cast<QLineEdit*>(w)->setText(v.datas.value(c.controle));
            break;
        case CampoJanela::Hora:
            // Time fields live in two places: those with an index of zero or more in txbox, the
            // others in datas under their control name.
            static_cast<QLineEdit*>(w)->setText(c.indice >= 0 ? v.txbox.value(c.indice) : v.datas.value(c.controle));
            break;
        case CampoJanela::EdTexto:
            static_cast<QLineEdit*>(w)->setText(v.edbox.value(c.indice));
            break;
        default:
            // The password box echoes only masks (it is typed or comes from the cloud file).
            static_cast<QLineEdit*>(w)->setText(v.txbox.value(c.indice));
            break;
        }
        if (!c.spin.isEmpty()) {
            auto* sp = static_cast<QSpinBox*>(widgets_.value(c.spin));
            const QSignalBlocker bs(sp);
            // The index is cut out of the spinner's name: "Upd1(51)" leaves "51)" after the
            // bracket, and dropping the last character gives 51. The type of the field then tells
            // which of the two number tables it points into, since both are numbered separately.
            const int idx = c.spin.mid(c.spin.indexOf(QLatin1Char('(')) + 1).chopped(1).toInt();
            const qint32 valor = c.tipo == CampoJanela::EdTexto ? v.updn.value(idx) : v.upd1.value(idx);
            sp->setValue(valor);
            // The alarm text depends on the spinner's minimum, so mostraForma() has to have set
            // the range beforehand.
            if (QLabel* alarme = alarmes_.value(c.spin))
                alarme->setText(TextoRes(TextoAlarme(c.spin, valor, sp->minimum())));
        }
    }
    lbClockA[0]->setText(v.clock);
    bCarregando = antes;
    mostraCargas();
}

// One row per load up to the number of loads (UpDn(7)); rows beyond it stay in the values.
void frmProgram::mostraCargas()
{
    const bool ha = forma_.abas[2] && forma_.visivel(QStringLiteral("gridBancos"));
    formas_.at(2)->setRowVisible(gridBancos, ha);
    const QSignalBlocker b(gridBancos);
    if (!ciclo_ || !ha) {
        gridBancos->setRowCount(0);
        return;
    }
    // The stored count is held to 0 to 16. The list is then completed for n loads before the loop
    // reads it, since at(r) requires an existing entry.
    const int n = std::clamp(ciclo_->valores().updn.value(7), 0, 16);
    ciclo_->alteraValores([n](ValoresForma& v) { CompletaCargas(v.cargas, n); });
    const QList<Carga>& cargas = ciclo_->valores().cargas;
    gridBancos->setRowCount(n);
    const QStringList controles = ItensControleCarga();
    for (int r = 0; r < n; ++r) {
        const Carga& c = cargas.at(r);
        // "D" stands for the first item of the list and makes the two time columns read-only; any
        // other code is treated as control by schedule.
        const bool porHorario = c.controle != QLatin1Char('D');
        const QStringList t = {QString::number(r + 1),   QString::number(c.carga),
                               QString::number(c.repouso), controles.value(porHorario ? 1 : 0),
                               c.hDesligar,               c.hLigar};
        for (int col = 0; col < 6; ++col) {
            auto* it = new QTableWidgetItem(t.at(col));
            // The load number is fixed; the times only count for a load by schedule.
            if (col == 0 || (col >= 4 && !porHorario))
                it->setFlags(it->flags() & ~Qt::ItemIsEditable);
            // The table takes ownership of the new item and deletes the one it replaces, so
            // nothing may keep a pointer to an item across a refill.
            gridBancos->setItem(r, col, it);
        }
    }
}

// An edited row: committed into the values when valid, else the message of the first failing
// check and the row shows the stored load again.
void frmProgram::cargaEditada(int linha)
{
    // The row must exist in the stored loads, since at(linha) and the assignment below index them
    // directly.
    if (bCarregando || !ciclo_ || linha < 0 || linha >= ciclo_->valores().cargas.size())
        return;
    QStringList colunas;
    for (int col = 0; col < 6; ++col) {
        const QTableWidgetItem* it = gridBancos->item(linha, col);
        colunas.append(it ? it->text() : QString());
    }
    const CargaConfirmada r = ConfirmaLinhaCarga(colunas, ciclo_->valores().cargas.at(linha));
    if (r.erro)
        Dialogos::atual().pergunta(TextoRes(r.erro), Dialogos::SoOk, Dialogos::Informacao, TextoRes(3130));
    else
        ciclo_->alteraValores([&r, linha](ValoresForma& v) { v.cargas[linha] = r.carga; });
    // Deferred to the event loop because refilling deletes the very item whose change is being
    // reported. By then the cycle may be gone, which mostraCargas() checks, and a destroyed window
    // cancels the call.
    QTimer::singleShot(0, this, [this] { mostraCargas(); });
}

// Commits the text of one field, then lets the changes it causes follow: order of the recording
// span, spinner steps, bank sequence. It ends by showing the values again, so the box displays
// what was stored and not what was typed.
void frmProgram::confirmaCampo(const QString& controle)
{
    if (bCarregando || !ciclo_)
        return;
    const CampoJanela c = campos_.value(controle);
    auto* tx = qobject_cast<QLineEdit*>(widgets_.value(controle));
    if (!tx)
        return;
    const ValoresForma& v = ciclo_->valores();
    // Copied as numbers before the edit. v refers to the cycle's own values and is read again
    // afterwards to see whether either of the two changed.
    const qint32 bancos = v.upd1.value(16), banco1 = v.upd1.value(29);
    const bool comSpin = c.tipo == CampoJanela::Texto && !c.spin.isEmpty();
    // The value before the edit tells PassoDoSpin() from which side the new one was approached.
    const qint32 anterior = comSpin ? v.upd1.value(SpinDoTexto(c.indice)) : 0;
    bool aceito = true;
    ciclo_->alteraValores([&](ValoresForma& editados) {
        aceito = ConfirmaTexto(c, tx->text(), forma_, editados);
        // EdBox fields have a numbering of their own, so their type is excluded before the index
        // is compared with 51 to 54.
        if (c.tipo != CampoJanela::EdTexto && c.indice >= 51 && c.indice <= 54)
            OrdenaRegistroHorario(editados);
        if (!comSpin)
            return;
        // A typed value lands where the spinner would take it: on its value list, from the
        // side it came from, or on the KM7700C's multiple of 5 below it.
        const qint32 digitado = editados.upd1.value(SpinDoTexto(c.indice));
        const qint32 passo = PassoDoSpin(forma_, dados_, c.spin, digitado, anterior);
        if (passo != digitado)
            ConfirmaSpin(c, passo, editados);
    });
    if (!aceito) {
        // A date the device cannot take: said, and the field shows its date again.
        mostraValores();
        Dialogos::atual().pergunta(TextoRes(kTxtDataInvalida), Dialogos::SoOk, Dialogos::Informacao, TextoRes(4920));
        return;
    }
    // A change of upd1 16 alters which sequences exist, so they are loaded again and then applied.
    // A change of upd1 29, the first bank's value, keeps the list and just recalculates the other
    // banks from it.
    if (v.upd1.value(16) != bancos) {
        carregaSequencias();
        aplicaSequencia(true);
        mostraForma();
    } else if (v.upd1.value(29) != banco1) {
        aplicaSequencia(true);
        mostraForma();
    }
    mostraValores();
}

// Handles one move of a spinner, by arrow or by typing, much as confirmaCampo() handles a text.
// The field it belongs to comes from campoDoSpin_.
void frmProgram::spinMudou(const QString& spin, int valor)
{
    if (bCarregando || !ciclo_)
        return;
    const ValoresForma& v = ciclo_->valores();
    // Remembers the number that the tests further down compare, 16 for its own spinner and 29 for
    // the others; it has to be read before alteraValores().
    const qint32 antes = v.upd1.value(spin == QLatin1String("Upd1(16)") ? 16 : 29);
    // A spinner with a value list shows only list values: one click lands on the next one.
    const CampoJanela& campo = campos_.value(campoDoSpin_.value(spin));
    const qint32 passo = PassoDoSpin(forma_, dados_, spin, valor, v.upd1.value(SpinDoTexto(campo.indice)));
    if (passo != valor) {
        if (auto* sp = qobject_cast<QSpinBox*>(widgets_.value(spin))) {
            // setValue emits valueChanged and would re-enter this method. The flag makes that
            // inner call return at once, so the corrected value is stored a single time below.
            bCarregando = true;
            sp->setValue(passo);
            bCarregando = false;
        }
    }
    ciclo_->alteraValores([&](ValoresForma& editados) {
        ConfirmaSpin(campo, passo, editados);
        if (spin == QLatin1String("Upd1(51)") || spin == QLatin1String("Upd1(54)"))
            OrdenaRegistroHorario(editados);
    });
    if (spin == QLatin1String("Upd1(16)") && v.upd1.value(16) != antes) {
        carregaSequencias();
        aplicaSequencia(true);
        mostraForma();
    } else if (spin == QLatin1String("Upd1(29)") && v.upd1.value(29) != antes) {
        aplicaSequencia(true);
        mostraForma();
    }
    mostraValores();
}

void frmProgram::carregaSequencias()
{
    if (ciclo_)
        ciclo_->alteraValores([this](ValoresForma& v) { sequencia_.carrega(forma_, v); });
}

// recalcula is true after an edit by the user and false after a load through
// sequenciasDosValores(), which lets SequenciaBancos-style rules tell a fresh choice from values
// that came ready.
void frmProgram::aplicaSequencia(bool recalcula)
{
    if (ciclo_)
        ciclo_->alteraValores([this, recalcula](ValoresForma& v) { sequencia_.aplica(recalcula, campos_, forma_, v); });
}

void frmProgram::sequenciasDosValores()
{
    // Without page 4 the model shows no banks, and the sequences are left untouched.
    if (!ciclo_ || !forma_.abas[4])
        return;
    carregaSequencias();
    aplicaSequencia(false);
}

// Stores the new index and applies the rules that hang on that list. Changes made by
// mostraValores() and mostraForma() do not arrive here, as they block the box.
void frmProgram::listaMudou(const QString& lista, int indice)
{
    if (!ciclo_)
        return;
    ciclo_->alteraValores([&lista, indice](ValoresForma& v) { v.listas[lista] = indice; });
    const DadosModelo& d = ciclo_->dados();
    if (lista == QLatin1String("cbSeq")) {
        // Choosing a sequence rewrites bank values, so this branch shows the values again; the
        // lists below change just the shape of the form.
        if (!bCarregando) {
            aplicaSequencia(true);
            mostraForma();
            mostraValores();
        }
        return;
    }
    // cbTipoCh(4) and cbTipoCh(7) have rules of their own and must be tested before the general
    // prefix. For the rest the channel number is cut from the name: "cbTipoCh(2)" without its
    // first nine characters and the closing bracket gives 2.
    if (lista == QLatin1String("cbModo"))
        AplicaModoOperacao(d, forma_, indice);
    else if (lista == QLatin1String("cbMed"))
        AplicaModoMedicao(d, forma_, indice);
    else if (lista == QLatin1String("cbTipoCh(4)"))
        AplicaProtocoloServidor(forma_, indice);
    else if (lista == QLatin1String("cbTipoCh(7)"))
        AplicaTipoControle(forma_, indice);
    else if (lista.startsWith(QLatin1String("cbTipoCh(")))
        AplicaTipoCanal(forma_, lista.mid(9).chopped(1).toInt(), indice);
    else
        return;
    mostraForma();
}

// Stores the mark, then opens or closes the fields that depend on it. For a holiday box the number
// follows six characters of name, so "ckFer(3)" gives 3.
void frmProgram::checkMudou(const QString& nome, bool marcado)
{
    if (!ciclo_)
        return;
    ciclo_->alteraValores([&nome, marcado](ValoresForma& v) { DefineCheck(v, nome, marcado); });
    if (nome == QLatin1String("ckRegHor")) {
        AplicaRegistroHorario(forma_, marcado);
        mostraForma();
    } else if (nome.startsWith(QLatin1String("ckFer("))) {
        AplicaFeriado(forma_, nome.mid(6).chopped(1).toInt(), marcado);
        mostraForma();
    }
}

// Sees the events of the text boxes before they do. Movement between fields is tried first, then
// the mask of the field's kind; an event that neither consumes goes on to the box as usual.
// Returning true stops it there.
bool frmProgram::eventFilter(QObject* o, QEvent* e)
{
    auto* caixa = qobject_cast<QLineEdit*>(o);
    if (!caixa)
        return QDialog::eventFilter(o, e);
    const CampoJanela c = campos_.value(caixa->objectName());
    // Enter in a parameter field moves on to the next one; the device's own text boxes
    // (EdBox) take only their mask.
    if (e->type() == QEvent::KeyPress && c.tipo != CampoJanela::EdTexto) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (TeclaCampo(k->key(), k->modifiers(), caixa))
            return true;
    }
    clsMascara* m = c.tipo == CampoJanela::EdTexto                                  ? &vgMascaraEd
                    : (c.tipo == CampoJanela::Texto || c.tipo == CampoJanela::Hora) ? &vgMascara
                                                                                    : nullptr;
    // Date fields and plain text fields have no mask table here and pass through, as do fields
    // without an index.
    if (!m || c.indice < 0)
        return QDialog::eventFilter(o, e);
    if (m->TrataEvento(this, caixa, e) == clsMascara::Efeito::TeclaConsumida)
        return true;
    return QDialog::eventFilter(o, e);
}

// The suggested name is used for saving alone; the open dialog starts without one.
QString frmProgram::escolheArquivo(bool salvar, const QString& sugestao, const QString& filtro)
{
    const QString titulo = TextoRes(4920) + QLatin1Char(' ') + TextoRes(salvar ? 4137 : 4138);
    return salvar ? QFileDialog::getSaveFileName(this, titulo, sugestao, filtro)
                  : QFileDialog::getOpenFileName(this, titulo, QString(), filtro);
}

void frmProgram::salvaArquivo()
{
    if (!ciclo_)
        return;
    const DadosModelo& d = ciclo_->dados();
    QString nome = escolheArquivo(true, NomeArquivoPrograma(d.ref, d.serie), TextoRes(4139) + QStringLiteral(" (*.prs)"));
    if (nome.isEmpty())
        return;
    // The extension is added to whatever else was typed: "plan" becomes "plan.PRS" and "plan.txt"
    // becomes "plan.txt.PRS". carregaArquivo's button accepts either case.
    if (!TerminaCom(nome, QStringLiteral(".PRS")))
        nome += QStringLiteral(".PRS");
    GravaArquivoPrograma(nome, ciclo_->valores(), d.serie, d.ref, Relogio::atual().agora());
}

// Loads a programme file onto the equipment it names. The file is read twice: first over empty
// values, just to learn serial and reference, and then over the values of the selected equipment,
// which is known by that time.
void frmProgram::carregaArquivo(const QString& nome)
{
    if (rodando_) {
        // A tick is in an exchange: it ends at its next check, the file comes after it.
        porta_.defineParar(true);
        // Tries again each 50 ms until the running tick has ended. The name is captured by value
        // because the caller's string is gone by then, and the window as context cancels the retry
        // if it is destroyed.
        QTimer::singleShot(50, this, [this, nome] { carregaArquivo(nome); });
        return;
    }
    const ArquivoPrograma cabecalho = LeArquivoPrograma(nome, ValoresForma::Vazia());
    if (!cabecalho.ok)
        return;
    int achado = -1;
    for (int i = 0; i < cbEquip->count(); ++i) {
        const QString t = cbEquip->itemText(i);
        // The entry text carries the serial in its first nine characters and the reference in its
        // last nine, padded with blanks. Changing the layout of the list entries would break this
        // match.
        if (t.left(9).trimmed() == cabecalho.serie && t.right(9).trimmed() == cabecalho.ref)
            achado = i;
    }
    if (achado < 0) {
        Dialogos::atual().pergunta(TextoRes(6295), Dialogos::SoOk, Dialogos::Critico, TextoRes(330));
        return;
    }
    // No tick may run between the selection and the values of the file. From here on each way out
    // starts the timer again, or the window would stop communicating.
    tmComm->stop();
    if (achado != cbEquip->currentIndex() || !ciclo_) {
        // The window adopts that device before anything of the file is applied.
        cbEquip->setCurrentIndex(achado);
        selecao();
    }
    if (!ciclo_) {
        tmComm->start();
        return;
    }
    const ArquivoPrograma a = LeArquivoPrograma(nome, ciclo_->valores());
    // A copy, so the version found in the file shapes the form without changing the cycle's own
    // data.
    DadosModelo d = ciclo_->dados();
    d.versao = a.versao;
    HabilitaCamposModelo(d, forma_);
    ConfiguraAbas(d, forma_);
    // The fields are enabled for the file's version first; then the values replace the cycle's,
    // and the lists and sequences are derived from them.
    ciclo_->defineValores(a.valores);
    AplicaListasLidas(d, ciclo_->valores(), forma_);
    sequenciasDosValores();
    ciclo_->copiaCarregada(a.completo);
    DefinePainel(PainelLink::Stat, QStringLiteral("PRS"));
    DefinePainel(PainelLink::Dhc, QStringLiteral("PRG: ") + a.dataProg);
    lbStRec->setText(TextoRes(21201) + Relogio::atual().agora().toString(kHoraStatus));
    mostraForma();
    mostraValores();
    botEnviar->setEnabled(ciclo_->envioLiberado() && ckComm->isChecked());
    // Lowers the stop flag that a postponed load may have raised; left up, it would interrupt the
    // next exchange.
    porta_.defineParar(false);
    tmComm->start();
}

// Takes settings from a text file into the current values. Name and extension are handled as for
// programme files, and the screen is refreshed just when AplicaArquivoCloud() reports that it
// applied something.
void frmProgram::lerArquivoCloud()
{
    if (!ciclo_)
        return;
    QString nome = escolheArquivo(false, QString(), QStringLiteral(" (*.txt)"));
    if (nome.isEmpty())
        return;
    if (!QFileInfo(nome).fileName().contains(QLatin1Char('.')))
        nome += QStringLiteral(".txt");
    if (!TerminaCom(nome, QStringLiteral(".TXT"))) {
        Dialogos::atual().pergunta(TextoRes(9764) + QLatin1Char('\n'), Dialogos::SoOk, Dialogos::Critico, TextoRes(330));
        return;
    }
    bool aplicado = false;
    ciclo_->alteraValores([&](ValoresForma& v) {
        aplicado = AplicaArquivoCloud(nome, ciclo_->dados().serie, v, Dialogos::atual());
    });
    if (aplicado)
        mostraValores();
}

// Makes the window available under its name. The factory holds its own share of the link context,
// so windows opened later use the same one, and it passes no database, which leaves the window on
// the shared connection.
void RegistraJanelasProgramacao(const std::shared_ptr<ContextoLink>& link)
{
    RegistroJanelas::registra(QStringLiteral("frmProgram"),
                              [link](QWidget* p, const QVariantMap&) -> QWidget* { return new frmProgram(link, p); });
}
