// The active-network installation against the fake active server on 127.0.0.1: each
// command's results and what they show, the address range, and the device list in the grid.
#include "Banco.h"
#include "PortaLink.h"
#include "Comandos.h"
#include "RegistroJanelas.h"
#include "BancoTeste.h"
#include "InstalaRedeAtiva.h"
#include "LinkFixture.h"
#include "PeloMenu.h"
#include "Globais.h"
#include "PortaDispositivo.h"
#include "Relogio.h"
#include "Textos.h"
#include "frmInstRa.h"
#include "gGrid.h"
#include "DialogosRoteiro.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMap>
#include <QSqlQuery>

namespace {

// Fixture that runs the installation against a local fake server. Commands leave through the link
// and are recorded in servidor.comandos, status texts are read back from janela, and message boxes
// are answered and recorded by dialogos. A test sets the server's reply before it issues a
// command.
class RedeAtiva : public LinkTeste {
protected:
    void SetUp() override
    {
        LinkTeste::SetUp();
        // Built after the base SetUp and released before the base TearDown, so the scripted boxes
        // live entirely inside the link fixture's lifetime.
        dialogos = std::make_unique<DialogosRoteiro>(true);
        // Boxes without a scripted answer get Ok, so no test waits for a person.
        dialogos->defineSemRoteiro(Dialogos::Ok);
        // The server must be listening before its port is read for the link's configuration in the
        // next step.
        ASSERT_TRUE(servidor.escuta());
        defineServAtivo(link(), "127.0.0.1", servidor.porta());
        link().servicos.texto = [](int n) { return TextoRes(n); };
    }
    void TearDown() override
    {
        dialogos.reset();
        LinkTeste::TearDown();
    }
    // Gives the same reply to whatever command arrives. The lambda holds its own copy of the
    // bytes, so a temporary may be passed.
    void responde(const QByteArray& r)
    {
        servidor.resposta = [r](const QString&, const QByteArray&) { return r; };
    }
    ServidorAtivoFalso servidor;
    std::unique_ptr<DialogosRoteiro> dialogos;
    // Tests pass this one object as both of the first two arguments of InstalaRedeAtiva; it is
    // tied to the fixture's link and window.
    PortaLink porta{link_, &janela};
};

// One exchange and its expected outcome: the status panel must show the text numbered status, and
// the single box must read caixa.
struct CasoResultado {
    const char* nome;
    char comando;        // K, A or R
    const char* resposta;  // empty: the server is gone
    int status;
    QString caixa;
};
void PrintTo(const CasoResultado& c, std::ostream* os) { *os << c.nome; }

class RedeAtivaResultados : public RedeAtiva, public ::testing::WithParamInterface<CasoResultado> {};

TEST_P(RedeAtivaResultados, StatusECaixa)
{
    const CasoResultado& c = GetParam();
    if (*c.resposta)
        responde(c.resposta);
    else
        defineServAtivo(link(), link().comunicacao().servAtivo, 1);  // nobody listens there
    InstalaRedeAtiva i(porta, porta, Relogio::atual(), *dialogos);
    // The range goes in named variables because executa writes the padded numbers back into them.
    // Only the A cases use it.
    QString a = "0", z = "247";
    const QString rede = "NET01";
    const bool enviou = c.comando == 'K' ? i.verifica(rede) : c.comando == 'A' ? i.executa(rede, a, z) : i.lista(rede);
    // True is expected even when the server is gone or the network is not found: the return value
    // tells that the request was accepted, while the outcome shows in the status and the box.
    EXPECT_TRUE(enviou);
    EXPECT_EQ(janela.Painel(PainelLink::Stat), TextoRes(c.status));
    // Exactly one box per command; the assertion also protects the index that follows.
    ASSERT_EQ(dialogos->mostradas().size(), 1);
    EXPECT_EQ(dialogos->mostradas()[0].texto, c.caixa);
}

const QString kNaoEncontrada = TextoRes(306) + "NET01" + TextoRes(307);

// The reply's network name counts as well as its code: @BKNET01 starts the search for NET01, but
// @BKNET02 gives "not found" for the same request. @WT001 keeps status 4130 and changes only the
// box, and @RKNET01 with no records after the name is a known network with an empty list.
INSTANTIATE_TEST_SUITE_P(
    Casos, RedeAtivaResultados,
    ::testing::Values(
        CasoResultado{"KConectada", 'K', "@KKNET01", 317, TextoRes(318) + "NET01" + TextoRes(319)},
        CasoResultado{"KNaoEncontrada", 'K', "@KN   ", 304, kNaoEncontrada},
        CasoResultado{"KSemServidor", 'K', "", 196, TextoRes(314)},
        CasoResultado{"AIniciada", 'A', "@BKNET01", 4130, TextoRes(311)},
        CasoResultado{"ADesconectada", 'A', "@WT001", 4130,
                      TextoRes(306) + "NET01" + TextoRes(312) + "\n\n" + TextoRes(313)},
        CasoResultado{"AOutraRede", 'A', "@BKNET02", 304, kNaoEncontrada},
        CasoResultado{"ASemServidor", 'A', "", 196, TextoRes(314)},
        CasoResultado{"RVazia", 'R', "@RKNET01", 317, TextoRes(306) + "NET01" + TextoRes(329)},
        CasoResultado{"RNaoEncontrada", 'R', "@RNNET02", 304, kNaoEncontrada},
        CasoResultado{"ROutra", 'R', "@NX   ", 304, kNaoEncontrada}));

TEST_F(RedeAtiva, Faixa)
{
    InstalaRedeAtiva i(porta, porta, Relogio::atual(), *dialogos);
    // As numbers 10 is above 9, but as text "10" sorts before "9", so this pair also shows that
    // the bounds are compared by value. The refusal must come before anything is sent.
    QString a = "10", z = "9";
    EXPECT_FALSE(i.executa("NET01", a, z));
    ASSERT_EQ(dialogos->mostradas().size(), 1);
    EXPECT_EQ(dialogos->mostradas()[0].texto, TextoRes(299));
    EXPECT_TRUE(servidor.comandos.isEmpty());

    responde("@BKNET01");
    // Equal bounds are a valid range of one address.
    a = "5";
    z = "5";
    EXPECT_TRUE(i.executa("NET01", a, z));
    EXPECT_EQ(a, "005");
    ASSERT_EQ(servidor.comandos.size(), 1);
    // The frame is @A, the name padded with spaces to 32 characters, both bounds as three digits
    // each and a closing #: 2 + 32 + 6 + 1 = 41 bytes.
    EXPECT_EQ(servidor.comandos[0], "@A" + QByteArray("NET01").leftJustified(32, ' ') + "005005#");
}

// An empty name is refused locally by both commands, each with its own box, and nothing reaches
// the server.
TEST_F(RedeAtiva, RedeVaziaRecusada)
{
    InstalaRedeAtiva i(porta, porta, Relogio::atual(), *dialogos);
    EXPECT_FALSE(i.verifica(""));
    EXPECT_FALSE(i.lista(""));
    EXPECT_TRUE(servidor.comandos.isEmpty());
    ASSERT_EQ(dialogos->mostradas().size(), 2);
    EXPECT_EQ(dialogos->mostradas()[0].texto, TextoRes(301));
}

TEST(ListaRedeAtiva, Analisa)
{
    // Records end in # and fields are split by |. The doubled # leaves an empty piece that must
    // not become a third entry, and an impossible date must not drop its record.
    const auto l = ListaRedeAtiva::analisa("KM4300T|123456|7|01/02/2025 10:30:00##KM8530R|654321|12|31/02/2025 99:00#");
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].ref, "KM4300T");
    EXPECT_EQ(l[0].ender, 7);
    // Dates are read day first, so 01/02/2025 is 1 February; the seconds are accepted.
    EXPECT_EQ(l[0].data, QDateTime(QDate(2025, 2, 1), QTime(10, 30)));
    EXPECT_EQ(l[1].serie, "654321");
    EXPECT_FALSE(l[1].data.isValid());  // an unparsable date leaves the cell empty
}

