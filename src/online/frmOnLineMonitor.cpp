// The on-line window's settings beside the monitor: the billing day, the integration and
// recording intervals, the month's projection and the peak window, which is the program's
// (the charts and reports mark the same one).
#include "frmOnLine.h"

#include "Configuracao.h"
#include "Globais.h"
#include "Textos.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTimeEdit>
#include <algorithm>

namespace OnLine {

namespace {
constexpr int kTxtDiaInicial = 20771;   // "Dia Inicial do Mês:"
constexpr int kTxtProjetado = 20772;    // "Projetado Mensal"
constexpr int kTxtIntegracao = 1325;    // "Intervalo de Integração (min):"
constexpr int kTxtNaPonta = 4360;       // "na Ponta :"
constexpr int kTxtForaDaPonta = 4375;   // "fora da Ponta :"
}  // namespace

// Builds a text box with a spinner beside it and keeps the two in step. indice names both and
// picks the slot in upd_, so it must stay within 0 to 4. The row comes back through linha, and the
// caller has to add it to a layout. The starting value is set before any signal is connected, so
// building the pair reports no change.
QLineEdit* frmOnLine::caixaComSpin(QWidget* pai, int indice, int minimo, int maximo, int valor, QHBoxLayout*& linha)
{
    auto* caixa = new QLineEdit(QString::number(valor), pai);
    caixa->setObjectName(QStringLiteral("EdBox(%1)").arg(indice));
    // The pattern limits only the digits, not the range, and it accepts an empty box, so
    // editingFinished still fires for one.
    caixa->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), caixa));
    caixa->setAlignment(Qt::AlignRight);
    auto* spin = new QSpinBox(pai);
    spin->setObjectName(QStringLiteral("Upd1(%1)").arg(indice));
    spin->setRange(minimo, maximo);
    spin->setValue(valor);
    // Only its arrows step it; the box takes the typing.
    spin->setFocusPolicy(Qt::NoFocus);
    spin->setFixedWidth(spin->sizeHint().height());
    upd_[size_t(indice)] = spin;
    linha = new QHBoxLayout;
    linha->setSpacing(0);
    linha->addWidget(caixa);
    linha->addWidget(spin);
    // Writing the text also fires the box's textChanged, which is how a step of the arrows reaches
    // the handlers the caller connects.
    connect(spin, &QSpinBox::valueChanged, caixa, [caixa](int v) { caixa->setText(QString::number(v)); });
    // Leaving the box brings its value into the spinner's range.
    connect(caixa, &QLineEdit::editingFinished, caixa, [caixa, spin] {
        // With the range 1 to 60, a typed 75 becomes 60; an empty box reads as 0 and becomes 1.
        const int v = std::clamp(caixa->text().toInt(), spin->minimum(), spin->maximum());
        // The text is written directly below, because a spinner already at the clamped value would
        // emit nothing and leave the typed text standing.
        const QSignalBlocker b(spin);
        spin->setValue(v);
        caixa->setText(QString::number(v));
    });
    return caixa;
}

