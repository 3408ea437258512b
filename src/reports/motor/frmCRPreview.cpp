/*
 * Shows a report on screen and lets the user page through it, zoom, print it or save it as PDF.
 * DisparaRelatorio reads the data of pReport into doc_, and the other actions do nothing until
 * that has succeeded. Moving and zooming change pagina_ or zoom_ and end in atualiza, which copies
 * the page into the viewer and brings the controls into line. Pages are laid out on demand, so the
 * total shown stays provisional until the end of the report is reached.
 */
#include "frmCRPreview.h"
#include "platform/Caminhos.h"

#include "Banco.h"
#include "Dialogos.h"
#include "Textos.h"
#include "desktop/Captura.h"
#include "data/edicao/CicloVida.h"
#include "data/edicao/JanelaPrincipal.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPrinter>
#include <QScrollArea>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

namespace motor {

// Paints the current page of the preview at the zoom.
class VisorPagina : public QWidget {
public:
    explicit VisorPagina(QWidget* pai) : QWidget(pai) {}
    Pagina pagina;
    int zoom = 100;

    // Pixels per millimetre. At 100 % on a 96 dpi screen this is 96 / 25.4, about 3.78, so a page
    // 210 mm wide takes 794 pixels after rounding up.
    double escala() const { return zoom / 100.0 * logicalDpiX() / 25.4; }
    // Has to be called after pagina or zoom changes, because the scroll area takes its range from
    // the widget's fixed size. Without a valid page it takes the size of an upright A4 sheet.
    void ajusta()
    {
        const QSizeF t = pagina.tamanho.isValid() ? pagina.tamanho : QSizeF(210, 297);
        setFixedSize(qCeil(t.width() * escala()), qCeil(t.height() * escala()));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        DesenhaPagina(p, pagina, escala());
    }
};

}  // namespace motor

frmCRPreview::frmCRPreview(QWidget* principal) : QWidget(principal)
{
    vgCaracteristica = 7;
    vgTipo = TipoJanela::Principal;
    setObjectName(QStringLiteral("frmCRPreview"));
    setWindowTitle(TextoRes(105));
    // The window deletes itself when closed, so it must be created with new, and a pointer kept
    // elsewhere is invalid after that.
    setAttribute(Qt::WA_DeleteOnClose);
    montaTela();
}

frmCRPreview::~frmCRPreview() = default;

void frmCRPreview::montaTela()
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto* barra = new QHBoxLayout;
    // Builds a tool button and adds it to the bar, so the order of the calls is the order on
    // screen. The actions capture this, and the connection ends with the window.
    auto botao = [&](const QString& nome, const QString& texto, auto acao) {
        auto* b = new QToolButton(this);
        b->setObjectName(nome);
        b->setText(texto);
        connect(b, &QToolButton::clicked, this, acao);
        barra->addWidget(b);
        return b;
    };
    botao(QStringLiteral("botPrimeira"), QStringLiteral("|<"), [this] { irParaPagina(0); });
    botao(QStringLiteral("botAnterior"), QStringLiteral("<"), [this] { irParaPagina(pagina_ - 1); });
    numPagina_ = new QSpinBox(this);
    numPagina_->setObjectName(QStringLiteral("numPagina"));
    numPagina_->setRange(1, 1);
    barra->addWidget(numPagina_);
    totalPaginas_ = new QLabel(this);
    totalPaginas_->setObjectName(QStringLiteral("lblTotalPaginas"));
    barra->addWidget(totalPaginas_);
    botao(QStringLiteral("botProxima"), QStringLiteral(">"), [this] { irParaPagina(pagina_ + 1); });
    // The last page is known only once the whole report is laid out, so this button can take much
    // longer than the others.
    botao(QStringLiteral("botUltima"), QStringLiteral(">|"), [this] {
        if (doc_)
            irParaPagina(doc_->totalPaginas() - 1);
    });
    comboZoom_ = new QComboBox(this);
    comboZoom_->setObjectName(QStringLiteral("comboZoom"));
    // The percentage travels as item data, so the zoom handler does not have to read it back from
    // the label.
    for (int z : {50, 75, 100, 125, 150, 200})
        comboZoom_->addItem(QStringLiteral("%1 %").arg(z), z);
    comboZoom_->setCurrentIndex(2);
    barra->addWidget(comboZoom_);
    botao(QStringLiteral("botImprimir"), TextoRes(20420), [this] { imprime(); });
    botao(QStringLiteral("botPdf"), TextoRes(20421), [this] { salvaPdfPerguntando(); });
    barra->addStretch();
    v->addLayout(barra);
    rolagem_ = new QScrollArea(this);
    rolagem_->setAlignment(Qt::AlignHCenter);
    rolagem_->setBackgroundRole(QPalette::Dark);
    visor_ = new motor::VisorPagina(rolagem_);
    rolagem_->setWidget(visor_);
    v->addWidget(rolagem_);
    // Reacts only when the number differs from the page on screen, which avoids drawing the same
    // page again.
    connect(numPagina_, &QSpinBox::valueChanged, this, [this](int n) {
        if (n - 1 != pagina_)
            irParaPagina(n - 1);
    });
    // Connected after the initial selection above, so building the window does not trigger a zoom.
    connect(comboZoom_, &QComboBox::currentIndexChanged, this,
            [this](int i) { defineZoom(comboZoom_->itemData(i).toInt()); });
}

