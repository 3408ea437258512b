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

// The backup of the database banco into the cabinet nomeCabine copied into pastaDestino,
// made in a private folder under pastaTrabalho that goes with it. parar (set from another
// thread) stops it at its next check: nothing is left at the destination.
DesfechoCopia BackupEmCabine(const AcessoServico& acesso, const QString& banco, const QString& pastaTrabalho,
                        const QString& nomeCabine, const QString& pastaDestino, Andamento& andamento,
                        const std::atomic<bool>& parar);

// The restore of a backup (a cabinet holding one .fbk) in the place of the live database.
//
// Embedded, as always: the backup restored whole into a new file beside the live one and
// checked; the live file kept beside it (".anterior-yyyyMMdd-HHmmss") as the new one takes
// its place. Through a server nothing can be renamed on its disk, and a restore over a
// database drops it before it makes the new one, so nothing is dropped before it is known
// to work: the backup's structure is restored beside the live database (which also proves
// the right to create databases there) and checked, then the live database's own backup is
// kept on the server beside it (".anterior-yyyyMMdd-HHmmss.fbk"), and only then, with no
// attachment of this program open, is the backup restored over the live database and
// checked again. If that fails the kept backup is restored in its place.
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
    QString vivo_, versao_, novo_, fbk_, pasta_, anterior_;
    Andamento& andamento_;
    DesfechoCopia desfecho_;
    qint64 marcaVivo_ = -1;
    Situacao situacao_ = Situacao::Intacta;
};

}  // namespace modArquivo
