#include "ServicoColetor.h"

#include "AberturaBanco.h"
#include "Banco.h"
#include "CicloColeta.h"
#include "ColetaAutomatica.h"
#include "Globais.h"
#include "MensagemRes.h"
#include "Periodos.h"
#include "PortasSeriais.h"
#include "Relogio.h"
#include "Textos.h"
#include "ServicosBanco.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <optional>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <ibase.h>
#include <sys/prctl.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

namespace Coletor {

namespace {

std::atomic<bool> g_parar{false};
int g_aviso[2] = {-1, -1};  // the signal's self-pipe: the handler writes, the event loop reads

void TrataSinal(int)
{
    g_parar = true;
    if (g_aviso[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] const ssize_t n = ::write(g_aviso[1], &c, 1);
    }
}

void InstalaTratadores()
{
    struct sigaction sa {};
    sa.sa_handler = TrataSinal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

// The Firebird client takes SIGINT and SIGTERM for itself on its first attachment and,
// left alone, shuts its connections down under the collection (what was read could not
// be stored). Its shutdown for a signal is refused: the service closes the database
// itself once the collection has stored what it read.
int ConfirmaDesligamento(const int motivo, const int fase, void*)
{
    return fase == fb_shut_confirmation && motivo == fb_shutrsn_signal ? 1 : 0;
}

bool NoDiario() { return !qEnvironmentVariableIsEmpty("JOURNAL_STREAM"); }

QString Segundos(std::chrono::milliseconds d) { return QString::number(double(d.count()) / 1000.0, 'f', 0); }

qint64 Monotonico()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A worker's word to the main process, a line on its standard output (a pipe the main
// process reads): "V" it lives, "I text" an attempt began, "F text" an attempt ended (its
// journal line). The pipe never blocks the worker: a word it has no room for is dropped.
void AoPrincipal(char tipo, const QString& texto = {})
{
    QByteArray b(1, tipo);
    if (!texto.isEmpty())
        b += ' ' + texto.toUtf8().replace('\n', ' ');
    b += '\n';
    [[maybe_unused]] const ssize_t n = ::write(STDOUT_FILENO, b.constData(), size_t(b.size()));
}

// The result a plan row gets for an attempt the service's end cut: "O processo foi
// interrompido."
constexpr int kTxtInterrompido = 20605;

}  // namespace

void Diario(Prioridade p, const QString& texto)
{
    // one line each: a text with line ends would read as several entries
    QString linha = texto;
    linha.replace(QLatin1Char('\r'), QString()).replace(QLatin1Char('\n'), QStringLiteral(" / "));
    const QByteArray b = (NoDiario() ? QStringLiteral("<%1>").arg(int(p)) : QString()).toUtf8() + linha.toUtf8() + '\n';
    std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
    std::fflush(stderr);
}

void Notifica(const QString& estado) { sd_notify(0, estado.toUtf8().constData()); }

Dialogos::Resposta DialogosDiario::mostra(const Mensagem& m)
{
    Diario(m.icone == Critico ? Prioridade::Erro : Prioridade::Aviso,
           m.titulo.isEmpty() ? m.texto : m.titulo + QStringLiteral(": ") + m.texto);
    return respostaDeParada(m);
}

std::optional<QString> DialogosDiario::pedeTexto(const QString&, const QString&, const QString&)
{
    return std::nullopt;
}

// The worker of one line, as the main process keeps it.
struct ServicoColetor::Trabalhador {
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

// A line as the journal names it.
QString NomeLinha(const QString& linha)
{
    if (linha == QLatin1String("S"))
        return QStringLiteral("serial");
    if (linha.startsWith(QLatin1String("T:")))
        return QStringLiteral("TCP ") + linha.mid(2);
    return linha;
}

}  // namespace

ServicoColetor::ServicoColetor(ConfigColetor config, OpcoesServico opcoes)
    : m_config(std::move(config)), m_opcoes(std::move(opcoes))
{
}

ServicoColetor::~ServicoColetor()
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
    m_ciclo.reset();
    m_link.reset();
    if (Dialogos* d = &Dialogos::atual(); d == &m_dialogos)
        Dialogos::instala(nullptr);
}

void ServicoColetor::instalaSinais()
{
    if (g_aviso[0] < 0) {
        if (::pipe2(g_aviso, O_CLOEXEC | O_NONBLOCK) != 0)
            g_aviso[0] = g_aviso[1] = -1;
        ISC_STATUS_ARRAY estado;
        fb_shutdown_callback(estado, ConfirmaDesligamento, fb_shut_confirmation, nullptr);
        // a word to a process that ended is lost, not the end of this one
        ::signal(SIGPIPE, SIG_IGN);
    }
    InstalaTratadores();
}

void ServicoColetor::DefinePainel(const QString& chave, const QString& texto)
{
    static const char* const nomes[3] = {"stat", "prot", "dhc"};
    for (int i = 0; i < 3; ++i)
        if (chave == QLatin1String(nomes[i]))
            m_paineis[i] = texto;
}

QString ServicoColetor::Painel(const QString& chave) const
{
    static const char* const nomes[3] = {"stat", "prot", "dhc"};
    for (int i = 0; i < 3; ++i)
        if (chave == QLatin1String(nomes[i]))
            return m_paineis[i];
    return {};
}

// A pause that a signal ends at once; the watchdog timer runs meanwhile.
void ServicoColetor::espera(std::chrono::milliseconds duracao)
{
    if (g_parar)
        return;
    QEventLoop laco;
    QTimer::singleShot(duracao, &laco, &QEventLoop::quit);
    // a worker waiting as it should still lives
    QTimer vivo;
    QObject::connect(&vivo, &QTimer::timeout, [this] { sinalDeVida(); });
    vivo.start(1000);
    std::unique_ptr<QSocketNotifier> aviso;
    if (g_aviso[0] >= 0) {
        aviso = std::make_unique<QSocketNotifier>(g_aviso[0], QSocketNotifier::Read);
        QObject::connect(aviso.get(), &QSocketNotifier::activated, &laco, &QEventLoop::quit);
    }
    laco.exec();
}

// The main connection through the server; while the server does not answer, tried again
// with a wait that doubles up to its longest; while the server has no such database, looked
// for again at every exam. A refusal ends the service: no try mends it.
ServicoColetor::Abertura ServicoColetor::abreBanco()
{
    QSqlDatabase db = QSqlDatabase::contains(modData::NomeConexao())
                          ? QSqlDatabase::database(modData::NomeConexao(), false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), modData::NomeConexao());
    const QString local = m_config.servidor + QLatin1Char(':') + m_config.banco;
    std::chrono::milliseconds espera = m_opcoes.esperaInicial;
    for (;;) {
        if (g_parar)
            return Abertura::Parada;
        db.close();
        modData::ConfiguraConexao(db);
        // One exam before the database is used: one a restore left unfinished, or that a
        // workstation asked for alone, is not opened; the service waits and looks again.
        if (const QString motivo = impedimento(); !motivo.isEmpty()) {
            anotaImpedimento(motivo);
            this->espera(m_opcoes.reexame);
            continue;
        }
        const bool aberta = db.open();
        // the client library put its own handlers in place of ours
        InstalaTratadores();
        if (aberta) {
            anotaImpedimento(QString());
            return Abertura::Aberta;
        }
        const QSqlError erro = db.lastError();
        switch (modData::ClassificaFalhaAbertura(erro)) {
        case modData::FalhaAbertura::Recusada:
            Diario(Prioridade::Erro, QStringLiteral("O servidor %1 recusou o usuário %2 ou a senha.")
                                         .arg(m_config.servidor, m_config.usuario));
            return Abertura::Recusada;
        case modData::FalhaAbertura::Ausente:
            // Gone for a moment while a restore or a put-back the service waits for replaces
            // it, or not there yet (the package installed before the site's database was
            // created or restored): waited for as a restore's mark is, looked at again at
            // every exam, never an end that systemd would leave down.
            if (const QString ausente = QStringLiteral("O banco de dados %1 não existe no servidor.").arg(local);
                m_impedimento.isEmpty() || m_impedimento == ausente)
                anotaImpedimento(ausente);
            else
                anotaImpedimento(QStringLiteral("O banco de dados está sendo substituído."));
            this->espera(m_opcoes.reexame);
            continue;
        default:
            break;
        }
        sinalDeVida();
        const QString texto = QStringLiteral("Servidor %1 inacessível (%2); nova tentativa em %3 s.")
                                  .arg(m_config.servidor, erro.text().trimmed(), Segundos(espera));
        Diario(Prioridade::Aviso, texto);
        // Up and waiting, not failing: systemd's start (its 90 s bound) would otherwise end a
        // service that waits for a server coming up later than it, and start it over.
        Notifica(QStringLiteral("READY=1\nSTATUS=") + texto);
        this->espera(espera);
        espera = std::min(espera * 2, m_opcoes.esperaMaxima);
    }
}

