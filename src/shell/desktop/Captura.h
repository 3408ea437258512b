#pragma once
// Window capture into pictures, fitting a picture to the printed page, the printer set-up
// and the default printer. Every print can also go to a PDF file, so printing works on a
// machine without any printer.
#include <QPageLayout>
#include <QPixmap>
#include <QRect>
#include <QSizeF>
#include <QString>

class QImage;
class QPrinter;
class QWidget;

QPixmap CapturaJanela(QWidget* janela, bool soAreaCliente, const QRect& area);
QPixmap CapturaJanelaAtiva();
QPixmap CapturaFormulario(QWidget* janela);
QPixmap CapturaAreaCliente(QWidget* janela);
QPixmap CapturaTela();
// 2 to the power of the display's bits per pixel under the window.
double NumeroCores(QWidget* janela);

struct AjustePagina {
    QPageLayout::Orientation orientacao = QPageLayout::Portrait;
    QSizeF tamanho;  // drawn size, in the page's unit, from the top left corner
};
// Orientation and drawn size of a picture fitted to a page without distortion; the page
// is given in portrait and turned when the picture is wider than high.
AjustePagina CalculaAjuste(const QSizeF& figura, const QSizeF& paginaRetrato);
// Turns the printer to the picture's orientation and draws it fitted on a new document.
bool ImprimeAjustado(QPrinter& impressora, const QImage& figura);

// True when at least one printer is installed (asked each time: printers come and go).
bool ImpressoraDisponivel();
// Prepares a printer with nothing installed to write a PDF file (in the documents folder,
// named after the document) so the dialog starts from something that works.
void PreparaSaidaPdf(QPrinter& impressora, const QString& documento);

// The printer set-up dialog; true when confirmed. Afterwards every open report window
// (property vgCaracteristica 7) takes up the printer through its CnfPrint slot.
bool ConfiguraImpressora(QWidget* principal, QPrinter& impressora);

// The default printer as "name em location", empty when there is none (state kept then).
QString PegaImpressoraPadrao();
int IndiceImpressora();       // its index among the installed printers, 0 before any find
int OrientacaoImpressora();   // 1 portrait, 2 landscape

// How the printing routines get their printer: the set-up dialog over pai.
bool EscolheImpressora(QPrinter& impressora, QWidget* pai);
