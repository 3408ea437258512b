#include "SupervisorColetor.h"

#include "Banco.h"
#include "ColetaAutomatica.h"
#include "MensagemRes.h"
#include "Relogio.h"
#include "ServicosBanco.h"
#include "TentativaInterrompida.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QSocketNotifier>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <sys/prctl.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

namespace Coletor {

// The worker of one line, as the main process keeps it.
struct SupervisorColetor::Trabalhador {
    QString linha;
    QProcess* processo = nullptr;  // while it runs
    std::chrono::milliseconds espera{0};  // before it is started again, once it died
    qint64 inicio = 0;                     // when it was started (monotonic ms)
    bool querida = true;                   // the plan still has the line
    std::unique_ptr<QTimer> reinicio;
    qint64 ultimoSinal = 0;                // its last word (monotonic ms)
    bool vencida = false;                  // ended for giving no sign
    QString coletando;                     // REF/SÉRIE of the attempt it runs now
    QList<qint32> codigos;                 // its line's meters, as last sent to it
};

namespace {

// The codes a worker is sent: " 1 2 3".
QByteArray CodigosTexto(const QList<qint32>& codigos)
{
    QByteArray r;
    for (const qint32 c : codigos)
        r += ' ' + QByteArray::number(c);
    return r;
}

}  // namespace

SupervisorColetor::SupervisorColetor(ConfigColetor config, OpcoesServico opcoes)
    : m_config(std::move(config)), m_opcoes(std::move(opcoes)), m_banco(m_config, m_opcoes, {}, Notifica)
{
}

SupervisorColetor::~SupervisorColetor()
{
    for (auto& [linha, t] : m_trabalhadores) {
        if (t->processo) {
            t->processo->disconnect();
            t->processo->kill();
            t->processo->waitForFinished(2000);
            delete t->processo;
            t->processo = nullptr;
        }
    }
    if (Dialogos* d = &Dialogos::atual(); d == &m_dialogos)
        Dialogos::instala(nullptr);
}

// The main process talks to systemd: the watchdog's signs of life, half its interval apart,
// in the waits as well; the boxes go to the journal.
int SupervisorColetor::executa()
{
    QTimer cao;
    Dialogos::instala(&m_dialogos);
    uint64_t usec = 0;
    if (sd_watchdog_enabled(0, &usec) > 0 && usec > 0) {
        m_opcoes.vigia = std::chrono::milliseconds(usec / 1000);
        cao.setInterval(int(std::max<uint64_t>(usec / 2000, 100)));
        QObject::connect(&cao, &QTimer::timeout, [] { Notifica(QStringLiteral("WATCHDOG=1")); });
        cao.start();
    }
    if (const std::optional<int> saida = m_banco.abreNoInicio())
        return *saida;

    std::unique_ptr<QSocketNotifier> aviso;
    if (AvisoDeSinal() >= 0) {
        aviso = std::make_unique<QSocketNotifier>(AvisoDeSinal(), QSocketNotifier::Read);
        QObject::connect(aviso.get(), &QSocketNotifier::activated, [this] {
            EsvaziaAvisoDeSinal();
            encerraLinhas();
        });
    }
    if (PedidoDeParada())
        return kSaidaOk;
    // Attempts the service's last run left unfinished (a power cut): due again now.
    for (const QString& l :
         RetomaInterrompidas(modData::vgConexao(), m_opcoes.pastaEstado, QString(), MensagemRes::De(kTxtInterrompido).guarda()))
        Diario(Prioridade::Aviso, l);
    ultimaDoPlano();
    atualizaLinhas();
    Notifica(QStringLiteral("READY=1"));
    notificaLinhas();
    // Every worker watched: one that gives no sign within the bound is replaced.
    QTimer vigia;
    vigia.setInterval(int(std::clamp<qint64>(m_opcoes.vigia.count() / 8, 250, 5000)));
    QObject::connect(&vigia, &QTimer::timeout, [this] { vigiaTrabalhadores(); });
    vigia.start();
    // The plan read again as the workers read theirs: a line new in it gets its worker, a
    // line gone loses it.
    QTimer releitura;
    releitura.setInterval(int(m_opcoes.releitura.count()));
    QObject::connect(&releitura, &QTimer::timeout, [this] {
        if (!m_parando && !m_largado)
            atualizaLinhas();
    });
    releitura.start();
    QTimer vigiaDoBanco;
    vigiaDoBanco.setInterval(m_opcoes.vigiaBanco);
    QObject::connect(&vigiaDoBanco, &QTimer::timeout, [this] { vigiaBanco(); });
    vigiaDoBanco.start();
    if (PedidoDeParada())
        QMetaObject::invokeMethod(QCoreApplication::instance(), [this] { encerraLinhas(); }, Qt::QueuedConnection);
    QCoreApplication::exec();
    return m_saida;
}

// The database asked of the service (a restore's request, a mark) makes it let go: its
// workers end as at a stop (what was read stored) and its connection closes; it is
// examined again until it may be used, and the lines start again.
void SupervisorColetor::vigiaBanco()
{
    if (m_parando)
        return;
    if (!m_largado) {
        const QString motivo = modArquivo::ImpedimentoNaConexao(modData::vgConexao());
        if (motivo.isEmpty())
            return;
        m_banco.anotaImpedimento(motivo);
        m_largado = true;
        for (auto& [linha, t] : m_trabalhadores) {
            if (t->reinicio)
                t->reinicio->stop();
            if (t->processo)
                t->processo->terminate();
        }
        modData::vgConexao().close();
        return;
    }
    if (Relogio::atual().monotonicoMs() - m_banco.ultimoExame() < m_opcoes.reexame.count())
        return;
    const QString motivo = m_banco.impedimento();
    m_banco.anotaImpedimento(motivo);
    if (!motivo.isEmpty())
        return;
    QSqlDatabase db = modData::vgConexao();
    modData::ConfiguraConexao(db);
    const bool aberta = db.open();
    RetomaSinais();
    if (!aberta)
        return;  // looked at again at the next turn
    m_largado = false;
    atualizaLinhas();
}

void SupervisorColetor::atualizaLinhas()
{
    bool lido = false;
    QSqlError erro;
    QList<Coleta::LinhaDoPlano> plano;
    if (m_banco.vivo()) {
        plano = Coleta::PlanoPorLinha(modData::vgConexao(), &lido, &erro);
    } else {
        // one try at once: the workers wait for the server on their own
        QSqlDatabase db = modData::vgConexao();
        db.close();
        modData::ConfiguraConexao(db);
        const bool aberta = db.open();
        RetomaSinais();
        if (aberta)
            plano = Coleta::PlanoPorLinha(db, &lido, &erro);
        else
            erro = db.lastError();
    }
    if (!lido) {
        if (!m_planoPerdido)
            Diario(Prioridade::Aviso, QStringLiteral("O plano não pôde ser lido do servidor %1 (%3); as linhas em coleta "
                                                     "continuam, nova leitura em %2 s.")
                                          .arg(m_config.servidor, Segundos(m_opcoes.releitura), erro.text().trimmed()));
        m_planoPerdido = true;
        return;
    }
    m_planoPerdido = false;
    QStringList linhas;
    for (const Coleta::LinhaDoPlano& lp : plano) {
        const QString& l = lp.linha;
        linhas << l;
        auto& t = m_trabalhadores[l];
        if (!t) {
            t = std::make_unique<Trabalhador>();
            t->linha = l;
            t->espera = m_opcoes.esperaInicial;
        }
        // a worker reads its own meters alone: told which when they change
        if (t->codigos != lp.codigos) {
            t->codigos = lp.codigos;
            if (t->processo)
                t->processo->write(QByteArrayLiteral("P") + CodigosTexto(t->codigos) + '\n');
        }
        if (!t->querida || (!t->processo && !(t->reinicio && t->reinicio->isActive()))) {
            t->querida = true;
            if (!t->processo)
                iniciaTrabalhador(*t);
        }
    }
    for (auto it = m_trabalhadores.begin(); it != m_trabalhadores.end();) {
        Trabalhador& t = *it->second;
        if (linhas.contains(t.linha)) {
            ++it;
            continue;
        }
        t.querida = false;
        if (t.processo) {
            // its attempt under way ends as a stop ends it; the line goes once it has
            Diario(Prioridade::Info, QStringLiteral("Linha %1 fora do plano: a sua coleta termina.").arg(NomeLinha(t.linha)));
            t.processo->terminate();
            ++it;
        } else {
            it = m_trabalhadores.erase(it);
        }
    }
    notificaLinhas();
}

// What systemctl status shows: the lines, the meters being collected now (as their
// workers said), the last attempt with its time.
void SupervisorColetor::notificaLinhas()
{
    QStringList agora;
    for (const auto& [linha, t] : m_trabalhadores)
        if (t->processo && !t->coletando.isEmpty())
            agora << t->coletando;
    QString texto = QStringLiteral("STATUS=Coleta automática: %1 linhas de comunicação; ").arg(m_trabalhadores.size());
    if (agora.isEmpty())
        texto += QStringLiteral("nenhum medidor em coleta agora");
    else if (agora.size() <= 4)
        texto += QStringLiteral("em coleta agora: ") + agora.join(QStringLiteral(", "));
    else
        texto += QStringLiteral("em coleta agora: %1 medidores (%2, ...)").arg(agora.size()).arg(agora.mid(0, 4).join(QStringLiteral(", ")));
    if (!m_ultimaColeta.isEmpty())
        texto += QStringLiteral("; última coleta: ") + m_ultimaColeta;
    Notifica(texto);
}

// The plan's last attempt as its rows hold it, with its time, until a worker ends one.
void SupervisorColetor::ultimaDoPlano()
{
    QSqlQuery q(modData::vgConexao());
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("SELECT FIRST 1 REF, SERIE, COLETA_DATA, COLETA_RESULT FROM EQUIP WHERE COLETA_AUTO=1 AND "
                              "COLETA_DATA IS NOT NULL ORDER BY COLETA_DATA DESC"))
        && q.next())
        m_ultimaColeta = QStringLiteral("%1 %2/%3: %4")
                             .arg(q.value(2).toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                                  q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                                  TextoDoGuardado(q.value(3).toString()));
}

