#pragma once
// Switching on the recording of a portable device: its own recording (register 46) is
// checked first and stopped when the user asks, then the client and the place of the
// batch are asked. A plain routine over the cycle's exchange interface; the dialogs it
// needs come in through EscolhasColeta.
#include "CicloOnLine.h"

#include <QSqlDatabase>
#include <QString>
#include <optional>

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
    // A pause that lets window events run.
    virtual void aguarda(int ms) = 0;
};

struct DadosColeta {
    QString cliente, local;
};

// The client code inside what the selection dialog returns: the three characters before
// the last one, blanks at the right removed; a plain code is taken whole.
QString CodigoClienteEscolhido(const QString& retorno);

// The steps after "Salvar Leituras" is ticked for a portable device. The batch's client
// and place, or nullopt when recording must stay off (the device failed, the user gave
// up, a stop or close request came). A device that cannot be reached also clears the
// cycle's communication switch. anterior: the previous answers, offered again.
std::optional<DadosColeta> PreparaColetaPortatil(CicloOnLine& ciclo, PortaDispositivo& porta, QSqlDatabase db,
                                                 EscolhasColeta& escolhas, const DadosColeta& anterior);

}  // namespace OnLine
