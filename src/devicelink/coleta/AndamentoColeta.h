#pragma once
// What a collection tells as it goes: what it shows while a run reads and at the end of
// every tick (the status line, the status panel as what happened, the progress), where the
// automatic plan stands after each tick, and the start and end of every attempt of the plan with its
// result. The collection window shows it; the collector service's worker journals it.
#include "ColetaModBus.h"
#include "MensagemRes.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace Coleta {

// Where the automatic plan stands: idle, waiting for a due equipment, collecting, closing
// after a cancel (by hand: idle).
enum class EtapaPlano { Parado, Aguardando, Coletando, Encerrando };

// What the collection shows now.
struct QuadroColeta {
    QString status;      // the status line
    MensagemRes painel;  // the status panel, as what happened (empty: left as it is)
    int progresso = 0;   // of the area being read, 0 … 100
};

// An attempt of the automatic plan: its equipment, as the plan held it when the attempt
// began, and when it began.
struct TentativaPlano {
    qint32 codEquip = 0;
    QString ref, serie;
    QDateTime inicio;
    int intervalo = 0;  // minutes
};

// How an attempt ended: the run's result (the rows stored, the failure with its code),
// none when nothing ran; and the result its plan row keeps, none when the row left the
// plan.
struct FimTentativa {
    TentativaPlano tentativa;
    std::optional<ResultadoColeta> resultado;
    std::optional<MensagemRes> guardado;
};

class AndamentoColeta {
public:
    virtual ~AndamentoColeta() = default;
    // A run on the stack changed what is shown: shown now, not after the tick.
    virtual void andamento(const QuadroColeta&) {}
    // A tick ended, the plan now at etapa; proximo is the interval until the next
    // (EstadoColeta::kFechar: the cycle ended and the timer stays stopped).
    virtual void tickTerminado(const QuadroColeta&, EtapaPlano /*etapa*/, int /*proximo*/) {}
    // An attempt of the automatic plan began, and ended (its row written).
    virtual void tentativaIniciada(const TentativaPlano&) {}
    virtual void tentativaTerminada(const FimTentativa&) {}
};

}  // namespace Coleta
