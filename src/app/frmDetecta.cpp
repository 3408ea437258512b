#include "frmDetecta.h"

#include "devicelink/PortasSeriais.h"
#include "devicelink/Transporte.h"
#include "shell/Sistema.h"
#include "shell/Textos.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSerialPort>
#include <QTimer>
#include <QCoreApplication>
#include <QVBoxLayout>

namespace {
constexpr int kTxtPortaDoColetor = 20870;
}  // namespace

int DetectaPortas::executa(int escolhaAtual)
{
    int escolhida = escolhaAtual;
    for (int n : p_.numeros) {
        const QString rotulo = p_.rotulo(n);
        p_.linha(n, rotulo + QLatin1Char(' ') + p_.texto(107));
        p_.fecha();
        p_.aguarda(std::chrono::milliseconds(0));
        if (cancelado_)
            break;
        if (const QString servico = p_.doServico ? p_.doServico(n) : QString(); !servico.isEmpty()) {
            p_.linha(n, rotulo + QStringLiteral(" - ") + p_.texto(kTxtPortaDoColetor).arg(servico));
            p_.aguarda(std::chrono::milliseconds(800));
            continue;
        }
        if (!p_.abre(n)) {
            p_.linha(n, rotulo + p_.texto(3070));
            p_.aguarda(std::chrono::milliseconds(800));
            continue;
        }
        p_.linha(n, rotulo + p_.texto(21563));
        p_.aguarda(std::chrono::milliseconds(2100));
        escolhida = n;
    }
    return escolhida;
}

frmDetecta::frmDetecta(const QList<PortaSistema>& maquina, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), portas_(maquina)
{
    setObjectName(QStringLiteral("frmDetecta"));
    setWindowTitle(TextoRes(3040));
    auto* l = new QVBoxLayout(this);
    lbStatus = new QLabel(TextoRes(3055), this);
    lsPort = new QListWidget(this);
    lsPort->setFont(QFont(QStringLiteral("Courier New"), 10));
    // Only the ports the machine has, each with its device; the row keeps its number.
    for (int n : portas_.existentes()) {
        auto* item = new QListWidgetItem(portas_.rotulo(n) + QStringLiteral(" ?"), lsPort);
        item->setData(Qt::UserRole, n);
    }
    lsPort->setMinimumWidth(lsPort->sizeHintForColumn(0) + 2 * lsPort->frameWidth() + 24);
    botCancelar = new QPushButton(TextoRes(3050), this);
    botOk = new QPushButton(QStringLiteral("OK"), this);
    botOk->setDefault(true);
    botOk->hide();
    l->addWidget(lbStatus);
    l->addWidget(lsPort);
    l->addWidget(botCancelar);
    l->addWidget(botOk);
    // A fixed dialog: the user does not resize it.
    l->setSizeConstraint(QLayout::SetFixedSize);
    connect(botCancelar, &QPushButton::clicked, this, [this] {
        if (busca_)
            busca_->cancela();
    });
    connect(botOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(lsPort, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) {
        const int n = it->data(Qt::UserRole).toInt();
        // The row under test during the search is not a choice.
        if (n != testando_)
            dPorta = n;
    });
}

void frmDetecta::reject()
{
    if (busca_) {
        busca_->cancela();
        return;
    }
    QDialog::reject();
}

int frmDetecta::numeroDe(const QString& identidade) const
{
    return identidade.isEmpty() ? 0 : AchaPorta(portas_.portas(), {0, identidade}).numero;
}

void frmDetecta::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!iniciado_) {
        iniciado_ = true;
        QTimer::singleShot(0, this, &frmDetecta::procura);
    }
}

void frmDetecta::procura()
{
    QSerialPort porta;
    DetectaPortas::Portas p;
    p.numeros = portas_.existentes();
    p.rotulo = [this](int n) { return portas_.rotulo(n); };
    p.abre = [&](int n) {
        const QString nome = portas_.caminho(n);
        if (nome.isEmpty())
            return false;
        porta.setPortName(nome);
        porta.setBaudRate(2400);
        porta.setFlowControl(QSerialPort::NoFlowControl);
        if (!porta.open(QIODevice::ReadWrite))
            return false;
        porta.readAll();
        return true;
    };
    p.doServico = [this](int n) {
        const QString caminho = portas_.caminho(n);
        return ColetorNaPorta(caminho) ? caminho : QString();
    };
    p.fecha = [&] {
        if (porta.isOpen())
            porta.close();
    };
    p.aguarda = [](std::chrono::milliseconds ms) {
        ms.count() > 0 ? EsperaEventos(ms) : QCoreApplication::processEvents();
    };
    p.linha = [this](int n, const QString& t) {
        testando_ = n;
        for (int i = 0; i < lsPort->count(); ++i)
            if (lsPort->item(i)->data(Qt::UserRole).toInt() == n) {
                lsPort->item(i)->setText(t);
                lsPort->setCurrentRow(i);
            }
    };
    p.texto = [](int n) { return TextoRes(n); };
    DetectaPortas busca(p);
    busca_ = &busca;
    dPorta = busca.executa(dPorta);
    testando_ = 0;
    busca_ = nullptr;
    porta.close();
    botCancelar->hide();
    botOk->show();
    if (busca.cancelado())
        accept();
}
