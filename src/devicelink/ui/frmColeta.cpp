#include "frmColeta.h"

#include "Banco.h"
#include "Dialogos.h"
#include "Globais.h"
#include "data/edicao/JanelaPrincipal.h"
#include "Periodos.h"
#include "Textos.h"
#include "modComm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {
const char* const kPaineis[3] = {"stat", "prot", "dhc"};
}

frmColeta::frmColeta(QWidget* principal) : QDialog(principal)
{
    setObjectName(QStringLiteral("frmColeta"));
    setWindowTitle(TextoRes(20134));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    m_cbEquip = new QComboBox(this);
    m_cbEquip->setObjectName(QStringLiteral("cbEquip"));
    m_cbEquip->setFont(QFont(QStringLiteral("Courier New"), 8));
    m_cbColetar = new QComboBox(this);
    m_cbColetar->setObjectName(QStringLiteral("cbColetar"));
    m_cbColetar->setEnabled(false);
    auto* lbSerie = new QLabel(TextoRes(20139), this);
    auto* lbColetar = new QLabel(TextoRes(20138), this);
    m_lbLocal = new QLabel(TextoRes(20141), this);
    m_lbLocal->setAlignment(Qt::AlignCenter);
    m_lbStatus = new QLabel(this);
    m_lbStatus->setObjectName(QStringLiteral("lbStatus"));
    m_ckLerTudo = new QCheckBox(TextoRes(20140), this);
    m_ckLerTudo->setVisible(modGeral::vgModoTeste);
    m_botColetar = new QPushButton(TextoRes(20135), this);
    m_botColetar->setObjectName(QStringLiteral("botColetar"));
    m_botColetar->setEnabled(false);
    m_botCancelar = new QPushButton(TextoRes(20136), this);
    m_botCancelar->setObjectName(QStringLiteral("botCancelar"));
    m_botCancelar->hide();
    m_botFechar = new QPushButton(TextoRes(20137), this);
    m_botFechar->setObjectName(QStringLiteral("botFechar"));
    m_pb1 = new QProgressBar(this);
    m_pb1->setRange(0, 100);
    m_pb1->setValue(0);
    m_sBar = new QStatusBar(this);
    m_sBar->setSizeGripEnabled(false);
    for (int i = 0; i < 3; ++i) {
        m_painel[i] = new QLabel(this);
        m_painel[i]->setObjectName(QLatin1String(kPaineis[i]));
        m_sBar->addWidget(m_painel[i], i == 0 ? 3 : 1);
    }

    auto* g = new QGridLayout;
    g->addWidget(lbSerie, 0, 0);
    g->addWidget(m_cbEquip, 0, 1);
    g->addWidget(lbColetar, 1, 0);
    g->addWidget(m_cbColetar, 1, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(m_ckLerTudo);
    botoes->addStretch();
    botoes->addWidget(m_botColetar);
    botoes->addWidget(m_botCancelar);
    botoes->addWidget(m_botFechar);
    auto* v = new QVBoxLayout(this);
    v->addLayout(g);
    v->addWidget(m_lbLocal);
    v->addWidget(m_lbStatus);
    v->addWidget(m_pb1);
    v->addLayout(botoes);
    v->addWidget(m_sBar);

    Coleta::EstadoColeta::Servicos s;
    s.db = [] { return modData::vgConexao(); };
    s.conecta = [this] { return Link().vgMeio != QLatin1String("S") || Conectar(this, true); };
    s.identifica = [this](QString& versao) { return LeIdentificacao(this, versao); };
    s.leRelogio = [this] {
        const bool ok = LeRelogio(this);
        if (ok)
            MostraDataHora(this, Link().vgDataHoraEquip);
        return ok;
    };
    s.fechaLink = [] {
        FechaPorta();
        Link().Wsk().fecha();
    };
    s.mensagem = [](const QString& texto, const QString& titulo, int icone) {
        Dialogos::atual().pergunta(texto, Dialogos::SoOk, Dialogos::Icone(icone), titulo);
    };
    s.dispositivo = [this] { return m_dispositivo.get(); };
    s.agora = [] { return QDateTime::currentDateTime(); };
    m_estado = std::make_unique<Coleta::EstadoColeta>(std::move(s));
    m_dispositivo = std::make_unique<Coleta::DispositivoLink>(
        this, [this] { return m_estado->cancelar() || m_estado->fechar(); });

    connect(m_cbEquip, &QComboBox::activated, this, [this](int i) {
        if (i < 0)
            return;
        const QStringList p = m_cbEquip->itemData(i).toStringList();
        if (p.size() == 2)
            m_estado->selecionaEquip(p.at(0), p.at(1));
    });
    connect(m_cbColetar, &QComboBox::activated, this, [this](int) {
        if (!m_primeiraVez && m_botColetar->isEnabled())
            m_botColetar->click();
    });
    connect(m_botColetar, &QPushButton::clicked, this, [this] {
        m_estado->iniciaColeta(m_cbColetar->currentData().toInt(), m_ckLerTudo->isVisible() && m_ckLerTudo->isChecked());
        m_botColetar->hide();
        m_botCancelar->show();
        m_cbEquip->setEnabled(false);
        m_cbColetar->setEnabled(false);
    });
    connect(m_botCancelar, &QPushButton::clicked, this, [this] { m_estado->cancela(); });
    connect(m_botFechar, &QPushButton::clicked, this, [this] {
        setCursor(Qt::WaitCursor);
        m_estado->fecha();
    });
    m_tmComm.setSingleShot(true);
    m_tmComm.setInterval(1000);
    connect(&m_tmComm, &QTimer::timeout, this, &frmColeta::tmComm_Timer);
    DefinePainel(QStringLiteral("stat"), QStringLiteral("Status da Comunicação"));
}

frmColeta::~frmColeta()
{
    descarrega();
}

void frmColeta::DefinePainel(const QString& chave, const QString& texto)
{
    for (int i = 0; i < 3; ++i)
        if (chave == QLatin1String(kPaineis[i]))
            m_painel[i]->setText(texto);
}

QString frmColeta::Painel(const QString& chave) const
{
    for (int i = 0; i < 3; ++i)
        if (chave == QLatin1String(kPaineis[i]))
            return m_painel[i]->text();
    return {};
}

void frmColeta::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!m_primeiraVez)
        return;
    m_primeiraVez = false;
    if (auto* p = JanelaPrincipal::atual())
        p->DesabilitaMenus();
    const auto itens = Coleta::ListaEquipColeta(modData::vgConexao(), bAuto);
    if (itens.isEmpty()) {
        Dialogos::atual().avisa(TextoRes(20142), QStringLiteral("Atenção"));
        QTimer::singleShot(0, this, [this] { descarrega(); done(QDialog::Rejected); });
        return;
    }
    int lembrado = -1;
    for (const auto& i : itens) {
        m_cbEquip->addItem(i.texto, QStringList{i.ref, i.serie});
        if (i.ref == Link().vgRefSel.trimmed() && i.serie == Link().vgSerieSel)
            lembrado = m_cbEquip->count() - 1;
    }
    m_cbEquip->setCurrentIndex(lembrado);
    if (lembrado >= 0)
        m_estado->selecionaEquip(itens.at(lembrado).ref, itens.at(lembrado).serie);
    m_tmComm.start();
}

