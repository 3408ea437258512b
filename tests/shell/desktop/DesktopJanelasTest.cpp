// The background painter on a real MDI area, the tray's minimised stand-in, capture and
// printing a fitted picture to PDF. What needs a real desktop (the tray, minimising) is
// in DesktopBandejaTest.cpp.
#include "Bandeja.h"
#include "CMdiBackground.h"
#include "Captura.h"
#include "CasaTemporaria.h"
#include "DialogoImpressao.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// The picture the work area shows: its background brush.
QImage fundoDe(const QMdiArea& area) { return area.background().textureImage(); }
}  // namespace

TEST(DesktopFundo, LigarPintaMesmoSemAutoRefresh)
{
    QMdiArea area;
    area.resize(320, 200);
    area.show();
    const QBrush original = area.background();
    CMdiBackground fundo;
    fundo.setColor(0, 0);
    fundo.setColor(1, 0x00ABABAB);
    fundo.setBackStyle(1);
    EXPECT_EQ(area.background(), original);  // nothing attached, nothing painted
    fundo.setClient(&area);
    ASSERT_FALSE(fundoDe(area).isNull());
    EXPECT_EQ(fundoDe(area).size(), area.viewport()->size());
    EXPECT_EQ(fundoDe(area).pixelColor(0, 0), QColor(0, 0, 0));
    // The last band stops short of colour 1: each step is truncated.
    EXPECT_EQ(fundoDe(area).pixelColor(0, fundoDe(area).height() - 1), QColor(126, 126, 126));

    // Property writes paint only with AutoRefresh on.
    fundo.setBackStyle(0);
    EXPECT_EQ(fundoDe(area).pixelColor(0, fundoDe(area).height() - 1), QColor(126, 126, 126));
    fundo.setAutoRefresh(true);
    EXPECT_EQ(fundoDe(area).pixelColor(0, fundoDe(area).height() - 1), QColor(0, 0, 0));

    // Only colours 0 and 1 exist: writing another repaints with them unchanged.
    fundo.setBackStyle(1);
    const QImage antes = fundoDe(area);
    fundo.setColor(2, 0x00FFFFFF);
    EXPECT_EQ(fundoDe(area), antes);
    EXPECT_EQ(fundo.Color(2), 0u);
    EXPECT_EQ(fundo.Color(1), 0x00ABABABu);
    fundo.setColor(1, 0x00FFFFFF);
    EXPECT_NE(fundoDe(area), antes);

    area.resize(400, 300);
    QApplication::processEvents();
    EXPECT_EQ(fundoDe(area).size(), area.viewport()->size());

    fundo.setClient(nullptr);
    EXPECT_EQ(area.background(), original);
}

TEST(DesktopBandeja, SemBandejaAJanelaFicaMinimizadaEAcessivel)
{
    Bandeja& b = Bandeja::instancia();
    if (b.disponivel())
        GTEST_SKIP() << "this desktop has a tray; the stand-in is for one without";
    QWidget janela;
    janela.show();
    int ativacoes = 0;
    auto c = QObject::connect(&b, &Bandeja::ativado, [&] { ++ativacoes; });

    b.RemoveIconeBandeja(&janela);  // never added: harmless
    b.AdicionaIconeBandeja(&janela);
    OcultaJanela(&janela);
    EXPECT_TRUE(janela.isVisible());  // reachable from the task bar, not hidden
    EXPECT_TRUE(janela.windowState() & Qt::WindowMinimized);
    b.defineDica(QStringLiteral("Coleta"));
    EXPECT_EQ(janela.windowTitle(), QStringLiteral("Coleta"));  // the tip the icon would show
    // No icon to show it beside: no balloon comes up, and the window is left as it was.
    b.MostraBalao(QString(300, u'y'));
    QCoreApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && w != &janela) << w->metaObject()->className();
    EXPECT_TRUE(janela.windowState() & Qt::WindowMinimized);

    // The user brings it back: the same as a click on the icon.
    janela.setWindowState(Qt::WindowNoState);
    EXPECT_EQ(ativacoes, 1);
    b.RemoveIconeBandeja(&janela);
    b.defineDica(QStringLiteral("Outra"));
    EXPECT_EQ(janela.windowTitle(), QStringLiteral("Coleta"));  // no longer standing in
    janela.showMinimized();
    janela.setWindowState(Qt::WindowNoState);
    EXPECT_EQ(ativacoes, 1);

    QObject::disconnect(c);
    b.defineDica(QString());
}

// The main window hidden and minimised (the collection went to the tray) comes back in
// its normal state, in front, with the focus; without a main window nothing happens.
TEST(DesktopBandeja, RestauraDaBandejaTrazAPrincipal)
{
    RestauraDaBandeja();
    QMainWindow principal;
    principal.showMinimized();
    principal.hide();
    QWidget outra;
    outra.show();
    outra.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&outra, 5000));
    RestauraDaBandeja();
    EXPECT_TRUE(principal.isVisible());
    EXPECT_FALSE(principal.windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&principal, 5000));
}

