#pragma once
// The fixture of the tests that run the program's main window: a fresh link (LinkTeste),
// the XDG folders of settings, cache and data in a private folder, the program's settings
// kept in memory, scripted boxes (no box waits for a user) and a fresh embedded database
// as the main connection. A test's own simulators and windows go first in its TearDown,
// before this one's.
#include "BancoTeste.h"
#include "Dialogos.h"
#include "DialogosRoteiro.h"
#include "LinkFixture.h"
#include "RegistroLocal.h"
#include "RegistroMemoria.h"

#include <QByteArrayList>
#include <QTemporaryDir>
#include <memory>

class JanelaPrincipalTeste : public LinkTeste {
protected:
    // A failure here is fatal: a derived SetUp looks at HasFatalFailure() before going on.
    void SetUp() override;
    void TearDown() override;

    QTemporaryDir pasta;
    RegistroMemoria registro;
    std::unique_ptr<DialogosRoteiro> dialogos;
    std::unique_ptr<BancoTeste> banco;

private:
    QByteArrayList antigos;
};