// A worker's words (AoPrincipal): each one a sign that it lives.
void SupervisorColetor::recebeDoTrabalhador(Trabalhador& t)
{
    bool mudou = false;
    while (t.processo && t.processo->canReadLine()) {
        const QString linha = QString::fromUtf8(t.processo->readLine()).trimmed();
        t.ultimoSinal = Monotonico();
        if (linha.startsWith(QLatin1String("I "))) {
            t.coletando = linha.mid(2);
            mudou = true;
        } else if (linha.startsWith(QLatin1String("F "))) {
            t.coletando.clear();
            m_ultimaColeta = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss ")) + linha.mid(2);
            mudou = true;
        }
    }
    if (mudou && !m_parando)
        notificaLinhas();
}

// A worker that gave no sign within the bound (stopped, hung in a call that does not
// return) is killed; its end starts it again as any worker's that died.
void SupervisorColetor::vigiaTrabalhadores()
{
    if (m_parando)
        return;
    const qint64 agora = Monotonico();
    for (auto& [linha, t] : m_trabalhadores) {
        if (!t->processo || t->vencida || agora - t->ultimoSinal <= m_opcoes.vigia.count())
            continue;
        t->vencida = true;
        Diario(Prioridade::Erro, QStringLiteral("A coleta da linha %1 não deu sinal de andamento em %2 s%3: o processo "
                                                "%4 é encerrado e iniciado de novo.")
                                     .arg(NomeLinha(linha), Segundos(m_opcoes.vigia),
                                          t->coletando.isEmpty() ? QString() : QStringLiteral(" (coletando %1)").arg(t->coletando))
                                     .arg(t->processo->processId()));
        t->processo->kill();
    }
}

