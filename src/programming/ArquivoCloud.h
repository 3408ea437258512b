#pragma once
// The cloud connection settings file of a controller: a UTF-8 text of label lines, each
// followed by its value, that names the device by its serial number. Read, checked against
// the chosen device, confirmed by the operator and copied into the MQTT fields. The
// password goes into its field only: the confirmation shows it masked and nothing logs it.
#include "Programa.h"

#include <QString>

class Dialogos;

namespace Programacao {

struct ConfigCloud {
    QString serie, ssl, usuario, senha, host, id, porta, topicoPub, topicoSub, qos;
    bool completa() const;
};

// The settings of a file's text (lines split at CR LF, else LF, else CR).
ConfigCloud LeConfigCloud(const QString& texto);

// The confirmation question; the password appears as one "*" per character.
QString TextoConfirmacaoCloud(const ConfigCloud& c);

// Copies the settings into the MQTT fields: texts as they stand, the port and QoS spinners
// only for values within their ranges.
void AplicaConfigCloud(const ConfigCloud& c, ValoresForma& v);

// The whole reading of a file for the chosen serial: the checks and their messages, the
// question, and the copy on Yes. True when the fields changed.
bool AplicaArquivoCloud(const QString& caminho, const QString& serieSel, ValoresForma& v, Dialogos& dlg);

}  // namespace Programacao
