/*
 * Turns the state of a data window into what the toolbar, caption, fields and grid should show.
 * AtualizaBotoes gathers the window's kind, permissions and record-set state into an
 * EntradaBotoes, DecideBotoes computes a DecisaoBotoes from it without touching a widget, and
 * AtualizaBotoes applies the result. An optional left empty in the decision means the widget keeps
 * its present state.
 */
#include "data/edicao/AtualizaBotoes.h"

#include "data/edicao/AcoesRegistro.h"
#include "data/edicao/CicloVida.h"
#include "data/edicao/ContratoFormFilho.h"
#include "data/edicao/FonteRegistros.h"
#include "data/edicao/Layouts.h"

#include <QAbstractItemView>
#include <QWidget>

namespace {

// More than two characters of filter text means the records are filtered.
bool TemFiltro(const QString& filtro)
{
    return filtro.size() > 2;
}

} // namespace

DecisaoBotoes DecideBotoes(const EntradaBotoes& e)
{
    DecisaoBotoes d;
    EstadoBotoes& b = d.botoes;
    const int T = e.tipo;
    const int S = e.situacao;
    // Needs both a row under the cursor and a non-zero count; with no record set the defaults
    // already make this false.
    const bool linhaPossivel = e.temRegistros && !e.eof && e.recordCount > 0;

    bool editavel = false;
    if (T == TipoJanela::Cadastro || T == TipoJanela::Consulta) {
        d.linhaAtual = S == Situacao::Navegando && linhaPossivel;
        if (T == TipoJanela::Cadastro) {
            // A new row needs no current record, so inserting is editable even on an empty set;
            // modifying also needs a current row and the change permission.
            editavel = S == Situacao::Incluindo
                || (S == Situacao::Modificando && e.temRegistros && !e.eof && e.temAlteracao);
            d.camposEditaveis = editavel;
            d.gradeHabilitada = !editavel;
            // Without a record set the panel's enabled state stays undecided, and so untouched.
            if (e.temRegistros)
                d.painelHabilitado = e.recordCount > 0;
        }
    }

    d.filtrado = TemFiltro(e.filtro);
    bool pesquisaOferecida = false;
    if (T == TipoJanela::Cadastro) {
        d.legendaComTitulo = true;
        switch (S) {
        case Situacao::Navegando: d.sufixo = e.emBrowse ? 9505 : 9510; break;
        case Situacao::Incluindo: d.sufixo = 9515; break;
        case Situacao::Modificando: d.sufixo = 9520; break;
        default: d.sufixo = 9525; break;
        }
        b.pesquisaVerde = d.filtrado;
        pesquisaOferecida = true;
    } else if (T == TipoJanela::Consulta) {
        d.legendaComTitulo = true;
        b.pesquisaVerde = d.filtrado;
        pesquisaOferecida = true;
    } else {
        d.filtrado = false;
    }

    // While a grid tool walks the rows nothing may write, undo or move them.
    const bool ocupada = S == Situacao::Ocupada;
    b.gravar = TipoJanela::EhGrafico(T) || (T == TipoJanela::Cadastro && S != Situacao::Navegando && !ocupada);
    // Outside browse view this replaces the value set above. A registry window in Modificando
    // without change permission has editavel false, which would enable the grid, but gravar is
    // true, so the grid ends up disabled.
    if (!e.emBrowse)
        d.gradeHabilitada = !b.gravar;
    b.cancelar = b.gravar && !TipoJanela::EhGrafico(T);

    if (T == TipoJanela::Cadastro) {
        b.excluir = e.temExclusao && d.linhaAtual;
        b.modificar = e.temAlteracao && d.linhaAtual;
        b.incluir = S == Situacao::Navegando && e.temInclusao;
    }

    b.consuMarcado = e.emBrowse;
    b.pesquisa = pesquisaOferecida && !ocupada;
    if (d.linhaAtual) {
        // With a count of 1 the position is shown but the move buttons stay off.
        b.navegar = e.recordCount > 1;
        b.posicaoVisivel = true;
    }
    b.consuHabilitado = S == Situacao::Navegando && T == TipoJanela::Cadastro && e.caracteristica == 1;
    b.imprimir = e.impressoraOk && (TipoJanela::EhGrafico(T) || d.linhaAtual);
    return d;
}

void AtualizaBotoes(ContratoFormFilho& janela, int situacao)
{
    JanelaPrincipal* principal = JanelaPrincipal::atual();
    EntradaBotoes e;
    e.tipo = janela.vgTipo;
    e.caracteristica = janela.vgCaracteristica;
    e.situacao = situacao;
    // An undeclared permission counts as granted, hence value_or(true).
    e.temInclusao = janela.vgTemInclusao.value_or(true);
    e.temAlteracao = janela.vgTemAlteracao.value_or(true);
    e.temExclusao = janela.vgTemExclusao.value_or(true);
    e.emBrowse = janela.vgEmBrowse;
    if (FonteRegistros* r = janela.rData()) {
        e.temRegistros = true;
        e.eof = r->Eof();
        e.recordCount = r->RecordCount();
        e.filtro = r->filtro();
    }
    e.impressoraOk = principal ? principal->impressoraOk() : false;

    const DecisaoBotoes d = DecideBotoes(e);

    // Must run before the grid step below: HabilitaCampos also sets the grid's enabled state, and
    // gradeHabilitada has to have the last word.
    if (d.camposEditaveis)
        HabilitaCampos(janela, *d.camposEditaveis);
    if (d.painelHabilitado && janela.Painel())
        janela.Painel()->setEnabled(*d.painelHabilitado);
    if (d.gradeHabilitada && janela.grid())
        janela.grid()->setEnabled(*d.gradeHabilitada);

    if (d.legendaComTitulo && janela.formulario()) {
        QString legenda = janela.vgTitulo;
        // The suffixes come from the main window's texts, so without one the caption is the bare
        // vgTitulo.
        if (d.sufixo && principal)
            legenda += principal->texto(*d.sufixo);
        if (d.filtrado && principal)
            legenda += principal->texto(183);
        janela.formulario()->setWindowTitle(legenda);
        CabeOTitulo(janela.formulario());
    }

    if (principal) {
        principal->aplicaBotoes(d.botoes);
        if (d.linhaAtual)
            AtualizaPosicao(janela.rData());
    }
    janela.vgSituacao = situacao;
}
