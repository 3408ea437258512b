#include "JanelaConsulta.h"

#include "Ampulheta.h"
#include "EquipamentoDoPrograma.h"
#include "FerramentasGrade.h"
#include "JanelaGrade.h"
#include "OrdemGrade.h"
#include "data/Banco.h"
#include "data/Dialeto.h"
#include "data/Periodos.h"
#include "data/TabelasFixas.h"
#include "data/edicao/AcoesRegistro.h"
#include "data/edicao/AtualizaBotoes.h"
#include "data/edicao/CicloVida.h"
#include "data/edicao/JanelaPrincipal.h"
#include "data/edicao/Layouts.h"
#include "platform/Dialogos.h"
#include "platform/Relogio.h"
#include "shell/Configuracao.h"
#include "shell/Globais.h"
#include "shell/Sistema.h"
#include "shell/Textos.h"
#include "shell/TrataErro.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTimer>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kAlturaFrameTwips = 1005;
constexpr int kAlturaMinimaTwips = 3850;

QString Hms(const QDateTime& t) { return t.time().toString(QStringLiteral("hh:mm:ss")); }

}  // namespace

JanelaConsulta::JanelaConsulta(Parametros p, QWidget* pai) : QWidget(pai), p_(std::move(p))
{
    setObjectName(p_.nome);
    vgSituacao = Situacao::Navegando;
    vgTipo = TipoJanela::Consulta;
    vgCaracteristica = 6;
    vgUltimoTabIndex = 20;
    vgTemInclusao = false;
    vgTemAlteracao = false;
    vgTemExclusao = false;
    setMinimumSize(TwipsParaPixels(p_.larguraMinimaTwips), TwipsParaPixels(kAlturaMinimaTwips));

    grade_ = new GradeTabela(this);
    grade_->setObjectName(QStringLiteral("grid"));
    // Query results are never edited in place.
    grade_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grade_->viewport()->installEventFilter(this);
    // A click on a column's title chooses that column, with Shift the columns from the one
    // chosen before: the grid's menu sorts, totals or hides what is chosen. A click on a row
    // chooses rows again.
    connect(grade_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int coluna) {
        const bool estende = (QApplication::keyboardModifiers() & Qt::ShiftModifier) && grade_->SelStartCol() >= 0;
        if (!estende)
            colunaAncora_ = coluna;
        grade_->DefineSelecaoColunas(std::min(colunaAncora_, coluna), std::max(colunaAncora_, coluna));
    });

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    // The designed height at the least, and as tall as its two rows of boxes need with
    // the fonts and style in use: a fixed height cut the boxes to a sliver of their text.
    Frame1->setMinimumHeight(TwipsParaPixels(kAlturaFrameTwips));
    Frame1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* g = new QGridLayout(Frame1);
    lbSerie = new QLabel(Frame1);
    lbSerie->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont fixa(QStringLiteral("Courier New"));
    fixa.setStyleHint(QFont::Monospace);
    fixa.setPointSizeF(8.25);
    cbEquip = new QComboBox(Frame1);
    cbEquip->setObjectName(QStringLiteral("cbEquip"));
    cbEquip->setFont(fixa);
    // as wide as its longest equipment: the list is filled once the window is on screen
    cbEquip->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    lbLocal = new QLabel(Frame1);
    lbLocal->setObjectName(QStringLiteral("lbLocal"));
    lbLocal->setAlignment(Qt::AlignCenter);
    Label1 = new QLabel(Frame1);
    Label2 = new QLabel(Frame1);
    for (int i = 0; i < 2; ++i) {
        DTPick[i] = new QDateEdit(Frame1);
        DTPick[i]->setObjectName(QStringLiteral("DTPick%1").arg(i));
        DTPick[i]->setDisplayFormat(QStringLiteral("dd/MM/yy"));
        DTPick[i]->setCalendarPopup(true);
        DTPick[i]->installEventFilter(this);
    }
    EdBox3 = new QLineEdit(QStringLiteral("00:00"), Frame1);
    EdBox4 = new QLineEdit(QStringLiteral("23:59"), Frame1);
    for (auto [caixa, indice] : {std::pair{EdBox3, 3}, std::pair{EdBox4, 4}}) {
        caixa->setObjectName(QStringLiteral("EdBox%1").arg(indice));
        caixa->setProperty("Index", indice);
        caixa->setAlignment(Qt::AlignRight);
        caixa->setMaxLength(8);
        caixa->installEventFilter(this);
        // An edited period is not the one shown: no delete until it is queried.
        connect(caixa, &QLineEdit::textEdited, this, [this] { botExcluir->setEnabled(false); });
    }
    cbCliente = new QComboBox(Frame1);
    cbCliente->setObjectName(QStringLiteral("cbCliente"));
    cbCliente->setFont(fixa);
    cbColeta = new QComboBox(Frame1);
    cbColeta->setObjectName(QStringLiteral("cbColeta"));
    cbColeta->setFont(fixa);
    botExecutar = new QToolButton(Frame1);
    botExecutar->setObjectName(QStringLiteral("botExecutar"));
    botExecutar->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    botExecutar->setToolTip(TextoRes(21566));
    botExcluir = new QToolButton(Frame1);
    botExcluir->setObjectName(QStringLiteral("botExcluir"));
    botExcluir->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    botExcluir->setToolTip(TextoRes(21574));
    botExcluir->setEnabled(false);
    cbEquip->installEventFilter(this);

    g->addWidget(lbSerie, 0, 0);
    g->addWidget(cbEquip, 0, 1);
    g->addWidget(lbLocal, 1, 0, 1, 2);
    g->addWidget(Label1, 0, 2);
    g->addWidget(DTPick[0], 0, 3);
    g->addWidget(EdBox3, 0, 4);
    g->addWidget(Label2, 1, 2);
    g->addWidget(DTPick[1], 1, 3);
    g->addWidget(EdBox4, 1, 4);
    g->addWidget(cbCliente, 0, 2, 1, 3);
    g->addWidget(cbColeta, 1, 2, 1, 3);
    g->addWidget(botExecutar, 0, 5);
    g->addWidget(botExcluir, 1, 5);
    g->setColumnStretch(6, 1);
    for (QWidget* w : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label2), static_cast<QWidget*>(DTPick[0]),
                       static_cast<QWidget*>(DTPick[1]), static_cast<QWidget*>(EdBox3), static_cast<QWidget*>(EdBox4),
                       static_cast<QWidget*>(cbCliente), static_cast<QWidget*>(cbColeta)})
        w->hide();

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(grade_, 1);
    v->addWidget(Frame1);
    resize(TwipsParaPixels(p_.larguraMinimaTwips), TwipsParaPixels(kAlturaMinimaTwips));

    connect(cbEquip, &QComboBox::activated, this, [this] { escolheEquip(); });
    connect(cbCliente, &QComboBox::activated, this, [this] { escolheCliente(); });
    connect(cbColeta, &QComboBox::activated, this, [this] { escolheColeta(); });
    connect(botExecutar, &QToolButton::clicked, this, [this] { AplicaFiltros(); });
    connect(botExcluir, &QToolButton::clicked, this, [this] { Exclui(); });
    connect(DTPick[0], &QDateEdit::userDateChanged, this, [this] {
        if (!ocupada_)
            moveFim();
    });
    contagem_ = new QTimer(this);
    contagem_->setInterval(0);
    connect(contagem_, &QTimer::timeout, this, [this] {
        if (rs_.IsOpen() && rs_.ContaMais())
            return;
        contagem_->stop();
        JanelaPrincipal* p = JanelaPrincipal::atual();
        if (p && p->janelaAtiva() == this && vgSituacao == Situacao::Navegando && fonte_)
            AtualizaPosicao(fonte_.get());
    });
}

