#pragma once
// The one message-box service of the program. Windows and routines ask through
// Dialogos::atual(); tests install a service of their own through Dialogos::instala.
#include <QList>
#include <QString>

#include <optional>

class Dialogos {
public:
    // Values of the Windows message-box answers: callers and the error log rely on them.
    enum Resposta : int {
        Nenhuma = 0,  // the box could not be shown
        Ok = 1,
        Cancelar = 2,
        Abortar = 3,
        Repetir = 4,
        Ignorar = 5,
        Sim = 6,
        Nao = 7,
    };
    // Button sets, numbered as the Windows message-box styles.
    enum Botoes : int {
        SoOk = 0,
        OkCancelar = 1,
        AbortarRepetirIgnorar = 2,
        SimNaoCancelar = 3,
        SimNao = 4,
        RepetirCancelar = 5,
    };
    enum Icone : int {
        SemIcone = 0,
        Critico = 16,
        Pergunta = 32,
        Exclamacao = 48,
        Informacao = 64,
    };
    struct Mensagem {
        QString texto;
        QString titulo;
        Botoes botoes = SoOk;
        Icone icone = SemIcone;
        Resposta padrao = Nenhuma;  // Nenhuma: the first button of the set
        // The answer that means "stop" when the program is ending; Nenhuma: Cancelar,
        // Abortar, Nao or Ok, the first of these the set has.
        Resposta aoEncerrar = Nenhuma;
        // A box the user did not ask for: it opens on its own, over a window the user may be
        // typing into. Its buttons take no key and no click for its first moments on screen
        // (kEsperaSemPedidoMs), so that input meant for that window does not answer it unseen.
        bool semPedido = false;
    };
    static constexpr int kEsperaSemPedidoMs = 1000;

    virtual ~Dialogos();

    // Shows one message and returns the button chosen (Nenhuma when nothing could be shown).
    virtual Resposta mostra(const Mensagem& m) = 0;

    // An empty title gives the application's name.
    void informa(const QString& texto, const QString& titulo = {});
    void avisa(const QString& texto, const QString& titulo = {});
    void erro(const QString& texto, const QString& titulo = {});
    // aoEncerrar: the answer that means "stop" for this question (see Mensagem).
    Resposta perguntaSimNao(const QString& texto, const QString& titulo = {}, Resposta padrao = Sim,
                            Resposta aoEncerrar = Nenhuma);
    Resposta perguntaSimNaoCancelar(const QString& texto, const QString& titulo = {}, Resposta padrao = Sim,
                                    Resposta aoEncerrar = Nenhuma);
    Resposta perguntaOkCancelar(const QString& texto, const QString& titulo = {}, Resposta padrao = Ok,
                                Resposta aoEncerrar = Nenhuma);
    Resposta abortarRepetirIgnorar(const QString& texto, const QString& titulo = {}, Icone icone = SemIcone);
    // The general form, as the Windows message box takes it.
    Resposta pergunta(const QString& texto, Botoes botoes, Icone icone = SemIcone, const QString& titulo = {},
                      Resposta padrao = Nenhuma, Resposta aoEncerrar = Nenhuma);

    // The input box: a line of text with OK and Cancel. Returns the text typed (starting
    // from padrao), or nothing when the operator cancels or no box can be shown.
    virtual std::optional<QString> pedeTexto(const QString& texto, const QString& titulo = {},
                                             const QString& padrao = {}) = 0;

    // The installed service; without one, message boxes on screen (or Nenhuma when no
    // widget application runs).
    static Dialogos& atual();
    // Replaces the service (not owned); nullptr restores the on-screen one. A service that
    // is destroyed while installed uninstalls itself.
    static void instala(Dialogos* d);

    // The buttons of a set, in screen order.
    static QList<Resposta> botoesDe(Botoes b);

    // The program must end (a signal, a logout): nobody is there to answer. From now on
    // every question gets its "stop" answer at once, and the box open now (if any) closes
    // with it; input boxes answer Cancel. Long runs look at encerramentoPedido() to stop.
    static void pedeEncerramento();
    static bool encerramentoPedido();
    // The "stop" answer of a message (see Mensagem::aoEncerrar).
    static Resposta respostaDeParada(const Mensagem& m);
    // The title a box shows: the one given, else the application's name.
    static QString tituloOuAplicativo(const QString& titulo);
};

// Message boxes on screen (QMessageBox), modal to the active window. On a platform
// without a visible screen (offscreen, minimal) nothing is shown and the answer is Nenhuma.
class DialogosTela : public Dialogos {
public:
    Resposta mostra(const Mensagem& m) override;
    std::optional<QString> pedeTexto(const QString& texto, const QString& titulo = {},
                                     const QString& padrao = {}) override;
};

