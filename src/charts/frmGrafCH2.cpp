#include "frmGrafCH2.h"
#include "IconesGrafico.h"

#include "Banco.h"
#include "Configuracao.h"
#include "Conversoes.h"
#include "Dialogos.h"
#include "Equipamento.h"
#include "FiltroGrafico.h"
#include "Globais.h"
#include "ModelosEquipamento.h"
#include "Sistema.h"
#include "TelaGrafico.h"
#include "Textos.h"
#include "TrataErro.h"
#include "data/edicao/AtualizaBotoes.h"
#include "data/edicao/CicloVida.h"
#include "data/edicao/JanelaPrincipal.h"
#include "frmCnfRel.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

namespace {

const QString kFormatoHora = QStringLiteral("HH:mm:ss");

// Whatever way a drawing ends, the screen and the main window take input again.
struct DevolveTela {
    QWidget* tela;
    ~DevolveTela()
    {
        if (JanelaPrincipal* p = JanelaPrincipal::atual())
            p->habilitaPrincipal(true);
        tela->setEnabled(true);
        QApplication::restoreOverrideCursor();
        TrazGraficoParaFrente(tela);
    }
};

}  // namespace

frmGrafCH2::frmGrafCH2(QWidget* pai) : QWidget(pai)
{
    setObjectName(QStringLiteral("frmGrafCH2"));
    setAttribute(Qt::WA_DeleteOnClose);
    vgSituacao = Situacao::Navegando;
    vgTipo = TipoJanela::GraficoControle;
    vgCaracteristica = 5;
    vgTitulo = TextoRes(3325);
    vgUltimoTabIndex = 20;
    setWindowTitle(TextoRes(3555));
    setMinimumSize(8445 / 15, 6700 / 15);

    auto* raiz = new QVBoxLayout(this);
    grafico = new QChart;
    grafico->legend()->setAlignment(Qt::AlignRight);
    barras = new QBarSeries(grafico);
    grafico->addSeries(barras);
    eixoX = new QBarCategoryAxis(grafico);
    eixoY = new QValueAxis(grafico);
    eixoY->setLabelFormat(QStringLiteral("%.0f"));
    eixoY->setRange(0, 5);
    grafico->addAxis(eixoX, Qt::AlignBottom);
    grafico->addAxis(eixoY, Qt::AlignLeft);
    barras->attachAxis(eixoX);
    barras->attachAxis(eixoY);
    Graf = new QChartView(grafico, this);
    Graf->setObjectName(QStringLiteral("Graf"));
    raiz->addWidget(Graf, 1);

    auto* nav = new QHBoxLayout;
    auto botao = [this, nav](const char* nome, const QString& texto, int onde) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(nome));
        b->setText(texto);
        connect(b, &QToolButton::clicked, this, [this, onde] { Move(onde); });
        nav->addWidget(b);
        return b;
    };
    nav->addStretch();
    botPrimeiro = botao("botPrimeiro", QStringLiteral("|◀"), Primeiro);
    IconesGrafico::PoeIcone(botPrimeiro, IconesGrafico::Sinal::PrimeiroRegistro);
    botAnterior = botao("botAnterior", QStringLiteral("◀"), Anterior);
    IconesGrafico::PoeIcone(botAnterior, IconesGrafico::Sinal::Esquerda);
    Adodc1 = new QLabel(TextoRes(3560), this);
    Adodc1->setObjectName(QStringLiteral("Adodc1"));
    Adodc1->setAlignment(Qt::AlignCenter);
    Adodc1->setMinimumWidth(4305 / 15 - 4 * 24);
    Adodc1->setAutoFillBackground(true);
    nav->addWidget(Adodc1);
    botProximo = botao("botProximo", QStringLiteral("▶"), Proximo);
    IconesGrafico::PoeIcone(botProximo, IconesGrafico::Sinal::Direita);
    botUltimo = botao("botUltimo", QStringLiteral("▶|"), Ultimo);
    IconesGrafico::PoeIcone(botUltimo, IconesGrafico::Sinal::UltimoRegistro);
    nav->addStretch();
    raiz->addLayout(nav);

    auto* Frame1 = new QGroupBox(TextoRes(1835), this);
    auto* g = new QGridLayout(Frame1);
    filtroGrafico::criaEquipamento(Frame1, cbEquip, lbLocal);
    filtroGrafico::criaPeriodo(Frame1, DTPick, EdBox3, EdBox4, cbCliente, cbColeta);
    botConfig = new QPushButton(TextoRes(1360), Frame1);
    botConfig->setObjectName(QStringLiteral("botConfig"));
    botExecutar = new QToolButton(Frame1);
    botExecutar->setObjectName(QStringLiteral("botExecutar"));
    botExecutar->setText(QStringLiteral("▶"));
    IconesGrafico::PoeIcone(botExecutar, IconesGrafico::Sinal::Direita);
    botExecutar->setToolTip(TextoRes(21566));
    filtroGrafico::dispoe(g, {.rotEquip = new QLabel(TextoRes(1840), Frame1), .equip = cbEquip, .local = lbLocal,
                              .rotIni = new QLabel(TextoRes(1350), Frame1), .rotFim = new QLabel(TextoRes(1345), Frame1),
                              .datas = DTPick, .horaIni = EdBox3, .horaFim = EdBox4, .cliente = cbCliente,
                              .coleta = cbColeta, .botaoAcima = botExecutar, .botaoAbaixo = botConfig});
    raiz->addWidget(Frame1);

    connect(botExecutar, &QToolButton::clicked, this, [this] { botExecutar_Click(); });
    connect(botConfig, &QPushButton::clicked, this, [this] { botConfig_Click(); });
    connect(cbEquip, &QComboBox::currentIndexChanged, this, [this](int) { cbEquip_Click(); });
    connect(cbCliente, &QComboBox::currentIndexChanged, this, [this](int) { cbCliente_Click(); });
    connect(cbColeta, &QComboBox::currentIndexChanged, this, [this](int) { cbColeta_Click(); });
    connect(DTPick[0], &QDateEdit::dateChanged, this, [this](const QDate&) { seguePeriodo(true); });
    // Leaving the start time moves the end too; Enter and Escape in the period's controls.
    for (QWidget* w : std::initializer_list<QWidget*>{DTPick[0], DTPick[1], EdBox3, EdBox4})
        w->installEventFilter(this);
    AtualizaNavegador();
}