// The window lists the registered networks and shows a list in its grid.
TEST_F(RedeAtiva, JanelaMostraALista)
{
    BancoTeste banco;
    ASSERT_TRUE(banco.ok()) << banco.erro().toStdString();
    // The network choices come from GPRSID in EQUIP, so the row has to exist before the window is
    // built.
    ASSERT_TRUE(QSqlQuery(modData::vgConexao())
                    .exec("INSERT INTO EQUIP (CODIGO, REF, SERIE, GPRSID) VALUES (1, 'KM4300T', '1', 'NET01')"));
    // The date field xx cannot be parsed, which is what makes DataComm null further down while the
    // row itself is kept.
    responde("@RKNET01KM4300T|123456|7|xx#");
    frmInstRa w{link_};
    w.show();
    auto* cbRede = w.findChild<QComboBox*>(QStringLiteral("cbRede"));
    auto* botListagem = w.findChild<QPushButton*>(QStringLiteral("botListagem"));
    auto* lbGrade = w.findChild<QLabel*>(QStringLiteral("lbGrade"));
    auto* grid = w.findChild<gGrid*>(QStringLiteral("gridEquips"));
    ASSERT_TRUE(cbRede && botListagem && lbGrade && grid);
    ASSERT_EQ(cbRede->count(), 1);
    EXPECT_EQ(cbRede->itemText(0), QStringLiteral("NET01"));
    EXPECT_FALSE(grid->isVisible());
    cbRede->setCurrentIndex(0);
    botListagem->click();
    EXPECT_EQ(lbGrade->text(), TextoRes(328) + "NET01:");
    ASSERT_EQ(w.instala().listagem().linhas.size(), 1);
    EXPECT_TRUE(grid->isVisible());
    EXPECT_TRUE(botListagem->isEnabled());
    // Puts the list on its first row before a column is read by name.
    w.instala().listagem().MoveFirst();
    EXPECT_TRUE(w.instala().listagem().Valor("DataComm").isNull());
    // the connection check sent puts the window back to its short height
    auto* botKeep = w.findChild<QPushButton*>(QStringLiteral("botKeep"));
    ASSERT_NE(botKeep, nullptr);
    // The fake server still answers with the R list here, so hiding the grid does not depend on a
    // positive reply to the check.
    botKeep->click();
    EXPECT_FALSE(grid->isVisible());
    EXPECT_FALSE(lbGrade->isVisible());
}

}  // namespace