JanelaConsulta::~JanelaConsulta() = default;

void JanelaConsulta::avisa(int texto, int icone)
{
    Dialogos::atual().pergunta(TextoRes(texto), Dialogos::SoOk, static_cast<Dialogos::Icone>(icone),
                               TextoRes(p_.tituloAvisos));
}

int JanelaConsulta::pergunta(const QString& texto)
{
    return Dialogos::atual().pergunta(texto, Dialogos::SimNao, Dialogos::Pergunta, TextoRes(p_.tituloAvisos),
                                      Dialogos::Nao);
}

void JanelaConsulta::falhaBanco(const QString& procedimento, const QSqlError& erro)
{
    const ErroQuelmar e = ErroBanco(erro);
    DefineErro(e.numero, e.descricao, e.origem);
    TrataErro(p_.nome + QStringLiteral(", ") + procedimento, {}, true);
}

bool JanelaConsulta::abre(const FiltroConsulta& f)
{
    // The order the user chose on the grid survives a new query.
    QString ordem = rs_.IsOpen() ? OrdemAtual(rs_) : QString();
    if (ordem.isEmpty())
        ordem = p_.tabela->ordem;
    Recordset novo;
    if (!novo.OpenPaginado(modData::vgConexao(), p_.tabela->tabela, f.condicao, f.valores, ordem)
        && !novo.OpenPaginado(modData::vgConexao(), p_.tabela->tabela, f.condicao, f.valores, p_.tabela->ordem))
        throw ErroBanco(novo.UltimoErro());
    rs_ = std::move(novo);
    filtro_ = f;
    fonte_ = std::make_unique<RegistrosRecordset>(rs_, modData::vgConexao(), f.valores);
    if (rs_.ContagemConhecida())
        contagem_->stop();
    else
        contagem_->start();
    return true;
}

