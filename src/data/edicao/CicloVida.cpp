/*
 * Carries a data window from opening to closing and keeps its fields in step with the record set.
 * InicializaForm sets the starting state, size and view; AtivaForm refreshes the toolbar when the
 * window comes to the front; FechaForm stores the layout and gives the menus back. LigaCampos
 * copies the current row into the fields, while HabilitaCampos switches between editing the fields
 * and using the grid. The window's vgSituacao and vgPriVez are the state these routines share.
 */
#include "data/edicao/CicloVida.h"

#include "data/edicao/AcoesRegistro.h"
#include "data/edicao/AtualizaBotoes.h"
#include "data/edicao/ContratoFormFilho.h"
#include "data/edicao/FonteRegistros.h"
#include "data/edicao/JanelaPrincipal.h"
#include "data/edicao/Layouts.h"
#include "data/edicao/GradeDados.h"

#include "shell/Sistema.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

namespace {

// Charts and query windows keep the size they give themselves.
bool SemAjuste(int tipo)
{
    return tipo == TipoJanela::Grafico || tipo == TipoJanela::Consulta || tipo == TipoJanela::GraficoControle;
}

bool EhLinha(QWidget* w)
{
    auto* f = qobject_cast<QFrame*>(w);
    // QLabel derives from QFrame, so a label framed as a line would pass the shape test; the last
    // condition rules it out.
    return f && (f->frameShape() == QFrame::HLine || f->frameShape() == QFrame::VLine)
        && !qobject_cast<QLabel*>(w);
}

// The window's own named controls, not the inner parts of composite widgets.
QList<QWidget*> Controles(ContratoFormFilho& janela)
{
    QList<QWidget*> lista;
    QWidget* f = janela.formulario();
    if (!f)
        return lista;
    QWidget* grade = janela.grid();
    for (QWidget* w : f->findChildren<QWidget*>()) {
        // Unnamed widgets and those with Qt's own "qt_" names are inner parts; enabling or
        // disabling them separately would disturb their composite.
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        // isAncestorOf is false for the widget itself, so the grid stays in the list and callers
        // must skip it themselves.
        if (grade && grade->isAncestorOf(w))
            continue;
        lista.append(w);
    }
    return lista;
}

void PoeTexto(QWidget* w, const QVariant& v)
{
    // A null value becomes empty text, which clears what the previous row left in the field.
    const QString t = v.isNull() ? QString() : v.toString();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(t);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        p->setPlainText(t);
}

} // namespace

void InicializaForm(ContratoFormFilho& janela, bool emBrowse, int tipo)
{
    JanelaPrincipal* principal = JanelaPrincipal::atual();
    if (principal)
        principal->habilitaPrincipal(false);
    janela.vgSituacao = Situacao::Navegando;
    const int t = tipo == -1 ? janela.vgTipo : tipo;
    if (janela.formulario() && janela.formulario()->parentWidget())
        AjustaTamanhoForm(janela, emBrowse, t);
    // Still true on return, so AtivaForm leaves the focus alone until something else clears it.
    janela.vgPriVez = true;
    if (principal)
        principal->DesabilitaMenus();
    if (!SemAjuste(t) && janela.vgCaracteristica == 1) {
        AlternaBrowse(janela);
        HabilitaCampos(janela, false);
    }
    if (principal)
        principal->habilitaPrincipal(true);
}

void AjustaTamanhoForm(ContratoFormFilho& janela, bool emBrowse, int tipo)
{
    const int t = tipo == -1 ? janela.vgTipo : tipo;
    QWidget* f = janela.formulario();
    if (f && !f->isMinimized() && !SemAjuste(t) && janela.Painel()) {
        // In browse view the grid's height is added to the panel's: a 400 px panel and a 300 px
        // grid give 700 px plus the converted 470 and 200 twips.
        int extra = 0;
        if (janela.vgCaracteristica == 1 && janela.vgEmBrowse && janela.grid())
            extra = janela.grid()->height() + TwipsParaPixels(200);
        QWidget* painel = janela.Painel();
        f->resize(painel->width() + TwipsParaPixels(200),
                  painel->height() + TwipsParaPixels(470) + extra);
    }
    // Runs even when the resize above was skipped, so charts, query windows and minimized windows
    // pass through here too.
    RestauraJanela(janela, emBrowse);
}

void AtivaForm(ContratoFormFilho& janela)
{
    JanelaPrincipal* principal = JanelaPrincipal::atual();
    // The toolbar shows the active window only; a call for another window would overwrite its
    // buttons.
    if (!principal || principal->janelaAtiva() != &janela)
        return;
    AtualizaBotoes(janela, janela.vgSituacao);
    if (!janela.vgPriVez && janela.formulario())
        janela.formulario()->setFocus();
}

