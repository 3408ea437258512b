#pragma once
// Start-up of the program as a sequence of steps. It runs at the first start, again
// after the settings dialog is accepted from the menu (vgIniciado cleared) and after
// a restore (vgIniciado still set); each run is a fresh pass over the steps, never a
// call from inside a window.
#include <QString>
#include <chrono>

// Everything start-up touches outside its own decisions: settings, windows, the
// database, messages. The program supplies the real ones; tests supply fakes.
class PortasArranque {
public:
    virtual ~PortasArranque() = default;

    virtual bool outraInstancia() = 0;
    virtual void ponteiroOcupado(bool ocupado) = 0;
    virtual QString linhaComando() = 0;
    virtual int leLingua() = 0;                 // "Seleção"/"Linggem" as a number
    virtual QString leEmpresa() = 0;            // "Geral"/"Empresa", default "Kestrom"
    virtual QString separadorDecimal() = 0;
    virtual bool formatoNumericoOk() = 0;       // 2.45 survives formatting and reading back
    virtual void abreConfiguracaoRegional() = 0;

    // Yes/No with the question icon; true for Yes.
    virtual bool pergunta(const QString& texto, const QString& titulo) = 0;
    virtual void mensagem(const QString& texto, const QString& titulo, int icone) = 0;

    virtual void carregaSplash() = 0;
    virtual bool splashColorido() = 0;          // more than 256 colours
    virtual bool splashCarregado() = 0;
    virtual void mostraSplash() = 0;
    virtual void statusSplash(const QString& texto) = 0;
    virtual void empresaSplash(const QString& texto, bool visivel) = 0;
    virtual void desabilitaSplash() = 0;
    virtual void focoSplash() = 0;
    virtual void descarregaSplash() = 0;
    virtual void verificaAtualizacao() = 0;

    // Reads "AC_PASS", "AC_SERVIDOR", "AC_BANCO", "AC_USER" into the globals.
    virtual void leConfiguracoesBanco() = 0;
    // The settings dialog in database-only mode, modal; unloads one still loaded first.
    virtual void configuracaoSoBanco() = 0;
    virtual bool abreBanco() = 0;
    virtual void fechaBanco() = 0;
    virtual void leConfiguracao() = 0;          // LeConfiguracao
    virtual bool impressoraAceitaFonte() = 0;
    virtual void descarregaAdapta() = 0;
    virtual void atualizaTabelas() = 0;
    virtual void recalcPeriodos() = 0;
    virtual void conheceTabelas() = 0;          // the engine starts sizing the big tables, apart
    virtual void apagaTemporarios() = 0;

    virtual void carregaPrincipal() = 0;
    virtual void legendaPrincipal(const QString& texto) = 0;
    virtual void estadoInicialMenus(bool teste, bool calibra, bool inter) = 0;
    virtual void habilitaMenus() = 0;
    virtual bool autoColeta() = 0;              // "Geral"/"AutoColStartP" = "1"
    virtual void abreColetaAutomatica() = 0;
    virtual void mostraPrincipal() = 0;         // enables it when disabled, shows it

    virtual void processaEventos() = 0;
    virtual void aguarda(std::chrono::milliseconds duracao) = 0;
    virtual void espera(std::chrono::milliseconds duracao) = 0;  // busy pause, no events
    virtual void encerra() = 0;                 // ends the program
};

class Arranque {
public:
    enum class Fim { Mostrado, OutraInstancia, Encerrado };

    explicit Arranque(PortasArranque& p) : p_(p) {}
    Fim executa();

    // Switches as the command line turns them on: whole words in any letter case ("/TESTE"
    // or a path holding "/test" turns nothing on).
    struct Chaves {
        bool teste = false, setup = false, calibra = false, inter = false;
    };
    static Chaves LeChaves(const QString& linhaComando);
    // Turns on the switch the word is; false when it is none.
    static bool LigaChave(const QString& palavra, Chaves& c);

private:
    void iniciaGlobais();
    bool formatoNumericoAceito();
    bool mostraSplash(bool primeira);
    bool conectaBanco(bool primeira);
    void preparaPrincipal(bool primeira, bool splash);
    // A failing step is reported with its number; start-up then goes on.
    template <typename F>
    void passo(int numero, F&& f);
    template <typename F>
    void passoSilencioso(F&& f);

    PortasArranque& p_;
};
