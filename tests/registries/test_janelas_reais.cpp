// The data windows as a user meets them: the program started for real on a database it
// created (no rows of ours), windows opened from the main window's menus, text typed
// into the fields, and the rows looked up in the database afterwards.
#include "Aplicacao.h"
#include "Principal.h"
#include "frmConfig.h"

#include "BancoTeste.h"
#include "RegistroJanelas.h"
#include "RegistroLocal.h"
#include "RegistroMemoria.h"
#include "data/edicao/JanelaPrincipal.h"
#include "platform/Dialogos.h"
#include "DialogosRoteiro.h"
#include "registries/frmCadInstala.h"
#include "ContextoLink.h"
#include "registries/frmCliente.h"
#include "registries/frmEquip.h"
#include "registries/frmFxTensao.h"
#include "registries/JanelaConsulta.h"
#include "frmCnfRel.h"
#include "frmRelatorio.h"
#include "frmSelEquip.h"
#include "gGrid.h"
#include "Simuladores.h"
#include "TelaGrafico.h"
#include "TextosEspanhol.h"
#include "data/Banco.h"
#include "data/Dialeto.h"
#include "data/Periodos.h"
#include "data/TabelasFixas.h"
#include "data/edicao/Layouts.h"
#include "data/grade/GradeTabela.h"
#include "devicelink/PortasSeriais.h"
#include "shell/Configuracao.h"
#include "shell/Globais.h"
#include "shell/Textos.h"
#include "shell/TrataErro.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QSet>
#include <QTabBar>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSqlError>
#include <QSqlQuery>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

void RegistraJanelasCadastro();
void RegistraJanelasGraficos();
void RegistraJanelasRelatorios();
void RegistraJanelasColeta(const std::shared_ptr<ContextoLink>& link);

namespace {

void Espera(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The texts the splash's status line shows, each as it is painted (the splash repaints
// its status at once and moves on).
class StatusDoSplash : public QObject {
public:
    StatusDoSplash() { QCoreApplication::instance()->installEventFilter(this); }
    ~StatusDoSplash() override { QCoreApplication::instance()->removeEventFilter(this); }
    QStringList textos;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && o->objectName() == QLatin1String("lbStatus"))
            if (auto* l = qobject_cast<QLabel*>(o); l && l->window()->objectName() == QLatin1String("frmSplash"))
                if (textos.isEmpty() || textos.last() != l->text())
                    textos << l->text();
        return false;
    }
};

// Runs passos once, when a window of class T is first shown (inside the loop of the
// command that shows it, once its own show has run), for as long as it lives.
template <class T>
class AoAbrir : public QObject {
public:
    explicit AoAbrir(std::function<void(T*)> passos) : passos_(std::move(passos))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~AoAbrir() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool correu() const { return correu_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && !visto_)
            if (auto* w = qobject_cast<T*>(o); w && w->isWindow()) {
                visto_ = true;
                QTimer::singleShot(0, this, [this, w = QPointer<T>(w)] {
                    correu_ = true;
                    if (w)
                        passos_(w);
                });
            }
        return false;
    }

private:
    std::function<void(T*)> passos_;
    bool visto_ = false, correu_ = false;
};

QStringList Itens(const QListWidget* l)
{
    QStringList r;
    for (int i = 0; i < l->count(); ++i)
        r << l->item(i)->text();
    return r;
}

// The quantity lists as the windows show them, and every text of each window.
struct ListasVistas {
    QStringList grafico, relatorio, estatistica;
    QStringList textosGrafico, textosRelatorio, textosEstatistica;
};

class JanelasReais : public ::testing::Test {
protected:
    void SetUp() override
    {
        banco = std::make_unique<BancoTeste>();
        ASSERT_TRUE(banco->ok()) << banco->erro().toStdString();
        banco->fecha();
        GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_USER"), QStringLiteral("SYSDBA"));
        GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_SERVIDOR"), QString());
        GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_BANCO"), banco->caminho());
        GravaConfig(QStringLiteral("Seleção"), QStringLiteral("Linggem"), QString::number(lingua));
        // layouts and hints of a first start
        RegistroLocal::instala(&registro);
        dialogos = std::make_unique<DialogosRoteiro>(true);
        dialogos->defineSemRoteiro(Dialogos::Sim);
        modGeral::vgIniciado = false;
        modGeral::vgLingua = 0;
        QFile::remove(ArquivoErro());
        // The program's registry windows; the archive windows of the file menu only as
        // names (never opened here), so that their items show the menus' state.
        RegistraJanelasCadastro();
        RegistraJanelasGraficos();
        RegistraJanelasRelatorios();
        for (const char* nome : {"frmImpMDB", "frmArqWiz", "frmResWiz"})
            RegistroJanelas::registra(QString::fromLatin1(nome),
                                      [](QWidget* pai, const QVariantMap&) -> QWidget* { return new QDialog(pai); });
        app = std::make_unique<Aplicacao>();
        RegistraJanelasColeta(app->link());
        ASSERT_TRUE(app->inicia());
        p = app->principal();
        ASSERT_NE(p, nullptr);
        QApplication::setActiveWindow(p);
    }
    void TearDown() override
    {
        if (p)
            p->fechaPorCodigo();
        app.reset();
        RegistroLocal::instala(nullptr);
        dialogos.reset();
        modGeral::vgLingua = 0;
        banco.reset();
    }
    void menu(const char* nome)
    {
        p->acao(QString::fromLatin1(nome))->trigger();
        QCoreApplication::processEvents();
    }
    bool ligado(const char* nome) { return p->acao(QString::fromLatin1(nome))->isEnabled(); }
    QMdiSubWindow* sub(const QString& nome)
    {
        for (QMdiSubWindow* s : p->areaMdi()->subWindowList())
            if (!s->isHidden() && s->widget() && s->widget()->objectName() == nome)
                return s;
        return nullptr;
    }
    int abertas()
    {
        int n = 0;
        for (QMdiSubWindow* s : p->areaMdi()->subWindowList())
            n += s->isHidden() ? 0 : 1;
        return n;
    }
    qint64 conta(const QString& sql)
    {
        QSqlQuery q(banco->db());
        return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
    }
    // Typed as a user types: focus on the field, one key at a time.
    static void digita(QLineEdit* e, const QString& texto)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, texto);
    }
    std::vector<QString> erros()
    {
        std::vector<QString> r;
        for (const auto& m : dialogos->mostradas())
            if (m.titulo.startsWith(QStringLiteral("ERRO")) || m.texto.contains(QStringLiteral("LOCAL:")))
                r.push_back(m.texto);
        return r;
    }
    // An equipment registered in its window as a user does; the window stays open.
    frmEquip* novoEquip(const QString& ref, const QString& serie, const QString& ender)
    {
        if (!sub(QStringLiteral("frmEquip")))
            menu("mnuCadEquip");
        QMdiSubWindow* s = sub(QStringLiteral("frmEquip"));
        if (!s)
            return nullptr;
        p->areaMdi()->setActiveSubWindow(s);
        auto* j = dynamic_cast<frmEquip*>(s->widget());
        menu("mnuIncluir");
        digita(j->campo(1), ref);
        digita(j->campo(0), serie);
        digita(j->campo(4), ender);
        menu("mnuGravar");
        QCoreApplication::processEvents();
        return j;
    }
    bool logVazio() { return !QFile::exists(ArquivoErro()) || QFile(ArquivoErro()).size() == 0; }
    ListasVistas abreListas();
    // Layouts stored smaller than what the windows' contents need, then the windows opened.
    void abreComTamanhosGuardadosPequenos();
    // The settings dialog's serial port list, a stored port among its rows being gone.
    void listaSerialInteira();
    // The collection plan from the automatic collection's window, edited with the keys.
    void planoPeloTeclado();
    // The digital-input query of a meter with two inputs registered in its window, opened,
    // closed and opened again: each heading shown whole in its column.
    void titulosDasEntradasInteiros();
    // The message boxes of the collection window: an answer from another meter, the
    // chosen meter deleted meanwhile, no meter left to collect. The boxes shown, in order.
    QList<Dialogos::Mensagem> mensagensDaColeta();

    int lingua = 0;  // the program's language ("Seleção"/"Linggem")
    StatusDoSplash splash;  // from before the start
    std::unique_ptr<BancoTeste> banco;
    RegistroMemoria registro;
    std::unique_ptr<DialogosRoteiro> dialogos;
    std::unique_ptr<Aplicacao> app;
    Principal* p = nullptr;
};