// Completes page 4. The monitor check box, both time pickers and demanda_ must already exist, with
// demanda_ placed in g4, since they are renamed or moved here.
void frmOnLine::montaMesEProjecao(QWidget* p4, QGridLayout* g4)
{
    // The integrated demand is that of the peak post or of the off-peak one.
    ckMonitor_->setObjectName(QStringLiteral("ckMonitor"));
    dtPick0_->setObjectName(QStringLiteral("DTPick(0)"));
    dtPick1_->setObjectName(QStringLiteral("DTPick(1)"));
    for (QTimeEdit* t : {dtPick0_, dtPick1_})
        t->setDisplayFormat(QStringLiteral("HH:mm"));
    lbMon11_ = new QLabel(TextoRes(kTxtForaDaPonta), p4);
    lbMon11_->setObjectName(QStringLiteral("lbMon(11)"));
    // The demand value leaves its own grid cell to share a row with the caption that names its
    // post.
    g4->removeWidget(demanda_);
    auto* dem = new QHBoxLayout;
    dem->addWidget(lbMon11_);
    dem->addWidget(demanda_);
    g4->addLayout(dem, 4, 1, 1, 2);

    cbDiaMes_ = new QComboBox(p4);
    cbDiaMes_->setObjectName(QStringLiteral("cbDiaMes"));
    for (int d = 1; d <= 31; ++d)
        cbDiaMes_->addItem(QString::number(d));
    g4->addWidget(new QLabel(TextoRes(kTxtDiaInicial), p4), 8, 0);
    g4->addWidget(cbDiaMes_, 8, 1);
    // activated fires only on the user's choice, so mostraAjustes can set the index without coming
    // back here. Index 0 is day 1, hence the i + 1.
    connect(cbDiaMes_, &QComboBox::activated, this, [this](int i) {
        if (i < 0 || i + 1 == ciclo_->monitor().diaInicialMes)
            return;
        ciclo_->defineDiaInicialMes(i + 1);
        diaMostrado_ = i + 1;
        mostra();
    });

    // The integration interval, for devices that do not give their demand themselves.
    linhaIntegra_ = new QWidget(p4);
    auto* li = new QHBoxLayout(linhaIntegra_);
    li->setContentsMargins(0, 0, 0, 0);
    auto* lbMon4 = new QLabel(TextoRes(kTxtIntegracao), linhaIntegra_);
    lbMon4->setObjectName(QStringLiteral("lbMon(4)"));
    li->addWidget(lbMon4);
    QHBoxLayout* caixa = nullptr;
    edBox3_ = caixaComSpin(linhaIntegra_, 3, 1, 60, 60, caixa);
    li->addLayout(caixa);
    li->addStretch();
    g4->addWidget(linhaIntegra_, 9, 0, 1, 3);
    // Runs on each change of the text: typing 15 hands over 1, then 15. integraMostrada_ is noted
    // first, so mostraAjustes sees no difference and leaves the box alone.
    connect(edBox3_, &QLineEdit::textChanged, this, [this](const QString& t) {
        integraMostrada_ = t.toInt();
        ajusta([&t](AjustesOnLine& a) { a.Integra = t.toInt(); });
    });
    // Connected after the handler in caixaComSpin, so it runs second and reads the text already
    // brought into range.
    connect(edBox3_, &QLineEdit::editingFinished, this, [this] {
        ajusta([this](AjustesOnLine& a) { a.Integra = edBox3_->text().toInt(); });
    });

    // The whole billing month projected from the consumption so far, and its cost.
    auto* proj = new QGroupBox(TextoRes(kTxtProjetado), p4);
    proj->setObjectName(QStringLiteral("FrameProjecao"));
    auto* gp = new QGridLayout(proj);
    // One row each for peak, off-peak and total; the first caption goes with the consumption, the
    // second with its cost.
    const int legendas[3][2] = {{kTxtNaPonta, 21704}, {kTxtForaDaPonta, 21705}, {21703, 21706}};
    for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < 2; ++j) {
            auto* l = new QLabel(proj);
            l->setObjectName(QStringLiteral("cpLeitura(%1)").arg(10 + k + 3 * j));
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Slots 0 to 2 hold consumption and 3 to 5 the costs: the total's cost, k = 2 and j =
            // 1, lands in slot 5 and is named cpLeitura(15).
            projecao_[size_t(k + 3 * j)] = l;
            gp->addWidget(new QLabel(TextoRes(legendas[k][j]), proj), k, 2 * j);
            gp->addWidget(l, k, 2 * j + 1);
        }
    }
    g4->addWidget(proj, 10, 0, 1, 5);
}

// Brings the program's peak window into the pickers and the cycle. If the first start or the last
// end does not parse, everything stays as it was.
void frmOnLine::tomaHorarioPonta()
{
    const QTime inicio = QTime::fromString(modGeral::vgPT[1], QStringLiteral("HH:mm:ss"));
    const QTime fim = QTime::fromString(modGeral::vgPT[4], QStringLiteral("HH:mm:ss"));
    if (!inicio.isValid() || !fim.isValid())
        return;
    dtPick0_->setTime(inicio);
    dtPick1_->setTime(fim);
    // The windows as the program keeps them (two of them when set from a tariff).
    bool completo = true;
    for (int i = 1; i <= 4; ++i) {
        const QString& t = modGeral::vgPT[size_t(i)];
        // QTime rejects 24:00:00, so that text is accepted by comparison. It matters for the two
        // middle entries only, as the outer ones have parsed above.
        completo = completo && (QTime::fromString(t, QStringLiteral("HH:mm:ss")).isValid() || t == QLatin1String("24:00:00"));
    }
    HorarioPonta h = HorarioPonta::Define(inicio, fim);
    // Define knows only the outer times. Copying the whole table keeps the middle entries, which
    // the pickers cannot show.
    if (completo)
        h.pt = modGeral::vgPT;
    ajusta([&h](AjustesOnLine& a) { a.horario = h; });
}

