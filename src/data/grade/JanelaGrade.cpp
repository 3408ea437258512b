/*
 * Runs the grid tools, the search and the print command on a data window, reached through its
 * ContratoFormFilho. The tools that walk or reorder rows go through ComGradeOcupada, which raises
 * vgPriVez for the duration and then links the fields to the current row. Totals and text export
 * also hold a SituacaoOcupada, so the buttons are set back only after that. Printing packs the
 * window into a JanelaImpressao whose callbacks point back at it. The pop-up menu is a shared
 * pointer that must be set before either menu function can show anything.
 */
#include "JanelaGrade.h"

#include "Caminhos.h"
#include "OrdemGrade.h"
#include "frmPesquisa.h"
#include "data/edicao/AcoesRegistro.h"
#include "data/edicao/AtualizaBotoes.h"
#include "data/edicao/CicloVida.h"
#include "data/edicao/JanelaPrincipal.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <functional>

namespace {

// A QPointer becomes null by itself when the menu is destroyed, so the menu functions then return
// false instead of using a dead object.
QPointer<MenuPropGrade> g_menu;

// The window's record-move handler stays quiet while a tool moves its rows; afterwards
// its fields and the position display follow the current row again.
bool ComGradeOcupada(ContratoFormFilho& j, const std::function<void(GradeDados&)>& ferramenta)
{
    GradeDados* g = GradeDaJanela(j);
    if (!g)
        return false;
    const bool antes = j.vgPriVez;
    j.vgPriVez = true;
    ferramenta(*g);
    // The earlier value is put back rather than false, so a caller that had already raised the
    // flag keeps it. LigaCampos runs after this, with the flag as the caller left it.
    j.vgPriVez = antes;
    LigaCampos(j);
    if (j.rData() && j.vgSituacao == Situacao::Navegando && JanelaPrincipal::atual())
        AtualizaPosicao(j.rData());
    return true;
}

// Record actions are off while the progress window works; back to browsing when it closes.
class SituacaoOcupada
{
public:
    explicit SituacaoOcupada(ContratoFormFilho& j) : j_(j) { AtualizaBotoes(j_, Situacao::Ocupada); }
    ~SituacaoOcupada() { AtualizaBotoes(j_, Situacao::Navegando); }

private:
    ContratoFormFilho& j_;
};

bool EhAtiva(ContratoFormFilho& j)
{
    JanelaPrincipal* p = JanelaPrincipal::atual();
    return p && p->janelaAtiva() == &j;
}

} // namespace

GradeDados* GradeDaJanela(ContratoFormFilho& j)
{
    return j.gradeDados();
}

bool OrdenaColuna(ContratoFormFilho& j)
{
    return ComGradeOcupada(j, [&](GradeDados& g) { OrdenaColuna(g, j.nomeForm()); });
}

bool OcultaColunas(ContratoFormFilho& j)
{
    GradeDados* g = GradeDaJanela(j);
    if (g)
        OcultaColunas(*g);
    return g;
}

bool TotalizaColuna(ContratoFormFilho& j)
{
    // Tested before the guard is built, so a window without a grid never has its buttons changed.
    if (!GradeDaJanela(j))
        return false;
    SituacaoOcupada ocupada(j);
    return ComGradeOcupada(j, [&](GradeDados& g) { TotalizaColuna(g, j.formulario(), j.vgTitulo); });
}

bool ExportaTxt(ContratoFormFilho& j)
{
    if (!GradeDaJanela(j))
        return false;
    SituacaoOcupada ocupada(j);
    return ComGradeOcupada(j, [&](GradeDados& g) { ExportaTxt(g, j.vgNomeTxt, j.formulario(), j.vgTitulo); });
}

bool Pesquisa(ContratoFormFilho& j, QWidget* dono)
{
    GradeDados* g = GradeDaJanela(j);
    if (!g)
        return false;
    {
        // titled after the window's caption as the user reads it (situation and filter marks)
        const QWidget* f = j.formulario();
        // The inner scope destroys the dialog before the fields are linked to the found record.
        frmPesquisa pesquisa(*g, j.nomeForm(), f ? f->windowTitle() : j.vgTitulo, dono);
        pesquisa.exec();
    }
    // The found record is the window's current one: its fields show it.
    LigaCampos(j);
    if (j.rData() && j.vgSituacao == Situacao::Navegando && JanelaPrincipal::atual())
        AtualizaPosicao(j.rData());
    if (QWidget* w = j.formulario())
        w->setFocus();
    return true;
}

JanelaImpressao ImpressaoDaJanela(ContratoFormFilho& j)
{
    JanelaImpressao r;
    r.vgTipo = j.vgTipo;
    r.vgTitulo = j.vgTitulo;
    r.janela = j.formulario();
    r.grade = GradeDaJanela(j);
    // The callbacks keep this pointer, not a copy of the window, so the returned structure must
    // not be used after the window is gone.
    ContratoFormFilho* p = &j;
    r.copiaGrafico = [p] {
        // The chart writes its picture; it is read back from the private working folder.
        const QString arquivo = QDir(Caminhos::trabalho())
                                    .filePath(QStringLiteral("grafico-%1.png").arg(QUuid::createUuid().toString(QUuid::Id128)));
        QImage figura;
        if (p->SalvaFigura(arquivo))
            figura.load(arquivo);
        // Removed whether or not the save or the load worked; after a failure the image stays
        // null, which the print command takes as nothing to print.
        QFile::remove(arquivo);
        return figura;
    };
    r.imprimeGrafico = [p] { p->ImprimeGrafico(); };
    r.aoMudarSituacao = [p](int situacao) { AtualizaBotoes(*p, situacao); };
    return r;
}

ResultadoImpressao ImprimeFormAtivo(ContratoFormFilho& j)
{
    const bool antes = j.vgPriVez;
    j.vgPriVez = true;
    const ResultadoImpressao r = ImprimeFormAtivo(ImpressaoDaJanela(j));
    j.vgPriVez = antes;
    if (j.vgTipo == TipoJanela::Cadastro || j.vgTipo == TipoJanela::Consulta)
        LigaCampos(j);
    return r;
}

void DefineMenuPropGrade(MenuPropGrade* menu) { g_menu = menu; }
MenuPropGrade* MenuPropGradePrincipal() { return g_menu; }

bool MenuGrid(ContratoFormFilho& j, int botao, bool ordenacao, const QPoint& pos)
{
    GradeDados* g = GradeDaJanela(j);
    // The menu needs a grid, a menu already set and this window being the active one; a mouse-up
    // on a window in the background does nothing.
    if (!g || !g_menu || !EhAtiva(j))
        return false;
    return MenuGrid(*g, *g_menu, botao, ordenacao, pos);
}

bool MenuGrade(ContratoFormFilho& j, int botao, const QPoint& pos)
{
    GradeDados* g = GradeDaJanela(j);
    if (!g || !g_menu || !EhAtiva(j))
        return false;
    return MenuGrade(*g, *g_menu, botao, pos);
}
