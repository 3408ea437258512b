/*
 * Drives the maintenance window from a timer: each timeout runs one tick of m_estado, redraws the
 * equipment if its version changed, and waits the delay the tick returned or unloads on a negative
 * one. Choosing equipment, executing a service and closing are passed to m_estado by the widget
 * handlers. The first show loads the equipment list and starts the timer. Unloading and
 * destruction both call encerra().
 */
#include "frmManut.h"
#include "EquipamentoEscolhido.h"

#include "Banco.h"
#include "Dialogos.h"
#include "data/edicao/Layouts.h"
#include "Relogio.h"
#include "Textos.h"
#include "TextosServico.h"
#include "TrataErro.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {
constexpr int kTxtTituloManut = 4070, kTxtServico = 4075, kTxtExecutar = 4080, kTxtComando = 4085, kTxtLocal = 1415,
              kTxtSerie = 1420, kTxtSemEquip = 330;
}

// m_estado receives the port in its constructor, so m_porta must remain declared before it in the
// class.
frmManut::frmManut(std::shared_ptr<ContextoLink> link, QWidget* principal)
    : JanelaServico(principal), m_porta(std::move(link), this),
      m_estado(m_porta, m_porta, Relogio::atual(), Dialogos::atual(), modData::vgConexao(),
               [this](PainelLink painel, const QString& texto) { DefinePainel(painel, texto); })
{
    m_porta.defineAvisoSelecao(&SelecaoParaOPrograma);
    setObjectName(QStringLiteral("frmManut"));
    setWindowTitle(TextoRes(kTxtTituloManut));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_cbEquip = new QComboBox(this);
    m_cbEquip->setFont(QFont(QStringLiteral("Courier New"), 8));
    m_lbLocal = new QLabel(TextoRes(kTxtLocal), this);
    m_cbCmd = new QComboBox(this);
    m_cbCmd->setObjectName(QStringLiteral("cbCmd"));
    m_botExecutar = new QPushButton(TextoRes(kTxtExecutar), this);
    m_botExecutar->setEnabled(false);
    m_botFechar = new QPushButton(TextoRes(kTxtFechar), this);
    auto* g = new QGridLayout;
    g->addWidget(new QLabel(TextoRes(kTxtSerie), this), 0, 0);
    g->addWidget(m_cbEquip, 0, 1);
    g->addWidget(m_lbLocal, 1, 0, 1, 2);
    auto* frame = new QGroupBox(TextoRes(kTxtServico), this);
    auto* gf = new QGridLayout(frame);
    gf->addWidget(new QLabel(TextoRes(kTxtComando), frame), 0, 0);
    gf->addWidget(m_cbCmd, 0, 1);
    gf->addWidget(m_botExecutar, 0, 2);
    auto* v = new QVBoxLayout(this);
    v->addLayout(g);
    v->addWidget(frame);
    auto* b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(m_botFechar);
    v->addLayout(b);
    v->addWidget(sBar());
    DefinePainel(PainelLink::Stat, TextoRes(kTxtStatus));

    m_tmComm.setInterval(EstadoManut::kIntervaloMs);
    // Single shot because the interval varies: tmComm_Timer starts it again with the delay each
    // tick asks for.
    m_tmComm.setSingleShot(true);
    connect(&m_tmComm, &QTimer::timeout, this, &frmManut::tmComm_Timer);
    // activated comes only from the user's choice, not from setCurrentIndex, so filling the list
    // or restoring a selection in code does not switch equipment.
    connect(m_cbEquip, &QComboBox::activated, this, [this](int i) { m_estado.trocaEquip(i); });
    // Unlike activated, this also follows changes made in code: clearing the list gives index -1
    // and turns the button off.
    connect(m_cbCmd, &QComboBox::currentIndexChanged, this,
            [this](int i) { m_botExecutar->setEnabled(i >= 0 && !m_estado.executando()); });
    connect(m_botExecutar, &QPushButton::clicked, this, [this] {
        if (m_cbCmd->currentIndex() >= 0)
            m_estado.executa(m_cbCmd->currentData().toInt());
    });
    connect(m_botFechar, &QPushButton::clicked, this, [this] {
        m_estado.fecha();
        // The close request is completed by a tick, so a stopped timer is started; one already
        // running is left to its current delay.
        if (!m_tmComm.isActive())
            m_tmComm.start();
    });
}

// Covers a window destroyed without passing through descarrega(). On the normal path encerra() has
// already run, so it must tolerate a second call.
frmManut::~frmManut() { m_estado.encerra(); }

void frmManut::reject() {}  // no control box: only Fechar

void frmManut::showEvent(QShowEvent* e)
{
    JanelaServico::showEvent(e);
    // A dialog hidden and shown again gets this event again; loading twice would duplicate the
    // list items.
    if (!m_primeiraVez)
        return;
    m_primeiraVez = false;
    if (!m_estado.carregaEquipamentos()) {
        Dialogos::atual().pergunta(TextoRes(kTxtSemEquip), Dialogos::SoOk, Dialogos::Exclamacao,
                                   TextoRes(kTxtAtencao));
        // Queued so that the dialog is finished after the show event returns, not from within it.
        QMetaObject::invokeMethod(this, [this] { descarrega(); }, Qt::QueuedConnection);
        return;
    }
    for (const EstadoManut::Equip& eq : m_estado.equipamentos())
        m_cbEquip->addItem(EstadoManut::linhaEquip(eq));
    ListaCabeOsItens(m_cbEquip);
    m_tmComm.start();
    // The equipment the user chose last.
    const EquipamentoEscolhido escolhido = EquipamentoDoPrograma();
    const int i = m_estado.indiceDe(escolhido.ref, escolhido.serie);
    if (i >= 0) {
        m_cbEquip->setCurrentIndex(i);
        // Called explicitly because setCurrentIndex does not emit activated, the signal that
        // otherwise passes the choice on.
        m_estado.trocaEquip(i);
    } else {
        m_cbEquip->setCurrentIndex(-1);
    }
}

void frmManut::mostraEquipamento()
{
    // Remembers the version now on screen; tmComm_Timer calls this method again only when the
    // state reports a different one.
    m_versaoVista = m_estado.versaoEquip();
    m_lbLocal->setText(m_estado.localizacao());
    m_cbCmd->clear();
    for (const EstadoManut::Servico& s : m_estado.servicos())
        m_cbCmd->addItem(s.descricao, s.bobina);
    // Qt selects the first item added to an empty combo box. Going back to -1 makes the user pick
    // a service before the execute button is enabled.
    m_cbCmd->setCurrentIndex(-1);
    m_botExecutar->setEnabled(false);
}

void frmManut::tmComm_Timer()
{
    m_tmComm.stop();
    const int proximo = m_estado.tick();
    // Redrawn before the result is examined, so a change made by the tick is shown whichever
    // branch follows.
    if (m_versaoVista != m_estado.versaoEquip())
        mostraEquipamento();
    // The tick never leaves the console without its timer: whatever ended it (an error
    // report answered Abort included), the next tick still honours Fechar.
    if (proximo < 0)
        descarrega();
    else
        m_tmComm.start(proximo);
}

void frmManut::descarrega()
{
    // Reached from the timer and from the queued call in showEvent; the flag lets the link be
    // ended and the dialog finished only once.
    if (m_descarregado)
        return;
    m_descarregado = true;
    m_tmComm.stop();
    m_estado.encerra();
    done(QDialog::Accepted);
}
