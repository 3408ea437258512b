#pragma once
// A panel of a window's status line whose width never follows its text: a long message
// (a port the collector service holds, a failure with its cause) is drawn on one line, cut
// with "…" where the panel ends, and read whole in the panel's tool tip. The window keeps
// its size, and its buttons their places, whatever the message.
#include <QLabel>
#include <QPainter>
#include <QStyle>

class PainelStatus : public QLabel {
public:
    explicit PainelStatus(QWidget* pai = nullptr) : QLabel(pai)
    {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setTextFormat(Qt::PlainText);
    }
    // Room for a few characters and one line, whatever the text.
    QSize sizeHint() const override
    {
        const QMargins m = contentsMargins();
        return {fontMetrics().averageCharWidth() * 6 + m.left() + m.right(), fontMetrics().height() + m.top() + m.bottom()};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The text as it is drawn in the panel's width now.
    QString textoMostrado() const
    {
        return fontMetrics().elidedText(linhaUnica(), Qt::ElideRight, contentsRect().width());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QString mostrado = textoMostrado();
        const QString dica = mostrado == linhaUnica() ? QString() : text();
        if (toolTip() != dica)
            setToolTip(dica);
        style()->drawItemText(&p, contentsRect(), int(Qt::AlignLeft | Qt::AlignVCenter), palette(), isEnabled(), mostrado,
                              foregroundRole());
    }

private:
    QString linhaUnica() const { return text().simplified(); }
};
