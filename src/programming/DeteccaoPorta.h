#pragma once
// The port-detection dialog as the laboratory windows open it. The dialog belongs to
// the main program, above this library: the program sets the hook when it builds its
// main window, and tests set a scripted answer.
#include <functional>

class QWidget;

namespace Programacao {

// (owner, number of the port chosen now, 0 when none) → number of the port to choose;
// 0, or the number it was given, when the operator found or picked nothing.
using DeteccaoPorta = std::function<int(QWidget* dono, int portaAtual)>;

inline DeteccaoPorta& DetectaPortaLaboratorio()
{
    static DeteccaoPorta f;
    return f;
}

}  // namespace Programacao