bool JanelaConsulta::carrega()
{
    if (carregada_)
        return true;
    carregada_ = true;
    Ampulheta a;
    setWindowTitle(TextoRes(p_.titulo));
    vgTitulo = windowTitle();
    Frame1->setTitle(TextoRes(1835));
    lbSerie->setText(TextoRes(1840));
    lbLocal->setText(TextoRes(1415));
    Label1->setText(TextoRes(1350));
    Label2->setText(TextoRes(1345));
    vgPriVez = true;
    InicializaForm(*this, true);
    // The grid's columns come from an empty first result of the table; they stay fixed
    // whatever later results hold.
    const Periodo vazio = PeriodoVazio(Relogio::atual());
    mostraPeriodo(vazio);
    const bool ok = ExecutaPassos(p_.nome + QStringLiteral(", Form_Load"),
                                  {[&] { abre(MontaFiltro(0, vazio.inicio, vazio.fim)); }});
    if (!ok || !rs_.IsOpen()) {
        QTimer::singleShot(0, this, [this] {
            if (auto* s = qobject_cast<QMdiSubWindow*>(parentWidget()))
                s->close();
            else
                close();
        });
        return false;
    }
    QList<ColunaGrade> colunas = colunasProjetadas();
    const QList<ColunaGrade> doRs = GradeTabela::ColunasDoRecordset(rs_);
    if (colunas.isEmpty())
        colunas = doRs;
    for (ColunaGrade& c : colunas)
        for (const ColunaGrade& r : doRs)
            if (r.campo.compare(c.campo, Qt::CaseInsensitive) == 0) {
                c.campo = r.campo;
                c.tipo = r.tipo;
                c.tamanho = r.tamanho;
            }
    grade_->defineDados(&rs_, colunas);
    RestauraOrdem(*grade_, p_.nome, QStringLiteral("DATA"));
    grade_->Religa();
    vgMascara.Inicializa(QStringLiteral("EdBox"));
    vgMascara.Mascara(3, QStringLiteral("99:99:99"), 10);
    vgMascara.Mascara(4, QStringLiteral("99:99:99"), 10);
    InstalaRodaMouse(grade_->viewport(), grade_);
    vgPriVez = false;
    AtivaForm(*this);
    primeiraAtivacao();
    return true;
}

void JanelaConsulta::primeiraAtivacao()
{
    if (JanelaPrincipal* p = JanelaPrincipal::atual())
        p->DesabilitaMenus();
    QList<ItemEquip> equips;
    if (!ExecutaPassos(p_.nome + QStringLiteral(", Form_Activate"),
                       {[&] { equips = ListaEquipamentos(modData::vgConexao()); }}))
        return;
    if (equips.isEmpty()) {
        avisa(2757, Dialogos::Exclamacao);
        QTimer::singleShot(0, this, [this] {
            if (auto* s = qobject_cast<QMdiSubWindow*>(parentWidget()))
                s->close();
            else
                close();
        });
        return;
    }
    ocupada_ = true;
    cbEquip->clear();
    // The program's choice when it has registers to show, else the equipment collected last.
    const EquipamentoEscolhido programa = EquipamentoDoPrograma();
    const EquipamentoProposto proposto =
        EquipamentoComRegistros(modData::vgConexao(), programa.ref.trimmed(), programa.serie.trimmed());
    int escolhido = -1, doPrograma = 0;
    for (const ItemEquip& e : equips) {
        // The item keeps the equipment's code: the text is never read back into SQL.
        cbEquip->addItem(e.texto(), e.codigo);
        const int i = cbEquip->count() - 1;
        cbEquip->setItemData(i, e.ref, Qt::UserRole + 1);
        cbEquip->setItemData(i, e.serie, Qt::UserRole + 2);
        if (e.serie == proposto.serie.trimmed() && e.ref == proposto.ref.trimmed())
            escolhido = i;
        if (e.serie == programa.serie.trimmed() && e.ref == programa.ref.trimmed())
            doPrograma = i;
    }
    cbEquip->setCurrentIndex(escolhido >= 0 ? escolhido : doPrograma);
    ListaCabeOsItens(cbEquip);
    ocupada_ = false;
    escolheEquip();
}

