#pragma once
// Pictures drawn for the chart windows' tool buttons. The arrow and switch signs their
// captions use are missing from the fonts a plain Debian desktop has (Liberation), where
// a text button would show an empty box; the picture draws everywhere and the text stays
// as the button's name.
#include <QIcon>

class QToolButton;

namespace IconesGrafico {

enum class Sinal {
    Direita,           // ▶   run, next
    Esquerda,          // ◀   previous
    PrimeiroRegistro,  // |◀  first row
    UltimoRegistro,    // ▶|  last row
    Comutar,           // ⇆   switch between the calendar and the collections
};

QIcon Icone(Sinal s);

// Shows the sign's picture on the button instead of its caption.
void PoeIcone(QToolButton* b, Sinal s);

}  // namespace IconesGrafico
