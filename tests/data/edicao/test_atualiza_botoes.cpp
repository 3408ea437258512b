// What the record toolbar offers, over window kinds, situations, permissions,
// row counts, filters and the printer.
#include "data/edicao/AtualizaBotoes.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: entrada goes through DecideBotoes and the other fields are compared with
// the decision that comes back. Rows are filled by position, so the field order here must match
// the rows of kCasos.
struct Caso {
    const char* nome;
    EntradaBotoes entrada;
    // Buttons a row does not name are still compared, at their EstadoBotoes defaults, so a button
    // that turns on unexpectedly fails the row too.
    EstadoBotoes esperado;
    // Left out of a row, this and campos are empty optionals, and the decision must then be empty
    // as well: the query, chart and report rows expect no suffix and no say on the fields.
    std::optional<int> sufixo;
    std::optional<bool> campos;
    bool filtrado = false;
};

// Builds the input of a record window, tipo 1. Permissions, filter and printer keep the
// EntradaBotoes defaults, and a case that needs other values changes them through Com.
EntradaBotoes Cadastro(int situacao, int linhas, bool browse = false)
{
    EntradaBotoes e;
    e.tipo = 1;
    e.caracteristica = 1;
    e.situacao = situacao;
    e.temRegistros = true;
    e.recordCount = linhas;
    // Kept in step with the count: 0 rows gives eof true, 5 rows gives false. The case that needs
    // eof with rows present sets it afterwards.
    e.eof = linhas == 0;
    e.emBrowse = browse;
    return e;
}

// Takes the input by value, so the change made by f stays in the returned copy and a table row can
// be written as one expression.
EntradaBotoes Com(EntradaBotoes e, std::function<void(EntradaBotoes&)> f)
{
    f(e);
    return e;
}

// Builds the other window kinds. The situation is left at its default, so a case that depends on
// one sets it through Com.
EntradaBotoes Tipo(int tipo, int caracteristica, int linhas)
{
    EntradaBotoes e;
    e.tipo = tipo;
    e.caracteristica = caracteristica;
    // Only kinds 1 and 5 carry records; the chart kinds 3 and 12 and kind 0 get false.
    e.temRegistros = tipo == 1 || tipo == 5;
    e.recordCount = linhas;
    e.eof = linhas == 0;
    return e;
}

// For record windows the suffix follows the situation: 1 gives 9510, or 9505 in the grid, 2 gives
// 9515, 3 gives 9520, and -99 and 5 give 9525. Row count matters while navigating: 5 rows allow
// moving, 1 row still allows modifying and deleting but not moving, and 0 rows leave inserting,
// searching and the consult button. Fields are editable in situations 2 and 3, but in 3 a missing
// change permission or eof makes them read-only while save and cancel stay on.
const Caso kCasos[] = {
    {"cadastro_navegando_varias_linhas", Cadastro(1, 5),
     {.incluir = true, .modificar = true, .excluir = true, .navegar = true, .pesquisa = true, .imprimir = true,
      .consuHabilitado = true, .posicaoVisivel = true},
     9510, false},
    {"cadastro_navegando_grade", Cadastro(1, 5, true),
     {.incluir = true, .modificar = true, .excluir = true, .navegar = true, .pesquisa = true, .imprimir = true,
      .consuHabilitado = true, .consuMarcado = true, .posicaoVisivel = true},
     9505, false},
    {"cadastro_uma_linha_sem_navegacao", Cadastro(1, 1),
     {.incluir = true, .modificar = true, .excluir = true, .pesquisa = true, .imprimir = true,
      .consuHabilitado = true, .posicaoVisivel = true},
     9510, false},
    {"cadastro_vazio", Cadastro(1, 0),
     {.incluir = true, .pesquisa = true, .consuHabilitado = true}, 9510, false},
    {"cadastro_sem_permissoes", Com(Cadastro(1, 5), [](auto& e) { e.temInclusao = e.temAlteracao = e.temExclusao = false; }),
     {.navegar = true, .pesquisa = true, .imprimir = true, .consuHabilitado = true, .posicaoVisivel = true},
     9510, false},
    {"cadastro_so_sem_exclusao", Com(Cadastro(1, 5), [](auto& e) { e.temExclusao = false; }),
     {.incluir = true, .modificar = true, .navegar = true, .pesquisa = true, .imprimir = true,
      .consuHabilitado = true, .posicaoVisivel = true},
     9510, false},
    {"cadastro_incluindo", Cadastro(2, 5),
     {.gravar = true, .cancelar = true, .pesquisa = true}, 9515, true},
    {"cadastro_modificando", Cadastro(3, 5),
     {.gravar = true, .cancelar = true, .pesquisa = true}, 9520, true},
    {"cadastro_modificando_sem_alteracao", Com(Cadastro(3, 5), [](auto& e) { e.temAlteracao = false; }),
     {.gravar = true, .cancelar = true, .pesquisa = true}, 9520, false},
    {"cadastro_modificando_em_eof", Com(Cadastro(3, 5), [](auto& e) { e.eof = true; }),
     {.gravar = true, .cancelar = true, .pesquisa = true}, 9520, false},
    {"cadastro_em_processo", Cadastro(-99, 5),
     {.gravar = true, .cancelar = true, .pesquisa = true}, 9525, false},
    {"cadastro_ferramenta_da_grade", Cadastro(5, 5), {}, 9525, false},
    {"consulta_ferramenta_da_grade", Com(Tipo(5, 6, 7), [](auto& e) { e.situacao = 5; }), {}},
    {"cadastro_filtrado", Com(Cadastro(1, 5), [](auto& e) { e.filtro = "NOME='A'"; }),
     {.incluir = true, .modificar = true, .excluir = true, .navegar = true, .pesquisa = true, .pesquisaVerde = true,
      .imprimir = true, .consuHabilitado = true, .posicaoVisivel = true},
     9510, false, true},
    {"filtro_de_dois_caracteres_nao_conta", Com(Cadastro(1, 5), [](auto& e) { e.filtro = "ab"; }),
     {.incluir = true, .modificar = true, .excluir = true, .navegar = true, .pesquisa = true, .imprimir = true,
      .consuHabilitado = true, .posicaoVisivel = true},
     9510, false},
    {"cadastro_sem_impressora", Com(Cadastro(1, 5), [](auto& e) { e.impressoraOk = false; }),
     {.incluir = true, .modificar = true, .excluir = true, .navegar = true, .pesquisa = true,
      .consuHabilitado = true, .posicaoVisivel = true},
     9510, false},
    {"cadastro_caracteristica_filho_sem_consultar", Com(Cadastro(1, 5), [](auto& e) { e.caracteristica = 4; }),
     {.incluir = true, .modificar = true, .excluir = true, .navegar = true, .pesquisa = true, .imprimir = true,
      .posicaoVisivel = true},
     9510, false},
    {"consulta_varias_linhas", Tipo(5, 6, 7),
     {.navegar = true, .pesquisa = true, .imprimir = true, .posicaoVisivel = true}},
    {"consulta_filtrada", Com(Tipo(5, 6, 7), [](auto& e) { e.filtro = "DATA>0"; }),
     {.navegar = true, .pesquisa = true, .pesquisaVerde = true, .imprimir = true, .posicaoVisivel = true},
     std::nullopt, std::nullopt, true},
    {"consulta_vazia", Tipo(5, 6, 0), {.pesquisa = true}},
    {"grafico", Tipo(3, 5, 0), {.gravar = true, .imprimir = true}},
    {"grafico_controle", Tipo(12, 5, 0), {.gravar = true, .imprimir = true}},
    {"grafico_sem_impressora", Com(Tipo(3, 5, 0), [](auto& e) { e.impressoraOk = false; }), {.gravar = true}},
    {"visualizacao_relatorio", Tipo(0, 7, 0), {}},
    {"janela_principal", Tipo(0, 0, 0), {}},
};

