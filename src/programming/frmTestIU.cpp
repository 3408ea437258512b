/*
 * Runs a small dialog that sends through a CicloIU on a chosen serial port: the cycle does the
 * port work, while the dialog supplies the options and shows the outcome. Each tick copies the
 * widgets into the cycle, lets it take one step, paints its status and lamp, and re-arms a
 * single-shot timer with the delay that step returned. A negative delay ends the loop and accepts
 * the dialog. The close button requests the end and then runs that same tick at once.
 */
#include "frmTestIU.h"

#include "Dialogos.h"
#include "modComm.h"
#include "PortasSeriais.h"
#include "Relogio.h"
#include "ServicosPrincipal.h"
#include "Internos.h"
#include "Textos.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Programacao;

namespace {
constexpr int kTxtModosIU = 21661, kTxtPontaIU = 21662, kTxtQuadranteIU = 21663, kTxtSaidasIU = 21664,
              kTxtAguardandoIU = 9731;
}  // namespace

// The parameter link is moved from here and is empty afterwards, so the body has to use link_. The
// port is created here because the cycle built in the body works on it.
frmTestIU::frmTestIU(std::shared_ptr<ContextoLink> link, QWidget* parent)
    : QDialog(parent), link_(std::move(link)), porta_(std::make_unique<PortaIUSerial>())
{
    setObjectName(QStringLiteral("frmTestIU"));
    setWindowTitle(TextoRes(21250));
    // A number opens the port its row was listed as, wherever that port is now.
    ciclo_ = std::make_unique<CicloIU>(*porta_, Relogio::atual(), Dialogos::atual(), [this](int n) {
        // cbSerial is read when the cycle calls this, not when the lambda is made, so the cycle
        // can be built before the list exists but must not resolve a port until then.
        return CaminhoDaLinha(cbSerial, n, PortasDoLink(*link_));
    });
    ciclo_->defineRegistro([this](const QString& s) { GravaMLog(*link_, s); });

    auto* raiz = new QVBoxLayout(this);
    auto* linha = new QHBoxLayout;
    cbSerial = new QComboBox(this);
    PreenchePortasSeriais(cbSerial, ListaPortas(PortasDoLink(*link_)), ListaPortas::SoPortas);
    if (cbSerial->count())
        cbSerial->setCurrentIndex(0);
    cbModo = new QComboBox(this);
    cbModo->addItems(ItensTexto(kTxtModosIU));
    botDetecta = new QPushButton(TextoRes(24), this);
    linha->addWidget(cbSerial);
    linha->addWidget(botDetecta);
    linha->addWidget(cbModo);
    raiz->addLayout(linha);

    // Button ids are the option positions, which leOpcoes() reads back. opcoes needs at least one
    // text, since button(0) is preselected.
    const auto grupo = [&](const QString& titulo, const QStringList& opcoes, QButtonGroup*& g) {
        auto* caixa = new QGroupBox(titulo, this);
        auto* l = new QVBoxLayout(caixa);
        g = new QButtonGroup(this);
        for (int i = 0; i < opcoes.size(); ++i) {
            auto* b = new QRadioButton(opcoes.at(i), caixa);
            g->addButton(b, i);
            l->addWidget(b);
        }
        g->button(0)->setChecked(true);
        return caixa;
    };
    auto* opcoes = new QHBoxLayout;
    // The first item is the group's title and the rest are its options, so the second item becomes
    // the button with id 0.
    const QStringList ponta = ItensTexto(kTxtPontaIU);
    opcoes->addWidget(grupo(ponta.value(0), ponta.mid(1), opPt));
    opcoes->addWidget(grupo(TextoRes(kTxtQuadranteIU),
                            {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}, opQt));
    auto* checks = new QVBoxLayout;
    const QStringList saidas = ItensTexto(kTxtSaidasIU);
    const auto ck = [&](int i) {
        auto* c = new QCheckBox(saidas.value(i), this);
        checks->addWidget(c);
        return c;
    };
    // The indexes tie each box to its position in the text list; reordering that list would put
    // the wrong caption on a box.
    ckTR = ck(0), ckL = ck(1), ckC = ck(2), ckRD = ck(3);
    ckIncKwh = ck(4), ckkVArh = ck(5);
    opcoes->addLayout(checks);
    raiz->addLayout(opcoes);

    auto* base = new QHBoxLayout;
    shp = new QFrame(this);
    shp->setFixedSize(16, 16);
    shp->setAutoFillBackground(true);
    lbStatus = new QLabel(TextoRes(kTxtAguardandoIU), this);
    botCmd = new QPushButton(TextoRes(21252), this);
    botFechar = new QPushButton(TextoRes(21254), this);
    base->addWidget(shp);
    base->addWidget(lbStatus, 1);
    base->addWidget(botCmd);
    base->addWidget(botFechar);
    raiz->addLayout(base);

    connect(botCmd, &QPushButton::clicked, this, [this] {
        // The cycle gets the options now on screen before it is toggled, and the caption then
        // follows the state it reports.
        leOpcoes();
        ciclo_->alterna();
        botCmd->setText(TextoRes(ciclo_->enviando() ? 21253 : 21252));
    });
    // A tick never waits inside, so a click always falls between two ticks: the window
    // closes at once instead of at the next frame.
    connect(botFechar, &QPushButton::clicked, this, [this] {
        ciclo_->pedeFechar();
        tick();
    });
    connect(botDetecta, &QPushButton::clicked, this, [this] {
        ServicosPrincipal* principal = ServicosDaPrincipal();
        if (!principal)
            return;
        // Nothing found or picked: the choice stays. An open port stays in use until
        // the window closes.
        EscolhePortaPorIdentidade(cbSerial, principal->DetectaPorta(this, EscolhaDaLista(cbSerial).identidade));
    });
    // Before the failure's message: the button shows the sending stopped.
    ciclo_->defineAoFalhar([this](const QString&) { botCmd->setText(TextoRes(21252)); });

    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setTimerType(Qt::PreciseTimer);  // the frames count the demand interval's seconds
    connect(Timer1, &QTimer::timeout, this, &frmTestIU::tick);
    // Started last, because tick() reads widgets and the cycle's failure handler sets a button's
    // caption.
    Timer1->start(ciclo_->inicia());
}

