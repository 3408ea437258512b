#include "frmColeta.h"
#include "EquipamentoEscolhido.h"
#include "PortaLink.h"

#include "Banco.h"
#include "Configuracao.h"
#include "Dialogos.h"
#include "Globais.h"
#include "data/edicao/JanelaPrincipal.h"
#include "data/edicao/Layouts.h"
#include "data/edicao/ServicosPrincipal.h"
#include "Bandeja.h"
#include "PortaDispositivo.h"
#include "Relogio.h"
#include "Sistema.h"
#include "Textos.h"
#include "TrataErro.h"
#include "frmEspCol.h"
#include "data/edicao/RegistroJanelas.h"

#include <algorithm>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSqlError>
#include <QSqlQuery>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kTxtAutomatica = 20835;
constexpr int kTxtProgramacao = 20836;
constexpr int kTxtMinimizar = 20837;
constexpr int kTxtDicaBandeja = 20838;
constexpr int kTxtBalao = 20839;
constexpr int kTxtFecharAuto = 20840;
constexpr int kTxtStatusComunicacao = 9917;
constexpr int kTxtAtencao = 20118;
}  // namespace

// The drawn frames of the tray icon over the program's icon: a quarter arc that turns a
// quarter a frame (0..3) while collecting, an hourglass (-1) while waiting.
QIcon frmColeta::IconeBandeja(const QIcon& base, int quadro)
{
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    if (!base.isNull())
        base.paint(&g, p.rect());
    g.setPen(QPen(QColor(0, 110, 200), 4));
    if (quadro >= 0) {
        g.drawArc(QRectF(4, 4, 24, 24), (90 - 90 * quadro) * 16, -90 * 16);
    } else {
        g.setBrush(QColor(230, 160, 0));
        g.drawPolygon(QPolygonF({QPointF(8, 4), QPointF(24, 4), QPointF(16, 16)}));
        g.drawPolygon(QPolygonF({QPointF(16, 16), QPointF(24, 28), QPointF(8, 28)}));
    }
    g.end();
    return QIcon(p);
}

frmColeta::frmColeta(std::shared_ptr<ContextoLink> link, QWidget* principal, bool automatico) : QDialog(principal), bAuto(automatico)
{
    setObjectName(QStringLiteral("frmColeta"));
    setWindowTitle(TextoRes(20134));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    montaControles();
    criaCiclo(std::move(link));
    ligaControles();
    DefinePainel(PainelLink::Stat, TextoRes(kTxtStatusComunicacao));
}

