#include "frmAbout.h"

#include "Atualizacao.h"
#include "ucDownload.h"

#include "platform/Dialogos.h"
#include "shell/Textos.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>

frmAbout::frmAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(TextoRes(69));
    auto* g = new QGridLayout(this);
    lblTitle = new QLabel(this);
    lblTitle->setFont(QFont(QStringLiteral("Arial"), 10));
    lblVersion = new QLabel(this);
    QFont negrito(QStringLiteral("Arial"), 9);
    negrito.setBold(true);
    lblVersion->setFont(negrito);
    lblDescription = new QLabel(this);
    lblStatus = new QLabel(this);
    lblDisclaimer = new QLabel(TextoRes(80), this);
    lblDisclaimer->setWordWrap(true);
    botVerUpdate = new QPushButton(TextoRes(21560), this);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setDefault(true);
    cmdSysInfo = new QPushButton(TextoRes(70), this);
    ucDownload1 = new ucDownload(this);
    g->addWidget(lblTitle, 0, 0, 1, 2);
    g->addWidget(lblVersion, 1, 0, 1, 2);
    g->addWidget(lblDescription, 2, 0, 1, 2);
    g->addWidget(lblStatus, 3, 0, 1, 2);
    g->addWidget(lblDisclaimer, 4, 0, 1, 2);
    g->addWidget(botVerUpdate, 5, 0);
    g->addWidget(cmdOK, 5, 1);
    g->addWidget(cmdSysInfo, 6, 1);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdSysInfo, &QPushButton::clicked, this, [this] { StartSysInfo(this); });
    // The check goes on while the box stays open (closing the box ends it). When the
    // server could not be read from, the button can be pressed again.
    connect(botVerUpdate, &QPushButton::clicked, this, [this] {
        botVerUpdate->setEnabled(false);
        lblStatus->setText(TextoRes(21561));
        if (verificacao_)
            verificacao_->deleteLater();
        VerificaAtualizacao::Ambiente amb = AmbienteAtualizacao();
        amb.status = [this](const QString& s) { lblStatus->setText(s); };
        auto* v = new VerificaAtualizacao(*ucDownload1, std::move(amb), this);
        verificacao_ = v;
        connect(v, &VerificaAtualizacao::terminou, this, [this, v] {
            lblStatus->clear();
            if (v->resultado().servidorNaoLido())
                botVerUpdate->setEnabled(true);
        });
        v->inicia(true);
    });
}

void frmAbout::StartSysInfo(QWidget* dono)
{
    // Linux has no system-information program of its own; the facts it would show
    // that matter here are given in a message.
    Q_UNUSED(dono);
    const QString info = QSysInfo::prettyProductName() + QLatin1Char('\n') + QSysInfo::kernelType() + QLatin1Char(' ')
        + QSysInfo::kernelVersion() + QLatin1Char('\n') + QSysInfo::currentCpuArchitecture();
    if (info.trimmed().isEmpty())
        Dialogos::atual().pergunta(TextoRes(488), Dialogos::SoOk);
    else
        Dialogos::atual().informa(info);
}
