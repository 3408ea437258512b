// The main window's command table as built: captions from the text table in both
// languages, shortcuts, visibility per switch, report windows, windows of other
// subsystems, the record toolbar state and the layout keys.
#include "Comandos.h"
#include "Principal.h"
#include "data/frmAdapta.h"
#include "RegistroJanelas.h"

#include "RegistroLocal.h"
#include "RegistroMemoria.h"
#include "data/edicao/AtualizaBotoes.h"
#include "platform/Dialogos.h"
#include "DialogosRoteiro.h"
#include "shell/Globais.h"
#include "shell/Textos.h"

#include <QAction>
#include <QCloseEvent>
#include <QApplication>
#include <QLabel>
#include <QSlider>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QContextMenuEvent>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

namespace {

// Drives the main window class Principal directly, without starting the whole program: a test
// builds one, triggers its commands or sends it events, then reads back actions, buttons, captions
// and stored settings. The fixture loads the texts, installs its own settings store for
// RegistroLocal and holds the scripted dialogs, so questions can be answered in advance and
// counted afterwards. Windows of other subsystems are replaced by small factories put in
// RegistroJanelas, usually before the Principal that will open them exists. That registry and the
// modGeral variables outlive a test, so whatever a test registers or changes there has to be
// undone for the next one.
class PrincipalTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected captions are read with TextoRes, so the texts have to be loaded before a
        // test body compares them.
        CarregaTextos(ArquivosDeTexto());
        // The store is installed by address and belongs to the fixture. Each Principal is a local
        // of a test body, so it is destroyed while the store is still installed.
        RegistroLocal::instala(&registro);
        modGeral::vgLingua = 0;
    }
    void TearDown() override
    {
        // Runs even after a failed ASSERT has left the test body early, so a test that stops at
        // 30000 does not pass its language on to the next one.
        modGeral::vgLingua = 0;
        RegistroLocal::instala(nullptr);
    }
    RegistroMemoria registro;
    // Questions are answered by this object: a test sets the reply with responde, reads the texts
    // shown with mostradas and starts afresh with limpa.
    DialogosRoteiro dialogos{true};
};

// One window goes through both languages, so StartCaption has to replace captions already set and
// not merely fill empty ones.
TEST_F(PrincipalTeste, LegendasDaTabelaDeTextosNasDuasLinguas)
{
    Principal p;
    for (const int lingua : {0, 30000}) {
        modGeral::vgLingua = lingua;
        p.StartCaption();
        for (const ItemComando& i : ItensMenu()) {
            if (i.acao == Acao::Separador)
                continue;
            const QString nome = QString::fromLatin1(i.nome);
            // A nonzero idRes takes the caption from the text table; zero falls back to the
            // caption written in the command table, as for mnuTestIU, which reads "Simulador IU"
            // in both languages.
            const QString esperado = i.idRes ? TextoRes(i.idRes) : QString::fromUtf8(i.legenda);
            // Checked before the comparison because an empty expected text would match an empty
            // caption and hide a missing entry.
            ASSERT_FALSE(esperado.isEmpty()) << i.nome << " " << i.idRes;
            // An item with no parent menu is itself a menu, so its title is compared; the others
            // are actions and have a text.
            if (!i.menu)
                EXPECT_EQ(p.menu(nome)->title(), esperado) << i.nome;
            else
                EXPECT_EQ(p.acao(nome)->text(), esperado) << i.nome << " " << lingua;
        }
    }
    // Portuguese texts are the design captions, except where the table says otherwise.
    modGeral::vgLingua = 0;
    p.StartCaption();
    // Top-level menus, separators and the three named items are left out; for the rest, the
    // table's text in language 0 must equal the design caption exactly.
    for (const ItemComando& i : ItensMenu())
        if (i.idRes && i.menu && i.acao != Acao::Separador && QLatin1String(i.nome) != QLatin1String("mnuConConsumo")
            && QLatin1String(i.nome) != QLatin1String("mnuCnfGateway") && QLatin1String(i.nome) != QLatin1String("mnuQlGate")) {
            EXPECT_EQ(TextoRes(i.idRes), QString::fromUtf8(i.legenda)) << i.nome;
        }
    // The first loop takes its expected values from the same table as the window, so a wrong table
    // would still pass it. These literals pin the actual words, including the mnemonic mark in
    // "Sali&r".
    EXPECT_EQ(TextoRes(9883), QStringLiteral("Configuração KM5600T ModBus-TCP/IP"));
    EXPECT_EQ(p.acao(QStringLiteral("mnuConConsumo"))->text(), QStringLiteral("Consumos Coletados"));
    modGeral::vgLingua = 30000;
    p.StartCaption();
    EXPECT_EQ(p.acao(QStringLiteral("mnuSair"))->text(), QStringLiteral("Sali&r"));
    // Items without a text number keep their caption in every language.
    EXPECT_EQ(p.acao(QStringLiteral("mnuTestIU"))->text(), QStringLiteral("Simulador IU"));
}

