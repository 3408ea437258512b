/*
 * Runs the dialog that asks what a report needs, stores the answers and starts the report. The
 * constructor builds the widgets under fixed object names, and captions, greying and the tariff
 * layout later find them by those names. IniciaRelatorio then fits the dialog to the report in
 * estado and fills the lists, each choice driving the next: installation, equipment, client,
 * collection, period. Cost reports show the tariff panel and the others the options panel. The
 * handlers keep estado and its range text in step with the widgets, and botOK_Click checks and
 * stores the panel before it runs the report.
 */
#include "frmRelatorio.h"

#include "Banco.h"
#include "Periodos.h"
#include "Configuracao.h"
#include "Conversoes.h"
#include "Derivacao.h"
#include "Dialogos.h"
#include "Equipamento.h"
#include "ModelosEquipamento.h"
#include "Globais.h"
#include "Pipeline.h"
#include "TabelaRelatorios.h"
#include "RegistroJanelas.h"
#include "Sistema.h"
#include "Textos.h"
#include "TrataErro.h"
#include "frmAdapta.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QKeyEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QSqlQuery>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <memory>

using namespace modRelat;

namespace {
// Returns the pointer it was given, so a widget can be created, named and assigned in one
// expression. The name is functional: captions, greying and the tariff layout look widgets up by
// it, so renaming one cuts it off from them.
template <class W>
W* Nomeado(W* w, const char* nome)
{
    w->setObjectName(QString::fromLatin1(nome));
    return w;
}

// The progress window as a run drives it (its two lines, its gauges, whether its Cancel
// can be pressed), while there is one; the cancel request is the program's. A gauge or a
// Cancel the run shows makes the window tall enough to show them.
ProgressoRelatorio ProgressoDaJanela(const std::unique_ptr<frmAdapta>& janela)
{
    // The callbacks hold a reference to the caller's unique_ptr, not to the window. They can
    // therefore be built while there is no window yet, start working once one is created, and do
    // nothing after it is reset. The unique_ptr must outlive the returned object.
    ProgressoRelatorio g;
    g.texto = [&janela](const QString& t) {
        if (janela)
            janela->Label2->setText(t);
    };
    g.legenda = [&janela](const QString& t) {
        if (janela)
            janela->Label1->setText(t);
    };
    g.gauge = [&janela](int v) {
        if (janela) {
            janela->defineAltura(1800);
            janela->SGauge->show();
            janela->SGauge->setValue(v);
        }
    };
    g.equipamentos = [&janela](int v, int maximo) {
        if (janela) {
            janela->defineAltura(1800);
            janela->defineLarguraGauge(2475);
            // The top of the range is at least 1, so a maximo of 0 gives 0..1 and not an empty
            // range. The position is held inside it: v = 7 with maximo = 5 shows 5.
            janela->gTabela->setRange(0, std::max(maximo, 1));
            janela->gTabela->setValue(std::clamp(v, 0, std::max(maximo, 1)));
            janela->gTabela->show();
        }
    };
    g.cancelavel = [&janela](bool b) {
        // Enabling Cancel also grows the window; disabling it leaves the height alone, so a gauge
        // already on show is not cut off.
        if (janela) {
            if (b)
                janela->defineAltura(1800);
            janela->Command1->setEnabled(b);
        }
    };
    g.soMensagens = [&janela] {
        if (janela)
            janela->defineAltura(880);
    };
    g.gaugeLargo = [&janela] {
        if (janela)
            janela->defineLarguraGauge(4960);
    };
    // The global flag is read at each call, so a request raised in the middle of a run is seen the
    // next time the run asks.
    g.cancelado = [] { return modGeral::vgCancelar; };
    return g;
}
}  // namespace

namespace {
QLabel* Rotulo(QWidget* pai, const char* nome) { return Nomeado(new QLabel(pai), nome); }

// A box never narrower than its longest value (as many figures as it takes), whatever its
// panel gives it: a demand or a tariff must show whole as it is typed.
void LarguraDosAlgarismos(QLineEdit* e)
{
    // The width is that of maxLength zeros plus text margins, to which the style adds its frame.
    // The box needs its maxLength first: with Qt's default of 32767 characters the minimum width
    // would be enormous.
    QStyleOptionFrame o;
    o.initFrom(e);
    o.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, e) : 0;
    const QMargins m = e->textMargins();
    // QLineEdit keeps two pixels each side of its text
    const int texto = e->fontMetrics().horizontalAdvance(QString(e->maxLength(), u'0')) + 4 + m.left() + m.right();
    const QSize caixa = e->style()->sizeFromContents(QStyle::CT_LineEdit, &o, QSize(texto, e->sizeHint().height()), e);
    e->setMinimumWidth(caixa.width());
}
QGroupBox* Quadro(QWidget* pai, const char* nome) { return Nomeado(new QGroupBox(pai), nome); }
}  // namespace

