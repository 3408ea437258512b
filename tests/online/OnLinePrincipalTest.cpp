// On-line supervision as the user runs it: the main window's Serviço › Supervisão On-Line
// on an embedded database, the simulated meter on 127.0.0.1 (ModBus TCP) and on a pty
// pair, the window's own timer driving the cycle.
#include "ExecucaoPropria.h"
#include "JanelaPrincipalTeste.h"
#include "ModelosEquipamento.h"
#include "PortasSeriais.h"
#include "Banco.h"
#include "ColetorFalso.h"
#include "BancoTeste.h"
#include "EquipamentoEscolhido.h"
#include "Equipamento.h"
#include "Globais.h"
#include "Instantaneo.h"
#include "OnLineSimulado.h"
#include "PortaRecusada.h"
#include "Principal.h"
#include "RegistroLocal.h"
#include "Relogio.h"
#include "Textos.h"
#include "VistaOnLine.h"
#include "frmOnLine.h"
#include "frmSelReg2.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

void RegistraJanelasCadastro();

using namespace OnLine;

namespace {

enum class Meio { ModbusTcp, Pty };

struct CasoPrincipal {
    Meio meio;
    const char* localidade;
};

void PrintTo(const CasoPrincipal& c, std::ostream* os) { *os << (c.meio == Meio::Pty ? "pty " : "tcp ") << c.localidade; }

struct PortaPty : CatalogoPortas {
    QString caminho;
    // COM1, a USB adapter: the port a search tries.
    QList<PortaSistema> portas() const override { return {{QStringLiteral("ttyUSB0"), caminho, {}, {}}}; }
};

// Requests of that function at that first register the meter received, from the desde-th on.
int Pedidos(const DispositivoSimulado& d, int funcao, int inicio, qsizetype desde = 0)
{
    int n = 0;
    for (qsizetype i = desde; i < d.recebidos.size(); ++i) {
        const QByteArray& p = d.recebidos.at(i);
        n += p.size() >= 4 && quint8(p.at(1)) == funcao && (quint8(p.at(2)) << 8 | quint8(p.at(3))) == inicio;
    }
    return n;
}

// Measurement frames read (the second block of a family-0 frame, input register 41 on).
int Quadros(const DispositivoSimulado& d, qsizetype desde) { return Pedidos(d, 4, 41, desde); }

QVariant Valor(const QString& sql)
{
    QSqlQuery q(modData::vgConexao());
    EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    return q.next() ? q.value(0) : QVariant();
}

// A KM8200R (family 0, three-phase, clock, waves of 64 samples) with three occurrences;
// of another family when given one.
struct Medidor {
    DispositivoSimulado dev;
    OnLineSimulado sim{dev};
    explicit Medidor(int familia = 0) : dev(familia, 1)
    {
        dev.modelo = QStringLiteral("KM8200R");
        dev.versao = QStringLiteral("2.00");
        dev.defineRelogio(QDateTime::currentDateTime());
        sim.define(ValoresOnLine());
        for (int n = 0; n < 6; ++n)
            sim.defineOnda(n, 64, n < 3 ? 1500 : 600);
        sim.ocorrencias = {3, 7, 9};
    }
};

class OnLinePrincipal : public JanelaPrincipalTeste {
protected:
    void SetUp() override
    {
        JanelaPrincipalTeste::SetUp();
        if (HasFatalFailure())
            return;
        dialogos->defineSemRoteiro(Dialogos::Sim);
        link().servicos.texto = [](int n) { return TextoRes(n); };
        RegistraJanelasOnLine(link_);
        RegistraJanelasCadastro();
    }
    void TearDown() override
    {
        QLocale::setDefault(QLocale::c());
        simSerial.reset();
        par.reset();
        simTcp.reset();
        JanelaPrincipalTeste::TearDown();
    }

    // The meter behind the medium, registered as equipment 9 of its model (one second
    // between recorded readings); equipment 10 names another serial on the same line.
    void registra(Medidor& m, Meio meio)
    {
        ContextoLink& l = link();
        QString meioEquip = QStringLiteral("T"), ip = QStringLiteral("127.0.0.1");
        int porta = 0;
        if (meio == Meio::Pty) {
            auto portas = std::make_shared<PortaPty>();
            l.servicos.portas = portas;
            par = std::make_unique<ParPty>();
            ASSERT_TRUE(par->pronto());
            portas->caminho = par->lado(0);
            simSerial = std::make_unique<SimuladorSerial>(&m.dev);
            ASSERT_TRUE(simSerial->abre(par->lado(1)));
            definePortaSerial(l, 1);
            meioEquip = QStringLiteral("S");
        } else {
            simTcp = std::make_unique<SimuladorTcp>(&m.dev, SimuladorTcp::ModbusTcp);
            ASSERT_TRUE(simTcp->escuta());
            defineTcpDireto(l, false);
            porta = simTcp->porta();
        }
        for (const auto& [codigo, serie] : {std::pair{9, m.dev.serie}, std::pair{10, QStringLiteral("999999")}}) {
            QSqlQuery q(modData::vgConexao());
            q.prepare(QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, IP, PORTA, INTERVALO) "
                                     "VALUES (?, ?, ?, ?, 1, ?, ?, 1)"));
            for (const QVariant& v : {QVariant(codigo), QVariant(m.dev.modelo), QVariant(serie), QVariant(meioEquip),
                                      QVariant(ip), QVariant(porta)})
                q.addBindValue(v);
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
    }

    // Opens the window from the main window and runs the scenario inside its modal loop.
    void pelaJanela(Principal& p, bool peloBotao, const std::function<void(frmOnLine*)>& roteiro)
    {
        bool correu = false;
        QTimer::singleShot(0, &p, [&] {
            auto* f = p.findChild<frmOnLine*>();
            correu = true;
            if (!f) {
                ADD_FAILURE() << "frmOnLine did not open";
                return;
            }
            roteiro(f);
            if (f->isVisible()) {
                f->findChild<QPushButton*>(QStringLiteral("botFechar"))->click();
                EXPECT_TRUE(QTest::qWaitFor([&] { return !f->isVisible(); }, 10000));
            }
        });
        QAction* a = peloBotao ? p.botao(QStringLiteral("botOnLine")) : p.acao(QStringLiteral("mnuSupOnLine"));
        ASSERT_NE(a, nullptr);
        ASSERT_TRUE(a->isEnabled());
        a->trigger();
        EXPECT_TRUE(correu);
    }

