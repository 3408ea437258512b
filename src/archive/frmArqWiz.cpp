#include "frmArqWiz.h"

#include "Banco.h"
#include "Cabine.h"
#include "Caminhos.h"
#include "Configuracao.h"
#include "Dialogos.h"
#include "Globais.h"
#include "ModelosEquipamento.h"
#include "Relogio.h"
#include "CopiaBanco.h"
#include "Textos.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace modArquivo;

namespace {
// The page's explanation is a label of the page itself, wrapped to the wizard's width,
// so that it is shown whole whatever the wizard's style makes of a subtitle.
QWizardPage* NovaPagina(const QString& titulo, const QStringList& textos)
{
    auto* p = new QWizardPage;
    p->setTitle(titulo);
    auto* l = new QVBoxLayout(p);
    for (const QString& t : textos) {
        auto* texto = new QLabel(t);
        texto->setObjectName(QStringLiteral("lbExplicacao"));
        texto->setWordWrap(true);
        l->addWidget(texto);
    }
    return p;
}
QWizardPage* NovaPagina(const QString& titulo, const QString& texto)
{
    return NovaPagina(titulo, QStringList{texto});
}
QString Secao(TipoArquivo t)
{
    return t == TipoArquivo::Backup ? QStringLiteral("BACKUP") : QStringLiteral("ArqWiz");
}
}  // namespace

