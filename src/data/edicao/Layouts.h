#pragma once
// Per-window layouts (place, size, grid view, grid columns, last export file),
// kept in the settings section named after the window with "W_" appended, and the
// switch between the edit panel and the grid view.
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

class ContratoFormFilho;
class QComboBox;
class QWidget;

// Sizes are stored in twips, as the layouts always were.
constexpr int kTwipsPorPixel = 15;
inline int TwipsParaPixels(int twips) { return twips / kTwipsPorPixel; }
inline int PixelsParaTwips(int px) { return px * kTwipsPorPixel; }

QString SecaoLayout(const QString& nomeForm);

// The text forms of the keys.
QString TextoNumeroLayout(double n);                 // "." decimal point, leading blank unless negative
QString TextoJanela(const QRect& twips);             // left|top|width|height
QRect LeTextoJanela(const QString& texto);           // missing pieces read as 0
QString TextoColunas(const QList<bool>& visiveis);   // "1" visible, "0" hidden
QList<bool> LeColunas(const QString& texto, int colunas);
QString TextoLarguras(const QList<int>& larguras);
QList<int> LeLarguras(const QString& texto);

// Size the window takes when the view switches, from the memory in Tag. Empty when
// the window keeps its size (no memory yet).
std::optional<QSize> TamanhoAoAlternar(const QString& tagAnterior, bool emBrowse, int alturaPainelTwips);

// The tab index the framework orders fields by: dynamic property "tabIndex".
std::optional<int> IndiceTab(const QWidget* w);

// The place and size a window opens with when no layout was saved for it: at least the
// size it asks for (the size it was given, its minimum and, with a layout, its size
// hint), an MDI frame's title and borders added, no larger than the area it opens in
// (the MDI area, or the screen's available area) and placed wholly inside that area.
// quadro: the frame (the MDI sub-window, or the window itself); interna: the window.
void PrimeiroTamanho(QWidget* quadro, QWidget* interna);
// Pure part: the frame rectangle for a wanted frame size, a current place and an area.
QRect EncaixaNaArea(QSize quadro, QPoint lugar, const QRect& area);
// The frame size a window opens with from a stored layout: the stored size, raised to what
// the window's contents need (its minimum size hint and minimum, an MDI frame's title and
// borders added) as far as the area it opens in allows.
QSize TamanhoGuardado(QSize guardado, QWidget* quadro, QWidget* interna);
// The width a window needs for its caption in a title bar with the usual buttons, the
// caption in bold: the bar's buttons and margins included.
int LarguraDoTitulo(const QWidget* janela);
// A window sized before its contents were known (lists filled as it shows) grows, within
// its screen, to what they ask for (its size hint) and to its caption's width.
void CabeOConteudo(QWidget* janela);
// A list never narrower than its widest row drawn whole in its box (the style's arrow and
// frame aside), whatever the screen's fonts: its box is made as wide as that asks.
void ListaCabeOsItens(QComboBox* lista);
// A window whose caption grew (a data window's state added to its title) widens its frame
// (the MDI sub-window, or the window) to the caption, within the area it opens in.
void CabeOTitulo(QWidget* janela);

void GravaJanela(ContratoFormFilho& janela);
void RestauraJanela(ContratoFormFilho& janela, bool forcaBrowse);
void AlternaBrowse(ContratoFormFilho& janela);
void AjustaGrade(ContratoFormFilho& janela);
void FocoPrimeiroCampo(ContratoFormFilho& janela);
