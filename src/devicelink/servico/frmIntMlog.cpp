/*
 * Lets the user pick a log and interprets it on the window's own thread, showing percentage and
 * outcome. The path set by defineArquivo goes to InterpretaArquivo, whose progress callback pumps
 * the event queue so the window repaints and Cancel can be clicked. Cancel only raises
 * m_bCancelar, which the callback turns into a false return. During a run, habilita swaps the
 * usable buttons and m_rodando keeps Esc from closing the window.
 */
#include "frmIntMlog.h"

#include "Dialogos.h"
#include "InterpretaMlog.h"
#include "Textos.h"
#include "TextosServico.h"
#include "data/edicao/Layouts.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kTxtStatusLeitura = 247, kTxtCancelar = 41;
constexpr int kTxtArquivo = 22600, kTxtProcessar = 22601, kTxtTituloAbrir = 22602, kTxtFiltro = 22603,
              kTxtSelecione = 22604, kTxtProcessando = 22605, kTxtCancelado = 22606, kTxtTerminado = 22607,
              kTxtCriado = 22608;
}

frmIntMlog::frmIntMlog(std::shared_ptr<ContextoLink> link, QWidget* principal) : QDialog(principal), link_(std::move(link))
{
    setObjectName(QStringLiteral("frmIntMlog"));
    setWindowTitle(TextoRes(21740));
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto* v = new QVBoxLayout(this);
    auto* l1 = new QHBoxLayout;
    l1->addWidget(new QLabel(TextoRes(kTxtArquivo)));
    m_lbArqMlog = new QLabel;
    l1->addWidget(m_lbArqMlog, 1);
    m_botSqlMlog = new QPushButton(QStringLiteral("..."));
    m_botSqlMlog->setObjectName(QStringLiteral("botSqlMlog"));
    m_botSqlMlog->setToolTip(TextoRes(21741));
    l1->addWidget(m_botSqlMlog);
    v->addLayout(l1);
    auto* frm = new QGroupBox(TextoRes(kTxtStatusLeitura));
    auto* vf = new QVBoxLayout(frm);
    m_lbStatus = new QLabel(TextoRes(kTxtAguardando));
    m_pb = new QProgressBar;
    m_pb->setRange(0, 100);
    m_botCancelar = new QPushButton(TextoRes(kTxtCancelar));
    m_botCancelar->setVisible(false);
    vf->addWidget(m_lbStatus);
    vf->addWidget(m_pb);
    vf->addWidget(m_botCancelar);
    v->addWidget(frm);
    auto* lb = new QHBoxLayout;
    m_botProcessar = new QPushButton(TextoRes(kTxtProcessar));
    m_botProcessar->setObjectName(QStringLiteral("botProcessar"));
    m_botFechar = new QPushButton(TextoRes(kTxtFechar));
    lb->addWidget(m_botProcessar);
    lb->addWidget(m_botFechar);
    v->addLayout(lb);

    // the caption whole in its title bar
    resize(sizeHint().expandedTo(QSize(LarguraDoTitulo(this), 0)));
    connect(m_botSqlMlog, &QPushButton::clicked, this, &frmIntMlog::botSqlMlog_Click);
    connect(m_botProcessar, &QPushButton::clicked, this, &frmIntMlog::botProcessar_Click);
    // Raises the flag only; the run ends through the callback's next return, so botProcessar_Click
    // finishes normally and restores the buttons.
    connect(m_botCancelar, &QPushButton::clicked, this, [this] { m_bCancelar = true; });
    connect(m_botFechar, &QPushButton::clicked, this, &QDialog::accept);
}

void frmIntMlog::reject()
{
    // Esc arrives here, also from the events pumped during a run. Closing then would take the
    // window away while botProcessar_Click is still on the stack using its members.
    if (!m_rodando && m_botFechar->isEnabled())
        QDialog::reject();
}