    // The meter registered behind ModBus TCP; the window opened from the main window's
    // menu with communication allowed, connected to it, and the scenario run there.
    void conectadoPeloMenu(Medidor& m, const std::function<void(frmOnLine*)>& roteiro)
    {
        registra(m, Meio::ModbusTcp);
        if (HasFatalFailure())
            return;
        Principal p;
        p.servicos.configuracoes = [] {};
        p.HabilitaMenus();
        p.AtivaComunica(true);
        pelaJanela(p, false, [&](frmOnLine* f) {
            conecta(f, m.dev.serie);
            if (!HasFatalFailure())
                roteiro(f);
        });
    }

    // Selects the equipment of that serial and switches communication on.
    static void conecta(frmOnLine* f, const QString& serie)
    {
        int k = -1;
        for (int i = 0; i < VistaOnLine::cbEquip(*f)->count(); ++i)
            if (VistaOnLine::cbEquip(*f)->itemData(i).toStringList().value(0) == serie)
                k = i;
        ASSERT_GE(k, 0);
        VistaOnLine::cbEquip(*f)->setCurrentIndex(k);
        emit VistaOnLine::cbEquip(*f)->activated(k);
        VistaOnLine::ckComm(*f)->setChecked(true);
    }

    bool mensagem(int texto) const
    {
        for (const Dialogos::Mensagem& m : dialogos->mostradas())
            if (m.texto.startsWith(TextoRes(texto)))
                return true;
        return false;
    }

    std::unique_ptr<ParPty> par;
    std::unique_ptr<SimuladorSerial> simSerial;
    std::unique_ptr<SimuladorTcp> simTcp;
};

class OnLinePrincipalMeio : public OnLinePrincipal, public ::testing::WithParamInterface<CasoPrincipal> {};

// What the identification found, said in the program's language: another serial picked
// than the meter on the line names the model and serial the meter answered, labels
// included; nothing listening is no communication, with no labels to fill.
TEST_F(OnLinePrincipal, OutroEquipamentoOuNenhumNoIdioma)
{
    Medidor m;
    registra(m, Meio::ModbusTcp);
    if (HasFatalFailure())
        return;
    struct Caso {
        int lingua;
        bool escuta;  // the meter listens (the cases that do not come last)
        const char* caixa;
    };
    for (const Caso& c :
         {Caso{0, true, "Equipamento conectado não corresponde ao selecionado:\n\nREF: KM8200R\nSÉRIE: 123456"},
          Caso{30000, true, "El equipo conectado no corresponde al seleccionado:\n\nREF: KM8200R\nSERIE: 123456"},
          Caso{0, false, "Não foi possível comunicar com equipamento."},
          Caso{30000, false, "No fue posible comunicar con el equipo."}}) {
        SCOPED_TRACE(std::to_string(c.lingua) + (c.escuta ? " escuta" : " ninguem"));
        modGeral::vgLingua = c.lingua;
        const std::shared_ptr<void> volta(nullptr, [](void*) { modGeral::vgLingua = 0; });
        PortaRecusada recusada;
        if (!c.escuta) {
            ASSERT_NE(recusada.porta(), 0);
            ASSERT_TRUE(ExecutaSQL(modData::vgConexao(),
                                   QStringLiteral("UPDATE EQUIP SET PORTA = %1").arg(recusada.porta())));
        }
        dialogos->limpa();
        Principal p;
        p.servicos.configuracoes = [] {};
        p.HabilitaMenus();
        QString status;
        pelaJanela(p, false, [&](frmOnLine* f) {
            conecta(f, QStringLiteral("999999"));
            ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogos->mostradas().isEmpty(); }, 30000));
            status = f->Painel(PainelLink::Stat);
        });
        ASSERT_EQ(dialogos->mostradas().size(), 1);
        EXPECT_EQ(dialogos->mostradas().first().texto, QString::fromUtf8(c.caixa));
        if (!c.escuta) {
            EXPECT_EQ(status, QString::fromUtf8(c.caixa));
        }
    }
}

// Who holds the meter's serial port as the window connects.
enum class Segura { Servico, OutroPrograma, ServicoQueAcabou };
struct CasoSegura {
    const char* nome;
    Segura quem;
    int lingua;
};
void PrintTo(const CasoSegura& c, std::ostream* os) { *os << c.nome; }

class OnLinePortaSegura : public OnLinePrincipal, public ::testing::WithParamInterface<CasoSegura> {};

// The collector service holds the meter's port: the window does not open it and says, in
// the program's language, that the service is collecting on it; nothing reaches the
// meter. Another program's hold is named as held by that program; a lock left by a
// service that ended is no hold, and the meter is read. The message never resizes the
// window.
TEST_P(OnLinePortaSegura, APortaDoServicoNaoAbre)
{
    const CasoSegura& c = GetParam();
    modGeral::vgLingua = c.lingua;
    const std::shared_ptr<void> volta(nullptr, [](void*) { modGeral::vgLingua = 0; });
    Medidor m;
    registra(m, Meio::Pty);
    if (HasFatalFailure())
        return;
    // While the program's box is up the window lays itself out for what it shows then.
    link().servicos.mensagem = [this](const QString& t, const QString& ti, int i) {
        mensagens.append({t, ti, i});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    };
    std::unique_ptr<ColetorFalso> programa;
    std::shared_ptr<void> trava;
    if (c.quem == Segura::ServicoQueAcabou) {
        trava = ColetorFalso::TravaDeServicoQueAcabou(par->lado(0));
        ASSERT_TRUE(trava);
    } else {
        programa = std::make_unique<ColetorFalso>(
            par->lado(0), c.quem == Segura::Servico ? QStringLiteral("quelmar-coletor") : QStringLiteral("minicom"));
        ASSERT_TRUE(programa->aberta());
    }
    const QString esperado = c.quem == Segura::Servico ? TextoRes(20870).arg(par->lado(0))
                                                       : TextoRes(22767).arg(par->lado(0), QStringLiteral("minicom"));
    Principal p;
    p.servicos.configuracoes = [] {};
    p.HabilitaMenus();
    QString status;
    QSize antes, depois;
    pelaJanela(p, false, [&](frmOnLine* f) {
        antes = f->size();
        conecta(f, m.dev.serie);
        if (c.quem == Segura::ServicoQueAcabou) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !VistaOnLine::rotulo(*f, QStringLiteral("R1")).isEmpty(); }, 15000));
            return;
        }
        // the link's box
        ASSERT_TRUE(QTest::qWaitFor([&] { return !mensagens.isEmpty(); }, 30000))
            << f->Painel(PainelLink::Stat).toStdString();
        // ticks later: no other box
        QTest::qWait(1500);
        status = f->Painel(PainelLink::Stat);
        QApplication::processEvents();
        depois = f->size();
        // nor does its layout ask for more than it has (a window manager would grow it)
        EXPECT_LE(f->minimumSizeHint().width(), antes.width());
    });
    EXPECT_TRUE(dialogos->mostradas().isEmpty()) << dialogos->mostradas().first().texto.toStdString();
    if (c.quem == Segura::ServicoQueAcabou) {
        EXPECT_TRUE(mensagens.isEmpty()) << mensagens.first().texto.toStdString();
        EXPECT_GT(m.dev.pedidos, 0);
        return;
    }
    ASSERT_EQ(mensagens.size(), 1);
    EXPECT_EQ(mensagens.first().texto, esperado);
    EXPECT_EQ(mensagens.first().icone, int(kIconeExclamacao));
    EXPECT_EQ(depois.width(), antes.width());
    EXPECT_EQ(depois.height(), antes.height());
    EXPECT_EQ(status, TextoRes(123));
    EXPECT_EQ(m.dev.pedidos, 0);
}