void frmGrafCH2::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!carregada_) {
        carregada_ = true;
        PreparaGrafico();
        carrega();
    }
    AtivaForm(*this);
}

void frmGrafCH2::closeEvent(QCloseEvent* e)
{
    GravaSelecao();
    nav_.limpa();
    FechaForm(*this);
    QWidget::closeEvent(e);
}

void frmGrafCH2::carrega()
{
    QSqlQuery q(modData::vgConexao());
    q.setForwardOnly(true);
    const bool ok = q.exec(QStringLiteral(
        "SELECT E.REF, E.SERIE, E.CODIGO FROM EQUIP E JOIN DET_EQUIP D ON D.REF=E.REF ORDER BY E.REF, E.SERIE"));
    QSignalBlocker b(cbEquip);
    // only the models that keep harmonic contents in their memory
    filtroGrafico::listaEquipamentos(cbEquip, q, ok, {},
                                     [](const Modelos::Modelo& m) { return m.harmonicas().existe(); });
    if (cbEquip->count() == 0)
        return;
    b.unblock();
    cbEquip_Click();
}

void frmGrafCH2::cbEquip_Click()
{
    if (cbEquip->currentIndex() < 0)
        return;
    const QVariantMap m = cbEquip->currentData().toMap();
    modelo_ = m.value(QStringLiteral("ref")).toString();
    serie_ = m.value(QStringLiteral("serie")).toString();
    // The code is the item's own: a row that cannot be read never leaves the screen on
    // the equipment chosen before.
    codEquip_ = m.value(QStringLiteral("codigo")).toInt();
    DefineEquipamentoDoPrograma({EquipamentoDoPrograma().ref, EquipamentoDoPrograma().serie, codEquip_});
    const QString local = QStringLiteral("frmGrafCH2, cbEquip_Click");
    QSqlQuery q(modData::vgConexao());
    q.prepare(QStringLiteral("SELECT LOCALIZACAO, PROTOCOLO FROM EQUIP WHERE CODIGO=?"));
    q.addBindValue(codEquip_);
    if (filtroGrafico::executaRelatando(q, local) && q.next()) {
        lbLocal->setText(q.value(0).toString());
        modGeral::vgProtocolo = q.value(1).toString() == QLatin1String("S") ? 1 : 2;
    } else {
        lbLocal->clear();
    }
    const Modelos::Modelo modelo = Modelos::Exato(modelo_);
    if (!modelo.linha())
        return;
    portatil_ = modelo.portatil();
    fase_ = modelo.fases();
    DefineEquipamentoDoPrograma({modelo_, serie_, codEquip_});
    cliente_.clear();
    cbCliente->setVisible(portatil_);
    cbColeta->setVisible(portatil_);
    for (QWidget* w : {static_cast<QWidget*>(DTPick[0]), static_cast<QWidget*>(DTPick[1]),
                       static_cast<QWidget*>(EdBox3), static_cast<QWidget*>(EdBox4)})
        w->setVisible(!portatil_);
    opcoesModelo_ = harmonicosMomento::ModeloDe(modelo_, fase_, modGeral::vgProtocolo);
    CarregaEquipamento({modelo_, serie_, codEquip_});
    if (portatil_) {
        ZeraDatas();
        QSignalBlocker c(cbColeta);
        cbColeta->clear();
        QSignalBlocker b(cbCliente);
        // The client chosen last, on this screen or another, is chosen again when it has
        // collections of this equipment.
        const int lembrado = filtroGrafico::listaClientes(cbCliente, q, codEquip_, local);
        cbCliente->setCurrentIndex(lembrado);
        b.unblock();
        // its collections listed, the prompt selected: the query below is the empty period's
        if (lembrado > 0)
            LeColetas();
    } else {
        QSignalBlocker b0(DTPick[0]), b1(DTPick[1]);
        DTPick[0]->setDate(modGeral::vgDataMov.isValid() ? modGeral::vgDataMov : QDate::currentDate());
        DTPick[1]->setDate(DTPick[0]->date());
        // the start of the period queried last, at its time of day
        EdBox3->setText((modGeral::vgHoraMov.isValid() ? modGeral::vgHoraMov : QTime(0, 0)).toString(kFormatoHora));
        EdBox4->setText(QStringLiteral("23:59:59"));
    }
    PreparaGrafico();
    InicializaForm(*this, false, TipoJanela::GraficoControle);
    AtQuery();
    AtivaForm(*this);
}