void SupervisorColetor::iniciaTrabalhador(Trabalhador& t)
{
    auto* p = new QProcess;
    // Only the main process talks to systemd.
    QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"NOTIFY_SOCKET", "WATCHDOG_USEC", "WATCHDOG_PID"})
        amb.remove(QLatin1String(v));
    p->setProcessEnvironment(amb);
    // its journal lines straight to the journal; its words to this process on its output,
    // this process's to it on its input
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A worker never outlives the service, whatever ends it.
    const pid_t pai = ::getpid();
    p->setChildProcessModifier([pai] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != pai)
            ::_exit(kSaidaFalha);
    });
    p->setProgram(m_opcoes.programa);
    p->setArguments({QStringLiteral("--config"), m_opcoes.arquivoConfig, QStringLiteral("--linha"), t.linha});
    const QString linha = t.linha;
    QObject::connect(p, &QProcess::finished, [this, linha](int status, QProcess::ExitStatus e) {
        trabalhadorTerminou(linha, status, e == QProcess::NormalExit);
    });
    QObject::connect(p, &QProcess::errorOccurred, [this, linha](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            trabalhadorTerminou(linha, -1, false);
    });
    QObject::connect(p, &QProcess::readyReadStandardOutput, [this, linha] {
        if (const auto i = m_trabalhadores.find(linha); i != m_trabalhadores.end())
            recebeDoTrabalhador(*i->second);
    });
    t.processo = p;
    t.inicio = Relogio::atual().monotonicoMs();
    t.ultimoSinal = Monotonico();
    t.vencida = false;
    t.coletando.clear();
    p->start();
    p->write(QByteArrayLiteral("P") + CodigosTexto(t.codigos) + '\n');
}