INSTANTIATE_TEST_SUITE_P(Quem, OnLinePortaSegura,
                         ::testing::Values(CasoSegura{"Servico", Segura::Servico, 0},
                                           CasoSegura{"ServicoEspanhol", Segura::Servico, 30000},
                                           CasoSegura{"OutroPrograma", Segura::OutroPrograma, 0},
                                           CasoSegura{"OutroProgramaEspanhol", Segura::OutroPrograma, 30000},
                                           CasoSegura{"ServicoQueAcabou", Segura::ServicoQueAcabou, 0}),
                         [](const auto& i) { return std::string(i.param.nome); });

// The whole scenario on one meter: connection, identification and page 1, the clock set
// on request, pages and grids, recorded rows equal to the screen, snapshot and pictures,
// a wrong device refused, Fechar in the middle of an exchange; the equipment keeps its
// settings and its stored period is brought up to date when the window closes.
TEST_P(OnLinePrincipalMeio, Supervisao)
{
    const CasoPrincipal& c = GetParam();
    QLocale::setDefault(QLocale(QLatin1String(c.localidade)));
    Medidor m;
    m.dev.defineRelogio(QDateTime::currentDateTime().addSecs(-300));
    registra(m, c.meio);
    if (HasFatalFailure())
        return;
    // A meter with outputs: it has the occurrence page.
    ASSERT_TRUE(ExecutaSQL(modData::vgConexao(), QStringLiteral("UPDATE DET_EQUIP SET SAIDAS=2 WHERE REF='KM8200R'")));
    Modelos::Releia(modData::vgConexao());
    Principal p;
    p.servicos.configuracoes = [] {};
    p.HabilitaMenus();
    p.AtivaComunica(true);
    const QString arquivo = pasta.path() + QStringLiteral("/leitura");
    pelaJanela(p, c.meio == Meio::Pty, [&](frmOnLine* f) {
        const QLocale local = f->locale();
        conecta(f, m.dev.serie);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !VistaOnLine::rotulo(*f, QStringLiteral("R1")).isEmpty(); }, 15000))
            << f->Painel(PainelLink::Stat).toStdString();
        EXPECT_DOUBLE_EQ(local.toDouble(VistaOnLine::rotulo(*f, QStringLiteral("R1"))), 220.0) << VistaOnLine::rotulo(*f, "R1").toStdString();
        EXPECT_DOUBLE_EQ(local.toDouble(VistaOnLine::rotulo(*f, QStringLiteral("R3"))), 60.0);
        // The clock 300 s off was asked about; the answer Yes set it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return mensagem(1575); }, 5000));
        EXPECT_LE(qAbs(m.dev.relogio().secsTo(QDateTime::currentDateTime())), 10);

        // Five pages (no maintenance, no digital inputs on this model); the grids show what
        // the cycle read, and the cycle follows the visible page: the occurrences are read
        // again while theirs shows, not while page 1 does.
        ASSERT_EQ(VistaOnLine::abas(*f)->count(), 5);
        auto* grade = VistaOnLine::grade(*f, 4);
        ASSERT_NE(grade, nullptr);
        EXPECT_EQ(grade->model()->rowCount(), 3);  // read on connecting
        m.sim.ocorrencias = {3, 7, 9, 11};
        VistaOnLine::abas(*f)->setCurrentIndex(4);
        EXPECT_TRUE(grade->isVisible());
        EXPECT_TRUE(QTest::qWaitFor([&] { return grade->model()->rowCount() == 4; }, 5000));
        EXPECT_EQ(grade->model()->index(1, 0).data().toString().left(2), QStringLiteral("07"));
        VistaOnLine::abas(*f)->setCurrentIndex(0);
        m.sim.ocorrencias = {3};
        const qsizetype naPagina1 = m.dev.recebidos.size();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Quadros(m.dev, naPagina1) >= 2; }, 10000));
        EXPECT_EQ(Pedidos(m.dev, 4, 10000, naPagina1), 0);
        EXPECT_EQ(grade->model()->rowCount(), 4);

        // Recording: each row holds what the page showed.
        VistaOnLine::ckSalvar(*f)->setChecked(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Valor("SELECT COUNT(*) FROM MEDIDAS WHERE COD_EQUIP=9").toInt() >= 2; },
                                    10000));
        VistaOnLine::ckSalvar(*f)->setChecked(false);
        QSqlQuery q(modData::vgConexao());
        ASSERT_TRUE(q.exec("SELECT VR, VS, FREQ, CLIENTE FROM MEDIDAS WHERE COD_EQUIP=9"));
        while (q.next()) {
            EXPECT_DOUBLE_EQ(q.value(0).toDouble(), local.toDouble(VistaOnLine::rotulo(*f, QStringLiteral("R1"))));
            EXPECT_DOUBLE_EQ(q.value(1).toDouble(), local.toDouble(VistaOnLine::rotulo(*f, QStringLiteral("S1"))));
            EXPECT_DOUBLE_EQ(q.value(2).toDouble(), local.toDouble(VistaOnLine::rotulo(*f, QStringLiteral("R3"))));
            EXPECT_EQ(q.value(3).toString(), QString());
        }
        EXPECT_EQ(Valor("SELECT COUNT(*) FROM COLETAS").toInt(), 0);

        // A snapshot, pictures of every page, then the snapshot back with communication off.
        ASSERT_TRUE(f->salvaLeitura(NomeParaSalvar(arquivo)));
        const QStringList fotos = f->fotoGuias(pasta.path() + QStringLiteral("/guias"), true);
        EXPECT_EQ(fotos.size(), 5);
        for (const QString& foto : fotos)
            EXPECT_TRUE(QFile::exists(foto)) << foto.toStdString();
        const QString r1 = VistaOnLine::rotulo(*f, QStringLiteral("R1"));
        ASSERT_TRUE(f->carregaLeitura(arquivo + QStringLiteral(".LON")));
        EXPECT_FALSE(VistaOnLine::ckComm(*f)->isChecked());
        EXPECT_EQ(VistaOnLine::rotulo(*f, QStringLiteral("R1")), r1);

        // Another serial on the same line: the answered model and serial, communication off.
        dialogos->limpa();
        conecta(f, QStringLiteral("999999"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return mensagem(1500); }, 15000));
        QString texto;
        for (const Dialogos::Mensagem& x : dialogos->mostradas())
            if (x.texto.startsWith(TextoRes(1500)))
                texto = x.texto;
        EXPECT_TRUE(texto.contains(QStringLiteral("KM8200R"))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(m.dev.serie)) << texto.toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !VistaOnLine::ckComm(*f)->isChecked(); }, 3000));

        // Fechar while the device takes its time to answer: closed within one tick. The
        // connecting tick and the next one have read their frames first.
        const qsizetype reconectado = m.dev.recebidos.size();
        conecta(f, m.dev.serie);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return VistaOnLine::ckComm(*f)->isChecked() && Quadros(m.dev, reconectado) >= 2; }, 15000))
            << f->Painel(PainelLink::Stat).toStdString();
        m.dev.falhas.atrasoMs = 300;
        const int antes = m.dev.pedidos;
        QElapsedTimer t;
        bool clicado = false;
        // The click comes while the device holds its answer, as a user's would.
        QTimer vigia;
        vigia.setInterval(5);
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            if (!clicado && m.dev.pedidos > antes) {
                clicado = true;
                t.start();
                f->findChild<QPushButton*>(QStringLiteral("botFechar"))->click();
            }
        });
        vigia.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return clicado && !f->isVisible(); }, 10000));
        vigia.stop();
        EXPECT_LT(t.elapsed(), 1400);
        EXPECT_LE(m.dev.pedidos, antes + 2);
    });
    // Closing kept the interval and brought the stored period of what was recorded up to date.
    EXPECT_EQ(Valor("SELECT INTERVALO FROM EQUIP WHERE CODIGO=9").toInt(), 1);
    EXPECT_EQ(Valor("SELECT RECALC FROM REG_POS WHERE COD_EQUIP=9").toInt(), 0);
    EXPECT_EQ(Valor("SELECT DATA_MAX FROM REG_POS WHERE COD_EQUIP=9").toDateTime(),
              Valor("SELECT MAX(DATA) FROM MEDIDAS WHERE COD_EQUIP=9").toDateTime());
    EXPECT_TRUE(link().socketsFechados());
    EXPECT_FALSE(link().Serial().aberto());
}

