#include "frmArqWiz.h"

#include "Banco.h"
#include "Cabine.h"
#include "Caminhos.h"
#include "Configuracao.h"
#include "Dialogos.h"
#include "Globais.h"
#include "Relogio.h"
#include "ServicosBanco.h"
#include "Textos.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QVBoxLayout>

using namespace modArquivo;

namespace {
QWizardPage* NovaPagina(const QString& titulo, const QString& texto)
{
    auto* p = new QWizardPage;
    p->setTitle(titulo);
    p->setSubTitle(texto);
    new QVBoxLayout(p);
    return p;
}
QString Secao(TipoArquivo t)
{
    return t == TipoArquivo::Backup ? QStringLiteral("BACKUP") : QStringLiteral("ArqWiz");
}
}  // namespace

frmArqWiz::frmArqWiz(QWidget* parent) : QWizard(parent)
{
    setObjectName(QStringLiteral("frmArqWiz"));
    setWindowTitle(TextoRes(110));
    setOption(QWizard::NoBackButtonOnStartPage);

    auto* p1 = NovaPagina(TextoRes(245), TextoRes(250));
    opTipo_ = new QButtonGroup(p1);
    const QList<QPair<int, QString>> tipos{{0, QStringLiteral("&Backup")}, {1, TextoRes(5795)}, {2, TextoRes(230)}};
    for (const auto& t : tipos) {
        auto* r = new QRadioButton(t.second);
        opTipo_->addButton(r, t.first);
        p1->layout()->addWidget(r);
    }
    opTipo_->button(0)->setChecked(true);
    setPage(PgTipo, p1);

    auto* p2 = NovaPagina(TextoRes(315), TextoRes(320));
    cbEquip_ = new QComboBox;
    ckTdEquip_ = new QCheckBox(TextoRes(295));
    lsColetas_ = new QListWidget;
    lsColetas_->setSelectionMode(QAbstractItemView::MultiSelection);
    p2->layout()->addWidget(cbEquip_);
    p2->layout()->addWidget(ckTdEquip_);
    p2->layout()->addWidget(lsColetas_);
    connect(cbEquip_, &QComboBox::currentIndexChanged, this, [this] { listaColetas(); });
    connect(ckTdEquip_, &QCheckBox::toggled, this, [this](bool b) {
        cbEquip_->setEnabled(!b);
        lsColetas_->setEnabled(!b && portatil());
    });
    setPage(PgSelecao, p2);

    auto* p3 = NovaPagina(TextoRes(205), TextoRes(200));
    dtInicio_ = new QDateEdit(Relogio::atual().hoje().addDays(-70));
    dtFim_ = new QDateEdit(Relogio::atual().hoje().addDays(-60));
    for (QDateEdit* d : {dtInicio_, dtFim_}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        p3->layout()->addWidget(d);
    }
    setPage(PgPeriodo, p3);

    auto* p4 = NovaPagina(TextoRes(175), TextoRes(170));
    auto* linha = new QHBoxLayout;
    edPasta_ = new QLineEdit;
    auto* bProcura = new QPushButton(QStringLiteral("..."));
    linha->addWidget(edPasta_);
    linha->addWidget(bProcura);
    static_cast<QVBoxLayout*>(p4->layout())->addLayout(linha);
    connect(bProcura, &QPushButton::clicked, this, [this] {
        const QString d = QFileDialog::getExistingDirectory(this, QString(), edPasta_->text());
        if (!d.isEmpty())
            edPasta_->setText(d);
    });
    setPage(PgDestino, p4);

    auto* p5 = NovaPagina(TextoRes(120), TextoRes(125));
    lbStatus_ = new QLabel;
    lbStatus_->setWordWrap(true);
    p5->layout()->addWidget(lbStatus_);
    setPage(PgCriacao, p5);

    auto* p6 = NovaPagina(TextoRes(265), TextoRes(260));
    lbTotais_ = new QLabel;
    p6->layout()->addWidget(lbTotais_);
    setPage(PgExclusao, p6);
}

frmArqWiz::~frmArqWiz() = default;

TipoArquivo frmArqWiz::tipo() const
{
    return TipoArquivo(opTipo_->checkedId());
}

