#pragma once
// The whole-database copies of the archive and restore wizards: a backup into a cabinet at
// the destination, and a backup's restore in the place of the live database, embedded or
// through a server. They run on a thread of their own while the window shows where they
// stand (Andamento); nothing here touches Qt's connections or the display, so the caller
// closes and reopens the main connection between the restore's two steps.
#include "ServicosBanco.h"

#include <QMutex>
#include <QString>

#include <atomic>

namespace modArquivo {

// Where a run stands: written by its thread, read by the window's.
class Andamento
{
public:
    struct Quadro {
        int texto = 0;     // the step's text number: %1 done, %2 of a known total, in MB
        qint64 feito = 0;  // bytes
        qint64 total = 0;  // bytes; 0: not known
        QString linha;     // the engine's last line in this step
    };
    // A new step. When observado names a file or a folder, the step's progress is its size
    // (the files in it), read as the window asks.
    void etapa(int texto, qint64 total = 0, const QString& observado = {});
    void feito(qint64 bytes);
    void linha(const QString& linha);
    Quadro quadro() const;
    // What the window shows of it: the step's text with its figures, and the line below.
    static QString Texto(const Quadro& q);

private:
    mutable QMutex mutex_;
    Quadro quadro_;
    QString observado_;
};

// How a run ended.
struct DesfechoCopia {
    bool ok = false;
    FalhaServico falha = FalhaServico::Nenhuma;
    QString erro;  // the engine's or the step's own words
};

// What the user is told of a run that did not end well: a refused password, a server that
// does not answer, a user who may not create databases and another attachment in the way
// said as such, in the user's language; anything else with its own words.
QString TextoDesfecho(const DesfechoCopia& d, const AcessoServico& acesso);

// The backup of the database banco into the cabinet nomeCabine in pastaDestino: the engine
// writes the backup file in a private folder under pastaTrabalho that goes with it, and the
// cabinet is packed at the destination as that file grows, read back whole and only then
// given its name (another file of that name is never replaced). parar (set from another
// thread) stops it at its next check; a failure or a stop leaves nothing at the destination.
DesfechoCopia BackupEmCabine(const AcessoServico& acesso, const QString& banco, const QString& pastaTrabalho,
                        const QString& nomeCabine, const QString& pastaDestino, Andamento& andamento,
                        const std::atomic<bool>& parar);

// The restore of a backup (a cabinet holding one .fbk) in the place of the live database.
//
// Embedded, as always: the backup restored whole into a new file beside the live one and
// checked; the live file kept beside it (".anterior-yyyyMMdd-HHmmss") as the new one takes
// its place (TrocaBanco, which a start finishes or undoes when it was stopped half-way).
// Through a server nothing can be renamed on its disk, and a restore over a database drops
// it before it makes the new one, so nothing is dropped before it is known to work: the
// backup is restored whole beside the live database (which also proves the right to create
// databases there) and checked, then marked (MarcaRestauracao) and backed up again to this
// side, and the live database's own backup is kept on the server beside it
// (".anterior-yyyyMMdd-HHmmss.fbk", marked too); only then, with no attachment of this
// program open, is the marked backup restored over the live database, checked, and its
// mark taken off. If that fails the kept backup is restored in its place the same way. A
// restore that stops half-way (a kill, a lost network, a full disk) leaves a marked
// database that no start opens for work (ExameRestauracao).
class RestauracaoBackup
{
public:
    RestauracaoBackup(const AcessoServico& acesso, const QString& vivo, const QString& versaoPrograma,
                      Andamento& andamento);
    ~RestauracaoBackup();

    // With the live database still attached: unpacks the cabinet under pastaTrabalho and
    // does every step that leaves the live database as it is. parar is honoured here.
    bool prepara(const QString& cabine, const QString& pastaTrabalho, const std::atomic<bool>& parar);
    // With no attachment of this program to the live database: puts the backup in its
    // place. It cannot be stopped (an interrupted restore would leave no database).
    bool substitui();

    // What became of the live database after a failure.
    enum class Situacao { Intacta, Recolocada, Perdida };