INSTANTIATE_TEST_SUITE_P(Meios, OnLinePrincipalMeio,
                         ::testing::Values(CasoPrincipal{Meio::ModbusTcp, "pt_BR"}, CasoPrincipal{Meio::Pty, "C"}),
                         [](const auto& i) { return std::string(i.param.meio == Meio::Pty ? "PtyC" : "TcpPtBR"); });

// A portable meter recording into its own memory: the user stops it, creates a client
// in the selection dialog and gives the place; the readings go into one COLETAS row of
// that client, and the harmonic rows carry it too.
TEST_F(OnLinePrincipal, GravacaoPortatilComClienteNovo)
{
    ASSERT_TRUE(ExecutaSQL(modData::vgConexao(), QStringLiteral("UPDATE DET_EQUIP SET PORTATIL=1 WHERE REF='KM8200R'")));
    Modelos::Releia(modData::vgConexao());
    ASSERT_TRUE(ExecutaSQL(modData::vgConexao(), QStringLiteral("INSERT INTO CLIENTES (CODIGO, NOME) VALUES ('041', 'Padaria')")));
    Medidor m;
    m.sim.registro46 = 1;
    registra(m, Meio::ModbusTcp);
    if (HasFatalFailure())
        return;
    // Answers the modal dialogs as they come: the client list takes a new client, whose
    // name and then the place are typed in input boxes.
    QStringList digitados{QStringLiteral("Cliente Novo"), QStringLiteral("Sala 3")};
    QTimer vigia;
    vigia.setInterval(50);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            if (auto* d = qobject_cast<QInputDialog*>(w); d && !digitados.isEmpty()) {
                d->setTextValue(digitados.takeFirst());
                QTimer::singleShot(0, d, &QDialog::accept);
                return;
            }
        }
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* s = qobject_cast<frmSelReg2*>(w); s && s->isVisible() && digitados.size() == 2 && !s->property("clicado").toBool()) {
                s->setProperty("clicado", true);
                QTimer::singleShot(0, s->botNovoReg, &QPushButton::click);
                return;
            }
    });
    vigia.start();
    Principal p;
    p.servicos.configuracoes = [] {};
    p.HabilitaMenus();
    p.AtivaComunica(true);
    pelaJanela(p, false, [&](frmOnLine* f) {
        conecta(f, m.dev.serie);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !VistaOnLine::rotulo(*f, QStringLiteral("R1")).isEmpty(); }, 15000));
        VistaOnLine::ckSalvar(*f)->setChecked(true);
        EXPECT_TRUE(mensagem(4142));
        EXPECT_TRUE(mensagem(4136));
        EXPECT_EQ(m.sim.registro46, 0);
        EXPECT_TRUE(digitados.isEmpty());
        ASSERT_TRUE(VistaOnLine::ckSalvar(*f)->isChecked());
        ASSERT_TRUE(QTest::qWaitFor([&] { return Valor("SELECT COUNT(*) FROM CH WHERE COD_EQUIP=9").toInt() >= 2; },
                                    15000));
        VistaOnLine::ckSalvar(*f)->setChecked(false);
    });
    vigia.stop();
    EXPECT_EQ(Valor("SELECT NOME FROM CLIENTES WHERE CODIGO='042'").toString(), QStringLiteral("Cliente Novo"));
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM COLETAS").toInt(), 1);
    EXPECT_EQ(Valor("SELECT CLIENTE || '|' || LOCAL FROM COLETAS").toString(), QStringLiteral("042|Sala 3"));
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM MEDIDAS WHERE CLIENTE<>'042'").toInt(), 0);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM CH WHERE CLIENTE<>'042'").toInt(), 0);
    EXPECT_EQ(Valor("SELECT DATA2 FROM COLETAS").toDateTime(), Valor("SELECT MAX(DATA) FROM MEDIDAS").toDateTime());
    EXPECT_EQ(Valor("SELECT DATA FROM COLETAS").toDateTime(), Valor("SELECT MIN(DATA) FROM MEDIDAS").toDateTime());
}

