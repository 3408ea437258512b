// Every window of the program in each of its languages, as a user meets it: the program
// started for real on a database with a client, an installation and two meters (six-digit
// serials, one of them a bank controller) on a 1280x1024 screen; each window opened from the
// main window's menus and toolbar, and the windows those open from their own buttons; every
// text it shows read (caption, labels, buttons, tool tips, list entries, column headings, the
// boxes it shows, the pages of a report). A Portuguese text where the program speaks Spanish
// fails its window; so does, in either language, a window larger than the screen (or than its
// main window's area), a text its control cuts, or a control drawn over another.
#include "Aplicacao.h"
#include "Comandos.h"
#include "ContextoLink.h"
#include "DialogoArquivo.h"
#include "JanelaPrincipalTeste.h"
#include "MedidasJanela.h"
#include "Principal.h"
#include "TextosEspanhol.h"
#include "frmCRPreview.h"
#include "frmConfig.h"
#include "frmRelatorio.h"

#include "data/edicao/EscolhaCliente.h"
#include "data/edicao/RegistroJanelas.h"
#include "shell/Configuracao.h"
#include "shell/Globais.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>

namespace {

// Windows that end by themselves when their work is done: read, never closed by the walk.
const QSet<QString> kFechamSozinhas{QStringLiteral("frmAdapta"), QStringLiteral("frmGauge"), QStringLiteral("frmSplash")};
// Windows whose work pumps the events the walk runs in (the port detection's search): asked
// to close, they stop the work and end once it has stopped. A wait for that here would hold
// the work up below it, so the walk asks, goes on, and watches them end (bounded).
const QSet<QString> kParamAoFechar{QStringLiteral("frmDetecta")};


// Registered windows that no command of the main window opens: how a user reaches each.
const QHash<QString, QString> kAbertasDeOutras{
    {QStringLiteral("frmSelEquip"), QStringLiteral("the collection window's plan button")},
    {QStringLiteral("frmSelEquip2"), QStringLiteral("the report dialog's contracted demands")},
    {QStringLiteral("frmSelReg2"), QStringLiteral("a client chosen for a recording")},
};

// One window met on the walk: its name, the way to it, and its Portuguese texts.
struct Vista {
    QString janela;
    QString caminho;
    QStringList portugues;
};

// The text of a report's pages, as its PDF prints it, one line of the page a text.
QStringList TextosDoRelatorio(frmCRPreview* r)
{
    QTemporaryDir pasta;
    const QString pdf = pasta.filePath(QStringLiteral("relatorio.pdf"));
    if (!r->salvaPdf(pdf))
        return {QStringLiteral("(the report could not be saved)")};
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000))
        return {QStringLiteral("(pdftotext did not end)")};
    QStringList linhas;
    for (const QString& l : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
        for (const QString& t : l.split(QRegularExpression(QStringLiteral("\\s{2,}")), Qt::SkipEmptyParts))
            linhas << t.trimmed();
    return linhas;
}

// A window of the program's own (not a dialog of the toolkit's, as the file dialog).
bool DoPrograma(const QWidget* w)
{
    const QWidget* dentro = w;
    if (auto* s = qobject_cast<const QMdiSubWindow*>(w); s && s->widget())
        dentro = s->widget();
    return !QByteArray(dentro->metaObject()->className()).startsWith('Q');
}

// Reads every window the program shows while it lives, besides the main one: its texts
// once it has had a moment to fill them, then the windows it opens from its own buttons,
// then closes it as a user does (its close button).
class Passeio : public QObject {
public:
    using Abertura = std::function<void(QWidget*)>;

    Passeio(const DetectorPortugues& detector, QWidget* principal) : detector_(detector), principal_(principal)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~Passeio() override { QCoreApplication::instance()->removeEventFilter(this); }

    // What to open from a window of that name once its texts are read.
    void aoAbrir(const QString& nome, Abertura a) { aberturas_.insert(nome, std::move(a)); }