class AtualizaBotoesTeste : public ::testing::TestWithParam<Caso> {};

// Compares button by button with EXPECT, so one run reports each button that differs.
// gradeHabilitada and painelHabilitado are not compared here; the separate test below covers them.
TEST_P(AtualizaBotoesTeste, DecideOQueABarraOferece)
{
    const Caso& c = GetParam();
    const DecisaoBotoes d = DecideBotoes(c.entrada);
    const EstadoBotoes& b = d.botoes;
    const EstadoBotoes& x = c.esperado;
    EXPECT_EQ(b.gravar, x.gravar);
    EXPECT_EQ(b.cancelar, x.cancelar);
    EXPECT_EQ(b.incluir, x.incluir);
    EXPECT_EQ(b.modificar, x.modificar);
    EXPECT_EQ(b.excluir, x.excluir);
    EXPECT_EQ(b.navegar, x.navegar);
    EXPECT_EQ(b.pesquisa, x.pesquisa);
    EXPECT_EQ(b.pesquisaVerde, x.pesquisaVerde);
    EXPECT_EQ(b.imprimir, x.imprimir);
    EXPECT_EQ(b.consuHabilitado, x.consuHabilitado);
    EXPECT_EQ(b.consuMarcado, x.consuMarcado);
    EXPECT_EQ(b.posicaoVisivel, x.posicaoVisivel);
    EXPECT_EQ(d.sufixo, c.sufixo);
    EXPECT_EQ(d.camposEditaveis, c.campos);
    EXPECT_EQ(d.filtrado, c.filtrado);
    // Derived from the kind instead of being stored in the table: kinds 1 and 5 expect true, while
    // a chart of kind 3 expects false.
    EXPECT_EQ(d.legendaComTitulo, c.entrada.tipo == 1 || c.entrada.tipo == 5);
}

// The row's nome becomes part of the test name, so it must be unique in the table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Casos, AtualizaBotoesTeste, ::testing::ValuesIn(kCasos),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST(AtualizaBotoes, GradeDaVistaDePainelSegueOContrarioDeGravar)
{
    // In the panel view the grid is usable exactly while nothing is being edited.
    EXPECT_EQ(DecideBotoes(Cadastro(1, 3)).gradeHabilitada, true);
    EXPECT_EQ(DecideBotoes(Cadastro(2, 3)).gradeHabilitada, false);
    // The panel follows the row count: with 0 rows it is off both in situation 1 and in situation
    // 2, and with 2 rows it is on.
    EXPECT_EQ(DecideBotoes(Cadastro(1, 0)).painelHabilitado, false);
    EXPECT_EQ(DecideBotoes(Cadastro(2, 0)).painelHabilitado, false);
    EXPECT_EQ(DecideBotoes(Cadastro(1, 2)).painelHabilitado, true);
}

} // namespace