// Declared outside the unnamed namespace; inside it, this would name a different function local to
// this file.
void RegistraJanelasServico(const std::shared_ptr<ContextoLink>& link);

namespace {

// Types through key events as a user would. In a line edit the existing text is selected first, so
// the typing replaces it instead of adding to it.
void DigitaRede(QWidget* caixa, const QString& texto)
{
    caixa->setFocus();
    if (auto* e = qobject_cast<QLineEdit*>(caixa))
        e->selectAll();
    QTest::keyClicks(caixa, texto);
}

// Serviço › Instalação Rede Ativa from the real main window on a new database (no network
// registered yet): the network and the address range typed, Executar orders the search of
// that range from the active server, Listagem shows the devices the server knows there.
TEST_F(RedeAtiva, PeloMenuInstalaEListaARedeDigitada)
{
    BancoTeste banco;
    ASSERT_TRUE(banco.ok()) << banco.erro().toStdString();
    // Answers by command letter, so the search and the listing can run in one session; other
    // letters get an empty reply.
    servidor.resposta = [](const QString& letra, const QByteArray&) -> QByteArray {
        if (letra == QLatin1String("A"))
            return "@BKNET07";
        if (letra == QLatin1String("R"))
            return "@RKNET07KM4300T|123456|7|01/02/2025 10:30#";
        return {};
    };
    // Registers the windows with the fixture's link, so the one opened from the menu talks to the
    // fake server.
    RegistraJanelasServico(link_);
    Principal p;
    p.servicos.configuracoes = [] {};
    p.HabilitaMenus();
    PeloMenu<frmInstRa>(p, "mnuInstRA", [&](frmInstRa* f) {
        auto* cbRede = f->findChild<QComboBox*>(QStringLiteral("cbRede"));
        auto* botExec = f->findChild<QPushButton*>(QStringLiteral("botExec"));
        auto* botListagem = f->findChild<QPushButton*>(QStringLiteral("botListagem"));
        auto* lbGrade = f->findChild<QLabel*>(QStringLiteral("lbGrade"));
        auto* grid = f->findChild<gGrid*>(QStringLiteral("gridEquips"));
        ASSERT_TRUE(cbRede && botExec && botListagem && lbGrade && grid);
        EXPECT_EQ(cbRede->count(), 0);
        // With no registered network there is no item to pick, so the name is typed into the
        // combo's own edit field.
        DigitaRede(cbRede->lineEdit(), QStringLiteral("NET07"));
        DigitaRede(f->EdBox(0), QStringLiteral("5"));
        // The x must not reach the server: the upper bound goes out as 009.
        DigitaRede(f->EdBox(1), QStringLiteral("9x"));
        botExec->click();
        ASSERT_FALSE(servidor.comandos.isEmpty());
        EXPECT_EQ(servidor.comandos.last(), "@A" + QByteArray("NET07").leftJustified(32, ' ') + "005009#");
        EXPECT_EQ(f->Painel(PainelLink::Stat), TextoRes(4130));
        ASSERT_FALSE(dialogos->mostradas().isEmpty());
        EXPECT_EQ(dialogos->mostradas().last().texto, TextoRes(311));
        // The padded bound is written back to the box, as executa does with its argument.
        EXPECT_EQ(f->EdBox(0)->text(), QStringLiteral("005"));
        EXPECT_TRUE(botExec->isEnabled());

        botListagem->click();
        EXPECT_EQ(lbGrade->text(), TextoRes(328) + "NET07:");
        EXPECT_TRUE(grid->isVisible());
        ASSERT_EQ(f->instala().listagem().linhas.size(), 1);
        EXPECT_EQ(f->instala().listagem().linhas[0].serie, QStringLiteral("123456"));
        EXPECT_EQ(f->instala().listagem().linhas[0].ender, 7);
        f->botFechar()->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !f->isVisible(); }, 10000));
    });
}