    // Measures a window as it shows now: its size, its texts and its controls.
    void mede(QWidget* w, const QString& nome)
    {
        if (!w || !w->isVisible() || !DoPrograma(w))
            return;
        QStringList achados;
        if (const QString fora = MedidasJanela::ForaDaArea(w); !fora.isEmpty())
            achados << QStringLiteral("larger than its room: ") + fora;
        if (const QString titulo = MedidasJanela::TituloCortado(w); !titulo.isEmpty())
            achados << titulo;
        achados << MedidasJanela::TextosCortados(w) << MedidasJanela::ControlesSobrepostos(w);
        for (const QString& a : std::as_const(achados))
            if (!std::any_of(medidas.cbegin(), medidas.cend(), [&](const Vista& v) { return v.janela == nome && v.portugues.contains(a); }))
                medidas.append({nome, caminho, {a}});
    }

    // Reads a window (a top-level one, or an MDI child's frame), opens what it opens, and
    // closes it unless it ends by itself.
    void le(QWidget* w, const QString& nome, const QStringList& antes = {})
    {
        QPointer<QWidget> guarda(w);
        QStringList achados = antes + detector_.achados(w);
        QWidget* dentro = w;
        if (auto* s = qobject_cast<QMdiSubWindow*>(w); s && s->widget())
            dentro = s->widget();
        if (auto* r = qobject_cast<frmCRPreview*>(dentro))
            achados << detector_.achados(TextosDoRelatorio(r));
        mede(w, nome);
        const QString volta = caminho;
        caminho += QStringLiteral(" > ") + nome;
        if (const auto a = aberturas_.constFind(nome); a != aberturas_.cend() && guarda)
            (*a)(guarda);
        caminho = volta;
        // What it shows once its own buttons have run.
        if (guarda && guarda->isVisible()) {
            achados << detector_.achados(guarda);
            mede(guarda, nome);
        }
        achados.removeDuplicates();
        vistas.append({nome, caminho, achados});
        if (!guarda || kFechamSozinhas.contains(nome))
            return;
        const auto fechada = [&] { return !guarda || !guarda->isVisible(); };
        guarda->close();
        if (kParamAoFechar.contains(nome)) {
            vigiaFechamento(guarda, caminho + QStringLiteral(" > ") + nome);
            return;
        }
        // A window without a close button in its frame closes with its own "Fechar".
        if (!QTest::qWaitFor(fechada, 2000))
            for (QAbstractButton* b : guarda->findChildren<QAbstractButton*>())
                if (b->isVisible() && b->isEnabled()
                    && (b->objectName() == QLatin1String("botFechar") || QString(b->text()).remove(u'&') == TextoRes(58))) {
                    b->click();
                    break;
                }
        if (!QTest::qWaitFor(fechada, 30000)) {
            naoFechou << caminho + QStringLiteral(" > ") + nome;
            // The walk goes on.
            if (auto* d = qobject_cast<QDialog*>(guarda.data()))
                d->done(QDialog::Rejected);
            else if (guarda)
                guarda->hide();
        }
    }

    // A window asked to close that ends once its work has stopped: it must be gone within
    // 30 s; past that it counts as not closed and is closed for the walk to go on.
    void vigiaFechamento(QPointer<QWidget> janela, const QString& onde)
    {
        auto* vigia = new QTimer(this);
        vigia->setInterval(100);
        QElapsedTimer desde;
        desde.start();
        connect(vigia, &QTimer::timeout, this, [this, vigia, janela, onde, desde] {
            if (janela && janela->isVisible() && !desde.hasExpired(30000))
                return;
            vigia->stop();
            vigia->deleteLater();
            if (!janela || !janela->isVisible())
                return;
            naoFechou << onde;
            if (auto* d = qobject_cast<QDialog*>(janela.data()))
                d->done(QDialog::Rejected);
            else
                janela->hide();
        });
        vigia->start();
    }