frmArqWiz::frmArqWiz(QWidget* parent) : AssistenteArquivo(QStringLiteral("frmArqWiz"), 110, 480, parent)
{
    auto* p1 = NovaPagina(TextoRes(245), {TextoRes(250), TextoRes(255)});
    criaOpcoesTipo(p1, 220);
    // a backup may run again with the folder it used last time, without further questions
    ckConfig_ = new QCheckBox(TextoRes(20604));
    ckConfig_->setObjectName(QStringLiteral("ckConfig"));
    const bool temConfig = !LeConfig(QStringLiteral("BACKUP"), QStringLiteral("Pasta")).isEmpty();
    ckConfig_->setChecked(temConfig && LeConfig(QStringLiteral("BACKUP"), QStringLiteral("Config"), QStringLiteral("1")) == QLatin1String("1"));
    ckConfig_->setEnabled(temConfig);
    p1->layout()->addWidget(ckConfig_);
    connect(opTipo_, &QButtonGroup::idToggled, this, [this, temConfig](int, bool) {
        ckConfig_->setEnabled(temConfig && tipo() == TipoArquivo::Backup);
    });
    setPage(PgTipo, p1);

    montaPaginaSelecao();

    auto* p3 = NovaPagina(TextoRes(205), TextoRes(200));
    dtInicio_ = new QDateEdit(Relogio::atual().hoje().addDays(-70));
    dtFim_ = new QDateEdit(Relogio::atual().hoje().addDays(-60));
    dtInicio_->setObjectName(QStringLiteral("dtInicio"));
    dtFim_->setObjectName(QStringLiteral("dtFim"));
    // each date named beside it: the start is asked for a transport only
    periodo_ = new QFormLayout;
    const std::pair<QDateEdit*, int> datas[] = {{dtInicio_, 22610}, {dtFim_, 22611}};
    for (const auto& [d, texto] : datas) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        auto* rotulo = new QLabel(TextoRes(texto));
        rotulo->setObjectName(QStringLiteral("lb") + d->objectName().mid(2));
        rotulo->setBuddy(d);
        periodo_->addRow(rotulo, d);
    }
    static_cast<QVBoxLayout*>(p3->layout())->addLayout(periodo_);
    edPeriodo_ = new QLineEdit;
    edPeriodo_->setObjectName(QStringLiteral("EdBox1"));
    edPeriodo_->setReadOnly(true);
    edPeriodo_->setAlignment(Qt::AlignCenter);
    QFont negrito = edPeriodo_->font();
    negrito.setBold(true);
    edPeriodo_->setFont(negrito);
    p3->layout()->addWidget(edPeriodo_);
    for (QDateEdit* d : {dtInicio_, dtFim_})
        connect(d, &QDateEdit::dateChanged, this, [this] { mostraResumo(); });
    setPage(PgPeriodo, p3);

    // the summary of the choices, beside the pages
    auto* lado = new QWidget;
    auto* ll = new QVBoxLayout(lado);
    lbEquip_ = new QLabel;
    lbEquip_->setObjectName(QStringLiteral("lbEquip"));
    lbData_ = new QLabel;
    lbData_->setObjectName(QStringLiteral("lbData"));
    // wide enough for the longest summary, so that the wizard keeps its width as it fills
    int largura = 0;
    const QString data = QStringLiteral("00/00/0000");
    for (const QString& t : {TextoRes(22953).arg(data, data), TextoRes(22954).arg(data), TextoRes(500), TextoRes(505),
                             TextoRes(520), QStringLiteral("WWWWWWWWW-000000000")})
        largura = std::max(largura, lbData_->fontMetrics().horizontalAdvance(t));
    for (QLabel* l : {lbEquip_, lbData_}) {
        l->setMinimumWidth(largura + 4);
        ll->addWidget(l);
    }
    ll->addStretch();
    setSideWidget(lado);

    auto* p4 = NovaPagina(TextoRes(175), TextoRes(170));
    pasta_.cria(p4, QStringLiteral("edPasta"), 44);
    // the copy runs when this page is left, and shows where it stands here meanwhile
    lbProgresso_ = new QLabel;
    lbProgresso_->setObjectName(QStringLiteral("lbProgresso"));
    lbProgresso_->setWordWrap(true);
    pbCopia_ = new QProgressBar;
    pbCopia_->setObjectName(QStringLiteral("pbCopia"));
    p4->layout()->addWidget(lbProgresso_);
    p4->layout()->addWidget(pbCopia_);
    lbProgresso_->hide();
    pbCopia_->hide();
    connect(pasta_.procura, &QPushButton::clicked, this, [this] {
        const QString d = QFileDialog::getExistingDirectory(this, QString(), pasta_.caminho());
        if (!d.isEmpty())
            pasta_.mostra(d);
    });
    // leaving the destination makes the file: there is no way back from there
    p4->setCommitPage(true);
    setButtonText(QWizard::CommitButton, buttonText(QWizard::NextButton));
    setPage(PgDestino, p4);

    // shown once the run is over: its explanation says how it ended
    auto* p5 = NovaPagina(TextoRes(120), TextoRes(125));
    lbDesfecho_ = p5->findChild<QLabel*>(QStringLiteral("lbExplicacao"));
    lbStatus_ = new QLabel;
    lbStatus_->setObjectName(QStringLiteral("lbStatus"));
    lbStatus_->setWordWrap(true);
    p5->layout()->addWidget(lbStatus_);
    setPage(PgCriacao, p5);

    auto* p6 = NovaPagina(TextoRes(265), TextoRes(260));
    lbTotais_ = new QLabel;
    p6->layout()->addWidget(lbTotais_);
    setPage(PgExclusao, p6);

    // every text of the first page shown whole at the first opening
    setMinimumWidth(std::max(minimumSizeHint().width(), 600));
    for (QLabel* l : p1->findChildren<QLabel*>())
        l->setMinimumHeight(l->heightForWidth(minimumWidth() - 80));
    resize(minimumWidth(), std::max(sizeHint().height(), 440));
}

