// The record framework on a real data window over a real table, hosted by the main
// window: toolbar, menus and caption through the actions, Enter and Esc, the data
// menus while the window is open, and its layout saved at close and restored.
#include "TabelasTeste.h"
#include "Falsos.h"
#include "Principal.h"

#include "Recordset.h"
#include "RegistroLocal.h"
#include "RegistroMemoria.h"
#include "data/edicao/AtualizaBotoes.h"
#include "data/edicao/CicloVida.h"
#include "data/edicao/RegistrosRecordset.h"
#include "platform/Dialogos.h"
#include "DialogosRoteiro.h"
#include "shell/Globais.h"
#include "shell/Textos.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QStandardItemModel>
#include <QTableView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>

namespace {

// The registry window's own events call the life-cycle routines, as every data
// window does.
class JanelaDados : public JanelaTeste {
public:
    explicit JanelaDados(FonteRegistros* r) : JanelaTeste(r)
    {
        auto* modelo = new QStandardItemModel(0, 2, this);
        modelo->setHorizontalHeaderLabels({QStringLiteral("CODIGO"), QStringLiteral("NOME")});
        static_cast<QTableView*>(grid())->setModel(modelo);
        setAttribute(Qt::WA_DeleteOnClose);
        for (QWidget* w : EdBox())
            w->installEventFilter(this);
    }
    void carrega()
    {
        InicializaForm(*this, true);
        LigaCampos(*this);
        vgPriVez = false;
        AtivaForm(*this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(e)->key();
            int tecla = k == Qt::Key_Return ? 13 : k == Qt::Key_Escape ? 27 : 0;
            if (tecla) {
                TeclaEnterEsc(tecla, static_cast<QWidget*>(o));
                if (tecla == 0)
                    return true;
            }
        }
        return JanelaTeste::eventFilter(o, e);
    }
    void closeEvent(QCloseEvent* e) override
    {
        DescartaAlteracoes(*this, 11);
        FechaForm(*this);
        JanelaTeste::closeEvent(e);
    }
};

class JanelaDadosTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(banco.criado()) << banco.erro().toStdString();
        RegistroLocal::instala(&registro);
        modGeral::vgLingua = 0;
        modGeral::vgImpressoraOk = true;
        ASSERT_TRUE(rs.Open(banco.db(), QStringLiteral("SELECT CODIGO, NOME FROM CLI ORDER BY CODIGO")));
        tabela = std::make_unique<RegistrosRecordset>(rs, banco.db());
        principal = std::make_unique<Principal>();
        principal->servicos.configuracoes = [] {};
        principal->HabilitaMenus();
        principal->show();
    }
    void TearDown() override
    {
        principal.reset();
        RegistroLocal::instala(nullptr);
    }

    JanelaDados* abre()
    {
        auto* j = new JanelaDados(tabela.get());
        QMdiSubWindow* s = principal->areaMdi()->addSubWindow(j);
        s->resize(600, 400);
        j->show();
        principal->areaMdi()->setActiveSubWindow(s);
        j->carrega();
        return j;
    }
    void tecla(QWidget* w, Qt::Key k)
    {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    bool ligado(const char* nome) { return principal->acao(QString::fromLatin1(nome))->isEnabled(); }
    QToolBar* painel() { return principal->findChild<QToolBar*>(QStringLiteral("Painel")); }

    TabelasTeste banco;
    RegistroMemoria registro;
    DialogosRoteiro dialogos{true};
    Recordset rs;
    std::unique_ptr<RegistrosRecordset> tabela;
    std::unique_ptr<Principal> principal;
};

TEST_F(JanelaDadosTeste, BarraMenusELegendaSeguemAsAcoes)
{
    EXPECT_TRUE(ligado("mnuOpcoes"));
    JanelaDados* j = abre();
    // While a data window is open the settings and database menus are off.
    EXPECT_FALSE(ligado("mnuOpcoes"));
    EXPECT_EQ(j->windowTitle(), QStringLiteral("Clientes") + TextoRes(9505));
    EXPECT_TRUE(ligado("mnuIncluir"));
    EXPECT_TRUE(ligado("mnuProximo"));
    EXPECT_FALSE(ligado("mnuGravar"));
    EXPECT_TRUE(principal->botoes().posicaoVisivel);
    EXPECT_EQ(principal->lTReg()->text(), QStringLiteral("# 3"));

    principal->acao(QStringLiteral("mnuIncluir"))->trigger();
    EXPECT_EQ(j->windowTitle(), QStringLiteral("Clientes") + TextoRes(9515));
    EXPECT_TRUE(ligado("mnuGravar"));
    EXPECT_TRUE(principal->botao(QStringLiteral("botCancelar"))->isEnabled());
    EXPECT_FALSE(ligado("mnuIncluir"));
    EXPECT_TRUE(j->campo(0)->isEnabled());

    j->campo(0)->setText(QStringLiteral("010"));
    j->campo(1)->setText(QStringLiteral("Novo"));
    principal->acao(QStringLiteral("mnuGravar"))->trigger();
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM CLI WHERE CODIGO = '010'"), 1);
    // The toolbar is shown and New allowed: the next new record has started.
    EXPECT_EQ(j->vgSituacao, Situacao::Incluindo);

    principal->acao(QStringLiteral("mnuCancelar"))->trigger();
    EXPECT_EQ(j->windowTitle(), QStringLiteral("Clientes") + TextoRes(9505));
    EXPECT_EQ(principal->lTReg()->text(), QStringLiteral("# 4"));

    principal->acao(QStringLiteral("mnuPrimeiro"))->trigger();
    principal->acao(QStringLiteral("mnuModificar"))->trigger();
    EXPECT_EQ(j->windowTitle(), QStringLiteral("Clientes") + TextoRes(9520));
    j->close();
    QCoreApplication::processEvents();
    // The last data window closed: menus back on, record commands off, nothing saved.
    EXPECT_TRUE(ligado("mnuOpcoes"));
    EXPECT_FALSE(ligado("mnuIncluir"));
    EXPECT_FALSE(ligado("mnuProximo"));
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM CLI"), 4);
}