    QString caminho;
    QList<Vista> vistas;
    QList<Vista> medidas;  // each finding of the measures, with its window
    QStringList naoFechou;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::Show)
            return false;
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || !w->isWindow() || w == principal_ || w->windowType() == Qt::ToolTip)
            return false;
        // A menu or a list dropping down is part of its window; a pop-up window of the
        // program's own (the calculator, the calendar) is a window.
        if (w->windowType() == Qt::Popup && !w->objectName().startsWith(QLatin1String("frm")))
            return false;
        for (const QPointer<QWidget>& v : vistos_)
            if (v == w)
                return false;
        vistos_.append(w);
        // Read as it comes up and as soon as it is on screen (a window that ends by itself
        // may be gone soon), and once it has filled itself (its first activation runs queued).
        const QString nome = w->objectName();
        QTimer::singleShot(0, this, [this, w = QPointer<QWidget>(w), nome, caminho = caminho, primeiros = detector_.achados(w)] {
            QStringList achados = primeiros;
            if (w)
                achados += detector_.achados(w);
            achados.removeDuplicates();
            QTimer::singleShot(400, this, [this, w, nome, achados, caminho] {
                if (w && w->isVisible()) {
                    le(w, nome, achados);
                } else {
                    vistas.append({nome, caminho, achados});
                }
            });
        });
        return false;
    }

private:
    const DetectorPortugues& detector_;
    QWidget* principal_;
    QHash<QString, Abertura> aberturas_;
    QList<QPointer<QWidget>> vistos_;
};

// Clicks a button of a window as a user does: its tab brought to the front first.
void Clica(QWidget* janela, const char* botao)
{
    auto* b = janela->findChild<QAbstractButton*>(QLatin1String(botao));
    if (!b)
        return;
    for (QWidget* w = b; w && w != janela; w = w->parentWidget())
        if (auto* abas = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr);
            abas && abas->indexOf(w) >= 0)
            abas->setCurrentWidget(w);
    QCoreApplication::processEvents();
    if (b->isVisible() && b->isEnabled())
        b->click();
}

// The commands of one part of the main window.
struct Parte {
    const char* nome;
    std::vector<const char*> menus;      // menus whose items are walked; "" for the toolbar
    std::vector<const char*> aninhadas;  // windows the part's windows open, each to be met
};
void PrintTo(const Parte& p, std::ostream* os) { *os << p.nome; }

// The program's languages, as its settings name them.
enum Lingua { Portugues = 0, Espanhol = 30000 };

class PasseioJanelas : public JanelaPrincipalTeste, public ::testing::WithParamInterface<std::tuple<Parte, Lingua>> {
protected:
    void SetUp() override
    {
        JanelaPrincipalTeste::SetUp();
        if (HasFatalFailure())
            return;
        // The screen the windows must fit.
        const QSize tela = QGuiApplication::primaryScreen()->availableGeometry().size();
        ASSERT_EQ(tela, QSize(1280, 1024)) << "run through tests/support/tela-1280x1024.sh";
        // A client, an installation with two meters on 127.0.0.1 (port 1: nothing answers):
        // six-digit serials, and a controller with its bank buttons, so that the windows that
        // list them have rows to show.
        QSqlQuery q(banco->db());
        for (const char* sql :
             {"INSERT INTO CLIENTES (CODIGO, NOME) VALUES ('001', 'ACME')",
              "INSERT INTO INSTALACAO (COD_INSTALA, DESC_INSTALA) VALUES (1, 'Planta Norte')",
              "INSERT INTO EQUIP (CODIGO, REF, SERIE, LOCALIZACAO, MEIO, ENDER, IP, PORTA, COD_INSTALA, LIGACAO, VSEL, "
              "VFASES, INITCH, INTEGRA) VALUES (7, 'KM4300T', '123456', 'Sala 1', 'T', 1, '127.0.0.1', 1, 1, 'Y', "
              "'11101000000000000000000000000000', '1111', 3, 15)",
              "INSERT INTO EQUIP (CODIGO, REF, SERIE, LOCALIZACAO, MEIO, ENDER, IP, PORTA, COD_INSTALA, LIGACAO, VSEL, "
              "VFASES, INITCH, INTEGRA) VALUES (8, 'KM7200C', '987654', 'Sala 2', 'T', 2, '127.0.0.1', 1, 1, 'Y', "
              "'11101000000000000000000000000000', '1111', 3, 15)"})
            ASSERT_TRUE(q.exec(QString::fromLatin1(sql))) << sql << ": " << q.lastError().text().toStdString();
        banco->fecha();
        GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_USER"), QStringLiteral("SYSDBA"));
        GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_SERVIDOR"), QString());
        GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_BANCO"), banco->caminho());
        GravaConfig(QStringLiteral("Seleção"), QStringLiteral("Linggem"), QString::number(lingua()));
        dialogos->defineSemRoteiro(Dialogos::Sim);
        modGeral::vgIniciado = false;
        modGeral::vgLingua = 0;
        app = std::make_unique<Aplicacao>();
        RegistraJanelasDosSubsistemas(app->link());
        ASSERT_TRUE(app->inicia());
        p = app->principal();
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(modGeral::vgLingua, lingua());
        QApplication::setActiveWindow(p);
    }
    void TearDown() override
    {
        passeio.reset();
        if (p)
            p->fechaPorCodigo();
        app.reset();
        modGeral::vgLingua = 0;
        JanelaPrincipalTeste::TearDown();
    }