TEST_F(PrincipalTeste, Atalhos)
{
    Principal p;
    const std::pair<const char*, const char*> atalhos[] = {
        {"mnuImprimir", "Ctrl+P"}, {"mnuIncluir", "Ctrl+I"}, {"mnuModificar", "Ctrl+O"}, {"mnuExcluir", "Ctrl+E"},
        {"mnuGravar", "Ctrl+G"},   {"mnuCancelar", "Ctrl+A"}, {"mnuConsu", "Ctrl+B"},   {"mnuPesquisa", "Ctrl+F"},
        {"mnuPrimeiro", "F5"},     {"mnuAnterior", "F6"},     {"mnuProximo", "F7"},     {"mnuUltimo", "F8"},
        {"mnuSupOnLine", "Ctrl+R"}, {"mnuColeta", "Ctrl+T"},  {"mnuColeAuto", "F3"},    {"mnuProgram", "F12"},
    };
    // Counting closes the other direction: the list has 16 shortcuts, so a 17th added to the
    // command table but not here fails, even though the loop below would never look at it.
    int comAtalho = 0;
    for (const ItemComando& i : ItensMenu())
        if (i.atalho)
            ++comAtalho;
    EXPECT_EQ(comAtalho, int(std::size(atalhos)));
    for (const auto& [nome, tecla] : atalhos)
        EXPECT_EQ(p.acao(QString::fromLatin1(nome))->shortcut(), QKeySequence(QString::fromLatin1(tecla))) << nome;
}

TEST_F(PrincipalTeste, VisibilidadePorChave)
{
    // All off, each switch alone, then all on. The single-switch rows are what would reveal two
    // arguments exchanged in AplicaEstadoInicial.
    const struct {
        bool teste, calibra, inter;
    } casos[] = {{false, false, false}, {true, false, false}, {false, true, false}, {false, false, true}, {true, true, true}};
    for (const auto& c : casos) {
        // A new window for each row, so visibility set by one combination cannot carry over into
        // the next.
        Principal p;
        p.AplicaEstadoInicial(c.teste, c.calibra, c.inter);
        EXPECT_EQ(p.acao(QStringLiteral("mnuTestIU"))->isVisible(), c.teste);
        EXPECT_EQ(p.acao(QStringLiteral("mnuCalibra"))->isVisible(), c.calibra);
        // The calibration switch governs the menu item and its toolbar button together.
        EXPECT_EQ(p.botao(QStringLiteral("botCalibra"))->isVisible(), c.calibra);
        EXPECT_EQ(p.acao(QStringLiteral("mnuIntMlog"))->isVisible(), c.inter);
        // Stays hidden in all five combinations, while the items in the loop below stay visible in
        // all five: neither group follows a switch.
        EXPECT_FALSE(p.acao(QStringLiteral("mnuGrafCH2"))->isVisible());
        for (const char* n : {"mnuImpMDB", "mnuGrafSPMed", "mnuGrafSim", "mnuArqTransp", "mnuFileBar5"})
            EXPECT_TRUE(p.acao(QString::fromLatin1(n))->isVisible()) << n;
    }
}