// The first row of every record window, typed into an empty table.
TEST_F(JanelasReais, PrimeiroRegistroEmTabelaVazia)
{
    const struct Caso {
        const char* menu;
        const char* janela;
        const char* tabela;
        std::vector<std::pair<int, const char*>> campos;
        const char* confere;
    } casos[] = {
        {"mnuCadCli", "frmCliente", "CLIENTES", {{1, "Primeiro Cliente"}},
         "SELECT COUNT(*) FROM CLIENTES WHERE NOME='Primeiro Cliente'"},
        {"mnuCadEquip", "frmEquip", "EQUIP", {{1, "KM1"}, {0, "S0001"}, {4, "7"}},
         "SELECT COUNT(*) FROM EQUIP WHERE SERIE='S0001' AND REF='KM1' AND ENDER=7"},
        {"mnuCadFxTensao", "frmFxTensao", "TFXTENSAO",
         {{0, "200"}, {1, "210"}, {2, "230"}, {3, "232"}, {4, "0"}, {5, "190"}, {6, "234"}, {7, "999"},
          {10, "220"}, {8, "12"}, {9, "1"}},
         "SELECT COUNT(*) FROM TFXTENSAO WHERE NOMINAL=220"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.janela);
        ASSERT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(c.tabela))), 0);
        menu(c.menu);
        QMdiSubWindow* s = sub(QLatin1String(c.janela));
        ASSERT_TRUE(s);
        auto* j = dynamic_cast<JanelaCadastro*>(s->widget());
        ASSERT_TRUE(j);
        ASSERT_TRUE(ligado("mnuIncluir"));
        menu("mnuIncluir");
        for (const auto& [indice, texto] : c.campos) {
            QLineEdit* e = j->campo(indice);
            ASSERT_TRUE(e) << indice;
            EXPECT_TRUE(e->isEnabled() && e->isVisibleTo(j)) << "field " << indice << " cannot be typed into";
            digita(e, QString::fromUtf8(texto));
        }
        menu("mnuGravar");
        EXPECT_EQ(conta(QString::fromLatin1(c.confere)), 1);
        EXPECT_TRUE(erros().empty());
        s->close();
        QCoreApplication::processEvents();
    }

    // The first installation, named in the dialog the "Incluir" button asks with.
    ASSERT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM INSTALACAO")), 0);
    bool incluiu = false, fechou = false;
    QTimer roteiro;
    QObject::connect(&roteiro, &QTimer::timeout, [&] {
        QWidget* m = QApplication::activeModalWidget();
        if (auto* pergunta = qobject_cast<QInputDialog*>(m)) {
            if (auto* e = pergunta->findChild<QLineEdit*>()) {
                digita(e, QStringLiteral("Fabrica Norte"));
                pergunta->accept();
            }
        } else if (auto* d = qobject_cast<frmCadInstala*>(m)) {
            if (!incluiu) {
                incluiu = true;
                // queued: the question it asks runs a loop of its own
                QMetaObject::invokeMethod(d->botIncluir, &QPushButton::click, Qt::QueuedConnection);
            } else if (!fechou) {
                fechou = true;
                QMetaObject::invokeMethod(d->botFechar, &QPushButton::click, Qt::QueuedConnection);
            }
        }
    });
    roteiro.start(50);
    QTimer guarda;
    guarda.setSingleShot(true);
    QObject::connect(&guarda, &QTimer::timeout, [] {
        while (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    guarda.start(30000);
    menu("mnuCadInstala");
    roteiro.stop();
    EXPECT_TRUE(guarda.isActive()) << "closed by the guard";
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM INSTALACAO WHERE DESC_INSTALA='Fabrica Norte'")), 1);
    EXPECT_TRUE(logVazio());
}

// Every way of closing a data window closes it at the first try, five times in a row, and
// the file menu's items that an open data window holds off come back after each close.
TEST_F(JanelasReais, FecharJanelaDeDadosDeCadaManeira)
{
    enum Maneira { Botao, CtrlW, CtrlF4, MenuDaJanela };
    const struct {
        Maneira maneira;
        const char* nome;
    } maneiras[] = {{Botao, "close button"}, {CtrlW, "Ctrl+W"}, {CtrlF4, "Ctrl+F4"}, {MenuDaJanela, "window menu"}};
    const char* arquivo[] = {"mnuOpcoes", "mnuImpMDB", "mnuArqTransp", "mnuRestaura", "mnuForcaAdap"};
    for (const auto& m : maneiras) {
        for (int vez = 1; vez <= 5; ++vez) {
            SCOPED_TRACE(std::string(m.nome) + " #" + std::to_string(vez));
            menu("mnuCadCli");
            QMdiSubWindow* s = sub(QStringLiteral("frmCliente"));
            ASSERT_TRUE(s);
            QCoreApplication::processEvents();
            EXPECT_FALSE(ligado("mnuOpcoes"));
            // The file menu opened with Alt+A and left with Escape first.
            QTest::keyClick(p, Qt::Key_A, Qt::AltModifier);
            QCoreApplication::processEvents();
            QWidget* popup = QApplication::activePopupWidget();
            EXPECT_TRUE(popup);
            if (popup)
                QTest::keyClick(popup, Qt::Key_Escape);
            QCoreApplication::processEvents();
            // keys go where the focus is, as a user's keys do
            QWidget* campo = QApplication::focusWidget() ? QApplication::focusWidget() : s->widget();
            switch (m.maneira) {
            case Botao: {
                QStyleOptionTitleBar op;
                op.initFrom(s);
                op.subControls = QStyle::SC_All;
                op.titleBarFlags = s->windowFlags();
                op.titleBarState = int(s->windowState()) | int(QStyle::State_Active);
                op.text = s->windowTitle();
                const int alto = s->style()->pixelMetric(QStyle::PM_TitleBarHeight, &op, s);
                op.rect = QRect(0, 0, s->width(), alto);
                const QRect botao = s->style()->subControlRect(QStyle::CC_TitleBar, &op, QStyle::SC_TitleBarCloseButton, s);
                ASSERT_TRUE(botao.isValid());
                // the pointer already there (a window opened under it): a press, no move first
                QTest::mouseClick(s, Qt::LeftButton, {}, botao.center());
                break;
            }
            case CtrlW: QTest::keyClick(campo, Qt::Key_W, Qt::ControlModifier); break;
            case CtrlF4: QTest::keyClick(campo, Qt::Key_F4, Qt::ControlModifier); break;
            case MenuDaJanela: {
                QAction* fechar = nullptr;
                for (QAction* a : s->systemMenu()->actions())
                    if (a->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_W)))
                        fechar = a;
                ASSERT_TRUE(fechar);
                fechar->trigger();
                break;
            }
            }
            QCoreApplication::processEvents();
            EXPECT_EQ(abertas(), 0) << "not closed at the first try";
            for (const char* a : arquivo)
                EXPECT_TRUE(ligado(a)) << a;
            if (abertas() != 0) {
                for (QMdiSubWindow* x : p->areaMdi()->subWindowList())
                    x->close();
                QCoreApplication::processEvents();
            }
        }
    }
    EXPECT_TRUE(erros().empty());
}

