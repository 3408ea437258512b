#include "frmPesquisa.h"

#include "Dialogos.h"
#include "RegistroLocal.h"
#include "Textos.h"
#include "data/edicao/Layouts.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

frmPesquisa::frmPesquisa(GradeDados& grade, const QString& nomeJanela, const QString& tituloJanela, QWidget* dono)
    : QDialog(dono, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      grade_(grade), nomeJanela_(nomeJanela), tituloJanela_(tituloJanela)
{
    setObjectName(QStringLiteral("frmPesquisa"));
    setModal(true);
    setWindowTitle(TextoRes(4825));
    auto* grid = new QGridLayout(this);
    const int textos[3] = {4860, 4855, 4850};
    for (int i = 0; i < 3; ++i) {
        lbCp[i] = new QLabel(TextoRes(textos[i]), this);
        grid->addWidget(lbCp[i], i, 0);
    }
    cbCampo = new QComboBox(this);
    cbCampo->setToolTip(TextoRes(21597));
    cbOpera = new QComboBox(this);
    cbOpera->setToolTip(TextoRes(21598));
    EdBox0 = new QLineEdit(this);
    EdBox0->setEnabled(false);
    grid->addWidget(cbCampo, 0, 1);
    grid->addWidget(cbOpera, 1, 1);
    grid->addWidget(EdBox0, 2, 1);
    auto* botoes = new QHBoxLayout;
    // Left to right: first, previous, next, last.
    const struct { int indice; int dica; QStyle::StandardPixmap icone; } ordem[4] = {
        {0, 21599, QStyle::SP_MediaSkipBackward},
        {3, 21600, QStyle::SP_MediaSeekBackward},
        {2, 21601, QStyle::SP_MediaSeekForward},
        {1, 21602, QStyle::SP_MediaSkipForward},
    };
    for (const auto& b : ordem) {
        auto* t = new QToolButton(this);
        t->setToolTip(TextoRes(b.dica));
        t->setIcon(style()->standardIcon(b.icone));
        t->setObjectName(QStringLiteral("botao%1").arg(b.indice));
        botao[b.indice] = t;
        botoes->addWidget(t);
        const int indice = b.indice;
        connect(t, &QToolButton::clicked, this, [this, indice] { pesquisa(indice); });
    }
    grid->addLayout(botoes, 3, 0, 1, 2);
    larguraTitulo_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    grid->addItem(larguraTitulo_, 4, 0, 1, 2);
    for (QWidget* w : {static_cast<QWidget*>(cbCampo), static_cast<QWidget*>(cbOpera), static_cast<QWidget*>(EdBox0)})
        w->installEventFilter(this);
    connect(cbCampo, &QComboBox::currentIndexChanged, this, [this] { escolheCampo(); });
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

frmPesquisa::~frmPesquisa() = default;

void frmPesquisa::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (primeiraVez_) {
        primeiraVez_ = false;
        primeiraAtivacao();
    }
}

void frmPesquisa::primeiraAtivacao()
{
    setWindowTitle(TextoRes(4890) + tituloJanela_);
    const QMargins m = layout()->contentsMargins();
    larguraTitulo_->changeSize(LarguraDoTitulo(this) - m.left() - m.right(), 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    layout()->invalidate();
    const PesquisaGravada g = InterpretaPesquisaGravada(
        RegistroLocal::atual().le(SecaoPesquisa(), ChavePesquisa(nomeJanela_), QStringLiteral("000")));
    {
        const QSignalBlocker bloqueio(cbCampo);
        for (int i = 0; i < grade_.ContaColunas(); ++i) {
            const ColunaGrade c = grade_.Coluna(i);
            colunas_ << c;
            campos_ << c.campo;
            cbCampo->addItem(c.titulo);
        }
        cbCampo->setCurrentIndex(-1);
    }
    // Each remembered part is restored on its own; one that no longer exists is skipped.
    if (cbCampo->count() > 0 && g.campo >= 0 && g.campo < cbCampo->count())
        cbCampo->setCurrentIndex(g.campo);
    if (g.operador >= 0 && g.operador < cbOpera->count())
        cbOpera->setCurrentIndex(g.operador);
    if (EdBox0->isEnabled())
        EdBox0->setText(g.valor);
}

TipoCampo frmPesquisa::tipoDoCampo(int indice) const
{
    return indice >= 0 && indice < colunas_.size() ? colunas_[indice].tipo : TipoCampo::Outro;
}

void frmPesquisa::escolheCampo()
{
    EdBox0->setEnabled(false);
    const int i = cbCampo->currentIndex();
    if (i < 0)
        return;
    const QString campo = campos_.value(i);
    if (campo != ultimoCampo_)
        EdBox0->clear();
    Recordset* rs = grade_.Dados();
    // A column without a field of the recordset cannot be searched.
    if (campo.isEmpty() || !rs || rs->IndiceCampo(campo) < 0) {
        cbOpera->clear();
        return;
    }
    const int maximo = TamanhoMaximoValor(tipoDoCampo(i), colunas_[i].tamanho);
    EdBox0->setMaxLength(maximo > 0 ? maximo : 32767);
    EdBox0->setEnabled(true);
    ultimoCampo_ = campo;
    cbOpera->clear();
    cbOpera->addItems(OperadoresDoCampo(tipoDoCampo(i)));
    cbOpera->setCurrentIndex(0);
}

bool frmPesquisa::pesquisa(int indice)
{
    const QString valor = EdBox0->text();
    if (valor.contains(u'"') || valor.contains(u'\'')) {
        Dialogos::atual().avisa(TextoRes(385), TextoRes(44));
        EdBox0->setFocus();
        return false;
    }
    Recordset* rs = grade_.Dados();
    const int i = cbCampo->currentIndex();
    if (!rs || !rs->IsOpen() || rs->Vazio())
        return false;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    bool achou = false;
    if (i >= 0 && EdBox0->isEnabled()) {
        if (const auto c = MontaCriterio(campos_.value(i), tipoDoCampo(i), cbOpera->currentIndex(), valor))
            achou = Pesquisa(*rs, *c, static_cast<BotaoPesquisa>(indice));
    }
    QApplication::restoreOverrideCursor();
    if (achou)
        grade_.MostraAtual();
    else
        QApplication::beep();  // nothing found: the window stays where it was
    return achou;
}

bool frmPesquisa::eventFilter(QObject* obj, QEvent* ev)
{
    if (ev->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(ev);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(obj, ev);
}

void frmPesquisa::done(int r)
{
    if (!gravado_ && !primeiraVez_) {
        gravado_ = true;
        RegistroLocal::atual().grava(SecaoPesquisa(), ChavePesquisa(nomeJanela_),
                                     TextoPesquisaGravada(std::max(cbCampo->currentIndex(), 0),
                                                          std::max(cbOpera->currentIndex(), 0), EdBox0->text()));
    }
    QDialog::done(r);
}
