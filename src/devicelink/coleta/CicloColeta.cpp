#include "CicloColeta.h"

#include "ContextoLink.h"
#include "PortasSeriais.h"
#include "modComm.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>

namespace Coleta {

namespace {
constexpr char kNomeServico[] = "quelmar-coletor";

QByteArray LeLinhas(const QString& caminho, qint64 maximo)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.read(maximo) : QByteArray();
}
}  // namespace

std::optional<qint64> ColetorNaPorta(const QString& caminho, const QStringList& pastasTravas)
{
    if (caminho.isEmpty())
        return std::nullopt;
    // The lock is named after the path the port was opened by (without "/dev/", every "/"
    // as "_"): the path given, and the device a link such as a by-id one points at.
    QStringList nomes;
    for (QString c : {caminho, QFileInfo(caminho).canonicalFilePath()}) {
        if (c.isEmpty())
            continue;
        if (c.startsWith(QLatin1String("/dev/")))
            c = c.mid(5);
        c.replace(QLatin1Char('/'), QLatin1Char('_'));
        if (!nomes.contains(c))
            nomes.append(c);
    }
    for (const QString& pasta : pastasTravas) {
        for (const QString& nome : nomes) {
            const QList<QByteArray> linhas = LeLinhas(pasta + QStringLiteral("/LCK..") + nome, 4096).split('\n');
            if (linhas.size() < 2)
                continue;
            bool ok = false;
            const qint64 pid = linhas.at(0).trimmed().toLongLong(&ok);
            if (!ok || pid <= 0 || pid == QCoreApplication::applicationPid() || linhas.at(1).trimmed() != kNomeServico)
                continue;
            // A lock left by a service that ended (its number may be another program's now).
            if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
                continue;
            if (LeLinhas(QStringLiteral("/proc/%1/comm").arg(pid), 64).trimmed() != kNomeServico)
                continue;
            return pid;
        }
    }
    return std::nullopt;
}

CicloColeta::CicloColeta(std::shared_ptr<ContextoLink> link, JanelaLink* janela, Relogio& relogio,
                         Dialogos& dialogos, std::function<QSqlDatabase()> db, OpcoesCiclo opcoes,
                         GanchosColeta ganchos)
    : m_encerrar(std::move(opcoes.encerrar)), m_parar(std::move(opcoes.parar))
{
    const std::weak_ptr<ContextoLink> doLink = link;
    // The port's exchanges stop on the cycle's Cancelar and Fechar.
    m_porta = std::make_unique<PortaLink>(std::move(link), janela,
                                          [this] {
        return (m_estado && (m_estado->cancelar() || m_estado->fechar())) || (m_parar && m_parar());
    });
    m_porta->defineMensagensConexao(opcoes.mensagensConexao && !opcoes.automatico);
    if (opcoes.avisoSelecao)
        m_porta->defineAvisoSelecao(std::move(opcoes.avisoSelecao));
    // The pauses end at once on the stop request, as the exchanges do.
    ganchos.pausa = [this](std::chrono::milliseconds ms) { m_porta->pausa(ms); };
    if (opcoes.automatico)
        ganchos.autoAnalise = [this] {
            if (m_auto)
                m_auto->AutoAnalise();
        };
    else
        ganchos.autoAnalise = nullptr;
    ganchos.aoEncerrar = [this] {
        if (m_auto)
            m_auto->encerra();
    };
    // The serial port the link opens (a kept port, not a search nor the USB bridge), when
    // the collector service holds it.
    ganchos.portaDoServico = [l = doLink]() -> std::optional<QString> {
        const std::shared_ptr<ContextoLink> c = l.lock();
        if (!c || c->usaPonte() || c->portaSerial() < 1)
            return std::nullopt;
        const PortaAchada p = AchaPorta(PortasDoLink(*c), PortaGuardada{c->portaSerial(), c->idPortaSerial()});
        if (!p.achada() || !ColetorNaPorta(p.caminho))
            return std::nullopt;
        return p.caminho;
    };
    m_estado = std::make_unique<EstadoColeta>(*m_porta, *m_porta, *m_porta, relogio, dialogos, db,
                                              opcoes.automatico, std::move(ganchos));
    if (opcoes.automatico)
        m_auto = std::make_unique<ColetaAutomatica>(*m_estado, std::move(db), opcoes.modoTeste,
                                                    std::move(opcoes.pausaPlano));
    m_timer.setSingleShot(true);
    m_timer.setInterval(EstadoColeta::kIntervaloMs);
    m_timer.callOnTimeout([this] {
        const int proximo = passo();
        if (proximo != EstadoColeta::kFechar && !m_timer.isActive())
            m_timer.start(proximo);
        if (m_aposTick)
            m_aposTick(proximo);
    });
}

CicloColeta::~CicloColeta()
{
    m_timer.stop();
    // the plan and the state go before the port they drive
    m_auto.reset();
    m_estado.reset();
}

void CicloColeta::inicia(int ms) { m_timer.start(ms); }

void CicloColeta::para() { m_timer.stop(); }

int CicloColeta::passo()
{
    if (m_encerrar && m_encerrar())
        m_estado->fecha();
    m_noTick = true;
    const int proximo = m_estado->tick();
    m_noTick = false;
    return proximo;
}

}  // namespace Coleta