// Qt's warnings while it lives.
class AvisosQt {
public:
    AvisosQt() { antes_ = qInstallMessageHandler(&AvisosQt::guarda); lista().clear(); }
    ~AvisosQt() { qInstallMessageHandler(antes_); }
    static QStringList& lista()
    {
        static QStringList l;
        return l;
    }

private:
    static void guarda(QtMsgType t, const QMessageLogContext&, const QString& m)
    {
        if (t != QtDebugMsg && t != QtInfoMsg)
            lista().append(m);
    }
    QtMessageHandler antes_ = nullptr;
};

// Leaving the program closes the database only once no window holds it: a record window
// still open, or one closed a moment before (its deletion still pending), goes first, and
// Qt reports no connection still in use.
TEST_F(JanelasReais, SairSemConexaoAindaEmUso)
{
    for (const bool fechadaAntes : {true, false}) {
        SCOPED_TRACE(fechadaAntes ? "window closed just before" : "window open");
        if (!p) {
            app = std::make_unique<Aplicacao>();
            modGeral::vgIniciado = false;
            ASSERT_TRUE(app->inicia());
            p = app->principal();
        }
        menu("mnuCadCli");
        QMdiSubWindow* s = sub(QStringLiteral("frmCliente"));
        ASSERT_TRUE(s);
        if (fechadaAntes)
            s->close();
        const AvisosQt avisos;
        p->fechaPorCodigo();
        p = nullptr;
        app.reset();
        EXPECT_EQ(avisos.lista().filter(QStringLiteral("still in use")).join(QLatin1Char('\n')).toStdString(), "");
    }
}