// The computer's clock, moved forward on request.
class RelogioAdiantado : public Relogio {
public:
    RelogioAdiantado() { Relogio::instala(this); }
    ~RelogioAdiantado() override { Relogio::instala(nullptr); }
    QDateTime agora() const override { return QDateTime::currentDateTime().addSecs(adiante); }
    qint64 adiante = 0;
};

// A three-phase meter without demand registers: the demand is integrated from the frames.
// Page 1 shows nothing in the demand rows until an interval closes, then the mean active,
// reactive, mean active and mean apparent demand of the frames' powers; the contract
// spinners show the equipment's stored contract, and a typed one is in force and kept. The
// peak window is the program's (10:00 to 12:00 here): on a Wednesday at 11:00 the month's
// reading goes to the peak post.
TEST_F(OnLinePrincipal, DemandaIntegradaEContratoGuardado)
{
    Medidor m;
    ValoresOnLine v;
    v.p = {200, 200, 200};
    v.q = {100, 100, 100};
    v.s = {224, 224, 224};
    v.pTot = 600, v.qTot = 300, v.sTot = 672;
    m.sim.define(v);
    registra(m, Meio::ModbusTcp);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(ExecutaSQL(modData::vgConexao(),
                           QStringLiteral("UPDATE EQUIP SET DEM_PT=1000, DEM_FPT=599, INTEGRA=1 WHERE CODIGO=9")));
    // The probe of holding register 2 (item 0): a 200 A rating, as the meter scales its powers.
    ASSERT_TRUE(ExecutaSQL(modData::vgConexao(),
                           QStringLiteral("INSERT INTO PONTEIRAS (REF, VERSAO, PONTEIRA, CORRENTE, MULTI) "
                                          "VALUES ('KM8200R', '1.00', 'PA200', 200, 200)")));
    const std::array<QString, 5> pt = modGeral::vgPT;
    const std::shared_ptr<void> volta(nullptr, [pt](void*) { modGeral::vgPT = pt; });
    modGeral::vgPT = {QString(), QStringLiteral("10:00:00"), QStringLiteral("12:00:00"), QStringLiteral("10:00:00"),
                      QStringLiteral("12:00:00")};
    RelogioAdiantado relogio;
    QDateTime quarta(QDate::currentDate().addDays(1), QTime(11, 0));
    while (quarta.date().dayOfWeek() != 3)
        quarta = quarta.addDays(1);
    relogio.adiante = QDateTime::currentDateTime().secsTo(quarta);
    Principal p;
    p.servicos.configuracoes = [] {};
    p.HabilitaMenus();
    p.AtivaComunica(true);
    pelaJanela(p, false, [&](frmOnLine* f) {
        const QLocale local = f->locale();
        conecta(f, m.dev.serie);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !VistaOnLine::rotulo(*f, QStringLiteral("T6")).isEmpty(); }, 15000))
            << f->Painel(PainelLink::Stat).toStdString();
        // The powers the demands come from, as the page shows them.
        for (const char* fase : {"R", "S", "T"}) {
            EXPECT_DOUBLE_EQ(local.toDouble(VistaOnLine::rotulo(*f, QLatin1String(fase) + QLatin1Char('4'))), 200.0) << fase;
            EXPECT_DOUBLE_EQ(local.toDouble(VistaOnLine::rotulo(*f, QLatin1String(fase) + QLatin1Char('5'))), 224.0) << fase;
            EXPECT_DOUBLE_EQ(local.toDouble(VistaOnLine::rotulo(*f, QLatin1String(fase) + QLatin1Char('6'))), 100.0) << fase;
        }
        auto* ponta = f->findChild<QSpinBox*>(QStringLiteral("Upd1(1)"));
        auto* fora = f->findChild<QSpinBox*>(QStringLiteral("Upd1(2)"));
        ASSERT_TRUE(ponta && fora);
        EXPECT_EQ(ponta->value(), 1000);
        EXPECT_EQ(fora->value(), 599);
        EXPECT_TRUE(VistaOnLine::rotulo(*f, QStringLiteral("R9")).isEmpty()) << "no interval has closed yet";

        // One interval later: 3 × 200 kW, 3 × 100 kVAr, the mean of 0 and 600, of 0 and 672.
        relogio.adiante += 61;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !VistaOnLine::rotulo(*f, QStringLiteral("R9")).isEmpty(); }, 10000));
        EXPECT_EQ(f->findChild<QLabel*>(QStringLiteral("lbMon(11)"))->text(), TextoRes(4360));
        EXPECT_EQ(VistaOnLine::rotulo(*f, QStringLiteral("R9")), QStringLiteral("600"));
        EXPECT_EQ(VistaOnLine::rotulo(*f, QStringLiteral("R10")), QStringLiteral("300"));
        EXPECT_EQ(VistaOnLine::rotulo(*f, QStringLiteral("R11")), QStringLiteral("300"));
        EXPECT_EQ(VistaOnLine::rotulo(*f, QStringLiteral("R13")), QStringLiteral("336"));

        // A contract typed on the monitor page is the one in force (and stored on closing);
        // the ticks leave it.
        VistaOnLine::abas(*f)->setCurrentIndex(3);
        f->findChild<QCheckBox*>(QStringLiteral("ckMonitor"))->setChecked(true);
        ponta->selectAll();
        QTest::keyClicks(ponta, QStringLiteral("700"));
        const qsizetype digitado = m.dev.recebidos.size();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Quadros(m.dev, digitado) >= 1; }, 5000));
        EXPECT_EQ(ponta->value(), 700);
        EXPECT_EQ(fora->value(), 599);
    });
    EXPECT_EQ(Valor("SELECT DEM_PT FROM EQUIP WHERE CODIGO=9").toInt(), 700);
    EXPECT_EQ(Valor("SELECT DEM_FPT FROM EQUIP WHERE CODIGO=9").toInt(), 599);
    EXPECT_EQ(Valor("SELECT OKWH2_ULTIMA FROM EQUIP WHERE CODIGO=9").toInt(), 40000);
}

