#pragma once
// The progress of a structure adaptation as the opening shows it: the small progress
// window (frmAdapta) in a program with windows, once the window layer installs it
// (InstalaTelaDados, TelaDados.h); nothing in a program without windows.
#include <QString>

#include <memory>

class QWidget;

class ProgressoAdaptacao
{
public:
    virtual ~ProgressoAdaptacao() = default;
    virtual void defineMensagem(const QString& texto) = 0;
    // Back above the other windows (the run is long: another may have covered it).
    virtual void traz() = 0;

    using Fabrica = std::unique_ptr<ProgressoAdaptacao> (*)(QWidget* dono, const QString& mensagem);
    // Opens one over dono (may be null) showing mensagem; null where none can be shown.
    static std::unique_ptr<ProgressoAdaptacao> abre(QWidget* dono, const QString& mensagem);
    // Replaces the way one is opened (nullptr: none is).
    static void defineFabrica(Fabrica fabrica);
};
