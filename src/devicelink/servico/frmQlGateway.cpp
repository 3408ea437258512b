/*
 * Shows the recorded gateways and passes the user's commands to m_q, which does its work in timer
 * ticks. Each timeout copies the screen into m_q with daTela, runs one tick, copies the result
 * back with paraTela, then waits the returned delay or closes on a negative one. List rows and
 * m_q's gateways share their indexes, so EncheLista must rebuild the list after a removal. The
 * external address and port are read from the configuration on opening and saved on destruction.
 */
#include "frmQlGateway.h"

#include "Banco.h"
#include "Configuracao.h"
#include "Conversoes.h"
#include "Dialogos.h"
#include "Relogio.h"
#include "Textos.h"
#include "TextosServico.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {
constexpr int kTxtTituloQlGateway = 9718, kTxtUsarExterno = 9719, kTxtRegistrados = 9726, kTxtRemover = 9723;
// The position is the command number given to pedeComando, so reordering the texts would put the
// wrong caption on a command.
constexpr int kTxtComandos[3] = {9722, 9720, 9721};
}  // namespace

frmQlGateway::frmQlGateway(std::shared_ptr<ContextoLink> link, QWidget* principal)
    : JanelaServico(principal), m_porta(std::move(link), this),
      m_q(m_porta, m_porta, m_porta, Relogio::atual(), Dialogos::atual(), modData::vgConexao())
{
    setObjectName(QStringLiteral("frmQlGateway"));
    setWindowTitle(TextoRes(kTxtTituloQlGateway));
    m_lsGate = new QListWidget(this);
    m_lsGate->setObjectName(QStringLiteral("lsGate"));
    m_lsGate->setFont(QFont(QStringLiteral("Courier New"), 8));
    m_ckExterno = new QCheckBox(TextoRes(kTxtUsarExterno), this);
    m_ckExterno->setObjectName(QStringLiteral("ckExterno"));
    m_edExterno = new QLineEdit(this);
    m_edPorta = new QLineEdit(this);
    // Ports up to 65535: five places (the port is checked before it is used).
    m_edExterno->setObjectName(QStringLiteral("EdBox21"));
    MascaraCaixa(m_edPorta, 25, QStringLiteral("99999"), 3);
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(TextoRes(kTxtRegistrados), this));
    v->addWidget(m_lsGate);
    auto* g = new QGridLayout;
    g->addWidget(m_ckExterno, 0, 0, 1, 2);
    g->addWidget(new QLabel(TextoRes(kTxtIpExterno), this), 1, 0);
    g->addWidget(m_edExterno, 1, 1);
    g->addWidget(new QLabel(TextoRes(kTxtPorta), this), 2, 0);
    g->addWidget(m_edPorta, 2, 1);
    v->addLayout(g);
    for (int i = 0; i < 3; ++i) {
        m_botComando[i] = new QPushButton(TextoRes(kTxtComandos[i]), this);
        v->addWidget(m_botComando[i]);
        // Only files the request; the next tick reads the screen before acting on it. i is
        // captured by value because the loop variable is gone when the click comes.
        connect(m_botComando[i], &QPushButton::clicked, this, [this, i] { m_q.pedeComando(i); });
    }
    m_botRemover = new QPushButton(TextoRes(kTxtRemover), this);
    m_botFechar = new QPushButton(TextoRes(kTxtFechar), this);
    auto* b = new QHBoxLayout;
    b->addWidget(m_botRemover);
    b->addStretch();
    b->addWidget(m_botFechar);
    v->addLayout(b);
    v->addWidget(sBar());

    m_edExterno->setText(LeConfig(kSecaoGateway, QStringLiteral("IP"), QStringLiteral("10.0.0.200")));
    // Converted to a number and back, so the box starts with plain digits whatever text was
    // stored.
    m_edPorta->setText(
        QString::number(NumLng(LeConfig(kSecaoGateway, QStringLiteral("PORTA"), QStringLiteral("502")))));
    DefinePainel(PainelLink::Stat, TextoRes(kTxtStatus));
    // Keeps the file dialog out of m_q. Qt returns an empty string when the user cancels.
    m_q.defineEscolheArquivo([this](const QString& titulo, const QString& pasta, const QString& filtro) {
        return QFileDialog::getSaveFileName(this, titulo, pasta, filtro);
    });

    m_tmComm.setInterval(QualificaGateway::kIntervaloMs);
    m_tmComm.setSingleShot(true);
    connect(&m_tmComm, &QTimer::timeout, this, &frmQlGateway::tmComm_Timer);
    connect(m_ckExterno, &QCheckBox::toggled, this, [this](bool b) {
        m_q.defineExterno(b);
        // While a command runs the buttons stay off: a removal would change the list under it.
        HabilitaBotoes(m_q.iComando() < 0 && m_q.botoesHabilitados());
    });
    connect(m_botRemover, &QPushButton::clicked, this, [this] {
        // Takes the current ticks into m_q first, as the removal happens outside the timer cycle
        // that normally copies them.
        daTela();
        m_q.Remove();
        EncheLista();
    });
    connect(m_botFechar, &QPushButton::clicked, this, [this] {
        m_q.fecha();
        if (!m_tmComm.isActive())
            m_tmComm.start();
    });
}

