/*
 * Keeps a chart's drawing in an image and copies it to the screen on each paint. A new drawing
 * starts with limpa, which fits the image to the widget, and continues with a painter from
 * iniciaPintura; after ending that painter, the caller has to request a repaint. Callers work in
 * twips (1440 to the inch) and the conversions to pixels are done here.
 */
#include "QuadroGrafico.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

QuadroGrafico::QuadroGrafico(QWidget* pai) : QWidget(pai)
{
    // Qt no longer clears the background with this attribute, so paintEvent must cover the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // At least one pixel each way: a QImage of zero width or height is null and could not be
    // painted on.
    figura_ = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    figura_.fill(fundo_);
}

// Taken from the image, not the widget: at 96 dpi a pixel is 1440 / 96 = 15 twips.
double QuadroGrafico::twipsPorPixel() const
{
    const int dpi = figura_.logicalDpiX() > 0 ? figura_.logicalDpiX() : 96;
    return 1440.0 / dpi;
}

QPointF QuadroGrafico::emTwips(const QPointF& pixel) const
{
    const double t = 1440.0 / (logicalDpiX() > 0 ? logicalDpiX() : 96);
    return QPointF(std::round(pixel.x() * t), pixel.y() * t);
}

QSizeF QuadroGrafico::tamanhoTwips() const
{
    const double t = twipsPorPixel();
    return QSizeF(figura_.width() * t, figura_.height() * t);
}

void QuadroGrafico::limpa(const QColor& fundo)
{
    fundo_ = fundo;
    selecao_ = QRectF();
    if (figura_.size() != size() && !size().isEmpty())
        figura_ = QImage(size(), QImage::Format_RGB32);
    figura_.fill(fundo);
    update();
}

// The caller must end the painter before the image is replaced or drawn.
bool QuadroGrafico::iniciaPintura(QPainter& p)
{
    if (!p.begin(&figura_))
        return false;
    const double e = 1.0 / twipsPorPixel();
    p.scale(e, e);
    return true;
}

void QuadroGrafico::defineSelecao(const QRectF& twips)
{
    selecao_ = twips;
    update();
}

bool QuadroGrafico::salva(const QString& arquivo) const
{
    const QString sufixo = arquivo.section(QLatin1Char('.'), -1).toLower();
    // Any suffix other than png is written as BMP.
    const char* formato = sufixo == QLatin1String("png") ? "PNG" : "BMP";
    return figura_.save(arquivo, formato);
}

void QuadroGrafico::copia() const
{
    if (QClipboard* c = QGuiApplication::clipboard()) {
        c->clear();
        c->setImage(figura_);
    }
}

void QuadroGrafico::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), fundo_);
    p.drawImage(0, 0, figura_);
    if (!selecao_.isNull()) {
        const double e = 1.0 / (1440.0 / (logicalDpiX() > 0 ? logicalDpiX() : 96));
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // normalized() lets a selection dragged leftwards or upwards draw correctly.
        p.drawRect(QRectF(selecao_.topLeft() * e, selecao_.bottomRight() * e).normalized());
    }
}

void QuadroGrafico::resizeEvent(QResizeEvent* e)
{
    // The chart is redrawn by its host at the new size; until then the old drawing shows.
    QImage nova(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    nova.fill(fundo_);
    QPainter p(&nova);
    p.drawImage(0, 0, figura_);
    p.end();
    figura_ = nova;
    selecao_ = QRectF();
    QWidget::resizeEvent(e);
}

void QuadroGrafico::hideEvent(QHideEvent* e)
{
    selecao_ = QRectF();
    QWidget::hideEvent(e);
}

void QuadroGrafico::mousePressEvent(QMouseEvent* e)
{
    emit pressionado(e->button(), emTwips(e->position()));
}

void QuadroGrafico::mouseMoveEvent(QMouseEvent* e)
{
    emit movido(e->buttons(), emTwips(e->position()));
}

void QuadroGrafico::mouseReleaseEvent(QMouseEvent* e)
{
    emit solto(e->button(), emTwips(e->position()));
}
