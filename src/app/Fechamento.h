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
//
// The closing proper (other windows, then the main window's unload with the database)
// runs only from the main event loop itself, with nothing running under it: code that
// waits in a nested loop (a modal box, a wizard step, a collection tick) must return
// first, or it would go on over destroyed windows and a closed database.
struct EstadoEncerramento {
    bool modalAberto = false;      // a modal dialog holds the event loop
    bool janelaPronta = false;     // the main window is loaded and start-up is over
    bool janelaHabilitada = false; // disabled: a restart or an operation is under way
    bool prazoEsgotado = false;    // waited long enough for that operation
    bool lacoPrincipal = true;     // called from the main loop, nothing nested under way
    int outrasJanelas = 0;         // windows of the program still there besides the main one
    bool prazoJanelas = false;     // waited long enough for them to close by themselves
    bool descarregada = false;     // the main window's unload has run
    bool prazoFinal = false;       // something keeps the program from its end too long
};

enum class PassoEncerramento {
    DispensaModal,  // answer the dialog as its Escape/Cancel would; its caller unwinds
    Aguarda,        // look again shortly
    FechaJanelas,   // ask the other windows to close, each with its own unload
    Fecha,          // the main window's closing (unload, end time, layout, database)
    Sai,            // leave the main loop: the program ends
    ForcaFim,       // the unload as far as it can go, then the end without returning
};

PassoEncerramento DecidePassoEncerramento(const EstadoEncerramento& e);
