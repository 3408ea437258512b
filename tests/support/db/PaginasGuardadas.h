#pragma once
// What a paged recordset keeps in memory, seen from the server: the rows the server read
// for the connection (its attachment's record statistics). A recordset that keeps at most
// a few pages must read again, on a second walk over its rows, every row those pages
// cannot hold; one that kept every page would read none.
#include "Recordset.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

inline qint64 LidasPeloServidor(QSqlDatabase db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT R.MON$RECORD_SEQ_READS + R.MON$RECORD_IDX_READS FROM MON$ATTACHMENTS A "
                               "JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = A.MON$STAT_ID "
                               "WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION"))
        || !q.next()) {
        ADD_FAILURE() << q.lastError().text().toStdString();
        return 0;
    }
    return q.value(0).toLongLong();
}

// Walks every row of rs (in its current filter and order) twice; rs ends at EOF.
inline ::testing::AssertionResult GuardaNoMaximo(Recordset& rs, QSqlDatabase db, int paginas, int linhasPorPagina)
{
    qint64 linhas = 0;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
        ++linhas;
    const qint64 antes = LidasPeloServidor(db);
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
    }
    const qint64 relidas = LidasPeloServidor(db) - antes;
    const qint64 minimo = linhas - qint64(paginas) * linhasPorPagina;
    if (relidas >= minimo)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "a second walk over " << linhas << " rows read " << relidas
                                         << " of them from the server: more than " << paginas << " pages of "
                                         << linhasPorPagina << " rows stayed in memory";
}