// The page of the equipment and, for a portable one, its collections.
void frmArqWiz::montaPaginaSelecao()
{
    auto* p2 = NovaPagina(TextoRes(315), TextoRes(320));
    cbEquip_ = new QComboBox;
    cbEquip_->setObjectName(QStringLiteral("cbEquip"));
    ckTdEquip_ = new QCheckBox(TextoRes(295));
    ckTdEquip_->setObjectName(QStringLiteral("ckTdEquip"));
    lsColetas_ = new QListWidget;
    lsColetas_->setObjectName(QStringLiteral("lsColetas"));
    lsColetas_->setSelectionMode(QAbstractItemView::MultiSelection);
    auto* lbEquip = new QLabel(TextoRes(310));
    lbEquip->setObjectName(QStringLiteral("lbEquipamento"));
    lbEquip->setBuddy(cbEquip_);
    auto* lbColetas = new QLabel(TextoRes(305));
    lbColetas->setObjectName(QStringLiteral("lbColetas"));
    lbColetas->setBuddy(lsColetas_);
    auto* lbCabecalho = new QLabel(TextoRes(300));
    lbCabecalho->setObjectName(QStringLiteral("lbCabecalho"));
    QFont fixa = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (QWidget* w : {static_cast<QWidget*>(cbEquip_), static_cast<QWidget*>(lsColetas_), static_cast<QWidget*>(lbCabecalho)})
        w->setFont(fixa);
    // every collection of the list selected at one click
    auto* bSelTodos = new QToolButton;
    bSelTodos->setObjectName(QStringLiteral("bSelTodos"));
    bSelTodos->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    bSelTodos->setToolTip(TextoRes(22952));
    connect(bSelTodos, &QToolButton::clicked, lsColetas_, &QListWidget::selectAll);
    auto* linhaColetas = new QHBoxLayout;
    linhaColetas->addWidget(lbColetas);
    linhaColetas->addStretch();
    linhaColetas->addWidget(bSelTodos);
    for (QWidget* w : {static_cast<QWidget*>(lbEquip), static_cast<QWidget*>(cbEquip_), static_cast<QWidget*>(ckTdEquip_)})
        p2->layout()->addWidget(w);
    static_cast<QVBoxLayout*>(p2->layout())->addLayout(linhaColetas);
    for (QWidget* w : {static_cast<QWidget*>(lbCabecalho), static_cast<QWidget*>(lsColetas_)})
        p2->layout()->addWidget(w);
    // the collection labels and the select-all button follow the list
    auto seguemLista = [this, lbColetas, lbCabecalho, bSelTodos] {
        lbColetas->setEnabled(lsColetas_->isEnabled());
        lbCabecalho->setEnabled(lsColetas_->isEnabled());
        bSelTodos->setEnabled(lsColetas_->isEnabled());
    };
    lbColetas->setEnabled(false);
    lbCabecalho->setEnabled(false);
    bSelTodos->setEnabled(false);
    lsColetas_->setEnabled(false);
    seguemLista_ = seguemLista;
    connect(cbEquip_, &QComboBox::currentIndexChanged, this, [this] { escolheEquip(); });
    connect(ckTdEquip_, &QCheckBox::toggled, this, [this](bool b) {
        cbEquip_->setEnabled(!b);
        lsColetas_->setEnabled(!b && portatil());
        seguemLista_();
    });
    setPage(PgSelecao, p2);
}