// Each report item opens its report's window from the registry, and the menu waits while
// that window lives (a report's dialog lives until its run is over).
TEST_F(PrincipalTeste, RelatoriosAbremSuaJanelaPeloRegistro)
{
    // Each pair is a menu item and the registry key it must open; the key is the form name, a
    // colon and the report's code.
    const char* itens[][2] = {{"mnuRelCH", "frmRelatorio:CH"},
                              {"mnuRelConsumos", "frmRelatorio:RELCONSCOL"},
                              {"mnuRelDemanda", "frmRelatorio:DEMANDA"},
                              {"mnuRelED", "frmRelatorio:ENTPULSO"},
                              {"mnuRelMed", "frmRelatorio:MED"},
                              {"mnuRelFalta", "frmRelatorio:FALTA"},
                              {"mnuRelOcorre", "frmRelatorio:OCORRE"},
                              {"mnuRelCusto", "frmRelatorio:RELCUSTO"},
                              {"menuRelCusto3", "frmRelatorio:RELCUSTO3"},
                              {"menuRelCusto_P", "frmRelatorio:RELCUSTO_P"},
                              {"mnuRelCustoRat", "frmRelatorio:RELCUSTO2"},
                              {"mnuCustoDigital", "frmRelatorio:CUSTODIGITAL"},
                              {"mnuCustoInstDigital", "frmRelatorio:CUSTODIGITAL_INST"},
                              {"mnuRelEstat", "frmRelatorio:ESTAT"},
                              {"mnuRelInstCon", "frmRelatorio:CONS_INST"},
                              {"mnuRelQuali", "frmRelatorio:RELQUALI"}};
    QStringList abertas, esperadas;
    int destruidas = 0;
    for (const auto& [item, janela] : itens) {
        esperadas << QString::fromLatin1(janela);
        // The key is copied into the factory because the factory runs long after this loop step.
        // The list and the counter are held by reference, so they must outlive the registrations,
        // which are removed further down.
        RegistroJanelas::registra(QString::fromLatin1(janela), [&, nome = QString::fromLatin1(janela)](
                                                                    QWidget* principal, const QVariantMap&) {
            abertas << nome;
            // Qt::Window keeps it a separate window although the main window is its parent.
            auto* w = new QWidget(principal, Qt::Window);
            QObject::connect(w, &QObject::destroyed, [&] { ++destruidas; });
            // Deletion is only queued here, so the window outlives the factory's return and goes
            // away once an event loop runs. A command that waits for its window runs that loop;
            // one that does not would return with the window still alive.
            QTimer::singleShot(0, w, &QObject::deleteLater);
            return w;
        });
    }
    {
        Principal p;
        p.AplicaEstadoInicial(false, false, false);
        for (const auto& [item, janela] : itens) {
            QAction* a = p.acao(QString::fromLatin1(item));
            ASSERT_TRUE(a->isEnabled()) << item;
            a->trigger();
            // Compared after every item: following the third command both numbers must be 3,
            // whereas a command that returned at once would leave 2 destroyed against 3 opened.
            EXPECT_EQ(destruidas, abertas.size()) << item << ": the command returned while its window lived";
        }
    }
    // List equality also fixes the order and the number: one window per command, none opened
    // twice.
    EXPECT_EQ(abertas, esperadas);
    for (const auto& [item, janela] : itens)
        RegistroJanelas::remove(QString::fromLatin1(janela));
    // every report item of the menu is in the list above
    QStringList listados;
    for (const auto& [item, janela] : itens)
        listados << QString::fromLatin1(item);
    for (const ItemComando& i : ItensMenu()) {
        if (i.acao == Acao::Relatorio) {
            EXPECT_TRUE(listados.contains(QString::fromLatin1(i.nome))) << i.nome << " is not in the list";
        }
    }
}

