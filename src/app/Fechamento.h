#pragma once
// Whether the main window may close, and what closing sets.
#include <functional>

enum class CausaFechamento {
    Codigo,   // the program itself ("Sair")
    Usuario,  // the window's close box or system menu
    Outra,    // the session ending, the task manager, an owner closing
};

struct DecisaoFechamento {
    bool permite = false;
    bool defineCancelar = false;  // vgCancelar
};

// confirma asks the user (only called when a question is due) and returns Yes.
DecisaoFechamento DecideFechamento(bool desabilitada, CausaFechamento causa, int janelasCarregadas,
                                   const std::function<bool()>& confirma);
