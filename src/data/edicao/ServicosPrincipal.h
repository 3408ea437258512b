#pragma once
// What the windows of the subsystems ask of the main window beyond the record-editing
// framework (JanelaPrincipal): the automatic collection's tray state, the communication
// commands on or off, the port-detection dialog and the window itself as the owner of
// the dialogs they open. The main window implements it and offers it through
// JanelaPrincipal::comoServicos(); a program without one (a test of a single window) has
// none, and the windows then do without.
#include <QString>

class QWidget;

class ServicosPrincipal {
public:
    virtual ~ServicosPrincipal() = default;

    // The main window as a widget (parent of MDI children, owner of dialogs).
    virtual QWidget* janela() = 0;

    // The automatic collection runs hidden in the tray (vgTray).
    virtual bool naBandeja() const = 0;
    virtual void defineBandeja(bool sim) = 0;

    // The communication menu and the buttons that open other communication windows.
    virtual void AtivaComunica(bool ativa) = 0;

    // The port-detection dialog: (owner, identity of the port chosen now, empty when none)
    // → identity of the port to choose (a port's identity, not its COM number, which moves
    // when other ports come or go meanwhile); the one given, or empty, when the operator
    // found or picked nothing.
    virtual QString DetectaPorta(QWidget* dono, const QString& portaAtual) = 0;
};

// The services of the main window installed (JanelaPrincipal::atual()); nullptr when
// there is none or it offers none.
ServicosPrincipal* ServicosDaPrincipal();
