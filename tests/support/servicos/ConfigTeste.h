#pragma once
// A setting taken out of the settings file, as a fresh installation or a hand edit leaves
// it, written straight into the file the program reads.
#include "Configuracao.h"

#include <QSettings>

// Removes a key, or the whole section when chave is empty. False when the file could not
// be written.
inline bool ApagaConfigTeste(const QString& secao, const QString& chave = {})
{
    QSettings s(ArquivoConfiguracao(), QSettings::IniFormat);
    s.remove(chave.isEmpty() ? secao : secao + QLatin1Char('/') + chave);
    s.sync();
    return s.status() == QSettings::NoError;
}
