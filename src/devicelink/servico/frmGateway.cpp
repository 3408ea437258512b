/*
 * Shows a gateway's network settings for editing and leaves the exchange with the device to
 * ConfigGateway. The buttons only leave a request there; the timer then copies the boxes into
 * m_cfg, runs one tick and copies the outcome back to the screen. The first showing queues a
 * search and starts that cycle. Closing goes the same way: a negative interval from the tick ends
 * the dialog.
 */
#include "frmGateway.h"

#include "Banco.h"
#include "Dialogos.h"
#include "Relogio.h"
#include "Textos.h"
#include "TextosServico.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {
constexpr int kTxtTituloGateway = 9780, kTxtProgramacao = 4920, kTxtExterno = 9781, kTxtDetectado = 9782,
              kTxtMascara = 9783, kTxtReceber = 5145, kTxtEnviar = 5140, kTxtAviso = 9786, kTxtConecte = 9801,
              kTxtRotulosIp = 21648;
}

// m_porta is passed three times because it fills three separate roles for ConfigGateway. The focus
// callback reaches into m_ed, which is filled only in the body below, so it must not be called
// while the members are still being built.
frmGateway::frmGateway(std::shared_ptr<ContextoLink> link, QWidget* principal)
    : JanelaServico(principal), m_porta(std::move(link), this),
      m_cfg(m_porta, m_porta, m_porta, Relogio::atual(), Dialogos::atual(), modData::vgConexao(),
            m_porta.link().servicos.enderecosGateway,
            [this](int i) {
                // EdBox gives nullptr for a number that has no box.
                if (QLineEdit* e = EdBox(i))
                    e->setFocus();
            })
{
    setObjectName(QStringLiteral("frmGateway"));
    setWindowTitle(TextoRes(kTxtTituloGateway));
    auto* frame1 = new QGroupBox(TextoRes(kTxtProgramacao), this);
    auto* g = new QGridLayout(frame1);
    // One text carries both address labels, parted by '|'. value() gives an empty label if a part
    // is missing.
    const QStringList ips = TextoRes(kTxtRotulosIp).split(QLatin1Char('|'));
    const QString rotulos[4] = {ips.value(0), ips.value(1), TextoRes(kTxtMascara), TextoRes(kTxtPorta)};
    for (int i = 0; i < ConfigGateway::kCampos; ++i) {
        m_ed[i] = new QLineEdit(frame1);
        // Box 12 is the port and takes five digits; the boxes before it are address parts of
        // three.
        if (i == 12)
            MascaraCaixa(m_ed[i], i, QStringLiteral("99999"), 4);
        else
            MascaraCaixa(m_ed[i], i, QStringLiteral("999"), 3);
    }
    for (int r = 0; r < 4; ++r) {
        g->addWidget(new QLabel(rotulos[r], frame1), r, 0);
        // Box number is row * 4 + column, so row 2, column 1 is box 9. Row 3 has a single column,
        // which makes it box 12, the port.
        for (int c = 0; c < (r == 3 ? 1 : 4); ++c)
            g->addWidget(m_ed[r * 4 + c], r, 1 + c);
    }
    m_ckExterno = new QCheckBox(TextoRes(kTxtExterno), frame1);
    m_ckExterno->setObjectName(QStringLiteral("ckExterno"));
    m_edExterno = new QLineEdit(frame1);
    m_edPortaExterna = new QLineEdit(frame1);
    // Named after the number EdBox() answers to, 21. It gets no mask, unlike the numeric boxes.
    m_edExterno->setObjectName(QStringLiteral("EdBox21"));
    MascaraCaixa(m_edPortaExterna, ConfigGateway::kCampoPortaExterna, QStringLiteral("99999"), 4);
    g->addWidget(m_ckExterno, 4, 0, 1, 5);
    g->addWidget(new QLabel(TextoRes(kTxtIpExterno), frame1), 5, 0);
    g->addWidget(m_edExterno, 5, 1, 1, 4);
    g->addWidget(new QLabel(TextoRes(kTxtPorta), frame1), 6, 0);
    g->addWidget(m_edPortaExterna, 6, 1);
    m_frame2 = new QGroupBox(TextoRes(kTxtDetectado), this);
    auto* v2 = new QVBoxLayout(m_frame2);
    for (auto*& l : m_lbEquip) {
        l = new QLabel(m_frame2);
        v2->addWidget(l);
    }
    m_botReceber = new QPushButton(TextoRes(kTxtReceber), this);
    m_botEnviar = new QPushButton(TextoRes(kTxtEnviar), this);
    m_botFechar = new QPushButton(TextoRes(kTxtFechar), this);
    auto* label2 = new QLabel(TextoRes(kTxtAviso), this);
    label2->setWordWrap(true);
    auto* b = new QHBoxLayout;
    b->addWidget(m_botReceber);
    b->addWidget(m_botEnviar);
    b->addStretch();
    b->addWidget(m_botFechar);
    auto* v = new QVBoxLayout(this);
    v->addWidget(m_frame2);
    v->addWidget(frame1);
    v->addWidget(label2);
    v->addLayout(b);
    v->addWidget(sBar());
    DefinePainel(PainelLink::Stat, TextoRes(kTxtStatus));

    m_tmComm.setInterval(ConfigGateway::kIntervaloMs);
    // Single shot, so the next tick is scheduled only once the current one has returned.
    m_tmComm.setSingleShot(true);
    connect(&m_tmComm, &QTimer::timeout, this, &frmGateway::tmComm_Timer);
    connect(m_botReceber, &QPushButton::clicked, this, [this] {
        if (m_cfg.detectado())
            m_cfg.pedeReceber();
    });
    connect(m_botEnviar, &QPushButton::clicked, this, [this] {
        if (m_cfg.detectado())
            m_cfg.pedeEnviar();
    });
    connect(m_botFechar, &QPushButton::clicked, this, [this] {
        // The timer is stopped while a tick runs, so it may be idle here. Without the restart no
        // tick might follow to carry out the close.
        m_cfg.fecha();
        if (!m_tmComm.isActive())
            m_tmComm.start();
    });
    // The state of box 0 stands for the whole group, so a toggle changes just the two external
    // boxes.
    connect(m_ckExterno, &QCheckBox::toggled, this, [this] { HabilitaProgramacao(m_ed[0]->isEnabled()); });
}

