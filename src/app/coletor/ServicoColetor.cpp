#include "ServicoColetor.h"

#include "AberturaBanco.h"
#include "Banco.h"
#include "CicloColeta.h"
#include "ColetaAutomatica.h"
#include "Globais.h"
#include "PortasSeriais.h"
#include "Relogio.h"
#include "ServicosBanco.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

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
};

namespace {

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
    std::unique_ptr<QSocketNotifier> aviso;
    if (g_aviso[0] >= 0) {
        aviso = std::make_unique<QSocketNotifier>(g_aviso[0], QSocketNotifier::Read);
        QObject::connect(aviso.get(), &QSocketNotifier::activated, &laco, &QEventLoop::quit);
    }
    laco.exec();
}

// The main connection through the server; while the server does not answer, tried again
// with a wait that doubles up to its longest. A refusal or a database the server does not
// have ends the service: no try mends them.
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
            // gone for a moment while a restore or a put-back the service waits for replaces it
            if (!m_impedimento.isEmpty()) {
                anotaImpedimento(QStringLiteral("O banco de dados está sendo substituído."));
                this->espera(m_opcoes.reexame);
                continue;
            }
            Diario(Prioridade::Erro, QStringLiteral("O banco de dados %1 não existe no servidor.").arg(local));
            return Abertura::Configuracao;
        default:
            break;
        }
        const QString texto = QStringLiteral("Servidor %1 inacessível (%2); nova tentativa em %3 s.")
                                  .arg(m_config.servidor, erro.text().trimmed(), Segundos(espera));
        Diario(Prioridade::Aviso, texto);
        Notifica(QStringLiteral("STATUS=") + texto);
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
    modGeral::vgSomenteConsumo = m_config.somenteConsumo;
    modGeral::vgSomenteConsED = m_config.somenteConsED;
    modGeral::vgModoTeste = m_config.modoTeste;
    Dialogos::instala(&m_dialogos);

    uint64_t usec = 0;
    if (sd_watchdog_enabled(0, &usec) > 0 && usec > 0) {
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
    case Abertura::Configuracao:
        return kSaidaConfiguracao;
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
    if (const std::optional<int> saida = abreComoServico(cao))
        return *saida;

    m_link = std::make_shared<ContextoLink>();
    const QString pastaLog = m_opcoes.pastaEstado + QStringLiteral("/mlog");
    if (m_config.log)
        QDir().mkpath(pastaLog);
    m_link->servicos.pastaLogs = [pastaLog] { return pastaLog; };
    m_link->servicos.bip = [] {};
    // A gateway is searched for at its factory address only (no user's settings here).
    m_link->servicos.enderecosGateway = [] { return QList<EnderecoGateway>{{QStringLiteral("10.0.0.200"), 502}}; };

    // Only the line of the serial meters opens the serial port.
    if (m_opcoes.linha == QLatin1String("S"))
        defineSerial();

    Coleta::OpcoesCiclo opcoes;
    opcoes.automatico = true;
    opcoes.modoTeste = m_config.modoTeste;
    opcoes.mensagensConexao = false;
    opcoes.parar = [] { return g_parar.load(); };
    Coleta::GanchosColeta ganchos;
    // A long run gives signs of life as it reads.
    ganchos.andamento = [] { Notifica(QStringLiteral("WATCHDOG=1")); };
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
void ServicoColetor::defineSerial()
{
    if (m_config.portaSerial.isEmpty())
        return;
    const QString dado = m_config.portaSerial;
    const QString real = QFileInfo(dado).canonicalFilePath();
    const QList<PortaSistema> portas = PortasSeriaisDoSistema();
    ComunicacaoLink c;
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
    if (!achada)
        Diario(Prioridade::Aviso, QStringLiteral("A porta serial %1 não existe agora: os medidores seriais falham até "
                                                 "que ela volte.")
                                      .arg(dado));
    m_link->defineComunicacao(c);
    m_link->servicos.portas = std::make_shared<CatalogoPortasSistema>(c.portaSerial);
}

void ServicoColetor::aposTick(int proximo)
{
    anotaTentativa();
    if (g_parar || proximo == Coleta::EstadoColeta::kFechar) {
        encerraColeta();
        QCoreApplication::exit(m_saida);
        return;
    }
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
    case Abertura::Configuracao:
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
            linha += (concluida ? QStringLiteral("; ") : QStringLiteral("; falha: ")) + l->msg;
        Diario(concluida ? Prioridade::Info : Prioridade::Aviso, linha);
        Notifica(QStringLiteral("STATUS=Última coleta: ") + linha);
    }
    m_codAtual = cod;
    if (cod != 0) {
        const Coleta::LinhaPrograma* l = plano.linha(cod);
        m_equipAtual = l ? l->ref + QLatin1Char('/') + l->serie : QString::number(cod);
        Diario(Prioridade::Info, m_equipAtual + QStringLiteral(": coleta iniciada"));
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
    atualizaLinhas();
    Notifica(QStringLiteral("READY=1"));
    notificaLinhas();
    // The plan read again as the workers read theirs: a line new in it gets its worker, a
    // line gone loses it.
    QTimer releitura;
    releitura.setInterval(int(m_opcoes.releitura.count()));
    QObject::connect(&releitura, &QTimer::timeout, [this] {
        if (!m_parando && !m_largado)
            atualizaLinhas();
    });
    releitura.start();
    QTimer vigia;
    vigia.setInterval(m_opcoes.vigia);
    QObject::connect(&vigia, &QTimer::timeout, [this] { vigiaBanco(); });
    vigia.start();
    if (g_parar)
        QMetaObject::invokeMethod(QCoreApplication::instance(), [this] { encerraLinhas(); }, Qt::QueuedConnection);
    QCoreApplication::exec();
    return m_saida;
}

void ServicoColetor::atualizaLinhas()
{
    bool lido = false;
    QStringList linhas;
    if (bancoVivo()) {
        linhas = Coleta::LinhasDoPlano(modData::vgConexao(), &lido);
    } else {
        // one try at once: the workers wait for the server on their own
        QSqlDatabase db = modData::vgConexao();
        db.close();
        modData::ConfiguraConexao(db);
        const bool aberta = db.open();
        InstalaTratadores();
        if (aberta)
            linhas = Coleta::LinhasDoPlano(db, &lido);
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
    for (const QString& l : linhas) {
        auto& t = m_trabalhadores[l];
        if (!t) {
            t = std::make_unique<Trabalhador>();
            t->linha = l;
            t->espera = m_opcoes.esperaInicial;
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

void ServicoColetor::notificaLinhas()
{
    int rodando = 0;
    for (const auto& [linha, t] : m_trabalhadores)
        rodando += t->processo ? 1 : 0;
    QString texto = QStringLiteral("STATUS=Coleta automática: %1 linhas de comunicação, %2 em coleta")
                        .arg(m_trabalhadores.size())
                        .arg(rodando);
    // the plan's last attempt, as the plan's rows hold it
    QSqlQuery q(modData::vgConexao());
    if (!m_planoPerdido
        && q.exec(QStringLiteral("SELECT FIRST 1 REF, SERIE, COLETA_RESULT FROM EQUIP WHERE COLETA_AUTO=1 AND "
                                 "COLETA_DATA IS NOT NULL ORDER BY COLETA_DATA DESC"))
        && q.next())
        texto += QStringLiteral("; última coleta: %1/%2: %3")
                     .arg(q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), q.value(2).toString());
    q.finish();
    Notifica(texto);
}

void ServicoColetor::iniciaTrabalhador(Trabalhador& t)
{
    auto* p = new QProcess;
    // Only the main process talks to systemd.
    QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"NOTIFY_SOCKET", "WATCHDOG_USEC", "WATCHDOG_PID"})
        amb.remove(QLatin1String(v));
    p->setProcessEnvironment(amb);
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->setInputChannelMode(QProcess::ForwardedInputChannel);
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
    t.processo = p;
    t.inicio = Relogio::atual().monotonicoMs();
    p->start();
}

void ServicoColetor::trabalhadorTerminou(const QString& linha, int status, bool normal)
{
    const auto it = m_trabalhadores.find(linha);
    if (it == m_trabalhadores.end() || !it->second->processo)
        return;
    Trabalhador& t = *it->second;
    t.processo->deleteLater();
    t.processo = nullptr;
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
// that has not ended well inside systemd's wait is killed.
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
    QTimer::singleShot(std::chrono::milliseconds(4300), QCoreApplication::instance(), [this] {
        for (auto& [linha, t] : m_trabalhadores)
            if (t->processo) {
                Diario(Prioridade::Aviso,
                       QStringLiteral("A coleta da linha %1 não terminou a tempo.").arg(NomeLinha(linha)));
                t->processo->kill();
            }
    });
}

}  // namespace Coletor
