#include "frmImpMDB.h"

#include "Banco.h"
#include "data/edicao/Layouts.h"
#include "Caminhos.h"
#include "Dialogos.h"
#include "EquipamentoDoPrograma.h"
#include "ImportacaoMDB.h"
#include "ModelosEquipamento.h"
#include "Textos.h"
#include "TrataErro.h"

#include "shell/Globais.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace modArquivo;

frmImpMDB::frmImpMDB(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmImpMDB"));
    setWindowTitle(TextoRes(243));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* grade = new QGridLayout;
    auto* lbSerie = new QLabel(TextoRes(1420), this);
    cbEquip_ = new QComboBox(this);
    cbEquip_->setObjectName(QStringLiteral("cbEquip"));
    cbEquip_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    lbLocal_ = new QLabel(TextoRes(1415), this);
    lbLocal_->setObjectName(QStringLiteral("lbLocal"));
    grade->addWidget(lbSerie, 0, 0);
    grade->addWidget(cbEquip_, 0, 1);
    grade->addWidget(lbLocal_, 0, 2, 1, 2);
    lbMDB_ = new QLabel(QStringLiteral("..."), this);
    lbMDB_->setObjectName(QStringLiteral("lbMDB"));
    lbMDB_->setFrameShape(QFrame::Panel);
    lbMDB_->setFrameShadow(QFrame::Sunken);
    botSelMDB_ = new QToolButton(this);
    botSelMDB_->setObjectName(QStringLiteral("botSelMDB"));
    botSelMDB_->setText(QStringLiteral("..."));
    botSelMDB_->setToolTip(TextoRes(21742));
    grade->addWidget(new QLabel(TextoRes(257), this), 1, 0);
    grade->addWidget(lbMDB_, 1, 1, 1, 2);
    grade->addWidget(botSelMDB_, 1, 3);

    auto* frmStatus = new QGroupBox(TextoRes(247), this);
    auto* st = new QVBoxLayout(frmStatus);
    progresso_ = new QProgressBar(frmStatus);
    progresso_->setObjectName(QStringLiteral("ProgressBar1"));
    progresso_->setRange(0, 100);
    progresso_->setValue(0);
    lbStatus_ = new QLabel(TextoRes(9731), frmStatus);
    lbStatus_->setObjectName(QStringLiteral("lbStatus"));
    lbStatus_->setAlignment(Qt::AlignCenter);
    st->addWidget(progresso_);
    st->addWidget(lbStatus_);

    botImportar_ = new QPushButton(TextoRes(248), this);
    botImportar_->setObjectName(QStringLiteral("botImportar"));
    botImportar_->setAutoDefault(false);
    botCancelar_ = new QPushButton(TextoRes(41), this);
    botCancelar_->setObjectName(QStringLiteral("botCancelar"));
    botCancelar_->setAutoDefault(false);
    botCancelar_->setVisible(false);
    botFechar_ = new QPushButton(TextoRes(1380), this);
    botFechar_->setObjectName(QStringLiteral("botFechar"));
    botFechar_->setAutoDefault(false);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(botImportar_);
    botoes->addWidget(botCancelar_);
    botoes->addWidget(botFechar_);

    auto* v = new QVBoxLayout(this);
    v->addLayout(grade);
    v->addWidget(frmStatus);
    v->addLayout(botoes);

    connect(cbEquip_, &QComboBox::activated, this, &frmImpMDB::escolheEquipamento);
    connect(botSelMDB_, &QToolButton::clicked, this, &frmImpMDB::selecionaArquivo);
    connect(botImportar_, &QPushButton::clicked, this, &frmImpMDB::importa);
    connect(botCancelar_, &QPushButton::clicked, this, [this] { cancelar_ = true; });
    connect(botFechar_, &QPushButton::clicked, this, &frmImpMDB::reject);
}

frmImpMDB::~frmImpMDB() = default;

void frmImpMDB::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!primeiraVez_)
        return;
    primeiraVez_ = false;
    carregaEquipamentos();
    if (cbEquip_->count() == 0) {
        Dialogos::atual().avisa(TextoRes(20607), TextoRes(44));
        QTimer::singleShot(0, this, [this] { done(QDialog::Rejected); });
    }
}

void frmImpMDB::carregaEquipamentos()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    cbEquip_->clear();
    EquipamentoEscolhido programa = EquipamentoDoPrograma();
    programa.codigo = 0;
    DefineEquipamentoDoPrograma(programa);
    // only equipment whose model keeps registers
    for (const modArquivo::EquipImportavel& e : modArquivo::EquipamentosImportaveis(modData::vgConexao()))
        cbEquip_->addItem(e.serie.leftJustified(9, QLatin1Char(' '), true) + QStringLiteral(" - ")
                              + e.ref.rightJustified(9, QLatin1Char(' '), true),
                          e.codigo);
    cbEquip_->setCurrentIndex(-1);
    // as wide as its longest equipment: the list is filled once the window is on screen
    ListaCabeOsItens(cbEquip_);
    QApplication::restoreOverrideCursor();
}