// A closed dialog kept in memory is hidden: it never keeps the file menu's items off.
TEST_F(JanelasReais, DialogoOcultoNaoSeguraOsMenus)
{
    const struct {
        const char* nome;
        bool naBandeja;  // hidden but running in the tray (the automatic collection)
    } casos[] = {{"guardado", false}, {"na_bandeja", true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        QDialog oculto(p);
        oculto.setObjectName(QStringLiteral("frmGuardado"));
        oculto.show();
        oculto.hide();
        oculto.setProperty("naBandeja", c.naBandeja);
        menu("mnuCadCli");
        ASSERT_TRUE(sub(QStringLiteral("frmCliente")));
        EXPECT_FALSE(ligado("mnuOpcoes"));
        sub(QStringLiteral("frmCliente"))->close();
        QCoreApplication::processEvents();
        // Only a window still at work keeps them off.
        EXPECT_EQ(ligado("mnuOpcoes"), !c.naBandeja);
        EXPECT_EQ(ligado("mnuRestaura"), !c.naBandeja);
        p->HabilitaMenus();
    }
}

// OK in the settings dialog with nothing changed: the start-up runs again, the clients
// window opens and closes once the database is back, and nothing is reported.
TEST_F(JanelasReais, ConfiguracoesOkSemErro)
{
    bool viu = false, abriu = false;
    QObject::connect(p->areaMdi(), &QMdiArea::subWindowActivated, p, [&](QMdiSubWindow* s) {
        abriu = abriu || (s && s->widget() && s->widget()->objectName() == QLatin1String("frmCliente"));
    });
    QTimer::singleShot(0, [&] {
        if (auto* c = qobject_cast<frmConfig*>(QApplication::activeModalWidget())) {
            viu = true;
            c->botOk->click();
        }
    });
    menu("mnuOpcoes");
    EXPECT_TRUE(viu);
    QElapsedTimer t;
    t.start();
    while (!(modGeral::vgIniciado && p->isEnabled()) && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(modGeral::vgIniciado);
    // the clients window's one opening, once the database is open again
    t.restart();
    while (t.elapsed() < 5000 && !(abriu && !sub(QStringLiteral("frmCliente"))))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(abriu);
    EXPECT_FALSE(sub(QStringLiteral("frmCliente")));
    EXPECT_TRUE(erros().empty()) << (erros().empty() ? std::string() : erros().front().toStdString());
    EXPECT_TRUE(logVazio());
    EXPECT_TRUE(ligado("mnuOpcoes"));
}

// The error report box in the program's language; the log keeps its one format.
TEST_F(JanelasReais, RelatoDeErroNaLinguaDoPrograma)
{
    const struct {
        int lingua;
        QStringList rotulos;
    } casos[] = {
        {0, {QStringLiteral("LOCAL: "), QStringLiteral("ORIGEM: "), QStringLiteral("DESCRIÇÃO: ")}},
        {30000, {QStringLiteral("UBICACIÓN: "), QStringLiteral("ORIGEN: "), QStringLiteral("DESCRIPCIÓN: ")}},
    };
    for (const auto& c : casos) {
        modGeral::vgLingua = c.lingua;
        dialogos->limpa();
        QFile::remove(ArquivoErro());
        DefineErro(5, QStringLiteral("falha"), QStringLiteral("teste"));
        TrataErro(QStringLiteral("frmTeste, Form_Load"));
        ASSERT_EQ(dialogos->mostradas().size(), 1);
        for (const QString& r : c.rotulos)
            EXPECT_TRUE(dialogos->mostradas().front().texto.contains(r)) << r.toStdString();
        QFile log(ArquivoErro());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QByteArray texto = log.readAll();
        EXPECT_TRUE(texto.contains("LOCAL: frmTeste, Form_Load"));
        EXPECT_TRUE(texto.contains("ORIGEM: teste"));
    }
    modGeral::vgLingua = 0;
    LimpaErro();
    QFile::remove(ArquivoErro());
}

// On a first start (no saved layout) every window opens wholly on the screen and large
// enough for its controls.
TEST_F(JanelasReais, PrimeiroTamanhoMostraTudoNaTela)
{
    const QRect tela = p->screen()->availableGeometry();
    EXPECT_TRUE(tela.contains(p->frameGeometry())) << "main window off the screen";
    EXPECT_GE(p->width(), p->minimumSizeHint().width());
    EXPECT_GE(p->height(), p->minimumSizeHint().height());
    const char* janelas[][2] = {{"mnuCadCli", "frmCliente"},       {"mnuCadEquip", "frmEquip"},
                                {"mnuCadFxTensao", "frmFxTensao"}, {"mnuTabEve", "frmTabEve"},
                                {"mnuConMed", "frmConMed"},        {"mnuConCH", "frmConCH"},
                                {"mnuConED", "frmConED"},          {"mnuConConsumo", "frmConConsumo"}};
    const QRect area = p->areaMdi()->viewport()->rect();
    // the query windows list the registered equipment: one is registered first
    ASSERT_TRUE(novoEquip(QStringLiteral("KM1"), QStringLiteral("T1"), QStringLiteral("2")));
    sub(QStringLiteral("frmEquip"))->close();
    QCoreApplication::processEvents();
    registro.valores.clear();
    for (const auto& j : janelas) {
        SCOPED_TRACE(j[1]);
        menu(j[0]);
        QMdiSubWindow* s = sub(QLatin1String(j[1]));
        ASSERT_TRUE(s);
        QCoreApplication::processEvents();
        EXPECT_TRUE(area.contains(s->geometry())) << "off the MDI area";
        QWidget* w = s->widget();
        // as large as its controls ask for, or as the area it opens in allows
        const QSize pede = w->minimumSizeHint().expandedTo(w->minimumSize());
        EXPECT_GE(w->width(), std::min(pede.width(), area.width() - 8));
        EXPECT_GE(w->height(), std::min(pede.height(), area.height() - 28));
        // every control of the window inside it, where the area leaves the window the
        // width it asks for (a smaller screen, or wider fonts, can only clip it)
        for (QWidget* c : w->findChildren<QWidget*>()) {
            if (!c->isVisibleTo(w) || c->parentWidget() != w)
                continue;
            // what a control needs is part of what the window asks for, whatever the fonts
            EXPECT_LE(c->x() + c->minimumWidth(), pede.width() + 1) << c->objectName().toStdString();
            if (pede.width() > area.width() - 8)
                continue;
            EXPECT_LE(c->geometry().right(), w->width() + 1) << c->objectName().toStdString();
        }
        s->close();
        QCoreApplication::processEvents();
    }
}

// Switching between the edit panel and the grid view sizes the window's frame, the one the
// user sizes: each view comes back at the size the frame had when that view was last left,
// and the window fills its frame every time.
TEST_F(JanelasReais, AlternarAVistaDimensionaAMoldura)
{
    menu("mnuCadCli");
    QMdiSubWindow* s = sub(QStringLiteral("frmCliente"));
    ASSERT_TRUE(s);
    QCoreApplication::processEvents();
    ASSERT_TRUE(p->acao(QStringLiteral("mnuConsu"))->isEnabled());
    const auto preenche = [s] {
        QCoreApplication::processEvents();
        EXPECT_EQ(s->widget()->geometry(), s->contentsRect()) << "the window does not fill its frame";
    };
    const QSize primeira = s->size();
    menu("mnuConsu");
    preenche();
    const QSize segunda = s->size() + QSize(40, 30);
    s->resize(segunda);  // as the user drags the frame's corner
    preenche();
    menu("mnuConsu");
    preenche();
    EXPECT_EQ(s->size(), primeira);
    menu("mnuConsu");
    preenche();
    EXPECT_EQ(s->size(), segunda);
    s->close();
    QCoreApplication::processEvents();
}

// The filter boxes below a query's grid (Equip., Início, Final) are as tall as their
// text needs: none is squeezed by the frame that holds them.
TEST_F(JanelasReais, CaixasDoFiltroDaConsultaCabemOTexto)
{
    ASSERT_TRUE(novoEquip(QStringLiteral("KM4300T"), QStringLiteral("T1"), QStringLiteral("2")));
    sub(QStringLiteral("frmEquip"))->close();
    QCoreApplication::processEvents();
    const char* janelas[][2] = {{"mnuConMed", "frmConMed"},
                                {"mnuConCH", "frmConCH"},
                                {"mnuConED", "frmConED"},
                                {"mnuConConsumo", "frmConConsumo"}};
    for (const auto& j : janelas) {
        SCOPED_TRACE(j[1]);
        menu(j[0]);
        QMdiSubWindow* s = sub(QLatin1String(j[1]));
        ASSERT_TRUE(s);
        auto* c = dynamic_cast<JanelaConsulta*>(s->widget());
        ASSERT_TRUE(c);
        QCoreApplication::processEvents();
        const std::pair<const char*, QWidget*> caixas[] = {{"Equip.", c->cbEquip},   {"Início", c->DTPick[0]},
                                                           {"hora inicial", c->EdBox3}, {"Final", c->DTPick[1]},
                                                           {"hora final", c->EdBox4}};
        for (const auto& [nome, caixa] : caixas) {
            SCOPED_TRACE(nome);
            ASSERT_TRUE(caixa->isVisible());
            // the text's line with the box's own frame around it, as the style draws it
            EXPECT_GE(caixa->height(), caixa->minimumSizeHint().height());
            EXPECT_GE(caixa->height(), caixa->sizeHint().height());
            EXPECT_GT(caixa->height(), caixa->fontMetrics().height());
            // and the whole box inside the frame that holds it
            EXPECT_TRUE(c->Frame1->contentsRect().contains(caixa->geometry()))
                << caixa->geometry().top() << ".." << caixa->geometry().bottom() << " in "
                << c->Frame1->contentsRect().top() << ".." << c->Frame1->contentsRect().bottom();
        }
        s->close();
        QCoreApplication::processEvents();
    }
}

// A new equipment shows at once: its input names in the equipment grid, and in the
// equipment list of a query window that was open before it was registered.
TEST_F(JanelasReais, EquipamentoNovoApareceSemReabrir)
{
    // a model with two named inputs, the names left empty: the stored default names
    frmEquip* j = novoEquip(QStringLiteral("KM4300T"), QStringLiteral("A1"), QStringLiteral("3"));
    ASSERT_TRUE(j);
    menu("mnuCancelar");  // the next new row the save offers
    ASSERT_EQ(j->registros().Valor(QStringLiteral("SERIE")).toString(), QStringLiteral("A1"));
    ASSERT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM EQUIP WHERE SERIE='A1' AND DESC_ED1 IS NOT NULL")), 1);
    QSqlQuery q(banco->db());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT DESC_ED1, DESC_ED2 FROM EQUIP WHERE SERIE='A1'")) && q.next());
    EXPECT_EQ(j->registros().Valor(QStringLiteral("DESC_ED1")).toString(), q.value(0).toString());
    EXPECT_EQ(j->registros().Valor(QStringLiteral("DESC_ED2")).toString(), q.value(1).toString());
    QAbstractItemModel* m = j->grid()->model();
    bool naGrade = false;
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            naGrade = naGrade || m->data(m->index(r, c)).toString() == q.value(0).toString();
    EXPECT_TRUE(naGrade) << "input name not in the grid";

    // a query window opened now, then a second equipment registered
    menu("mnuConMed");
    QMdiSubWindow* consulta = sub(QStringLiteral("frmConMed"));
    ASSERT_TRUE(consulta);
    auto* c = dynamic_cast<JanelaConsulta*>(consulta->widget());
    ASSERT_TRUE(c);
    ASSERT_EQ(c->cbEquip->count(), 1);
    const qint32 mostrado = c->codEquip();
    ASSERT_TRUE(novoEquip(QStringLiteral("KM1"), QStringLiteral("B2"), QStringLiteral("4")));
    Espera(200);
    EXPECT_EQ(c->cbEquip->count(), 2);
    bool lista = false;
    for (int i = 0; i < c->cbEquip->count(); ++i)
        lista = lista || c->cbEquip->itemText(i).contains(QStringLiteral("B2"));
    EXPECT_TRUE(lista);
    EXPECT_EQ(c->codEquip(), mostrado);
    EXPECT_TRUE(erros().empty());
}

void JanelasReais::titulosDasEntradasInteiros()
{
    // a model with two inputs, their names left empty: the window stores the default names
    ASSERT_TRUE(novoEquip(QStringLiteral("KM4300T"), QStringLiteral("E1"), QStringLiteral("2")));
    sub(QStringLiteral("frmEquip"))->close();
    QCoreApplication::processEvents();
    for (int vez = 1; vez <= 2; ++vez) {
        SCOPED_TRACE(vez);
        menu("mnuConED");
        QMdiSubWindow* s = sub(QStringLiteral("frmConED"));
        ASSERT_TRUE(s);
        QCoreApplication::processEvents();
        auto* c = dynamic_cast<JanelaConsulta*>(s->widget());
        ASSERT_TRUE(c);
        GradeTabela* g = c->grade();
        QHeaderView* h = g->horizontalHeader();
        const QFontMetrics fm = h->fontMetrics();
        const int margem = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
        int vistos = 0;
        for (int i = 0; i < h->count(); ++i) {
            if (h->isSectionHidden(i))
                continue;
            const QString titulo = g->model()->headerData(i, Qt::Horizontal).toString();
            EXPECT_GE(h->sectionSize(i), fm.horizontalAdvance(titulo) + 2 * margem) << titulo.toStdString();
            vistos += titulo.contains(TextoRes(3144)) ? 1 : 0;
        }
        EXPECT_EQ(vistos, 2);
        s->close();
        QCoreApplication::processEvents();
    }
}

TEST_F(JanelasReais, TitulosDasEntradasInteiros) { titulosDasEntradasInteiros(); }

// The query window proposes the meter's stored period, from its first row to its last,
// whatever collection stored them: two weeks two months apart, stored by two collections
// (each close recalculates the meter's period), give the period from the first week's
// start to the second week's end, not the last collection's week.
TEST_F(JanelasReais, ConsultaPropoeOPeriodoGuardado)
{
    ASSERT_TRUE(novoEquip(QStringLiteral("KM1"), QStringLiteral("P1"), QStringLiteral("2")));
    sub(QStringLiteral("frmEquip"))->close();
    QCoreApplication::processEvents();
    const qint64 cod = conta(QStringLiteral("SELECT CODIGO FROM EQUIP WHERE SERIE='P1'"));
    ASSERT_GT(cod, 0);
    for (const char* semana : {"2024-03-04", "2024-05-06"}) {
        {
            QSqlQuery q(modData::vgConexao());
            ASSERT_TRUE(q.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 672) DO BEGIN "
                                              "INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO) VALUES (%1,'',"
                                              "DATEADD(15 * :I MINUTE TO TIMESTAMP '%2 00:00:00'),'01'); I = I + 1; END END")
                                   .arg(cod)
                                   .arg(QLatin1String(semana))))
                << q.lastError().text().toStdString();
        }
        // as a collection's close leaves it
        MarcaRecalculo(qint32(cod));
        RecalcPeriodos(modData::vgConexao());
    }
    menu("mnuConMed");
    QMdiSubWindow* s = sub(QStringLiteral("frmConMed"));
    ASSERT_TRUE(s);
    auto* c = dynamic_cast<JanelaConsulta*>(s->widget());
    ASSERT_TRUE(c);
    QCoreApplication::processEvents();
    ASSERT_EQ(c->codEquip(), cod);
    EXPECT_EQ(c->DTPick[0]->date(), QDate(2024, 3, 4));
    EXPECT_EQ(c->EdBox3->text(), QStringLiteral("00:00:00"));
    EXPECT_EQ(c->DTPick[1]->date(), QDate(2024, 5, 12));
    EXPECT_EQ(c->EdBox4->text(), QStringLiteral("23:45:00"));
    EXPECT_TRUE(erros().empty());
}

