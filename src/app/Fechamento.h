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

// A stop asked from outside the program (a logout, kill, Ctrl+C) takes the same closing
// as the session ending, as soon as the program can take it. Each check says what to do.
struct EstadoEncerramento {
    bool modalAberto = false;      // a modal dialog holds the event loop
    bool janelaPronta = false;     // the main window is loaded and start-up is over
    bool janelaHabilitada = false; // disabled: a restart or an operation is under way
    bool prazoEsgotado = false;    // waited long enough for that operation
};

enum class PassoEncerramento {
    DispensaModal,  // answer the dialog as its Escape/Cancel would; its caller unwinds
    Aguarda,        // look again shortly
    Fecha,          // the main window's closing (unload, end time, layout, database)
};

PassoEncerramento DecidePassoEncerramento(const EstadoEncerramento& e);
