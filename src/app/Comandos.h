#pragma once
// The command table of the main window: every menu, menu item and toolbar button
// with its caption, text number, shortcut, start state and what it does.
#include <QList>
#include <QString>

enum class Acao {
    Nenhuma,
    Separador,
    Configuracoes,
    Sair,
    Imprimir,
    ConfiguraImpressora,
    Incluir,
    Modificar,
    Excluir,
    Gravar,
    Cancelar,
    Consultar,    // grid or panel view
    Pesquisar,
    Navega,       // argumento: 0 first .. 3 last
    BarraFerramentas,
    TrazJanela,   // bring up a data window (one instance)
    Modal,
    ModalDescarrega,  // modal, released as soon as it closes
    NovaJanela,   // a new chart window each time
    Relatorio,    // a report's dialog, modal until it is gone
    ColetaAutomatica,
    Cascata,
    LadoALadoHorizontal,
    LadoALadoVertical,
    OrganizaIcones,
    Manual,
    Modificacoes,
    Sobre,
    OtimizaBanco,
    OrdenaColuna,
    OcultaColunas,
    RemontaGrade,
    TotalizaColuna,
    ExportaTxt,
    Calculadora,
};

enum class Visibilidade { Sempre, Nunca, ModoTeste, ModoCalibra, ModoInter };

struct ItemComando {
    const char* nome;        // mnuXxx / botXxx
    const char* menu;        // the menu it belongs to; nullptr for a top menu or a button
    const char* legenda;     // design caption (Portuguese)
    int idRes = 0;           // text the caption is set from; 0 keeps the design caption
    const char* atalho = nullptr;
    Acao acao = Acao::Nenhuma;
    const char* janela = nullptr;  // window opened
    int argumento = 0;
    Visibilidade visivel = Visibilidade::Sempre;  // after start-up
    bool habilitadoAoCarregar = true;
    bool marcado = false;
};

// Menus and their items in menu order (top menus have menu == nullptr).
const QList<ItemComando>& ItensMenu();
// Toolbar buttons left to right; legenda is the tooltip.
const QList<ItemComando>& BotoesBarra();
// Looks an item or button up by name; nullptr when unknown.
const ItemComando* Comando(const QString& nome);

// The menus that DesabilitaMenus/HabilitaMenus switch as one group.
const QStringList& MenusDeDados();
// What AtivaComunica switches.
const QStringList& ComandosComunicacao();
