#include "frmProgram.h"

#include "Banco.h"
#include "BancoPrograma.h"
#include "Dialogos.h"
#include "Relogio.h"
#include "RegistroJanelas.h"
#include "Textos.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Programacao;

frmProgram::frmProgram(QWidget* parent, QSqlDatabase db)
    : QDialog(parent), db_(db.isValid() ? db : modData::vgConexao())
{
    setObjectName(QStringLiteral("frmProgram"));
    setWindowTitle(TextoRes(4920));
    auto* lay = new QVBoxLayout(this);
    cbEquip = new QComboBox(this);
    cbEquip->setObjectName(QStringLiteral("cbEquip"));
    lay->addWidget(cbEquip);
    grade = new QTableWidget(0, 2, this);
    grade->setObjectName(QStringLiteral("grade"));
    grade->horizontalHeader()->setStretchLastSection(true);
    lay->addWidget(grade);
    auto* botoes = new QHBoxLayout;
    botReceber = new QPushButton(TextoRes(5145), this);
    botEnviar = new QPushButton(TextoRes(5140), this);
    botRelogio = new QPushButton(TextoRes(20500), this);
    botFechar = new QPushButton(TextoRes(1380), this);
    for (QPushButton* b : {botReceber, botEnviar, botRelogio, botFechar})
        botoes->addWidget(b);
    lay->addLayout(botoes);
    // Nothing to read from or send to until an equipment is chosen.
    botReceber->setEnabled(false);
    botEnviar->setEnabled(false);
    stat_ = new QLabel(this);
    lay->addWidget(stat_);

    connect(cbEquip, &QComboBox::currentIndexChanged, this, &frmProgram::seleciona);
    connect(grade, &QTableWidget::cellChanged, this, &frmProgram::campoEditado);
    connect(botReceber, &QPushButton::clicked, this, [this] {
        if (ciclo_)
            ciclo_->bReceber = true;
    });
    connect(botEnviar, &QPushButton::clicked, this, [this] {
        if (ciclo_ && ciclo_->envioLiberado())
            ciclo_->bEnviar = true;
    });
    connect(botRelogio, &QPushButton::clicked, this, [this] {
        if (ciclo_)
            ciclo_->bAcertaRelogio = true;
    });
    connect(botFechar, &QPushButton::clicked, this, &QDialog::reject);
    timer = new QTimer(this);
    timer->setInterval(1000);
    connect(timer, &QTimer::timeout, this, &frmProgram::tick);

    carregaEquipamentos();
    tick();
    timer->start();
}

frmProgram::~frmProgram() = default;

void frmProgram::DefinePainel(const QString& chave, const QString& texto)
{
    paineis_.insert(chave, texto);
    if (chave == QLatin1String("stat"))
        stat_->setText(texto);
}

QString frmProgram::Painel(const QString& chave) const
{
    return paineis_.value(chave);
}

void frmProgram::carregaEquipamentos()
{
    const QSignalBlocker b(cbEquip);
    cbEquip->clear();
    for (const EntradaEquip& e : ListaEquipamentos(db_))
        cbEquip->addItem(e.texto, e.codigo);
    cbEquip->setCurrentIndex(-1);
}

void frmProgram::seleciona(int indice)
{
    ciclo_.reset();
    op_.reset();
    grade->setRowCount(0);
    botReceber->setEnabled(false);
    botEnviar->setEnabled(false);
    if (indice < 0)
        return;
    const int codigo = cbEquip->itemData(indice).toInt();
    const std::optional<SelecaoEquip> s = LeSelecaoEquip(db_, codigo);
    if (!s)
        return;
    DadosModelo d;
    d.ref = s->ref;
    d.serie = s->serie;
    d.meio = s->meio;
    d.saidas = s->saidas;
    d.relogio = s->relogio;
    d.alarmesp = s->alarmesp;
    d.portatil = s->portatil;
    ContextoLink& l = Link();
    l.vgMeio = s->meio;
    l.vgEnder = s->ender;
    l.vgIP = s->ip;
    l.vgPorta = s->porta;
    l.vgTipoEquip = s->tipoEquip;
    forma_ = EstadoForma();
    ConfiguraAbas(d, forma_);
    HabilitaCamposModelo(d, forma_);
    op_ = std::make_unique<OperacoesEquipamento>(this, db_, codigo, forma_, Dialogos::atual());
    op_->dados = d;
    ciclo_ = std::make_unique<CicloProgramacao>(*op_, Dialogos::atual(), Relogio::atual());
    ciclo_->seleciona(d, s->tipoEquip, s->relogio);
    ciclo_->comunicacao = true;
}

void frmProgram::tick()
{
    if (!ciclo_)
        return;
    const bool leitura = ciclo_->bReceber;
    const bool copiaAntes = ciclo_->envioLiberado();
    ciclo_->tick();
    op_->dados = ciclo_->dados();
    botReceber->setEnabled(ciclo_->selecionado());
    botEnviar->setEnabled(ciclo_->envioLiberado());
    if (leitura || copiaAntes != ciclo_->envioLiberado())
        mostraValores();
}

void frmProgram::mostraValores()
{
    preenchendo_ = true;
    const auto& v = ciclo_->valores.upd1;
    grade->setRowCount(int(v.size()));
    int linha = 0;
    for (auto it = v.cbegin(); it != v.cend(); ++it, ++linha) {
        auto* k = new QTableWidgetItem(QStringLiteral("Upd1(%1)").arg(it.key()));
        k->setFlags(k->flags() & ~Qt::ItemIsEditable);
        k->setData(Qt::UserRole, it.key());
        grade->setItem(linha, 0, k);
        grade->setItem(linha, 1, new QTableWidgetItem(QString::number(it.value())));
        const QString nome = k->text();
        grade->item(linha, 1)->setFlags(forma_.habilitado(nome) ? grade->item(linha, 1)->flags()
                                                                : grade->item(linha, 1)->flags() & ~Qt::ItemIsEditable);
    }
    preenchendo_ = false;
}

void frmProgram::campoEditado(int linha, int coluna)
{
    if (preenchendo_ || !ciclo_ || coluna != 1)
        return;
    const int chave = grade->item(linha, 0)->data(Qt::UserRole).toInt();
    bool ok = false;
    const int valor = grade->item(linha, 1)->text().toInt(&ok);
    const auto lim = forma_.limite(grade->item(linha, 0)->text());
    if (!ok || (lim && (valor < lim->min || valor > lim->max))) {
        const QSignalBlocker b(grade);
        grade->item(linha, 1)->setText(QString::number(ciclo_->valores.upd1.value(chave)));
        return;
    }
    ciclo_->valores.upd1[chave] = valor;
}

void RegistraJanelasProgramacao()
{
    RegistroJanelas::registra(QStringLiteral("frmProgram"),
                              [](QWidget* p, const QVariantMap&) -> QWidget* { return new frmProgram(p); });
}