TEST_F(PrincipalTeste, JanelasDeOutrosSubsistemasSoQuandoRegistradas)
{
    {
        // With no factory registered, items that open another subsystem's window are disabled,
        // while Sair and the about item stay enabled. This relies on earlier tests having removed
        // their factories.
        Principal p;
        p.AplicaEstadoInicial(false, false, false);
        EXPECT_FALSE(p.acao(QStringLiteral("mnuCadCli"))->isEnabled());
        EXPECT_FALSE(p.acao(QStringLiteral("mnuGrafMed"))->isEnabled());
        EXPECT_FALSE(p.acao(QStringLiteral("mnuRelCH"))->isEnabled());
        EXPECT_FALSE(p.botao(QStringLiteral("botOnLine"))->isEnabled());
        EXPECT_TRUE(p.acao(QStringLiteral("mnuSair"))->isEnabled());
        EXPECT_TRUE(p.acao(QStringLiteral("mnuHelpAbout"))->isEnabled());
    }
    // Shared by the chart and client factories, so the total of 3 below means two charts and a
    // single client window.
    int criadas = 0;
    RegistroJanelas::registra(QStringLiteral("frmGrafMed"), [&](QWidget*, const QVariantMap&) {
        ++criadas;
        return new QWidget;
    });
    RegistroJanelas::registra(QStringLiteral("frmCliente"), [&](QWidget*, const QVariantMap&) {
        ++criadas;
        return new QWidget;
    });
    // Keeps the values handed to the collection's factory, so they can be examined after the
    // command has returned.
    QVariantMap membrosColeta;
    RegistroJanelas::registra(QStringLiteral("frmColeta"), [&](QWidget*, const QVariantMap& m) {
        membrosColeta = m;
        auto* w = new QWidget;
        // The name is how the cleanup at the end of this block finds the window.
        w->setObjectName(QStringLiteral("frmColeta"));
        return w;
    });
    {
        Principal p;
        // Charts: a new window each time; registry windows: the one already open.
        p.acao(QStringLiteral("mnuGrafMed"))->trigger();
        p.acao(QStringLiteral("mnuGrafMed"))->trigger();
        // Two triggers, two chart windows. The client's two triggers below add just one more,
        // giving 3.
        EXPECT_EQ(p.areaMdi()->subWindowList().size(), 2);
        p.acao(QStringLiteral("mnuCadCli"))->trigger();
        p.acao(QStringLiteral("mnuCadCli"))->trigger();
        EXPECT_EQ(p.areaMdi()->subWindowList().size(), 3);
        EXPECT_EQ(criadas, 3);
        // The automatic collection opens the same frmColeta as the ordinary one; the bAuto member
        // is what tells the factory which was asked for.
        p.acao(QStringLiteral("mnuColeAuto"))->trigger();
        EXPECT_EQ(membrosColeta.value(QStringLiteral("bAuto")), QVariant(true));
        // The factory ignored the parent offered to it, so the window is deleted by hand.
        // topLevelWidgets returns its own list, which lets the loop delete while iterating.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmColeta"))
                delete w;
    }
    for (const char* n : {"frmGrafMed", "frmCliente", "frmColeta"})
        RegistroJanelas::remove(QString::fromLatin1(n));
}

TEST_F(PrincipalTeste, MenusDeDadosEComunicacao)
{
    // Registered before the main window is built, since an item whose window has no factory stays
    // disabled and the checks on enabled items would fail.
    for (const char* n : {"frmProgram", "frmImpMDB", "frmArqWiz", "frmResWiz", "frmQlGateway", "frmGateway",
                          "frmTestIU", "frmCalibra", "frmIntMlog", "frmOnLine", "frmPainelConsumo", "frmPainelDigital"})
        RegistroJanelas::registra(QString::fromLatin1(n), [](QWidget*, const QVariantMap&) { return new QDialog; });
    Principal p;
    // Empty bodies are enough because no command is triggered in this test; only enabled states
    // are read.
    p.servicos.configuracoes = [] {};
    p.servicos.otimizaBanco = [] {};
    bool podeAdaptar = false;
    // Captured by reference, so changing the local changes the answer at the next HabilitaMenus.
    // The first call gets false and must leave mnuForcaAdap disabled.
    p.servicos.podeAdaptar = [&] { return podeAdaptar; };
    p.AplicaEstadoInicial(true, true, true);  // hidden items are never enabled
    p.HabilitaMenus();
    EXPECT_FALSE(p.acao(QStringLiteral("mnuForcaAdap"))->isEnabled());
    podeAdaptar = true;
    p.HabilitaMenus();
    for (const QString& n : MenusDeDados())
        EXPECT_TRUE(p.acao(n)->isEnabled()) << n.toStdString();
    p.DesabilitaMenus();
    for (const QString& n : MenusDeDados())
        EXPECT_FALSE(p.acao(n)->isEnabled()) << n.toStdString();
    p.AtivaComunica(false);
    EXPECT_FALSE(p.acao(QStringLiteral("mnuServico"))->isEnabled());
    for (const char* b : {"botOnLine", "botPainel", "botPnDigital", "botCalibra"})
        EXPECT_FALSE(p.botao(QString::fromLatin1(b))->isEnabled()) << b;
    // The data menus are still disabled at this point, so mnuServico and botOnLine must come back
    // through AtivaComunica alone.
    p.AtivaComunica(true);
    EXPECT_TRUE(p.acao(QStringLiteral("mnuServico"))->isEnabled());
    EXPECT_TRUE(p.botao(QStringLiteral("botOnLine"))->isEnabled());
    for (const char* n : {"frmProgram", "frmImpMDB", "frmArqWiz", "frmResWiz", "frmQlGateway", "frmGateway",
                          "frmTestIU", "frmCalibra", "frmIntMlog", "frmOnLine", "frmPainelConsumo", "frmPainelDigital"})
        RegistroJanelas::remove(QString::fromLatin1(n));
}

