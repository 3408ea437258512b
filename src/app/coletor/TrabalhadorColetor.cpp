#include "TrabalhadorColetor.h"

#include "Banco.h"
#include "CicloColeta.h"
#include "ColetaAutomatica.h"
#include "MensagemRes.h"
#include "Periodos.h"
#include "PortasSeriais.h"
#include "Relogio.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace Coletor {

namespace {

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

}  // namespace

TrabalhadorColetor::TrabalhadorColetor(ConfigColetor config, OpcoesServico opcoes)
    : m_config(std::move(config)), m_opcoes(std::move(opcoes)), m_banco(m_config, m_opcoes, [this] { sinalDeVida(); }, {})
{
}

TrabalhadorColetor::~TrabalhadorColetor()
{
    m_ciclo.reset();
    m_link.reset();
    if (Dialogos* d = &Dialogos::atual(); d == &m_dialogos)
        Dialogos::instala(nullptr);
}

int TrabalhadorColetor::executa()
{
    // what it tells the main process never blocks it; what the main process sends is read
    // as it comes
    ::fcntl(STDOUT_FILENO, F_SETFL, ::fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
    ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    m_ultimoSinal = 0;
    sinalDeVida();
    // the boxes to the journal; only the main process speaks to systemd
    Dialogos::instala(&m_dialogos);
    if (const std::optional<int> saida = m_banco.abreNoInicio())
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
    opcoes.parar = [] { return PedidoDeParada(); };
    // No pause between the plan's steps; a step is where an attempt begins: said at once,
    // not once its tick (the whole collection) is over.
    opcoes.pausaPlano = [this](std::chrono::milliseconds) { sinalDeVida(); };
    opcoes.andamento = this;
    Coleta::GanchosColeta ganchos;
    // The stored periods: each meter's once its attempt is over (tentativaTerminada), not every
    // marked meter of the site as the cycle ends. At a stop a hundred workers doing that
    // at once kept the server busy past systemd's wait; a meter a stop cut stays marked
    // for the next recalculation (its next attempt's, a desktop's start).
    ganchos.recalcula = [](QSqlDatabase) {};
    // no window: the link's status texts are shown nowhere
    m_ciclo = std::make_unique<Coleta::CicloColeta>(m_link, nullptr, Relogio::atual(), m_dialogos,
                                                    [] { return modData::vgConexao(); }, std::move(opcoes),
                                                    std::move(ganchos));
    Coleta::ColetaAutomatica& plano = *m_ciclo->automatica();
    plano.defineLinha(m_opcoes.linha);
    lePlano();
    Diario(Prioridade::Info, QStringLiteral("Linha %1: ").arg(NomeLinha(m_opcoes.linha)) + m_ciclo->estado().status());
    m_ultimaReleitura = Relogio::atual().monotonicoMs();
    plano.inicia();

    QSocketNotifier doPrincipal(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&doPrincipal, &QSocketNotifier::activated, [this, &doPrincipal] {
        if (!leDoPrincipal())
            doPrincipal.setEnabled(false);  // the main process went (its workers go with it)
    });
    std::unique_ptr<QSocketNotifier> aviso;
    if (AvisoDeSinal() >= 0) {
        aviso = std::make_unique<QSocketNotifier>(AvisoDeSinal(), QSocketNotifier::Read);
        QObject::connect(aviso.get(), &QSocketNotifier::activated, [this] {
            EsvaziaAvisoDeSinal();
            // Inside a tick the run stops at its next exchange and the tick's end closes.
            if (m_ciclo && !m_ciclo->noTick()) {
                encerraColeta();
                QCoreApplication::exit(m_saida);
            }
        });
    }
    if (PedidoDeParada()) {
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
void TrabalhadorColetor::defineSerial(ComunicacaoLink& c)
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
void TrabalhadorColetor::sinalDeVida()
{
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
bool TrabalhadorColetor::leDoPrincipal()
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
void TrabalhadorColetor::soltaPortaOciosa(Coleta::EtapaPlano etapa)
{
    Coleta::EstadoColeta& e = m_ciclo->estado();
    if (etapa == Coleta::EtapaPlano::Aguardando && !e.coletar() && e.temEquip())
        e.limpaSelecao();
}

// A long run gives signs of life as it reads.
void TrabalhadorColetor::andamento(const Coleta::QuadroColeta&) { sinalDeVida(); }

void TrabalhadorColetor::tickTerminado(const Coleta::QuadroColeta&, Coleta::EtapaPlano etapa, int proximo)
{
    sinalDeVida();
    if (PedidoDeParada() || proximo == Coleta::EstadoColeta::kFechar) {
        encerraColeta();
        QCoreApplication::exit(m_saida);
        return;
    }
    soltaPortaOciosa(etapa);
    Coleta::ColetaAutomatica& plano = *m_ciclo->automatica();
    const qint64 agora = Relogio::atual().monotonicoMs();
    if (etapa == Coleta::EtapaPlano::Coletando || agora - m_ultimaReleitura < m_opcoes.releitura.count())
        return;
    m_ultimaReleitura = agora;
    if (m_banco.vivo()) {
        // The plan as the desktops left it, once the rows of this service are written: a
        // row not written yet is kept for the next look, not read over.
        if (plano.GravaPrograma())
            lePlano();
        return;
    }
    // The server went: the cycle waits for it, then takes the plan again from the start.
    m_ciclo->para();
    Diario(Prioridade::Aviso, QStringLiteral("Conexão com o servidor %1 perdida.").arg(m_config.servidor));
    switch (m_banco.abre()) {
    case BancoServico::Abertura::Aberta:
        break;
    case BancoServico::Abertura::Parada:
        encerraColeta();
        QCoreApplication::exit(m_saida);
        return;
    case BancoServico::Abertura::Recusada:
        m_saida = kSaidaSenhaRecusada;
        encerraColeta();
        QCoreApplication::exit(m_saida);
        return;
    }
    Diario(Prioridade::Info, QStringLiteral("Banco de dados %1:%2 aberto de novo.").arg(m_config.servidor, m_config.banco));
    lePlano();
    plano.inicia();
    m_ultimaReleitura = Relogio::atual().monotonicoMs();
    m_ciclo->inicia();
}

// The plan (re)read. A read that fails leaves nothing to collect (never the rows read
// before the failure) until the next look reads it again; the journal says why, once
// until it is read again.
void TrabalhadorColetor::lePlano()
{
    Coleta::ColetaAutomatica& plano = *m_ciclo->automatica();
    if (plano.CarregaPrograma()) {
        if (!m_causaPlano.isEmpty())
            Diario(Prioridade::Info, QStringLiteral("Linha %1: plano lido de novo.").arg(NomeLinha(m_opcoes.linha)));
        m_causaPlano.clear();
    } else {
        QString causa = plano.erroLeitura().text().trimmed();
        if (causa.isEmpty())
            causa = QStringLiteral("erro desconhecido");
        if (causa != m_causaPlano)
            Diario(Prioridade::Aviso, QStringLiteral("Linha %1: o plano não pôde ser lido (%2); nenhum medidor é "
                                                     "coletado até a próxima leitura, em %3 s.")
                                          .arg(NomeLinha(m_opcoes.linha), causa, Segundos(m_opcoes.releitura)));
        m_causaPlano = causa;
    }
    m_ciclo->estado().mostraProgramados();
}

// One journal line a meter at its start.
void TrabalhadorColetor::tentativaIniciada(const Coleta::TentativaPlano& t)
{
    m_equipAtual = t.ref + QLatin1Char('/') + t.serie;
    Diario(Prioridade::Info, m_equipAtual + QStringLiteral(": coleta iniciada"));
    AoPrincipal('I', m_equipAtual);
    // on disk before the attempt goes on: a power cut from here on is recognised
    m_nota = NotaTentativa{t.codEquip, m_equipAtual, t.inicio, t.inicio, t.intervalo};
    GravaNota(m_opcoes.pastaEstado, m_opcoes.linha, *m_nota);
    m_notaGravada = Monotonico();
}

// And one at its end: the rows stored and the result the plan keeps (the cause of a
// failure).
void TrabalhadorColetor::tentativaTerminada(const Coleta::FimTentativa& f)
{
    const auto& u = f.resultado;
    const bool concluida = u && u->estado == Coleta::ResultadoColeta::Concluida;
    QString linha = m_equipAtual + QStringLiteral(": %1 registros gravados").arg(u ? u->linhas : 0);
    if (u && u->estado == Coleta::ResultadoColeta::Falhou && !u->motivo.isEmpty())
        linha += QStringLiteral("; falha: ") + u->motivo;
    else if (f.guardado && !f.guardado->vazia())
        linha += (concluida ? QStringLiteral("; ") : QStringLiteral("; falha: ")) + f.guardado->texto();
    Diario(concluida ? Prioridade::Info : Prioridade::Aviso, linha);
    AoPrincipal('F', linha);
    ApagaNota(m_opcoes.pastaEstado, m_opcoes.linha);
    m_nota.reset();
    // what it stored in the meter's stored period, for the desktops' windows now
    if (!PedidoDeParada())
        RecalcPeriodos(modData::vgConexao(), QList<qint32>{f.tentativa.codEquip});
}

// The end (a signal): an attempt under way stops as the window's Cancelar stops it, with
// what was read stored and the plan's row written; then the link closes.
void TrabalhadorColetor::encerraColeta()
{
    if (!m_ciclo)
        return;
    m_ciclo->para();
    Coleta::EstadoColeta& e = m_ciclo->estado();
    if (m_ciclo->automatica()->iEstadoAuto() == 2) {
        // A run that ended before the signal keeps its own result; one the signal stopped
        // (or that had not begun) is cancelled.
        const auto& u = e.ultimo();
        if (!u || u->estado == Coleta::ResultadoColeta::Cancelada)
            e.cancela();
        // the step writes the attempt's row and tells how it ended
        m_ciclo->passo();
    }
    m_ciclo->automatica()->GravaPrograma();
    e.encerra();
    m_ciclo.reset();
    Diario(Prioridade::Info, QStringLiteral("Coleta automática encerrada."));
}

}  // namespace Coletor
