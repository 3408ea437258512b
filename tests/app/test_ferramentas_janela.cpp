// The grid tools, the record search and printing reached from the main window's menus
// and toolbar on a data window whose grid shows a real recordset: what each command
// does to the window, its busy flag and the toolbar while it works.
#include "TabelasTeste.h"
#include "Principal.h"

#include "GradeTabela.h"
#include "JanelaGrade.h"
#include "OrdemGrade.h"
#include "DialogoArquivo.h"
#include "DialogoImpressao.h"
#include "FerramentasGrade.h"
#include "RegistroLocal.h"
#include "RegistroMemoria.h"
#include "VigiaGauge.h"
#include "frmPesquisa.h"
#include "data/edicao/AtualizaBotoes.h"
#include "data/edicao/CicloVida.h"
#include "data/edicao/RegistrosRecordset.h"
#include "platform/Dialogos.h"
#include "DialogosRoteiro.h"
#include "shell/Globais.h"
#include "shell/Textos.h"
#include "Recordset.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// A registry window as the subsystems build them: edit fields bound to columns and a
// data grid over the window's recordset.
class JanelaClientes : public QWidget, public ContratoFormFilho {
public:
    explicit JanelaClientes(QSqlDatabase db) : fonte_(rs, db)
    {
        setObjectName(QStringLiteral("frmGradeTeste"));
        // Closing the window destroys it, recordset included, so a pointer to it must not be used
        // after the close has been processed.
        setAttribute(Qt::WA_DeleteOnClose);
        vgTipo = TipoJanela::Cadastro;
        vgCaracteristica = 1;
        vgTitulo = QStringLiteral("Clientes");
        auto* l = new QVBoxLayout(this);
        painel_ = new QWidget(this);
        auto* pl = new QVBoxLayout(painel_);
        for (const char* campo : {"CODIGO", "NOME"}) {
            auto* e = new QLineEdit(painel_);
            // This property is the only link between an edit box and its column; the box itself
            // holds no other reference to the recordset.
            e->setProperty("campo", QString::fromLatin1(campo));
            pl->addWidget(e);
            campos_.append(e);
        }
        l->addWidget(painel_);
        // The cast gives the grid a numeric third column for the totalling test. A failed open is
        // reported with ADD_FAILURE because the ASSERT macros return from the function and cannot
        // be used in a constructor.
        if (!rs.Open(db, QStringLiteral("SELECT CODIGO, NOME, CAST(CODIGO AS INTEGER) AS NUM FROM CLI ORDER BY CODIGO")))
            ADD_FAILURE() << rs.UltimoErro().text().toStdString();
        auto* t = new GradeTabela(this);
        l->addWidget(t);
        t->defineDados(&rs);
        // Both pointers refer to the same grid: grade through the data interface used for columns
        // and selection, vista through the Qt view class used for cells and the current row.
        grade = t;
        vista = t;
    }
    // Takes the place of a form's load event. The fields are bound before vgPriVez is cleared, and
    // the flag is already false when the form is activated, the quiet state the tests expect
    // between commands.
    void carrega()
    {
        InicializaForm(*this, true);
        LigaCampos(*this);
        vgPriVez = false;
        AtivaForm(*this);
    }

    QWidget* formulario() override { return this; }
    QString nomeForm() const override { return objectName(); }
    FonteRegistros* rData() override { return &fonte_; }
    QAbstractItemView* grid() override { return vista; }
    GradeDados* gradeDados() override { return grade; }
    QWidget* Painel() override { return painel_; }
    // The order matters: index 0 is CODIGO and index 1 is NOME, the same numbers that campo() and
    // edicao() take.
    QList<QWidget*> EdBox() override { return {campos_[0], campos_[1]}; }

    QString campo(int i) const { return campos_[i]->text(); }
    QLineEdit* edicao(int i) const { return campos_[i]; }

    Recordset rs;
    GradeDados* grade = nullptr;
    QAbstractItemView* vista = nullptr;  // the view the framework repaints and focuses

private:
    // Declared after rs, so it is built once the recordset exists and destroyed before it.
    RegistrosRecordset fonte_;
    QWidget* painel_ = nullptr;
    QList<QLineEdit*> campos_;
};

