/*
 * Sets up the link, environment, settings store, dialogs and database in that order before a test,
 * and undoes them in exact reverse afterwards.
 */
#include "JanelaPrincipalTeste.h"
#include "DialogosRoteiro.h"

namespace {
const char* const kVariaveisXdg[] = {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"};
}

void JanelaPrincipalTeste::SetUp()
{
    LinkTeste::SetUp();
    antigos.clear();
    for (const char* v : kVariaveisXdg) {
        antigos.append(qgetenv(v));
        qputenv(v, pasta.path().toUtf8());
    }
    RegistroLocal::instala(&registro);
    dialogos = std::make_unique<DialogosRoteiro>(true);
    banco = std::make_unique<BancoTeste>();
    ASSERT_TRUE(banco->ok()) << banco->erro().toStdString();
}

void JanelaPrincipalTeste::TearDown()
{
    banco.reset();
    dialogos.reset();
    RegistroLocal::instala(nullptr);
    // SetUp saved the old values in the array's order, so the same walk pairs each with its
    // variable.
    int i = 0;
    for (const char* v : kVariaveisXdg)
        qputenv(v, antigos.at(i++));
    LinkTeste::TearDown();
}