class JanelasReaisEspanhol : public JanelasReais {
protected:
    JanelasReaisEspanhol() { lingua = 30000; }
    // The texts of w that are Portuguese, each with its reason.
    QStringList emPortugues(QWidget* w) const { return detector.achados(w); }
    QStringList emPortugues(const QStringList& textos) const { return detector.achados(textos); }
    const DetectorPortugues detector;
};

// The program in Spanish: its menus, toolbar and record windows, and the settings dialog,
// show no Portuguese text where the table has a Spanish one.
TEST_F(JanelasReaisEspanhol, NenhumTextoPortuguesOndeHaEspanhol)
{
    ASSERT_EQ(modGeral::vgLingua, 30000);
    ASSERT_GT(detector.textosDaTabela(), 500);
    const auto lista = [](const QStringList& l) { return l.join(QLatin1Char('\n')).toStdString(); };
    EXPECT_EQ(lista(emPortugues(p)), "");
    // the query windows list the registered equipment: one is registered first
    ASSERT_TRUE(novoEquip(QStringLiteral("KM1"), QStringLiteral("T1"), QStringLiteral("2")));
    sub(QStringLiteral("frmEquip"))->close();
    QCoreApplication::processEvents();
    const char* janelas[][2] = {{"mnuCadCli", "frmCliente"},       {"mnuCadEquip", "frmEquip"},
                                {"mnuCadFxTensao", "frmFxTensao"}, {"mnuTabEve", "frmTabEve"},
                                {"mnuConMed", "frmConMed"},        {"mnuConCH", "frmConCH"},
                                {"mnuConED", "frmConED"},          {"mnuConConsumo", "frmConConsumo"}};
    for (const auto& j : janelas) {
        menu(j[0]);
        QMdiSubWindow* s = sub(QLatin1String(j[1]));
        ASSERT_TRUE(s) << j[1];
        EXPECT_EQ(lista(emPortugues(s)), "") << j[1];
        s->close();
        QCoreApplication::processEvents();
    }
    QStringList dialogo;
    bool viu = false;
    QTimer::singleShot(0, [&] {
        if (auto* c = qobject_cast<frmConfig*>(QApplication::activeModalWidget())) {
            viu = true;
            dialogo = emPortugues(c);
            c->reject();
        }
    });
    menu("mnuOpcoes");
    EXPECT_TRUE(viu);
    EXPECT_EQ(lista(dialogo), "");
}

TEST_F(JanelasReaisEspanhol, TitulosDasEntradasInteiros) { titulosDasEntradasInteiros(); }