void SupervisorColetor::trabalhadorTerminou(const QString& linha, int status, bool normal)
{
    const auto it = m_trabalhadores.find(linha);
    if (it == m_trabalhadores.end() || !it->second->processo)
        return;
    Trabalhador& t = *it->second;
    t.processo->deleteLater();
    t.processo = nullptr;
    t.coletando.clear();
    if (m_parando) {
        for (const auto& [l, outro] : m_trabalhadores)
            if (outro->processo)
                return;
        Diario(Prioridade::Info, QStringLiteral("Coleta automática encerrada."));
        QCoreApplication::exit(m_saida);
        return;
    }
    if (!t.querida) {
        m_trabalhadores.erase(it);
        notificaLinhas();
        return;
    }
    if (m_largado)
        return;  // started again once the database may be used
    // Settings no try mends (the server refused the worker): the whole service ends so.
    if (normal && (status == kSaidaSenhaRecusada || status == kSaidaConfiguracao)) {
        Diario(Prioridade::Erro, QStringLiteral("A coleta da linha %1 terminou com o status %2; o serviço encerra.")
                                     .arg(NomeLinha(linha))
                                     .arg(status));
        m_saida = status;
        encerraLinhas();
        return;
    }
    // Died: started again after a wait that doubles up to its longest, back to the first
    // once a worker ran longer than the longest.
    const qint64 durou = Relogio::atual().monotonicoMs() - t.inicio;
    if (durou > m_opcoes.esperaMaxima.count())
        t.espera = m_opcoes.esperaInicial;
    const QString causa = normal ? QStringLiteral("status %1").arg(status) : QStringLiteral("interrompida");
    Diario(Prioridade::Aviso, QStringLiteral("A coleta da linha %1 terminou (%2); nova tentativa em %3 s.")
                                  .arg(NomeLinha(linha), causa, Segundos(t.espera)));
    if (!t.reinicio) {
        t.reinicio = std::make_unique<QTimer>();
        t.reinicio->setSingleShot(true);
        QObject::connect(t.reinicio.get(), &QTimer::timeout, [this, linha] {
            const auto i = m_trabalhadores.find(linha);
            if (i != m_trabalhadores.end() && i->second->querida && !i->second->processo && !m_parando) {
                iniciaTrabalhador(*i->second);
                notificaLinhas();
            }
        });
    }
    t.reinicio->start(int(t.espera.count()));
    t.espera = std::min(t.espera * 2, m_opcoes.esperaMaxima);
    notificaLinhas();
}

// The end: each worker stops its attempt as a stop does (what was read is stored); one
// that has not ended after 10 s (a hundred lines end in some 3 s, a loaded machine's
// share of them later), still inside systemd's wait (TimeoutStopSec=15), is killed.
void SupervisorColetor::encerraLinhas()
{
    if (m_parando)
        return;
    m_parando = true;
    Notifica(QStringLiteral("STOPPING=1"));
    bool algum = false;
    for (auto& [linha, t] : m_trabalhadores) {
        if (t->reinicio)
            t->reinicio->stop();
        if (t->processo) {
            algum = true;
            t->processo->terminate();
        }
    }
    if (!algum) {
        Diario(Prioridade::Info, QStringLiteral("Coleta automática encerrada."));
        QCoreApplication::exit(m_saida);
        return;
    }
    Notifica(QStringLiteral("STATUS=Encerrando: cada linha guarda o que leu e termina"));
    QTimer::singleShot(std::chrono::seconds(10), QCoreApplication::instance(), [this] {
        for (auto& [linha, t] : m_trabalhadores)
            if (t->processo) {
                Diario(Prioridade::Aviso,
                       QStringLiteral("A coleta da linha %1 não terminou a tempo.").arg(NomeLinha(linha)));
                t->processo->kill();
            }
    });
}

}  // namespace Coletor
