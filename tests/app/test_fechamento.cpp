// When the main window may close and whether closing sets the cancel request.
#include "Fechamento.h"

#include <gtest/gtest.h>

TEST(Fechamento, RegrasPorCausa)
{
    const struct {
        const char* nome;
        bool desabilitada;
        CausaFechamento causa;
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
        EstadoEncerramento e;
        e.modalAberto = c.modal;
        e.janelaPronta = c.pronta;
        e.janelaHabilitada = c.habilitada;
        e.prazoEsgotado = c.prazo;
        EXPECT_EQ(DecidePassoEncerramento(e), c.passo) << c.nome;
    }
}