// A chart screen: it writes its picture to a file, or prints itself.
class JanelaGrafico : public QWidget, public ContratoFormFilho {
public:
    // The type decides how printing works: GraficoControle goes through the picture from
    // SalvaFigura, Grafico through ImprimeGrafico.
    explicit JanelaGrafico(int tipo)
    {
        setObjectName(QStringLiteral("frmGraficoTeste"));
        vgTipo = tipo;
        vgTitulo = QStringLiteral("Consumo");
    }
    QWidget* formulario() override { return this; }
    QString nomeForm() const override { return objectName(); }
    bool SalvaFigura(const QString& arquivo) override
    {
        // The printing test recognises this picture on the clipboard by its size of 200 by 100.
        QImage figura(200, 100, QImage::Format_RGB32);
        figura.fill(Qt::blue);
        return figura.save(arquivo, "PNG");
    }
    void ImprimeGrafico() override { ++impressoes; }
    int impressoes = 0;
};

// What the window and the main window looked like while a tool was at work.
struct Durante {
    // Tells whether nota() ran at all. The other defaults are the opposite of what the tests
    // expect during a tool, so a probe that never ran cannot pass for a good reading.
    bool visto = false;
    bool ocupada = false;
    int situacao = 0;
    bool principalLigada = true;
    bool acaoDeRegistroLigada = true;  // any record command on the toolbar
};

// Each test gets a fresh database, an in-memory registry, a main window and one active data window
// on the first row. Commands go in through the main window's actions, nota() records the state
// while a tool is working, and esperaNavegando() checks that everything has been put back.
class FerramentasJanelaTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(banco.criado()) << banco.erro().toStdString();
        // Installed before any window exists, so that layouts and sort orders are read from and
        // written to the in-memory registry from the start.
        RegistroLocal::instala(&registro);
        modGeral::vgLingua = 0;
        // Sets the decimal comma that the totalling test expects in "6,00".
        modGeral::vgSepDecimal = QStringLiteral(",");
        modGeral::vgImpressoraOk = true;
        abrePrincipal();
        j = abreJanela();
        // Created last because its callback reads both j and principal.
        vigia = std::make_unique<VigiaGauge>([this](frmGauge&) { nota(); });
    }
    void abrePrincipal()
    {
        principal = std::make_unique<Principal>();
        principal->servicos.configuracoes = [] {};
        principal->HabilitaMenus();
        principal->show();
    }
    JanelaClientes* abreJanela()
    {
        auto* k = new JanelaClientes(banco.db());
        QMdiSubWindow* s = principal->areaMdi()->addSubWindow(k);
        s->resize(600, 400);
        k->show();
        // The subwindow is made active before carrega(), since the menu and toolbar commands work
        // on the active data window.
        principal->areaMdi()->setActiveSubWindow(s);
        k->carrega();
        return k;
    }
    void TearDown() override
    {
        // The order matters: the watcher goes first because its callback reads the windows, then
        // the main window with its children, and the registry is detached only when no window is
        // left to write to it.
        vigia.reset();
        principal.reset();
        RegistroLocal::instala(nullptr);
    }

    // Each call overwrites the previous reading, so durante holds the last moment observed.
    void nota()
    {
        durante.visto = true;
        durante.ocupada = j->vgPriVez;
        durante.situacao = j->vgSituacao;
        durante.principalLigada = principal->isEnabled();
        // Has to start at false, because the loop only ORs into it and the default is true.
        durante.acaoDeRegistroLigada = false;
        for (const char* b : {"botIncluir", "botModificar", "botExcluir", "botGravar", "botCancelar", "botPesquisa",
                              "botPrimeiro", "botUltimo"})
            durante.acaoDeRegistroLigada |= principal->botao(QString::fromLatin1(b))->isEnabled();
    }
    // What the grid shows in a cell (a grid that reads pages on demand gets one turn to).
    QString celula(int linha, int coluna)
    {
        const QModelIndex i = j->vista->model()->index(linha, coluna);
        (void)i.data();
        QCoreApplication::processEvents();
        return i.data().toString();
    }
    // Triggering a disabled QAction does nothing, so a command that is wrongly off shows up as a
    // missing effect and not as an error here.
    void aciona(const char* nome) { principal->acao(QString::fromLatin1(nome))->trigger(); }
    void apertaBotao(const char* nome) { principal->botao(QString::fromLatin1(nome))->trigger(); }
    // After a tool: browsing again, quiet, main window usable, New offered.
    void esperaNavegando()
    {
        EXPECT_FALSE(j->vgPriVez);
        EXPECT_EQ(j->vgSituacao, Situacao::Navegando);
        EXPECT_TRUE(principal->isEnabled());
        EXPECT_TRUE(principal->botao(QStringLiteral("botIncluir"))->isEnabled());
    }

    TabelasTeste banco;
    RegistroMemoria registro;
    DialogosRoteiro dialogos{true};
    std::unique_ptr<Principal> principal;
    JanelaClientes* j = nullptr;
    Durante durante;
    std::unique_ptr<VigiaGauge> vigia;  // notes the window's state once the gauge is up
};