// Covers a window destroyed without a closing tick. After a normal close this is the second call,
// so encerra() has to bear repetition.
frmGateway::~frmGateway() { m_cfg.encerra(); }

QLineEdit* frmGateway::EdBox(int i) const
{
    if (i >= 0 && i < ConfigGateway::kCampos)
        return m_ed[i];
    return i == 21 ? m_edExterno : i == ConfigGateway::kCampoPortaExterna ? m_edPortaExterna : nullptr;
}

// Escape arrives here. The base reject() is deliberately not called, so the dialog stays open
// until tmComm_Timer calls done().
void frmGateway::reject()
{
    // The control box asks for the close; the next tick closes.
    m_cfg.pedeFechar();
    if (!m_tmComm.isActive())
        m_tmComm.start();
}

void frmGateway::showEvent(QShowEvent* e)
{
    JanelaServico::showEvent(e);
    // A window can be shown more than once; the notice and the search belong to the first time.
    if (!m_primeiraVez)
        return;
    m_primeiraVez = false;
    HabilitaProgramacao(false);
    Dialogos::atual().pergunta(TextoRes(kTxtConecte), Dialogos::SoOk, Dialogos::Informacao, TextoRes(kTxtAtencao));
    // Queued before the timer starts, so the first tick already finds the search waiting.
    m_cfg.pedeBusca();
    m_tmComm.start();
}

void frmGateway::HabilitaProgramacao(bool b)
{
    m_ckExterno->setEnabled(b);
    for (QLineEdit* e : m_ed)
        e->setEnabled(b);
    m_botReceber->setEnabled(b);
    m_botEnviar->setEnabled(b);
    // The external boxes need both the group enabled and the check box ticked.
    const bool ex = b && m_ckExterno->isChecked();
    m_edExterno->setEnabled(ex);
    m_edPortaExterna->setEnabled(ex);
}

// Hands the texts over as typed, with no checking here. It runs right before the tick, so a
// command works on what the boxes hold at that moment.
void frmGateway::daTela()
{
    ConfigGateway::Campos c;
    for (int i = 0; i < ConfigGateway::kCampos; ++i)
        c.campo[i] = m_ed[i]->text();
    c.externo = m_ckExterno->isChecked();
    c.ipExterno = m_edExterno->text();
    c.portaExterna = m_edPortaExterna->text();
    m_cfg.defineCampos(c);
}

void frmGateway::paraTela()
{
    const ConfigGateway::Campos& c = m_cfg.campos();
    for (int i = 0; i < ConfigGateway::kCampos; ++i)
        m_ed[i]->setText(c.campo[i]);
    m_edExterno->setText(c.ipExterno);
    m_edPortaExterna->setText(c.portaExterna);
    m_ckExterno->setChecked(c.externo);
    // An empty title keeps the caption already on the frame.
    if (!m_cfg.titulo().isEmpty())
        m_frame2->setTitle(m_cfg.titulo());
    m_lbEquip[0]->setText(m_cfg.lbEquip0());
    m_lbEquip[1]->setText(m_cfg.lbEquip1());
    // Must stay last: setChecked() above may fire toggled, which sets the boxes from their former
    // state, and this call then applies the state the tick decided.
    HabilitaProgramacao(m_cfg.programacaoHabilitada());
}

void frmGateway::tmComm_Timer()
{
    // The method is public, so a direct call may find a shot still pending; stopping it avoids an
    // extra tick.
    m_tmComm.stop();
    daTela();
    const int proximo = m_cfg.tick();
    paraTela();
    if (proximo < 0) {
        // A later closing tick finds the flag set and neither closes the socket nor calls done()
        // again.
        if (!m_descarregado) {
            m_descarregado = true;
            m_cfg.encerra();
            done(QDialog::Accepted);
        }
    } else {
        // start(proximo) also replaces the stored interval, which the plain start() calls
        // elsewhere then reuse.
        m_tmComm.start(proximo);
    }
}
