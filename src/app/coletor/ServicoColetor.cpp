#include "ServicoColetor.h"

#include "AberturaBanco.h"
#include "Banco.h"
#include "Globais.h"
#include "Relogio.h"
#include "ServicosBanco.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <ibase.h>
#include <memory>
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

// The Firebird client takes SIGINT and SIGTERM for itself on its first attachment and,
// left alone, shuts its connections down under the collection (what was read could not
// be stored). Its shutdown for a signal is refused: the service closes the database
// itself once the collection has stored what it read.
int ConfirmaDesligamento(const int motivo, const int fase, void*)
{
    return fase == fb_shut_confirmation && motivo == fb_shutrsn_signal ? 1 : 0;
}

bool NoDiario() { return !qEnvironmentVariableIsEmpty("JOURNAL_STREAM"); }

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

void RetomaSinais()
{
    struct sigaction sa {};
    sa.sa_handler = TrataSinal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

void InstalaSinais()
{
    if (g_aviso[0] < 0) {
        if (::pipe2(g_aviso, O_CLOEXEC | O_NONBLOCK) != 0)
            g_aviso[0] = g_aviso[1] = -1;
        ISC_STATUS_ARRAY estado;
        fb_shutdown_callback(estado, ConfirmaDesligamento, fb_shut_confirmation, nullptr);
        // a word to a process that ended is lost, not the end of this one
        ::signal(SIGPIPE, SIG_IGN);
    }
    RetomaSinais();
}

bool PedidoDeParada() { return g_parar.load(); }

int AvisoDeSinal() { return g_aviso[0]; }

void EsvaziaAvisoDeSinal()
{
    char c[16];
    while (::read(g_aviso[0], c, sizeof c) > 0) {
    }
}

QString NomeLinha(const QString& linha)
{
    if (linha == QLatin1String("S"))
        return QStringLiteral("serial");
    if (linha.startsWith(QLatin1String("T:")))
        return QStringLiteral("TCP ") + linha.mid(2);
    return linha;
}

QString Segundos(std::chrono::milliseconds d) { return QString::number(double(d.count()) / 1000.0, 'f', 0); }

qint64 Monotonico()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// ---------------------------------------------------------------------------------------
// The database.

BancoServico::BancoServico(const ConfigColetor& config, const OpcoesServico& opcoes, std::function<void()> vivo,
                           std::function<void(const QString&)> notifica)
    : m_config(config), m_opcoes(opcoes), m_vivo(std::move(vivo)), m_notifica(std::move(notifica))
{
}

void BancoServico::notifica(const QString& texto)
{
    if (m_notifica)
        m_notifica(texto);
}

// A pause that a signal ends at once; the watchdog timer runs meanwhile.
void BancoServico::espera(std::chrono::milliseconds duracao)
{
    if (g_parar)
        return;
    QEventLoop laco;
    QTimer::singleShot(duracao, &laco, &QEventLoop::quit);
    // a worker waiting as it should still lives
    QTimer vivo;
    if (m_vivo) {
        QObject::connect(&vivo, &QTimer::timeout, [this] { m_vivo(); });
        vivo.start(1000);
    }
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
BancoServico::Abertura BancoServico::abre()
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
        RetomaSinais();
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
        if (m_vivo)
            m_vivo();
        const QString texto = QStringLiteral("Servidor %1 inacessível (%2); nova tentativa em %3 s.")
                                  .arg(m_config.servidor, erro.text().trimmed(), Segundos(espera));
        Diario(Prioridade::Aviso, texto);
        // Up and waiting, not failing: systemd's start (its 90 s bound) would otherwise end a
        // service that waits for a server coming up later than it, and start it over.
        notifica(QStringLiteral("READY=1\nSTATUS=") + texto);
        this->espera(espera);
        espera = std::min(espera * 2, m_opcoes.esperaMaxima);
    }
}

QString BancoServico::impedimento()
{
    m_ultimoExame = Relogio::atual().monotonicoMs();
    const modArquivo::AcessoServico acesso{m_config.servidor, m_config.usuario, m_config.senha};
    bool anexado = false;
    const modArquivo::MarcaRestauracao m = modArquivo::LeMarcaRestauracao(acesso, m_config.banco, &anexado);
    RetomaSinais();
    // not attached for another cause: the opening says why, as always
    return anexado || m.ocupado ? m.impedimento() : QString();
}

// systemd hears the service is up meanwhile (it waits, it does not fail).
void BancoServico::anotaImpedimento(const QString& texto)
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
    notifica(QStringLiteral("READY=1\nSTATUS=") + linha);
}

bool BancoServico::vivo()
{
    QSqlDatabase db = modData::vgConexao();
    if (!db.isOpen())
        return false;
    QSqlQuery q(db);
    return q.exec(QStringLiteral("SELECT 1 FROM RDB$DATABASE")) && q.next();
}

std::optional<int> BancoServico::abreNoInicio()
{
    modGeral::vgServidorBanco = m_config.servidor;
    modGeral::vgCaminhoBanco = m_config.banco;
    modGeral::vgUsuarioBanco = m_config.usuario;
    modGeral::vgSenhaBanco = m_config.senha;
    notifica(QStringLiteral("STATUS=Abrindo o banco de dados %1:%2").arg(m_config.servidor, m_config.banco));
    switch (abre()) {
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

}  // namespace Coletor
