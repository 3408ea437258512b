#include "JanelaCadastro.h"

#include "Ampulheta.h"
#include "FerramentasGrade.h"
#include "JanelaGrade.h"
#include "OrdemGrade.h"
#include "data/Banco.h"
#include "data/Dialeto.h"
#include "data/edicao/AcoesRegistro.h"
#include "data/edicao/AtualizaBotoes.h"
#include "data/edicao/CicloVida.h"
#include "data/edicao/Layouts.h"
#include "platform/Dialogos.h"
#include "shell/Sistema.h"
#include "shell/Textos.h"
#include "shell/TrataErro.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QRadioButton>
#include <QMouseEvent>
#include <QMdiSubWindow>
#include <QSqlError>
#include <QTimer>

JanelaCadastro::JanelaCadastro(Parametros p, QWidget* pai) : QWidget(pai), p_(std::move(p))
{
    setObjectName(p_.nome);
    vgTipo = TipoJanela::Cadastro;
    vgCaracteristica = 1;
    vgTemInclusao = p_.inclui;
    vgTemAlteracao = p_.altera;
    vgTemExclusao = p_.exclui;
    vgUltimoTabIndex = p_.ultimoTab;
    Ctrl_Error = 0;
    painel_ = new QWidget(this);
    painel_->setObjectName(QStringLiteral("Painel"));
    grelha_ = new QGridLayout(painel_);
    grade_ = new GradeTabela(this);
    grade_->setObjectName(QStringLiteral("grid"));
    // Navigation only: cells never edit, columns are never selected.
    grade_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade_->setSelectionMode(QAbstractItemView::SingleSelection);
    grade_->viewport()->installEventFilter(this);
    connect(grade_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { linhaMudou(); });
    setMinimumSize(TwipsParaPixels(p_.minimoTwips.width()), TwipsParaPixels(p_.minimoTwips.height()));
}

JanelaCadastro::~JanelaCadastro() = default;

QList<QWidget*> JanelaCadastro::EdBox()
{
    QList<QWidget*> l;
    const int n = campos_.isEmpty() ? 0 : campos_.lastKey() + 1;
    for (int i = 0; i < n; ++i)
        l << campos_.value(i);
    l.removeAll(nullptr);
    for (QLineEdit* o : ocultos_)
        l << o;
    return l;
}

QLineEdit* JanelaCadastro::novoCampo(int indice, const QString& coluna, int linha, int col, int rotuloTexto, int maximo,
                                     const QString& mascara, int tipo, int tabIndex)
{
    auto* r = new QLabel(TextoRes(rotuloTexto), painel_);
    r->setObjectName(QStringLiteral("Label1_%1").arg(indice));
    auto* e = new QLineEdit(painel_);
    e->setObjectName(QStringLiteral("EdBox%1").arg(indice));
    e->setProperty("Index", indice);
    e->setProperty("campo", coluna);
    e->setProperty("tabIndex", tabIndex);
    e->setProperty("mascara", mascara);
    e->setProperty("tipoMascara", tipo);
    if (maximo > 0)
        e->setMaxLength(maximo);
    e->installEventFilter(this);
    connect(e, &QLineEdit::textEdited, this, [this] {
        if (!vgPriVez)
            leCampos(true);
    });
    grelha_->addWidget(r, linha, col);
    grelha_->addWidget(e, linha, col + 1);
    campos_.insert(indice, e);
    rotulos_.insert(indice, r);
    return e;
}

QLineEdit* JanelaCadastro::novoOculto(const QString& coluna, const QString& nome)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(nome);
    e->setProperty("campo", coluna);
    e->hide();
    ocultos_ << e;
    return e;
}

void JanelaCadastro::novaColuna(const QString& campo, int titulo, const QString& tituloFixo)
{
    ColunaGrade c;
    c.campo = campo;
    c.titulo = titulo ? TextoRes(titulo) : tituloFixo;
    colunas_ << c;
}

bool JanelaCadastro::carrega()
{
    if (carregada_)
        return true;
    carregada_ = true;
    QSqlDatabase db = modData::vgConexao();
    // A failed open goes to the error report: Retry opens again; Abort, or Ignore (the
    // window has nothing to show without its rows), unloads the window. The hourglass
    // shows while the rows are read, not over the report.
    const bool aberto = ExecutaPassos(p_.nome + QStringLiteral(", Form_Load"), {[&] {
                                          Ampulheta a;
                                          if (!rs_.Open(db, p_.sql))
                                              throw ErroBanco(rs_.UltimoErro());
                                      }})
        && rs_.IsOpen();
    if (!aberto) {
        descarregaSemLinhas();
        return false;
    }
    Ampulheta ampulheta;
    fonte_ = std::make_unique<RegistrosRecordset>(rs_, db);
    // Column kinds and sizes from the recordset, captions from the window.
    QList<ColunaGrade> colunas = colunas_;
    const QList<ColunaGrade> doRs = GradeTabela::ColunasDoRecordset(rs_);
    for (ColunaGrade& c : colunas)
        for (const ColunaGrade& r : doRs)
            if (r.campo.compare(c.campo, Qt::CaseInsensitive) == 0) {
                c.campo = r.campo;
                c.tipo = r.tipo;
                c.tamanho = r.tamanho;
                c.alinhamento = r.alinhamento;
            }
    grade_->defineDados(&rs_, colunas);
    carregaTextos();
    vgTitulo = windowTitle();
    painel_->setFixedHeight(painel_->sizeHint().height());
    painel_->setMinimumWidth(painel_->sizeHint().width());
    InicializaForm(*this, true, -1);
    RestauraOrdem(*grade_, p_.nome, p_.ordemPadrao);
    grade_->Religa();
    vgPriVez = false;
    vgMascara.Inicializa(QStringLiteral("EdBox"));
    for (auto it = campos_.cbegin(); it != campos_.cend(); ++it)
        vgMascara.Mascara(it.key(), it.value()->property("mascara").toString(), it.value()->property("tipoMascara").toInt());
    defineMascaras();
    AtivaForm(*this);
    vgPriVez = true;
    if (!rs_.Vazio()) {
        rs_.MoveFirst();
        grade_->MostraAtual();
    }
    LigaCampos(*this);
    leCampos(false);
    aoMover();
    vgPriVez = false;
    InstalaRodaMouse(grade_->viewport(), grade_);
    AtualizaBotoes(*this, vgSituacao);
    return true;
}