// What a user reads, in one language, where the quantity lists and the collection's
// messages once showed the program's Portuguese whatever the language.
struct TextosDaLingua {
    QStringList tensoesDeLinha;         // measured quantities 15 to 17
    QStringList itensEstatistica;       // statistics items 12 to 14 and 16 to 18
    QString tituloErro, tituloAtencao;  // the collection's message boxes
    QString buscandoAtualizacao;        // the splash
};
const TextosDaLingua kPortugues{
    {QStringLiteral("Tensão Fase RS (Vac)"), QStringLiteral("Tensão Fase ST (Vac)"), QStringLiteral("Tensão Fase RT (Vac)")},
    {QStringLiteral("Tensão Fase RS (Vac)"), QStringLiteral("Tensão Fase ST (Vac)"), QStringLiteral("Tensão Fase RT (Vac)"),
     QStringLiteral("Demanda Ponta"), QStringLiteral("Fator de Carga"), QStringLiteral("Fator de Demanda")},
    QStringLiteral("ERRO:"), QStringLiteral("Atenção"), QStringLiteral("Buscando atualização...")};
const TextosDaLingua kEspanhol{
    {QStringLiteral("Tensión Fase RS (Vac)"), QStringLiteral("Tensión Fase ST (Vac)"), QStringLiteral("Tensión Fase RT (Vac)")},
    {QStringLiteral("Tensión Fase RS (Vac)"), QStringLiteral("Tensión Fase ST (Vac)"), QStringLiteral("Tensión Fase RT (Vac)"),
     QStringLiteral("Demanda Punta"), QStringLiteral("Factor de Carga"), QStringLiteral("Factor de Demanda")},
    QStringLiteral("ERROR:"), QStringLiteral("Atención"), QStringLiteral("Buscando actualización...")};

// The chart settings of "Medidas Elétricas", and the report dialog of "Medições" and of
// "Estatística", opened from the main window for a meter registered in its window.
ListasVistas JanelasReais::abreListas()
{
    ListasVistas v;
    EXPECT_TRUE(novoEquip(QStringLiteral("KM4300T"), QStringLiteral("T1"), QStringLiteral("2")));
    if (QMdiSubWindow* e = sub(QStringLiteral("frmEquip")))
        e->close();
    QCoreApplication::processEvents();
    menu("mnuGrafMed");
    QMdiSubWindow* s = sub(QStringLiteral("frmGrafMed"));
    EXPECT_TRUE(s);
    if (auto* tela = s ? dynamic_cast<TelaGrafico*>(s->widget()) : nullptr) {
        EXPECT_EQ(tela->cbEquip->count(), 1);
        const AoAbrir<frmCnfRel> config([&](frmCnfRel* d) {
            v.grafico = Itens(d->lsCampos);
            v.textosGrafico = TextosVisiveis(d);
            d->reject();
        });
        tela->botConfig->click();
        EXPECT_TRUE(config.correu());
        s->close();
        QCoreApplication::processEvents();
    }
    const auto relatorio = [&](const char* item, QStringList& itens, QStringList& textos, bool estatistica) {
        const AoAbrir<frmRelatorio> dialogo([&](frmRelatorio* f) {
            EXPECT_EQ(f->cbEquip->count(), 1) << item;
            f->cbEquip->setCurrentIndex(0);
            emit f->cbEquip->activated(0);
            itens = Itens(estatistica ? f->lsEstat : f->lsCampos);
            textos = TextosVisiveis(f);
            f->botCancelar->click();
        });
        menu(item);
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialogo.correu()) << item;
    };
    relatorio("mnuRelMed", v.relatorio, v.textosRelatorio, false);
    relatorio("mnuRelEstat", v.estatistica, v.textosEstatistica, true);
    return v;
}

QList<Dialogos::Mensagem> JanelasReais::mensagensDaColeta()
{
    // A meter on 127.0.0.1 that answers with another serial number than the one registered.
    DispositivoSimulado outro(0, 1);
    outro.modelo = QStringLiteral("KM8530R");
    outro.serie = QStringLiteral("654321");
    SimuladorTcp sim(&outro, SimuladorTcp::ModbusTcp);
    EXPECT_TRUE(sim.escuta());
    EXPECT_TRUE(ExecutaSQL(modData::vgConexao(),
                           QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, IP, PORTA) "
                                          "VALUES (9, 'KM8530R', '123456', 'T', 1, '127.0.0.1', ?)"),
                           {int(sim.porta())}));
    dialogos->limpa();
    // The window by its controls' names: its header names a type the registries' own
    // headers name too.
    const auto coleta = [&](const std::function<void(QDialog*)>& passos) {
        const AoAbrir<QDialog> janela([&](QDialog* f) {
            EXPECT_EQ(f->objectName(), QStringLiteral("frmColeta"));
            passos(f);
            if (f->isVisible())
                f->findChild<QPushButton*>(QStringLiteral("botFechar"))->click();
            EXPECT_TRUE(QTest::qWaitFor([f] { return !f->isVisible(); }, 30000));
        });
        menu("mnuColeta");
        QCoreApplication::processEvents();
        EXPECT_TRUE(janela.correu());
    };
    const auto mostrou = [&](int texto) {
        for (const auto& m : dialogos->mostradas())
            if (m.texto == TextoRes(texto) || m.texto.startsWith(TextoRes(texto) + QLatin1Char('\n')))
                return true;
        return false;
    };
    const auto escolhe = [](QDialog* f) {
        auto* equip = f->findChild<QComboBox*>(QStringLiteral("cbEquip"));
        ASSERT_TRUE(equip);
        ASSERT_EQ(equip->count(), 1);
        equip->setCurrentIndex(0);
        emit equip->activated(0);
    };
    coleta([&](QDialog* f) {
        escolhe(f);
        // the box names the meter that answered
        EXPECT_TRUE(QTest::qWaitFor([&] { return mostrou(1500); }, 30000));
    });
    coleta([&](QDialog* f) {
        EXPECT_TRUE(ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM EQUIP WHERE CODIGO=9")));
        escolhe(f);
        EXPECT_TRUE(QTest::qWaitFor([&] { return mostrou(20130); }, 30000));
    });
    coleta([&](QDialog* f) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return mostrou(20142) && !f->isVisible(); }, 30000));
    });
    return dialogos->mostradas();
}

// The quantity lists of the chart settings and of the report dialog, each item in the
// program's language and none in the other.
void ConfereListas(const ListasVistas& v, const TextosDaLingua& lingua, const TextosDaLingua& outra)
{
    for (const QString& n : lingua.tensoesDeLinha) {
        EXPECT_TRUE(v.grafico.contains(n)) << "chart settings: " << n.toStdString();
        EXPECT_TRUE(v.relatorio.contains(n)) << "report dialog: " << n.toStdString();
    }
    for (const QString& n : lingua.itensEstatistica)
        EXPECT_TRUE(v.estatistica.contains(n)) << "statistics: " << n.toStdString();
    for (const QString& n : outra.itensEstatistica) {
        EXPECT_FALSE(v.grafico.contains(n)) << "chart settings: " << n.toStdString();
        EXPECT_FALSE(v.relatorio.contains(n)) << "report dialog: " << n.toStdString();
        EXPECT_FALSE(v.estatistica.contains(n)) << "statistics: " << n.toStdString();
    }
    EXPECT_EQ(v.estatistica.size(), 18);
}