TEST_F(FerramentasJanelaTeste, OrdenarPeloMenuReordenaGuardaEMostraOPrimeiro)
{
    j->grade->DefineSelecaoColunas(1, 1);
    aciona("M_Grd_OrdCol");
    // The stored value is a direction letter followed by the column name: "ANOME" after the first
    // sort and "DNOME" after the second, which reverses it.
    EXPECT_EQ(registro.le(QStringLiteral("SelReg"), QStringLiteral("W_frmGradeTeste"), {}), QStringLiteral("ANOME"));
    EXPECT_EQ(j->campo(1), QStringLiteral("Alfa"));
    j->grade->DefineSelecaoColunas(1, 1);
    aciona("M_Grd_OrdCol");
    EXPECT_EQ(registro.le(QStringLiteral("SelReg"), QStringLiteral("W_frmGradeTeste"), {}), QStringLiteral("DNOME"));
    EXPECT_EQ(j->rs.Valor(QStringLiteral("NOME")).toString(), QStringLiteral("Gama"));
    // The window's fields and the position display follow the reordered rows.
    EXPECT_EQ(j->campo(1), QStringLiteral("Gama"));
    EXPECT_EQ(j->vista->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("NOME") + SetaDescendente);
    // With three rows the label reads "# 3" although the window is on the first of them.
    EXPECT_EQ(principal->lTReg()->text(), QStringLiteral("# 3"));
    esperaNavegando();
}

TEST_F(FerramentasJanelaTeste, OcultarColunasPeloMenu)
{
    // The two arguments are the first and last column, both included, so columns 0 and 1 get
    // hidden and column 2 stays.
    j->grade->DefineSelecaoColunas(0, 1);
    aciona("M_Grd_ApgCol");
    EXPECT_FALSE(j->grade->Coluna(0).visivel);
    EXPECT_FALSE(j->grade->Coluna(1).visivel);
    EXPECT_TRUE(j->grade->Coluna(2).visivel);
    // Without a selection the user is told and nothing changes.
    aciona("M_Grd_ApgCol");
    ASSERT_EQ(dialogos.mostradas().size(), 1);
    EXPECT_EQ(dialogos.mostradas().last().texto, TextoRes(9575));
    EXPECT_TRUE(j->grade->Coluna(2).visivel);
}

TEST_F(FerramentasJanelaTeste, TotalizarComOGaugeDeixaAJanelaQuietaEAsAcoesDesligadas)
{
    // Moving the recordset does not refill the edit boxes, hence the LigaCampos call. Starting on
    // the last row makes it noticeable if the tool moves the window's own recordset.
    j->rs.MoveLast();
    LigaCampos(*j);
    j->grade->DefineSelecaoColunas(2, 2);
    aciona("M_Grd_Tot");
    // Must hold before the other readings mean anything: it proves that the gauge came up while
    // the command ran.
    ASSERT_TRUE(durante.visto);
    EXPECT_TRUE(durante.ocupada);
    EXPECT_EQ(durante.situacao, 5);
    EXPECT_FALSE(durante.principalLigada);
    ASSERT_EQ(dialogos.mostradas().size(), 1);
    // Only the end of the message is compared: the integer codes of the three rows add up to 6,
    // shown with two decimals and the comma from SetUp.
    EXPECT_TRUE(dialogos.mostradas().last().texto.endsWith(QStringLiteral("6,00"))) << dialogos.mostradas().last().texto.toStdString();
    // The total reads a copy: the window stays on the row it was on.
    EXPECT_EQ(j->campo(1), QStringLiteral("Gama"));
    esperaNavegando();
}

