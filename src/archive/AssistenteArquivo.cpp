#include "AssistenteArquivo.h"

#include "Cabine.h"
#include "Cadeias.h"
#include "Dialogos.h"
#include "Textos.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace modArquivo;

AssistenteArquivo::AssistenteArquivo(const QString& nome, int titulo, QWidget* parent) : QWizard(parent), titulo_(titulo)
{
    setObjectName(nome);
    setWindowTitle(TextoRes(titulo));
    setOption(QWizard::NoBackButtonOnStartPage);
    ApagaSobrasArquivo();
}

AssistenteArquivo::~AssistenteArquivo() = default;

TipoArquivo AssistenteArquivo::tipo() const
{
    return TipoArquivo(opTipo_->checkedId());
}

void AssistenteArquivo::criaOpcoesTipo(QWizardPage* p)
{
    opTipo_ = new QButtonGroup(p);
    const QList<QPair<int, QString>> tipos{{0, QStringLiteral("&Backup")}, {1, TextoRes(5795)}, {2, TextoRes(230)}};
    for (const auto& t : tipos) {
        auto* r = new QRadioButton(t.second);
        r->setObjectName(QStringLiteral("opTipo%1").arg(t.first));
        opTipo_->addButton(r, t.first);
        p->layout()->addWidget(r);
    }
    opTipo_->button(0)->setChecked(true);
}

QString AssistenteArquivo::NomeTipo(TipoArquivo t)
{
    return TextoRes(t == TipoArquivo::Backup ? 5905 : t == TipoArquivo::Transporte ? 495 : 485);
}

void AssistenteArquivo::initializePage(int id)
{
    // the first page of both wizards is the choice of the kind
    if (id > 0)
        setWindowTitle(TextoRes(titulo_) + QStringLiteral(" (") + NomeTipo(tipo()) + QLatin1Char(')'));
}

void LinhaCaminho::cria(QWizardPage* p, const QString& nome, int largura)
{
    auto* linha = new QHBoxLayout;
    caixa = new QLineEdit;
    caixa->setObjectName(nome);
    procura = new QPushButton(QStringLiteral("..."));
    linha->addWidget(caixa);
    linha->addWidget(procura);
    static_cast<QVBoxLayout*>(p->layout())->addLayout(linha);
    largura_ = largura;
}

void LinhaCaminho::mostra(const QString& caminho)
{
    caminho_ = caminho;
    mostrado_ = AbreviaCaminho(caminho, largura_);
    caixa->setText(mostrado_);
}

QString LinhaCaminho::caminho() const
{
    return !mostrado_.isEmpty() && caixa->text() == mostrado_ ? caminho_ : caixa->text();
}

bool AssistenteArquivo::paraPedido()
{
    QApplication::processEvents();
    return cancelar_ || Dialogos::encerramentoPedido();
}

void AssistenteArquivo::reject()
{
    if (ocupado_) {
        // an ending program answers Yes: the run stops at its next check, what it had
        // not committed undone
        if (Dialogos::atual().perguntaSimNao(TextoRes(475), TextoRes(330), Dialogos::Sim, Dialogos::Sim) == Dialogos::Sim)
            cancelar_ = true;
        return;
    }
    QWizard::reject();
}