void frmGrafCH2::cbCliente_Click()
{
    cliente_.clear();
    if (cbCliente->currentIndex() >= 1)
        LeColetas();
}

void frmGrafCH2::LeColetas()
{
    cliente_ = cbCliente->currentData().toString().left(3);
    if (modGeral::vgFaixa.size() < 15)
        modGeral::vgFaixa.resize(15);
    modGeral::vgFaixa[7] = cliente_;
    QSqlQuery q(modData::vgConexao());
    q.prepare(QStringLiteral("SELECT LOCAL, DATA, DATA2 FROM COLETAS WHERE COD_EQUIP=? AND CLIENTE=? "
                             "ORDER BY CLIENTE, DATA, DATA2"));
    q.addBindValue(codEquip_);
    q.addBindValue(cliente_);
    QSignalBlocker b(cbColeta);
    cbColeta->clear();
    cbColeta->addItem(TextoRes(2765));
    if (filtroGrafico::executaRelatando(q, QStringLiteral("frmGrafCH2, LeColetas")))
        while (q.next()) {
            const QDateTime d1 = q.value(1).toDateTime(), d2 = q.value(2).toDateTime();
            cbColeta->addItem(AlinhaEsquerda(q.value(0).toString(), 14) + QLatin1Char(' ') +
                                  d1.toString(QStringLiteral("dd/MM hh:mm")) + QStringLiteral(" - ") +
                                  d2.toString(QStringLiteral("hh:mm")),
                              QVariantMap{{QStringLiteral("ini"), d1}, {QStringLiteral("fim"), d2}});
        }
    b.unblock();
    // The prompt stays selected: the period is emptied and queried at once.
    cbColeta->setCurrentIndex(-1);
    cbColeta->setCurrentIndex(0);
}