// The device list's columns of Serviço › Instalação Rede Ativa in the program's language.
TEST_F(RedeAtiva, PeloMenuColunasNoIdioma)
{
    BancoTeste banco;
    ASSERT_TRUE(banco.ok()) << banco.erro().toStdString();
    RegistraJanelasServico(link_);
    for (const auto& [lingua, colunas] : {std::pair{0, QStringList{"Referência", "Série", "End.ModBus"}},
                                          std::pair{30000, QStringList{"Referencia", "Serie", "Dir.ModBus"}}}) {
        SCOPED_TRACE(lingua);
        modGeral::vgLingua = lingua;
        // A shared_ptr runs its deleter even for a null pointer, so this resets the language when
        // the iteration ends. Declared before Principal, it is destroyed after it, and the main
        // window keeps one language for its whole life.
        const std::shared_ptr<void> volta(nullptr, [](void*) { modGeral::vgLingua = 0; });
        Principal p;
        p.servicos.configuracoes = [] {};
        p.HabilitaMenus();
        PeloMenu<frmInstRa>(p, "mnuInstRA", [&](frmInstRa* f) {
            auto* grid = f->findChild<gGrid*>(QStringLiteral("gridEquips"));
            ASSERT_NE(grid, nullptr);
            QStringList vistas;
            // Compares only the leading columns that have an expected caption.
            for (int c = 0; c < colunas.size(); ++c)
                vistas << grid->ColumnCaption(c);
            EXPECT_EQ(vistas, colunas);
            f->botFechar()->click();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !f->isVisible(); }, 10000));
        });
    }
}

// Each window is built by the name the "Serviço" menu opens, the interpreter's entry
// shown only with "/INTER".
TEST(JanelasServico, RegistradasPeloMenu)
{
    const auto link_ = std::make_shared<ContextoLink>();
    RegistraJanelasServico(link_);
    // Maps each menu entry to the name its window must be registered under.
    const QMap<QString, QString> menu{{"mnuIntMlog", "frmIntMlog"},
                                      {"mnuManut", "frmManut"},
                                      {"mnuCnfGateway", "frmGateway"},
                                      {"mnuQlGate", "frmQlGateway"},
                                      {"mnuInstRA", "frmInstRa"}};
    for (auto it = menu.begin(); it != menu.end(); ++it) {
        EXPECT_TRUE(RegistroJanelas::existe(it.value())) << it.value().toStdString();
        const ItemComando* c = Comando(it.key());
        ASSERT_NE(c, nullptr) << it.key().toStdString();
        EXPECT_EQ(QString::fromLatin1(c->menu), "mnuServico");
        EXPECT_EQ(QString::fromLatin1(c->janela), it.value());
        // Checks both directions: mnuIntMlog must be limited to ModoInter, and the other entries
        // must not be.
        EXPECT_EQ(c->visivel == Visibilidade::ModoInter, it.key() == "mnuIntMlog");
    }
}

}  // namespace
