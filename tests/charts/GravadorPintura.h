/*
 * Turns what a QPainter draws into a list that can be walked afterwards. The device hands the
 * painter its engine, whose callbacks append one entry per line, point, rectangle, ellipse or text
 * item, in drawing order; pixmaps and polygons leave no entry. Entries pile up over successive
 * painters until limpa empties the list, so a caller comparing two drawings clears it in between.
 */
#pragma once
// A paint device that keeps what was drawn on it, as operations in the painter's own
// (twip) coordinates: lines, points, rectangles, ellipses and texts with their pen (and
// the texts with their font).
#include <QFont>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPen>
#include <QString>
#include <QTextItem>
#include <vector>

// The engine fills this by position in braces, so the order of the fields must not change without
// changing the push_back calls too.
struct OperacaoPintura {
    enum Tipo { Linha, Ponto, Retangulo, Elipse, Texto } tipo;
    QLineF linha;       // Linha; Ponto uses p1
    QRectF caixa;       // Retangulo, Elipse
    QPointF base;       // Texto: the baseline start
    QString texto;
    QPen pen;
    QBrush brush;
    QFont fonte;        // Texto
};

class MotorGravador : public QPaintEngine
{
public:
    // Claiming all features keeps QPainter from emulating any itself, so coordinates arrive before
    // the painter's transform is applied.
    MotorGravador() : QPaintEngine(QPaintEngine::AllFeatures) {}
    std::vector<OperacaoPintura> ops;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState& s) override
    {
        // The draw callbacks receive no pen or brush, so the latest ones are kept here; one not
        // flagged as changed stays in force.
        if (s.state() & DirtyPen)
            pen_ = s.pen();
        if (s.state() & DirtyBrush)
            brush_ = s.brush();
    }
    // QPaintEngine declares this pure virtual, so it must exist even though nothing is recorded.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawLines(const QLineF* l, int n) override
    {
        for (int i = 0; i < n; ++i)
            ops.push_back({OperacaoPintura::Linha, l[i], {}, {}, {}, pen_, brush_});
    }
    void drawLines(const QLine* l, int n) override
    {
        for (int i = 0; i < n; ++i)
            ops.push_back({OperacaoPintura::Linha, QLineF(l[i]), {}, {}, {}, pen_, brush_});
    }
    void drawPoints(const QPointF* p, int n) override
    {
        for (int i = 0; i < n; ++i)
            ops.push_back({OperacaoPintura::Ponto, QLineF(p[i], p[i]), {}, {}, {}, pen_, brush_});
    }
    void drawRects(const QRectF* r, int n) override
    {
        for (int i = 0; i < n; ++i)
            ops.push_back({OperacaoPintura::Retangulo, {}, r[i], {}, {}, pen_, brush_});
    }
    void drawEllipse(const QRectF& r) override
    {
        ops.push_back({OperacaoPintura::Elipse, {}, r, {}, {}, pen_, brush_});
    }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF& p, const QTextItem& t) override
    {
        ops.push_back({OperacaoPintura::Texto, {}, {}, p, t.text(), pen_, brush_, t.font()});
    }

private:
    QPen pen_;
    QBrush brush_;
};

class GravadorPintura : public QPaintDevice
{
public:
    // Size in pixels, at 96 dpi (15 twips per pixel) unless told.
    GravadorPintura(int largura, int altura, int dpi = 96) : l_(largura), a_(altura), dpi_(dpi) {}
    QPaintEngine* paintEngine() const override { return &motor_; }
    std::vector<OperacaoPintura>& ops() { return motor_.ops; }
    void limpa() { motor_.ops.clear(); }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return l_;
        case PdmHeight: return a_;
        // Whole-number form of pixels * 25.4 / dpi: 960 pixels at 96 dpi give 243840 / 960 = 254
        // mm. The dpi must not be zero.
        case PdmWidthMM: return l_ * 254 / (10 * dpi_);
        case PdmHeightMM: return a_ * 254 / (10 * dpi_);
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return dpi_;
        case PdmDepth: return 32;
        case PdmNumColors: return 0x7fffffff;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    int l_, a_, dpi_;
    // Mutable because paintEngine is const yet must give out an engine that can be written to.
    mutable MotorGravador motor_;
};