// The way back from tomaHorarioPonta: the window is rebuilt from the two pickers alone, so it
// replaces the program's whole table, including one that held two windows.
void frmOnLine::DefineHorarioPonta()
{
    const HorarioPonta h = HorarioPonta::Define(dtPick0_->time(), dtPick1_->time());
    ajusta([&h](AjustesOnLine& a) { a.horario = h; });
    modGeral::vgPT = h.pt;
}

void frmOnLine::ckMonitor_Click(bool ligado)
{
    ciclo_->pedeMonitor(ligado);
    // Some of these pointers may still be null when the switch is clicked or set, hence the test.
    for (QWidget* w : std::initializer_list<QWidget*>{upd1_, upd2_, rotuloContrato_[0], rotuloContrato_[1]})
        if (w)
            w->setEnabled(ligado);
}

// Brings the controls up to date with the cycle. Day and intervals are written only when they
// differ from the value last shown, so a repeated call does not disturb the user.
void frmOnLine::mostraAjustes()
{
    const CicloOnLine& c = *ciclo_;
    const MonitorMensal& m = c.monitor();
    if (m.diaInicialMes != diaMostrado_) {
        cbDiaMes_->setCurrentIndex(m.diaInicialMes - 1);
        diaMostrado_ = m.diaInicialMes;
    }
    const QChar sep = locale().decimalPoint().at(0);
    // Two decimals with the locale's separator and no grouping: 1234.5 reads 1234,50 where the
    // comma is used.
    const auto reais = [sep](double v) { return QString::number(v, 'f', 2).replace(QLatin1Char('.'), sep); };
    projecao_[0]->setText(QString::number(m.projecaoPonta));
    projecao_[1]->setText(QString::number(m.projecaoForaPonta));
    // Widened before adding, so that two large projections cannot overflow a 32-bit sum.
    projecao_[2]->setText(QString::number(qint64(m.projecaoPonta) + m.projecaoForaPonta));
    projecao_[3]->setText(reais(m.projecaoPonta * m.tarifaConsumo));
    projecao_[4]->setText(reais(m.projecaoForaPonta * m.tarifaConsumo));
    projecao_[5]->setText(reais((double(m.projecaoPonta) + m.projecaoForaPonta) * m.tarifaConsumo));
    if (c.temEquip() && c.equip().fase == 3)
        lbMon11_->setText(TextoRes(c.ponta() ? kTxtNaPonta : kTxtForaDaPonta));
    // The equipment's own intervals once it is set up; what is typed stays.
    const AjustesOnLine& a = c.ajustes();
    // While the box has the focus the shown value is not updated either, so the difference remains
    // and a later call applies it.
    if (a.Intervalo != intervaloMostrado_ && !edBox0_->hasFocus()) {
        upd_[0]->setValue(std::max(a.Intervalo, upd_[0]->minimum()));
        // Written directly as well, since setValue emits nothing when the spinner already holds
        // that number.
        edBox0_->setText(QString::number(std::max(a.Intervalo, upd_[0]->minimum())));
        intervaloMostrado_ = a.Intervalo;
    }
    if (a.Integra != integraMostrada_ && !edBox3_->hasFocus()) {
        upd_[3]->setValue(std::clamp(a.Integra, upd_[3]->minimum(), upd_[3]->maximum()));
        integraMostrada_ = a.Integra;
    }
    // A device that gives its own demand needs no integration interval, so the row is hidden for
    // it, and also while no equipment is set up.
    linhaIntegra_->setVisible(c.temEquip() && !c.equip().demanda);
    // The interval boxes count while their recording is on.
    for (QWidget* w : std::initializer_list<QWidget*>{edBox0_, upd_[0], lbCampo_[0]})
        w->setEnabled(c.gravando());
    for (QWidget* w : std::initializer_list<QWidget*>{edBox4_, upd4_, lbCampo_[1]})
        w->setEnabled(c.gravandoPulsos());
}

}  // namespace OnLine
