#pragma once
// The recordings of a portable meter: its memory holds one batch per site, between a start
// and an end event. After a run has stored the rows under the provisional client 'A00',
// the walk below splits them into batches in the order the device recorded them, each row
// taking its batch's provisional code by its own key (after a clock reset two batches may
// cover the same hours: a range of dates cannot tell them apart). The user then gives each
// batch a client and a place; every batch assigned becomes one COLETAS row.
#include "Registros.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace Coleta {

// A measurement row of the run as the device recorded it.
struct LinhaPortatil {
    QDateTime data;
    QString codigo;
    QString ligacao;
};

struct Lote {
    QDateTime inicio, fim;
    QString provisorio;   // 'B01', 'C01' … unique within the run
    QString escolhido;    // client chosen; "***" discarded; empty not assigned
    QString local;
    QString ligacao;
    QList<int> linhas;    // indexes of its rows (text records excluded)
};

struct Separacao {
    QList<Lote> lotes;
    QList<int> textos;    // text records inside batches: set aside ('XYZ')
};

// The walk: a start event begins a batch (and advances the provisional code from 'A01'),
// an end event closes it before the next row, a text record names the batch just closed
// or the one it lies in. A batch without a periodic record ("01") is not offered.
Separacao SeparaLotes(const QList<LinhaPortatil>& linhas, const QString& eveInicio, const QString& eveFim,
                      const QList<DecodificadorMedidas::TextoEvento>& textos);

// Puts the provisional codes on the rows (MEDIDAS by key, CH by the batch's period) in
// the open transaction of db. False with the reason on a database failure.
bool GravaSeparacao(QSqlDatabase db, qint32 codEquip, const QList<LinhaPortatil>& linhas, const Separacao& s,
                    QString* erro);

// Gives the rows of every batch with a chosen client (above "000") that client and adds
// its COLETAS row, in one transaction. Discarded and unassigned batches keep their
// provisional code (the end of the run deletes them).
bool GravaAtribuicao(QSqlDatabase db, qint32 codEquip, const QList<Lote>& lotes, QString* erro);

// Every batch was stored or discarded by the user: only then may the memory be erased.
bool LotesResolvidos(const QList<Lote>& lotes);

}  // namespace Coleta
