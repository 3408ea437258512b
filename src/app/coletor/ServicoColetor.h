#pragma once
// The collector service: with nobody logged in, the automatic-collection plan of the site's
// Firebird database run by the same driver as the collection window (Coleta::CicloColeta),
// so the windows open on desktops and the service share one plan. What the window lists
// in its messages goes to the journal, one line a meter; systemd hears when the database
// is open (READY), what runs (STATUS) and that the service lives (WATCHDOG).
//
// Each communication line of the plan (the serial line, a TCP address or gateway) is
// collected on its own, side by side with the others: the service's main process
// (SupervisorColetor) works out the lines from the plan and runs one worker process a line
// (TrabalhadorColetor: the same program, told its line), whose plan holds the meters of
// that line alone, collected one after another. Two lines cannot share a process: the
// database connection of the collection is one named connection opened from settings in
// modGeral, the message-box hook, the signal pipe and the Firebird client's signal
// handling are one a process (see docs/architecture.md). The main process alone talks to
// systemd; it starts and stops the workers as the plan changes, tells each its line's
// meters, starts again one that died (after a wait that grows) or that gave no sign of
// life for the watchdog's interval, and hands a SIGTERM on to them. A worker tells it, on
// a pipe, that it lives and which meter it collects.
//
// This file holds what both kinds of process use: the journal, systemd's notices, the
// boxes, the signals and the opening of the database.
#include "ConfigColetor.h"
#include "Dialogos.h"

#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace Coletor {

// The journal's lines: a priority systemd reads from the line's "<n>" prefix when the
// output goes to the journal (JOURNAL_STREAM), plain lines otherwise.
enum class Prioridade { Erro = 3, Aviso = 4, Info = 6 };
void Diario(Prioridade p, const QString& texto);

// What the service tells systemd (sd_notify); nothing outside a unit.
void Notifica(const QString& estado);

// The boxes of the collection, never shown: each text goes to the journal and the
// question gets its "stop" answer.
class DialogosDiario : public Dialogos {
public:
    Resposta mostra(const Mensagem& m) override;
    std::optional<QString> pedeTexto(const QString& texto, const QString& titulo, const QString& padrao) override;
};

struct OpcoesServico {
    // The folder of the service's own files (systemd's StateDirectory).
    QString pastaEstado;
    // The first wait before trying the server again, and the longest.
    std::chrono::milliseconds esperaInicial{2000};
    std::chrono::milliseconds esperaMaxima{60000};
    // How often the plan is read again from the database while no attempt runs (desktops
    // edit it) and the connection is looked at.
    std::chrono::milliseconds releitura{60000};
    // How often a database that may not be opened (a restore's mark, a request for it
    // alone, one the server does not have yet) is examined again, and how often the main
    // process looks, on its connection, whether the database is asked of it.
    std::chrono::milliseconds reexame{10000};
    std::chrono::milliseconds vigiaBanco{5000};
    // A worker: the communication line whose meters it collects (Coleta::LinhaComunicacao).
    // Empty: the main process, which runs a worker a line.
    QString linha;
    // What the main process starts its workers with: the program (this one) and the
    // settings file (each worker reads it, and the password, itself).
    QString programa;
    QString arquivoConfig;
    // How long a worker may go without a sign of progress before the main process ends it
    // and starts it again: the unit's watchdog interval (WatchdogSec), the bound systemd
    // holds the main process to, when it has one.
    std::chrono::milliseconds vigia{120000};
};

// SIGTERM and SIGINT end the run: installed once, before the run.
void InstalaSinais();
// Put back after the Firebird client took them (it does at an attachment).
void RetomaSinais();
// A signal asked the end.
bool PedidoDeParada();
// The end of the pipe the signal handler writes to (-1: none), and its bytes read away.
int AvisoDeSinal();
void EsvaziaAvisoDeSinal();

// A line as the journal names it.
QString NomeLinha(const QString& linha);
// A duration in whole seconds, for the journal.
QString Segundos(std::chrono::milliseconds d);
// The monotonic clock, in ms.
qint64 Monotonico();

// The result a plan row gets for an attempt the service's end cut: "O processo foi
// interrompido."
constexpr int kTxtInterrompido = 20605;

// The database of the service's settings, through the server, as either kind of process
// opens it: examined first (one a restore left unfinished, that a workstation asked for
// alone, or that the server does not have yet is not used: the service waits and looks
// again), then opened, tried again while the server does not answer.
class BancoServico {
public:
    enum class Abertura { Aberta, Recusada, Parada };
    // vivo: a sign of life given in every wait (a worker's to the main process; none for
    // the main process); notifica: what systemd is told (the main process alone).
    BancoServico(const ConfigColetor& config, const OpcoesServico& opcoes, std::function<void()> vivo,
                 std::function<void(const QString&)> notifica);

    // The database's settings given to the program (nothing of a user's) and the database
    // opened: the program's exit status when it could not be.
    std::optional<int> abreNoInicio();
    // Opened (again); waits meanwhile, a signal ends the wait.
    Abertura abre();
    // The exam before the database is opened: what keeps the service away (empty: nothing).
    QString impedimento();
    // Said once as it begins and once as it ends, in the journal and the status.
    void anotaImpedimento(const QString& texto);
    // The open connection answers.
    bool vivo();
    // A pause that a signal ends at once, with signs of life meanwhile.
    void espera(std::chrono::milliseconds duracao);
    // When the last exam was made (monotonic ms).
    qint64 ultimoExame() const { return m_ultimoExame; }

private:
    void notifica(const QString& texto);

    const ConfigColetor& m_config;
    const OpcoesServico& m_opcoes;
    std::function<void()> m_vivo;
    std::function<void(const QString&)> m_notifica;
    qint64 m_ultimoExame = 0;
    QString m_impedimento;  // the last one the journal was told
};

}  // namespace Coletor