TEST_F(PrincipalTeste, BotaoEMenuDividemOEstado)
{
    // The search command is expected to turn on below, so its window is registered before the main
    // window is built.
    RegistroJanelas::registra(QStringLiteral("frmPesquisa"), [](QWidget*, const QVariantMap&) { return new QDialog; });
    Principal p;
    // Loaded: every record command off.
    for (const char* n : {"Incluir", "Gravar", "Cancelar", "Modificar", "Excluir", "Primeiro", "Ultimo", "Pesquisa"}) {
        // A menu item and its toolbar button share a suffix after "mnu" and "bot"; both halves are
        // checked so that neither can drift from the other.
        EXPECT_FALSE(p.acao(QStringLiteral("mnu") + QLatin1String(n))->isEnabled()) << n;
        EXPECT_FALSE(p.botao(QStringLiteral("bot") + QLatin1String(n))->isEnabled()) << n;
    }
    EstadoBotoes e;
    // Three flags turn on six commands: navegar alone covers Primeiro, Anterior, Proximo and
    // Ultimo.
    e.incluir = e.navegar = e.pesquisa = true;
    p.aplicaBotoes(e);
    for (const char* n : {"Incluir", "Primeiro", "Anterior", "Proximo", "Ultimo", "Pesquisa"}) {
        EXPECT_TRUE(p.acao(QStringLiteral("mnu") + QLatin1String(n))->isEnabled()) << n;
        EXPECT_TRUE(p.botao(QStringLiteral("bot") + QLatin1String(n))->isEnabled()) << n;
    }
    // The flag for saving was not set, so this button must remain off while its neighbours turn
    // on.
    EXPECT_FALSE(p.botao(QStringLiteral("botGravar"))->isEnabled());
    // The main window as subject (kind 0) switches everything off and keeps its caption.
    p.setWindowTitle(QStringLiteral("Quelmar - X"));
    AtualizaBotoes(p, 1);
    EXPECT_FALSE(p.botao(QStringLiteral("botIncluir"))->isEnabled());
    EXPECT_EQ(p.windowTitle(), QStringLiteral("Quelmar - X"));
    p.mostraPosicao(25, 3);
    EXPECT_EQ(p.lTReg()->text(), QStringLiteral("# 25"));
    // a count still being taken: the mark without a number, the slider back at the start
    p.mostraPosicao(std::nullopt, 0);
    EXPECT_EQ(p.lTReg()->text(), QStringLiteral("# "));
    EXPECT_EQ(p.Slider1()->value(), 0);
    p.mostraPosicao(0, 0);
    // A count of zero still gives the slider a maximum of 1, so its range does not collapse, and
    // the value rests at the start.
    EXPECT_EQ(p.Slider1()->maximum(), 1);
    EXPECT_EQ(p.Slider1()->value(), 0);
    RegistroJanelas::remove(QStringLiteral("frmPesquisa"));
}

