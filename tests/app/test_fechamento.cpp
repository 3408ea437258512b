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
