#include "ServicoColetor.h"

#include "AberturaBanco.h"
#include "Banco.h"
#include "CicloColeta.h"
#include "Globais.h"
#include "PortasSeriais.h"
#include "Relogio.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <ibase.h>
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

ServicoColetor::ServicoColetor(ConfigColetor config, OpcoesServico opcoes)
    : m_config(std::move(config)), m_opcoes(std::move(opcoes))
{
}

ServicoColetor::~ServicoColetor()
{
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
        const bool aberta = db.open();
        // the client library put its own handlers in place of ours
        InstalaTratadores();
        if (aberta)
            return Abertura::Aberta;
        const QSqlError erro = db.lastError();
        switch (modData::ClassificaFalhaAbertura(erro)) {
        case modData::FalhaAbertura::Recusada:
            Diario(Prioridade::Erro, QStringLiteral("O servidor %1 recusou o usuário %2 ou a senha.")
                                         .arg(m_config.servidor, m_config.usuario));
            return Abertura::Recusada;
        case modData::FalhaAbertura::Ausente:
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

bool ServicoColetor::bancoVivo()
{
    QSqlDatabase db = modData::vgConexao();
    if (!db.isOpen())
        return false;
    QSqlQuery q(db);
    return q.exec(QStringLiteral("SELECT 1 FROM RDB$DATABASE")) && q.next();
}

int ServicoColetor::executa()
{
    // The program's settings as the service's file gives them; nothing of a user's.
    modGeral::vgServidorBanco = m_config.servidor;
    modGeral::vgCaminhoBanco = m_config.banco;
    modGeral::vgUsuarioBanco = m_config.usuario;
    modGeral::vgSenhaBanco = m_config.senha;
    modGeral::vgSomenteConsumo = m_config.somenteConsumo;
    modGeral::vgSomenteConsED = m_config.somenteConsED;
    modGeral::vgModoTeste = m_config.modoTeste;
    Dialogos::instala(&m_dialogos);

    // The watchdog: half its interval between two signs of life, in the waits as well.
    QTimer cao;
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

    m_link = std::make_shared<ContextoLink>();
    const QString pastaLog = m_opcoes.pastaEstado + QStringLiteral("/mlog");
    if (m_config.log)
        QDir().mkpath(pastaLog);
    m_link->servicos.pastaLogs = [pastaLog] { return pastaLog; };
    m_link->servicos.bip = [] {};
    // A gateway is searched for at its factory address only (no user's settings here).
    m_link->servicos.enderecosGateway = [] { return QList<EnderecoGateway>{{QStringLiteral("10.0.0.200"), 502}}; };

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
    plano.CarregaPrograma();
    m_ciclo->estado().mostraProgramados();
    Diario(Prioridade::Info, m_ciclo->estado().status());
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

}  // namespace Coletor
