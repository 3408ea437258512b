#pragma once
// The model questions as the subsystems answered them by comparing names, kept frozen
// to print the catalogue's expectation (tests/data/fixtures/modelos_esperados.tsv and
// nomes_esperados.tsv).
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace modelosHoje {

// One column of the table: its name, where the code asked it, and the cell for a name.
struct Pergunta {
    const char* nome;
    const char* onde;
    std::function<QString(const QString&)> resposta;
};

// The parameters a cell runs through, in cell order.
const QStringList& Series();
const QStringList& Versoes();
const QList<int>& Protocolos();

// The names of the rows: the catalogue's models; and the names that are no model's code:
// those the code's patterns take, a code with one character more, unknown ones.
QStringList NomesDosModelos();
QStringList OutrosNomes();
QList<Pergunta> Perguntas();

// The whole table over these names: comment lines ("# …"), a header line, one line per
// name (the name in double quotes), fields separated by tabs.
QString Tabela(const QStringList& nomes);

}  // namespace modelosHoje