// A meter with two digital inputs (KM4300T): its page shows their volumes and flows; the
// interval box of the page takes a typed interval, pulled into 1..3600 when left; ticking the
// page's recording box stores them one interval after it was ticked, as shown, and clearing
// it stores no more.
TEST_F(OnLinePrincipal, EntradasDigitaisGravadasPelaCaixaDaPagina)
{
    Medidor m;
    m.dev.modelo = QStringLiteral("KM4300T");
    m.sim.volume1 = 70000;
    m.sim.vazao1 = 12;
    m.sim.volume2 = 5;
    m.sim.vazao2 = 3;
    const auto linhas = [] { return Valor("SELECT COUNT(*) FROM MOV_ED WHERE COD_EQUIP=9").toInt(); };
    QDateTime ligada;
    int gravadas = 0;
    conectadoPeloMenu(m, [&](frmOnLine* f) {
        // the volume with the thousands grouped, as the user writes numbers
        const QString volume = f->locale().toString(qlonglong(70000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return VistaOnLine::entrada(*f, 1) == volume; }, 15000))
            << f->Painel(PainelLink::Stat).toStdString();
        EXPECT_EQ(VistaOnLine::entrada(*f, 2), QStringLiteral("12"));
        EXPECT_EQ(VistaOnLine::entrada(*f, 3), QStringLiteral("5"));
        EXPECT_EQ(VistaOnLine::entrada(*f, 4), QStringLiteral("3"));

        // Its tabs: the four of every device, then its digital inputs.
        ASSERT_EQ(VistaOnLine::abas(*f)->count(), 5);
        VistaOnLine::abas(*f)->setCurrentIndex(4);
        EXPECT_EQ(VistaOnLine::paginas(*f)->currentIndex(), 6);
        QCheckBox* caixa = VistaOnLine::ckPulsosSalvar(*f);
        ASSERT_NE(caixa, nullptr);
        ASSERT_TRUE(caixa->isVisible());
        EXPECT_EQ(caixa->text(), TextoRes(20707));

        // The interval: typed, then the box left with Tab; it counts while recording is on.
        auto* intervalo = f->findChild<QLineEdit*>(QStringLiteral("EdBox(4)"));
        auto* seta = f->findChild<QSpinBox*>(QStringLiteral("Upd1(4)"));
        ASSERT_TRUE(intervalo && seta);
        ASSERT_TRUE(intervalo->isVisible());
        EXPECT_EQ(intervalo->text(), QStringLiteral("60"));
        EXPECT_FALSE(intervalo->isEnabled());
        ligada = QDateTime::currentDateTime();
        caixa->setFocus();
        QTest::keyClick(caixa, Qt::Key_Space);
        ASSERT_TRUE(caixa->isChecked());
        ASSERT_TRUE(QTest::qWaitFor([&] { return intervalo->isEnabled(); }, 5000));
        const auto digita = [&](const char* texto) {
            intervalo->setFocus();
            intervalo->selectAll();
            QTest::keyClicks(intervalo, QLatin1String(texto));
            QTest::keyClick(intervalo, Qt::Key_Tab);
            return intervalo->text();
        };
        for (const auto& [digitado, fica] : {std::pair{"0", "1"}, std::pair{"5000", "3600"}, std::pair{"12345", "1234"},
                                             std::pair{"5", "5"}})
            EXPECT_EQ(digita(digitado), QLatin1String(fica)) << digitado;
        EXPECT_EQ(seta->value(), 5);
        // Its arrows write into the box.
        seta->stepUp();
        EXPECT_EQ(intervalo->text(), QStringLiteral("6"));
        seta->stepDown();
        EXPECT_EQ(intervalo->text(), QStringLiteral("5"));

        // Cleared and ticked again with the space bar, as with a click on it: the first
        // reading comes one interval after (the rows of the typing left aside).
        caixa->setFocus();
        QTest::keyClick(caixa, Qt::Key_Space);
        ASSERT_FALSE(caixa->isChecked());
        ASSERT_TRUE(ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM MOV_ED WHERE COD_EQUIP=9")));
        ligada = QDateTime::currentDateTime();
        QTest::keyClick(caixa, Qt::Key_Space);
        ASSERT_TRUE(caixa->isChecked());
        ASSERT_TRUE(QTest::qWaitFor([&] { return linhas() >= 1; }, 20000));
        QTest::keyClick(caixa, Qt::Key_Space);
        ASSERT_FALSE(caixa->isChecked());
        gravadas = linhas();
        // Cleared: more than an interval and two reads later, nothing more is stored.
        QElapsedTimer desde;
        desde.start();
        const qsizetype desligada = m.dev.recebidos.size();
        ASSERT_TRUE(QTest::qWaitFor([&] { return desde.elapsed() > 6000 && Pedidos(m.dev, 4, 57, desligada) >= 2; },
                                    20000));
        EXPECT_EQ(linhas(), gravadas);

        // Ticked again, then communication switched off and on: the meter is set up anew
        // and the box is cleared.
        QTest::keyClick(caixa, Qt::Key_Space);
        ASSERT_TRUE(caixa->isChecked());
        VistaOnLine::ckComm(*f)->setChecked(false);
        VistaOnLine::ckComm(*f)->setChecked(true);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !caixa->isChecked(); }, 10000));
    });
    ASSERT_GE(gravadas, 1);
    QSqlQuery q(modData::vgConexao());
    ASSERT_TRUE(q.exec("SELECT VOLUME_1, VAZAO_1, VOLUME_2, VAZAO_2, DATA, CLIENTE FROM MOV_ED WHERE COD_EQUIP=9 "
                       "ORDER BY DATA"));
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 70000);
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 12);
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 5);
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 3);
    // The first reading's nominal instant: one typed interval after the box was ticked.
    EXPECT_LE(qAbs(q.value(4).toDateTime().secsTo(ligada.addSecs(5))), 1);
    EXPECT_EQ(q.value(5).toString(), QString());
}

// A meter with four capacitor banks (KM7200C): page 1 shows the bank buttons, the fourth
// switched on in yellow and the ones beyond the fourth disabled; a click on a bank asks and
// then switches it over on the meter. The occurrence and maintenance pages clear the meter's
// records with their buttons, only when the question is answered Yes.
// The bank button i of the window and whether it shows its bank switched on (yellow).
QPushButton* BotSD(frmOnLine* f, int i) { return f->findChild<QPushButton*>(QStringLiteral("botSD(%1)").arg(i)); }
bool Amarelo(frmOnLine* f, int i) { return BotSD(f, i)->styleSheet().contains(QLatin1String("FFFF00"), Qt::CaseInsensitive); }

