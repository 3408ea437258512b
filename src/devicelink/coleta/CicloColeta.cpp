/*
 * Builds a collection from its parts and drives it by a timer. The constructor makes the port over
 * the link, the state over the port and, in automatic mode, the plan over the state; hooks given
 * to the state lead back to the port and the plan. Each timeout runs one tick through passo, and
 * the interval it returns arms the single-shot timer again until the state answers kFechar.
 */
#include "CicloColeta.h"

#include "ContextoLink.h"
#include "PortasSeriais.h"
#include "Transporte.h"
#include "modComm.h"

namespace Coleta {

CicloColeta::CicloColeta(std::shared_ptr<ContextoLink> link, JanelaLink* janela, Relogio& relogio,
                         Dialogos& dialogos, std::function<QSqlDatabase()> db, OpcoesCiclo opcoes,
                         GanchosColeta ganchos)
    : m_encerrar(std::move(opcoes.encerrar)), m_parar(std::move(opcoes.parar)), m_andamento(opcoes.andamento)
{
    // Taken before link is moved into the port; being weak, the copy kept by the portaDoServico
    // hook does not prolong the link's life.
    const std::weak_ptr<ContextoLink> doLink = link;
    // The port's exchanges stop on the cycle's Cancelar and Fechar.
    m_porta = std::make_unique<PortaLink>(std::move(link), janela,
                                          [this] {
        // m_estado is null until the port exists, as the state is built on it, so it is tested
        // first.
        return (m_estado && (m_estado->cancelar() || m_estado->fechar())) || (m_parar && m_parar());
    });
    m_porta->defineMensagensConexao(opcoes.mensagensConexao && !opcoes.automatico);
    if (opcoes.avisoSelecao)
        m_porta->defineAvisoSelecao(std::move(opcoes.avisoSelecao));
    // The pauses end at once on the stop request, as the exchanges do.
    ganchos.pausa = [this](std::chrono::milliseconds ms) { m_porta->pausa(ms); };
    ganchos.andamento = m_andamento;
    if (opcoes.automatico)
        ganchos.autoAnalise = [this] {
            // The hook is set before the plan is made, hence the test.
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
        const PortaAchada p = AchaPortaParaAbrir(PortasDoLink(*c), PortaGuardada{c->portaSerial(), c->idPortaSerial()});
        if (!p.achada() || !ColetorNaPorta(p.caminho))
            return std::nullopt;
        return p.caminho;
    };
    m_estado = std::make_unique<EstadoColeta>(*m_porta, *m_porta, *m_porta, relogio, dialogos, db,
                                              opcoes.automatico, std::move(ganchos));
    // Read here because the next statement moves ajustes away.
    const bool modoTeste = opcoes.ajustes && opcoes.ajustes().modoTeste;
    m_estado->defineAjustes(std::move(opcoes.ajustes));
    if (opcoes.automatico)
        m_auto = std::make_unique<ColetaAutomatica>(*m_estado, std::move(db), modoTeste,
                                                    std::move(opcoes.pausaPlano));
    m_timer.setSingleShot(true);
    m_timer.setInterval(EstadoColeta::kIntervaloMs);
    m_timer.callOnTimeout([this] {
        const int proximo = passo();
        // An inicia called during the tick has already armed the timer, and its interval is kept.
        if (proximo != EstadoColeta::kFechar && !m_timer.isActive())
            m_timer.start(proximo);
        // Told after the timer is armed, so a para called from tickTerminado still stops it.
        if (m_andamento)
            m_andamento->tickTerminado(m_estado->quadro(),
                                       m_auto ? m_auto->etapa() : EtapaPlano::Parado, proximo);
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

// Called directly, it does not arm the timer: the timeout handler does that with the returned
// interval.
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