    static Lingua lingua() { return std::get<1>(GetParam()); }

    // The windows a window opens from its own buttons, as a user opens them, and the states
    // a window shows once the user has chosen in it.
    void abreAninhadas()
    {
        // Each chart window's settings.
        for (const char* grafico : {"frmGrafMed", "frmGrafSPMed1", "frmGrafDem", "frmGrafSim", "frmGrafCH",
                                    "frmGrafConsCol", "frmGrafED", "frmGrafCH2"})
            passeio->aoAbrir(QLatin1String(grafico), [](QWidget* w) { Clica(w, "botConfig"); });
        // The record search of each data window, from the main window's command.
        for (const char* dados : {"frmCliente", "frmEquip", "frmFxTensao", "frmTabEve", "frmConMed", "frmConCH",
                                  "frmConED", "frmConConsumo"})
            passeio->aoAbrir(QLatin1String(dados), [this](QWidget*) {
                QAction* a = p->acao(QStringLiteral("mnuPesquisa"));
                if (a->isEnabled())
                    a->trigger();
            });
        passeio->aoAbrir(QStringLiteral("frmConfig"), [](QWidget* w) {
            if (auto* c = qobject_cast<frmConfig*>(w)) {
                c->SSTab1->setCurrentIndex(2);
                c->botDetecta->click();
            }
        });
        passeio->aoAbrir(QStringLiteral("frmColeta"), [](QWidget* w) { Clica(w, "botSelEq"); });
        // The on-line window with each meter chosen (the controller shows its bank buttons),
        // on each of its pages.
        passeio->aoAbrir(QStringLiteral("frmOnLine"), [this](QWidget* w) {
            auto* equip = w->findChild<QComboBox*>(QStringLiteral("cbEquip"));
            auto* abas = w->findChild<QTabBar*>(QStringLiteral("TabStrip1"));
            auto* bancos = w->findChild<QWidget*>(QStringLiteral("frm_Cap"));
            for (int i = 0; equip && abas && bancos && i < equip->count(); ++i) {
                equip->setCurrentIndex(i);
                emit equip->activated(i);
                // the window takes the meter on its next turn: the controller's buttons show
                [[maybe_unused]] const bool comBancos = QTest::qWaitFor([&] { return bancos->isVisible(); }, 3000);
                for (int k = 0; k < abas->count(); ++k) {
                    abas->setCurrentIndex(k);
                    QTest::qWait(50);
                    passeio->mede(w, w->objectName());
                }
            }
            if (abas)
                abas->setCurrentIndex(0);
        });
        // The log interpreter: run without a log first, then on a log picked in its folder.
        passeio->aoAbrir(QStringLiteral("frmIntMlog"), [this](QWidget* w) { interpretaLog(w); });
        // The installation cost report's contracted demands, for the green and blue groups;
        // the installation's report run to its preview.
        passeio->aoAbrir(QStringLiteral("frmRelatorio"), [this](QWidget* w) {
            auto* grupo = w->findChild<QComboBox*>(QStringLiteral("cbGrupo"));
            if (!grupo || !grupo->isVisible())
                return;
            const int i = grupo->findData(3);
            if (i < 0)
                return;
            grupo->setCurrentIndex(i);
            emit grupo->activated(i);
            QCoreApplication::processEvents();
            Clica(w, "botDemandas");
            if (passeio->caminho.startsWith(QLatin1String("menuRelCusto3")))
                custosDaInstalacao(qobject_cast<frmRelatorio*>(w));
        });
    }