QString ServicoColetor::impedimento()
{
    m_ultimoExame = Relogio::atual().monotonicoMs();
    const modArquivo::AcessoServico acesso{m_config.servidor, m_config.usuario, m_config.senha};
    bool anexado = false;
    const modArquivo::MarcaRestauracao m = modArquivo::LeMarcaRestauracao(acesso, m_config.banco, &anexado);
    InstalaTratadores();
    // not attached for another cause: the opening says why, as always
    return anexado || m.ocupado ? m.impedimento() : QString();
}

// Said once as it begins and once as it ends, in the journal and the status; systemd hears
// the service is up meanwhile (it waits, it does not fail).
void ServicoColetor::anotaImpedimento(const QString& texto)
{
    if (texto == m_impedimento)
        return;
    m_impedimento = texto;
    if (texto.isEmpty()) {
        Diario(Prioridade::Info, QStringLiteral("O banco de dados %1:%2 pode ser usado de novo.")
                                     .arg(m_config.servidor, m_config.banco));
        return;
    }
    const QString linha = texto + QStringLiteral(" O serviço não usa o banco de dados %1:%2; novo exame a cada %3 s.")
                                      .arg(m_config.servidor, m_config.banco, Segundos(m_opcoes.reexame));
    Diario(Prioridade::Aviso, linha);
    Notifica(QStringLiteral("READY=1\nSTATUS=") + linha);
}

