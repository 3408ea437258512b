#pragma once
// The client table's own rules shared by every window that makes a client on the way
// (the client registry, the collection's batches, the on-line recording): the next code,
// the name rules and the insert. No widget: the name is asked through a function.
#include <QSqlDatabase>
#include <QString>
#include <functional>

class Dialogos;

namespace Cadastro {

// The next free client code, "001" to "999", after the highest numeric code (codes that
// are not numbers are skipped). Empty when no code is left or the database failed; erro
// then holds the message to show.
QString ProximoCodigoCliente(QSqlDatabase db, QString* erro = nullptr);

// The text number of the message refusing a client's name, 0 when the name is accepted:
// not empty, not starting with a blank, no quotes, at most 53 characters, storable in
// WIN1252.
int RecusaNomeCliente(const QString& nome);

// Asks a text: prompt, title and the default answer; an empty answer means cancelled.
using PedeTexto = std::function<QString(const QString& prompt, const QString& titulo, const QString& padrao)>;
// Asks the new client's name until the name rules accept it, adds the client with the
// next code and returns that code followed by ")". Empty when the user gave up or the
// client could not be added (the reason is shown).
QString NovoCliente(QSqlDatabase db, const PedeTexto& pede, Dialogos& dialogos);

} // namespace Cadastro