bool frmCRPreview::DisparaRelatorio() { return DisparaRelatorio(modData::vgConexao()); }

// Needs pReport to be set beforehand. It gives false after showing a message when the reading
// fails or finds no records, and silently when there is no report.
bool frmCRPreview::DisparaRelatorio(const QSqlDatabase& db)
{
    if (!pReport)
        return false;
    if (pNomeRel.isEmpty())
        pNomeRel = pReport->codigo();
    const QString titulo = pReport->titulo();
    motor::ErroDados erro;
    doc_ = pReport->leDados(db, &erro);
    if (!doc_) {
        Dialogos::atual().pergunta(TextoRes(198) + u'\n' + erro.numero + QStringLiteral(" - ") + erro.descricao +
                                       u'\n' + QStringLiteral("(frmCRPreview) ") + erro.conjunto,
                                   Dialogos::SoOk, Dialogos::Critico);
        // The statement is shown in a second message, and only for failures that carry one; a
        // missing column in handed-over rows, for instance, has none.
        if (!erro.sql.isEmpty())
            Dialogos::atual().pergunta(TextoRes(203) + u'\n' + erro.sql, Dialogos::SoOk, Dialogos::Critico);
        return false;
    }
    // A report without records is not shown. The document is dropped, so the buttons behave as if
    // nothing had been read.
    if (doc_->registrosLidos() == 0) {
        Dialogos::atual().pergunta(TextoRes(5565) + QStringLiteral("\n\n") + vgTextoFaixa, Dialogos::SoOk,
                                   Dialogos::Exclamacao, titulo);
        doc_.reset();
        return false;
    }
    if (!titulo.isEmpty())
        setWindowTitle(TextoRes(105) + QStringLiteral(" - ") + titulo);
    CnfPrint();
    // Set directly as well as through the list, because the list sends no signal when 100 % is
    // already selected.
    zoom_ = 100;
    comboZoom_->setCurrentIndex(2);
    irParaPagina(0);
    return true;
}

// Paginates again only if the direction differs from the layout's or no page exists yet, since
// doing so throws away the pages already laid out.
void frmCRPreview::CnfPrint()
{
    if (!doc_)
        return;
    // the page turned as the report's own layout says, whatever the printer set-up did
    const motor::Orientacao o = doc_->orientacaoDoLayout();
    if (o != doc_->orientacao() || doc_->paginasProntas() == 0)
        doc_->defineOrientacao(o);
    // Stays on the current page where it can. If page index 9 was showing and the turned report
    // has 7 pages, preparaAte(10) gives 7 and the view moves to index 6.
    irParaPagina(qMin(pagina_, qMax(0, doc_->preparaAte(pagina_ + 1) - 1)));
}

void frmCRPreview::irParaPagina(int i)
{
    if (!doc_)
        return;
    // Asks for one page beyond the wanted one, so the controls can show whether another follows.
    const int prontas = doc_->preparaAte(i + 2);
    // Out-of-range requests are brought to the nearest page: -1 gives 0, and 5 in a report of 4
    // pages gives 3. The buttons can therefore pass pagina_ - 1 or pagina_ + 1 unchecked.
    pagina_ = qBound(0, i, qMax(0, prontas - 1));
    atualiza();
}

void frmCRPreview::defineZoom(int porcento)
{
    // The limits hold for any caller, though the list itself offers 50 to 200. The value is kept
    // even without a document.
    zoom_ = qBound(10, porcento, 400);
    atualiza();
}

