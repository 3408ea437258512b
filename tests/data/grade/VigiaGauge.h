#pragma once
// Finds the grid tools' progress window as the program puts it up: once it is shown over
// the window it works for (that window off, the gauge itself on), the test gets it, once
// per gauge, to watch its bar or press its cancel button as a user would.
#include "frmGauge.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <functional>

class VigiaGauge : public QObject
{
public:
    explicit VigiaGauge(std::function<void(frmGauge&)> aoAbrir) : aoAbrir_(std::move(aoAbrir))
    {
        qApp->installEventFilter(this);
    }
    ~VigiaGauge() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override
    {
        if (ev->type() == QEvent::EnabledChange) {
            auto* g = qobject_cast<frmGauge*>(obj);
            if (g && g != visto_ && g->isVisible() && g->isEnabled()) {
                visto_ = g;
                aoAbrir_(*g);
            }
        }
        return QObject::eventFilter(obj, ev);
    }

private:
    std::function<void(frmGauge&)> aoAbrir_;
    QPointer<frmGauge> visto_;
};
