#pragma once
// The note a worker of the collector service keeps of the attempt it runs, one file a
// communication line in the service's state folder. An attempt the service's end cut
// (a power cut, every process killed, a worker killed) leaves its plan row with the
// attempt's date, which would keep the meter waiting a whole interval; the next start
// finds the note and makes the meter due again at once.
//
// Whose the row's date is: an attempt writes its row's date as it goes, and no other
// collector takes the meter before that date plus its interval. A row whose date lies
// between the attempt's start and the note's last date plus the interval is therefore
// the cut attempt's own; a later date is another collector's, and is left alone.
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

namespace Coletor {

struct NotaTentativa {
    qint32 codEquip = 0;
    QString equip;      // REF/SÉRIE, for the journal
    QDateTime inicio;   // the row's date as the attempt began
    QDateTime ultima;   // the row's date as the note last saw it
    int intervalo = 0;  // minutes
};

// The note of a line's attempt: written (on disk before it returns), read, removed.
bool GravaNota(const QString& pasta, const QString& linha, const NotaTentativa& n);
std::optional<NotaTentativa> LeNota(const QString& pasta, const QString& linha);
void ApagaNota(const QString& pasta, const QString& linha);

// The attempts the notes left in pasta name (one line's; every line's when linha is
// empty) due again in db: the row's date set an interval before the attempt's start and
// its result to `resultado`, when the row still holds the cut attempt's date. Each note
// goes once its row is dealt with; one whose row could not be read stays for the next
// start. What was done, a journal line a meter.
QStringList RetomaInterrompidas(QSqlDatabase db, const QString& pasta, const QString& linha, const QString& resultado);

}  // namespace Coletor
