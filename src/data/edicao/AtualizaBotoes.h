#pragma once
// What the record toolbar and Edit menu offer for a data window in a situation.
#include "data/edicao/JanelaPrincipal.h"
#include <QString>
#include <optional>

class ContratoFormFilho;

// Everything the decision reads from the window and the program.
struct EntradaBotoes {
    int tipo = 0;
    int caracteristica = 0;
    int situacao = 1;
    bool temInclusao = true;
    bool temAlteracao = true;
    bool temExclusao = true;
    bool emBrowse = false;
    bool temRegistros = false;  // the window has an rData
    bool eof = true;
    int recordCount = 0;
    QString filtro;
    bool impressoraOk = true;
};

struct DecisaoBotoes {
    EstadoBotoes botoes;
    bool linhaAtual = false;                 // R
    std::optional<bool> camposEditaveis;     // HabilitaCampos argument (registry windows)
    std::optional<bool> painelHabilitado;
    std::optional<bool> gradeHabilitada;     // panel view only
    std::optional<int> sufixo;               // resource number of the caption suffix
    bool legendaComTitulo = false;           // caption rewritten from vgTitulo
    bool filtrado = false;                   // "*Filtro*" appended
};

DecisaoBotoes DecideBotoes(const EntradaBotoes& e);

// Decides and applies: toolbar, Edit menu, fields, caption, position display, and
// stores the situation in the window.
void AtualizaBotoes(ContratoFormFilho& janela, int situacao);