TEST(DesktopCaptura, AreaClienteERetangulo)
{
    QWidget w;
    w.resize(120, 80);
    w.setStyleSheet(QStringLiteral("background: rgb(0, 128, 0)"));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QPixmap cliente = CapturaAreaCliente(&w);
    EXPECT_EQ(cliente.deviceIndependentSize().toSize(), QSize(120, 80));
    const QPixmap parte = CapturaJanela(&w, true, QRect(10, 10, 30, 20));
    EXPECT_EQ(parte.deviceIndependentSize().toSize(), QSize(30, 20));
    EXPECT_EQ(parte.toImage().pixelColor(5, 5), QColor(0, 128, 0));
    EXPECT_FALSE(CapturaFormulario(&w).isNull());
    EXPECT_TRUE(CapturaFormulario(nullptr).isNull());
    EXPECT_GE(NumeroCores(&w), 256.0);
}

TEST(DesktopImpressao, FiguraLargaSaiDeitadaNoPdf)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("ajustado.pdf"));
    QPrinter impressora(QPrinter::HighResolution);
    impressora.setOutputFormat(QPrinter::PdfFormat);
    impressora.setOutputFileName(pdf);
    impressora.setPageSize(QPageSize(QPageSize::A4));
    QImage figura(400, 200, QImage::Format_RGB32);
    figura.fill(Qt::blue);
    ASSERT_TRUE(ImprimeAjustado(impressora, figura));
    EXPECT_EQ(impressora.pageLayout().orientation(), QPageLayout::Landscape);
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(10000));
    const QString saida = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(saida.contains(QStringLiteral("841.89 x 595.276")) || saida.contains(QStringLiteral("842 x 595")))
        << qPrintable(saida);
    EXPECT_FALSE(ImprimeAjustado(impressora, QImage()));
}

TEST(DesktopImpressao, EscolhaPeloDialogoEPdfSemImpressora)
{
    QPrinter impressora;
    impressora.setDocName(QStringLiteral("Listagem: clientes"));
    const bool semImpressora = !ImpressoraDisponivel();
    if (semImpressora) {
        PreparaSaidaPdf(impressora, impressora.docName());
        EXPECT_EQ(impressora.outputFormat(), QPrinter::PdfFormat);
        EXPECT_TRUE(impressora.outputFileName().endsWith(QStringLiteral("Listagem__clientes.pdf")));
        EXPECT_TRUE(PegaImpressoraPadrao().isEmpty());
    }
    // The print dialog comes up once, offering that file, and is cancelled.
    RespondeImpressao cancela;
    EXPECT_FALSE(EscolheImpressora(impressora, nullptr));
    EXPECT_EQ(cancela.abertos, 1);
    if (semImpressora) {
        EXPECT_EQ(cancela.oferecidos, QStringList{impressora.outputFileName()});
    }
}

namespace {

// A report window as the printer set-up sees it: characteristic 7 and a CnfPrint slot.
class JanelaRelatorio : public QWidget
{
    Q_OBJECT
public:
    JanelaRelatorio() { setProperty("vgCaracteristica", 7); }
    int configuracoes = 0;
public slots:
    void CnfPrint() { ++configuracoes; }
};

} // namespace

TEST(DesktopImpressao, ConfiguracaoAvisaOsRelatoriosSoQuandoConfirmada)
{
    JanelaRelatorio relatorio;
    QWidget outra;
    outra.setProperty("vgCaracteristica", 1);
    QTemporaryDir dir;
    QPrinter impressora;
    impressora.setOutputFormat(QPrinter::PdfFormat);
    impressora.setOutputFileName(dir.filePath(QStringLiteral("x.pdf")));

    RespondeImpressao dialogo;
    EXPECT_FALSE(ConfiguraImpressora(nullptr, impressora));
    EXPECT_EQ(dialogo.abertos, 1);
    EXPECT_EQ(relatorio.configuracoes, 0);

    dialogo.responde(dir.filePath(QStringLiteral("y.pdf")));
    EXPECT_TRUE(ConfiguraImpressora(nullptr, impressora));
    EXPECT_EQ(dialogo.abertos, 2);
    EXPECT_TRUE(dialogo.fechou);
    EXPECT_EQ(relatorio.configuracoes, 1);
    EXPECT_EQ(impressora.outputFileName(), dir.filePath(QStringLiteral("y.pdf")));
}

#include "DesktopJanelasTest.moc"

// Printing to a file proposes a folder that exists: the documents folder when the user
// has one, else the home folder.
TEST(DesktopImpressao, PdfPropostoEmPastaQueExiste)
{
    CasaTemporaria casa;
    ASSERT_TRUE(casa.valida());
    casa.conferePastasPropostas([](const QString& esperada) {
        QPrinter impressora;
        PreparaSaidaPdf(impressora, QStringLiteral("Grafico"));
        EXPECT_EQ(impressora.outputFileName(), esperada + QStringLiteral("/Grafico.pdf"));
        EXPECT_TRUE(QFileInfo(QFileInfo(impressora.outputFileName()).path()).isWritable());
    });
}