bool frmArqWiz::portatil() const
{
    QSqlQuery q(modData::vgConexao());
    q.prepare(QStringLiteral("SELECT D.PORTATIL FROM EQUIP E JOIN DET_EQUIP D ON D.REF=E.REF WHERE E.CODIGO=?"));
    q.addBindValue(cbEquip_->currentData());
    return q.exec() && q.next() && q.value(0).toInt() == 1;
}

void frmArqWiz::listaEquip()
{
    cbEquip_->clear();
    QSqlQuery q(modData::vgConexao());
    if (q.exec(QStringLiteral("SELECT E.CODIGO,E.REF,E.SERIE FROM EQUIP E JOIN DET_EQUIP D ON D.REF=E.REF ORDER BY E.REF,E.SERIE")))
        while (q.next())
            cbEquip_->addItem(q.value(2).toString().leftJustified(9) + QStringLiteral(" - ") + q.value(1).toString().rightJustified(9),
                              q.value(0));
    const int i = cbEquip_->findData(modGeral::vgCodEquip);
    if (i >= 0)
        cbEquip_->setCurrentIndex(i);
    ckTdEquip_->setVisible(tipo() == TipoArquivo::Morto);
    if (tipo() != TipoArquivo::Morto)
        ckTdEquip_->setChecked(false);
    listaColetas();
}

void frmArqWiz::listaColetas()
{
    lsColetas_->clear();
    const bool port = portatil();
    lsColetas_->setEnabled(port && !ckTdEquip_->isChecked());
    if (!port)
        return;
    QSqlQuery q(modData::vgConexao());
    q.prepare(QStringLiteral("SELECT CLIENTE,LOCAL,DATA,DATA2 FROM COLETAS WHERE COD_EQUIP=? ORDER BY CLIENTE,DATA"));
    q.addBindValue(cbEquip_->currentData());
    if (q.exec())
        while (q.next()) {
            auto* it = new QListWidgetItem(q.value(0).toString() + QStringLiteral("     ")
                                           + q.value(1).toString().leftJustified(14, QLatin1Char(' '), true) + QLatin1Char(' ')
                                           + q.value(2).toDateTime().toString(QStringLiteral("dd/MM HH:mm")) + QStringLiteral(" - ")
                                           + q.value(3).toDateTime().toString(QStringLiteral("HH:mm")));
            it->setData(Qt::UserRole, QVariantList{q.value(0), q.value(2), q.value(3)});
            lsColetas_->addItem(it);
        }
}

int frmArqWiz::nextId() const
{
    switch (currentId()) {
    case PgTipo: return tipo() == TipoArquivo::Backup ? PgDestino : PgSelecao;
    case PgSelecao: return portatil() && !ckTdEquip_->isChecked() ? PgDestino : PgPeriodo;
    case PgPeriodo: return PgDestino;
    case PgDestino: return PgCriacao;
    case PgCriacao: return tipo() == TipoArquivo::Morto && criado_ ? PgExclusao : -1;
    default: return -1;
    }
}

void frmArqWiz::initializePage(int id)
{
    if (id > PgTipo)
        setWindowTitle(TextoRes(110) + QStringLiteral(" (")
                       + TextoRes(tipo() == TipoArquivo::Backup ? 5905 : tipo() == TipoArquivo::Transporte ? 495 : 485)
                       + QLatin1Char(')'));
    if (id == PgSelecao)
        listaEquip();
    if (id == PgPeriodo)
        dtInicio_->setVisible(tipo() == TipoArquivo::Transporte);
    if (id == PgDestino && edPasta_->text().isEmpty())
        edPasta_->setText(LeConfig(Secao(tipo()), QStringLiteral("Pasta"), Caminhos::dados()));
    if (id == PgCriacao) {
        criado_ = false;
        QApplication::processEvents();
        criado_ = criaArquivo();
        button(QWizard::BackButton)->setEnabled(false);
    }
    if (id == PgExclusao && run_) {
        QString t;
        for (const QString& tab : TabelasRegistro())
            t += TextoRes(795) + tab + QStringLiteral(": ") + QString::number(run_->totais().value(tab)) + TextoRes(1085)
                 + QLatin1Char('\n');
        lbTotais_->setText(t);
    }
}

