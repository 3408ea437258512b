#include "frmAbout.h"

#include "Atualizacao.h"
#include "ucDownload.h"

#include "shell/Configuracao.h"
#include "platform/Caminhos.h"
#include "platform/Dialogos.h"
#include "platform/Relogio.h"
#include "shell/Sistema.h"
#include "shell/Textos.h"

#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>

ResultadoAtualizacao VerificaAtualizacaoPadrao::executa(ucDownload& baixador, bool interativa,
                                                        const std::function<void(const QString&)>& status)
{
    VerificaAtualizacao::Ambiente amb;
    // The update server is a setting; without one no check runs.
    amb.servidor = LeConfig(QStringLiteral("Geral"), QStringLiteral("ServidorAtualizacao"));
    amb.versaoAtual = QCoreApplication::applicationVersion();
    const QString pasta = QDir(Caminhos::dados()).filePath(QStringLiteral("atualizacao"));
    QDir().mkpath(pasta);
    QFile::setPermissions(pasta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    amb.pastaDestino = pasta;
    baixador.definePasta(Caminhos::trabalho());
    amb.pausa = [](std::chrono::milliseconds ms) { Aguarda(ms); };
    amb.relogioMs = [] { return Relogio::atual().monotonicoMs(); };
    amb.pergunta = [](const QString& t) {
        return Dialogos::atual().pergunta(t, Dialogos::SimNao, Dialogos::Pergunta, QStringLiteral("Kestrom"))
            == Dialogos::Sim;
    };
    amb.mensagem = [](const QString& t, int icone, const QString& titulo) {
        Dialogos::atual().pergunta(t, Dialogos::SoOk, static_cast<Dialogos::Icone>(icone), titulo);
    };
    amb.status = status;
    return VerificaAtualizacao(baixador, amb).executa(interativa);
}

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
    connect(botVerUpdate, &QPushButton::clicked, this, [this] {
        botVerUpdate->setEnabled(false);
        lblStatus->setText(TextoRes(21561));
        QCoreApplication::processEvents();
        const auto r = VerificaAtualizacaoPadrao::executa(*ucDownload1, true,
                                                          [this](const QString& s) { lblStatus->setText(s); });
        lblStatus->clear();
        if (r.situacao == ResultadoAtualizacao::SemResposta || r.situacao == ResultadoAtualizacao::SemServidor)
            botVerUpdate->setEnabled(true);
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