TEST_F(FerramentasJanelaTeste, ExportarPeloMenuGravaAsLinhasDaJanela)
{
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("clientes.txt"));
    j->rs.MoveNext();
    LigaCampos(*j);
    // The command is passed in as a callback so that RespondeArquivo can answer the file dialog
    // while the command is still waiting for it.
    const RespostaArquivo escolha = RespondeArquivo(pasta.path(), QStringLiteral("clientes.txt"), [&] { aciona("M_Exp_Txt"); });
    ASSERT_TRUE(escolha.aberto);
    EXPECT_EQ(escolha.modo, QFileDialog::AcceptSave);
    EXPECT_TRUE(escolha.fechou) << escolha.aviso.toStdString();
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Without trimmed() a line break at the end of the file would add an empty element and spoil
    // the count of four.
    const QList<QByteArray> linhas = f.readAll().trimmed().split('\n');
    ASSERT_EQ(linhas.size(), 4);  // the header and the three rows
    EXPECT_TRUE(linhas[1].contains("Alfa"));
    EXPECT_TRUE(linhas[3].contains("Gama"));
    EXPECT_EQ(j->vgNomeTxt, arquivo);
    ASSERT_TRUE(durante.visto);
    EXPECT_TRUE(durante.ocupada);
    EXPECT_EQ(durante.situacao, 5);
    // Walking the rows for the file does not move the window.
    EXPECT_EQ(j->campo(1), QStringLiteral("Beta"));
    esperaNavegando();
}

TEST_F(FerramentasJanelaTeste, ImprimirPeloBotaoListaAGradeComAsAcoesDesligadas)
{
    QTemporaryDir pasta;
    const QString pdf = pasta.filePath(QStringLiteral("clientes.pdf"));
    RespondeImpressao impressao(pdf);
    // The state is read here when the print dialog opens, so this test does not depend on a gauge
    // appearing.
    impressao.aoAbrir = [&](QDialog&) { nota(); };
    ASSERT_TRUE(principal->botao(QStringLiteral("botImprimir"))->isEnabled());
    apertaBotao("botImprimir");
    EXPECT_EQ(impressao.abertos, 1);
    EXPECT_TRUE(QFile::exists(pdf));
    ASSERT_TRUE(durante.visto);
    EXPECT_TRUE(durante.ocupada);
    EXPECT_EQ(durante.situacao, 5);
    EXPECT_FALSE(durante.acaoDeRegistroLigada);
    esperaNavegando();
}

TEST_F(FerramentasJanelaTeste, PesquisarComCtrlFLevaAJanelaAoRegistroAchado)
{
    QAction* pesquisar = principal->acao(QStringLiteral("mnuPesquisa"));
    EXPECT_EQ(pesquisar->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
    ASSERT_TRUE(pesquisar->isEnabled());
    bool achou = false;
    // Queued before the trigger because the search dialog is modal and trigger() returns only
    // after it closes; the timer fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<frmPesquisa*>(QApplication::activeModalWidget());
        // Inside the lambda this leaves only the lambda; achou then stays false and the check
        // after the trigger fails as well.
        ASSERT_NE(d, nullptr);
        d->cbCampo->setCurrentIndex(1);
        d->cbOpera->setCurrentIndex(0);
        d->EdBox0->setText(QStringLiteral("Gama"));
        achou = d->pesquisa(0);
        // Ends the modal loop, which lets pesquisar->trigger() return.
        d->close();
    });
    pesquisar->trigger();
    EXPECT_TRUE(achou);
    EXPECT_EQ(j->rs.Valor(QStringLiteral("NOME")).toString(), QStringLiteral("Gama"));
    EXPECT_EQ(j->campo(0), QStringLiteral("003"));
    // The slider counts from zero, so the third row, code 003, gives 2.
    EXPECT_EQ(principal->Slider1()->value(), 2);
}