void JanelaConsulta::AtualizaEquipamentos()
{
    if (!carregada_ || ocupada_ || cbEquip->count() == 0)
        return;
    QList<ItemEquip> equips;
    if (!ExecutaPassos(p_.nome + QStringLiteral(", Form_Activate"),
                       {[&] { equips = ListaEquipamentos(modData::vgConexao()); }}))
        return;
    ocupada_ = true;
    cbEquip->clear();
    int escolhido = -1;
    for (const ItemEquip& e : equips) {
        cbEquip->addItem(e.texto(), e.codigo);
        const int i = cbEquip->count() - 1;
        cbEquip->setItemData(i, e.ref, Qt::UserRole + 1);
        cbEquip->setItemData(i, e.serie, Qt::UserRole + 2);
        if (e.codigo == codEquip_)
            escolhido = i;
    }
    cbEquip->setCurrentIndex(escolhido >= 0 ? escolhido : (cbEquip->count() > 0 ? 0 : -1));
    ListaCabeOsItens(cbEquip);
    ocupada_ = false;
    if (escolhido < 0 && cbEquip->count() > 0)
        escolheEquip();
}

void JanelaConsulta::EquipamentosMudaramDepois()
{
    QTimer::singleShot(0, qApp, [] {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* j = dynamic_cast<JanelaConsulta*>(w))
                j->AtualizaEquipamentos();
    });
}

void JanelaConsulta::escolheEquip()
{
    if (ocupada_ || cbEquip->currentIndex() < 0)
        return;
    Ampulheta a;
    const int i = cbEquip->currentIndex();
    codEquip_ = cbEquip->itemData(i).toInt();
    ref_ = cbEquip->itemData(i, Qt::UserRole + 1).toString();
    serie_ = cbEquip->itemData(i, Qt::UserRole + 2).toString();
    QSqlDatabase db = modData::vgConexao();
    const bool ok = ExecutaPassos(p_.nome + QStringLiteral(", cbEquip_Click"), {[&] {
                                      dados_ = LeEquipamento(db, codEquip_);
                                  }});
    if (!ok)
        dados_ = {};
    lbLocal->setText(dados_.achou ? dados_.local : QString());
    DefineEquipamentoDoPrograma({ref_, serie_, codEquip_});
    modGeral::vgProtocolo = 2;
    equipamentoLido(dados_);
    ocupada_ = true;
    if (dados_.portatil) {
        limpaPeriodo();
        QList<ItemCliente> clientes;
        ExecutaPassos(p_.nome + QStringLiteral(", cbEquip_Click"),
                      {[&] { clientes = ClientesComColetas(db, codEquip_); }});
        cbCliente->clear();
        cbCliente->addItem(TextoRes(2720));
        int lembrado = 0;
        const QString clienteLembrado = modGeral::vgFaixa.value(7).trimmed();
        for (const ItemCliente& c : clientes) {
            cbCliente->addItem(c.codigo + QStringLiteral(" - ") + c.nome, c.codigo);
            if (!clienteLembrado.isEmpty() && c.codigo == clienteLembrado)
                lembrado = cbCliente->count() - 1;
        }
        cbCliente->setCurrentIndex(lembrado);
        cbColeta->clear();
        coletas_.clear();
        cbColeta->addItem(TextoRes(2765));
    } else {
        Periodo p = PeriodoVazio(Relogio::atual());
        ExecutaPassos(p_.nome + QStringLiteral(", cbEquip_Click"),
                      {[&] { p = PeriodoDoEquipamento(db, codEquip_, Relogio::atual()); }});
        mostraPeriodo(p);
    }
    ocupada_ = false;
    InicializaForm(*this, false);
    vgMascara.Inicializa(QStringLiteral("EdBox"));
    vgMascara.Mascara(3, QStringLiteral("99:99:99"), 10);
    vgMascara.Mascara(4, QStringLiteral("99:99:99"), 10);
    for (QWidget* w : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label2), static_cast<QWidget*>(DTPick[0]),
                       static_cast<QWidget*>(DTPick[1]), static_cast<QWidget*>(EdBox3), static_cast<QWidget*>(EdBox4)})
        w->setVisible(!dados_.portatil);
    cbCliente->setVisible(dados_.portatil);
    cbColeta->setVisible(dados_.portatil);
    if (dados_.portatil && cbCliente->currentIndex() > 0)
        escolheCliente();
    else
        AtQuery();
    ajustaColunasAtuais();
    botExcluir->setEnabled(true);
    AtivaForm(*this);
}

