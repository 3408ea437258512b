/*
 * Lets the user manage installations and the equipment assigned to them. A choice in lsInstala
 * goes to escolhe, which stores its code in escolhida_ and refills both equipment lists through
 * dados_; the buttons then act on that code. Creating, renaming and deleting write through dados_
 * and, on success, call CarregaInstalacoes, which rebuilds the list and ends in escolhe again.
 * Moving takes the ticked rows of one equipment list and reloads both lists whether or not the
 * write worked.
 */
#include "frmCadInstala.h"

#include "Ampulheta.h"
#include "RegrasCadastro.h"
#include "data/Banco.h"
#include "platform/Dialogos.h"
#include "shell/Textos.h"

#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {
QString Pede(QWidget* pai, const QString& prompt, const QString& titulo, const QString& padrao)
{
    return QInputDialog::getText(pai, titulo, prompt, QLineEdit::Normal, padrao);
}
} // namespace

frmCadInstala::frmCadInstala(QWidget* pai) : QDialog(pai), dados_(modData::vgConexao())
{
    setObjectName(QStringLiteral("frmCadInstala"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    lsInstala = new QListWidget(this);
    QFont mono(QStringLiteral("Courier New"));
    mono.setPointSizeF(8.25);
    for (int i = 0; i < 2; ++i) {
        lsEquip[i] = new QListWidget(this);
        lsEquip[i]->setFont(mono);
    }
    for (int i = 0; i < 3; ++i)
        lbTitulo[i] = new QLabel(this);
    lbObs = new QLabel(this);
    botIncluir = new QPushButton(this);
    botModif = new QPushButton(this);
    botExcluir = new QPushButton(this);
    botMove[0] = new QPushButton(QStringLiteral("<<"), this);
    botMove[0]->setToolTip(TextoRes(21592));
    botMove[1] = new QPushButton(QStringLiteral(">>"), this);
    botMove[1]->setToolTip(TextoRes(21593));
    botFechar = new QPushButton(this);
    auto* g = new QGridLayout(this);
    g->addWidget(lbTitulo[0], 0, 0);
    g->addWidget(lsInstala, 1, 0, 4, 1);
    g->addWidget(lbTitulo[1], 0, 1);
    g->addWidget(lsEquip[0], 1, 1, 4, 1);
    g->addWidget(botMove[0], 2, 2);
    g->addWidget(botMove[1], 3, 2);
    g->addWidget(lbTitulo[2], 0, 3);
    g->addWidget(lsEquip[1], 1, 3, 4, 1);
    g->addWidget(lbObs, 5, 3);
    auto* b = new QHBoxLayout;
    for (QPushButton* p : {botIncluir, botModif, botExcluir, botFechar})
        b->addWidget(p);
    g->addLayout(b, 6, 0, 1, 4);
    // The sizes are twips at 15 to the pixel, so the dialog opens at 576 by 420 pixels.
    resize(8640 / 15, 6300 / 15);
    connect(lsInstala, &QListWidget::currentRowChanged, this, [this](int r) { escolhe(r); });
    connect(botIncluir, &QPushButton::clicked, this, [this] { nova(); });
    connect(botModif, &QPushButton::clicked, this, [this] { modifica(); });
    connect(botExcluir, &QPushButton::clicked, this, [this] { exclui(); });
    connect(botMove[0], &QPushButton::clicked, this, [this] { move(0); });
    connect(botMove[1], &QPushButton::clicked, this, [this] { move(1); });
    connect(botFechar, &QPushButton::clicked, this, [this] { hide(); done(QDialog::Accepted); });
    CarregaTextos();
    Ampulheta a;
    CarregaInstalacoes();
    HabilitaBotoes();
}

void frmCadInstala::CarregaTextos()
{
    setWindowTitle(TextoRes(57));
    lbTitulo[0]->setText(TextoRes(66));
    lbTitulo[1]->setText(TextoRes(65));
    lbTitulo[2]->setText(TextoRes(64));
    lbObs->setText(TextoRes(63));
    botIncluir->setText(TextoRes(62));
    botModif->setText(TextoRes(6794));
    botExcluir->setText(TextoRes(59));
    botFechar->setText(TextoRes(58));
}

// The lists are read again when the dialog is shown, so a dialog kept and reopened does not offer
// what was loaded at construction.
void frmCadInstala::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    Ampulheta a;
    CarregaInstalacoes();
    HabilitaBotoes();
}

void frmCadInstala::CarregaInstalacoes()
{
    // The code is copied first because escolhe, called at the end, overwrites escolhida_.
    const qint32 lembrada = escolhida_;
    // Without the block, clear() and setCurrentRow() would fire currentRowChanged and run escolhe
    // in the middle of the reload, losing the choice. The block lasts to the end of the method,
    // hence the direct call of escolhe there.
    const QSignalBlocker bloqueio(lsInstala);
    lsInstala->clear();
    int atual = -1;
    for (const Cadastro::ItemLista& i : dados_.lista()) {
        auto* item = new QListWidgetItem(i.texto, lsInstala);
        item->setData(Qt::UserRole, i.codigo);
        if (lembrada > 0 && i.codigo == lembrada)
            atual = lsInstala->count() - 1;
    }
    lsInstala->setCurrentRow(atual);
    // The chosen installation is gone (deleted elsewhere): nothing is chosen any more.
    escolhe(atual);
}

// A row of -1 gives no item, so the code becomes 0, which stands for no installation: both
// equipment lists are still refilled for it and the rename and delete buttons go grey.
void frmCadInstala::escolhe(int linha)
{
    QListWidgetItem* item = linha >= 0 ? lsInstala->item(linha) : nullptr;
    escolhida_ = item ? item->data(Qt::UserRole).toInt() : 0;
    CarregaEquipamentos(false);
    CarregaEquipamentos(true);
    HabilitaBotoes();
}

void frmCadInstala::CarregaEquipamentos(bool membros)
{
    // Index 0 holds the members of the chosen installation and index 1 the equipment offered for
    // it; move relies on the same numbering.
    QListWidget* l = lsEquip[membros ? 0 : 1];
    l->clear();
    for (const Cadastro::ItemLista& e : dados_.equipamentos(escolhida_, membros)) {
        auto* item = new QListWidgetItem(e.texto, l);
        item->setData(Qt::UserRole, e.codigo);
        // The tick, not the highlighted row, is what move reads. Since rows are rebuilt unticked,
        // a reload drops the marks.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

void frmCadInstala::HabilitaBotoes()
{
    botIncluir->setEnabled(true);
    botModif->setEnabled(escolhida_ > 0);
    botExcluir->setEnabled(escolhida_ > 0);
}

// Asks until the text is acceptable or the box comes back empty. Cancel and an emptied box both
// give an empty text, so both end with false. On true, descricao holds the normalised text.
bool frmCadInstala::PedeDescricao(QString& descricao)
{
    for (;;) {
        const QString r = Pede(this, TextoRes(74), TextoRes(75), descricao);
        if (r.isEmpty())
            return false;
        const QString d = Cadastro::NormalizaDescricaoInstalacao(r);
        if (!d.isEmpty() && Cadastro::CabeEmWin1252(d)) {
            descricao = d;
            return true;
        }
        Dialogos::atual().pergunta(TextoRes(76), Dialogos::SoOk, Dialogos::Exclamacao, TextoRes(44));
        // The refused text becomes the next default, so the user corrects it instead of typing it
        // again. This changes descricao even if the user then cancels, so callers must not use it
        // after false.
        descricao = r.trimmed();
    }
}

void frmCadInstala::nova()
{
    QString d;
    if (!PedeDescricao(d))
        return;
    qint32 codigo = 0;
    if (dados_.cria(d, &codigo)) {
        // escolhida_ is untouched here, so the reload keeps the earlier installation selected
        // rather than the new one.
        CarregaInstalacoes();
    } else {
        Dialogos::atual().pergunta(TextoRes(73), Dialogos::SoOk, Dialogos::Critico, TextoRes(44));
    }
}

void frmCadInstala::modifica()
{
    QListWidgetItem* item = lsInstala->currentItem();
    if (escolhida_ <= 0 || !item)
        return;
    QString d = item->text();
    if (!PedeDescricao(d))
        return;
    if (dados_.renomeia(escolhida_, d))
        CarregaInstalacoes();
    else
        Dialogos::atual().pergunta(TextoRes(78), Dialogos::SoOk, Dialogos::Critico, TextoRes(44));
}

void frmCadInstala::exclui()
{
    QListWidgetItem* item = lsInstala->currentItem();
    if (escolhida_ <= 0 || !item)
        return;
    if (Dialogos::atual().pergunta(TextoRes(71) + item->text() + QStringLiteral("'?"), Dialogos::SimNao,
                                   Dialogos::Pergunta, TextoRes(44))
        != Dialogos::Sim)
        return;
    if (!dados_.exclui(escolhida_)) {
        Dialogos::atual().erro(TextoRes(3165) + QStringLiteral("\r\n") + dados_.ultimoErro(), TextoRes(44));
        return;
    }
    // Cleared before the reload, so that CarregaInstalacoes does not look for the deleted code and
    // ends with nothing chosen.
    escolhida_ = 0;
    CarregaInstalacoes();
}

// Index 0 takes ticked rows from lsEquip[1] into the chosen installation; index 1 takes them from
// lsEquip[0] and writes installation 0, which takes them out of it.
void frmCadInstala::move(int indice)
{
    if (escolhida_ <= 0)
        return;
    QListWidget* origem = lsEquip[indice == 0 ? 1 : 0];
    QList<qint32> marcados;
    for (int i = 0; i < origem->count(); ++i)
        if (origem->item(i)->checkState() == Qt::Checked)
            marcados << origem->item(i)->data(Qt::UserRole).toInt();
    if (marcados.isEmpty())
        return;
    if (!dados_.move(marcados, indice == 0 ? escolhida_ : 0))
        Dialogos::atual().erro(TextoRes(3166) + QStringLiteral("\r\n") + dados_.ultimoErro(), TextoRes(44));
    // Both lists are read again after a failure too, so they show what the database holds and not
    // what was asked for.
    CarregaEquipamentos(true);
    CarregaEquipamentos(false);
}