void frmArqWiz::done(int r)
{
    // Finish runs the last page's step (the deletion) from here
    QWizard::done(r);
    if (isVisible())
        return;
    // the private copy of an unfinished run goes with the wizard
    run_.reset();
    // The choices are kept as the wizard closes, unless it was cancelled; the folder under
    // a key name that is the same in every language.
    if (cancelar_)
        return;
    if (!pastaAceita_.isEmpty())
        GravaConfig(Secao(tipo()), QStringLiteral("Pasta"), pastaAceita_);
    if (tipo() == TipoArquivo::Backup)
        GravaConfig(QStringLiteral("BACKUP"), QStringLiteral("Config"), ckConfig_->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

frmArqWiz::~frmArqWiz() = default;

bool frmArqWiz::portatil() const
{
    QSqlQuery q(modData::vgConexao());
    q.prepare(QStringLiteral("SELECT REF FROM EQUIP WHERE CODIGO=?"));
    q.addBindValue(cbEquip_->currentData());
    return q.exec() && q.next() && Modelos::Exato(q.value(0).toString()).portatil();
}

void frmArqWiz::listaEquip()
{
    // filled quietly: only the entry that ends up shown is chosen
    const QSignalBlocker quieto(cbEquip_);
    cbEquip_->clear();
    QSqlQuery q(modData::vgConexao());
    if (q.exec(QStringLiteral("SELECT E.CODIGO,E.REF,E.SERIE FROM EQUIP E JOIN DET_EQUIP D ON D.REF=E.REF ORDER BY E.REF,E.SERIE")))
        while (q.next())
            cbEquip_->addItem(q.value(2).toString().leftJustified(9) + QStringLiteral(" - ") + q.value(1).toString().rightJustified(9),
                              q.value(0));
    if (cbEquip_->count() == 0) {
        // nothing to archive or carry: said, and the wizard closes
        QTimer::singleShot(0, this, [this] {
            Dialogos::atual().avisa(TextoRes(20607), TextoRes(330));
            QWizard::done(QDialog::Rejected);
        });
        return;
    }
    equip_ = EquipamentoDoPrograma();
    const int i = cbEquip_->findData(equip_.codigo);
    if (i >= 0)
        cbEquip_->setCurrentIndex(i);
    ckTdEquip_->setVisible(tipo() == TipoArquivo::Morto);
    if (tipo() != TipoArquivo::Morto)
        ckTdEquip_->setChecked(false);
    escolheEquip();
}

void frmArqWiz::mostraResumo()
{
    // a date set before the choices are made says nothing yet
    if (!lbData_ || currentId() <= PgTipo)
        return;
    if (tipo() == TipoArquivo::Backup) {
        lbData_->setText(TextoRes(520));
        return;
    }
    if (portatil() && !ckTdEquip_->isChecked()) {
        edPeriodo_->setText(TextoRes(505));
        lbData_->setText(TextoRes(405) + QLatin1Char('\n') + TextoRes(510));
        return;
    }
    // the long form names the day of the week, in the program's language
    const QLocale lingua(modGeral::vgLingua == 30000 ? QLocale::Spanish : QLocale::Portuguese,
                         modGeral::vgLingua == 30000 ? QLocale::Spain : QLocale::Brazil);
    const auto longa = [&lingua](const QDate& d) {
        return d.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("  ( ") + lingua.toString(d, QStringLiteral("ddd"))
               + QStringLiteral(" )");
    };
    const auto curta = [](const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); };
    const QDate ini = dtInicio_->date(), fim = dtFim_->date();
    if (tipo() == TipoArquivo::Transporte) {
        edPeriodo_->setText(TextoRes(22953).arg(longa(ini), longa(fim)));
        lbData_->setText(TextoRes(470) + QLatin1Char('\n') + TextoRes(22953).arg(curta(ini), curta(fim)));
    } else {
        edPeriodo_->setText(TextoRes(22954).arg(longa(fim)));
        lbData_->setText(TextoRes(470) + QLatin1Char('\n') + TextoRes(22954).arg(curta(fim)));
    }
}

void frmArqWiz::escolheEquip()
{
    const int i = cbEquip_->currentIndex();
    if (i >= 0) {
        QSqlQuery q(modData::vgConexao());
        q.prepare(QStringLiteral("SELECT REF,SERIE FROM EQUIP WHERE CODIGO=?"));
        q.addBindValue(cbEquip_->itemData(i));
        if (q.exec() && q.next()) {
            equip_ = {q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), cbEquip_->itemData(i).toInt()};
            DefineEquipamentoDoPrograma(equip_);
        }
    }
    listaColetas();
}