void JanelaConsulta::escolheCliente()
{
    if (ocupada_ || cbCliente->currentIndex() <= 0)
        return;
    Ampulheta a;
    cliente_ = cbCliente->currentData().toString();
    if (modGeral::vgFaixa.size() <= 7)
        modGeral::vgFaixa.resize(8);
    modGeral::vgFaixa[7] = cliente_;
    coletas_.clear();
    ExecutaPassos(p_.nome + QStringLiteral(", ListaColetas"),
                  {[&] { coletas_ = ListaColetas(modData::vgConexao(), codEquip_, cliente_); }});
    ocupada_ = true;
    cbColeta->clear();
    cbColeta->addItem(TextoRes(2765));
    for (const Coleta& c : coletas_)
        cbColeta->addItem(c.texto(p_.fimComData));
    cbColeta->setCurrentIndex(0);
    ocupada_ = false;
    escolheColeta();
}

void JanelaConsulta::escolheColeta()
{
    if (ocupada_)
        return;
    Ampulheta a;
    const int i = cbColeta->currentIndex();
    if (i <= 0 || i > coletas_.size())
        limpaPeriodo();
    else
        mostraPeriodo({coletas_[i - 1].inicio, coletas_[i - 1].fim});
    AplicaFiltros();
}

std::optional<Coleta> JanelaConsulta::coletaEscolhida() const
{
    const int i = cbColeta->currentIndex();
    if (!dados_.portatil || i <= 0 || i > coletas_.size())
        return std::nullopt;
    return coletas_[i - 1];
}

void JanelaConsulta::limpaPeriodo() { mostraPeriodo(PeriodoVazio(Relogio::atual())); }

void JanelaConsulta::mostraPeriodo(const Periodo& p)
{
    const bool antes = ocupada_;
    ocupada_ = true;
    DTPick[0]->setDate(p.inicio.date());
    EdBox3->setText(Hms(p.inicio));
    DTPick[1]->setDate(p.fim.date());
    // A collection's end may carry a fraction of a second: the box shows the next
    // whole second so that the last row stays inside the period.
    QDateTime fim = p.fim;
    if (fim.time().msec() > 0)
        fim = fim.addMSecs(1000 - fim.time().msec());
    DTPick[1]->setDate(fim.date());
    EdBox4->setText(Hms(fim));
    ocupada_ = antes;
}

void JanelaConsulta::moveFim()
{
    const auto h = LeHora(EdBox3->text());
    if (!h)
        return;
    const QDateTime fim = QDateTime(DTPick[0]->date(), *h).addSecs(duracao_);
    const bool antes = ocupada_;
    ocupada_ = true;
    DTPick[1]->setDate(fim.date());
    EdBox4->setText(Hms(fim));
    ocupada_ = antes;
}

bool JanelaConsulta::AtQuery()
{
    if (codEquip_ > 0)
        antesDaConsulta();
    const PeriodoLido p = LePeriodo(DTPick[0]->date(), EdBox3->text(), DTPick[1]->date(), EdBox4->text());
    if (!p.ok) {
        Dialogos::atual().pergunta(p.detalhe.isEmpty() ? TextoRes(p.texto) : TextoRes(p.texto) + p.detalhe,
                                   Dialogos::SoOk, Dialogos::Critico, TextoRes(p_.tituloAvisos));
        return false;
    }
    Ampulheta a;
    const FiltroConsulta f = MontaFiltro(codEquip_, p.inicio, p.fim);
    const bool ok = ExecutaPassos(p_.nome + QStringLiteral(", AtQuery"), {[&] { abre(f); }});
    if (!ok)
        return false;
    duracao_ = p.inicio.secsTo(p.fim);
    modGeral::vgDataMov = p.inicio.date();
    modGeral::vgHoraMov = p.inicio.time();
    vgPriVez = true;
    grade_->Religa();
    if (!rs_.Vazio()) {
        rs_.MoveFirst();
        grade_->MostraAtual();
    }
    vgPriVez = false;
    if (JanelaPrincipal::atual() && JanelaPrincipal::atual()->janelaAtiva() == this)
        AtualizaBotoes(*this, Situacao::Navegando);
    botExcluir->setEnabled(true);
    return true;
}

