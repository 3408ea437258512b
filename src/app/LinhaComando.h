#pragma once
// The program's command line as a Linux program reads it, before any window or display:
// its switches (whole words in any letter case), --help and --version, which answer on
// the terminal and end, and Qt's own options (-platform, -display, -style, ...), which
// QApplication takes. Anything else is refused by name.
#include "Arranque.h"

#include <QString>
#include <QStringList>

struct LinhaComando {
    enum class Pedido { Executa, Ajuda, Versao, Invalida };
    Pedido pedido = Pedido::Executa;
    Arranque::Chaves chaves;
    QString invalido;  // the first argument not understood

    // The arguments without the program's own name.
    static LinhaComando Le(const QStringList& argumentos);
};

// What the terminal is told for a request other than Executa, in the program's language
// (TextoRes): the help, the version line, or the refusal with the way to the help.
QString RespostaNoTerminal(const LinhaComando& l, const QString& versao);

// The language of the user's settings (0 Portuguese, 30000 Spanish) for that answer, read
// without writing anything: a home that never ran the program is left as it was.
int LinguaDoTerminal();
