#pragma once
// Small text helpers for INI values, separated lists and fixed-width texts.
#include <QString>

// The value of a key (at most 127 characters); "" when the file, section or key is
// missing. A file that exists but cannot be read is reported (res 9385) and gives "".
QString LeIni(const QString& secao, const QString& chave, const QString& arquivo);
// Takes the leading item off a separated list held in texto.
QString PegaToken(QString& texto, const QString& separador);
// Padded with blanks or cut to exactly largura characters.
QString CompletaTexto(const QString& texto, int largura);
