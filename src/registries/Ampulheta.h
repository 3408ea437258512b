#pragma once
// The hourglass while a handler works; no event is pumped meanwhile.
#include <QApplication>

class Ampulheta {
public:
    Ampulheta() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Ampulheta() { QApplication::restoreOverrideCursor(); }
};