void frmImpMDB::escolheEquipamento(int indice)
{
    if (indice < 0)
        return;
    QSqlQuery q(modData::vgConexao());
    q.prepare(QStringLiteral("SELECT REF,SERIE,LOCALIZACAO FROM EQUIP WHERE CODIGO=?"));
    q.addBindValue(cbEquip_->itemData(indice));
    if (!q.exec()) {
        DefineErro(1, q.lastError().text(), QString());
        TrataErro(QStringLiteral("frmImpMDB, cbEquip_Click"));
        return;
    }
    // the equipment, and its model in the catalogue, may have gone since the list was read
    if (!q.next() || !Modelos::Exato(q.value(0).toString()).linha()) {
        Dialogos::atual().erro(TextoRes(20608), TextoRes(44));
        done(QDialog::Rejected);
        return;
    }
    DefineEquipamentoDoPrograma(
        {q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), cbEquip_->itemData(indice).toInt()});
    lbLocal_->setText(q.value(2).toString());
}

void frmImpMDB::defineArquivo(const QString& caminho)
{
    arquivo_ = caminho;
    if (!arquivo_.toUpper().endsWith(QLatin1String(".MDB")))
        arquivo_ += QStringLiteral(".MDB");
    lbMDB_->setText(QFileInfo(arquivo_).fileName());
}

void frmImpMDB::selecionaArquivo()
{
    const QString f = QFileDialog::getOpenFileName(this, TextoRes(362), Caminhos::dados(),
                                                   TextoRes(363).section(QLatin1Char('|'), 0, 0));
    if (!f.isEmpty())
        defineArquivo(f);
}

void frmImpMDB::habilita(bool sim)
{
    botImportar_->setEnabled(sim);
    botFechar_->setEnabled(sim);
    cbEquip_->setEnabled(sim);
    botSelMDB_->setEnabled(sim);
    botCancelar_->setVisible(!sim);
}

void frmImpMDB::reject()
{
    // Escape while an import runs asks it to stop; the window closes only when idle.
    if (importando_) {
        cancelar_ = true;
        return;
    }
    QDialog::reject();
}

void frmImpMDB::importa()
{
    if (importando_)
        return;
    cancelar_ = false;
    if (cbEquip_->currentIndex() < 0) {
        Dialogos::atual().avisa(TextoRes(258), TextoRes(44));
        return;
    }
    if (const int t = ImportacaoMDB::VerificaArquivo(arquivo_)) {
        Dialogos::atual().avisa(TextoRes(t), TextoRes(44));
        return;
    }
    if (ImportacaoMDB::ArquivoPrincipal(arquivo_).isEmpty()) {
        Dialogos::atual().erro(TextoRes(266) + QFileInfo(arquivo_).absoluteDir().filePath(QStringLiteral("KESTROM.MDB"))
                                   + TextoRes(272),
                               TextoRes(44));
        return;
    }
    AmbienteImportacao amb;
    amb.cancelado = [this] { return cancelar_; };
    amb.progresso = [this](const QString& status, int p) {
        lbStatus_->setText(status);
        progresso_->setValue(p);
        QCoreApplication::processEvents();
    };
    bool relatado = false;  // a refused row already went through the error report
    amb.falha = [&relatado](const QString& erro) {
        DefineErro(1, erro, QString());
        const int resposta = TrataErro(QStringLiteral("frmImpMDB, botImportar_Click"));
        relatado = resposta == Dialogos::Abortar;
        return resposta;
    };
    importando_ = true;
    progresso_->setValue(0);
    habilita(false);
    ImportacaoMDB imp(modData::vgConexao(), amb);
    const ImportacaoMDB::Resultado r = imp.importa(cbEquip_->itemData(cbEquip_->currentIndex()).toInt(), arquivo_);
    switch (r) {
    case ImportacaoMDB::Resultado::Terminada:
        progresso_->setValue(100);
        lbStatus_->setText(TextoRes(356));
        break;
    case ImportacaoMDB::Resultado::Cancelada: lbStatus_->setText(TextoRes(355)); break;
    case ImportacaoMDB::Resultado::Recusada:
    case ImportacaoMDB::Resultado::Falha:
        if (!relatado)
            Dialogos::atual().erro(imp.erro(), TextoRes(44));
        break;
    }
    importando_ = false;
    cancelar_ = false;
    habilita(true);
}
