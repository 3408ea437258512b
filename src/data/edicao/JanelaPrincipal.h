#pragma once
// What the record-editing framework needs of the main window: its active data
// window, the record toolbar and Edit menu, the menus that are off while data
// windows are open, messages, texts and the layout store. The main window
// implements it; tests use a recording fake.
#include <QString>
#include <QVariant>
#include <optional>

class ContratoFormFilho;
class ServicosPrincipal;

// Enabled state of the record toolbar and Edit menu (each button and its menu item
// always share one state).
struct EstadoBotoes {
    bool gravar = false;
    bool cancelar = false;
    bool incluir = false;
    bool modificar = false;
    bool excluir = false;
    bool navegar = false;     // first, previous, next, last
    bool pesquisa = false;
    bool pesquisaVerde = false;  // records filtered
    bool imprimir = false;
    bool consuHabilitado = false;
    bool consuMarcado = false;
    bool posicaoVisivel = false;  // Slider1 and lTReg
    bool operator==(const EstadoBotoes&) const = default;
};

namespace Icone {
constexpr int Nenhum = 0;
constexpr int Critico = 16;
constexpr int Pergunta = 32;
constexpr int Exclamacao = 48;
constexpr int Informacao = 64;
}

class JanelaPrincipal {
public:
    virtual ~JanelaPrincipal() = default;

    // The main window installed; nullptr without one (a test of a single window).
    static JanelaPrincipal* atual();
    static void instala(JanelaPrincipal* j);

    // What else the main window offers the subsystems' windows (ServicosPrincipal.h);
    // nullptr from a main window that offers nothing more (a test's).
    virtual ServicosPrincipal* comoServicos() { return nullptr; }

    // The active MDI child that implements the contract; nullptr when none.
    virtual ContratoFormFilho* janelaAtiva() = 0;
    // The main window itself as a subject of AtualizaBotoes (kind 0).
    virtual ContratoFormFilho* comoFormulario() = 0;
    virtual int janelasCarregadas() const = 0;  // the main window included
    virtual void fechaJanelaAtiva() = 0;

    virtual void aplicaBotoes(const EstadoBotoes& e) = 0;
    virtual EstadoBotoes botoes() const = 0;
    virtual void habilitaGravar(bool sim) = 0;
    // The record count and the current row's place; no count while it is being taken.
    virtual void mostraPosicao(std::optional<int> total, int posicao) = 0;
    virtual bool barraVisivel() const = 0;
    virtual void focoGravar() = 0;
    virtual void focoIncluir() = 0;
    virtual bool impressoraOk() const = 0;

    virtual void habilitaPrincipal(bool sim) = 0;
    virtual void DesabilitaMenus() = 0;
    virtual void HabilitaMenus() = 0;

    virtual void mensagem(const QString& texto, const QString& titulo, int icone) = 0;
    // Yes/No; true for Yes.
    virtual bool perguntaSimNao(const QString& texto, const QString& titulo, bool padraoNao) = 0;
    virtual QString texto(int numero) const = 0;
    virtual QString nomeArquivoSalvar(const QString& titulo, const QString& filtro) = 0;
    virtual void espera(int ms) = 0;

    virtual QString leRegistro(const QString& secao, const QString& chave, const QString& padrao) const = 0;
    virtual void gravaRegistro(const QString& secao, const QString& chave, const QString& valor) = 0;
};
