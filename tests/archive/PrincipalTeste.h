#pragma once
// A test database with the real main window over it: the archive windows registered,
// the settings in memory, Portuguese texts. The test puts its rows in after SetUp and
// then opens the window with AbrePrincipal.
#include "BancoTeste.h"
#include "Principal.h"
#include "RegistroLocal.h"
#include "RegistroMemoria.h"

#include "shell/Globais.h"

#include <memory>

void RegistraJanelasArquivo();

class TesteComPrincipal : public TesteComBanco
{
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        RegistroLocal::instala(&registro);
        modGeral::vgLingua = 0;
    }
    void TearDown() override
    {
        principal.reset();
        RegistroLocal::instala(nullptr);
        TesteComBanco::TearDown();
    }
    void AbrePrincipal()
    {
        RegistraJanelasArquivo();
        principal = std::make_unique<Principal>();
        principal->servicos.configuracoes = [] {};
        principal->HabilitaMenus();
        principal->show();
    }

    RegistroMemoria registro;
    std::unique_ptr<Principal> principal;
};
