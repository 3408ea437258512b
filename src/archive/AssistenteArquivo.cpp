#include "AssistenteArquivo.h"

#include "Cabine.h"
#include "Cadeias.h"
#include "Dialogos.h"
#include "Textos.h"
#include "Transacoes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QEventLoop>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

using namespace modArquivo;

AssistenteArquivo::AssistenteArquivo(const QString& nome, int titulo, int abandono, QWidget* parent)
    : QWizard(parent), titulo_(titulo), abandono_(abandono)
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

void AssistenteArquivo::criaOpcoesTipo(QWizardPage* p, int moldura)
{
    opTipo_ = new QButtonGroup(p);
    auto* quadro = new QGroupBox(TextoRes(moldura));
    quadro->setObjectName(QStringLiteral("Frame1"));
    auto* l = new QVBoxLayout(quadro);
    const QList<QPair<int, QString>> tipos{{0, QStringLiteral("&Backup")}, {1, TextoRes(5795)}, {2, TextoRes(230)}};
    for (const auto& t : tipos) {
        auto* r = new QRadioButton(t.second);
        r->setObjectName(QStringLiteral("opTipo%1").arg(t.first));
        opTipo_->addButton(r, t.first);
        l->addWidget(r);
    }
    p->layout()->addWidget(quadro);
    opTipo_->button(0)->setChecked(true);
}

QString AssistenteArquivo::NomeTipo(TipoArquivo t)
{
    return TextoRes(t == TipoArquivo::Backup ? 5905 : t == TipoArquivo::Transporte ? 495 : 485);
}

QString AssistenteArquivo::TamanhoArquivo(qint64 bytes)
{
    if (bytes < 1200)
        return QString::number(bytes) + QStringLiteral(" bytes");
    return QString::number(double(bytes) / 1024.0, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')) + QStringLiteral(" Kbytes");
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

AssistenteArquivo::BotoesParados::BotoesParados(QWizard& w)
{
    for (QWizard::WizardButton b : {QWizard::BackButton, QWizard::NextButton, QWizard::CommitButton, QWizard::FinishButton})
        if (QAbstractButton* botao = w.button(b)) {
            botoes_.append({botao, botao->isEnabled()});
            botao->setEnabled(false);
        }
}

AssistenteArquivo::BotoesParados::~BotoesParados()
{
    for (const auto& [botao, ligado] : botoes_)
        botao->setEnabled(ligado);
}

void AssistenteArquivo::executaAoFundo(const std::function<void(const std::atomic<bool>& parar)>& trabalho,
                                       const Andamento& andamento, QLabel* rotulo, QProgressBar* barra, bool podeParar)
{
    const BotoesParados parados(*this);
    std::atomic<bool> parar{false};
    auto mostra = [&] {
        if (podeParar && (cancelar_ || Dialogos::encerramentoPedido()))
            parar = true;
        const Andamento::Quadro q = andamento.quadro();
        if (rotulo)
            rotulo->setText(Andamento::Texto(q));
        if (barra) {
            // A bar of the step's share when its total is known. A step of unknown length
            // shows its growing figure and the engine's lines alone: the style's moving
            // busy bar is painted many times a second, each time by the toolkit's pool
            // threads while the window's thread waits for them, which on a loaded machine
            // held the window a tenth of a second and more.
            if (q.total > 0) {
                barra->setRange(0, 1000);
                barra->setValue(int(std::min<qint64>(1000, q.feito * 1000 / q.total)));
                barra->show();
            } else {
                barra->hide();
            }
        }
    };
    QEventLoop laco;
    std::unique_ptr<QThread> fio(QThread::create([&trabalho, &parar] { trabalho(parar); }));
    connect(fio.get(), &QThread::finished, &laco, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer relogio;
    relogio.setInterval(100);
    connect(&relogio, &QTimer::timeout, &laco, mostra);
    mostra();
    fio->start();
    relogio.start();
    laco.exec();
    fio->wait();
    relogio.stop();
    mostra();
}

void AssistenteArquivo::executaComEventos(const std::function<void()>& passo)
{
    const BotoesParados parados(*this);
    const modData::AnexoComEventos comEventos;
    passo();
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
    // on the first page nothing was chosen yet: Cancel closes at once
    if (currentId() != startId()) {
        if (Dialogos::atual().perguntaSimNao(TextoRes(abandono_), TextoRes(330), Dialogos::Sim, Dialogos::Sim) != Dialogos::Sim)
            return;
        // abandoned: the closing keeps nothing of what was chosen
        cancelar_ = true;
    }
    QWizard::reject();
}