    // The log interpreter as a user runs it: Processar with no log, the log picked with the
    // open dialog (in the link's log folder) and Processar again; the statuses it shows meanwhile.
    void interpretaLog(QWidget* w)
    {
        const QString pasta = app->link()->servicos.pastaLogs();
        ASSERT_TRUE(QDir().mkpath(pasta));
        QFile log(QDir(pasta).filePath(QStringLiteral("MLOG_2024-06-03.TXT")));
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        for (int i = 0; i < 400; ++i)
            log.write("10:00:00.000 SND: 01 04 03 E8 00 10\r\n");
        log.close();
        auto* processar = w->findChild<QPushButton*>(QStringLiteral("botProcessar"));
        auto* escolhe = w->findChild<QPushButton*>(QStringLiteral("botSqlMlog"));
        ASSERT_TRUE(processar && escolhe);
        processar->click();
        const RespostaArquivo r = RespondeArquivo(pasta, QFileInfo(log).fileName(), [&] { escolhe->click(); });
        EXPECT_TRUE(r.aberto && r.fechou);
        // The statuses of the run, as they are painted while it goes.
        QStringList status;
        QTimer olha;
        olha.setInterval(0);
        QObject::connect(&olha, &QTimer::timeout, [&] {
            for (QLabel* l : w->findChildren<QLabel*>())
                if (l->isVisible() && !status.contains(l->text()))
                    status << l->text();
        });
        olha.start();
        processar->click();
        olha.stop();
        passeio->vistas.append({w->objectName(), passeio->caminho + QStringLiteral(" (statuses)"), detector.achados(status)});
    }

    // Custos de Energia da Instalação for the installation, its tariff typed, to its preview.
    static void custosDaInstalacao(frmRelatorio* f)
    {
        if (!f)
            return;
        f->cbSel1->setCurrentIndex(f->cbSel1->findData(1));
        emit f->cbSel1->activated(f->cbSel1->currentIndex());
        f->DTPick0->setDate(QDate(2024, 6, 1));
        f->DTPick1->setDate(QDate(2024, 6, 30));
        for (QComboBox* u : f->Painel3->findChildren<QComboBox*>())
            if (u->objectName().startsWith(QStringLiteral("cbUnidade")) && u->currentIndex() < 0)
                u->setCurrentIndex(0);
        if (auto* tarifa = f->findChild<QLineEdit*>(QStringLiteral("EdBox10"))) {
            tarifa->setFocus();
            tarifa->selectAll();
            QTest::keyClicks(tarifa, QStringLiteral("0") + QLocale().decimalPoint() + QStringLiteral("7"));
        }
        f->botOK->click();
    }

