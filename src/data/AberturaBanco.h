#pragma once
// Why an attachment to the main database failed, as the opening sequence and the collector
// service tell it.
#include <QSqlError>

namespace modData {

// The file is not there, the server does not answer, the server refused the user or the
// password (no try can change that), the file cannot be read.
enum class FalhaAbertura { Ausente, Inacessivel, Recusada, EntradaSaida, Outra };

// Of the failed opening of the main connection (vgConexao, as ConfiguraConexao set it).
FalhaAbertura ClassificaFalhaAbertura(const QSqlError& erro);

}  // namespace modData
