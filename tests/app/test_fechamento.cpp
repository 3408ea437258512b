// When the main window may close and whether closing sets the cancel request.
#include "Fechamento.h"

#include <gtest/gtest.h>

// Checks two decision functions with tables of cases, without creating a window. Each table row
// holds a label, the inputs and the expected outcome, and a failing check prints the label so that
// the row can be found. The first table covers a single request to close, where the question to
// the user goes in as a callback. The other two fill an EstadoEncerramento and expect one
// PassoEncerramento back, first for the early checks and then for the stage with open windows,
// nested loops and deadlines.
TEST(Fechamento, RegrasPorCausa)
{
    const struct {
        const char* nome;
        bool desabilitada;
        CausaFechamento causa;
        // By the row labels the count includes the main window itself: with cause Usuario, 1
        // closes without a question, while 2 and 3 ask first.
        int carregadas;
        bool resposta;
        bool pergunta, permite, cancelar;
    } casos[] = {
        {"desabilitada_recusa_sempre", true, CausaFechamento::Outra, 1, true, false, false, false},
        {"desabilitada_recusa_codigo", true, CausaFechamento::Codigo, 1, true, false, false, false},
        {"sair_nunca_pergunta", false, CausaFechamento::Codigo, 5, false, false, true, false},
        {"usuario_so_principal", false, CausaFechamento::Usuario, 1, false, false, true, false},
        {"usuario_outras_sim", false, CausaFechamento::Usuario, 3, true, true, true, true},
        {"usuario_outras_nao", false, CausaFechamento::Usuario, 2, false, true, false, false},
        {"sessao_terminando", false, CausaFechamento::Outra, 4, false, false, true, true},
    };
    for (const auto& c : casos) {
        // Set only by the callback, so a refusal made without asking can be told from one where
        // the user said no; both give permite false.
        bool perguntou = false;
        const auto d = DecideFechamento(c.desabilitada, c.causa, c.carregadas, [&] {
            perguntou = true;
            return c.resposta;
        });
        EXPECT_EQ(perguntou, c.pergunta) << c.nome;
        EXPECT_EQ(d.permite, c.permite) << c.nome;
        EXPECT_EQ(d.defineCancelar, c.cancelar) << c.nome;
    }
}

// A stop asked from outside (logout, kill, Ctrl+C): what each check does.
TEST(Fechamento, PassoDoEncerramentoPedido)
{
    using P = PassoEncerramento;
    const struct {
        const char* nome;
        bool modal, pronta, habilitada, prazo;
        PassoEncerramento passo;
    } casos[] = {
        {"modal_primeiro_mesmo_pronta", true, true, true, false, P::DispensaModal},
        {"modal_durante_arranque", true, false, false, false, P::DispensaModal},
        {"modal_apos_prazo", true, true, false, true, P::DispensaModal},
        {"arranque_em_curso", false, false, false, false, P::Aguarda},
        {"arranque_em_curso_apos_prazo", false, false, true, true, P::Aguarda},
        {"janela_pronta_fecha", false, true, true, false, P::Fecha},
        {"desabilitada_aguarda_operacao", false, true, false, false, P::Aguarda},
        {"desabilitada_apos_prazo_fecha", false, true, false, true, P::Fecha},
    };
    for (const auto& c : casos) {
        // The fields this table leaves out keep their defaults, and the Fecha rows depend on them:
        // a nested main loop, for one, would turn the answer into Aguarda.
        EstadoEncerramento e;
        e.modalAberto = c.modal;
        e.janelaPronta = c.pronta;
        e.janelaHabilitada = c.habilitada;
        e.prazoEsgotado = c.prazo;
        EXPECT_EQ(DecidePassoEncerramento(e), c.passo) << c.nome;
    }
}

// The closing proper waits for the main loop, lets the other windows close by
// themselves for a while, and never outlives its final delay.
TEST(Fechamento, EncerramentoEsperaOLacoEAsJanelas)
{
    using P = PassoEncerramento;
    // The rows fix a precedence. The final deadline beats even an open modal, a modal beats a
    // nested loop, and a nested loop beats closing windows or leaving. In the main loop, open
    // windows are asked to close until prazoJanelas expires.
    const struct {
        const char* nome;
        bool modal, laco;
        // Counts the other windows only, so here 0 means that the main window is alone.
        int janelas;
        bool prazoJanelas, habilitada, prazoOperacao, descarregada, prazoFinal;
        PassoEncerramento passo;
    } casos[] = {
        {"laco_aninhado_aguarda", false, false, 0, false, true, false, false, false, P::Aguarda},
        {"laco_aninhado_com_janelas_aguarda", false, false, 2, true, true, true, false, false, P::Aguarda},
        {"modal_mesmo_aninhado", true, false, 1, false, true, false, false, false, P::DispensaModal},
        {"janelas_abertas_pede_fechamento", false, true, 2, false, true, false, false, false, P::FechaJanelas},
        {"janelas_abertas_com_principal_desabilitada", false, true, 1, false, false, false, false, false,
         P::FechaJanelas},
        {"janelas_que_nao_fecham_no_prazo", false, true, 1, true, true, false, false, false, P::Fecha},
        {"sem_janelas_principal_desabilitada_aguarda", false, true, 0, true, false, false, false, false, P::Aguarda},
        {"descarregada_no_laco_sai", false, true, 0, false, true, false, true, false, P::Sai},
        {"descarregada_aninhada_aguarda", false, false, 0, false, true, false, true, false, P::Aguarda},
        {"descarregada_aninhada_no_prazo_final", false, false, 0, false, true, false, true, true, P::ForcaFim},
        {"prazo_final_aninhado", false, false, 1, true, true, true, false, true, P::ForcaFim},
        {"prazo_final_mesmo_com_modal", true, false, 0, true, true, true, false, true, P::ForcaFim},
    };
    for (const auto& c : casos) {
        EstadoEncerramento e;
        e.modalAberto = c.modal;
        // Held at true because an unready window without a modal just waits, which would hide the
        // differences this table tests.
        e.janelaPronta = true;
        e.lacoPrincipal = c.laco;
        e.outrasJanelas = c.janelas;
        e.prazoJanelas = c.prazoJanelas;
        e.janelaHabilitada = c.habilitada;
        // One of three separate deadlines: this one lets a disabled main window close,
        // prazoJanelas stops the wait for the other windows, and prazoFinal forces the end.
        e.prazoEsgotado = c.prazoOperacao;
        e.descarregada = c.descarregada;
        e.prazoFinal = c.prazoFinal;
        EXPECT_EQ(DecidePassoEncerramento(e), c.passo) << c.nome;
    }
}