void frmColeta::montaControles()
{
    m_cbEquip = new QComboBox(this);
    m_cbEquip->setObjectName(QStringLiteral("cbEquip"));
    m_cbEquip->setFont(QFont(QStringLiteral("Courier New"), 8));
    m_cbColetar = new QComboBox(this);
    m_cbColetar->setObjectName(QStringLiteral("cbColetar"));
    m_cbColetar->setEnabled(false);
    m_lbSerie = new QLabel(TextoRes(20139), this);
    m_lbColetar = new QLabel(TextoRes(20138), this);
    auto* lbSerie = m_lbSerie;
    auto* lbColetar = m_lbColetar;
    m_lbLocal = new QLabel(TextoRes(20141), this);
    m_lbLocal->setObjectName(QStringLiteral("lbLocal"));
    m_lbLocal->setAlignment(Qt::AlignCenter);
    m_lbStatus = new QLabel(this);
    m_lbStatus->setObjectName(QStringLiteral("lbStatus"));
    // The texts that change as the cycle runs wrap in the width the window opened with,
    // rather than widening it at each change.
    m_lbStatus->setWordWrap(true);
    m_lbLocal->setWordWrap(true);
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
    m_botSelEq = new QPushButton(TextoRes(kTxtProgramacao), this);
    m_botSelEq->setObjectName(QStringLiteral("botSelEq"));
    m_botSelEq->hide();
    m_botMin = new QToolButton(this);
    m_botMin->setObjectName(QStringLiteral("botMin"));
    m_botMin->setIcon(style()->standardIcon(QStyle::SP_TitleBarMinButton));
    m_botMin->setToolTip(TextoRes(kTxtMinimizar));
    m_botMin->hide();
    m_pb1 = new QProgressBar(this);
    m_pb1->setObjectName(QStringLiteral("pb1"));
    m_pb1->setRange(0, 100);
    m_pb1->setValue(0);
    m_sBar = new QStatusBar(this);
    m_sBar->setSizeGripEnabled(false);
    for (int i = 0; i < kPaineisLink; ++i) {
        m_painel[i] = new QLabel(this);
        m_painel[i]->setObjectName(NomePainel(PainelLink(i)));
        if (i > 0)
            m_sBar->addWidget(m_painel[i], 1);
    }
    // The cycle's status has a line of its own across the window, wrapping as it needs:
    // a message such as a held port's is read whole, never cut in a corner of the status
    // bar; its width never widens the window.
    m_painel[0]->setWordWrap(true);
    m_painel[0]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_painel[0]->setFrameShape(QFrame::StyledPanel);

    auto* g = new QGridLayout;
    g->addWidget(lbSerie, 0, 0);
    g->addWidget(m_cbEquip, 0, 1);
    g->addWidget(lbColetar, 1, 0);
    g->addWidget(m_cbColetar, 1, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(m_ckLerTudo);
    botoes->addWidget(m_botMin);
    botoes->addWidget(m_botSelEq);
    botoes->addStretch();
    botoes->addWidget(m_botColetar);
    botoes->addWidget(m_botCancelar);
    botoes->addWidget(m_botFechar);
    auto* v = new QVBoxLayout(this);
    v->addLayout(g);
    v->addWidget(m_lbLocal);
    v->addWidget(m_lbStatus);
    v->addWidget(criaRotulosTeste());
    v->addWidget(m_pb1);
    v->addWidget(m_painel[0]);
    v->addLayout(botoes);
    v->addWidget(m_sBar);
}

// The driver: the program's link, the cycle and, in automatic mode, the plan.
void frmColeta::criaCiclo(std::shared_ptr<ContextoLink> link)
{
    Coleta::OpcoesCiclo opcoes;
    opcoes.automatico = bAuto;
    opcoes.ajustes = [] {
        return Coleta::AjustesColeta{modGeral::vgModoTeste, modGeral::vgSomenteConsumo, modGeral::vgSomenteConsED};
    };
    opcoes.mensagensConexao = !bAuto;
    // By hand the equipment collected is the user's choice, the program's from then on.
    if (!bAuto)
        opcoes.avisoSelecao = &SelecaoParaOPrograma;
    opcoes.pausaPlano = [](std::chrono::milliseconds ms) { Aguarda(ms); };
    // The program is ending: the window goes with it, whatever the run was doing.
    opcoes.encerrar = [] { return Dialogos::encerramentoPedido(); };
    opcoes.andamento = this;
    Coleta::GanchosColeta ganchos;
    ganchos.especifica = [this](const QList<Coleta::Lote>& lotes) { return frmEspCol::Especifica(this, lotes); };
    if (!bAuto)
        ganchos.gravaSelecao = [] { GravaSelecao(); };
    m_ciclo = std::make_unique<Coleta::CicloColeta>(std::move(link), this, Relogio::atual(), Dialogos::atual(),
                                                    [] { return modData::vgConexao(); }, std::move(opcoes),
                                                    std::move(ganchos));
    m_estado = &m_ciclo->estado();
    m_auto = m_ciclo->automatica();
    if (bAuto) {
        setWindowTitle(windowTitle() + TextoRes(kTxtAutomatica));
        connect(&Bandeja::instancia(), &Bandeja::ativado, this, [this] {
            if (m_naBandeja)
                restauraDaBandeja();
        });
    }
}

void frmColeta::ligaControles()
{
    connect(m_cbEquip, &QComboBox::activated, this, [this](int i) {
        if (i < 0)
            return;
        const QStringList p = m_cbEquip->itemData(i).toStringList();
        if (p.size() < 2)
            return;
        m_estado->selecionaEquip(p.at(0), p.at(1));
        // While its connection is tried the window shows the equipment chosen: its place,
        // and no clock of the one before.
        QSqlQuery q(modData::vgConexao());
        q.prepare(QStringLiteral("SELECT LOCALIZACAO FROM EQUIP WHERE CODIGO=?"));
        q.addBindValue(p.value(2).toInt());
        m_lbLocal->setText(q.exec() && q.next() ? q.value(0).toString() : QString());
        DefinePainel(PainelLink::Dhc, QString());
        DefinePainel(PainelLink::Stat, QString());
    });
    connect(m_cbColetar, &QComboBox::activated, this, [this](int) {
        if (!m_primeiraVez && m_botColetar->isEnabled())
            m_botColetar->click();
    });
    connect(m_botColetar, &QPushButton::clicked, this, [this] {
        if (bAuto) {
            m_auto->inicia();
            AtualizaBotoesAuto();
            return;
        }
        m_estado->iniciaColeta(m_cbColetar->currentData().toInt(), m_ckLerTudo->isVisible() && m_ckLerTudo->isChecked());
        m_botColetar->hide();
        m_botCancelar->show();
        m_cbEquip->setEnabled(false);
        m_cbColetar->setEnabled(false);
    });
    connect(m_botCancelar, &QPushButton::clicked, this, [this] { m_estado->cancela(); });
    connect(m_botFechar, &QPushButton::clicked, this, [this] {
        // An ending program closes the window: the stop answer is Sim. With nothing
        // programmed no collection stops with the window: nothing to ask.
        if (bAuto && m_auto->nProgramados() > 0
            && Dialogos::atual().pergunta(TextoRes(kTxtFecharAuto), Dialogos::SimNao, Dialogos::Pergunta,
                                          TextoRes(20118), Dialogos::Nenhuma, Dialogos::Sim)
                   != Dialogos::Sim)
            return;
        setCursor(Qt::WaitCursor);
        m_estado->fecha();
    });
    connect(m_botSelEq, &QPushButton::clicked, this, &frmColeta::botSelEq_Click);
    connect(m_botMin, &QToolButton::clicked, this, &frmColeta::botMin_Click);
}

frmColeta::~frmColeta()
{
    descarrega();
}

void frmColeta::DefinePainel(PainelLink painel, const QString& texto)
{
    QLabel* l = m_painel[int(painel)];
    l->setText(texto);
    // The status line takes the lines its text needs in the window's width (a window
    // does not follow a wrapping text's height by itself).
    if (painel == PainelLink::Stat && l->width() > 0)
        l->setMinimumHeight(std::max(l->heightForWidth(l->width()), l->fontMetrics().height()));
}

QString frmColeta::Painel(PainelLink painel) const { return m_painel[int(painel)]->text(); }

void frmColeta::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!m_primeiraVez)
        return;
    m_primeiraVez = false;
    if (auto* p = JanelaPrincipal::atual())
        p->DesabilitaMenus();
    // While the window is loaded no other window may talk over the link: the communication
    // commands stay off until it unloads.
    if (auto* s = ServicosDaPrincipal())
        s->AtivaComunica(false);
    if (bAuto)
        emFrente();
    m_botSelEq->setVisible(bAuto);
    m_botMin->setVisible(bAuto);
    for (QWidget* w : {static_cast<QWidget*>(m_cbEquip), static_cast<QWidget*>(m_cbColetar),
                       static_cast<QWidget*>(m_lbSerie), static_cast<QWidget*>(m_lbColetar),
                       static_cast<QWidget*>(m_lbLocal)})
        w->setVisible(!bAuto);
    m_cbEquip->setEnabled(!bAuto);
    if (bAuto) {
        LePrograma();
        m_estado->mostraProgramados();
        m_lbStatus->setText(m_estado->status());
        AtualizaBotoesAuto();
    }
    bool semEquipamentos = false;
    const QList<Coleta::ItemEquip> itens = LeEquipamentos(semEquipamentos);
    if (semEquipamentos) {
        Dialogos::atual().avisa(TextoRes(20142), TextoRes(kTxtAtencao));
        QTimer::singleShot(0, this, [this] { descarrega(); done(QDialog::Rejected); });
        return;
    }
    int lembrado = -1;
    const EquipamentoEscolhido selecionado = EquipamentoDoPrograma();
    for (const auto& i : itens) {
        m_cbEquip->addItem(i.texto, QStringList{i.ref, i.serie, QString::number(i.codigo)});
        if (!bAuto && i.ref == selecionado.ref.trimmed() && i.serie == selecionado.serie)
            lembrado = m_cbEquip->count() - 1;
    }
    m_cbEquip->setCurrentIndex(lembrado);
    if (lembrado >= 0)
        m_estado->selecionaEquip(itens.at(lembrado).ref, itens.at(lembrado).serie);
    // The window took its size before the list was filled: it grows to show the list's
    // lines and its own title whole.
    CabeOConteudo(this);
    m_ciclo->inicia();
    // The cycle starts by itself when the plan has rows.
    if (bAuto && m_auto->nProgramados() > 0)
        m_botColetar->click();
}