void JanelaConsulta::AplicaFiltros()
{
    AtQuery();
    ajustaColunasAtuais();
    grade_->setFocus();
}

void JanelaConsulta::Exclui()
{
    const TabelaConsulta& t = *p_.tabela;
    QSqlDatabase db = modData::vgConexao();
    const QList<Recordset::Bookmark> marcas = grade_->SelBookmarks();
    QSqlError erro;
    ResultadoExclusao r;
    bool inteiro = marcas.isEmpty();
    if (!inteiro) {
        if (pergunta(TextoRes(2650) + QString::number(marcas.size()) + TextoRes(2655)) != Dialogos::Sim)
            return;
        QList<int> indices;
        for (const QString& c : t.chave)
            indices << rs_.IndiceCampo(c);
        QList<QVariantList> chaves;
        for (auto it = marcas.crbegin(); it != marcas.crend(); ++it) {
            QVariantList chave;
            for (int i : indices)
                chave << rs_.ValorDaMarca(*it, i);
            chaves << chave;
        }
        Ampulheta a;
        r = ExcluiLinhas(db, t, chaves, &erro);
    } else {
        if (rs_.Vazio()) {
            avisa(2665, Dialogos::Exclamacao);
            return;
        }
        if (pergunta(TextoRes(2670)) != Dialogos::Sim)
            return;
        const qint64 total = rs_.RecordCount();
        if (pergunta(TextoRes(2675) + QString::number(total) + TextoRes(2680)) != Dialogos::Sim)
            return;
        Ampulheta a;
        r = ExcluiResultado(db, t, codEquip_, filtro_, total, coletaEscolhida(), &erro);
    }
    Ampulheta a;
    if (r == ResultadoExclusao::Falhou) {
        falhaBanco(QStringLiteral("botExcluir_Click"), erro);
        avisa(2685, Dialogos::Critico);
    } else if (r == ResultadoExclusao::Mudou) {
        avisa(2686, Dialogos::Exclamacao);
    }
    if (r == ResultadoExclusao::Excluido) {
        ExecutaPassos(p_.nome + QStringLiteral(", botExcluir_Click"), {[&] { MarcaRecalculo(codEquip_); }});
        // The collection deleted leaves the client's list.
        if (inteiro && coletaEscolhida() && cbCliente->currentIndex() > 0) {
            escolheCliente();
        } else {
            AtQuery();
        }
        ExecutaPassos(p_.nome + QStringLiteral(", botExcluir_Click"), {[&] { RecalcPeriodos(db); }});
    } else {
        AtQuery();
    }
}

bool JanelaConsulta::eventFilter(QObject* o, QEvent* e)
{
    if (o == grade_->viewport() && e->type() == QEvent::MouseButtonRelease) {
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() == Qt::RightButton)
            MenuGrid(*this, 2, true, m->globalPosition().toPoint());
        return false;
    }
    auto* caixa = qobject_cast<QLineEdit*>(o);
    const bool hora = caixa && (caixa == EdBox3 || caixa == EdBox4);
    if (hora && e->type() == QEvent::FocusIn) {
        vgMascara.TrataEvento(this, caixa, e);
        QTimer::singleShot(0, caixa, [caixa] { caixa->selectAll(); });
    } else if (hora && e->type() == QEvent::FocusOut) {
        vgMascara.TrataEvento(this, caixa, e);
        if (caixa == EdBox3 && duracao_ > 0)
            moveFim();
    } else if (e->type() == QEvent::KeyPress
               && (hora || o == cbEquip || o == DTPick[0] || o == DTPick[1])) {
        auto* k = static_cast<QKeyEvent*>(e);
        int tecla = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter ? 13
            : k->key() == Qt::Key_Escape                                   ? 27
                                                                           : 0;
        if (tecla) {
            TeclaFormulario(tecla, static_cast<QWidget*>(o));
            if (tecla == 0)
                return true;
        } else if (hora && vgMascara.TrataEvento(this, caixa, e, false) == clsMascara::Efeito::TeclaConsumida) {
            botExcluir->setEnabled(false);
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

void JanelaConsulta::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!carregada_)
        carrega();
}

void JanelaConsulta::closeEvent(QCloseEvent* e)
{
    // Every step is tried; one failing does not keep the others from running.
    RemoveRodaMouse(grade_->viewport());
    GravaSelecao();
    if (fonte_)
        FechaForm(*this);
    QWidget::closeEvent(e);
}