// The main process: the database asked of it (a restore's request, a mark) makes it let
// go: its workers end as at a stop (what was read stored) and its connection closes; it
// is examined again until it may be used, and the lines start again.
void ServicoColetor::vigiaBanco()
{
    if (m_parando)
        return;
    if (!m_largado) {
        const QString motivo = modArquivo::ImpedimentoNaConexao(modData::vgConexao());
        if (motivo.isEmpty())
            return;
        anotaImpedimento(motivo);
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
    if (Relogio::atual().monotonicoMs() - m_ultimoExame < m_opcoes.reexame.count())
        return;
    const QString motivo = impedimento();
    anotaImpedimento(motivo);
    if (!motivo.isEmpty())
        return;
    QSqlDatabase db = modData::vgConexao();
    modData::ConfiguraConexao(db);
    const bool aberta = db.open();
    InstalaTratadores();
    if (!aberta)
        return;  // looked at again at the next turn
    m_largado = false;
    atualizaLinhas();
}

bool ServicoColetor::bancoVivo()
{
    QSqlDatabase db = modData::vgConexao();
    if (!db.isOpen())
        return false;
    QSqlQuery q(db);
    return q.exec(QStringLiteral("SELECT 1 FROM RDB$DATABASE")) && q.next();
}

// The program's settings as the service's file gives them (nothing of a user's), the
// boxes to the journal, the watchdog's signs of life on `cao` (a worker has none: only
// the main process speaks to systemd) and the database opened; the program's exit status
// when it could not be.
std::optional<int> ServicoColetor::abreComoServico(QTimer& cao)
{
    modGeral::vgServidorBanco = m_config.servidor;
    modGeral::vgCaminhoBanco = m_config.banco;
    modGeral::vgUsuarioBanco = m_config.usuario;
    modGeral::vgSenhaBanco = m_config.senha;
    Dialogos::instala(&m_dialogos);

    uint64_t usec = 0;
    if (sd_watchdog_enabled(0, &usec) > 0 && usec > 0) {
        if (m_opcoes.linha.isEmpty())
            m_opcoes.vigia = std::chrono::milliseconds(usec / 1000);
        cao.setInterval(int(std::max<uint64_t>(usec / 2000, 100)));
        QObject::connect(&cao, &QTimer::timeout, [] { Notifica(QStringLiteral("WATCHDOG=1")); });
        cao.start();
    }

    Notifica(QStringLiteral("STATUS=Abrindo o banco de dados %1:%2").arg(m_config.servidor, m_config.banco));
    switch (abreBanco()) {
    case Abertura::Aberta:
        break;
    case Abertura::Recusada:
        return kSaidaSenhaRecusada;
    case Abertura::Parada:
        return kSaidaOk;
    }
    Diario(Prioridade::Info,
           QStringLiteral("Banco de dados %1:%2 aberto.").arg(m_config.servidor, m_config.banco));
    return std::nullopt;
}

int ServicoColetor::executa()
{
    if (m_opcoes.linha.isEmpty())
        return supervisiona();
    // The watchdog: half its interval between two signs of life, in the waits as well.
    QTimer cao;
    // what it tells the main process never blocks it; what the main process sends is read
    // as it comes
    ::fcntl(STDOUT_FILENO, F_SETFL, ::fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
    ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    m_ultimoSinal = 0;
    sinalDeVida();
    if (const std::optional<int> saida = abreComoServico(cao))
        return *saida;
    // an attempt of this line a worker before this one left unfinished (it was killed)
    for (const QString& l : RetomaInterrompidas(modData::vgConexao(), m_opcoes.pastaEstado, m_opcoes.linha,
                                                MensagemRes::De(kTxtInterrompido).guarda()))
        Diario(Prioridade::Aviso, l);

    m_link = std::make_shared<ContextoLink>();
    const QString pastaLog = m_opcoes.pastaEstado + QStringLiteral("/mlog");
    if (m_config.log)
        QDir().mkpath(pastaLog);
    m_link->servicos.pastaLogs = [pastaLog] { return pastaLog; };
    m_link->servicos.bip = [] {};
    // A gateway is searched for at its factory address only (no user's settings here).
    m_link->servicos.enderecosGateway = [] { return QList<EnderecoGateway>{{QStringLiteral("10.0.0.200"), 502}}; };

    // The communication settings of the service's file (the desktop takes them from the
    // user's); only the line of the serial meters opens the serial port.
    ComunicacaoLink comunicacao;
    comunicacao.servAtivo = m_config.servAtivo;
    comunicacao.portaAtivo = m_config.portaAtivo;
    comunicacao.tcpDireto = m_config.tcpDireto;
    if (m_opcoes.linha == QLatin1String("S"))
        defineSerial(comunicacao);
    m_link->defineComunicacao(comunicacao);

    Coleta::OpcoesCiclo opcoes;
    opcoes.automatico = true;
    opcoes.ajustes = [a = Coleta::AjustesColeta{m_config.modoTeste, m_config.somenteConsumo, m_config.somenteConsED}] {
        return a;
    };
    opcoes.mensagensConexao = false;
    opcoes.parar = [] { return g_parar.load(); };
    // No pause between the plan's steps; a step is where an attempt begins: said at once,
    // not once its tick (the whole collection) is over.
    opcoes.pausaPlano = [this](std::chrono::milliseconds) {
        anotaTentativa();
        sinalDeVida();
    };
    Coleta::GanchosColeta ganchos;
    // A long run gives signs of life as it reads.
    ganchos.andamento = [this] { sinalDeVida(); };
    // The stored periods: each meter's once its attempt is over (anotaTentativa), not every
    // marked meter of the site as the cycle ends. At a stop a hundred workers doing that
    // at once kept the server busy past systemd's wait; a meter a stop cut stays marked
    // for the next recalculation (its next attempt's, a desktop's start).
    ganchos.recalcula = [](QSqlDatabase) {};
    m_ciclo = std::make_unique<Coleta::CicloColeta>(m_link, this, Relogio::atual(), m_dialogos,
                                                    [] { return modData::vgConexao(); }, std::move(opcoes),
                                                    std::move(ganchos));
    m_ciclo->defineAposTick([this](int proximo) { aposTick(proximo); });
    Coleta::ColetaAutomatica& plano = *m_ciclo->automatica();
    plano.defineLinha(m_opcoes.linha);
    plano.CarregaPrograma();
    m_ciclo->estado().mostraProgramados();
    Diario(Prioridade::Info, QStringLiteral("Linha %1: ").arg(NomeLinha(m_opcoes.linha)) + m_ciclo->estado().status());
    Notifica(QStringLiteral("READY=1\nSTATUS=") + m_ciclo->estado().status());
    m_ultimaReleitura = Relogio::atual().monotonicoMs();
    plano.inicia();
    anotaTentativa();

    QSocketNotifier doPrincipal(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&doPrincipal, &QSocketNotifier::activated, [this, &doPrincipal] {
        if (!leDoPrincipal())
            doPrincipal.setEnabled(false);  // the main process went (its workers go with it)
    });
    std::unique_ptr<QSocketNotifier> aviso;
    if (g_aviso[0] >= 0) {
        aviso = std::make_unique<QSocketNotifier>(g_aviso[0], QSocketNotifier::Read);
        QObject::connect(aviso.get(), &QSocketNotifier::activated, [this] {
            char c[16];
            while (::read(g_aviso[0], c, sizeof c) > 0) {
            }
            // Inside a tick the run stops at its next exchange and the tick's end closes.
            if (m_ciclo && !m_ciclo->noTick()) {
                encerraColeta();
                QCoreApplication::exit(m_saida);
            }
        });
    }
    if (g_parar) {
        encerraColeta();
        return m_saida;
    }
    m_ciclo->inicia();
    QCoreApplication::exec();
    return m_saida;
}

// The serial port of the settings, kept by its identity (its by-id link, else its path):
// the link opens that device whatever number the machine gives it now, and a port that is
// gone fails the serial meters alone. Without one, the USB adapters are searched.
void ServicoColetor::defineSerial(ComunicacaoLink& c)
{
    if (m_config.portaSerial.isEmpty())
        return;
    const QString dado = m_config.portaSerial;
    const QString real = QFileInfo(dado).canonicalFilePath();
    const QList<PortaSistema> portas = PortasSeriaisDoSistema();
    c.portaSerial = 1;
    c.idPortaSerial = real.isEmpty() ? dado : real;
    bool achada = false;
    for (qsizetype i = 0; i < portas.size() && !achada; ++i) {
        const PortaSistema& p = portas.at(i);
        if (p.identidade == dado || p.caminho == dado || (!real.isEmpty() && p.caminho == real)) {
            c.portaSerial = int(i) + 1;
            c.idPortaSerial = IdentidadePorta(p);
            achada = true;
        }
    }
    // A device the list does not name (passed into a container, a virtual serial driver)
    // is opened by its path as given.
    if (!achada && !DispositivoSerialNoCaminho(c.idPortaSerial))
        Diario(Prioridade::Aviso, QStringLiteral("A porta serial %1 não existe agora: os medidores seriais falham até "
                                                 "que ela volte.")
                                      .arg(dado));
    m_link->servicos.portas = std::make_shared<CatalogoPortasSistema>(c.portaSerial);
}

// A worker tells the main process it lives, at most once a second.
void ServicoColetor::sinalDeVida()
{
    if (m_opcoes.linha.isEmpty())
        return;
    const qint64 agora = Monotonico();
    if (m_ultimoSinal != 0 && agora - m_ultimoSinal < 1000)
        return;
    m_ultimoSinal = agora;
    AoPrincipal('V');
    // the note of the attempt under way follows its plan row's date (every 30 s: it only
    // has to stay within an interval of it)
    if (m_nota && m_ciclo && agora - m_notaGravada >= 30000) {
        if (const Coleta::LinhaPrograma* l = m_ciclo->automatica()->linha(m_nota->codEquip)) {
            m_nota->ultima = std::max(m_nota->ultima, l->dtColeta);
            GravaNota(m_opcoes.pastaEstado, m_opcoes.linha, *m_nota);
        }
        m_notaGravada = agora;
    }
}

// What the main process sends a worker: "P code code ...", the codes of its line's meters
// as the main process's reading of the whole plan found them; the worker's own readings of
// the plan read those rows alone, at once when they changed. False once the main process
// closed the pipe.
bool ServicoColetor::leDoPrincipal()
{
    char b[4096];
    ssize_t n = 0;
    while ((n = ::read(STDIN_FILENO, b, sizeof b)) > 0)
        m_entrada.append(b, n);
    qsizetype fim = 0;
    while ((fim = m_entrada.indexOf('\n')) >= 0) {
        const QByteArray linha = m_entrada.left(fim);
        m_entrada.remove(0, fim + 1);
        if (!linha.startsWith("P") || !m_ciclo)
            continue;
        QList<qint32> codigos;
        for (const QByteArray& c : linha.mid(1).split(' '))
            if (const int v = c.toInt(); v > 0)
                codigos << v;
        Coleta::ColetaAutomatica& plano = *m_ciclo->automatica();
        QList<qint32> lidos;
        for (const Coleta::LinhaPrograma& l : plano.programa())
            lidos << l.codEquip;
        std::sort(codigos.begin(), codigos.end());
        std::sort(lidos.begin(), lidos.end());
        if (codigos != lidos)
            // read again at the next tick that is not in an attempt
            m_ultimaReleitura = Relogio::atual().monotonicoMs() - m_opcoes.releitura.count();
        plano.defineCodigos(codigos);
    }
    return n != 0;
}

// A worker whose line has nothing due lets go of its port (and the port's lock) and its
// connections: a desktop may use them until a meter of the line is due again.
void ServicoColetor::soltaPortaOciosa()
{
    Coleta::EstadoColeta& e = m_ciclo->estado();
    if (m_ciclo->automatica()->iEstadoAuto() == 1 && !e.coletar() && e.temEquip())
        e.limpaSelecao();
}

void ServicoColetor::aposTick(int proximo)
{
    anotaTentativa();
    sinalDeVida();
    if (g_parar || proximo == Coleta::EstadoColeta::kFechar) {
        encerraColeta();
        QCoreApplication::exit(m_saida);
        return;
    }
    soltaPortaOciosa();
    Coleta::ColetaAutomatica& plano = *m_ciclo->automatica();
    const qint64 agora = Relogio::atual().monotonicoMs();
    if (plano.iEstadoAuto() == 2 || agora - m_ultimaReleitura < m_opcoes.releitura.count())
        return;
    m_ultimaReleitura = agora;
    if (bancoVivo()) {
        // The plan as the desktops left it (the rows of this service are written already).
        plano.GravaPrograma();
        plano.CarregaPrograma();
        m_ciclo->estado().mostraProgramados();
        return;
    }
    // The server went: the cycle waits for it, then takes the plan again from the start.
    m_ciclo->para();
    Diario(Prioridade::Aviso, QStringLiteral("Conexão com o servidor %1 perdida.").arg(m_config.servidor));
    Notifica(QStringLiteral("STATUS=Conexão com o servidor perdida; aguardando"));
    switch (abreBanco()) {
    case Abertura::Aberta:
        break;
    case Abertura::Parada:
        encerraColeta();
        QCoreApplication::exit(m_saida);
        return;
    case Abertura::Recusada:
        m_saida = kSaidaConfiguracao;
        encerraColeta();
        QCoreApplication::exit(m_saida);
        return;
    }
    Diario(Prioridade::Info, QStringLiteral("Banco de dados %1:%2 aberto de novo.").arg(m_config.servidor, m_config.banco));
    plano.CarregaPrograma();
    m_ciclo->estado().mostraProgramados();
    Notifica(QStringLiteral("STATUS=") + m_ciclo->estado().status());
    plano.inicia();
    m_ultimaReleitura = Relogio::atual().monotonicoMs();
    m_ciclo->inicia();
}

// One journal line a meter: its start, and at its end the rows stored and the result the
// plan keeps (the cause of a failure).
void ServicoColetor::anotaTentativa()
{
    const Coleta::ColetaAutomatica& plano = *m_ciclo->automatica();
    const qint32 cod = plano.codAtual();
    if (cod == m_codAtual)
        return;
    if (m_codAtual != 0) {
        const Coleta::LinhaPrograma* l = plano.linha(m_codAtual);
        const auto& u = m_ciclo->estado().ultimo();
        const bool concluida = u && u->estado == Coleta::ResultadoColeta::Concluida;
        QString linha = m_equipAtual + QStringLiteral(": %1 registros gravados").arg(u ? u->linhas : 0);
        if (u && u->estado == Coleta::ResultadoColeta::Falhou && !u->motivo.isEmpty())
            linha += QStringLiteral("; falha: ") + u->motivo;
        else if (l && !l->msg.isEmpty())
            linha += (concluida ? QStringLiteral("; ") : QStringLiteral("; falha: ")) + TextoDoGuardado(l->msg);
        Diario(concluida ? Prioridade::Info : Prioridade::Aviso, linha);
        AoPrincipal('F', linha);
        ApagaNota(m_opcoes.pastaEstado, m_opcoes.linha);
        m_nota.reset();
        // what it stored in the meter's stored period, for the desktops' windows now
        if (!g_parar)
            RecalcPeriodos(modData::vgConexao(), QList<qint32>{m_codAtual});
    }
    m_codAtual = cod;
    if (cod != 0) {
        const Coleta::LinhaPrograma* l = plano.linha(cod);
        m_equipAtual = l ? l->ref + QLatin1Char('/') + l->serie : QString::number(cod);
        Diario(Prioridade::Info, m_equipAtual + QStringLiteral(": coleta iniciada"));
        AoPrincipal('I', m_equipAtual);
        // on disk before the attempt goes on: a power cut from here on is recognised
        if (l) {
            m_nota = NotaTentativa{cod, m_equipAtual, l->dtColeta, l->dtColeta, l->intervalo};
            GravaNota(m_opcoes.pastaEstado, m_opcoes.linha, *m_nota);
            m_notaGravada = Monotonico();
        }
    }
}

// The end (a signal): an attempt under way stops as the window's Cancelar stops it, with
// what was read stored and the plan's row written; then the link closes.
void ServicoColetor::encerraColeta()
{
    if (!m_ciclo)
        return;
    m_ciclo->para();
    Notifica(QStringLiteral("STOPPING=1"));
    Coleta::EstadoColeta& e = m_ciclo->estado();
    if (m_ciclo->automatica()->iEstadoAuto() == 2) {
        // A run that ended before the signal keeps its own result; one the signal stopped
        // (or that had not begun) is cancelled.
        const auto& u = e.ultimo();
        if (!u || u->estado == Coleta::ResultadoColeta::Cancelada)
            e.cancela();
        m_ciclo->passo();
        anotaTentativa();
    }
    m_ciclo->automatica()->GravaPrograma();
    e.encerra();
    m_ciclo.reset();
    Diario(Prioridade::Info, QStringLiteral("Coleta automática encerrada."));
}

// ---------------------------------------------------------------------------------------
// The main process: a worker a communication line.

int ServicoColetor::supervisiona()
{
    // The watchdog: half its interval between two signs of life, in the waits as well.
    QTimer cao;
    if (const std::optional<int> saida = abreComoServico(cao))
        return *saida;

    std::unique_ptr<QSocketNotifier> aviso;
    if (g_aviso[0] >= 0) {
        aviso = std::make_unique<QSocketNotifier>(g_aviso[0], QSocketNotifier::Read);
        QObject::connect(aviso.get(), &QSocketNotifier::activated, [this] {
            char c[16];
            while (::read(g_aviso[0], c, sizeof c) > 0) {
            }
            encerraLinhas();
        });
    }
    if (g_parar)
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
    if (g_parar)
        QMetaObject::invokeMethod(QCoreApplication::instance(), [this] { encerraLinhas(); }, Qt::QueuedConnection);
    QCoreApplication::exec();
    return m_saida;
}

void ServicoColetor::atualizaLinhas()
{
    bool lido = false;
    QList<Coleta::LinhaDoPlano> plano;
    if (bancoVivo()) {
        plano = Coleta::PlanoPorLinha(modData::vgConexao(), &lido);
    } else {
        // one try at once: the workers wait for the server on their own
        QSqlDatabase db = modData::vgConexao();
        db.close();
        modData::ConfiguraConexao(db);
        const bool aberta = db.open();
        InstalaTratadores();
        if (aberta)
            plano = Coleta::PlanoPorLinha(db, &lido);
    }
    if (!lido) {
        if (!m_planoPerdido)
            Diario(Prioridade::Aviso, QStringLiteral("O plano não pôde ser lido do servidor %1; as linhas em coleta "
                                                     "continuam, nova leitura em %2 s.")
                                          .arg(m_config.servidor, Segundos(m_opcoes.releitura)));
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
void ServicoColetor::notificaLinhas()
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
void ServicoColetor::ultimaDoPlano()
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
void ServicoColetor::recebeDoTrabalhador(Trabalhador& t)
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
void ServicoColetor::vigiaTrabalhadores()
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

void ServicoColetor::iniciaTrabalhador(Trabalhador& t)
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

void ServicoColetor::trabalhadorTerminou(const QString& linha, int status, bool normal)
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
void ServicoColetor::encerraLinhas()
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