void FechaForm(ContratoFormFilho& janela)
{
    JanelaPrincipal* principal = JanelaPrincipal::atual();
    if (janela.vgCaracteristica != 7)
        GravaJanela(janela);
    // The menus return when the count is at most 2, and the toolbar is then recomputed for the
    // main window's own form.
    if (principal && principal->janelasCarregadas() < 3) {
        principal->HabilitaMenus();
        if (ContratoFormFilho* p = principal->comoFormulario())
            AtualizaBotoes(*p, Situacao::Navegando);
    }
    if (janela.vgCaracteristica != 7)
        janela.vgSituacao = Situacao::Navegando;
}

void DescartaAlteracoes(ContratoFormFilho& janela, int motivo)
{
    // Acts only for reason 11 and while the window is not just navigating; otherwise no pending
    // row is dropped.
    if (motivo != 11 || janela.vgSituacao == Situacao::Navegando)
        return;
    // Keeps the window's row-move handler quiet while CancelBatch may move the row. A record-set
    // error is swallowed so that the flag is still cleared below.
    janela.vgPriVez = true;
    try {
        if (FonteRegistros* r = janela.rData())
            r->CancelBatch();
    } catch (const ErroRegistro&) {
    }
    janela.vgPriVez = false;
}

void HabilitaCampos(ContratoFormFilho& janela, bool habilita)
{
    QWidget* grade = janela.grid();
    QWidget* painel = janela.Painel();
    for (QWidget* w : Controles(janela)) {
        // The panel is skipped because disabling it would disable the fields inside it, and the
        // grid because it takes the opposite state at the end.
        if (w == grade || w == painel)
            continue;
        const QString nome = w->objectName().toUpper();
        if (nome == QLatin1String("GRID") || nome == QLatin1String("PAINEL"))
            continue;
        if (qobject_cast<QLabel*>(w) || EhLinha(w))
            continue;
        w->setEnabled(habilita);
    }
    if (grade)
        grade->setEnabled(!habilita);
}

void LigaCampos(ContratoFormFilho& janela)
{
    FonteRegistros* r = janela.rData();
    if (!r)
        return;
    // A new row counts as a row even when the set is at BOF or EOF; with neither, the bound fields
    // are blanked.
    const bool temLinha = r->editandoNovo() || (!r->Bof() && !r->Eof());
    for (QWidget* w : janela.EdBox()) {
        const QString campo = w->property("campo").toString();
        if (campo.isEmpty())
            continue;
        // The try is inside the loop so that a column that cannot be read leaves its own field as
        // it was and the rest still get filled.
        try {
            PoeTexto(w, temLinha ? r->valor(campo) : QVariant());
        } catch (const ErroRegistro&) {
        }
    }
    if (GradeDados* g = janela.gradeDados()) {
        // The grid's current row follows the record the window now shows.
        if (temLinha && !r->editandoNovo())
            g->MostraAtual();
        g->RepintaAtual();
    }
    else if (QAbstractItemView* g = janela.grid())
        g->viewport()->update();
}

void TeclaEnterEsc(int& tecla, QWidget* controle)
{
    JanelaPrincipal* principal = JanelaPrincipal::atual();
    if (!principal)
        return;
    // Accepts both Qt key codes and the character codes 13 and 27, so callers may pass either.
    const bool enter = tecla == Qt::Key_Return || tecla == Qt::Key_Enter || tecla == 13;
    const bool esc = tecla == Qt::Key_Escape || tecla == 27;
    if (controle && qobject_cast<QDialog*>(controle->window())) {
        // A dialog in front of the main window: Enter moves on within the dialog, since the
        // main window's Save cannot take the focus from it; Escape is the dialog's own and
        // never cancels or closes the data window behind it.
        if (enter) {
            tecla = 0;
            ProximoControle(controle);
        }
        return;
    }
    if (enter) {
        tecla = 0;
        ContratoFormFilho* ativa = principal->janelaAtiva();
        const int ultimo = ativa ? ativa->vgUltimoTabIndex : 0;
        const int indice = controle ? controle->property("tabIndex").toInt() : 0;
        // With vgUltimoTabIndex 8, Enter on index 3 moves on; on index 8 it goes to Save, provided
        // the toolbar is visible and Save is enabled. Otherwise it keeps moving on.
        if (indice < ultimo || !principal->barraVisivel() || !principal->botoes().gravar) {
            // Moves on exactly as Tab would.
            ProximoControle(controle);
        } else {
            principal->focoGravar();
        }
    } else if (esc) {
        if (principal->botoes().cancelar) {
            tecla = 0;
            Cancelar(true);
        } else {
            // The key code is left unchanged here, unlike in the cancel branch, so the caller
            // still sees Escape.
            principal->fechaJanelaAtiva();
        }
    }
}