// Each box the collection showed, with the title it must carry in the program's language.
void ConfereMensagensDaColeta(const QList<Dialogos::Mensagem>& m, const TextosDaLingua& lingua)
{
    const std::pair<int, QString> esperadas[] = {
        {1500, lingua.tituloErro},      // another meter answered (named below the text)
        {20130, lingua.tituloAtencao},  // the meter was deleted meanwhile
        {20142, lingua.tituloAtencao},  // nothing left to collect
    };
    for (const auto& [texto, titulo] : esperadas) {
        const auto achada = std::find_if(m.begin(), m.end(), [&](const auto& x) {
            return x.texto == TextoRes(texto) || x.texto.startsWith(TextoRes(texto) + QLatin1Char('\n'));
        });
        ASSERT_NE(achada, m.end()) << texto;
        EXPECT_EQ(achada->titulo.toStdString(), titulo.toStdString()) << texto;
    }
}

TEST_F(JanelasReais, ListasDeGrandezasEmPortugues)
{
    ConfereListas(abreListas(), kPortugues, kEspanhol);
}

TEST_F(JanelasReaisEspanhol, ListasDeGrandezasEmEspanhol)
{
    const ListasVistas v = abreListas();
    ConfereListas(v, kEspanhol, kPortugues);
    const auto lista = [](const QStringList& l) { return l.join(QLatin1Char('\n')).toStdString(); };
    EXPECT_EQ(lista(emPortugues(v.textosGrafico)), "");
    EXPECT_EQ(lista(emPortugues(v.textosRelatorio)), "");
    EXPECT_EQ(lista(emPortugues(v.textosEstatistica)), "");
}

TEST_F(JanelasReais, MensagensDaColetaEmPortugues)
{
    ConfereMensagensDaColeta(mensagensDaColeta(), kPortugues);
}

TEST_F(JanelasReaisEspanhol, MensagensDaColetaEmEspanhol)
{
    ConfereMensagensDaColeta(mensagensDaColeta(), kEspanhol);
}

// The splash's status while the update is looked for, in the program's language.
TEST_F(JanelasReais, SplashEmPortugues)
{
    EXPECT_TRUE(splash.textos.contains(kPortugues.buscandoAtualizacao)) << splash.textos.join(QStringLiteral(" | ")).toStdString();
}

TEST_F(JanelasReaisEspanhol, SplashEmEspanhol)
{
    EXPECT_TRUE(splash.textos.contains(kEspanhol.buscandoAtualizacao)) << splash.textos.join(QStringLiteral(" | ")).toStdString();
}

// A text drawn whole by a combo box: as wide as its field leaves for the text.
bool CaixaMostraTudo(const QComboBox* c, const QString& texto)
{
    QStyleOptionComboBox o;
    o.initFrom(c);
    o.rect = c->rect();
    const QRect campo = c->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, c);
    return campo.width() >= c->fontMetrics().horizontalAdvance(texto);
}

// A caption drawn whole, in bold, in a title bar as wide as the window with the usual
// buttons (what a desktop's own bar commonly is).
bool TituloInteiro(const QWidget* w)
{
    QStyleOptionTitleBar op;
    op.initFrom(w);
    op.text = w->windowTitle();
    op.titleBarFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
        | Qt::WindowCloseButtonHint;
    op.rect = QRect(0, 0, w->width(), w->style()->pixelMetric(QStyle::PM_TitleBarHeight, &op, w));
    const QRect rotulo = w->style()->subControlRect(QStyle::CC_TitleBar, &op, QStyle::SC_TitleBarLabel, w);
    QFont negrito = w->font();
    negrito.setBold(true);
    return rotulo.width() >= QFontMetrics(negrito).horizontalAdvance(op.text);
}

// Each row of a combo box drawn whole when the box is closed on it: the style draws the
// text one pixel inside each side of the box's text field, and cuts what does not fit.
QStringList LinhasCortadas(QComboBox* c)
{
    QStringList r;
    for (int i = 0; i < c->count(); ++i) {
        QStyleOptionComboBox o;
        o.initFrom(c);
        o.rect = c->rect();
        o.currentText = c->itemText(i);
        const QRect campo = c->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, c);
        const int precisa = c->fontMetrics().horizontalAdvance(c->itemText(i));
        if (campo.width() - 2 < precisa)
            r << QStringLiteral("\"%1\" needs %2 px, has %3").arg(c->itemText(i)).arg(precisa).arg(campo.width() - 2);
    }
    return r;
}

// The settings' serial port list, with a stored adapter that is unplugged now: every row,
// "(ausente)" included, shows whole in the closed box, in the program's language.
void JanelasReais::listaSerialInteira()
{
    const QString ausente = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    // the machine's ports as the program's link lists them
    struct PortasDaMaquina : CatalogoPortas {
        QList<PortaSistema> portas() const override
        {
            return NumeraPortasSeriais({{QStringLiteral("ttyUSB0"), QStringLiteral("/dev/ttyUSB0"), QStringLiteral("FT232R USB UART")},
                                        {QStringLiteral("ttyS0"), QStringLiteral("/dev/ttyS0"), {}}});
        }
    };
    app->link()->servicos.portas = std::make_shared<PortasDaMaquina>();
    ASSERT_TRUE(GravaConfig(QStringLiteral("Comunicação"), QStringLiteral("Serial"), QStringLiteral("3")));
    ASSERT_TRUE(GravaConfig(QStringLiteral("Comunicação"), QStringLiteral("SerialId"), QStringLiteral("COM3 ") + ausente));
    LeConfiguracao();
    QStringList linhas, cortadas;
    bool viu = false;
    QTimer::singleShot(0, [&] {
        if (auto* c = qobject_cast<frmConfig*>(QApplication::activeModalWidget())) {
            viu = true;
            // the communication tab, as the user opens it
            c->SSTab1->setCurrentIndex(2);
            QCoreApplication::processEvents();
            for (int i = 0; i < c->cbSerial->count(); ++i)
                linhas << c->cbSerial->itemText(i);
            cortadas = LinhasCortadas(c->cbSerial);
            c->reject();
        }
    });
    menu("mnuOpcoes");
    ASSERT_TRUE(viu);
    const QString guardada = QStringLiteral("COM3 \u2014 ") + ausente + QStringLiteral(" (") + TextoRes(21424) + u')';
    EXPECT_TRUE(linhas.contains(guardada)) << linhas.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(cortadas.isEmpty()) << cortadas.join(QLatin1Char('\n')).toStdString();
}

TEST_F(JanelasReais, ListaSerialInteiraNaCaixaFechada)
{
    listaSerialInteira();
}

TEST_F(JanelasReaisEspanhol, ListaSerialInteiraNaCaixaFechada)
{
    listaSerialInteira();
}