bool frmArqWiz::validateCurrentPage()
{
    if (currentId() == PgSelecao && cbEquip_->count() == 0 && !ckTdEquip_->isChecked())
        return false;
    if (currentId() == PgSelecao && portatil() && !ckTdEquip_->isChecked() && lsColetas_->selectedItems().isEmpty())
        return false;
    if (currentId() == PgDestino) {
        if (edPasta_->text().trimmed().isEmpty() || !QDir().mkpath(edPasta_->text()))
            return false;
        // kept as chosen, under a key name that is the same in every language
        GravaConfig(Secao(tipo()), QStringLiteral("Pasta"), edPasta_->text());
    }
    if (currentId() == PgCriacao)
        return criado_;
    if (currentId() == PgExclusao) {
        ocupado_ = true;
        const bool ok = run_ && run_->ExcluiRegistros();
        ocupado_ = false;
        if (ok)
            Dialogos::atual().informa(TextoRes(1070), TextoRes(265));
        else
            Dialogos::atual().erro(run_ ? run_->erro() : QString(), TextoRes(330));
        return true;
    }
    return true;
}

EscolhaArquivo frmArqWiz::escolha() const
{
    EscolhaArquivo e;
    e.tipo = tipo();
    e.todos = ckTdEquip_->isChecked();
    e.codEquip = cbEquip_->currentData().toInt();
    const QStringList partes = cbEquip_->currentText().split(QStringLiteral(" - "));
    if (partes.size() == 2) {
        e.serie = partes[0].trimmed();
        e.ref = partes[1].trimmed();
    }
    e.inicio = dtInicio_->date();
    e.fim = dtFim_->date();
    if (!e.todos && lsColetas_->isEnabled())
        for (QListWidgetItem* it : lsColetas_->selectedItems()) {
            const QVariantList v = it->data(Qt::UserRole).toList();
            e.coletas << ColetaEscolhida{v[0].toString(), v[1].toDateTime(), v[2].toDateTime()};
        }
    return e;
}

bool frmArqWiz::criaArquivo()
{
    cancelar_ = false;
    ocupado_ = true;
    AmbienteArquivo amb;
    amb.cancelado = [this] {
        QApplication::processEvents();
        return cancelar_;
    };
    amb.status = [this](const QString& t) { lbStatus_->setText(t); };
    const QDateTime agora = Relogio::atual().agora();
    bool ok = false;
    if (tipo() == TipoArquivo::Backup) {
        const QString pasta = CriaPastaPrivada(Caminhos::trabalho(), QStringLiteral("bkp-"));
        const QString base = NomeBase(TipoArquivo::Backup, agora);
        const QString fbk = QDir(pasta).filePath(base + QStringLiteral(".fbk"));
        const QString cab = QDir(pasta).filePath(base + Extensao(TipoArquivo::Backup));
        ServicosBanco s;
        QString e;
        lbStatus_->setText(TextoRes(99));
        ok = !pasta.isEmpty() && s.Backup(modData::CaminhoBanco(), fbk, amb.cancelado);
        e = s.erro();
        ok = ok && Cabine::Cria(cab, {fbk}, &e) && CopiaParaDestino(cab, edPasta_->text(), amb, &e);
        QDir(pasta).removeRecursively();
        lbStatus_->setText(ok ? TextoRes(525) + QStringLiteral("1\n\n") + TextoRes(82) + base + Extensao(TipoArquivo::Backup) : e);
    } else {
        run_ = std::make_unique<Arquivamento>(modData::vgConexao(), escolha(), amb);
        const auto r = run_->CriaArquivo(edPasta_->text(), agora);
        ok = r == Arquivamento::Resultado::Ok;
        if (r == Arquivamento::Resultado::SemDados)
            Dialogos::atual().avisa(TextoRes(695), TextoRes(700));
        lbStatus_->setText(ok ? TextoRes(525) + QStringLiteral("1\n\n") + TextoRes(82) + run_->nomeArquivo() : run_->erro());
    }
    ocupado_ = false;
    return ok;
}

void frmArqWiz::reject()
{
    if (ocupado_) {
        if (Dialogos::atual().perguntaSimNao(TextoRes(475), TextoRes(330)) == Dialogos::Sim)
            cancelar_ = true;
        return;
    }
    QWizard::reject();
}