// The bank frame once the window read the device: its title, the buttons 1..usaveis usable
// and only bank `ligado` shown on.
void ConfereBancos(frmOnLine* f, const QString& titulo, int usaveis, int ligado)
{
    ASSERT_NE(BotSD(f, 16), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return BotSD(f, ligado)->isEnabled() && Amarelo(f, ligado); }, 15000))
        << f->Painel(PainelLink::Stat).toStdString();
    auto* quadro = f->findChild<QGroupBox*>(QStringLiteral("frm_Cap"));
    ASSERT_NE(quadro, nullptr);
    EXPECT_TRUE(quadro->isVisible());
    EXPECT_EQ(quadro->title(), titulo);
    for (int i = 1; i <= 16; ++i) {
        EXPECT_EQ(BotSD(f, i)->isEnabled(), i <= usaveis) << i;
        EXPECT_EQ(Amarelo(f, i), i == ligado) << i;
    }
}

TEST_F(OnLinePrincipal, BancosEApagamentosPelosBotoes)
{
    Medidor m;
    m.dev.modelo = QStringLiteral("KM7200C");
    m.sim.numBancos = 4;
    m.sim.bancos[4] = true;
    m.sim.acionamentos = {5, 6, 7, 8};
    m.sim.tempos = {1, 2, 3, 4};
    conectadoPeloMenu(m, [&](frmOnLine* f) {
        const auto botao = [f](const QString& nome) { return f->findChild<QPushButton*>(nome); };
        const auto botSD = [f](int i) { return BotSD(f, i); };
        const auto amarelo = [f](int i) { return Amarelo(f, i); };
        ConfereBancos(f, TextoRes(4145), 4, 4);
        if (HasFatalFailure())
            return;

        // A bank: asked, then bank 2 is switched on with its own coil and shows yellow.
        dialogos->limpa();
        QTest::mouseClick(botSD(2), Qt::LeftButton);
        EXPECT_TRUE(mensagem(20703));
        ASSERT_TRUE(QTest::qWaitFor([&] { return m.sim.bancos[2]; }, 10000));
        EXPECT_TRUE(m.sim.comandos.contains(qMakePair(1012, quint16(0xFF00))));
        EXPECT_TRUE(QTest::qWaitFor([&] { return amarelo(2); }, 10000));
        // Answered No: nothing is sent.
        dialogos->responde(Dialogos::Nao);
        QTest::mouseClick(botSD(3), Qt::LeftButton);
        const qsizetype antesNao = m.dev.recebidos.size();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Quadros(m.dev, antesNao) >= 2; }, 10000));
        EXPECT_FALSE(m.sim.bancos[3]);
        EXPECT_EQ(Pedidos(m.dev, 5, 1013, antesNao), 0);

        // The two records: each page's button, captioned from the text table.
        const struct {
            int pagina;
            const char* botao;
            int pergunta;
            int coil;
        } apagamentos[] = {{4, "botApagaOco", 4800, 100}, {5, "botApagaManu", 4790, 9000}};
        for (const auto& a : apagamentos) {
            VistaOnLine::abas(*f)->setCurrentIndex(a.pagina);
            QPushButton* b = botao(QLatin1String(a.botao));
            ASSERT_NE(b, nullptr) << a.botao;
            ASSERT_TRUE(b->isVisible()) << a.botao;
            EXPECT_EQ(b->text(), TextoRes(4415));
            // No first: the question is asked, the record stays.
            dialogos->limpa();
            dialogos->responde(Dialogos::Nao);
            QTest::mouseClick(b, Qt::LeftButton);
            EXPECT_TRUE(mensagem(a.pergunta)) << a.botao;
            const qsizetype antes = m.dev.recebidos.size();
            ASSERT_TRUE(QTest::qWaitFor([&] { return Quadros(m.dev, antes) >= 2; }, 10000)) << a.botao;
            EXPECT_EQ(Pedidos(m.dev, 5, a.coil, antes), 0) << a.botao;
            // Yes: the meter is told once.
            QTest::mouseClick(b, Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return Pedidos(m.dev, 5, a.coil, antes) >= 1; }, 10000)) << a.botao;
            const qsizetype depois = m.dev.recebidos.size();
            ASSERT_TRUE(QTest::qWaitFor([&] { return Quadros(m.dev, depois) >= 2; }, 10000)) << a.botao;
            EXPECT_EQ(Pedidos(m.dev, 5, a.coil, depois), 0) << a.botao;
        }
        // The grids read the cleared records again: no occurrence ("00") and zero counters.
        QTableView* ocorrencias = VistaOnLine::grade(*f, 4);
        QTableView* manutencao = VistaOnLine::grade(*f, 5);
        ASSERT_TRUE(ocorrencias && manutencao);
        EXPECT_TRUE(m.sim.ocorrencias.isEmpty());
        EXPECT_TRUE(QTest::qWaitFor([&] { return manutencao->model()->rowCount() == 4
                                               && manutencao->model()->index(3, 1).data().toLongLong() == 0; },
                                    10000));
        VistaOnLine::abas(*f)->setCurrentIndex(4);
        EXPECT_TRUE(QTest::qWaitFor([&] { return ocorrencias->model()->index(0, 0).data().toString().left(2)
                                               == QLatin1String("00"); },
                                    10000));
    });
}

