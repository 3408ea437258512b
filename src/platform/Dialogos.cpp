/*
 * Chooses the service that shows message boxes and turns each convenience call into one Mensagem
 * for its mostra(). A service set by instala() wins over the default set by
 * DialogosPadrao::define(); with neither, a silent one answers. Once pedeEncerramento() has raised
 * the ending flag, questions get the answer respostaDeParada() works out from their button set.
 * The service pointers own nothing.
 */
#include "Dialogos.h"
#include "DialogosPadrao.h"

#include <QCoreApplication>

#include <atomic>

namespace {
Dialogos* g_dialogosInstalado = nullptr;
// Atomic, so a long run on another thread can poll it; no code here sets it back to false.
std::atomic<bool> g_encerrando{false};

// Without windows no box can be shown: every box answers Nenhuma (its stop answer once the
// program is ending), every input box Cancel.
class DialogosSemTela : public Dialogos {
public:
    Resposta mostra(const Mensagem& m) override { return encerramentoPedido() ? respostaDeParada(m) : Nenhuma; }
    std::optional<QString> pedeTexto(const QString&, const QString&, const QString&) override { return std::nullopt; }
};

Dialogos* g_dialogosPadrao = nullptr;
void (*g_fechaAbertas)() = nullptr;
}  // namespace

void DialogosPadrao::define(Dialogos* servico, void (*fechaAbertas)())
{
    g_dialogosPadrao = servico;
    g_fechaAbertas = fechaAbertas;
}

Dialogos::~Dialogos()
{
    // Clears the pointer only when it is this service, so destroying one that was replaced earlier
    // leaves the current one installed.
    if (g_dialogosInstalado == this) g_dialogosInstalado = nullptr;
}

Dialogos& Dialogos::atual()
{
    static DialogosSemTela semTela;
    if (g_dialogosInstalado) return *g_dialogosInstalado;
    return g_dialogosPadrao ? *g_dialogosPadrao : semTela;
}

void Dialogos::instala(Dialogos* d) { g_dialogosInstalado = d; }

void Dialogos::pedeEncerramento()
{
    // The flag goes up before the boxes close: DialogosTela::mostra() reads it when its box
    // returns, and a box asked for meanwhile gets its stop answer without opening.
    g_encerrando = true;
    if (g_fechaAbertas) g_fechaAbertas();
}

bool Dialogos::encerramentoPedido() { return g_encerrando; }

Dialogos::Resposta Dialogos::respostaDeParada(const Mensagem& m)
{
    const auto botoes = botoesDe(m.botoes);
    // An aoEncerrar the set lacks is passed over: Cancelar with SimNao falls to the loop below,
    // which gives Nao.
    if (m.aoEncerrar != Nenhuma && botoes.contains(m.aoEncerrar)) return m.aoEncerrar;
    // The order matters where a set has several of these: SimNaoCancelar stops with Cancelar, not
    // Nao, and OkCancelar with Cancelar, not Ok.
    for (Resposta r : {Cancelar, Abortar, Nao, Ok})
        if (botoes.contains(r)) return r;
    return botoes.first();
}

QString Dialogos::tituloOuAplicativo(const QString& t)
{
    if (!t.isEmpty()) return t;
    QString nome = QCoreApplication::applicationName();
    return nome.isEmpty() ? QStringLiteral("Quelmar") : nome;
}

QList<Dialogos::Resposta> Dialogos::botoesDe(Botoes b)
{
    switch (b) {
    case SoOk: return {Ok};
    case OkCancelar: return {Ok, Cancelar};
    case AbortarRepetirIgnorar: return {Abortar, Repetir, Ignorar};
    case SimNaoCancelar: return {Sim, Nao, Cancelar};
    case SimNao: return {Sim, Nao};
    case RepetirCancelar: return {Repetir, Cancelar};
    }
    // Reached only by a number outside the enum; the list must not be empty, because callers take
    // its first().
    return {Ok};
}

void Dialogos::informa(const QString& texto, const QString& titulo)
{
    mostra({texto, tituloOuAplicativo(titulo), SoOk, Informacao, Ok});
}

void Dialogos::avisa(const QString& texto, const QString& titulo)
{
    mostra({texto, tituloOuAplicativo(titulo), SoOk, Exclamacao, Ok});
}

void Dialogos::erro(const QString& texto, const QString& titulo)
{
    mostra({texto, tituloOuAplicativo(titulo), SoOk, Critico, Ok});
}

Dialogos::Resposta Dialogos::perguntaSimNao(const QString& texto, const QString& titulo, Resposta padrao,
                                 Resposta aoEncerrar)
{
    return mostra({texto, tituloOuAplicativo(titulo), SimNao, Pergunta, padrao, aoEncerrar});
}

Dialogos::Resposta Dialogos::perguntaSimNaoCancelar(const QString& texto, const QString& titulo, Resposta padrao,
                                 Resposta aoEncerrar)
{
    return mostra({texto, tituloOuAplicativo(titulo), SimNaoCancelar, Pergunta, padrao, aoEncerrar});
}

Dialogos::Resposta Dialogos::perguntaOkCancelar(const QString& texto, const QString& titulo, Resposta padrao,
                                 Resposta aoEncerrar)
{
    return mostra({texto, tituloOuAplicativo(titulo), OkCancelar, Pergunta, padrao, aoEncerrar});
}

Dialogos::Resposta Dialogos::abortarRepetirIgnorar(const QString& texto, const QString& titulo, Icone icone)
{
    // aoEncerrar stays Nenhuma, so an ending answers Abortar, the first stop answer this set has.
    return mostra({texto, tituloOuAplicativo(titulo), AbortarRepetirIgnorar, icone, Abortar});
}

Dialogos::Resposta Dialogos::pergunta(const QString& texto, Botoes botoes, Icone icone, const QString& titulo,
                                      Resposta padrao, Resposta aoEncerrar)
{
    return mostra({texto, tituloOuAplicativo(titulo), botoes, icone, padrao, aoEncerrar});
}

