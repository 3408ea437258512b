#pragma once
// The collector service: with nobody logged in, the automatic-collection plan of the site's
// Firebird database run by the same driver as the collection window (Coleta::CicloColeta),
// so the windows open on desktops and the service share one plan. What the window lists
// in its messages goes to the journal, one line a meter; systemd hears when the database
// is open (READY), what runs (STATUS) and that the service lives (WATCHDOG).
//
// Each communication line of the plan (the serial line, a TCP address or gateway) is
// collected on its own, side by side with the others: the service's main process works
// out the lines from the plan and runs one worker process a line (the same program,
// told its line), whose plan holds the meters of that line alone, collected one after
// another. Two lines cannot share a process: the database connection of the collection
// is one named connection opened from settings in modGeral, the message-box hook,
// the signal pipe and the Firebird client's signal handling are one a process (see
// docs/architecture.md). The main process alone talks to systemd; it starts and stops
// the workers as the plan changes, tells each its line's meters, starts again one that
// died (after a wait that grows) or that gave no sign of life for the watchdog's interval,
// and hands a SIGTERM on to them. A worker tells it, on a pipe, that it lives and which
// meter it collects.
#include "ConfigColetor.h"
#include "ContextoLink.h"
#include "Dialogos.h"
#include "TentativaInterrompida.h"

#include <QSqlDatabase>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QTimer;

namespace Coleta {
class CicloColeta;
}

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
    // alone, one the server does not have yet) is examined again, and how often the main process looks, on its connection,
    // whether the database is asked of it.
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

class ServicoColetor : public JanelaLink {
public:
    ServicoColetor(ConfigColetor config, OpcoesServico opcoes);
    ~ServicoColetor() override;

    // Runs until SIGTERM or SIGINT (or a fault no retry mends); the program's exit status.
    int executa();

    // SIGTERM and SIGINT end the run: installed once, before executa().
    static void instalaSinais();

    void DefinePainel(const QString& chave, const QString& texto) override;
    QString Painel(const QString& chave) const override;

private:
    struct Trabalhador;
    int supervisiona();
    void atualizaLinhas();
    void iniciaTrabalhador(Trabalhador& t);
    void trabalhadorTerminou(const QString& linha, int status, bool normal);
    void encerraLinhas();
    void notificaLinhas();
    void recebeDoTrabalhador(Trabalhador& t);
    void vigiaTrabalhadores();
    void ultimaDoPlano();

    enum class Abertura { Aberta, Recusada, Parada };
    Abertura abreBanco();
    // The exam before the database is opened: what keeps the service away (empty: nothing).
    QString impedimento();
    void anotaImpedimento(const QString& texto);
    void vigiaBanco();
    std::optional<int> abreComoServico(QTimer& cao);
    bool bancoVivo();
    void defineSerial(ComunicacaoLink& c);
    void aposTick(int proximo);
    void anotaTentativa();
    void sinalDeVida();
    bool leDoPrincipal();
    void soltaPortaOciosa();
    void encerraColeta();
    void espera(std::chrono::milliseconds duracao);

    ConfigColetor m_config;
    OpcoesServico m_opcoes;
    DialogosDiario m_dialogos;
    std::shared_ptr<ContextoLink> m_link;
    std::unique_ptr<Coleta::CicloColeta> m_ciclo;
    QString m_paineis[3];
    qint32 m_codAtual = 0;
    QString m_equipAtual;  // REF/SÉRIE of the attempt running
    qint64 m_ultimaReleitura = 0;
    int m_saida = kSaidaOk;
    std::map<QString, std::unique_ptr<Trabalhador>> m_trabalhadores;
    bool m_parando = false;
    bool m_planoPerdido = false;
    // A worker: when it last told the main process it lives, its note of the attempt
    // under way and when that note was last written, what the main process sent unread.
    qint64 m_ultimoSinal = 0;
    std::optional<NotaTentativa> m_nota;
    qint64 m_notaGravada = 0;
    QByteArray m_entrada;
    // The main process: the last attempt a worker ended, as its journal line said it.
    QString m_ultimaColeta;
    // The database let go (the main process): its workers ended, its connection closed.
    bool m_largado = false;
    qint64 m_ultimoExame = 0;
    QString m_impedimento;  // the last one the journal was told
};

}  // namespace Coletor