frmTestIU::~frmTestIU() = default;

void frmTestIU::leOpcoes()
{
    OpcoesIU o;
    o.estendido = cbModo->currentIndex() == 0;
    o.posto = opPt->checkedId();
    // Ids start at 0 and quadrants at 1: the button "3" has id 2 and gives 3.
    o.quadrante = opQt->checkedId() + 1;
    o.tr = ckTR->isChecked(), o.l = ckL->isChecked(), o.c = ckC->isChecked(), o.rd = ckRD->isChecked();
    o.incKwh = ckIncKwh->isChecked(), o.incKvarh = ckkVArh->isChecked();
    ciclo_->defineOpcoes(o);
    ciclo_->escolhePorta(PortaEscolhida(cbSerial));
}

void frmTestIU::tick()
{
    // The close button also calls this directly, so a pending timeout is cancelled first.
    Timer1->stop();
    leOpcoes();
    const int proximo = ciclo_->tick();
    if (proximo < 0) {
        accept();
        return;
    }
    lbStatus->setText(ciclo_->status);
    // Parada keeps this button colour, so the lamp looks unlit.
    QColor cor = palette().color(QPalette::Button);
    switch (ciclo_->lampada) {
    case CicloIU::Lampada::Branca: cor = Qt::white; break;
    case CicloIU::Lampada::Azul: cor = Qt::blue; break;
    case CicloIU::Lampada::Verde: cor = Qt::green; break;
    case CicloIU::Lampada::Vermelha: cor = Qt::red; break;
    case CicloIU::Lampada::Parada: break;
    }
    QPalette p = shp->palette();
    p.setColor(QPalette::Window, cor);
    shp->setPalette(p);
    // Armed only after the step is done, so the delay runs from the end of one tick to the next.
    Timer1->start(proximo);
}
