#pragma once
// The page model: what a report page holds, positioned in millimetres from the page's top
// left corner, and the one renderer that draws it on screen, printers and PDF alike.
#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;
class QPagedPaintDevice;

namespace motor {

enum class Alinhamento { Esquerda, Centro, Direita };

struct FonteTexto {
    QString familia = QStringLiteral("Liberation Sans");
    double pontos = 8.0;
    bool negrito = false;
    bool italico = false;
    bool operator==(const FonteTexto&) const = default;
};

struct ItemTexto {
    QRectF area;  // mm
    QString texto;
    FonteTexto fonte;
    Alinhamento alinhamento = Alinhamento::Esquerda;
};

struct ItemLinha {
    QPointF de, ate;  // mm
    double espessura = 0.2;
};

struct ItemCaixa {
    QRectF area;  // mm
    double espessura = 0.2;
    QColor fundo;  // invalid: no fill
};

struct ItemImagem {
    QRectF area;  // mm
    QImage imagem;
};

struct Pagina {
    int numero = 0;     // 1-based; 0 for a page past the end
    QSizeF tamanho;     // mm
    QList<ItemTexto> textos;
    QList<ItemLinha> linhas;
    QList<ItemCaixa> caixas;
    QList<ItemImagem> imagens;
};

// Draws a page with the painter, whose device is `escala` device units per mm away
// from (0,0). The renderer knows nothing of the device: screen, QPrinter and
// QPdfWriter go through here.
void DesenhaPagina(QPainter& p, const Pagina& pagina, double escala);

}  // namespace motor
