#pragma once
// A pseudo-terminal whose other end stays open while the object lives: its path is a
// port that opens, as an adapter with a device behind it does.
#include <QString>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

class PtyAberta {
public:
    PtyAberta()
    {
        mestre_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (mestre_ >= 0 && grantpt(mestre_) == 0 && unlockpt(mestre_) == 0)
            caminho_ = QString::fromLocal8Bit(ptsname(mestre_));
    }
    ~PtyAberta()
    {
        if (mestre_ >= 0)
            close(mestre_);
    }
    PtyAberta(const PtyAberta&) = delete;
    PtyAberta& operator=(const PtyAberta&) = delete;

    // Empty when the system gave no pseudo-terminal.
    QString caminho() const { return caminho_; }

private:
    int mestre_ = -1;
    QString caminho_;
};