// The order matters. iniciaCaixas walks the boxes and names that the three build steps create, and
// ligaSinais comes last so that the opening values set before it do not run the handlers.
frmRelatorio::frmRelatorio(QWidget* principal) : QDialog(principal)
{
    setObjectName(QStringLiteral("frmRelatorio"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* raiz = new QHBoxLayout(this);
    montaSelecao(raiz);
    montaOpcoes(raiz);
    montaTarifas(raiz);
    iniciaCaixas();
    ligaSinais();
}

// Registers a numbered box three ways: by object name for lookups, by the Index property for
// aoSairCaixa, and in caixas_ for the loops. The dialog builds 0 to 5, 7 and 10 to 24. A number
// used twice would replace the earlier box in the map. The box itself belongs to its Qt parent.
QLineEdit* frmRelatorio::caixa(QWidget* pai, int n)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(QStringLiteral("EdBox%1").arg(n));
    e->setProperty("Index", n);
    caixas_.insert(n, e);
    return e;
}

// The selection half: the range, the installation, equipment, client and collection
// lists, the statistics items and the buttons.
void frmRelatorio::montaSelecao(QHBoxLayout* raiz)
{
    auto* esquerda = new QVBoxLayout;
    raiz->addLayout(esquerda);
    auto* faixa = new QGridLayout;
    esquerda->addLayout(faixa);
    DTPick0 = Nomeado(new QDateEdit(this), "DTPick0");
    DTPick1 = Nomeado(new QDateEdit(this), "DTPick1");
    for (auto* d : {DTPick0, DTPick1}) {
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        // cbEquip_Click puts this same span back for each equipment, because cbColeta_Click may
        // have narrowed it to one collection. Keep the two places equal.
        d->setDateRange(QDate(1980, 1, 1), QDate(2190, 12, 31));
        d->setCalendarPopup(true);
    }
    EdBox2 = caixa(this, 2);
    EdBox3 = caixa(this, 3);
    botZH = Nomeado(new QToolButton(this), "botZH");
    botZH->setText(QStringLiteral("!"));
    botZH->setToolTip(TextoRes(9944));
    lblFaixa1 = Rotulo(this, "lblFaixa1");
    lblFaixa4 = Rotulo(this, "lblFaixa4");
    faixa->addWidget(Rotulo(this, "lblFaixa0"), 0, 0);
    faixa->addWidget(DTPick0, 0, 1);
    faixa->addWidget(Rotulo(this, "lblFaixa3"), 0, 2);
    faixa->addWidget(DTPick1, 0, 3);
    faixa->addWidget(lblFaixa1, 1, 0);
    faixa->addWidget(EdBox2, 1, 1);
    faixa->addWidget(lblFaixa4, 1, 2);
    faixa->addWidget(EdBox3, 1, 3);
    faixa->addWidget(botZH, 1, 4);
    ckIntervalo = Nomeado(new QCheckBox(this), "ckIntervalo");
    ckIntervalo->hide();
    esquerda->addWidget(ckIntervalo);
    // Takes the member pointers by reference and fills both. The list is a child of its group box,
    // so disabling or hiding the frame takes the list with it.
    auto grupo = [&](QGroupBox*& g, QComboBox*& c, const char* ng, const char* nc) {
        g = Quadro(this, ng);
        c = Nomeado(new QComboBox(g), nc);
        (new QVBoxLayout(g))->addWidget(c);
        esquerda->addWidget(g);
    };
    grupo(frameSel1, cbSel1, "frameSel1", "cbSel1");
    grupo(frameEquip, cbEquip, "frameEquip", "cbEquip");
    grupo(frameCliente, cbCliente, "frameCliente", "cbCliente");
    grupo(frameColeta, cbColeta, "frameColeta", "cbColeta");
    // A fixed-width font keeps the padded place names and the dates of the collection list in
    // columns.
    for (auto* c : {cbCliente, cbColeta})
        c->setFont(QFont(QStringLiteral("Liberation Mono"), 8));
    Option1_0 = Nomeado(new QRadioButton(this), "Option1_0");
    Option1_1 = Nomeado(new QRadioButton(this), "Option1_1");
    // Both stay hidden unless IniciaRelatorio finds that the report chooses between voltage and
    // current.
    Option1_0->hide();
    Option1_1->hide();
    esquerda->addWidget(Option1_0);
    esquerda->addWidget(Option1_1);
    lbEstat = Rotulo(this, "lbEstat");
    lsEstat = Nomeado(new QListWidget(this), "lsEstat");
    esquerda->addWidget(lbEstat);
    esquerda->addWidget(lsEstat);
    auto* botoes = new QHBoxLayout;
    botOK = Nomeado(new QPushButton(QStringLiteral("&OK"), this), "botOK");
    botCancelar = Nomeado(new QPushButton(this), "botCancelar");
    botDemandas = Nomeado(new QPushButton(TextoRes(20460), this), "botDemandas");
    botDemandas->hide();
    botoes->addWidget(botOK);
    botoes->addWidget(botCancelar);
    botoes->addWidget(botDemandas);
    esquerda->addLayout(botoes);

}

// The options panel: printing, divisors, peak time and demand interval.
void frmRelatorio::montaOpcoes(QHBoxLayout* raiz)
{
    Painel2 = Nomeado(new QWidget(this), "Painel2");
    auto* op = new QVBoxLayout(Painel2);
    auto* frameImp = Quadro(Painel2, "frameImp");
    auto* imp = new QGridLayout(frameImp);
    lsCampos = Nomeado(new QListWidget(frameImp), "lsCampos");
    lbCS = Rotulo(frameImp, "lbCS");
    imp->addWidget(Rotulo(frameImp, "Label5"), 0, 0);
    imp->addWidget(lbCS, 0, 1);
    imp->addWidget(lsCampos, 1, 0, 1, 2);
    cbCH = Nomeado(new QComboBox(frameImp), "cbCH");
    imp->addWidget(Rotulo(frameImp, "Label3"), 2, 0);
    imp->addWidget(cbCH, 2, 1);
    cbTamanho = Nomeado(new QComboBox(frameImp), "cbTamanho");
    // The position matters, not the text: index 0 or 1 is vgTamFonte minus one. ConfiguraOpcoes
    // may swap the two texts for 8 and 9 without changing that meaning.
    cbTamanho->addItems({QStringLiteral(" 8"), QStringLiteral("10")});
    imp->addWidget(Rotulo(frameImp, "Label4"), 3, 0);
    imp->addWidget(cbTamanho, 3, 1);
    auto* fases = new QHBoxLayout;
    const char* nf[] = {"ckFase0", "ckFase1", "ckFase2", "ckFase3"};
    for (int i = 0; i < 4; ++i) {
        ckFase[i] = Nomeado(new QCheckBox(frameImp), nf[i]);
        fases->addWidget(ckFase[i]);
    }
    imp->addWidget(Rotulo(frameImp, "Label7"), 4, 0);
    imp->addLayout(fases, 4, 1);
    op->addWidget(frameImp);

    auto* frame11 = Quadro(Painel2, "Frame1_1");
    auto* div = new QGridLayout(frame11);
    EdBox0 = caixa(frame11, 0);
    Upd1_0 = Nomeado(new QSpinBox(frame11), "Upd1_0");
    Upd1_0->setRange(80, 99);
    div->addWidget(Rotulo(frame11, "Label0"), 0, 0);
    div->addWidget(EdBox0, 0, 1);
    div->addWidget(Upd1_0, 0, 2);
    EdBox1 = caixa(frame11, 1);
    Upd1_1 = Nomeado(new QSpinBox(frame11), "Upd1_1");
    // This control counts halves, because a QSpinBox holds whole numbers: 25 stands for 12.5 in
    // EdBox1, and the top value 1999 for 999.5.
    Upd1_1->setRange(0, 1999);
    div->addWidget(Rotulo(frame11, "Label6"), 1, 0);
    div->addWidget(EdBox1, 1, 1);
    div->addWidget(Upd1_1, 1, 2);
    ckX = Nomeado(new QCheckBox(frame11), "ckX");
    div->addWidget(ckX, 2, 0, 1, 3);
    op->addWidget(frame11);

    auto* frame0 = Quadro(Painel2, "Frame0");
    auto* ponta = new QHBoxLayout(frame0);
    DTPick2 = Nomeado(new QTimeEdit(frame0), "DTPick2");
    DTPick3 = Nomeado(new QTimeEdit(frame0), "DTPick3");
    ponta->addWidget(Rotulo(frame0, "Label1"));
    ponta->addWidget(DTPick2);
    ponta->addWidget(Rotulo(frame0, "Label2"));
    ponta->addWidget(DTPick3);
    op->addWidget(frame0);

    auto* frameDem = Quadro(Painel2, "frameDem");
    auto* dem = new QHBoxLayout(frameDem);
    EdBox4 = caixa(frameDem, 4);
    Upd1_4 = Nomeado(new QSpinBox(frameDem), "Upd1_4");
    Upd1_4->setRange(1, 60);
    dem->addWidget(Rotulo(frameDem, "lbMon4"));
    dem->addWidget(EdBox4);
    dem->addWidget(Upd1_4);
    op->addWidget(frameDem);
    raiz->addWidget(Painel2);

}

// The tariff panel of the cost reports.
void frmRelatorio::montaTarifas(QHBoxLayout* raiz)
{
    Painel3 = Nomeado(new QWidget(this), "Painel3");
    auto* ta = new QGridLayout(Painel3);
    // Adds one label and box pair. The label is named by RotuloDaCaixa, so the layout that
    // PainelTarifas returns can reach it by that name in cbGrupo_Click.
    auto linha = [&](QGroupBox* g, QFormLayout* f, int n, const QString& nomeRotulo) {
        // The Latin-1 temporary lives until the end of this statement, and Nomeado has copied the
        // name by then, so the raw pointer is not kept.
        f->addRow(Nomeado(new QLabel(g), nomeRotulo.toLatin1().constData()), caixa(g, n));
    };
    auto unidade = [](QWidget* pai, const char* nome) {
        auto* c = Nomeado(new QComboBox(pai), nome);
        c->addItems({QStringLiteral("m3"), QStringLiteral("litros"), TextoRes(9091)});
        // No unit is chosen at first. botOK_Click passes on whether cbUnidade, cbUnidade1_1 and
        // cbUnidade1_2 have a choice, so a list the user left alone must stay distinguishable from
        // one set to its first entry.
        c->setCurrentIndex(-1);
        return c;
    };
    auto* f110 = Quadro(Painel3, "Frame1_10");
    auto* l110 = new QFormLayout(f110);
    cbGrupo = Nomeado(new QComboBox(f110), "cbGrupo");
    // The item data holds the group number 0..3. Code must use the data and not the position,
    // because CarregaTarifas may remove entries from the front and shift the positions.
    for (int i = 0; i < 4; ++i)
        cbGrupo->addItem(TextoRes(20474 + i), i);
    l110->addRow(Rotulo(f110, "Label51"), cbGrupo);
    linha(f110, l110, 10, RotuloDaCaixa(10));
    cbUnidade = unidade(f110, "cbUnidade");
    l110->addRow(Rotulo(f110, "Label1_3"), cbUnidade);
    ta->addWidget(f110, 0, 0);
    auto* f2 = Quadro(Painel3, "Frame2");
    auto* l2 = new QFormLayout(f2);
    linha(f2, l2, 11, RotuloDaCaixa(11));
    linha(f2, l2, 12, RotuloDaCaixa(12));
    ta->addWidget(f2, 0, 1);
    auto* f14 = Quadro(Painel3, "Frame14");
    auto* l14 = new QHBoxLayout(f14);
    DTPick4 = Nomeado(new QTimeEdit(f14), "DTPick4");
    DTPick5 = Nomeado(new QTimeEdit(f14), "DTPick5");
    l14->addWidget(Rotulo(f14, "Label26"));
    l14->addWidget(DTPick4);
    l14->addWidget(Rotulo(f14, "Label25"));
    l14->addWidget(DTPick5);
    ta->addWidget(f14, 1, 0, 1, 2);
    // Builds an inner frame with one row per box number, in the order given. It returns the layout
    // along with the frame so that the caller can append a unit list below the boxes.
    auto interno = [&](QGroupBox* pai, const char* nome, std::initializer_list<int> ns) {
        auto* g = Quadro(pai, nome);
        auto* l = new QFormLayout(g);
        for (int n : ns)
            linha(g, l, n, RotuloDaCaixa(n));
        return std::pair{g, l};
    };
    auto* f111 = Quadro(Painel3, "Frame1_11");
    auto* l111 = new QGridLayout(f111);
    auto [f10, l10] = interno(f111, "Frame10", {13, 23, 19});
    cbUnidade1_1 = unidade(f10, "cbUnidade1_1");
    l10->addRow(Rotulo(f10, "Label1_0"), cbUnidade1_1);
    auto [f11, l11] = interno(f111, "Frame11", {14, 15, 22});
    cbUnidade1_2 = unidade(f11, "cbUnidade1_2");
    l11->addRow(Rotulo(f11, "Label1_1"), cbUnidade1_2);
    auto [f23, l23] = interno(f111, "Frame23", {7});
    // This list and cbUnidade1_4 have no member of their own; botOK_Click finds them by name when
    // it fills vgUnidade1. The empty label keeps the list in the field column.
    l23->addRow(QString(), unidade(f23, "cbUnidade1_3"));
    auto [f24, l24] = interno(f111, "Frame24", {5});
    l24->addRow(QString(), unidade(f24, "cbUnidade1_4"));
    l111->addWidget(f10, 0, 0);
    l111->addWidget(f11, 0, 1);
    l111->addWidget(f23, 1, 0);
    l111->addWidget(f24, 1, 1);
    ta->addWidget(f111, 2, 0, 1, 2);
    auto* f112 = Quadro(Painel3, "Frame1_12");
    auto* l112 = new QHBoxLayout(f112);
    l112->addWidget(interno(f112, "Frame12", {16, 24, 20}).first);
    l112->addWidget(interno(f112, "Frame13", {17, 18, 21}).first);
    ta->addWidget(f112, 3, 0, 1, 2);
    raiz->addWidget(Painel3);
    for (auto* t : {DTPick2, DTPick3, DTPick4, DTPick5})
        t->setDisplayFormat(QStringLiteral("HH:mm"));

}

// Masks, captions and the values the dialog opens with.
void frmRelatorio::iniciaCaixas()
{
    vgMascara.Inicializa(QStringLiteral("EdBox"));
    for (const MascaraCaixa& m : MascarasRelatorio())
        vgMascara.Mascara(m.caixa, m.mascara, m.tipo);
    for (auto it = caixas_.cbegin(); it != caixas_.cend(); ++it) {
        const int n = it.key();
        // Demand boxes take 5 characters and the other tariff boxes 10. Boxes 0 and 4 hold two
        // digits, box 1 holds up to "999,5", and the remaining boxes 2 and 3 hold a time such as
        // 23:59:59, which is 8.
        it.value()->setMaxLength(n == 5 || n == 7 || (n >= 10 && n <= 24) ? (CaixaDeDemanda(n) ? 5 : 10)
                                 : n == 0 || n == 4                          ? 2
                                 : n == 1                                    ? 5
                                                                             : 8);
        // Must follow setMaxLength, from which the width is computed.
        LarguraDosAlgarismos(it.value());
        // The filter brings the box's focus and key events to eventFilter, which applies the mask
        // and, on leaving, calls aoSairCaixa.
        it.value()->installEventFilter(this);
    }
    CarregaLegendasRelatorio();
    // The signals are not connected yet, so each spin control and its box are set separately here.
    Upd1_0->setValue(95);
    EdBox0->setText(QStringLiteral("95"));
    EdBox1->setText(QStringLiteral("0") + QLocale().decimalPoint() + u'0');
    Upd1_4->setValue(60);
    EdBox4->setText(QStringLiteral("60"));
    // These widgets have no mask; they are filtered so that Enter moves on from them instead of
    // pressing the default button.
    for (QWidget* w : std::initializer_list<QWidget*>{cbTamanho, cbGrupo, DTPick0, DTPick1, DTPick2, DTPick3, DTPick4, DTPick5,
                                                      ckFase[0], ckFase[1], ckFase[2], ckFase[3], cbCH, lsCampos, cbEquip,
                                                      Option1_0, Option1_1, cbCliente, ckIntervalo, cbSel1, cbColeta})
        w->installEventFilter(this);

}

void frmRelatorio::ligaSinais()
{
    // The dialog destroys itself, so it must live on the heap. deleteLater waits for the event
    // loop, because this code runs inside a signal of one of the dialog's own children.
    connect(botCancelar, &QPushButton::clicked, this, [this] { deleteLater(); });
    connect(botOK, &QPushButton::clicked, this, &frmRelatorio::botOK_Click);
    connect(botZH, &QToolButton::clicked, this, [this] {
        EdBox2->setText(QStringLiteral("00:00:00"));
        EdBox3->setText(QStringLiteral("23:59:59"));
    });
    connect(botDemandas, &QPushButton::clicked, this, &frmRelatorio::botDemandas_Click);
    // activated fires when the user picks an entry, not when code calls setCurrentIndex. Code that
    // changes one of these lists therefore has to call the matching handler itself, as
    // preencheEquip does with cbEquip_Click.
    connect(cbSel1, &QComboBox::activated, this, [this] { cbSel1_Click(); });
    connect(cbEquip, &QComboBox::activated, this, [this] { cbEquip_Click(); });
    connect(cbCliente, &QComboBox::activated, this, [this] { cbCliente_Click(); });
    connect(cbColeta, &QComboBox::activated, this, [this] { cbColeta_Click(); });
    connect(cbGrupo, &QComboBox::activated, this, [this] { cbGrupo_Click(); });
    // The count of ticked quantities is taken afresh on each change, so it needs no running total
    // that could drift when the list is refilled.
    connect(lsCampos, &QListWidget::itemChanged, this, [this] {
        int n = 0;
        for (int i = 0; i < lsCampos->count(); ++i)
            n += lsCampos->item(i)->checkState() == Qt::Checked;
        lbCS->setText(QString::number(n));
    });
    // the set-point and interval boxes follow their spin controls; the kVAr box shows
    // half its spin control's value
    connect(Upd1_0, &QSpinBox::valueChanged, this, [this](int v) {
        // ajustando_ is set while aoSairCaixa updates both the control and the box. Without this
        // test the signal would write the box in the middle of that update.
        if (!ajustando_)
            EdBox0->setText(QString::number(v));
    });
    connect(Upd1_4, &QSpinBox::valueChanged, this, [this](int v) {
        if (!ajustando_)
            EdBox4->setText(QString::number(v));
    });
    connect(Upd1_1, &QSpinBox::valueChanged, this, [this](int v) {
        if (ajustando_)
            return;
        // Marks the update as the dialog's own while the box is written.
        ajustando_ = true;
        // Half the count with one decimal, in the separator of the locale: 25 becomes 12.5, shown
        // as 12,5 where the comma is used.
        EdBox1->setText(QString::number(v / 2.0, 'f', 1).replace(u'.', QLocale().decimalPoint()));
        ajustando_ = false;
    });
    connect(DTPick0, &QDateEdit::dateChanged, this, &frmRelatorio::DTPick0_Change);
    // Any edit of the period rebuilds the range text, so estado follows the widgets while the user
    // is still typing.
    connect(DTPick1, &QDateEdit::dateChanged, this, [this] { MontaTextoFaixa(); });
    for (auto* e : {EdBox2, EdBox3})
        connect(e, &QLineEdit::textChanged, this, [this] { MontaTextoFaixa(); });
}

void frmRelatorio::CarregaLegendasRelatorio()
{
    // Each entry pairs an object name with a text number. The dialog's own name sets the window
    // title. A name with no widget yields null, all three casts then fail and the entry is passed
    // over.
    for (const auto& [nome, numero] : LegendasRelatorio()) {
        const QString texto = TextoRes(numero);
        if (nome == objectName()) {
            setWindowTitle(texto);
            continue;
        }
        QObject* o = findChild<QObject*>(nome);
        if (auto* g = qobject_cast<QGroupBox*>(o))
            g->setTitle(texto);
        else if (auto* l = qobject_cast<QLabel*>(o))
            l->setText(texto);
        else if (auto* b = qobject_cast<QAbstractButton*>(o))
            b->setText(texto);
    }
}

// Runs when a numbered box loses the focus. It first brings the box and its spin control to one
// value, then lets the mask finish the text, and last gives the tariff boxes their display format.
void frmRelatorio::aoSairCaixa(QLineEdit* caixa)
{
    const int n = caixa->property("Index").toInt();
    QSpinBox* spin = n == 0 ? Upd1_0 : n == 1 ? Upd1_1 : n == 4 ? Upd1_4 : nullptr;
    if (spin && !ajustando_) {
        // The limits come from the spin control, so the box and the control share one range, such
        // as 80..99 for box 0. The rounded value goes to the control and its matching text to the
        // box.
        const CaixaArredondada a = ArredondaCaixa(n, caixa->text(), spin->minimum(), spin->maximum());
        ajustando_ = true;
        spin->setValue(a.valor);
        caixa->setText(a.texto);
        ajustando_ = false;
    }
    vgMascara.AjustaMascara(caixa);
    // Boxes 5, 7, 11 and 12 are left out and keep the text as the mask left it.
    if (n == 10 || (n >= 13 && n <= 24))
        caixa->setText(FormataCaixaTarifa(n, NumDbl(caixa->text())));
}

// Handles three things: the mask on entering a numbered box, its clean-up on leaving, and key
// presses. Returning true stops the event, and false lets the widget have it. Focus events go on
// to the base filter, so the widget still receives them.
bool frmRelatorio::eventFilter(QObject* o, QEvent* e)
{
    auto* w = qobject_cast<QWidget*>(o);
    auto* caixa = qobject_cast<QLineEdit*>(o);
    // A line edit that is not one of the numbered boxes has no mask or Index and is treated like
    // any other widget.
    if (caixa && !caixas_.values().contains(caixa))
        caixa = nullptr;
    if (caixa && e->type() == QEvent::FocusIn)
        vgMascara.TrataEvento(this, caixa, e);
    else if (caixa && e->type() == QEvent::FocusOut)
        aoSairCaixa(caixa);
    if (!w || e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    // the mask applies a typed key to the box itself
    if (caixa && !enter) {
        // A consumed key stops here, since the mask has already dealt with it. A free key goes to
        // the box as typed. Any other outcome falls through to the dialog's normal filter.
        const clsMascara::Efeito efeito = vgMascara.TrataEvento(this, caixa, e, false);
        if (efeito == clsMascara::Efeito::TeclaConsumida)
            return true;
        if (efeito == clsMascara::Efeito::TeclaLivre)
            return false;
    }
    if (!enter)
        return QDialog::eventFilter(o, e);
    // Enter never reaches the control, nor the dialog's default button: it moves on
    int tecla = 13;
    // The quantity list gets its say first. If the handler changes tecla from 13, the test below
    // ends the event without moving the focus.
    if (w == lsCampos)
        TeclaFormulario(tecla, w);
    if (tecla != 13)
        return true;
    if (qobject_cast<QAbstractSpinBox*>(w))
        focusNextPrevChild(true);  // a Tab inside a date or time picker only moves between its fields
    else
        EnterParaTab(tecla);
    return true;
}

// caixas_ is destroyed before the QWidget base deletes the child widgets, while eventFilter reads
// it. The filters therefore have to come off here, with the members still alive.
frmRelatorio::~frmRelatorio()
{
    // the children outlive this part of the dialog: their last focus events must not reach it
    for (QWidget* w : findChildren<QWidget*>())
        w->removeEventFilter(this);
}

// The row is looked up afresh from vgNomeRel at each call. Once a run changes that code, another
// call may return a different row.
const LinhaRelatorio& frmRelatorio::linha() const { return LinhaOuVazia(estado.vgNomeRel); }

// Copies the widgets into a plain record so that the range logic need not know the dialog. Lists
// without a choice are flagged separately from their text.
EntradaFaixa frmRelatorio::entradaFaixa() const
{
    EntradaFaixa e;
    e.clienteEscolhido = cbCliente->currentIndex() >= 0;
    e.clienteTexto = cbCliente->currentText();
    e.coletaEscolhida = cbColeta->currentIndex() >= 0;
    // coletas_ runs parallel to the list and holds the full dates with year and seconds, which the
    // visible entry shortens. With nothing chosen the index is -1 and value() returns an empty
    // text.
    e.coletaTexto = coletas_.value(cbColeta->currentIndex());
    e.dataIni = DTPick0->date().toString(QStringLiteral("dd/MM/yyyy"));
    e.dataFim = DTPick1->date().toString(QStringLiteral("dd/MM/yyyy"));
    // A box holding just the two separators counts as no time at all.
    auto hora = [](QLineEdit* b) { return b->text() == QLatin1String("::") ? QString() : b->text(); };
    e.horaIni = hora(EdBox2);
    e.horaFim = hora(EdBox3);
    e.equipEscolhido = cbEquip->currentIndex() >= 0;
    const QString t = cbEquip->currentText();
    // Undoes the entry built in preencheEquip: nine characters of serial number, " - ", nine of
    // reference. A serial of 1234 is padded to nine on the left side and trimmed back to 1234
    // here.
    e.serie = t.left(9).trimmed();
    e.ref = t.right(9).trimmed();
    e.instalaEscolhida = cbSel1->currentIndex() >= 0;
    e.codInstala = cbSel1->currentData().toInt();
    e.descInstala = cbSel1->currentText();
    return e;
}

// The qualified name is needed, because inside the class the plain one means this method. It
// copies the current widgets into estado; cbEquip_Click relies on it to find the code of the
// equipment just chosen.
void frmRelatorio::MontaTextoFaixa() { modRelat::MontaTextoFaixa(estado, entradaFaixa()); }

// Expects estado to hold the report code, the title and the vgPede flags already. It sets what is
// shown, restores the last answers, and then fills the lists, whose handlers may replace the
// period again. The range text is rebuilt last, when everything has settled.
bool frmRelatorio::IniciaRelatorio()
{
    // no printer does not stop a report: the preview and PDF work without one
    EstadoRelatorio& r = estado;
    setWindowTitle(r.vgTitulo);
    r.vgRelTP = 1;
    DTPick0->setEnabled(r.vgPedeData);
    DTPick1->setEnabled(r.vgPedeData);
    for (QWidget* w : std::initializer_list<QWidget*>{EdBox2, EdBox3, botZH, lblFaixa1, lblFaixa4}) {
        w->setEnabled(r.vgPedeHora);
        w->setVisible(r.vgPedeHora);
    }
    ckIntervalo->hide();
    if (r.vgPedeInst)
        frameSel1->setTitle(TextoRes(464));
    frameSel1->setEnabled(r.vgPedeInst);
    frameSel1->setVisible(r.vgPedeInst);
    frameEquip->setEnabled(r.vgPedeEquip);
    cbEquip->setEnabled(r.vgPedeData);
    const LinhaRelatorio& l = linha();
    const bool estat = l.listaEstat;
    lbEstat->setVisible(estat);
    lsEstat->setVisible(estat);
    // The answers of the last report, read by position: 0 and 1 the dates, 2 and 3 the times, 4
    // the installation, 6 the voltage or current choice, 7 the client, 12 to 14 the values copied
    // below. A position beyond the end reads as empty text.
    const auto& f = modGeral::vgFaixa;
    const QDate d0 = QDate::fromString(f.value(0), QStringLiteral("dd/MM/yyyy"));
    const QDate d1 = QDate::fromString(f.value(1), QStringLiteral("dd/MM/yyyy"));
    // The length of the period in days, such as 30 from 01/03 to 31/03, or 0 when either date
    // cannot be read. It is set before the dates, because setting them fires DTPick0_Change.
    diasFaixa_ = d0.isValid() && d1.isValid() ? d0.daysTo(d1) : 0;
    // A date that cannot be read opens the period at that end of the allowed span.
    DTPick0->setDate(d0.isValid() ? d0 : DTPick0->minimumDate());
    DTPick1->setDate(d1.isValid() ? d1 : DTPick1->maximumDate());
    EdBox2->setText(f.value(2));
    EdBox3->setText(f.value(3));
    r.vgFatura = f.value(12);
    r.vgMultTap = f.value(13);
    r.vgPotInstalada = f.value(14);
    // Exactly one of the two panels is shown, and botOK_Click makes the same test to decide which
    // one to read.
    const bool custo = CodigoDeCusto(r.vgNomeRel);
    Painel2->setVisible(!custo);
    Painel3->setVisible(custo);
    if (l.tituloEquip)
        frameEquip->setTitle(TextoRes(l.tituloEquip));
    if (r.vgPedeInst) {
        QSqlQuery q(modData::vgConexao());
        if (q.exec(QStringLiteral("SELECT COD_INSTALA,DESC_INSTALA FROM INSTALACAO ORDER BY DESC_INSTALA")))
            while (q.next())
                cbSel1->addItem(q.value(1).toString(), q.value(0));
        // When the saved installation no longer exists, findData returns -1 and none is chosen.
        cbSel1->setCurrentIndex(cbSel1->findData(f.value(4).toInt()));
    }
    // With an installation list, the equipment comes from the chosen installation through
    // cbSel1_Click; otherwise all of it is listed. Either way the fill ends in cbEquip_Click if it
    // is reached.
    if (r.vgPedeEquip) {
        if (r.vgPedeInst)
            cbSel1_Click();
        else
            preencheEquip(QStringLiteral("SELECT E.REF,E.SERIE,E.LIGACAO FROM EQUIP E JOIN DET_EQUIP D ON D.REF=E.REF "
                                         "ORDER BY E.REF,E.SERIE"),
                          {}, l.soMedicaoPropria);
    }
    // Comes after the equipment fill, which enables this list by whether the equipment is
    // portable. The frame around it keeps that state, and a disabled frame still disables the
    // list.
    cbCliente->setEnabled(r.vgPedeCliente);
    if (l.tensaoOuCorrente) {
        Option1_0->show();
        Option1_1->show();
        (f.value(6).toInt() == 1 ? Option1_1 : Option1_0)->setChecked(true);
    }
    if (l.opcoesAoAbrir)
        ConfiguraOpcoes();
    // The installation row does not depend on the equipment, so it is loaded once here. The other
    // cost reports load their row in cbEquip_Click.
    if (TarifaDaInstalacao(r.vgNomeRel))
        CarregaTarifas();  // the installation row
    // The button belongs to the layout whose group list CarregaTarifas cuts to two entries.
    botDemandas->setVisible(l.gruposVerdeAzul);
    MontaTextoFaixa();
    return true;
}

// Expects a query that returns reference, serial and connection in that order, with one value for
// each placeholder. It lists the models the report can use, selects one and runs cbEquip_Click for
// it, even when the list stays empty.
void frmRelatorio::preencheEquip(const QString& sql, const QVariantList& valores, bool soComMedicaoPropria)
{
    cbEquip->clear();
    QSqlQuery q(modData::vgConexao());
    q.prepare(sql);
    for (const auto& v : valores)
        q.addBindValue(v);
    // The program's choice when it has registers to show, else the equipment collected last.
    const EquipamentoEscolhido programa = EquipamentoDoPrograma();
    const EquipamentoProposto proposto = EquipamentoComRegistros(modData::vgConexao(), programa.ref, programa.serie);
    int escolhido = -1, doPrograma = -1;
    if (q.exec()) {
        while (q.next()) {
            const QString ref = q.value(0).toString(), serie = q.value(1).toString();
            const Modelos::Modelo modelo = Modelos::Exato(ref);
            if (soComMedicaoPropria && !modelo.medicaoPropria())
                continue;
            // A report about harmonics lists just the models that have them.
            if (linha().soHarmonicos && !modelo.harmonicas().existe())
                continue;
            const QString lig = q.value(2).toString();
            // The item data packs what cbEquip_Click needs later: 1 portable, 7 connection D, 8
            // connection Y, 0 anything else. Portable is tested first, because such equipment
            // takes its connection from the chosen collection.
            const int dado = modelo.portatil() ? 1 : lig == QLatin1String("D") ? 7 : lig == QLatin1String("Y") ? 8 : 0;
            // The columns are a contract: cbEquip_Click and entradaFaixa cut the serial and the
            // reference back out with left(9) and right(9). Change the widths in all three places
            // together.
            cbEquip->addItem(AlinhaEsquerda(serie, 9) + QStringLiteral(" - ") + AlinhaDireita(ref, 9), dado);
            if (ref == proposto.ref && serie == proposto.serie)
                escolhido = cbEquip->count() - 1;
            if (ref == programa.ref && serie == programa.serie)
                doPrograma = cbEquip->count() - 1;
        }
    }
    // The proposed equipment wins, then the program's own choice. If neither survived the filters,
    // the index is -1 and nothing is chosen.
    cbEquip->setCurrentIndex(escolhido >= 0 ? escolhido : doPrograma);
    // Selecting by code does not emit activated, so the handler is called here. With no choice it
    // disables the statistics list and returns.
    cbEquip_Click();
}

void frmRelatorio::cbSel1_Click()
{
    // A report that asks no equipment has no list to refill, and its vgCodInstala stays as it was.
    if (!estado.vgPedeEquip)
        return;
    cbEquip->clear();
    if (cbSel1->currentIndex() < 0)
        return;
    estado.vgCodInstala = cbSel1->currentData().toInt();
    QSqlQuery q(modData::vgConexao());
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM EQUIP WHERE COD_INSTALA=?"));
    q.addBindValue(estado.vgCodInstala);
    // The message appears when the count was read and is zero. A query that fails goes on to the
    // normal fill.
    if (q.exec() && q.next() && q.value(0).toInt() == 0) {
        Dialogos::atual().avisa(TextoRes(337), TextoRes(44));
        return;
    }
    preencheEquip(QStringLiteral("SELECT E.REF,E.SERIE,E.LIGACAO FROM EQUIP E JOIN DET_EQUIP D ON D.REF=E.REF "
                                 "WHERE E.COD_INSTALA=? ORDER BY E.REF,E.SERIE"),
                  {estado.vgCodInstala}, false);
}

// The order matters. The choice is first made the program's equipment, then MontaTextoFaixa
// resolves its code, and the queries further down bind that code. Moving them up would make them
// read the data of the equipment chosen before.
void frmRelatorio::cbEquip_Click()
{
    EstadoRelatorio& r = estado;
    lsEstat->setEnabled(cbEquip->currentIndex() >= 0);
    if (cbEquip->currentIndex() < 0)
        return;
    const QString t = cbEquip->currentText();
    // The equipment chosen here becomes the program's; the range text below finds its code.
    EquipamentoEscolhido escolhido = EquipamentoDoPrograma();
    escolhido.serie = t.left(9).trimmed();
    escolhido.ref = t.right(9).trimmed();
    DefineEquipamentoDoPrograma(escolhido);
    const Modelos::Modelo modelo = Modelos::Exato(escolhido.ref);
    r.vgKM7600 = modelo.integrador();
    r.vgKM7600A = modelo.varianteA(escolhido.serie);
    r.vgKM8700 = modelo.geracaoPossivel();
    MontaTextoFaixa();
    if (linha().listaEstat) {
        CarregaEquipamento(EquipamentoDoPrograma());
        lsEstat->clear();
        // Descriptions count from 1 while the marks are a string counted from 0, hence i - 1: with
        // marks 101, descriptions 1 and 3 come ticked. Blank descriptions get no entry.
        for (int i = 1; i < int(modEquipamento::vgDescEstat.size()); ++i) {
            if (modEquipamento::vgDescEstat[i].isEmpty())
                continue;
            auto* it = new QListWidgetItem(modEquipamento::vgDescEstat[i], lsEstat);
            it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
            it->setCheckState(modEquipamento::vgVEstat.mid(i - 1, 1) == QLatin1String("1") ? Qt::Checked : Qt::Unchecked);
        }
    }
    const int dado = cbEquip->currentData().toInt();
    r.bTemCliente = dado == 1;
    // Equipment that is not portable has a fixed connection, decoded here from the item data. For
    // a portable one cbColeta_Click sets it from the collection.
    if (!r.bTemCliente) {
        r.vgLigacao = dado == 7 ? QStringLiteral("D") : dado == 8 ? QStringLiteral("Y") : QStringLiteral(" ");
    }
    // Clients and collections exist for portable equipment alone, so both lists and their frames
    // are greyed for the rest.
    for (QWidget* w : {static_cast<QWidget*>(cbCliente), static_cast<QWidget*>(frameCliente),
                       static_cast<QWidget*>(frameColeta), static_cast<QWidget*>(cbColeta)})
        w->setEnabled(r.bTemCliente);
    if (r.bTemCliente && r.vgPedeCliente) {
        cbCliente->clear();
        QSqlQuery q(modData::vgConexao());
        q.prepare(QStringLiteral("SELECT CLI.CODIGO,CLI.NOME FROM CLIENTES CLI WHERE CLI.CODIGO IN (SELECT DISTINCT "
                                 "COL.CLIENTE FROM COLETAS COL WHERE COD_EQUIP=?) ORDER BY CLI.NOME"));
        q.addBindValue(EquipamentoDoPrograma().codigo);
        // The client of the last report comes chosen.
        const QString guardado = modGeral::vgFaixa.value(7);
        int escolhido = -1;
        if (q.exec())
            while (q.next()) {
                cbCliente->addItem(q.value(0).toString() + QStringLiteral(" - ") + q.value(1).toString());
                // The saved client is its three-character code, the same cut that cbCliente_Click
                // makes from the start of the entry.
                if (!guardado.isEmpty() && cbCliente->itemText(cbCliente->count() - 1).left(3) == guardado)
                    escolhido = cbCliente->count() - 1;
            }
        // Stays at -1 when the saved client has no collections on this equipment. cbCliente_Click
        // is called further down, once the date limits have been reset.
        cbCliente->setCurrentIndex(escolhido);
    }
    // Each equipment starts from the whole date range; a portable one's collection then
    // narrows it (or, with none chosen, disables the period).
    for (QDateEdit* d : {DTPick0, DTPick1}) {
        d->setDateRange(QDate(1980, 1, 1), QDate(2190, 12, 31));
        d->setEnabled(r.vgPedeData);
    }
    EdBox2->setEnabled(r.vgPedeHora);
    EdBox3->setEnabled(r.vgPedeHora);
    botZH->setEnabled(r.vgPedeHora && !r.bTemCliente);
    // Portable equipment takes its period from a collection, through the client handler. Other
    // equipment loads its own period, and where the report asks no time the times are set to cover
    // whole days.
    if (r.bTemCliente) {
        cbCliente_Click();
    } else if (r.vgPedeData) {
        CarregaPeriodoEquip(EquipamentoDoPrograma().codigo);
        if (!r.vgPedeHora) {
            EdBox2->setText(QStringLiteral("00:00:00"));
            EdBox3->setText(QStringLiteral("23:59:59"));
        }
    }
    if (CodigoDeCusto(r.vgNomeRel)) {
        // The input names must be in the list before the tariffs load, because cbGrupo_Click, run
        // at the end of that load, picks the values by the chosen entry.
        if (linha().custo == PainelCusto::Entrada)
            CarregaEntradasDigitais();
        if (!TarifaDaInstalacao(r.vgNomeRel))
            CarregaTarifas();
    } else {
        if (linha().opcoes.vgRelMed && modelo.geracaoPossivel()) {
            // the generated quantities only from the firmware that measures them
            QSqlQuery q(modData::vgConexao());
            q.prepare(QStringLiteral("SELECT VERSAO FROM EQUIP WHERE CODIGO=?"));
            q.addBindValue(EquipamentoDoPrograma().codigo);
            const QString versao = q.exec() && q.next() ? q.value(0).toString().trimmed() : QString();
            // Replaces the flag set from the model alone. It has to be settled before
            // ConfiguraOpcoes, which uses vgKM8700 to decide which quantities to offer. An unread
            // version is passed as empty text.
            r.vgKM8700 = dadosGraf::GeracaoHabilitada(EquipamentoDoPrograma().ref, versao);
        }
        ConfiguraOpcoes();
    }
}

void frmRelatorio::CarregaEntradasDigitais()
{
    // the group list of the digital-input layout names the equipment's four inputs
    QStringList nomes{TextoRes(3144), TextoRes(3146), QStringLiteral("ED3"), QStringLiteral("ED4")};
    QSqlQuery q(modData::vgConexao());
    q.prepare(QStringLiteral("SELECT DESC_ED1,DESC_ED2,DESC_ED3,DESC_ED4 FROM EQUIP WHERE CODIGO=?"));
    q.addBindValue(EquipamentoDoPrograma().codigo);
    // A blank description keeps the default name, and so does a failed query, so no entry is left
    // without text.
    if (q.exec() && q.next())
        for (int i = 0; i < 4; ++i)
            if (!q.value(i).toString().trimmed().isEmpty())
                nomes[i] = q.value(i).toString();
    // From here on the list holds inputs 0..3 instead of tariff groups. For this layout
    // CarregaTarifas leaves the selection alone, since the stored group says nothing about the
    // input.
    cbGrupo->clear();
    for (int i = 0; i < 4; ++i)
        cbGrupo->addItem(nomes[i], i);
    cbGrupo->setCurrentIndex(tarifa.vgTarifaVolume[1] > 0 ? 0 : 1);
}

// Refills the collections of the chosen client on the current equipment. cbColeta and coletas_ are
// cleared and filled together, because entry i of one is looked up as entry i of the other.
void frmRelatorio::cbCliente_Click()
{
    estado.vgCliente = cbCliente->currentText().left(3);
    cbColeta->clear();
    coletas_.clear();
    QSqlQuery q(modData::vgConexao());
    q.prepare(QStringLiteral("SELECT LOCAL,DATA,DATA2,LIGACAO FROM COLETAS WHERE COD_EQUIP=? AND CLIENTE=? ORDER BY "
                             "CLIENTE,DATA,DATA2"));
    q.addBindValue(EquipamentoDoPrograma().codigo);
    q.addBindValue(estado.vgCliente);
    if (q.exec()) {
        while (q.next()) {
            const QDateTime a = q.value(1).toDateTime(), b = q.value(2).toDateTime();
            const QString lig = q.value(3).toString();
            // The entry is for reading and leaves out year and seconds. Its data gives the
            // connection as 2 for D and 1 for Y, a different code from the 7 and 8 of the
            // equipment list.
            cbColeta->addItem(AlinhaEsquerda(q.value(0).toString(), 14) + u' ' + a.toString(QStringLiteral("dd/MM HH:mm"))
                                  + QStringLiteral("›") + b.toString(QStringLiteral("dd/MM HH:mm")),
                              lig == QLatin1String("D") ? 2 : lig == QLatin1String("Y") ? 1 : 0);
            // A fixed layout that cbColeta_Click cuts by position: place at 0 to 13, start date at
            // 15 and its time at 26, end date at 35 and its time at 46. The place must therefore
            // be padded to exactly 14 characters.
            coletas_ << AlinhaEsquerda(q.value(0).toString(), 14) + u' ' + a.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                            + u' ' + b.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        }
    }
    // A single collection is chosen at once; with none or several the user has to pick. The
    // handler is called below, as setting the index does not run it.
    cbColeta->setCurrentIndex(cbColeta->count() == 1 ? 0 : -1);
    MontaTextoFaixa();
    cbColeta_Click();
}

// Applies the chosen collection: its connection, its place and its period, which also becomes the
// limit of what can be picked. Without a choice, portable equipment has its period disabled, and
// the range text is rebuilt in either case.
void frmRelatorio::cbColeta_Click()
{
    const int i = cbColeta->currentIndex();
    if (i < 0) {
        if (estado.bTemCliente)
            for (QWidget* w : {static_cast<QWidget*>(DTPick0), static_cast<QWidget*>(DTPick1),
                               static_cast<QWidget*>(EdBox2), static_cast<QWidget*>(EdBox3), static_cast<QWidget*>(botZH)})
                w->setEnabled(false);
        MontaTextoFaixa();
        return;
    }
    const int dado = cbColeta->currentData().toInt();
    estado.vgLigacao = dado == 2 ? QStringLiteral("D") : dado == 1 ? QStringLiteral("Y") : QStringLiteral(" ");
    const QString c = coletas_.value(i);
    estado.vgLocalColeta = c.left(14).trimmed();
    const QDate a = QDate::fromString(c.mid(15, 10), QStringLiteral("dd/MM/yyyy"));
    const QDate b = QDate::fromString(c.mid(35, 10), QStringLiteral("dd/MM/yyyy"));
    // the period can only be chosen inside the collection
    if (a.isValid() && b.isValid() && a <= b) {
        // The limits go in before the dates. Those of the previously chosen collection may still
        // be in force and would not let the new dates through.
        DTPick0->setDateRange(a, b);
        DTPick1->setDateRange(a, b);
        DTPick0->setDate(a);
        DTPick1->setDate(b);
    }
    // The time is the eight characters after the date and a space: 15 + 11 = 26 for the start and
    // 35 + 11 = 46 for the end.
    EdBox2->setText(c.mid(26, 8));
    EdBox3->setText(c.mid(46, 8));
    for (QWidget* w : {static_cast<QWidget*>(DTPick0), static_cast<QWidget*>(DTPick1), static_cast<QWidget*>(EdBox2),
                       static_cast<QWidget*>(EdBox3)})
        w->setEnabled(true);
    MontaTextoFaixa();
}

// Loads the stored options into the panel and greys what the report does not use. It runs again
// for each chosen equipment, so it clears and refills the lists each time.
void frmRelatorio::ConfiguraOpcoes()
{
    using namespace modEquipamento;
    const LinhaRelatorio& l = linha();
    const FlagsOpcoes& f = l.opcoes;
    if (l.tamanho89) {
        cbTamanho->clear();
        cbTamanho->addItems({QStringLiteral("8"), QStringLiteral("9")});
    }
    // vgTamFonte counts from 1: 2 selects index 1. A value outside 1..2 is brought to the nearer
    // entry.
    cbTamanho->setCurrentIndex(std::clamp(modGeral::vgTamFonte - 1, 0, 1));
    // each option with its caption (and frame) greyed when the report does not use it
    const auto habilita = [this](std::initializer_list<const char*> nomes, bool sim) {
        for (const char* nome : nomes)
            if (QWidget* w = Painel2->findChild<QWidget*>(QLatin1String(nome)))
                w->setEnabled(sim);
    };
    habilita({"Label0", "EdBox0", "Upd1_0"}, f.vgUsaSetPoint);
    habilita({"Frame0", "Label1", "Label2", "DTPick2", "DTPick3"}, f.vgUsaPonta);
    habilita({"Label3", "cbCH"}, f.vgUsaCH);
    habilita({"Label4", "cbTamanho"}, !l.tamanhoFixo);
    habilita({"Label5", "lsCampos"}, f.vgRelMed || f.vgRelDem);
    // When true, the phase boxes may be enabled; when false, ckX is. The two are never offered
    // together.
    trifasico_ = CarregaEquipamento(EquipamentoDoPrograma());
    lsCampos->clear();
    itensLista_.clear();
    if (f.vgRelMed) {
        // itensLista_ holds the numbers of the quantities on offer. Marks for quantities outside
        // it are then removed from vgVSel, so a tick made for another equipment cannot stay on
        // where the user no longer sees it.
        itensLista_ = CamposMedOferecidos(vgDescGrandeza, estado.vgKM7600, estado.vgKM8700);
        vgVSel = DesmarcaNaoOferecidos(vgVSel, vgDescGrandeza, itensLista_);
    } else if (f.vgRelDem) {
        itensLista_ = CamposDemOferecidos(vgDescGrandezaInt, estado.vgKM7600, estado.vgRelTP);
        vgVSel = DesmarcaNaoOferecidos(vgVSel, vgDescGrandezaInt, itensLista_);
    }
    for (int i : itensLista_) {
        auto* it = new QListWidgetItem(f.vgRelMed ? vgDescGrandeza[i] : vgDescGrandezaInt[i], lsCampos);
        // The row in the list differs from the quantity's number once some are left out, so the
        // number travels with the item and botOK_Click reads it back. The marks are counted from
        // 0, hence i - 1 below.
        it->setData(Qt::UserRole, i);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(vgVSel.mid(i - 1, 1) == QLatin1String("1") ? Qt::Checked : Qt::Unchecked);
    }
    ckX->setEnabled(!trifasico_);
    if (QWidget* rotuloFases = Painel2->findChild<QWidget*>(QStringLiteral("Label7"))) {
        rotuloFases->setEnabled(trifasico_ && !f.vgSemFases);
        rotuloFases->setVisible(!f.vgSemFases && !estado.vgKM7600);
    }
    for (int i = 0; i < 4; ++i) {
        // Hidden and greyed are separate: equipment without three phases still shows the boxes
        // greyed, while a report without phases or a vgKM7600 model hides them.
        ckFase[i]->setEnabled(trifasico_ && !f.vgSemFases && !estado.vgKM7600);
        ckFase[i]->setVisible(!f.vgSemFases && !estado.vgKM7600);
        ckFase[i]->setChecked(vgVFases.mid(i, 1) == QLatin1String("1"));
    }
    habilita({"frameDem", "lbMon4", "EdBox4", "Upd1_4"}, l.integracao);
    // Zero means that no interval has been stored yet, and 15 minutes takes its place.
    if (vgIntegra == 0)
        vgIntegra = 15;
    Upd1_4->setValue(vgIntegra);
    // The text is taken from the control, which holds the value to 1..60, so a stored 90 shows as
    // 60. It is written directly because setValue emits nothing when the value does not change.
    EdBox4->setText(QString::number(Upd1_4->value()));
    cbCH->clear();
    if (f.vgUsaCH) {
        // Comes after the loop above, which would otherwise enable the fourth box again.
        if (l.tensaoOuCorrente)
            ckFase[3]->setEnabled(false);
        // An entry shows a number and that number plus 16, such as 3 with 19 or 33 with 49, and
        // carries the first as its data. A stored start that is not in the list falls back to the
        // first entry.
        for (int a : {3, 9, 15, 21, 27, 33})
            cbCH->addItem(QString::number(a) + TextoRes(620) + QString::number(a + 16), a);
        const int k = cbCH->findData(int(vgInitCH));
        cbCH->setCurrentIndex(k >= 0 ? k : 0);
    }
    // The stored fraction becomes a percentage: 0.95 gives 95. Rounding is needed because a
    // product of binary fractions can land just below the whole number.
    Upd1_0->setValue(qRound(modGeral::vgSetP * 100));
    EdBox0->setText(QString::number(Upd1_0->value()));
    // Stored value to halves: 12.5 becomes 25, and the line below turns the control's value back
    // into the text 12.5.
    Upd1_1->setValue(qRound(modGeral::vgAdicKVAr * 2));
    EdBox1->setText(QString::number(Upd1_1->value() / 2.0, 'f', 1).replace(u'.', QLocale().decimalPoint()));
    ckX->setChecked(vgFatorX3 == 3);
    // Positions 1 and 4 of vgPT are the start and end of the peak window; CarregaTarifas reads the
    // same two for its own pickers.
    DTPick2->setTime(QTime::fromString(modGeral::vgPT[1], QStringLiteral("HH:mm:ss")));
    DTPick3->setTime(QTime::fromString(modGeral::vgPT[4], QStringLiteral("HH:mm:ss")));
}

// Loads the record that the tariff panel works on, chooses its group in the list and lets
// cbGrupo_Click lay out and fill the boxes. Code 0 stands for the installation row.
void frmRelatorio::CarregaTarifas()
{
    const qint32 cod = TarifaDaInstalacao(estado.vgNomeRel) ? 0 : EquipamentoDoPrograma().codigo;
    tarifa = modRelat::CarregaTarifas(cod);
    const LinhaRelatorio& l = linha();
    if (l.grupoFixo) {
        // Overrides the stored group after the load, as this report is priced with group 0
        // whatever the row says.
        tarifa.vgClassif = 0;
        cbGrupo->setEnabled(false);
    }
    if (l.gruposVerdeAzul) {
        // Removes entries from the front until two remain, those with data 2 and 3. A repeated
        // call finds two and removes nothing.
        while (cbGrupo->count() > 2)
            cbGrupo->removeItem(0);
        const int k = cbGrupo->findData(int(tarifa.vgClassif));
        // A stored group that is no longer in the list falls back to the first entry left.
        cbGrupo->setCurrentIndex(k >= 0 ? k : 0);
    } else if (l.custo != PainelCusto::Entrada && l.custo != PainelCusto::Entradas) {
        cbGrupo->setCurrentIndex(cbGrupo->findData(int(tarifa.vgClassif)));
    }
    cbGrupo_Click();
    DTPick4->setTime(QTime::fromString(modGeral::vgPT[1], QStringLiteral("HH:mm:ss")));
    DTPick5->setTime(QTime::fromString(modGeral::vgPT[4], QStringLiteral("HH:mm:ss")));
}

// Lays out the tariff panel for the chosen group and refills the boxes from tarifa. Anything typed
// and not yet accepted by ValidaTarifas is therefore replaced when the group changes.
void frmRelatorio::cbGrupo_Click()
{
    const int grupo = cbGrupo->currentIndex() >= 0 ? cbGrupo->currentData().toInt() : -1;
    const QMap<QString, EstadoControle> painel = PainelTarifas(estado.vgNomeRel, grupo);
    for (auto it = painel.cbegin(); it != painel.cend(); ++it) {
        auto* w = Painel3->findChild<QWidget*>(it.key());
        if (!w)
            continue;
        w->setVisible(it->visivel);
        w->setEnabled(it->habilitado);
        // A caption number of 0 keeps the text the control already has.
        if (it->legenda == 0)
            continue;
        if (auto* g = qobject_cast<QGroupBox*>(w))
            g->setTitle(TextoRes(it->legenda));
        else if (auto* l = qobject_cast<QLabel*>(w))
            l->setText(TextoRes(it->legenda));
    }
    // Both meanings of the list are passed: the item data as the group and the position as the
    // digital input.
    const QMap<int, double> valores = ValoresTarifas(estado.vgNomeRel, grupo, cbGrupo->currentIndex(), tarifa);
    // The box numbers returned must be among those built by the dialog, since looking up an
    // unknown number in caixas_ yields a null pointer.
    for (auto it = valores.cbegin(); it != valores.cend(); ++it)
        caixas_[it.key()]->setText(FormataCaixaTarifa(it.key(), it.value()));
}

void frmRelatorio::botDemandas_Click()
{
    QVariantMap m{{QStringLiteral("vgDemTotal"), NumLng(caixas_[11]->text())},
                  {QStringLiteral("vgInstala"), estado.vgCodInstala}};
    // Group 3 has a second demand, in box 12, which is handed over as well.
    if (cbGrupo->currentData().toInt() == 3) {
        m.insert(QStringLiteral("vgPonta"), true);
        m.insert(QStringLiteral("vgDemTotalFp"), NumLng(caixas_[12]->text()));
    }
    if (QWidget* w = RegistroJanelas::cria(QStringLiteral("frmSelEquip2"), this, m)) {
        if (auto* d = qobject_cast<QDialog*>(w))
            d->exec();
        // The window is deleted as soon as it closes; left to its parent, one more would pile up
        // at each click.
        delete w;
    }
}

// Works in three steps: check and store the panel, copy the tariff choices into estado, run the
// report. The steps share the locals by reference, so aceitas from the first decides whether the
// later two do anything, and a repeated step reads the widgets again.
void frmRelatorio::botOK_Click()
{
    EstadoRelatorio& r = estado;
    MontaTextoFaixa();
    Dialogos& dialogos = Dialogos::atual();
    // The run may replace vgNomeRel with a variant, so the code chosen in the menu is kept to
    // restore it.
    const QString codigoMenu = r.vgNomeRel;
    const bool custo = CodigoDeCusto(r.vgNomeRel);
    // A refused entry ends the handler quietly, the dialog on screen with what was typed.
    bool aceitas = true;
    std::unique_ptr<frmAdapta> progresso;
    // a run left by an ignored error has shown nothing: the dialog comes back
    FimRelatorio fim = FimRelatorio::Falha;
    // A failing step is reported: Repetir runs it again (a tariff row another workstation
    // held is written once it is free), Ignorar goes on with the next one, Abortar takes
    // the failure path.
    const bool concluido = ExecutaPassos(QStringLiteral("frmRelatorio, botOK_Click"), {
        [&] {
            if (custo) {
                EntradaTarifas e;
                e.grupo = cbGrupo->currentIndex() >= 0 ? cbGrupo->currentData().toInt() : -1;
                for (auto it = caixas_.cbegin(); it != caixas_.cend(); ++it)
                    e.caixas.insert(it.key(), it.value()->text());
                // The position in the list, which is the input number in the digital-input layout;
                // e.grupo above takes the item data instead.
                e.entrada = cbGrupo->currentIndex();
                e.unidade = cbUnidade->currentIndex() >= 0;
                e.unidade1 = cbUnidade1_1->currentIndex() >= 0;
                e.unidade2 = cbUnidade1_2->currentIndex() >= 0;
                e.pontaInicio = DTPick4->time().toString(QStringLiteral("HH:mm"));
                e.pontaFim = DTPick5->time().toString(QStringLiteral("HH:mm"));
                const qint32 cod = TarifaDaInstalacao(r.vgNomeRel) ? 0 : EquipamentoDoPrograma().codigo;
                aceitas = ValidaTarifas(r.vgNomeRel, e, tarifa, cod, dialogos);
                return;
            }
            EntradaOpcoes o;
            o.nomeRel = r.vgNomeRel;
            for (int i = 0; i < lsCampos->count(); ++i)
                o.campos << ItemCampo{lsCampos->item(i)->data(Qt::UserRole).toInt(),
                                      lsCampos->item(i)->checkState() == Qt::Checked};
            // -1 tells that the list is empty, as it is for a report that does not use it.
            o.initCH = cbCH->currentIndex() >= 0 ? cbCH->currentData().toInt() : -1;
            // With nothing selected the first size is taken, so the index is never negative.
            o.tamanho = std::max(cbTamanho->currentIndex(), 0);
            o.setPoint = Upd1_0->value();
            o.adicKVAr = EdBox1->text();
            o.pontaInicio = DTPick2->time().toString(QStringLiteral("HH:mm"));
            o.pontaFim = DTPick3->time().toString(QStringLiteral("HH:mm"));
            for (int i = 0; i < 4; ++i)
                o.fases[i] = ckFase[i]->isChecked();
            o.trifasico = trifasico_;
            o.x3 = ckX->isChecked();
            o.integra = EdBox4->text();
            o.km7600 = r.vgKM7600;
            aceitas = GravaOpcoes(o, dialogos);
        },
        [&] {
            if (!aceitas || !custo)
                return;
            // Copied after the check, so the report gets the record as ValidaTarifas filled it and
            // never a refused entry.
            r.vgTarifa = tarifa;
            r.vgUnidade = cbUnidade->currentIndex();
            // The lists are numbered 1 to 4 in their object names, and the same number indexes
            // vgUnidade1.
            for (int k = 1; k <= 4; ++k)
                if (auto* u = Painel3->findChild<QComboBox*>(QStringLiteral("cbUnidade1_%1").arg(k)))
                    r.vgUnidade1[k] = u->currentIndex();
            r.vgEntradaED = cbGrupo->currentIndex();
            r.vgTextoED = cbGrupo->currentText();
        },
        [&] {
            if (!aceitas)
                return;
            // run again from the report chosen in the menu, not from a variant an
            // earlier try picked
            r.vgNomeRel = codigoMenu;
            ExecucaoRelatorio x{r};
            x.entrada = entradaFaixa();
            // True unless the second option is checked, so a report that does not show the two
            // options counts as voltage.
            r.tensao = !Option1_1->isChecked();
            // the interval as the options stored it, or as the user had it for a report that
            // does not ask it
            x.integra = std::chrono::minutes(modEquipamento::vgIntegra);
            if (lsEstat->isVisible() && lsEstat->isEnabled()) {
                QList<bool> marcas;
                for (int i = 0; i < lsEstat->count(); ++i)
                    marcas << (lsEstat->item(i)->checkState() == Qt::Checked);
                x.estat = marcas;
            }
            // Copied so that the variant choice works on what the panel offered and does not
            // depend on later changes to the dialog.
            const QList<int> itens = itensLista_;
            const bool km = r.vgKM7600;
            const bool comIntegracao = !linha().integracaoPropria;
            x.escolheVariante = [itens, km, comIntegracao](const QString& n) {
                // Loads the equipment again before choosing. The second argument comes from the
                // row of the menu's report, read before any variant replaces the code.
                CarregaEquipamento(EquipamentoDoPrograma(), comIntegracao);
                return EscolheRelatorio(n, modEquipamento::vgVSel, itens, km);
            };
            x.principal = parentWidget();
            // The progress window while the data are prepared: its Cancel, like the program's
            // closing, raises the program's cancel request, which the run is handed.
            x.confirmada = [this, &progresso](const QString& titulo) {
                // The answers are saved before the dialog disappears, so they are kept even if the
                // preparation then fails or is cancelled.
                GuardaFaixa(estado, modGeral::vgFaixa);
                GravaSelecao();
                hide();
                // The two message lines alone, Cancel disabled: a preparation that reads the
                // period shows the gauge and enables Cancel while it can be stopped.
                progresso = std::make_unique<frmAdapta>(parentWidget());
                progresso->defineAltura(880);
                progresso->Label1->setText(TextoRes(553) + titulo + QStringLiteral("]..."));
                progresso->Label2->setText(TextoRes(554));
                progresso->Label2->show();
                progresso->SGauge->hide();
                progresso->Command1->setEnabled(false);
                progresso->botCancelar->hide();
                progresso->show();
            };
            // Resetting the pointer closes the progress window and also turns the callbacks below
            // into no-ops.
            x.preparada = [&progresso] { progresso.reset(); };
            // There is no window at this point; the callbacks follow the pointer and come to life
            // when x.confirmada creates one.
            x.progresso = ProgressoDaJanela(progresso);
            fim = ExecutaRelatorio(x, dialogos);
        },
    });
    // Closes a progress window that a failed or ignored step left open, before the dialog can come
    // back.
    progresso.reset();
    if (!aceitas)
        return;
    if (!concluido) {
        r.vgNomeRel = codigoMenu;
        show();
        return;
    }
    // what the run found out for the next reports (the installed power answered)
    if (fim != FimRelatorio::Mantido)
        GuardaFaixa(r, modGeral::vgFaixa);
    // Mantido leaves the dialog as it stands. Falha restores the menu's report code and shows the
    // dialog again for another try. The other two end it, through deleteLater because this is
    // still the click handler of its own button.
    switch (fim) {
    case FimRelatorio::Mantido:
        break;
    case FimRelatorio::Falha:
        r.vgNomeRel = codigoMenu;
        show();
        break;
    case FimRelatorio::ErroMotor:
    case FimRelatorio::Mostrado:
        deleteLater();
        break;
    }
}