void frmCRPreview::atualiza()
{
    if (!doc_)
        return;
    visor_->pagina = doc_->pagina(pagina_);
    visor_->zoom = zoom_;
    visor_->ajusta();
    const int prontas = doc_->paginasProntas();
    // Changing the range or value would send valueChanged and call irParaPagina again from inside
    // this update, so signals are held until both are set.
    numPagina_->blockSignals(true);
    numPagina_->setRange(1, qMax(1, prontas));
    numPagina_->setValue(pagina_ + 1);
    numPagina_->blockSignals(false);
    // The plus sign means that the end has not been reached: "/ 12+" says 12 pages are ready so
    // far, "/ 12" that there are 12 in total.
    totalPaginas_->setText(doc_->paginacaoCompleta() ? QStringLiteral("/ %1").arg(prontas)
                                                     : QStringLiteral("/ %1+").arg(prontas));
}

bool frmCRPreview::imprimeEm(QPrinter& impressora)
{
    if (!doc_)
        return false;
    return doc_->imprime(impressora);
}

// Gives false both when the printer choice is refused and when the printing fails, so a caller
// cannot tell the two apart from the result.
bool frmCRPreview::imprime()
{
    if (!doc_)
        return false;
    CnfPrint();
    QPrinter impressora(QPrinter::HighResolution);
    impressora.setDocName(doc_->titulo());
    // With no printer at hand, the output is prepared as a PDF before the choice is offered, named
    // after the title or, failing that, the report code.
    if (!ImpressoraDisponivel())
        PreparaSaidaPdf(impressora, doc_->titulo().isEmpty() ? doc_->codigo() : doc_->titulo());
    if (!EscolheImpressora(impressora, this))
        return false;
    return imprimeEm(impressora);
}

bool frmCRPreview::salvaPdf(const QString& caminho)
{
    if (!doc_)
        return false;
    CnfPrint();
    return doc_->salvaPdf(caminho);
}

void frmCRPreview::salvaPdfPerguntando()
{
    if (!doc_)
        return;
    const QString sugerido = Caminhos::documentos() + u'/' + (pRelatorio.isEmpty() ? doc_->codigo() : pRelatorio) + QStringLiteral(".pdf");
    QString arq;
    QFileDialog escolha(this, TextoRes(20421), sugerido, QStringLiteral("PDF (*.pdf)"));
    escolha.setAcceptMode(QFileDialog::AcceptSave);
    escolha.setDefaultSuffix(QStringLiteral("pdf"));
    if (escolha.exec() == QDialog::Accepted && !escolha.selectedFiles().isEmpty())
        arq = escolha.selectedFiles().constFirst();
    // An empty name means the dialog was cancelled, so it ends without a message.
    if (arq.isEmpty())
        return;
    // a name typed with another ending still gets the PDF one
    if (QFileInfo(arq).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0)
        arq += QStringLiteral(".pdf");
    if (!salvaPdf(arq))
        Dialogos::atual().pergunta(TextoRes(20422) + u'\n' + arq, Dialogos::SoOk, Dialogos::Exclamacao);
}

// Without an MDI area the report opens as a window of its own, and the menus are left as they are.
void frmCRPreview::MostraNaPrincipal(frmCRPreview* janela, QWidget* principal)
{
    QMdiArea* mdi = principal ? principal->findChild<QMdiArea*>() : nullptr;
    if (!mdi) {
        janela->show();
        return;
    }
    QMdiSubWindow* s = mdi->addSubWindow(janela, Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                     Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // Closing the frame destroys it together with the preview inside, so no empty frame stays in
    // the area.
    s->setAttribute(Qt::WA_DeleteOnClose);
    const QSize area = mdi->viewport()->size();
    // Nearly fills the area but never goes below 300 by 200: an area of 1000 by 700 gives a window
    // of 992 by 695.
    s->setGeometry(QRect(QPoint(3, 3), QSize(qMax(300, area.width() - 8), qMax(200, area.height() - 5))));
    janela->show();
    mdi->setActiveSubWindow(s);
    // the data menus wait while a report is on screen
    if (JanelaPrincipal* p = JanelaPrincipal::atual())
        p->DesabilitaMenus();
}

void frmCRPreview::closeEvent(QCloseEvent* e)
{
    // Runs before the base class handles the event, while the form is still whole; deletion on
    // close comes later.
    FechaForm(*this);
    QWidget::closeEvent(e);
}