void frmGrafCH2::cbColeta_Click()
{
    if (cbColeta->currentIndex() < 0)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (cbColeta->currentIndex() == 0) {
        ZeraDatas();
    } else {
        const QVariantMap m = cbColeta->currentData().toMap();
        const QDateTime ini = m.value(QStringLiteral("ini")).toDateTime(), fim = m.value(QStringLiteral("fim")).toDateTime();
        QSignalBlocker b0(DTPick[0]), b1(DTPick[1]);
        DTPick[0]->setDate(ini.date());
        EdBox3->setText(ini.time().toString(kFormatoHora));
        DTPick[1]->setDate(fim.date());
        EdBox4->setText(fim.time().toString(kFormatoHora));
    }
    QApplication::restoreOverrideCursor();
    botExecutar_Click();
}

void frmGrafCH2::ZeraDatas()
{
    const QDateTime amanha = QDateTime::currentDateTime().addDays(1);
    QSignalBlocker b0(DTPick[0]), b1(DTPick[1]);
    DTPick[0]->setDate(amanha.date());
    DTPick[1]->setDate(amanha.date());
    EdBox3->setText(amanha.time().toString(kFormatoHora));
    EdBox4->setText(amanha.time().toString(kFormatoHora));
}

void frmGrafCH2::botExecutar_Click() { AtQuery(); }

// The start moved: the end follows it at the length of the period queried last. Leaving
// the start time moves it only once a period of some length was queried.
void frmGrafCH2::seguePeriodo(bool data)
{
    if (!data && duracao_ <= 0)
        return;
    const QDateTime ini = JuntaDataHora(DTPick[0]->date(), EdBox3->text());
    if (!ini.isValid())
        return;
    const QDateTime fim = ini.addSecs(duracao_);
    QSignalBlocker b(DTPick[1]);
    DTPick[1]->setDate(fim.date());
    EdBox4->setText(fim.time().toString(kFormatoHora));
}

bool frmGrafCH2::eventFilter(QObject* o, QEvent* e)
{
    if (o == EdBox3 && e->type() == QEvent::FocusOut)
        seguePeriodo(false);
    if (e->type() == QEvent::KeyPress) {
        // Enter moves on to the next control, Escape closes the screen.
        const auto* k = static_cast<QKeyEvent*>(e);
        if (TeclaCampo(k->key(), k->modifiers(), static_cast<QWidget*>(o)))
            return true;
    }
    return QWidget::eventFilter(o, e);
}

void frmGrafCH2::AtQuery()
{
    const QDateTime ini = JuntaDataHora(DTPick[0]->date(), EdBox3->text());
    const QDateTime fim = JuntaDataHora(DTPick[1]->date(), EdBox4->text());
    if (fim < ini) {
        Dialogos::atual().pergunta(TextoRes(2755), Dialogos::SoOk, Dialogos::Critico, TextoRes(330));
        return;
    }
    duracao_ = ini.isValid() ? ini.secsTo(fim) : 0;
    if (ini.isValid()) {
        modGeral::vgDataMov = ini.date();
        modGeral::vgHoraMov = ini.time();
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!nav_.consulta(modData::vgConexao(), codEquip_, portatil_ ? cliente_ : QString(), ini, fim))
        nav_.limpa();
    MontaGraf();
    AtualizaBotoes(*this, Situacao::Navegando);
    QApplication::restoreOverrideCursor();
}

