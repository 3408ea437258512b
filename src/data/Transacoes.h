#pragma once
// The bounded wait for rows locked by another attachment.
//
// The Qt Firebird driver begins every transaction (its own for a single statement and
// QSqlDatabase::transaction()) with the engine's default parameters, which wait for a
// locked row without end. The program supplies the client library's
// isc_start_transaction itself: a transaction begun with default parameters gets the
// same ones (concurrency, write, wait) plus a lock time-out, so a row held elsewhere
// costs at most that wait and the statement then fails as a lock conflict.
#include <QByteArray>

class QSqlDatabase;

namespace modData {

// Seconds a statement waits for a locked row (at least 1). The engine counts whole
// seconds of its clock: a wait of n seconds ends between n-1 and n seconds.
void DefineEsperaBloqueio(int segundos);
int EsperaBloqueio();
// The parameters every transaction begun with the engine's defaults gets: concurrency,
// write, wait, and the wait above as its lock time-out (read committed instead while a
// LeituraConfirmada lives on the calling thread).
QByteArray ParametrosTransacao();
// The attachment parameters (an isc_dpb_version1 block) for the database `nome`: a
// database on this machine's files (a name with no server in it) is attached by the
// embedded engine alone, never offered to a server; any other name keeps them as they are.
// The program's attach routine applies it to every attachment made through it.
QByteArray ParametrosDeAnexo(const QByteArray& nome, const QByteArray& dpb);

// While one lives, the transactions this thread begins with the engine's defaults read
// committed rows instead of a snapshot. A statement of such a transaction that met a row
// another workstation changed and committed meanwhile (an update conflict once the wait
// ends) succeeds when run again in the same transaction; in a snapshot it never would. For
// the bookkeeping rows several workstations write at once (a collection's positions, the
// periods' marks), in transactions that read nothing they must see as of their start.
class LeituraConfirmada {
public:
    LeituraConfirmada();
    ~LeituraConfirmada();
    LeituraConfirmada(const LeituraConfirmada&) = delete;
    LeituraConfirmada& operator=(const LeituraConfirmada&) = delete;
};

// While one lives on the program's main thread, an attachment that thread makes through the
// program's attach routine (a connection's open) is made on a thread of its own while the
// main thread runs its events: a window that opens the database again goes on painting
// and answering while a loaded server answers the attachment's round trips. Whoever makes
// one sees to it that what those events may do meanwhile does not reach the connection
// being opened (a window's buttons held off, as during any of its runs in the background).
class AnexoComEventos {
public:
    AnexoComEventos();
    ~AnexoComEventos();
    AnexoComEventos(const AnexoComEventos&) = delete;
    AnexoComEventos& operator=(const AnexoComEventos&) = delete;
};

// The transaction the Qt driver holding the attachment `anexo` (the value its handle()
// gives) has open: the handle the driver keeps for QSqlDatabase::transaction(), 0 when
// none is open or no driver holds that attachment. The program also supplies the client
// library's attach, detach, commit and rollback routines, which is how it knows the
// driver's attachments and transaction (as values: a driver may be deleted without
// detaching).
quint32 TransacaoDoDriver(quint32 anexo);
// aviso(anexo) runs on the detaching thread just before an attachment detaches, so the
// program's own statements on it can end their transactions (the engine refuses to
// detach an attachment with any open). One at a time; nullptr for none.
void AoDesanexar(void (*aviso)(quint32 anexo));
// The attachment handle an open Firebird connection's driver holds (the driver hands it as
// the handle's plain number); 0 for a connection that is closed or not Firebird's.
quint32 HandleDaConexao(const QSqlDatabase& db);
// The number of the attachment an open Firebird connection holds: given to that attachment
// alone and never again in the process (a handle's value may come back after a detach), so
// it tells a connection opened anew. 0 for a connection that is closed or not Firebird's.
quint64 AnexoDaConexao(const QSqlDatabase& db);

}  // namespace modData
