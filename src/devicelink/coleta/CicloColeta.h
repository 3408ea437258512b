#pragma once
// The collection's driver, without a window: the device port over the program's link, the
// cycle's state (EstadoColeta), the automatic plan (ColetaAutomatica) and the single-shot
// timer that ticks them and is armed again with the interval the tick gives. The
// collection window and the collector service each hold one and are told what it does
// (AndamentoColeta): the window shows it, the service journals it.
#include "ColetaAutomatica.h"
#include "EstadoColeta.h"
#include "PortaLink.h"

#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class ContextoLink;
class Dialogos;
class JanelaLink;
class Relogio;

namespace Coleta {

struct OpcoesCiclo {
    bool automatico = false;
    // The settings the collection reads (the test switch also gives the plan its test
    // intervals, read once as the cycle is made).
    FonteAjustes ajustes;
    // Whether a failed connection says so in a box (never in automatic mode).
    bool mensagensConexao = true;
    // Told of every device the port points the link at (the manual window's choice).
    std::function<void(const SelecaoLink&)> avisoSelecao;
    // The pauses of the automatic plan between its steps; none: no pause.
    ColetaAutomatica::Pausa pausaPlano;
    // A stop asked for from outside the cycle (the program ending), read before each tick.
    std::function<bool()> encerrar;
    // A stop of the exchange under way asked for from outside (a signal): the run stops at
    // once as on Cancelar and keeps what it read.
    std::function<bool()> parar;
    // Told of what the collection shows as it goes, of the end of every tick and of the
    // attempts of the automatic plan; none: nobody is told.
    AndamentoColeta* andamento = nullptr;
};

class CicloColeta {
public:
    // db gives the database the collection reads and writes; ganchos its window's parts
    // (the pauses and the automatic step are the driver's own and are set here).
    CicloColeta(std::shared_ptr<ContextoLink> link, JanelaLink* janela, Relogio& relogio, Dialogos& dialogos,
                std::function<QSqlDatabase()> db, OpcoesCiclo opcoes, GanchosColeta ganchos = {});
    ~CicloColeta();
    CicloColeta(const CicloColeta&) = delete;
    CicloColeta& operator=(const CicloColeta&) = delete;

    // The timer: started with the cycle's interval, stopped (a suspension, the end).
    void inicia(int ms = EstadoColeta::kIntervaloMs);
    void para();
    bool ativo() const { return m_timer.isActive(); }
    // One tick now, as the timer runs it; what it returned.
    int passo();
    // A tick (and a run inside it) is on the stack.
    bool noTick() const { return m_noTick; }

    EstadoColeta& estado() { return *m_estado; }
    const EstadoColeta& estado() const { return *m_estado; }
    // The automatic plan; nullptr by hand.
    ColetaAutomatica* automatica() { return m_auto.get(); }
    const ColetaAutomatica* automatica() const { return m_auto.get(); }
    PortaLink& porta() { return *m_porta; }

private:
    std::unique_ptr<PortaLink> m_porta;
    std::unique_ptr<EstadoColeta> m_estado;
    std::unique_ptr<ColetaAutomatica> m_auto;
    std::function<bool()> m_encerrar;
    std::function<bool()> m_parar;
    AndamentoColeta* m_andamento = nullptr;
    QTimer m_timer;
    bool m_noTick = false;
};

}  // namespace Coleta