void frmGrafCH2::PreparaGrafico()
{
    colunas_ = harmonicosMomento::Colunas(opcoesModelo_, modEquipamento::vgVFases);
    barras->clear();
    for (const auto& c : colunas_)
        barras->append(new QBarSet(c.rotulo));
    eixoX->clear();
    eixoX->append(harmonicosMomento::Linhas(opcoesModelo_));
}

void frmGrafCH2::Move(int onde)
{
    bool mudou = false;
    switch (onde) {
    case Primeiro: mudou = nav_.primeiro(); break;
    case Anterior: mudou = nav_.anterior(); break;
    case Proximo: mudou = nav_.proximo(); break;
    case Ultimo: mudou = nav_.ultimo(); break;
    }
    if (mudou)
        MontaGraf();
}

void frmGrafCH2::AtualizaNavegador()
{
    const bool temLinhas = nav_.total() > 0;
    botPrimeiro->setEnabled(temLinhas && !nav_.noInicio());
    botAnterior->setEnabled(temLinhas && !nav_.noInicio());
    botProximo->setEnabled(temLinhas && !nav_.noFim());
    botUltimo->setEnabled(temLinhas && !nav_.noFim());
    // At either end the caption has the buttons' colour, in between the tool tips'.
    QPalette p = Adodc1->palette();
    p.setColor(QPalette::Window, !temLinhas || nav_.noInicio() || nav_.noFim()
                                     ? QApplication::palette().color(QPalette::Button)
                                     : QApplication::palette().color(QPalette::ToolTipBase));
    Adodc1->setPalette(p);
}

void frmGrafCH2::MontaGraf()
{
    setEnabled(false);
    if (JanelaPrincipal* p = JanelaPrincipal::atual())
        p->habilitaPrincipal(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    DevolveTela devolve{this};
    // One row is read here: nothing to cancel, and a cancel another screen left set is not
    // this one's.
    Tag = nav_.total() == 0 ? QStringLiteral("SD") : QString();
    if (Tag.isEmpty()) {
        std::vector<std::vector<double>> v;
        for (;;) {
            if (nav_.valores(colunas_, v))
                break;
            DefineErro(-1, modData::vgConexao().lastError().text(), QString());
            const int r = TrataErro(QStringLiteral("frmGrafCH2, MontaGraf"));
            if (r == Dialogos::Repetir)
                continue;
            if (r == Dialogos::Abortar) {
                AtualizaNavegador();
                return;
            }
            v.assign(colunas_.size(), std::vector<double>(size_t(harmonicosMomento::Linhas(opcoesModelo_).size()), 0.0));
            break;
        }
        Adodc1->setText(harmonicosMomento::Legenda(nav_.data(), nav_.posicao(), nav_.total()));
        double maior = 0;
        const QList<QBarSet*> sets = barras->barSets();
        for (size_t c = 0; c < v.size() && c < size_t(sets.size()); ++c) {
            QList<qreal> valores;
            for (double x : v[c]) {
                valores << x;
                maior = std::max(maior, x);
            }
            QBarSet* s = sets.at(qsizetype(c));
            s->remove(0, s->count());
            s->append(valores);
        }
        eixoY->setRange(0, harmonicosMomento::TopoEixo(maior));
        Tag = QStringLiteral("1");
    }
    if (Tag == QLatin1String("SD"))
        Adodc1->setText(TextoRes(3560));
    AtualizaNavegador();
    setFocus();
}

void frmGrafCH2::botConfig_Click()
{
    frmCnfRel d({modelo_, serie_, codEquip_}, this);
    d.opcoes.bCH = false;
    d.opcoes.bMed = false;
    d.opcoes.bRelat = false;
    d.opcoes.bCH2 = true;
    d.exec();
    // The phase choice shows at once, on the row already on view.
    PreparaGrafico();
    if (Tag == QLatin1String("1"))
        MontaGraf();
}

bool frmGrafCH2::SalvaFigura(const QString& arquivo)
{
    const QImage figura = Graf->grab().toImage();
    if (figura.isNull())
        return false;
    const QString sufixo = arquivo.section(QLatin1Char('.'), -1).toLower();
    return figura.save(arquivo, sufixo == QLatin1String("png") ? "PNG" : "BMP");
}