// Every window's layout stored 211 pixels wide (a size kept from before its contents grew,
// or from the other language), then the windows opened from the menus: the data windows as
// large as their contents need; the collection window as wide as it asks for, its title
// and its meter's line whole.
void JanelasReais::abreComTamanhosGuardadosPequenos()
{
    const QString pequeno = TextoJanela(QRect(PixelsParaTwips(20), PixelsParaTwips(20), PixelsParaTwips(211),
                                              PixelsParaTwips(120)));
    const char* janelas[][2] = {{"mnuCadCli", "frmCliente"}, {"mnuCadEquip", "frmEquip"},
                                {"mnuCadFxTensao", "frmFxTensao"}, {"mnuTabEve", "frmTabEve"}};
    for (const auto& j : janelas)
        registro.grava(SecaoLayout(QLatin1String(j[1])), QStringLiteral("Window"), pequeno);
    registro.grava(SecaoLayout(QStringLiteral("frmColeta")), QStringLiteral("Window"), pequeno);
    for (const auto& j : janelas) {
        SCOPED_TRACE(j[1]);
        menu(j[0]);
        QMdiSubWindow* s = sub(QLatin1String(j[1]));
        ASSERT_TRUE(s);
        QCoreApplication::processEvents();
        QWidget* w = s->widget();
        // As wide and high as the contents need, or, where the fonts make them need more
        // than the desktop has, as the whole desktop.
        const QSize area = s->mdiArea()->viewport()->size();
        EXPECT_TRUE(w->width() >= w->minimumSizeHint().width() || s->width() >= area.width())
            << w->width() << " < " << w->minimumSizeHint().width() << ", frame " << s->width() << " of " << area.width();
        EXPECT_TRUE(w->height() >= w->minimumSizeHint().height() || s->height() >= area.height())
            << w->height() << " < " << w->minimumSizeHint().height() << ", frame " << s->height() << " of " << area.height();
        s->close();
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(ExecutaSQL(modData::vgConexao(),
                           QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, IP, PORTA) "
                                          "VALUES (9, 'KM8530R', '123456', 'T', 1, '127.0.0.1', 1)")));
    const AoAbrir<QDialog> coleta([&](QDialog* f) {
        EXPECT_EQ(f->objectName(), QStringLiteral("frmColeta"));
        auto* equip = f->findChild<QComboBox*>(QStringLiteral("cbEquip"));
        EXPECT_TRUE(equip && equip->count() == 1);
        EXPECT_GE(f->width(), f->sizeHint().width());
        EXPECT_TRUE(TituloInteiro(f)) << f->windowTitle().toStdString() << " in " << f->width() << " px";
        if (equip && equip->count() == 1) {
            EXPECT_TRUE(CaixaMostraTudo(equip, equip->itemText(0)))
                << equip->itemText(0).toStdString() << " in " << equip->width() << " px";
        }
        f->findChild<QPushButton*>(QStringLiteral("botFechar"))->click();
        EXPECT_TRUE(QTest::qWaitFor([f] { return !f->isVisible(); }, 30000));
    });
    menu("mnuColeta");
    EXPECT_TRUE(coleta.correu());
}

TEST_F(JanelasReais, TamanhoGuardadoMenorQueOConteudo)
{
    abreComTamanhosGuardadosPequenos();
}

TEST_F(JanelasReaisEspanhol, TamanhoGuardadoMenorQueOConteudo)
{
    abreComTamanhosGuardadosPequenos();
}

// The collection plan opened from the automatic collection's window, as a user edits it
// with the keys: a day count typed into a row's cell, Down while the row is edited (it stays
// in the cell's editor), a second figure typed into the same cell: the keys stay in the grid,
// none reaches the check boxes below it; Escape closes the plan as Cancelar does, and
// nothing is written.
void JanelasReais::planoPeloTeclado()
{
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(ExecutaSQL(modData::vgConexao(),
                               QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, TAXA, COLETA_AUTO, "
                                              "COLETA_INTER, COLETA_DIAS, COLETA_HORAS, COLETA_MINUTOS) "
                                              "VALUES (%1, 'KM4100T', '12345%1', 'S', %1, 4, 0, 15, 0, 0, 15)")
                                   .arg(i + 1)));
    const auto plano = [this] {
        QStringList r;
        QSqlQuery q(banco->db());
        q.exec(QStringLiteral("SELECT CODIGO, COLETA_AUTO, COLETA_INTER, COLETA_DIAS, COLETA_HORAS, COLETA_MINUTOS "
                              "FROM EQUIP ORDER BY CODIGO"));
        while (q.next())
            r << QStringLiteral("%1,%2,%3,%4,%5,%6")
                     .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                          q.value(4).toString(), q.value(5).toString());
        return r;
    };
    const QStringList antes = plano();
    QStringList celulas, foco;
    bool fechouComEscape = false, caixasIntactas = false, coletaFechada = false;
    const AoAbrir<frmSelEquip> noPlano([&](frmSelEquip* d) {
        QTableView* v = d->grid->Grid();
        ASSERT_TRUE(QTest::qWaitFor([v] { return v->model() && v->model()->rowCount() == 2; }, 10000));
        const bool caixas[] = {d->ckSomenteConsumo->isChecked(), d->ckConsED->isChecked(), d->ckAutoStart->isChecked()};
        // the days of the first row: its cell clicked, the figure typed
        constexpr int kDias = 4;
        const QModelIndex primeira = v->model()->index(0, kDias);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(primeira).center());
        QTest::qWait(50);
        // the cell's figure rubbed out, then the new one typed
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        for (int i = 0; i < 2; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("3"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCoreApplication::processEvents();
        QWidget* f = QApplication::focusWidget();
        foco << (f ? QString::fromLatin1(f->metaObject()->className()) + u' ' + f->objectName() : QStringLiteral("none"));
        EXPECT_TRUE(f && d->grid->isAncestorOf(f)) << "the focus left the grid for " << foco.last().toStdString();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCoreApplication::processEvents();
        for (int r = 0; r < 2; ++r)
            celulas << v->model()->index(r, kDias).data().toString().trimmed();
        caixasIntactas = caixas[0] == d->ckSomenteConsumo->isChecked() && caixas[1] == d->ckConsED->isChecked()
                         && caixas[2] == d->ckAutoStart->isChecked();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        fechouComEscape = QTest::qWaitFor([d] { return !d->isVisible(); }, 5000);
        if (!fechouComEscape)
            d->botCancelar->click();
    });
    const AoAbrir<QDialog> naColeta([&](QDialog* f) {
        // (no meter is in the plan yet: the window waits, its plan button usable)
        auto* selecao = f->findChild<QPushButton*>(QStringLiteral("botSelEq"));
        EXPECT_TRUE(selecao && selecao->isVisible() && selecao->isEnabled());
        if (selecao)
            selecao->click();
        // The window deletes itself once closed: it is watched through a guard.
        const QPointer<QDialog> janela(f);
        f->findChild<QPushButton*>(QStringLiteral("botFechar"))->click();
        EXPECT_TRUE(QTest::qWaitFor([&janela] { return janela.isNull() || !janela->isVisible(); }, 30000));
        coletaFechada = true;
    });
    menu("mnuColeAuto");
    // the automatic collection's window opens beside the main window
    ASSERT_TRUE(QTest::qWaitFor([&] { return coletaFechada; }, 60000));
    ASSERT_TRUE(noPlano.correu());
    EXPECT_EQ(celulas, (QStringList{QStringLiteral("35"), QStringLiteral("0")})) << foco.join(u' ').toStdString();
    EXPECT_TRUE(caixasIntactas);
    EXPECT_TRUE(fechouComEscape);
    EXPECT_EQ(plano(), antes);
}

TEST_F(JanelasReais, PlanoEditadoPeloTeclado)
{
    planoPeloTeclado();
}

TEST_F(JanelasReaisEspanhol, PlanoEditadoPeloTeclado)
{
    planoPeloTeclado();
}

}  // namespace
