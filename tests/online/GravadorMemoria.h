/*
 * Implements the cycle's recorder interface in memory, so that a test can check when each kind of
 * row was written, or make the writes fail.
 */
#pragma once
// A recorder that keeps the times of the rows the cycle stores.
#include "CicloOnLine.h"

#include <QList>

namespace OnLine {

class GravadorMemoria : public GravadorOnLine {
public:
    QList<QDateTime> medidas, ch, movEd;
    // When true, a write returns false but its time is still appended, so the lists hold attempts,
    // not successes.
    bool falhar = false;
    bool gravaMedidas(const QDateTime& t, const Grandezas&) override
    {
        medidas.append(t);
        return !falhar;
    }
    bool gravaCH(const QDateTime& t, const std::array<std::array<float, 26>, 6>&, const std::array<bool, 6>&) override
    {
        ch.append(t);
        return !falhar;
    }
    bool gravaMovED(const QDateTime& t, const double*) override
    {
        movEd.append(t);
        return !falhar;
    }
    QString ultimoErro() const override { return falhar ? QStringLiteral("lock conflict on no wait transaction") : QString(); }
};

}  // namespace OnLine