    const DesfechoCopia& desfecho() const { return desfecho_; }
    Situacao situacao() const { return situacao_; }
    // Where the live database's former contents are kept: through a server, the backup of
    // it on the server's disk (named from the start); embedded, the old file (once swapped).
    QString anterior() const { return anterior_; }
    // What the user is told of a failure: why, and what became of the live database.
    QString texto() const;

private:
    bool falha(const ServicosBanco& s);
    bool falha(const QString& erro);
    bool embutido() const { return acesso_.servidor.trimmed().isEmpty(); }

    AcessoServico acesso_;
    QString vivo_, versao_, novo_, fbk_, pasta_, anterior_, marcado_;
    Andamento& andamento_;
    DesfechoCopia desfecho_;
    qint64 marcaVivo_ = -1;
    Situacao situacao_ = Situacao::Intacta;
};

// What a start finds of a backup's restore that did not end, before the site's database is
// opened, and what it can do about it: embedded, a swap stopped half-way is finished or
// undone; through a server, a database a restore left unfinished, or with indexes
// inactive, is never opened for work, and the kept copy of its former contents can be put
// back in its place.
class ExameRestauracao
{
public:
    enum class Achado {
        Nada,            // nothing left half-way: the database opens as always
        TrocaConcluida,  // the restored database is in place now
        TrocaDesfeita,   // the database is the one it was before the restore
        TrocaFalhou,     // neither could be put in place
        Inacabada,       // a restore over it did not end (its former contents kept: anterior)
        Incompleto,      // not whole (indexes inactive), and no restore names a kept copy
        Ocupado          // another program holds the one attachment the engine lets in: not examined
    };

    // pendente: the kept copy this workstation noted as it began a restore over the live
    // database and did not see end (RestauracaoPendente); empty when none.
    ExameRestauracao(const AcessoServico& acesso, const QString& vivo, const QString& versaoPrograma,
                     const QString& pendente = {});
    Achado examina();
    // May the site's database be opened for work after what examina found.
    bool podeAbrir() const;
    // What the user is told of it (empty: nothing to say). For Inacabada, a question.
    QString texto() const;
    QString anterior() const { return anterior_; }
    // Inacabada: puts the kept copy back in the database's place (on the server) and
    // checks it; true when the database is whole again.
    bool recoloca();
    QString textoRecolocacao() const;
    Achado achado() const { return achado_; }
    // The database was looked at (attached, or known gone): what examina found is known,
    // and a note of a restore that podeAbrir lets go may go.
    bool examinado() const { return examinado_; }

private:
    AcessoServico acesso_;
    QString vivo_, versao_, pendente_, anterior_, detalhe_;
    Achado achado_ = Achado::Nada;
    bool recolocado_ = false;
    bool examinado_ = false;
};

// While it lives, a note under pastaMae (empty: the working folder), with this process's
// mark, of a database a restore makes beside the live one on a server: when the process is
// killed, ApagaBancosAoLado at the next start drops that database, and the note.
class AnotaBancoAoLado
{
public:
    AnotaBancoAoLado(const QString& pastaMae, const AcessoServico& acesso, const QString& banco);
    ~AnotaBancoAoLado();
    AnotaBancoAoLado(const AnotaBancoAoLado&) = delete;
    AnotaBancoAoLado& operator=(const AnotaBancoAoLado&) = delete;

private:
    QString nota_;
};
// Start-up: drops the databases beside the live one that restores of processes no longer
// running left on the server acesso names (as its user), and their notes; a note of
// another server or user stays. Returns how many went.
int ApagaBancosAoLado(const AcessoServico& acesso, const QString& pastaMae = {});

// The workstation's note of a restore over the site's database (through a server) while it
// runs: the database and the kept copy of its former contents. A start that finds the
// database gone, or not whole, offers that copy back even when the restore stopped before
// the database carried its mark.
QString RestauracaoPendente(const AcessoServico& acesso, const QString& vivo);
void AnotaRestauracaoPendente(const AcessoServico& acesso, const QString& vivo, const QString& anterior);

}  // namespace modArquivo