// A KM7800C controller has no capacitor banks in its model's row: its outputs are the three
// "RL" relays, usable from the start, each switched by its own coil. It measures the energy
// it supplies: page 1 shows it (no reactive one in its family). Another equipment picked
// with communication off shows nothing of this one, on screen or in a snapshot.
TEST_F(OnLinePrincipal, ReleRLDoControlador)
{
    Medidor m(3);
    m.dev.modelo = QStringLiteral("KM7800C");
    m.sim.km7800c = true;
    m.sim.bancos[3] = true;
    ValoresOnLine v;
    v.fornecidoAtiva = 1234;
    m.sim.define(v);
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    conectadoPeloMenu(m, [&](frmOnLine* f) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !VistaOnLine::rotulo(*f, QStringLiteral("R25")).isEmpty(); }, 15000))
            << f->Painel(PainelLink::Stat).toStdString();
        EXPECT_EQ(VistaOnLine::rotulo(*f, QStringLiteral("R25")), QStringLiteral("1234"));
        EXPECT_EQ(VistaOnLine::rotulo(*f, QStringLiteral("R7")), QStringLiteral("40000.000"));
        auto* fornecido = f->findChild<QGroupBox*>(QStringLiteral("frameReverso"));
        ASSERT_NE(fornecido, nullptr);
        EXPECT_TRUE(fornecido->isVisible());
        EXPECT_EQ(fornecido->title(), TextoRes(20773));
        EXPECT_FALSE(f->findChild<QLabel*>(QStringLiteral("CpME_R24"))->isVisible());
        const auto botSD = [f](int i) { return BotSD(f, i); };
        const auto amarelo = [f](int i) { return Amarelo(f, i); };
        ConfereBancos(f, QStringLiteral("RL"), 3, 3);
        if (HasFatalFailure())
            return;
        // Relay 2 switched on, relay 3 off, each through its coil.
        QTest::mouseClick(botSD(2), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m.sim.bancos[2]; }, 10000));
        EXPECT_TRUE(m.sim.comandos.contains(qMakePair(2, quint16(0xFF00))));
        EXPECT_TRUE(QTest::qWaitFor([&] { return amarelo(2); }, 10000));
        QTest::mouseClick(botSD(3), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m.sim.bancos[3]; }, 10000));
        EXPECT_TRUE(m.sim.comandos.contains(qMakePair(3, quint16(0x0000))));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !amarelo(3); }, 10000));

        VistaOnLine::ckComm(*f)->setChecked(false);
        conecta(f, QStringLiteral("999999"));
        VistaOnLine::ckComm(*f)->setChecked(false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return VistaOnLine::rotulo(*f, QStringLiteral("R25")).isEmpty(); }, 10000));
        for (const char* nome : {"R1", "R7", "R3"})
            EXPECT_TRUE(VistaOnLine::rotulo(*f, QLatin1String(nome)).isEmpty()) << nome;
        const QString arquivo = pasta.path() + QStringLiteral("/outro.lon");
        ASSERT_TRUE(f->salvaLeitura(arquivo));
        const std::optional<Instantaneo> s = CarregaInstantaneo(arquivo);
        ASSERT_TRUE(s.has_value());
        EXPECT_EQ(s->serie, QStringLiteral("999999"));
        for (const auto& [chave, valor] : s->grand)
            EXPECT_TRUE(valor.isEmpty()) << chave.toStdString() << " " << valor.toStdString();
    });
}

// An ending program (a signal, a logout): the main window's Escape closes the window
// between two exchanges, the link is closed and the equipment's settings are kept.
TEST_F(OnLinePrincipal, EncerramentoFechaAJanela)
{
    Medidor m;
    registra(m, Meio::ModbusTcp);
    if (HasFatalFailure())
        return;
    // The ending is one-way for the process: it is played in a run of its own.
    EmExecucaoPropria([&] {
        Principal p;
        p.servicos.configuracoes = [] {};
        p.HabilitaMenus();
        p.AtivaComunica(true);
        bool fechou = false;
        pelaJanela(p, false, [&](frmOnLine* f) {
            conecta(f, m.dev.serie);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !VistaOnLine::rotulo(*f, QStringLiteral("R1")).isEmpty(); }, 15000));
            Dialogos::pedeEncerramento();
            QTest::keyClick(f, Qt::Key_Escape);
            fechou = QTest::qWaitFor([&] { return !f->isVisible(); }, 5000);
            if (!fechou)
                f->QDialog::done(QDialog::Rejected);
        });
        EXPECT_TRUE(fechou);
        EXPECT_TRUE(link().socketsFechados());
        EXPECT_EQ(Valor("SELECT INTERVALO FROM EQUIP WHERE CODIGO=9").toInt(), 1);
    });
}

// The equipment picked last is the one the window opens on the next time: the cycle
// points the link at it, and the window reads the link's selection back through its port.
TEST_F(OnLinePrincipal, ReabreNoUltimoEquipamentoEscolhido)
{
    Medidor m;
    registra(m, Meio::ModbusTcp);
    if (HasFatalFailure())
        return;
    Principal p;
    p.servicos.configuracoes = [] {};
    p.HabilitaMenus();
    p.AtivaComunica(true);
    const auto mostrada = [](frmOnLine* f) { return VistaOnLine::cbEquip(*f)->currentData().toStringList().value(0); };
    QString escolhida;
    // Each equipment with options of its own; the program's are another equipment's.
    const auto opcoes = [&](const QString& serie) {
        return serie == QLatin1String("999999") ? QStringLiteral("0110") + QString(28, u'0')
                                                : QStringLiteral("1001") + QString(28, u'0');
    };
    for (const QString& serie : {m.dev.serie, QStringLiteral("999999")})
        ASSERT_TRUE(ExecutaSQL(modData::vgConexao(), QStringLiteral("UPDATE EQUIP SET VSEL=? WHERE SERIE=?"),
                               {opcoes(serie), serie}));
    modEquipamento::vgVSel = QString(32, u'1');
    modGeral::vgProtocolo = 0;
    pelaJanela(p, false, [&](frmOnLine* f) {
        // The other entry than the one shown at first, picked with the arrow keys.
        escolhida = mostrada(f) == QLatin1String("999999") ? m.dev.serie : QStringLiteral("999999");
        QComboBox* cb = VistaOnLine::cbEquip(*f);
        int alvo = -1;
        for (int i = 0; i < cb->count(); ++i)
            if (cb->itemData(i).toStringList().value(0) == escolhida)
                alvo = i;
        ASSERT_GE(alvo, 0);
        cb->setFocus();
        for (int i = 0; i < cb->count() && cb->currentIndex() != alvo; ++i)
            QTest::keyClick(cb, cb->currentIndex() < alvo ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(mostrada(f), escolhida);
        // Set up on the next tick, communication off: the program's selection follows it.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const EquipamentoEscolhido e = EquipamentoDoPrograma();
            return e.serie.trimmed() == escolhida && e.ref.trimmed() == m.dev.modelo;
        }, 10000));
        EXPECT_FALSE(VistaOnLine::ckComm(*f)->isChecked());
        EXPECT_EQ(m.dev.pedidos, 0);
        // with its stored options and the device protocol
        EXPECT_EQ(modEquipamento::vgVSel, opcoes(escolhida));
        EXPECT_EQ(modGeral::vgProtocolo, 2);
    });
    if (HasFatalFailure())
        return;
    pelaJanela(p, false, [&](frmOnLine* f) {
        EXPECT_EQ(mostrada(f), escolhida);
        // Set up on its first tick: switching communication on talks to that equipment.
        VistaOnLine::ckComm(*f)->setChecked(true);
        if (escolhida == m.dev.serie)
            EXPECT_TRUE(QTest::qWaitFor([&] { return !VistaOnLine::rotulo(*f, QStringLiteral("R1")).isEmpty(); }, 15000));
        else
            EXPECT_TRUE(QTest::qWaitFor([&] { return mensagem(1500); }, 15000));
    });
}

}  // namespace
