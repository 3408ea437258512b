#pragma once
// The writer of the cabinets the program makes: one folder, MSZIP, every file of the list
// in it under its own file name, the blocks compressed on several threads and written in
// their order. Read back by libgcab (and any cabinet reader) like the cabinets libgcab
// writes itself: the same directory, the same blocks.
#include <QString>
#include <QStringList>

#include <functional>

namespace modArquivo {

// Writes the cabinet at destino (mode 0600, replacing a file there). On failure or a
// cancel returns false with the reason in erro and leaves no file at destino.
bool EscreveCabine(const QString& destino, const QStringList& arquivos, QString* erro,
                   const std::function<bool()>& cancelado);

}  // namespace modArquivo