void frmArqWiz::listaColetas()
{
    lsColetas_->clear();
    const bool port = portatil();
    lsColetas_->setEnabled(port && !ckTdEquip_->isChecked());
    seguemLista_();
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
    AssistenteArquivo::initializePage(id);
    if (id == PgSelecao)
        listaEquip();
    if (id == PgPeriodo)
        periodo_->setRowVisible(dtInicio_, tipo() == TipoArquivo::Transporte);
    if (id == PgSelecao)
        lbData_->clear();
    if (id == PgPeriodo || id == PgDestino) {
        // a backup takes every equipment
        lbEquip_->setText(ckTdEquip_->isChecked() || tipo() == TipoArquivo::Backup ? TextoRes(500)
                                                  : QStringLiteral("%1-%2").arg(equip_.ref, equip_.serie));
        mostraResumo();
    }
    if (id == PgDestino && pasta_.caminho().isEmpty())
        pasta_.mostra(LeConfig(Secao(tipo()), QStringLiteral("Pasta"), Caminhos::dados()));
    if (id == PgDestino && automatico())
        QTimer::singleShot(0, this, [this] {
            if (currentId() == PgDestino)
                next();
        });
    if (id == PgCriacao) {
        // the run took place as the destination page was left
        if (!criado_)
            interrompe();
        else if (automatico())
            // a backup with the last settings runs on by itself: it is said done, and the
            // wizard closes
            QTimer::singleShot(0, this, [this] {
                Dialogos::atual().informa(TextoRes(1070), TextoRes(270));
                QWizard::done(QDialog::Accepted);
            });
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
    if (currentId() == PgSelecao && portatil() && !ckTdEquip_->isChecked() && lsColetas_->selectedItems().isEmpty()) {
        Dialogos::atual().erro(TextoRes(545), TextoRes(330));
        return false;
    }
    if (currentId() == PgSelecao)
        dtFim_->setDate(Relogio::atual().hoje());
    if (currentId() == PgPeriodo && tipo() == TipoArquivo::Transporte && dtFim_->date() < dtInicio_->date()) {
        Dialogos::atual().erro(TextoRes(560), TextoRes(330));
        return false;
    }
    if (currentId() == PgDestino) {
        if (pasta_.caminho().trimmed().isEmpty() || !QDir().mkpath(pasta_.caminho())) {
            Dialogos::atual().erro(TextoRes(575) + QLatin1Char('\n') + TextoRes(580), TextoRes(330));
            return false;
        }
        // never where the program is installed
        if (QFileInfo(pasta_.caminho()).canonicalFilePath().compare(
                QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath(), Qt::CaseInsensitive)
            == 0) {
            Dialogos::atual().erro(TextoRes(585), TextoRes(330));
            return false;
        }
        pastaAceita_ = pasta_.caminho();
        // The run, shown on this page while it lasts (the next page is only shown once
        // the wizard has switched to it); its outcome is the next page's. Busy before
        // other events run, so that a cancel pressed now reaches the run.
        criado_ = false;
        cancelar_ = false;
        lbProgresso_->clear();
        lbProgresso_->show();
        pbCopia_->setRange(0, 0);
        pbCopia_->show();
        ocupa(true);
        QApplication::processEvents();
        bool semDados = false;
        criado_ = criaArquivo(&semDados);
        ocupa(false);
        if (semDados) {
            // nothing matched the choice: said, and the wizard starts over
            run_.reset();
            lbProgresso_->hide();
            pbCopia_->hide();
            restart();
            return false;
        }
        return true;
    }
    if (currentId() == PgCriacao)
        return criado_;
    if (currentId() == PgExclusao) {
        cancelar_ = false;
        ocupa(true);
        const bool ok = run_ && run_->ExcluiRegistros();
        ocupa(false);
        if (ok) {
            QString t = TextoRes(1070);
            if (run_->ficaram() > 0)
                t += QLatin1Char('\n') + TextoRes(20609).arg(run_->ficaram());
            if (run_->ausentes() > 0)
                t += QLatin1Char('\n') + TextoRes(20610).arg(run_->ausentes());
            if (run_->cancelTardio())
                t += QLatin1Char('\n') + TextoRes(20613);
            Dialogos::atual().informa(t, TextoRes(265));
        } else {
            Dialogos::atual().erro(run_ ? run_->erro() : QString(), TextoRes(330));
        }
        run_.reset();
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

bool frmArqWiz::automatico() const
{
    return tipo() == TipoArquivo::Backup && ckConfig_->isEnabled() && ckConfig_->isChecked();
}

void frmArqWiz::ocupa(bool sim)
{
    ocupado_ = sim;
    pasta_.caixa->setEnabled(!sim);
    pasta_.procura->setEnabled(!sim);
    for (QWizard::WizardButton b : {QWizard::BackButton, QWizard::NextButton, QWizard::CommitButton, QWizard::FinishButton})
        if (QAbstractButton* w = button(b))
            w->setEnabled(!sim);
}

// A run that failed or was cancelled ends the wizard: there is nothing left to do on its pages.
void frmArqWiz::interrompe()
{
    QTimer::singleShot(0, this, [this] {
        Dialogos::atual().avisa(TextoRes(20605), TextoRes(20606));
        QWizard::done(QDialog::Rejected);
    });
}

bool frmArqWiz::criaArquivo(bool* semDadosAchados)
{
    *semDadosAchados = false;
    AmbienteArquivo amb;
    amb.cancelado = [this] { return paraPedido(); };
    amb.status = [this](const QString& t) { lbStatus_->setText(t); };
    amb.progresso = [this](const ProgressoCopia& p) { mostraProgresso(p); };
    const QDateTime agora = Relogio::atual().agora();
    bool ok = false, semDados = false, cancelado = false;
    QString arquivo, erro;  // the file at the destination, or why there is none
    bool temEquipamento = true;
    if (tipo() == TipoArquivo::Backup) {
        QSqlQuery q(modData::vgConexao());
        temEquipamento = q.exec(QStringLiteral("SELECT FIRST 1 1 FROM EQUIP")) && q.next();
        if (!temEquipamento)
            erro = q.lastError().isValid() && !q.lastError().text().trimmed().isEmpty() ? q.lastError().text()
                                                                                      : TextoRes(685);
    }
    if (tipo() == TipoArquivo::Backup && temEquipamento) {
        // The backup, its cabinet and the copy into the destination run on a thread of
        // their own: the window shows where they stand and Cancel reaches them.
        const AcessoServico acesso = AcessoDaConexao(modData::vgConexao());
        const QString banco = modData::CaminhoBanco();
        const QString pastaTrabalho = Caminhos::trabalho();
        const QString nome = NomeBase(TipoArquivo::Backup, agora) + Extensao(TipoArquivo::Backup);
        const QString destino = pasta_.caminho();
        lbStatus_->setText(TextoRes(99));
        Andamento andamento;
        DesfechoCopia d;
        executaAoFundo([&](const std::atomic<bool>& parar) {
            d = BackupEmCabine(acesso, banco, pastaTrabalho, nome, destino, andamento, parar);
        }, andamento, lbProgresso_, pbCopia_);
        ok = d.ok;
        arquivo = QDir(destino).filePath(nome);
        cancelado = !ok && (d.falha == FalhaServico::Cancelado || cancelar_ || Dialogos::encerramentoPedido());
        erro = TextoDesfecho(d, acesso);
    } else if (tipo() == TipoArquivo::Backup) {
        // a database without equipment holds nothing worth a backup: said as a dead archive
        // of every equipment says it
    } else {
        lbProgresso_->setText(TextoRes(625));
        QApplication::processEvents();
        run_ = std::make_unique<Arquivamento>(modData::vgConexao(), escolha(), amb);
        const auto r = run_->CriaArquivo(pasta_.caminho(), agora);
        ok = r == Arquivamento::Resultado::Ok;
        semDados = r == Arquivamento::Resultado::SemDados;
        cancelado = r == Arquivamento::Resultado::Cancelado;
        if (semDados)
            Dialogos::atual().avisa(TextoRes(695), TextoRes(700));
        *semDadosAchados = semDados;
        arquivo = run_->destino();
        erro = run_->erro();
    }
    if (ok) {
        lbDesfecho_->setText(TextoRes(20640));
        lbStatus_->setText(TextoRes(525) + QStringLiteral("1\n\n") + TextoRes(82)
                           + QDir::toNativeSeparators(QFileInfo(arquivo).absoluteFilePath()));
    } else if (semDados) {
        lbDesfecho_->setText(TextoRes(695));
        lbStatus_->clear();
    } else if (cancelado) {
        lbDesfecho_->setText(TextoRes(20642));
        lbStatus_->setText(TextoRes(790));
    } else {
        lbDesfecho_->setText(TextoRes(20641));
        lbStatus_->setText(erro);
    }
    return ok;
}

void frmArqWiz::mostraProgresso(const ProgressoCopia& p)
{
    lbProgresso_->setText(TextoRes(20615).arg(p.tabela).arg(p.tabelas).arg(p.nome).arg(p.linhas).arg(p.total));
    // a bar of rows; the registries after the counted rows take no time worth a bar
    const int escala = p.total > 1000000 ? int(p.total / 1000000 + 1) : 1;
    pbCopia_->setRange(0, int(p.total / escala));
    pbCopia_->setValue(int(std::min(p.linhas, p.total) / escala));
}