// Two windows share one store: the first writes its layout on closing, the second has to restore
// it when constructed.
TEST_F(PrincipalTeste, LayoutGuardadoAoFechar)
{
    {
        Principal p;
        // The width is stored multiplied by 15, so 900 is expected back as 13500.
        p.setGeometry(30, 40, 900, 700);
        p.show();
        // The toolbar is shown or hidden by its menu item only: a right click on it offers
        // no menu of its own, and it cannot be torn off the window.
        auto* painel = p.findChild<QToolBar*>(QStringLiteral("Painel"));
        ASSERT_NE(painel, nullptr);
        bool menuVisto = false;
        // A context menu may run its own event loop and block sendEvent below. The timer fires
        // inside that loop, records the popup and closes it so the test can go on.
        QTimer::singleShot(300, [&] {
            if (QWidget* w = QApplication::activePopupWidget()) {
                menuVisto = true;
                w->close();
            }
        });
        QContextMenuEvent clique(QContextMenuEvent::Mouse, QPoint(5, 5), painel->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(painel, &clique);
        // Longer than the timer's 300 ms, so the flag is read only after the timer has had its
        // chance to look for a popup.
        QTest::qWait(400);
        EXPECT_FALSE(menuVisto);
        EXPECT_TRUE(painel->isVisible());
        EXPECT_FALSE(painel->isFloatable());
        p.fechaPorCodigo();
    }
    EXPECT_EQ(registro.le("Window", "1State", "?"), QStringLiteral("0"));
    EXPECT_EQ(registro.le("Window", "MainWidth", "?"), QString::number(900 * 15));
    EXPECT_EQ(registro.le("Window", "BarraFer", "?"), QStringLiteral("1"));
    EXPECT_EQ(registro.le("Window", "BarraPos", "?"), QStringLiteral("1"));
    // Edited by hand between the two windows, so the next one must show values that the first
    // could not have left: toolbar switched off and placed at the bottom.
    registro.grava("Window", "BarraFer", "0");
    registro.grava("Window", "BarraPos", "2");
    {
        Principal p;
        // Read before any show, so the stored bounds have to be applied during construction: 13500
        // / 15 = 900.
        EXPECT_EQ(p.width(), 900);
        EXPECT_FALSE(p.acao(QStringLiteral("mnuBarFer"))->isChecked());
        EXPECT_EQ(p.toolBarArea(p.findChild<QToolBar*>(QStringLiteral("Painel"))), Qt::BottomToolBarArea);
        // A maximised window keeps the stored normal bounds.
        p.showMaximized();
        p.fechaPorCodigo();
    }
    // Closing maximised changes the state from 0 to 2, yet the width remains 13500 and not the
    // width of the screen.
    EXPECT_EQ(registro.le("Window", "1State", "?"), QStringLiteral("2"));
    EXPECT_EQ(registro.le("Window", "MainWidth", "?"), QString::number(900 * 15));
}

TEST_F(PrincipalTeste, FechamentoDesabilitadoRecusaESaidaGravaEDesliga)
{
    Principal p;
    bool fechouBanco = false, gravouFim = false;
    p.servicos.fechaBanco = [&] { fechouBanco = true; };
    p.servicos.gravaDtEnd = [&] { gravouFim = true; };
    p.show();
    // A disabled main window refuses the system's close: it stays visible and the database is not
    // closed. Enabling it again lets the same call go through.
    p.setEnabled(false);
    p.fechaPorSistema();
    EXPECT_TRUE(p.isVisible());
    EXPECT_FALSE(fechouBanco);
    p.setEnabled(true);
    // An open data window closes with its own unload while the database is still open.
    struct Filha : QWidget {
        // Has to be set before the window closes, because closeEvent calls it without testing it
        // and an empty std::function throws.
        std::function<void()> aoFechar;
        void closeEvent(QCloseEvent* e) override
        {
            aoFechar();
            QWidget::closeEvent(e);
        }
    };
    auto* filha = new Filha;
    bool bancoAbertoAoFecharFilha = false;
    // Records whether the database was still open at the moment the child closed; reading the flag
    // after fechaPorSistema could not tell the order of the two.
    filha->aoFechar = [&] { bancoAbertoAoFecharFilha = !fechouBanco; };
    p.areaMdi()->addSubWindow(filha)->show();
    modGeral::vgCancelar = false;
    p.fechaPorSistema();
    EXPECT_TRUE(modGeral::vgCancelar);
    EXPECT_TRUE(bancoAbertoAoFecharFilha);
    EXPECT_TRUE(fechouBanco);
    EXPECT_TRUE(gravouFim);
    // A close requested by the system asks nothing even though a child window was open; only the
    // user's own close, tested next, puts the question.
    EXPECT_TRUE(dialogos.mostradas().isEmpty());
    // TearDown resets the language but not this variable, so the test restores it itself.
    modGeral::vgCancelar = false;
}

// The user's own close box (a spontaneous close): asks only while other windows are open,
// with the tray warning while the automatic collection runs there; No keeps everything.
TEST_F(PrincipalTeste, FecharPeloUsuarioPerguntaComJanelasAbertas)
{
    struct Caso {
        bool outraJanela;
        bool tray;
        // The reply prepared in advance; it has no effect in the first case, where no question is
        // expected.
        Dialogos::Resposta resposta;
        bool pergunta;
        bool fecha;
        bool naBandeja = false;  // the only other window: the collection hidden in the tray
    };
    // With nothing else open the window closes although Nao is prepared. Otherwise the reply
    // decides, and in the last two cases a hidden collection window alone is enough to bring up
    // the question.
    const Caso casos[] = {
        {false, false, Dialogos::Nao, false, true},
        {true, false, Dialogos::Nao, true, false},
        {true, true, Dialogos::Nao, true, false},
        {true, true, Dialogos::Sim, true, true},
        {false, true, Dialogos::Nao, true, false, true},
        {false, true, Dialogos::Sim, true, true, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.outraJanela << c.tray << c.resposta);
        dialogos.limpa();
        dialogos.responde(c.resposta);
        modGeral::vgCancelar = false;
        Principal p;
        bool fechouBanco = false;
        p.servicos.fechaBanco = [&] { fechouBanco = true; };
        p.show();
        if (c.outraJanela)
            p.areaMdi()->addSubWindow(new QWidget)->show();
        if (c.naBandeja) {
            // Shown and then hidden, so it exists without being visible; the naBandeja property
            // marks it as being in the tray.
            auto* coleta = new QDialog(&p);
            coleta->setObjectName(QStringLiteral("frmColeta"));
            coleta->show();
            coleta->hide();
            coleta->setProperty("naBandeja", true);
        }
        p.vgTray = c.tray;
        QCloseEvent e;
        // Qt offers no public way to mark an event as coming from the window system, so the QtTest
        // helper is used. Calling close() would deliver a close that is not spontaneous.
        QSpontaneKeyEvent::setSpontaneous(&e);
        // Called directly because sendEvent clears the spontaneous mark before delivering the
        // event.
        QApplication::instance()->notify(&p, &e);
        EXPECT_EQ(e.isAccepted(), c.fecha);
        EXPECT_EQ(fechouBanco, c.fecha);
        // Fatal on purpose: first() below must not be called on an empty list.
        ASSERT_EQ(dialogos.mostradas().size(), c.pergunta ? 1 : 0);
        if (c.pergunta) {
            // The whole message is compared: text 6660 alone, or followed by a blank line and text
            // 279 when the tray flag is set.
            QString t = TextoRes(6660);
            if (c.tray)
                t += QStringLiteral("\r\n\r\n") + TextoRes(279);
            EXPECT_EQ(dialogos.mostradas().first().texto, t);
        }
        // Set only when a question was asked and answered Sim; the first case closes without a
        // question and must leave it false.
        EXPECT_EQ(modGeral::vgCancelar, c.pergunta && c.fecha);
    }
    modGeral::vgCancelar = false;
}

// A click on the main window while a long job's progress window is up: the keys go back to
// the progress window (and its Cancel), not to the main window.
TEST_F(PrincipalTeste, AtivacaoDevolveOFocoAoProgresso)
{
    Principal p;
    p.show();
    // Declared after its parent, so it is destroyed first; in the reverse order the parent would
    // try to delete an object living on the stack.
    frmAdapta progresso(&p);
    progresso.defineAltura(1800);
    progresso.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return progresso.isVisible(); }, 2000));
    p.activateWindow();
    // Window activation arrives through events, so the test waits up to 3 seconds; on failure the
    // message names the window that holds the focus instead.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &progresso; }, 3000))
        << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString() : "none");
    progresso.hide();
}

// The first activation builds the background: a gradient from black at the top to the
// work-area colour at the bottom; later activations keep it.
TEST_F(PrincipalTeste, PrimeiraAtivacaoPintaOFundoEmDegrade)
{
    Principal p;
    p.resize(800, 600);
    p.show();
    // Showing the window does not by itself use up the first activation.
    EXPECT_TRUE(p.bPriVez);
    // Sent straight to the window, so the result does not depend on whether the desktop really
    // activates it.
    QEvent ativa(QEvent::WindowActivate);
    QApplication::sendEvent(&p, &ativa);
    EXPECT_FALSE(p.bPriVez);
    const QImage fundo = p.areaMdi()->background().textureImage();
    // textureImage is null when the brush has no texture, and there would be no pixels to sample.
    ASSERT_FALSE(fundo.isNull());
    // The middle column is sampled in its first and last rows. Brightness runs from 0 to 255: with
    // 5 at the top, the bottom has to exceed 65.
    const QColor topo = fundo.pixelColor(fundo.width() / 2, 0);
    const QColor base = fundo.pixelColor(fundo.width() / 2, fundo.height() - 1);
    EXPECT_LT(topo.value(), 10);
    EXPECT_GT(base.value(), topo.value() + 60);
}

} // namespace