void frmColeta::keyPressEvent(QKeyEvent* e)
{
    if (e->matches(QKeySequence::Cancel)) {
        if (m_botSelEq->isVisible() && m_botSelEq->isEnabled())
            m_botSelEq->click();
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void frmColeta::reject()
{
    m_botFechar->click();
}

// Closed from outside (the program ending): a run in progress stops at its next exchange
// and the tick then unloads the window; otherwise it unloads now.
void frmColeta::closeEvent(QCloseEvent* e)
{
    if (!Dialogos::encerramentoPedido() || m_descarregado) {
        QDialog::closeEvent(e);
        return;
    }
    m_estado->fecha();
    if (m_ciclo->noTick()) {
        e->ignore();
        return;
    }
    descarrega();
    e->accept();
    done(QDialog::Rejected);
}

void frmColeta::tickTerminado(const Coleta::QuadroColeta& q, Coleta::EtapaPlano, int proximo)
{
    mostra(q);
    if (proximo < 0) {
        descarrega();
        done(QDialog::Rejected);
        return;
    }
    if (m_naBandeja)
        AtualizaBandeja();
}

void frmColeta::mostra(const Coleta::QuadroColeta& q)
{
    const auto& e = *m_estado;
    if (!e.coletando() && m_cbColetar->count() != e.itensColetar().size()) {
        m_cbColetar->clear();
        for (const auto& i : e.itensColetar())
            m_cbColetar->addItem(i.first, i.second);
        m_cbColetar->setCurrentIndex(e.itensColetar().isEmpty() || e.meio() == QLatin1String("A") ? -1 : 0);
    }
    andamento(q);
    // A choice not taken up yet: the panels keep what the choice showed.
    if (!e.trocaEquip())
        DefinePainel(PainelLink::Dhc, e.painelDhc());
    // The medium of the equipment chosen; none before a choice.
    const QString meio = e.temEquip() ? e.meio() : QString();
    DefinePainel(PainelLink::Prot, TextoRes(109)
                                       + (meio.isEmpty()                 ? QString()
                                          : meio == QLatin1String("T") ? QStringLiteral("TCP/IP")
                                          : meio == QLatin1String("A") ? QStringLiteral("CENTRAL")
                                                                       : QStringLiteral("SERIAL")));
    if (bAuto) {
        // The list follows the attempt by its equipment code.
        int indice = -1;
        for (int i = 0; i < m_cbEquip->count() && m_auto->codAtual() != 0; ++i)
            if (m_cbEquip->itemData(i).toStringList().value(2).toInt() == m_auto->codAtual())
                indice = i;
        m_cbEquip->setCurrentIndex(indice);
        m_lbLocal->setText(m_auto->iEstadoAuto() != 2 ? m_auto->lbLocal()
                           : e.temEquip()           ? e.localizacao()
                                                  : m_lbLocal->text());
        AtualizaBotoesAuto();
        return;
    }
    // The equipment chosen, also when it did not connect.
    if (e.temEquip() && !e.trocaEquip())
        m_lbLocal->setText(e.localizacao());
    m_botColetar->show();
    m_botCancelar->hide();
    m_botColetar->setEnabled(e.botColetarHabilitado());
    m_cbEquip->setEnabled(true);
    m_cbColetar->setEnabled(e.conectado() && !e.itensColetar().isEmpty() && e.meio() != QLatin1String("A"));
}

// The cycle's status, status panel and progress: after each tick, and while a run on the
// stack reads and stores.
void frmColeta::andamento(const Coleta::QuadroColeta& q)
{
    m_lbStatus->setText(q.status);
    if (const QString painel = q.painel.texto(); !painel.isEmpty())
        DefinePainel(PainelLink::Stat, painel);
    m_pb1->setValue(q.progresso);
    mostraRotulosTeste();
}

// The pointer labels under their captions: last read, last write and the device's write
// address, with the stored banks and dates beside them and the dates read back below.
QWidget* frmColeta::criaRotulosTeste()
{
    using Coleta::RotuloTeste;
    m_ponteiros = new QWidget(this);
    m_ponteiros->setObjectName(QStringLiteral("ponteiros"));
    auto* g = new QGridLayout(m_ponteiros);
    g->setContentsMargins(0, 0, 0, 0);
    const auto legenda = [this, g](int i, int texto, int linha, int coluna) {
        auto* l = new QLabel(TextoRes(texto), m_ponteiros);
        l->setObjectName(QStringLiteral("lbP%1").arg(i));
        g->addWidget(l, linha, coluna);
    };
    const auto valor = [this, g](RotuloTeste r, const QString& nome, int linha, int coluna) {
        auto* l = new QLabel(m_ponteiros);
        l->setObjectName(nome);
        m_rotulosTeste[int(r)] = l;
        g->addWidget(l, linha, coluna);
    };
    legenda(0, 20160, 0, 0);
    valor(RotuloTeste::Ponteiro0, QStringLiteral("lbPointer0"), 0, 1);
    valor(RotuloTeste::Ponteiro5, QStringLiteral("lbPointer5"), 0, 2);
    valor(RotuloTeste::Data0, QStringLiteral("lbData0"), 0, 3);
    legenda(1, 20161, 1, 0);
    valor(RotuloTeste::Ponteiro1, QStringLiteral("lbPointer1"), 1, 1);
    valor(RotuloTeste::Ponteiro6, QStringLiteral("lbPointer6"), 1, 2);
    valor(RotuloTeste::Data1, QStringLiteral("lbData1"), 1, 3);
    legenda(2, 20162, 2, 0);
    valor(RotuloTeste::Ponteiro2, QStringLiteral("lbPointer2"), 2, 1);
    valor(RotuloTeste::Ponteiro3, QStringLiteral("lbPointer3"), 2, 2);
    legenda(3, 20163, 3, 0);
    valor(RotuloTeste::aData0, QStringLiteral("lbaData0"), 3, 1);
    legenda(4, 20163, 3, 2);
    valor(RotuloTeste::aData1, QStringLiteral("lbaData1"), 3, 3);
    m_ponteiros->hide();
    return m_ponteiros;
}

void frmColeta::mostraRotulosTeste()
{
    const auto& e = *m_estado;
    m_ponteiros->setVisible(e.mostraRotulosTeste());
    for (int i = 0; i < Coleta::kRotulosTeste; ++i)
        m_rotulosTeste[i]->setText(e.rotulosTeste()[size_t(i)]);
}

// Automatic mode: while an attempt runs, its equipment and the cancel button; otherwise
// the start button and the plan.
void frmColeta::AtualizaBotoesAuto()
{
    if (!bAuto)
        return;
    const bool coletando = m_auto->iEstadoAuto() == 2;
    m_botColetar->setEnabled(m_auto->nProgramados() > 0);
    m_cbEquip->setVisible(coletando);
    m_lbSerie->setVisible(coletando);
    m_lbLocal->setVisible(coletando || m_auto->lbLocalVisivel());
    m_botCancelar->setVisible(coletando);
    m_botCancelar->setEnabled(coletando);
    m_botColetar->setVisible(!coletando);
    m_botSelEq->setEnabled(!coletando);
}

// The plan that cannot be read is reported, never shown as a plan with nothing in it:
// Retry reads it again; given up, nothing is programmed.
void frmColeta::LePrograma()
{
    while (!m_auto->CarregaPrograma()) {
        const QSqlError& e = m_auto->erroLeitura();
        DefineErro(e.nativeErrorCode().toInt(), e.text(), QStringLiteral("Banco de dados"));
        const int resposta = TrataErro(QStringLiteral("frmColeta, CarregaPrograma"));
        LimpaErro();
        if (resposta != Dialogos::Repetir)
            break;
    }
}

// The equipment of the list, read at the first activation. A register with no equipment at
// all closes the window; one that cannot be read is reported, never taken for an empty
// one: Retry reads it again; given up, the list stays empty and Fechar closes the window.
QList<Coleta::ItemEquip> frmColeta::LeEquipamentos(bool& semEquipamentos)
{
    const QSqlDatabase db = modData::vgConexao();
    for (;;) {
        bool ok = false;
        QSqlError e;
        semEquipamentos = Coleta::SemEquipamentos(db, &ok, &e);
        if (ok) {
            const auto itens =
                bAuto ? Coleta::ListaEquipAutomatica(db, &ok, &e) : Coleta::ListaEquipColeta(db, false, &ok, &e);
            if (ok)
                return itens;
        }
        semEquipamentos = false;
        DefineErro(e.nativeErrorCode().toInt(), e.text(), QStringLiteral("Banco de dados"));
        const int resposta = TrataErro(QStringLiteral("frmColeta, Form_Activate"));
        LimpaErro();
        if (resposta != Dialogos::Repetir)
            return {};
    }
}

void frmColeta::botSelEq_Click()
{
    m_ciclo->para();
    m_estado->suspende();
    // The plan dialog is the registries' window, opened by name; OK accepts it.
    std::unique_ptr<QWidget> janela(RegistroJanelas::cria(QStringLiteral("frmSelEquip"), this));
    auto* plano = qobject_cast<QDialog*>(janela.get());
    if (plano && plano->exec() == QDialog::Accepted) {
        LePrograma();
        AtualizaBotoesAuto();
    }
    m_botColetar->setEnabled(m_auto->nProgramados() > 0);
    m_estado->mostraProgramados();
    m_lbStatus->setText(m_estado->status());
    m_estado->retoma();
    DefinePainel(PainelLink::Stat, TextoRes(3131));
    if (m_botColetar->isVisible() && m_botColetar->isEnabled())
        m_botColetar->click();
    m_ciclo->inicia();
}

void frmColeta::botMin_Click()
{
    Bandeja& b = Bandeja::instancia();
    b.defineIcone(windowIcon());
    b.defineDica(TextoRes(kTxtDicaBandeja));
    b.AdicionaIconeBandeja(this);
    OcultaJanela(this);
    m_naBandeja = true;
    // Hidden, but still loaded: the main window counts it among its open windows.
    setProperty("naBandeja", true);
    // In the tray the main window is usable again.
    if (auto* p = ServicosDaPrincipal())
        p->defineBandeja(true);
    if (auto* p = JanelaPrincipal::atual())
        p->habilitaPrincipal(true);
    b.MostraBalao(TextoRes(kTxtBalao));
}

void frmColeta::restauraDaBandeja()
{
    m_naBandeja = false;
    setProperty("naBandeja", false);
    MostraJanela(this);
    Bandeja::instancia().RemoveIconeBandeja(this);
    if (auto* p = ServicosDaPrincipal())
        p->defineBandeja(false);
    if (!m_descarregado)
        emFrente();
}

// The automatic collection in front: the main window takes no input until the window goes
// to the tray or unloads; the window itself stays usable.
void frmColeta::emFrente()
{
    if (auto* p = JanelaPrincipal::atual()) {
        p->habilitaPrincipal(false);
        setEnabled(true);
    }
}

// The tray icon by the state of the automatic cycle: turning while an attempt runs,
// the waiting icon while nothing is due, the window's or the main window's otherwise.
void frmColeta::AtualizaBandeja()
{
    const Coleta::QuadroBandeja q = Coleta::EscolheQuadroBandeja(m_auto ? m_auto->iEstadoAuto() : 0, m_iIconeBandeja);
    m_iIconeBandeja = q.proximo;
    QIcon icone;
    switch (q.icone) {
    case Coleta::QuadroBandeja::Coletando: icone = IconeBandeja(QApplication::windowIcon(), q.quadro); break;
    case Coleta::QuadroBandeja::Programa: icone = QApplication::windowIcon(); break;
    case Coleta::QuadroBandeja::Janela: icone = windowIcon(); break;
    case Coleta::QuadroBandeja::Espera: icone = IconeBandeja(QApplication::windowIcon(), -1); break;
    case Coleta::QuadroBandeja::Principal:
        icone = parentWidget() ? parentWidget()->windowIcon() : QApplication::windowIcon();
        break;
    }
    Bandeja& b = Bandeja::instancia();
    b.defineIcone(icone);
    b.defineDica(q.dica);
}

// Closing: the link is closed, the stored periods recalculated and the menus given back,
// whatever way the window goes.
void frmColeta::descarrega()
{
    if (m_descarregado)
        return;
    m_descarregado = true;
    m_ciclo->para();
    if (m_naBandeja)
        restauraDaBandeja();
    m_estado->encerra();
    if (auto* p = JanelaPrincipal::atual()) {
        p->HabilitaMenus();
        if (bAuto)
            p->habilitaPrincipal(true);
    }
    if (auto* s = ServicosDaPrincipal())
        s->AtivaComunica(true);
    unsetCursor();
}