TEST_F(JanelaDadosTeste, EnterEEsc)
{
    JanelaDados* j = abre();
    QApplication::setActiveWindow(principal.get());
    principal->acao(QStringLiteral("mnuIncluir"))->trigger();
    // Enter before the last field moves on like Tab.
    j->campo(0)->setFocus();
    tecla(j->campo(0), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), j->campo(1));
    // Enter in the last field goes to Save.
    tecla(j->campo(1), Qt::Key_Return);
    QWidget* gravar = painel()->widgetForAction(principal->botao(QStringLiteral("botGravar")));
    EXPECT_EQ(QApplication::focusWidget(), gravar);
    // Esc on Save gives the focus back to the window's field; the new record stays open.
    tecla(gravar, Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), j->campo(1));
    EXPECT_EQ(j->vgSituacao, Situacao::Incluindo);
    // Esc with Cancel on cancels the new record.
    j->campo(1)->setFocus();
    tecla(j->campo(1), Qt::Key_Escape);
    EXPECT_EQ(j->vgSituacao, Situacao::Navegando);
    // Esc on New gives the focus back to the window.
    QWidget* incluir = painel()->widgetForAction(principal->botao(QStringLiteral("botIncluir")));
    incluir->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), incluir);
    tecla(incluir, Qt::Key_Escape);
    EXPECT_TRUE(QApplication::focusWidget() && j->isAncestorOf(QApplication::focusWidget()))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
    EXPECT_EQ(j->vgSituacao, Situacao::Navegando);
    // With the toolbar hidden Enter in the last field moves on like Tab.
    principal->acao(QStringLiteral("mnuModificar"))->trigger();
    principal->acao(QStringLiteral("mnuBarFer"))->trigger();
    ASSERT_FALSE(painel()->isVisible());
    j->campo(1)->setFocus();
    tecla(j->campo(1), Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), painel()->widgetForAction(principal->botao(QStringLiteral("botGravar"))));
    principal->acao(QStringLiteral("mnuBarFer"))->trigger();
    principal->acao(QStringLiteral("mnuCancelar"))->trigger();
    // Esc with Cancel off closes the window.
    QPointer<JanelaDados> viva(j);
    j->campo(0)->setFocus();
    tecla(j->campo(0), Qt::Key_Escape);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(viva.isNull());
}

// "Dividir Horizontal" lays the open windows one above the other, each as wide as the
// work area; "Dividir Vertical" side by side, each as tall; the front window first.
TEST_F(JanelaDadosTeste, DividirHorizontalEVertical)
{
    JanelaDados* atras = abre();
    JanelaDados* frente = abre();
    QMdiArea* area = principal->areaMdi();
    area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(frente->parentWidget()));
    const QRect util = area->viewport()->rect();
    const struct {
        const char* menu;
        QRect frente, atras;
    } casos[] = {
        {"mnuWindowTileHorizontal", QRect(0, 0, util.width(), util.height() / 2),
         QRect(0, util.height() / 2, util.width(), util.height() - util.height() / 2)},
        {"mnuWindowTileVertical", QRect(0, 0, util.width() / 2, util.height()),
         QRect(util.width() / 2, 0, util.width() - util.width() / 2, util.height())},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.menu);
        principal->acao(QLatin1String(c.menu))->trigger();
        EXPECT_EQ(frente->parentWidget()->geometry(), c.frente);
        EXPECT_EQ(atras->parentWidget()->geometry(), c.atras);
    }
}

TEST_F(JanelaDadosTeste, LayoutGuardadoERestaurado)
{
    JanelaDados* j = abre();
    EXPECT_TRUE(j->vgEmBrowse);  // grid view when nothing is stored
    // Back to the panel view from the menu.
    principal->acao(QStringLiteral("mnuConsu"))->trigger();
    EXPECT_FALSE(j->vgEmBrowse);
    EXPECT_FALSE(principal->acao(QStringLiteral("mnuConsu"))->isChecked());
    EXPECT_FALSE(j->grid()->isVisible());
    j->vgNomeTxt = QStringLiteral("/tmp/export.txt");
    auto* grade = static_cast<QTableView*>(j->grid());
    grade->setColumnHidden(1, true);
    grade->setColumnWidth(0, 100);
    j->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(registro.le("frmTesteW_", "Browse", "?"), QStringLiteral(" 0"));
    EXPECT_EQ(registro.le("frmTesteW_", "Cols", "?"), QStringLiteral("10"));
    EXPECT_TRUE(registro.le("frmTesteW_", "WdCols", "?").startsWith(QStringLiteral("1500|")));
    EXPECT_EQ(registro.le("frmTesteW_", "TXTFile", "?"), QStringLiteral("/tmp/export.txt"));
    EXPECT_NE(registro.le("frmTesteW_", "Window", "?"), QStringLiteral("?"));

    // A registry window opens in the grid view; columns, widths and the export
    // file come back.
    JanelaDados* k = abre();
    EXPECT_TRUE(k->vgEmBrowse);
    auto* grade2 = static_cast<QTableView*>(k->grid());
    EXPECT_TRUE(grade2->isColumnHidden(1));
    EXPECT_FALSE(grade2->isColumnHidden(0));
    EXPECT_EQ(grade2->columnWidth(0), 100);
    EXPECT_EQ(k->vgNomeTxt, QStringLiteral("/tmp/export.txt"));
    k->close();
}

} // namespace