    // Runs one command of the main window and reads what it opens.
    void executa(const ItemComando& c)
    {
        const QString nome = QString::fromLatin1(c.nome);
        QAction* a = c.menu ? p->acao(nome) : p->botao(nome);
        ASSERT_TRUE(a) << c.nome;
        // A command hidden from the menus (one that only a start-up switch shows, or none)
        // is run as the program would run it once shown.
        if (c.visivel == Visibilidade::Sempre) {
            ASSERT_TRUE(QTest::qWaitFor([a] { return a->isEnabled(); }, 10000)) << c.nome << " stays disabled";
        }
        const QString janela = QString::fromLatin1(c.janela ? c.janela : "");
        passeio->caminho = nome;
        const qsizetype antes = passeio->vistas.size();
        QList<QMdiSubWindow*> jaAbertas = p->areaMdi()->subWindowList();
        dialogos->limpa();
        a->trigger();
        QCoreApplication::processEvents();
        // A window that opens beside the main window comes up a moment later.
        QTest::qWait(600);
        for (QMdiSubWindow* s : p->areaMdi()->subWindowList())
            if (!jaAbertas.contains(s) && s->widget())
                passeio->le(s, s->widget()->objectName());
        // The boxes it showed, with the command's window.
        QStringList caixas;
        for (const Dialogos::Mensagem& m : dialogos->mostradas())
            caixas << m.texto << m.titulo;
        for (const Dialogos::Mensagem& m : dialogos->perguntasTexto())
            caixas << m.texto << m.titulo;
        if (const QStringList achados = detector.achados(caixas); !achados.isEmpty())
            passeio->vistas.append({janela.isEmpty() ? nome : janela.section(QLatin1Char(':'), 0, 0),
                                    nome + QStringLiteral(" (message boxes)"), achados});
        if (!janela.isEmpty()) {
            bool vista = false;
            for (qsizetype i = antes; i < passeio->vistas.size(); ++i)
                vista = vista || passeio->vistas.at(i).caminho == nome;
            EXPECT_TRUE(vista) << c.nome << " showed no window";
        }
        // Whatever is still open goes before the next command.
        while (QWidget* m = QApplication::activeModalWidget()) {
            ADD_FAILURE() << m->objectName().toStdString() << " still open after " << c.nome;
            m->close();
            QCoreApplication::processEvents();
        }
        for (QMdiSubWindow* s : p->areaMdi()->subWindowList())
            if (!jaAbertas.contains(s))
                s->close();
        QCoreApplication::processEvents();
    }

    // Fails each window with Portuguese texts where the program speaks Spanish, and each
    // window that does not fit or shows a text cut, in either language.
    void confere()
    {
        if (lingua() == Espanhol) {
            for (const Vista& v : passeio->vistas)
                EXPECT_TRUE(v.portugues.isEmpty()) << v.janela.toStdString() << " [" << v.caminho.toStdString()
                                                   << "] shows Portuguese:\n  "
                                                   << v.portugues.join(QStringLiteral("\n  ")).toStdString();
        }
        for (const Vista& v : passeio->medidas) {
            const std::string achado = v.janela.toStdString() + " [" + v.caminho.toStdString()
                                     + "]: " + v.portugues.join(QStringLiteral("; ")).toStdString();
            ADD_FAILURE() << achado;
        }
        QStringList vistas;
        for (const Vista& v : passeio->vistas)
            vistas << v.janela + QStringLiteral(" [") + v.caminho + u']';
        std::cout << "Windows read: " << vistas.join(QStringLiteral(", ")).toStdString() << std::endl;
        EXPECT_TRUE(passeio->naoFechou.isEmpty()) << passeio->naoFechou.join(QStringLiteral(", ")).toStdString();
    }

    const DetectorPortugues detector;
    std::unique_ptr<Aplicacao> app;
    Principal* p = nullptr;
    std::unique_ptr<Passeio> passeio;
};

