#pragma once
// Switching on the recording of a portable device: its own recording (register 46) is
// checked first and stopped when the user asks, then the client and the place of the
// batch are asked. A plain cycle over the device port; the record-selection dialog and
// the input box it needs come in through EscolhasColeta.
#include "CicloOnLine.h"

#include <QSqlDatabase>
#include <QString>
#include <chrono>
#include <optional>

class Dialogos;

namespace OnLine {

class EscolhasColeta {
public:
    virtual ~EscolhasColeta();
    // The record-selection dialog on the clients with atual preselected: the text it hands
    // back ("042", "042)" from its new-client call-back, "***" for none); nullopt when it
    // was closed without a choice.
    virtual std::optional<QString> escolheCliente(const QString& atual) = 0;
    // An input box; nullopt when cancelled.
    virtual std::optional<QString> pedeTexto(const QString& prompt, const QString& titulo, const QString& padrao) = 0;
};

struct DadosColeta {
    QString cliente, local;
};

// The client code inside what the selection dialog returns: the three characters before
// the last one, blanks at the right removed; a plain code is taken whole.
QString CodigoClienteEscolhido(const QString& retorno);

// The new-client button of the client choice: the name is asked with the recording's own
// texts (blanks at both ends removed; 54 characters or more refused and asked again), then
// the client table's rules give the code and add the row. Returns the code followed by
// ")", or the empty text when nothing was made.
QString NovoCliente(QSqlDatabase db, EscolhasColeta& escolhas, Dialogos& dialogos);

// The steps after "Salvar Leituras" is ticked for a portable device, one per tick: the
// device's own recording, the client, the place. At the end the on-line cycle records
// from now on (recording on, UltimoRegistro) when the batch's client and place are known, and
// stays off otherwise (the device failed, the user gave up, a stop or close request
// came). A device that cannot be reached also clears the cycle's communication switch.
class GravacaoPortatil {
public:
    // After the device's own recording was stopped, the device is given this long.
    static constexpr std::chrono::milliseconds kPausaAposParar{1200};

    // anterior: the previous answers, offered again.
    // The batch's readings count from the cycle's clock.
    GravacaoPortatil(PortaDispositivo& porta, Dialogos& dialogos, CicloOnLine& ciclo, QSqlDatabase db,
                   EscolhasColeta& escolhas, DadosColeta anterior);

    // One step. Returns the pause before the next one (0: at once), nullopt when the
    // preparation is over.
    std::optional<std::chrono::milliseconds> tick();

    // The batch's client and place once the preparation is over; nullopt when recording
    // stays off.
    const std::optional<DadosColeta>& resultado() const { return resultado_; }
    // The client the next choice comes with: the one picked (also when no place followed),
    // "***" after the none button, else the one it came with.
    const QString& clienteOferecido() const { return clienteOferecido_; }

private:
    enum class Passo { Registro, Cliente, Local, Fim };
    using Pausa = std::optional<std::chrono::milliseconds>;
    Pausa registroDoEquipamento();
    Pausa cliente();
    Pausa local();
    Pausa semComunicacao();
    Pausa termina();
    enum class Resultado { Ok, Falhou, Parado };
    Resultado tresTentativas(int funcao, long inicio, long quantidade, const QList<long>& valores,
                             RespostaModBus* resposta);

    PortaDispositivo& porta_;
    Dialogos& dialogos_;
    CicloOnLine& ciclo_;
    QSqlDatabase db_;
    EscolhasColeta& escolhas_;
    DadosColeta anterior_;
    QString cliente_, clienteOferecido_;
    std::optional<DadosColeta> resultado_;
    Passo passo_ = Passo::Registro;
};

}  // namespace OnLine