void frmColeta::reject()
{
    m_botFechar->click();
}

void frmColeta::tmComm_Timer()
{
    const bool segue = m_estado->tick();
    mostra();
    if (!segue) {
        descarrega();
        done(QDialog::Rejected);
        return;
    }
    m_tmComm.start();
}

void frmColeta::mostra()
{
    const auto& e = *m_estado;
    if (!e.coletando && m_cbColetar->count() != e.itensColetar.size()) {
        m_cbColetar->clear();
        for (const auto& i : e.itensColetar)
            m_cbColetar->addItem(i.first, i.second);
        m_cbColetar->setCurrentIndex(e.itensColetar.isEmpty() ? -1 : 0);
    }
    m_lbStatus->setText(e.status);
    if (!e.painelStat.isEmpty())
        DefinePainel(QStringLiteral("stat"), e.painelStat);
    DefinePainel(QStringLiteral("prot"), TextoRes(109) + (Link().vgMeio == QLatin1String("T") ? QStringLiteral("TCP/IP") : QStringLiteral("SERIAL")));
    m_botColetar->show();
    m_botCancelar->hide();
    m_botColetar->setEnabled(e.botColetarHabilitado);
    m_cbEquip->setEnabled(true);
    m_cbColetar->setEnabled(e.conectado && !e.itensColetar.isEmpty());
    if (e.ultimo && e.ultimo->estado == Coleta::ResultadoColeta::Concluida)
        m_pb1->setValue(100);
}

// Closing: the link is closed, the stored periods recalculated and the menus given back,
// whatever way the window goes.
void frmColeta::descarrega()
{
    if (m_descarregado)
        return;
    m_descarregado = true;
    m_tmComm.stop();
    FechaPorta();
    Link().Wsk().fecha();
    RecalcPeriodos(modData::vgConexao());
    if (auto* p = JanelaPrincipal::atual())
        p->HabilitaMenus();
    unsetCursor();
}