// Every command of the part that opens a window (or the About box, the optimisation).
TEST_P(PasseioJanelas, CadaJanela)
{
    const Parte& parte = std::get<0>(GetParam());
    passeio = std::make_unique<Passeio>(detector, p);
    abreAninhadas();
    const std::vector<std::string> menus(parte.menus.begin(), parte.menus.end());
    const auto daParte = [&](const ItemComando& c) {
        const std::string menu = c.menu ? c.menu : "";
        return std::find(menus.begin(), menus.end(), menu) != menus.end();
    };
    if (std::find(menus.begin(), menus.end(), std::string("mnuArquivo")) != menus.end()) {
        passeio->vistas.append({QStringLiteral("Principal"), QStringLiteral("main window"), detector.achados(p)});
        passeio->mede(p, QStringLiteral("Principal"));
    }
    QSet<QString> feitas;
    for (const QList<ItemComando>* lista : {&ItensMenu(), &BotoesBarra()})
        for (const ItemComando& c : *lista) {
            // (The calculator button starts the desktop's calculator program: not walked.)
            const bool abre = c.janela || c.acao == Acao::Sobre || c.acao == Acao::OtimizaBanco;
            if (!abre || !daParte(c) || c.acao == Acao::Pesquisar)
                continue;
            // A button that opens what a menu item opens is walked with its menu.
            const auto gemeo = [&](const ItemComando& m) { return c.janela && m.janela && qstrcmp(m.janela, c.janela) == 0; };
            if (!c.menu && std::any_of(ItensMenu().begin(), ItensMenu().end(), gemeo))
                continue;
            // A window that two commands open alike (a menu item and its button) once.
            const QString chave = c.janela ? QString::fromLatin1(c.janela) + QString::number(int(c.acao))
                                           : QString::fromLatin1(c.nome);
            if (feitas.contains(chave))
                continue;
            feitas.insert(chave);
            SCOPED_TRACE(c.nome);
            executa(c);
            if (HasFatalFailure())
                return;
        }
    // The windows no command opens, from the places a user opens them.
    if (std::find(menus.begin(), menus.end(), std::string("mnuCadastro")) != menus.end()) {
        passeio->caminho = QStringLiteral("client choice");
        EscolheClientePorNome(p, {}, QStringLiteral("NovoCliente"));
    }
    for (const char* n : parte.aninhadas)
        EXPECT_TRUE(std::any_of(passeio->vistas.begin(), passeio->vistas.end(),
                                [n](const Vista& v) { return v.janela == QLatin1String(n); }))
            << n << " never opened";
    confere();
}

INSTANTIATE_TEST_SUITE_P(Menus, PasseioJanelas,
                         ::testing::Combine(::testing::Values(Parte{"arquivo_cadastro",
                                                                    {"mnuArquivo", "mnuCadastro", "mnuConsultas"},
                                                                    {"frmDetecta", "frmPesquisa", "frmSelReg2"}},
                                                              Parte{"grafico", {"mnuGra"}, {"frmCnfRel"}},
                                                              Parte{"relatorio", {"mnuRelatorio"}, {"frmSelEquip2"}},
                                                              Parte{"servico", {"mnuServico"}, {"frmSelEquip"}},
                                                              Parte{"ajuda_barra", {"mnuHelp", ""}, {"frmAbout"}}),
                                            ::testing::Values(Portugues, Espanhol)),
                         [](const ::testing::TestParamInfo<std::tuple<Parte, Lingua>>& i) {
                             return std::string(std::get<0>(i.param).nome)
                                 + (std::get<1>(i.param) == Espanhol ? "_espanhol" : "_portugues");
                         });

// Every registered window is one the walk opens: from a command of the main window or
// from a window it opens.
TEST(PasseioEspanholCobertura, CadaJanelaRegistradaTemCaminho)
{
    auto link = std::make_shared<ContextoLink>();
    RegistraJanelasDosSubsistemas(link);
    QSet<QString> porComando;
    for (const QList<ItemComando>* lista : {&ItensMenu(), &BotoesBarra()})
        for (const ItemComando& c : *lista)
            if (c.janela)
                porComando.insert(QString::fromLatin1(c.janela));
    QStringList semCaminho;
    for (const QString& nome : RegistroJanelas::nomes())
        if (!porComando.contains(nome) && !kAbertasDeOutras.contains(nome))
            semCaminho << nome;
    EXPECT_TRUE(semCaminho.isEmpty()) << semCaminho.join(QStringLiteral(", ")).toStdString();
}

}  // namespace
