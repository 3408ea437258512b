#include "frmGauge.h"

#include "ListagemGrade.h"
#include "Textos.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

frmGauge::frmGauge(QWidget* dono) : QDialog(dono, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmGauge"));
    auto* pan1 = new QHBoxLayout(this);
    panGauge = new QProgressBar(this);
    panGauge->setRange(0, 100);
    panGauge->setValue(0);
    panGauge->hide();
    BotCancela = new QPushButton(TextoRes(60), this);
    BotCancela->hide();
    labTot = new QLabel(TextoRes(21616), this);
    labTot->hide();
    lstTot = new QListWidget(this);
    lstTot->setSelectionMode(QAbstractItemView::MultiSelection);
    lstTot->hide();
    pan1->addWidget(panGauge, 1);
    pan1->addWidget(BotCancela);
    setFixedSize(293, 49);  // 4395 x 735 twips
    connect(BotCancela, &QPushButton::clicked, this, [this] { vgQuerCancelar = true; });
}

frmGauge::~frmGauge()
{
    QApplication::restoreOverrideCursor();
}

void frmGauge::situacao(int s)
{
    if (aoMudarSituacao)
        aoMudarSituacao(s);
}

void frmGauge::MostraGauge(int vgParaQue)
{
    situacao(5);
    if (vgParaQue != 0) {
        lstTot->clear();
        ultima_ = std::make_shared<ResultadoListagem>();
        if (vgFrmOrigem)
            *ultima_ = ImprimeListagem(*vgFrmOrigem, vgTituloOrigem, this);
        situacao(1);
        return;
    }
    panGauge->setValue(0);
    panGauge->show();
    BotCancela->show();
    labTot->hide();
    lstTot->hide();
    setWindowTitle(TextoRes(21615) + vgTituloOrigem);
    setModal(false);
    show();
    raise();
}

void frmGauge::defineProgresso(int percentual)
{
    panGauge->setValue(std::clamp(percentual, 0, 100));
    QApplication::processEvents();
}

int frmGauge::progresso() const { return panGauge->value(); }

void frmGauge::closeEvent(QCloseEvent* e)
{
    situacao(1);
    QDialog::closeEvent(e);
}