void frmIntMlog::defineArquivo(const QString& caminho)
{
    m_arquivo = caminho;
    m_lbArqMlog->setText(QFileInfo(caminho).fileName());
    // the chosen log's name whole
    CabeOConteudo(this);
}

void frmIntMlog::botSqlMlog_Click()
{
    // The logs are where the link writes them; while their folder is missing (the log is
    // off until the user creates it) the dialog opens in the folder that would hold it.
    QString pasta = PastaDosLogs(*link_);
    // Steps up one level only when the folder is missing: "dados/logs" without a "logs" folder
    // opens in "dados".
    if (!pasta.isEmpty() && !QFileInfo(pasta).isDir())
        pasta = QFileInfo(pasta).absolutePath();
    QString nome = QFileDialog::getOpenFileName(this, TextoRes(kTxtTituloAbrir), pasta,
                                                TextoRes(kTxtFiltro) + QStringLiteral(" (*.TXT *.txt)"));
    if (nome.isEmpty())
        return;
    // Any other ending gets the extension appended, not replaced: "mlog" becomes "mlog.TXT" and
    // "mlog.dat" becomes "mlog.dat.TXT", while "mlog.txt" stays as it is.
    if (nome.right(4).compare(QLatin1String(".TXT"), Qt::CaseInsensitive) != 0)
        nome += QStringLiteral(".TXT");
    defineArquivo(nome);
}

// True is the idle state. Cancel is shown exactly when the other three buttons are disabled, so a
// second run cannot be started from inside the first one's event processing.
void frmIntMlog::habilita(bool b)
{
    m_botProcessar->setEnabled(b);
    m_botFechar->setEnabled(b);
    m_botSqlMlog->setEnabled(b);
    m_botCancelar->setVisible(!b);
}

void frmIntMlog::botProcessar_Click()
{
    m_bCancelar = false;
    // Counts as nothing chosen: with no path the name has size 0, and even a bare ".TXT" has 4
    // characters and passes.
    if (QFileInfo(m_arquivo).fileName().size() <= 3) {
        Dialogos::atual().pergunta(TextoRes(kTxtSelecione), Dialogos::SoOk, Dialogos::Exclamacao,
                                   TextoRes(kTxtAtencao));
        return;
    }
    // Set before the callback can pump events, since from then on reject() may be called in the
    // middle of the run.
    m_rodando = true;
    habilita(false);
    m_pb->setValue(0);
    m_lbStatus->setText(TextoRes(kTxtProcessando));
    // The callback's result decides whether to go on: true continues, false asks the
    // interpretation to stop.
    const ResultadoInterpretacao r = InterpretaArquivo(m_arquivo, [this](int pct) {
        m_lbStatus->setText(TextoRes(kTxtProcessando));
        m_pb->setValue(pct);
        // Without this the label and bar would not repaint and a click on Cancel would wait until
        // the run was over.
        QCoreApplication::processEvents();
        return !m_bCancelar;
    });
    // The window is usable again before the result is shown, so the message boxes below appear
    // over an idle dialog.
    m_rodando = false;
    habilita(true);
    m_bCancelar = false;
    switch (r.estado) {
    case ResultadoInterpretacao::Cancelado:
        m_lbStatus->setText(TextoRes(kTxtCancelado));
        break;
    case ResultadoInterpretacao::Terminado:
        // Fills the bar whatever percentage was reported last; a cancelled or failed run leaves it
        // where it stopped until the next run sets it to 0.
        m_pb->setValue(100);
        m_lbStatus->setText(TextoRes(kTxtTerminado));
        Dialogos::atual().pergunta(TextoRes(kTxtCriado).arg(r.saida), Dialogos::SoOk, Dialogos::Informacao,
                                   QStringLiteral("Ok"));
        break;
    case ResultadoInterpretacao::Erro:
        m_lbStatus->setText(TextoRes(kTxtAguardando));
        Dialogos::atual().pergunta(r.erro, Dialogos::SoOk, Dialogos::Critico, TextoRes(kTxtAtencao));
        break;
    }
}