QString JanelaCadastro::Executar(int codigo)
{
    switch (codigo) {
    case 0: return valida();
    case 1: return antesExcluir();
    case 2: return aposGravar();
    case 3: leCampos(false); return {};
    case 4: padroesNovo(); return {};
    case 16: prontoParaEditar(); return {};
    case 17: leCampos(false); return {};
    default: return {};
    }
}

void JanelaCadastro::AjustaMascaraAtual()
{
    if (ultimoCampo_ && editando())
        vgMascara.AjustaMascara(ultimoCampo_);
}

QString JanelaCadastro::textoCampo(int indice) const
{
    QLineEdit* e = campos_.value(indice);
    return e ? e->text() : QString();
}

bool JanelaCadastro::temLinha() const
{
    return rs_.IsOpen() && (rs_.EstadoEdicao() == Recordset::Estado::Incluindo || (!rs_.Bof() && !rs_.Eof()));
}

QVariant JanelaCadastro::valorLinha(const QString& coluna) const
{
    return temLinha() ? rs_.Valor(coluna) : QVariant();
}

void JanelaCadastro::linhaMudou()
{
    // A row change in the grid in browse state: the fields and the window's own
    // controls follow the row now current.
    if (vgPriVez || !carregada_ || vgSituacao != Situacao::Navegando || !temLinha())
        return;
    vgPriVez = true;
    LigaCampos(*this);
    leCampos(false);
    aoMover();
    vgPriVez = false;
    if (JanelaPrincipal::atual() && JanelaPrincipal::atual()->janelaAtiva() == this)
        AtualizaPosicao(fonte_.get());
}

bool JanelaCadastro::eventFilter(QObject* o, QEvent* e)
{
    if (o == grade_->viewport() && e->type() == QEvent::MouseButtonRelease) {
        auto* m = static_cast<QMouseEvent*>(e);
        MenuGrid(*this, m->button() == Qt::RightButton ? 2 : 1, true, m->globalPosition().toPoint());
        return false;
    }
    // An option button or a combo of the edit panel that hands the window its keys takes
    // Enter and Escape as the boxes do.
    if (auto* controle = qobject_cast<QWidget*>(o);
        (qobject_cast<QRadioButton*>(o) || qobject_cast<QComboBox*>(o)) && e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        int tecla = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter ? 13
            : k->key() == Qt::Key_Escape                                   ? 27
                                                                           : 0;
        if (tecla) {
            if (qobject_cast<QComboBox*>(o))
                TeclaFormulario(tecla, controle);
            else
                TeclaEnterEsc(tecla, controle);
            if (tecla == 0)
                return true;
        }
    }
    auto* caixa = qobject_cast<QLineEdit*>(o);
    if (caixa && campos_.values().contains(caixa)) {
        const int indice = caixa->property("Index").toInt();
        switch (e->type()) {
        case QEvent::FocusIn:
            ultimoCampo_ = caixa;
            vgMascara.TrataEvento(this, caixa, e);
            break;
        case QEvent::FocusOut:
            if (editando())
                vgMascara.TrataEvento(this, caixa, e);
            aoSairCampo(indice);
            break;
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(e);
            int tecla = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter ? 13
                : k->key() == Qt::Key_Escape                                   ? 27
                                                                               : 0;
            if (tecla) {
                TeclaEnterEsc(tecla, caixa);
                if (tecla == 0)
                    return true;
            } else if (editando()
                       && vgMascara.TrataEvento(this, caixa, e, false) == clsMascara::Efeito::TeclaConsumida) {
                // The mask class applied the key to the box itself.
                leCampos(true);
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(o, e);
}

void JanelaCadastro::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!carregada_)
        carrega();
}

void JanelaCadastro::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (carregada_)
        AjustaGrade(*this);
}

QSize JanelaCadastro::minimumSizeHint() const
{
    if (!carregada_ || !painel_)
        return QWidget::minimumSizeHint();
    const QMargins m = contentsMargins();
    return QSize(TwipsParaPixels(10) + painel_->minimumWidth() + m.left() + m.right(),
                 painel_->minimumHeight() + m.top() + m.bottom());
}

void JanelaCadastro::descarregaSemLinhas()
{
    // Closed once the show that loaded it is over; the MDI frame goes with it.
    QTimer::singleShot(0, this, [this] {
        if (auto* s = qobject_cast<QMdiSubWindow*>(parentWidget()))
            s->close();
        else
            close();
    });
}

void JanelaCadastro::closeEvent(QCloseEvent* e)
{
    if (!fonte_) {
        // Never loaded: there is no pending edit to discard nor a record set to close.
        QWidget::closeEvent(e);
        return;
    }
    DescartaAlteracoes(*this, 11);
    RemoveRodaMouse(grade_->viewport());
    FechaForm(*this);
    QWidget::closeEvent(e);
}