TEST_F(FerramentasJanelaTeste, MenuDaGradeEODaJanelaPrincipal)
{
    MenuPropGrade* menu = MenuPropGradePrincipal();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu, principal->menu(QStringLiteral("M_PropGrade")));
    EXPECT_EQ(menu->M_Grd_Tot, principal->acao(QStringLiteral("M_Grd_Tot")));
    EXPECT_EQ(menu->M_Grd_Tot->text(), TextoRes(6595));
    // A left click with nothing selected shows nothing; a right click offers export only.
    EXPECT_FALSE(MenuGrid(*j, 1, true, QPoint(10, 10)));
    ASSERT_TRUE(MenuGrid(*j, 2, true, QPoint(10, 10)));
    // Closes the popup before the next request; the enabled state of its actions remains and can
    // still be checked.
    menu->hide();
    EXPECT_FALSE(menu->M_Grd_OrdCol->isEnabled());
    EXPECT_FALSE(menu->M_Grd_Tot->isEnabled());
    EXPECT_TRUE(menu->M_Exp_Txt->isEnabled());
    j->grade->DefineSelecaoColunas(2, 2);
    ASSERT_TRUE(MenuGrid(*j, 1, true, QPoint(10, 10)));
    menu->hide();
    EXPECT_TRUE(menu->M_Grd_OrdCol->isEnabled());
    EXPECT_TRUE(menu->M_Grd_Tot->isEnabled());
    // Only the active data window gets the menu.
    auto* outra = new JanelaClientes(banco.db());
    QMdiSubWindow* s = principal->areaMdi()->addSubWindow(outra);
    outra->show();
    principal->areaMdi()->setActiveSubWindow(s);
    // A right click was enough for this same window earlier, so the refusal comes from the other
    // window being active.
    EXPECT_FALSE(MenuGrid(*j, 2, true, QPoint(10, 10)));
    // Destroying the main window must also clear the shared menu pointer. The reset in TearDown
    // then finds nothing left to delete.
    principal.reset();
    EXPECT_EQ(MenuPropGradePrincipal(), nullptr);
}

TEST_F(FerramentasJanelaTeste, ImprimirGraficoPeloMenuPerguntaEUsaAFiguraDaJanela)
{
    QTemporaryDir pasta;
    const QString pdf = pasta.filePath(QStringLiteral("grafico.pdf"));
    RespondeImpressao impressao(pdf);
    for (const int tipo : {TipoJanela::GraficoControle, TipoJanela::Grafico}) {
        SCOPED_TRACE(tipo);
        // Removes the file left by the previous type, which would otherwise break the check that
        // answering No prints nothing.
        QFile::remove(pdf);
        auto* g = new JanelaGrafico(tipo);
        QMdiSubWindow* s = principal->areaMdi()->addSubWindow(g);
        g->show();
        principal->areaMdi()->setActiveSubWindow(s);
        // This window never runs carrega(), so the print command has to be brought up to date by
        // hand.
        AtualizaBotoes(*g, Situacao::Navegando);
        ASSERT_TRUE(principal->acao(QStringLiteral("mnuImprimir"))->isEnabled());
        // Clears the dialogs recorded in the previous round, so that exactly one question is
        // counted for this one.
        dialogos.limpa();
        dialogos.responde(Dialogos::Nao);
        aciona("mnuImprimir");
        EXPECT_EQ(dialogos.mostradas().size(), 1);
        EXPECT_FALSE(QFile::exists(pdf));
        EXPECT_EQ(g->impressoes, 0);
        dialogos.responde(Dialogos::Sim);
        aciona("mnuImprimir");
        if (tipo == TipoJanela::GraficoControle) {
            EXPECT_TRUE(QFile::exists(pdf));
            EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(200, 100));
        } else {
            EXPECT_EQ(g->impressoes, 1);
        }
        s->close();
    }
}