// Saves the boxes as they stand, whichever way the window closed. The edit boxes still exist here,
// since Qt deletes child widgets later, in the base destructors.
frmQlGateway::~frmQlGateway()
{
    GravaConfig(kSecaoGateway, QStringLiteral("IP"), m_edExterno->text());
    GravaConfig(kSecaoGateway, QStringLiteral("PORTA"), m_edPorta->text());
    m_q.encerra();
}

// Does not close the dialog itself: the request is left with m_q, and the window goes when a tick
// returns a negative delay.
void frmQlGateway::reject()
{
    m_q.pedeFechar();
    if (!m_tmComm.isActive())
        m_tmComm.start();
}

void frmQlGateway::showEvent(QShowEvent* e)
{
    JanelaServico::showEvent(e);
    if (!m_primeiraVez)
        return;
    m_primeiraVez = false;
    HabilitaBotoes(false);
    // Must precede the window's own EncheLista, which draws its rows from m_q.gateways().
    m_q.EncheLista();
    EncheLista();
    m_tmComm.start();
    DefinePainel(PainelLink::Stat, TextoRes(kTxtAguardando));
}

void frmQlGateway::EncheLista()
{
    m_lsGate->clear();
    // Row i is gateway i, with no sorting or filtering; daTela and paraTela depend on that.
    for (int i = 0; i < m_q.gateways().size(); ++i) {
        auto* it = new QListWidgetItem(m_q.linhaLista(i), m_lsGate);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(m_q.gateways()[i].marcado ? Qt::Checked : Qt::Unchecked);
    }
    HabilitaBotoes(true);
}

// b is the general permission, narrowed by what there is to act on. With an empty list and the
// external box ticked, the commands are enabled but Remove is not; with neither rows nor the tick,
// all four stay off even for b true. The external mode also locks the list and opens the address
// boxes.
void frmQlGateway::HabilitaBotoes(bool b)
{
    const bool linhas = m_lsGate->count() > 0;
    const bool ex = m_ckExterno->isChecked();
    m_lsGate->setEnabled(!ex);
    for (QPushButton* p : m_botComando)
        p->setEnabled(b && (linhas || ex));
    m_botRemover->setEnabled(b && linhas);
    m_edExterno->setEnabled(ex);
    m_edPorta->setEnabled(ex);
}

void frmQlGateway::daTela()
{
    // Bounded by both counts, so a list box not yet redrawn after a change in m_q cannot be read
    // past either end.
    for (int i = 0; i < m_lsGate->count() && i < m_q.gateways().size(); ++i)
        m_q.marca(i, m_lsGate->item(i)->checkState() == Qt::Checked);
    m_q.defineExterno(m_ckExterno->isChecked());
    m_q.defineEnderecoExterno(m_edExterno->text(), m_edPorta->text());
}

// Refreshes only the row texts. The ticks belong to the user and travel the other way, in daTela;
// rewriting them here could undo a click.
void frmQlGateway::paraTela()
{
    for (int i = 0; i < m_lsGate->count() && i < m_q.gateways().size(); ++i)
        m_lsGate->item(i)->setText(m_q.linhaLista(i));
    HabilitaBotoes(m_q.botoesHabilitados());
}

void frmQlGateway::tmComm_Timer()
{
    m_tmComm.stop();
    daTela();
    // Turned off before the tick starts on a pending command; paraTela sets them afterwards from
    // botoesHabilitados().
    if (m_q.iComando() >= 0)
        HabilitaBotoes(false);
    const int proximo = m_q.tick();
    paraTela();
    if (proximo < 0) {
        // The flag keeps done() from being called again should another tick also report the end.
        if (!m_descarregado) {
            m_descarregado = true;
            m_q.encerra();
            done(QDialog::Accepted);
        }
    } else {
        m_tmComm.start(proximo);
    }
}
