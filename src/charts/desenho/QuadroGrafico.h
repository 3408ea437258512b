#pragma once
// The picture box of a chart: it keeps the last drawing (so a refresh or a tab change
// never redraws the chart), overlays the selection rectangle without keeping it, and
// reports the mouse in twips.
#include <QImage>
#include <QRectF>
#include <QWidget>

class QPainter;

class QuadroGrafico : public QWidget
{
    Q_OBJECT
public:
    explicit QuadroGrafico(QWidget* pai = nullptr);

    // "1": a built chart that may be shown; "0" or empty: not.
    QString Tag;

    // The kept drawing cleared to a colour (at the widget's current size).
    void limpa(const QColor& fundo);
    // A painter in twips on the kept drawing.
    bool iniciaPintura(QPainter& p);
    QSizeF tamanhoTwips() const;

    // The dotted selection rectangle in twips; an empty rectangle erases it. It is not
    // part of the kept drawing: a new drawing, a resize or hiding the picture erases it.
    void defineSelecao(const QRectF& twips);

    double twipsPorPixel() const;
    QPointF emTwips(const QPointF& pixel) const;

    // Writes the kept drawing; the format comes from the suffix (BMP, PNG).
    bool salva(const QString& arquivo) const;
    void copia() const;

signals:
    void pressionado(Qt::MouseButton botao, QPointF twips);
    void movido(Qt::MouseButtons botoes, QPointF twips);
    void solto(Qt::MouseButton botao, QPointF twips);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QImage figura_;
    QColor fundo_ = Qt::white;
    QRectF selecao_;
};