TEST_F(FerramentasJanelaTeste, LayoutDaGradeGuardadoAoReiniciarAJanelaPrincipal)
{
    j->grade->DefineVisivel(1, false);
    j->grade->DefineLargura(0, 100);
    j->vgNomeTxt = QStringLiteral("/tmp/clientes.txt");
    // Called explicitly because JanelaClientes has no close handler of its own, and before
    // close(), while the grid still exists to be saved.
    FechaForm(*j);
    j->close();
    QCoreApplication::processEvents();
    // One digit per column, 1 for visible and 0 for hidden: with only column 1 hidden, three
    // columns give "101".
    EXPECT_EQ(registro.le(QStringLiteral("frmGradeTesteW_"), QStringLiteral("Cols"), QStringLiteral("?")),
              QStringLiteral("101"));
    // Widths are stored at 15 units per pixel here, so the 100 pixels set above become 1500.
    EXPECT_TRUE(registro.le(QStringLiteral("frmGradeTesteW_"), QStringLiteral("WdCols"), QStringLiteral("?"))
                    .startsWith(QStringLiteral("1500|")));
    principal.reset();

    abrePrincipal();
    // From here on the checks go through k, as j refers to the window that was closed. Only the
    // registry carries the layout from one to the other.
    JanelaClientes* k = abreJanela();
    EXPECT_FALSE(k->grade->Coluna(1).visivel);
    EXPECT_TRUE(k->grade->Coluna(0).visivel);
    EXPECT_TRUE(k->grade->Coluna(2).visivel);
    EXPECT_EQ(k->grade->Coluna(0).largura, 100);
    EXPECT_EQ(k->vgNomeTxt, QStringLiteral("/tmp/clientes.txt"));
    // The main window's "rebuild the grid" shows the columns again, except those marked "~".
    k->grade->DefineTitulo(2, QStringLiteral("~NUM"));
    aciona("M_Grd_Constroi");
    EXPECT_TRUE(k->grade->Coluna(1).visivel);
    EXPECT_FALSE(k->grade->Coluna(2).visivel);
}

// A row written from the toolbar shows its new value in the grid.
TEST_F(FerramentasJanelaTeste, GravarPelaBarraAtualizaAGrade)
{
    // The window is still on its first row, so the record being changed is Alfa.
    apertaBotao("botModificar");
    ASSERT_EQ(j->vgSituacao, Situacao::Modificando);
    j->edicao(1)->setText(QStringLiteral("Alfredo"));
    apertaBotao("botGravar");
    EXPECT_EQ(j->vgSituacao, Situacao::Navegando);
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM CLI WHERE NOME = 'Alfredo'"), 1);
    EXPECT_EQ(celula(0, 1), QStringLiteral("Alfredo"));
    // The neighbouring row must keep its value, which shows that the refresh did not shift or
    // repeat rows.
    EXPECT_EQ(celula(1, 1), QStringLiteral("Beta"));
}

// The toolbar's moves take the grid's current row along.
TEST_F(FerramentasJanelaTeste, MoverPelaBarraLevaALinhaAtualDaGrade)
{
    struct Caso { const char* botao; int linha; const char* nome; };
    // The cases form one walk, each starting where the previous one ended. The second move to row
    // 2 and the last move to row 0 check that going past either end stays on the same record.
    const Caso casos[] = {
        {"botUltimo", 2, "Gama"}, {"botAnterior", 1, "Beta"}, {"botPrimeiro", 0, "Alfa"},
        {"botProximo", 1, "Beta"}, {"botProximo", 2, "Gama"}, {"botProximo", 2, "Gama"},
        {"botPrimeiro", 0, "Alfa"}, {"botAnterior", 0, "Alfa"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.botao);
        apertaBotao(c.botao);
        // The grid, the edit box and the recordset are compared separately, since each could lag
        // behind the others after a move.
        EXPECT_EQ(j->vista->currentIndex().row(), c.linha);
        EXPECT_EQ(j->campo(1), QString::fromUtf8(c.nome));
        EXPECT_EQ(j->rs.Valor(QStringLiteral("NOME")).toString(), QString::fromUtf8(c.nome));
    }
}

} // namespace
