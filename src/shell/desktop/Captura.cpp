#include "Captura.h"

#include "platform/Caminhos.h"
#include "shell/Textos.h"
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QImage>
#include <QMetaObject>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>
#include <cmath>

namespace {
int g_indiceImpressora = 0;
int g_orientacao = 0;
} // namespace

QPixmap CapturaJanela(QWidget* janela, bool soAreaCliente, const QRect& area)
{
    if (!janela)
        return {};
    QWidget* alvo = soAreaCliente ? janela : janela->window();
    return alvo->grab(area);
}

QPixmap CapturaJanelaAtiva()
{
    QWidget* ativa = QApplication::activeWindow();
    return ativa ? CapturaFormulario(ativa) : QPixmap();
}

QPixmap CapturaFormulario(QWidget* janela)
{
    if (!janela)
        return {};
    // The frame belongs to the window manager; where the screen can be read, take it with the
    // frame, otherwise the window's own contents.
    QWidget* w = janela->window();
    if (QScreen* tela = w->screen(); tela && w->isVisible()) {
        const QRect r = w->frameGeometry();
        QPixmap p = tela->grabWindow(0, r.x(), r.y(), r.width(), r.height());
        if (!p.isNull() && p.size() == r.size() * p.devicePixelRatio())
            return p;
    }
    return w->grab();
}

QPixmap CapturaAreaCliente(QWidget* janela)
{
    return janela ? janela->grab(QRect(QPoint(0, 0), janela->size())) : QPixmap();
}

QPixmap CapturaTela()
{
    QScreen* tela = QGuiApplication::primaryScreen();
    return tela ? tela->grabWindow(0) : QPixmap();
}

double NumeroCores(QWidget* janela)
{
    const int bits = janela ? janela->depth() : QGuiApplication::primaryScreen()->depth();
    return std::pow(2.0, bits);
}

AjustePagina CalculaAjuste(const QSizeF& figura, const QSizeF& paginaRetrato)
{
    AjustePagina a;
    if (figura.isEmpty() || paginaRetrato.isEmpty())
        return a;
    a.orientacao = figura.width() > figura.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
    QSizeF pagina = paginaRetrato;
    const bool paginaDeitada = pagina.width() > pagina.height();
    if ((a.orientacao == QPageLayout::Landscape) != paginaDeitada)
        pagina.transpose();
    const double razao = figura.width() / figura.height();
    if (razao >= pagina.width() / pagina.height())
        a.tamanho = QSizeF(pagina.width(), pagina.width() / razao);
    else
        a.tamanho = QSizeF(pagina.height() * razao, pagina.height());
    return a;
}

bool ImprimeAjustado(QPrinter& impressora, const QImage& figura)
{
    if (figura.isNull())
        return false;
    QPageLayout layout = impressora.pageLayout();
    layout.setOrientation(QPageLayout::Portrait);
    const QSizeF retrato = layout.paintRect(QPageLayout::Millimeter).size();
    const AjustePagina a = CalculaAjuste(QSizeF(figura.size()), retrato);
    impressora.setPageOrientation(a.orientacao);
    QPainter p;
    if (!p.begin(&impressora))
        return false;
    const double pontosPorMm = impressora.resolution() / 25.4;
    p.drawImage(QRectF(QPointF(0, 0), a.tamanho * pontosPorMm), figura);
    return p.end();
}

bool ImpressoraDisponivel()
{
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

void PreparaSaidaPdf(QPrinter& impressora, const QString& documento)
{
    impressora.setOutputFormat(QPrinter::PdfFormat);
    if (impressora.outputFileName().isEmpty()) {
        const QString pasta = Caminhos::documentos();
        QString nome = documento.isEmpty() ? QStringLiteral("Quelmar") : documento;
        for (QChar& c : nome)
            if (!c.isLetterOrNumber() && c != u'-' && c != u'_')
                c = u'_';
        impressora.setOutputFileName(QDir(pasta).filePath(nome + QStringLiteral(".pdf")));
    }
}

bool ConfiguraImpressora(QWidget* principal, QPrinter& impressora)
{
    if (!ImpressoraDisponivel() && impressora.outputFormat() != QPrinter::PdfFormat)
        PreparaSaidaPdf(impressora, impressora.docName());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::processEvents();
    QPrintDialog dlg(&impressora, principal);
    QApplication::restoreOverrideCursor();
    const bool ok = dlg.exec() == QDialog::Accepted;
    QApplication::processEvents();
    if (!ok)
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const QList<QWidget*> janelas = w->findChildren<QWidget*>() << w;
        for (QWidget* j : janelas)
            if (j->property("vgCaracteristica").toInt() == 7)
                QMetaObject::invokeMethod(j, "CnfPrint");
    }
    QApplication::restoreOverrideCursor();
    QApplication::processEvents();
    return true;
}

QString PegaImpressoraPadrao()
{
    const QPrinterInfo padrao = QPrinterInfo::defaultPrinter();
    if (padrao.isNull() || padrao.printerName().isEmpty())
        return {};
    const QList<QPrinterInfo> todas = QPrinterInfo::availablePrinters();
    for (int i = 0; i < todas.size(); ++i) {
        if (todas[i].printerName() == padrao.printerName()) {
            g_indiceImpressora = i;
            g_orientacao = 1;
            break;
        }
    }
    return padrao.printerName() + TextoRes(21628) + padrao.location();
}

int IndiceImpressora() { return g_indiceImpressora; }
int OrientacaoImpressora() { return g_orientacao; }

bool EscolheImpressora(QPrinter& impressora, QWidget* pai)
{
    return ConfiguraImpressora(pai, impressora);
}
