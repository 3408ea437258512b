#pragma once
// Paints the work area of an MDI frame: a solid colour or a 64-band vertical gradient,
// with an optional picture centred, tiled or stretched over it. Everything is drawn on an
// off-screen image that becomes the work area's background brush, so the area repaints
// itself without any hook.
#include <QBrush>
#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QMdiArea>
#include <QPointer>
#include <QSize>



// Colours as 32-bit values: the top bit set names a system colour (index in the low 31
// bits), otherwise red in the low byte, green in the second and blue in the third.
QColor ResolveCor(quint32 cor);

// The 64 band colours from c0 towards c1; each component steps by (c0 - c1) / 64,
// truncated toward zero, so the last band need not reach c1.
QList<QColor> BandasGradiente(const QColor& c0, const QColor& c1);
// Top and bottom (exclusive) of band k (1..64) in an area of the given height.
QPair<int, int> LimitesBanda(int k, int altura);
// Where a picture of size fig is drawn centred; negative when it is larger than the area.
QPoint PosicaoCentralizada(const QSize& area, const QSize& fig);
// Every tile position, edges included; none for an empty picture.
QList<QPoint> PosicoesLadrilho(const QSize& area, const QSize& fig);

// The finished background for an area of the given size.
QImage PintaFundo(const QSize& area, int estilo, quint32 cor0, quint32 cor1, const QImage& grafico,
                  int posicao);

class CMdiBackground : public QObject
{
    Q_OBJECT
public:
    static constexpr quint32 CorAreaTrabalho = 0x8000000C;  // system colour 12, the MDI work area

    explicit CMdiBackground(QObject* parent = nullptr);
    ~CMdiBackground() override;

    bool AutoRefresh() const { return autoRefresh_; }
    void setAutoRefresh(bool v);
    int BackStyle() const { return backStyle_; }
    void setBackStyle(int v);
    QMdiArea* Client() const { return client_; }
    void setClient(QMdiArea* area);
    // Colours 0 and 1; any other index reads as 0 and its writes are ignored.
    quint32 Color(int indice) const { return indice == 0 || indice == 1 ? cores_[indice] : 0; }
    void setColor(int indice, quint32 cor);
    QImage Graphic() const { return graphic_; }
    void setGraphic(const QImage& figura);
    int GraphicPosition() const { return graphicPosition_; }
    void setGraphicPosition(int v);
    void Refresh();

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void desliga();
    void mudou();

    bool autoRefresh_ = false;
    int backStyle_ = 0;
    quint32 cores_[2] = {CorAreaTrabalho, CorAreaTrabalho};
    QImage graphic_;
    int graphicPosition_ = 0;
    QPointer<QMdiArea> client_;
    QBrush fundoOriginal_;
};
