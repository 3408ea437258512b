// Serviço › Coleta de Registros and Coleta Automática as a user meets them: the real main
// window, the program's own database, the simulated meter on 127.0.0.1 (ModBus TCP) and
// the run's own wiring. The device clock, the cost of a collection with nothing new, the
// equipment's location, the texts of the language and the program ending meanwhile.
#include "Banco.h"
#include "ModelosEquipamento.h"
#include "BancoTeste.h"
#include "ConsultasTeste.h"
#include "Dialeto.h"
#include "ExecucaoPropria.h"
#include "Globais.h"
#include "JanelaPrincipalTeste.h"
#include "MemoriaSimulada.h"
#include "PortaRecusada.h"
#include "Principal.h"
#include "RegistroLocal.h"
#include "Textos.h"
#include "frmColeta.h"
#include "servico/PeloMenu.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <memory>

void RegistraJanelasColeta(const std::shared_ptr<ContextoLink>& link);

namespace {

// Warnings of the driver and of Qt while a test runs.
struct Avisos {
    static QStringList& lista()
    {
        static QStringList l;
        return l;
    }
    QtMessageHandler antes;
    Avisos()
    {
        lista().clear();
        antes = qInstallMessageHandler([](QtMsgType t, const QMessageLogContext&, const QString& m) {
            if (t != QtDebugMsg && t != QtInfoMsg)
                lista().append(m);
        });
    }
    ~Avisos() { qInstallMessageHandler(antes); }
};

// A folder a case shares with its run of its own (EmExecucaoPropria): the parent makes it
// and writes in it what the child must start from; the child leaves in it what the parent
// goes on with. The child starts with the parent's environment and finds the folder there.
class PastaDoPai {
public:
    PastaDoPai() : pai_(!qEnvironmentVariableIsSet(kNome))
    {
        if (pai_) {
            pasta_ = std::make_unique<QTemporaryDir>();
            qputenv(kNome, QFile::encodeName(pasta_->path()));
        }
    }
    ~PastaDoPai()
    {
        if (pai_)
            qunsetenv(kNome);
    }
    QString arquivo(const QString& nome) const
    {
        return QDir(QFile::decodeName(qgetenv(kNome))).filePath(nome);
    }
    // `valor` in the parent, kept in the folder; in the child, the parent's.
    QDateTime instante(const QString& nome, const QDateTime& valor) const
    {
        QFile f(arquivo(nome));
        EXPECT_TRUE(f.open(pai_ ? QIODevice::WriteOnly : QIODevice::ReadOnly)) << f.fileName().toStdString();
        if (!pai_)
            return QDateTime::fromMSecsSinceEpoch(f.readAll().toLongLong());
        f.write(QByteArray::number(valor.toMSecsSinceEpoch()));
        return valor;
    }

private:
    static constexpr const char* kNome = "QUELMAR_TESTE_PASTA_DO_PAI";
    const bool pai_;
    std::unique_ptr<QTemporaryDir> pasta_;
};

// A KM8530R without the consumption memory (its serial does not end in "D"), on TCP.
struct MedidorJanela {
    DispositivoSimulado dev{0, 1};
    MemoriaSimulada mem{dev};
    MedidorJanela()
    {
        dev.modelo = QStringLiteral("KM8530R");
        dev.versao = QStringLiteral("2.30");
        dev.serie = QStringLiteral("00124A");
        dev.defineRelogio(QDateTime::currentDateTime());
        mem.defineMedidas(1000, 100);
        mem.defineOcorrencias(6400, 30);
        mem.defineHarmonicos(6600, 300, 16);
        mem.defineFatos(220, 100, 1);
    }
    void gravaMedidas(int n, const QDateTime& inicio)
    {
        GeradorMedidas g(11, inicio, 900);
        g.tensaoNominal = 127;
        g.correnteMaxima = 40;
        g.escalaCorrente = 0.2;
        mem.gravaMedidas(g, n);
    }
};

class ColetaJanela : public JanelaPrincipalTeste {
protected:
    void SetUp() override
    {
        JanelaPrincipalTeste::SetUp();
        if (HasFatalFailure())
            return;
        dialogos->defineSemRoteiro(Dialogos::Ok);
        // The catalogue's rings of the model, made small; the model has a clock.
        ASSERT_TRUE(ExecutaSQL(modData::vgConexao(),
                               QStringLiteral("UPDATE DET_EQUIP SET GRAND_EI=1000, GRAND_QR=100, OCORRE_EI=6400, "
                                              "OCORRE_QR=30, CH_EI=6600, CH_QR=300, CH_T_R=16, RELOGIO=1 "
                                              "WHERE REF='KM8530R'")));
        Modelos::Releia(modData::vgConexao());
        link().servicos.texto = [](int n) { return TextoRes(n); };
        RegistraJanelasColeta(link_);
    }
    void TearDown() override
    {
        modGeral::vgLingua = 0;
        tcp.reset();
        if (banco && !modData::vgConexao().isOpen())
            banco->abre();
        JanelaPrincipalTeste::TearDown();
    }

    void registra(MedidorJanela& m, const QString& local = {}, int coletaAuto = 0)
    {
        tcp = std::make_unique<SimuladorTcp>(&m.dev, SimuladorTcp::ModbusTcp);
        ASSERT_TRUE(tcp->escuta());
        defineTcpDireto(link(), false);
        QSqlQuery q(modData::vgConexao());
        q.prepare(QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, IP, PORTA, LOCALIZACAO, "
                                 "COLETA_AUTO, COLETA_INTER) VALUES (9, 'KM8530R', ?, 'T', 1, '127.0.0.1', ?, ?, ?, 15)"));
        q.addBindValue(m.dev.serie);
        q.addBindValue(int(tcp->porta()));
        q.addBindValue(local.isEmpty() ? QVariant(QString()) : QVariant(local));
        q.addBindValue(coletaAuto);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }

    // The main window with its data menus on, without the settings dialog.
    static void habilitaMenus(Principal& p)
    {
        p.servicos.configuracoes = [] {};
        p.HabilitaMenus();
    }

    // Serviço › Coleta de Registros; the scenario runs inside the window's modal loop.
    static void pelaJanela(Principal& p, const std::function<void(frmColeta*)>& roteiro)
    {
        PeloMenu<frmColeta>(p, "mnuColeta", roteiro);
    }

    static void conecta(frmColeta* f)
    {
        ASSERT_EQ(f->cbEquip()->count(), 1);
        f->cbEquip()->setCurrentIndex(0);
        emit f->cbEquip()->activated(0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return f->botColetar()->isEnabled(); }, 15000))
            << f->Painel(PainelLink::Stat).toStdString();
    }

    static void coleta(frmColeta* f)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return f->botColetar()->isVisible() && f->botColetar()->isEnabled(); }, 10000));
        f->botColetar()->click();
        ASSERT_FALSE(f->estado().ultimo().has_value());  // the result of this run, not of the one before
        ASSERT_TRUE(QTest::qWaitFor([&] { return f->estado().ultimo().has_value() && !f->estado().coletando(); }, 60000))
            << f->lbStatus()->text().toStdString();
        // ended as the user sees it: the status line ready, the status panel saying so
        EXPECT_EQ(f->lbStatus()->text().toStdString(), TextoRes(20109).toStdString());
        EXPECT_TRUE(f->Painel(PainelLink::Stat).startsWith(TextoRes(20110)))
            << f->Painel(PainelLink::Stat).toStdString();
    }

    // Writes of the clock registers (function 6 at 22 … 27) in today's communication log.
    QStringList escritasRelogio() const
    {
        QStringList r;
        for (const QString& l : linhasLog())
            if (l.startsWith(QLatin1String("Snd: ")) && l.contains(QLatin1String(" 01 06 00 1")))
                r.append(l);
        return r;
    }

    bool perguntouRelogio() const
    {
        for (const auto& m : dialogos->mostradas())
            if (m.texto.startsWith(TextoRes(20113)))
                return true;
        return false;
    }

    std::unique_ptr<SimuladorTcp> tcp;
};

// The device clock three days off: the run asks before it reads the memory; Sim sets the
// device clock (the log holds the writes), Não leaves it. A clock that is right but
// records dated days ahead: the run says it corrects the clock, and does; with the test
// switch a stop box names the invalid dates first, and the window shows the memory
// pointers. The window shows where the equipment is.
TEST_F(ColetaJanela, RelogioDoEquipamento)
{
    struct Caso {
        const char* nome;
        qint64 desvioDias;       // device clock against the computer's
        qint64 registrosDias;    // instant of the records against the computer's
        Dialogos::Resposta resposta;
        bool pergunta;
        bool acerta;
        bool modoTeste;
    };
    const bool modoTesteAntes = modGeral::vgModoTeste;
    const std::shared_ptr<void> restaura(nullptr, [&](void*) { modGeral::vgModoTeste = modoTesteAntes; });
    for (const Caso& c : {Caso{"atrasado_sim", -3, -1, Dialogos::Sim, true, true, false},
                          Caso{"atrasado_nao", -3, -1, Dialogos::Nao, true, false, false},
                          Caso{"datas_invalidas", 0, 3, Dialogos::Ok, false, true, false},
                          Caso{"datas_invalidas_chave_de_teste", 0, 3, Dialogos::Ok, false, true, true}}) {
        SCOPED_TRACE(c.nome);
        modGeral::vgModoTeste = c.modoTeste;
        MedidorJanela m;
        m.dev.defineRelogio(QDateTime::currentDateTime().addDays(c.desvioDias));
        m.gravaMedidas(20, QDateTime::currentDateTime().addDays(c.registrosDias));
        registra(m, QStringLiteral("Subestação Norte"));
        if (HasFatalFailure())
            return;
        limpaLog();
        dialogos->limpa();
        if (c.pergunta)
            dialogos->responde(c.resposta);
        Principal p;
        habilitaMenus(p);
        pelaJanela(p, [&](frmColeta* f) {
            conecta(f);
            if (HasFatalFailure())
                return;
            EXPECT_EQ(f->lbLocal()->text(), QStringLiteral("Subestação Norte"));
            coleta(f);
            if (HasFatalFailure())
                return;
            // the clock panel shows the device's clock as it now stands
            const QDateTime mostrado =
                QDateTime::fromString(f->Painel(PainelLink::Dhc), QStringLiteral("dd/MM/yyyy hh:mm"));
            ASSERT_TRUE(mostrado.isValid()) << f->Painel(PainelLink::Dhc).toStdString();
            EXPECT_EQ(qAbs(mostrado.secsTo(QDateTime::currentDateTime())) <= 180, c.acerta)
                << f->Painel(PainelLink::Dhc).toStdString();
            // the write address the run found in the measurement area, shown with the switch only
            const QLabel* ponteiro = f->findChild<QLabel*>(QStringLiteral("lbPointer2"));
            ASSERT_NE(ponteiro, nullptr);
            EXPECT_TRUE(ponteiro->isVisible());
            EXPECT_EQ(ponteiro->text().trimmed().isEmpty(), !c.modoTeste) << ponteiro->text().toStdString();
        });
        EXPECT_EQ(perguntouRelogio(), c.pergunta);
        const qint64 desvio = qAbs(m.dev.relogio().secsTo(QDateTime::currentDateTime()));
        if (c.acerta) {
            EXPECT_LE(desvio, 120);
            EXPECT_FALSE(escritasRelogio().isEmpty()) << linhasLog().join('\n').toStdString();
        } else {
            EXPECT_GT(desvio, 86400);
            EXPECT_TRUE(escritasRelogio().isEmpty());
        }
        if (c.registrosDias > 0) {
            // the invalid dates named first (a stop box, with the switch only), then the
            // clock's correction
            QStringList caixas;
            for (const auto& msg : dialogos->mostradas())
                if (msg.texto == TextoRes(20117) || msg.texto == TextoRes(20121)) {
                    caixas.append(msg.texto);
                    if (msg.texto == TextoRes(20121)) {
                        EXPECT_EQ(msg.icone, Dialogos::Critico);
                        EXPECT_EQ(msg.titulo, TextoRes(20118));
                    }
                }
            const QStringList esperadas =
                c.modoTeste ? QStringList{TextoRes(20121), TextoRes(20117)} : QStringList{TextoRes(20117)};
            EXPECT_EQ(caixas, esperadas);
        }
        tcp.reset();
        for (const char* t : {"MEDIDAS", "CH", "REG_POS", "EQUIP"})
            ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM ") + QLatin1String(t));
    }
}

// What the identification found is said as it is: nothing listening is no communication,
// another device is named by what it said it is. Before a choice the window names no
// medium; once chosen, the equipment's.
TEST_F(ColetaJanela, IdentificacaoSemRespostaOuDeOutroEquipamento)
{
    struct Caso {
        const char* nome;
        bool escuta;            // the simulator listens
        const char* serie;      // the series registered
        int texto;              // the message's first text
        const char* nomeia;     // also in the message
    };
    for (const Caso& c : {Caso{"ninguem", false, "00124A", 1490, ""},
                          Caso{"outro", true, "00999A", 1500, "00124A"}}) {
        SCOPED_TRACE(c.nome);
        MedidorJanela m;
        registra(m);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(ExecutaSQL(modData::vgConexao(), QStringLiteral("UPDATE EQUIP SET SERIE=? WHERE CODIGO=9"),
                               {QString::fromLatin1(c.serie)}));
        PortaRecusada recusada;
        if (!c.escuta) {
            ASSERT_NE(recusada.porta(), 0);
            ASSERT_TRUE(ExecutaSQL(modData::vgConexao(), QStringLiteral("UPDATE EQUIP SET PORTA=? WHERE CODIGO=9"),
                                   {int(recusada.porta())}));
        }
        dialogos->limpa();
        // no equipment chosen before in the program: the window opens on none
        modGeral::vgRefSel.clear();
        modGeral::vgSerieSel.clear();
        Principal p;
        habilitaMenus(p);
        pelaJanela(p, [&](frmColeta* f) {
            // the window's first tick has shown its panels
            ASSERT_TRUE(QTest::qWaitFor([&] { return !f->Painel(PainelLink::Prot).isEmpty(); }, 10000));
            EXPECT_EQ(f->Painel(PainelLink::Prot), TextoRes(109));
            ASSERT_EQ(f->cbEquip()->count(), 1);
            f->cbEquip()->setCurrentIndex(0);
            emit f->cbEquip()->activated(0);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogos->mostradas().isEmpty(); }, 60000))
                << f->Painel(PainelLink::Stat).toStdString();
            EXPECT_EQ(f->Painel(PainelLink::Prot), TextoRes(109) + QStringLiteral("TCP/IP"));
            EXPECT_NE(f->Painel(PainelLink::Stat), TextoRes(1510));
            EXPECT_FALSE(f->botColetar()->isEnabled());
        });
        ASSERT_FALSE(dialogos->mostradas().isEmpty());
        const QString texto = dialogos->mostradas().first().texto;
        EXPECT_TRUE(texto.startsWith(TextoRes(c.texto))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QString::fromLatin1(c.nomeia))) << texto.toStdString();
        if (c.escuta) {
            EXPECT_TRUE(texto.contains(QStringLiteral("KM8530R"))) << texto.toStdString();
        }
        tcp.reset();
        ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM EQUIP"));
    }
}

// From a connected meter to one where nothing listens: while the second is tried the
// window shows its place and no clock of the first, and the window keeps its width as its
// texts change, in either language.
TEST_F(ColetaJanela, EquipamentoAusenteMostradoEnquantoSeTenta)
{
    for (int lingua : {0, 30000}) {
        SCOPED_TRACE(lingua);
        modGeral::vgLingua = lingua;
        MedidorJanela m;
        registra(m, QStringLiteral("Subestação Norte"));
        if (HasFatalFailure())
            return;
        // a port nothing listens on
        quint16 fechada = 0;
        {
            QTcpServer s;
            ASSERT_TRUE(s.listen(QHostAddress::LocalHost));
            fechada = s.serverPort();
        }
        ASSERT_TRUE(ExecutaSQL(modData::vgConexao(),
                               QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, IP, PORTA, LOCALIZACAO) "
                                              "VALUES (10, 'KM8530R', '00777A', 'T', 1, '127.0.0.1', ?, 'Casa de Bombas')"),
                               {int(fechada)}));
        dialogos->limpa();
        modGeral::vgRefSel.clear();
        modGeral::vgSerieSel.clear();
        Principal p;
        habilitaMenus(p);
        pelaJanela(p, [&](frmColeta* f) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !f->Painel(PainelLink::Prot).isEmpty(); }, 10000));
            const int largura = f->width();
            QList<int> larguras;
            QTimer mede;
            QObject::connect(&mede, &QTimer::timeout, f, [&] { larguras << f->width(); });
            mede.start(20);
            ASSERT_EQ(f->cbEquip()->count(), 2);
            f->cbEquip()->setCurrentIndex(0);
            emit f->cbEquip()->activated(0);
            ASSERT_TRUE(QTest::qWaitFor([&] { return f->botColetar()->isEnabled(); }, 15000))
                << f->Painel(PainelLink::Stat).toStdString();
            // the first meter's clock read and shown
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return QDateTime::fromString(f->Painel(PainelLink::Dhc), QStringLiteral("dd/MM/yyyy hh:mm"))
                        .isValid();
                },
                10000))
                << f->Painel(PainelLink::Dhc).toStdString();
            EXPECT_EQ(f->lbLocal()->text(), QStringLiteral("Subestação Norte"));

            f->cbEquip()->setCurrentIndex(1);
            emit f->cbEquip()->activated(1);
            QCoreApplication::processEvents();
            int vistas = 0;
            while (dialogos->mostradas().isEmpty()) {
                EXPECT_EQ(f->lbLocal()->text(), QStringLiteral("Casa de Bombas"));
                // no clock of the first: nothing, or the caption of the clock to come
                const QString dhc = f->Painel(PainelLink::Dhc);
                EXPECT_TRUE(dhc.isEmpty() || dhc == TextoRes(1470)) << dhc.toStdString();
                if (HasFailure() || ++vistas > 3000)
                    break;
                QTest::qWait(20);
            }
            ASSERT_FALSE(dialogos->mostradas().isEmpty());
            EXPECT_EQ(dialogos->mostradas().first().texto, TextoRes(1490));
            EXPECT_EQ(f->lbLocal()->text(), QStringLiteral("Casa de Bombas"));
            // a model with a clock: its panel names it from the connection on
            EXPECT_EQ(f->Painel(PainelLink::Dhc), TextoRes(1470));
            mede.stop();
            larguras << f->width();
            for (int w : larguras)
                ASSERT_EQ(w, largura);
        });
        tcp.reset();
        ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM EQUIP"));
    }
}

// A meter with measurements only: the first collection stores them and keeps a position
// in the empty occurrence and harmonic rings too, so a second collection with nothing new
// sends no more than a handful of requests instead of reading the empty rings again.
TEST_F(ColetaJanela, SegundaColetaSemNovidade)
{
    MedidorJanela m;
    m.gravaMedidas(60, QDateTime::currentDateTime().addDays(-1));
    registra(m);
    if (HasFatalFailure())
        return;
    Principal p;
    habilitaMenus(p);
    qsizetype segunda = -1;
    pelaJanela(p, [&](frmColeta* f) {
        conecta(f);
        if (HasFatalFailure())
            return;
        coleta(f);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM MEDIDAS WHERE COD_EQUIP=9")).toInt(), 60);
        m.mem.leituras.clear();
        coleta(f);
        segunda = m.mem.leituras.size();
    });
    EXPECT_GE(segunda, 0);
    EXPECT_LE(segunda, 10);
    EXPECT_NE(Valor(QStringLiteral("SELECT OCORRE_L FROM REG_POS WHERE COD_EQUIP=9")).toInt(), -1);
    EXPECT_NE(Valor(QStringLiteral("SELECT CH_L FROM REG_POS WHERE COD_EQUIP=9")).toInt(), -1);
}

// Coleta Automática in Spanish: the communication panel speaks the language from the
// start.
TEST_F(ColetaJanela, AutomaticaNoIdioma)
{
    struct Caso {
        int lingua;
        const char* esperado;
    };
    for (const Caso& c : {Caso{0, "Status da Comunicação"}, Caso{30000, "Estado de la Comunicación"}}) {
        SCOPED_TRACE(c.lingua);
        modGeral::vgLingua = c.lingua;
        Principal p;
        habilitaMenus(p);
        QAction* menu = p.acao(QStringLiteral("mnuColeAuto"));
        ASSERT_NE(menu, nullptr);
        menu->trigger();
        QPointer<frmColeta> f = p.findChild<frmColeta*>();
        ASSERT_FALSE(f.isNull());
        EXPECT_EQ(f->Painel(PainelLink::Stat), QString::fromUtf8(c.esperado));
        dialogos->responde(Dialogos::Sim);
        f->botFechar()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.isNull() || !f->isVisible(); }, 10000));
    }
}

// The program ending (a signal) while the collection windows are open: the question
// "Deseja fechar?" of the automatic window answers itself with Sim, a run in progress
// stops at its next exchange with its data whole, and the window goes; unloading a window
// after the database was closed recalculates nothing on the closed connection.
TEST_F(ColetaJanela, ProgramaTerminando)
{
    {
        SCOPED_TRACE("automatica");
        EmExecucaoPropria([&] {
            MedidorJanela m;
            m.gravaMedidas(20, QDateTime::currentDateTime().addDays(-1));
            registra(m, {}, 1);
            if (HasFatalFailure())
                return;
            Principal p;
            habilitaMenus(p);
            p.acao(QStringLiteral("mnuColeAuto"))->trigger();
            QPointer<frmColeta> f = p.findChild<frmColeta*>();
            ASSERT_FALSE(f.isNull());
            dialogos->limpa();
            Dialogos::pedeEncerramento();
            f->botFechar()->click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return f.isNull() || !f->isVisible(); }, 10000));
            ASSERT_EQ(dialogos->mostradas().size(), 1);
            EXPECT_EQ(dialogos->mostradas().first().texto, TextoRes(20840));
            EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM MEDIDAS WHERE CLIENTE<>''")).toInt(), 0);
        });
    }
    {
        SCOPED_TRACE("coleta_em_curso");
        // The run the ending stops is one of its own; the next run of the program (this
        // one) then collects from the same meter on the database that run left.
        const PastaDoPai doPai;
        const QString deixado = doPai.arquivo(QStringLiteral("banco.fdb"));
        MedidorJanela m;
        m.gravaMedidas(100, doPai.instante(QStringLiteral("inicio"), QDateTime::currentDateTime().addDays(-2)));
        EmExecucaoPropria([&] {
            registra(m);
            if (HasFatalFailure())
                return;
            {
                Principal p;
                habilitaMenus(p);
                bool fechou = false;
                pelaJanela(p, [&](frmColeta* f) {
                    conecta(f);
                    if (HasFatalFailure())
                        return;
                    m.dev.falhas.atrasoMs = 40;
                    m.mem.leituras.clear();
                    // The ending comes while the run waits on the device, as a signal would.
                    QTimer vigia;
                    vigia.setInterval(10);
                    QObject::connect(&vigia, &QTimer::timeout, [&] {
                        if (m.mem.leituras.size() >= 5 && !Dialogos::encerramentoPedido()) {
                            Dialogos::pedeEncerramento();
                            f->close();
                        }
                    });
                    vigia.start();
                    f->botColetar()->click();
                    fechou = QTest::qWaitFor([&] { return !f->isVisible(); }, 30000);
                    vigia.stop();
                    m.dev.falhas.atrasoMs = 0;
                });
                EXPECT_TRUE(fechou);
                EXPECT_LT(m.mem.leituras.size(), 40);
                EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM MEDIDAS WHERE CLIENTE<>''")).toInt(), 0);
            }
            tcp.reset();
            banco->fecha();
            ASSERT_TRUE(QFile::copy(banco->caminho(), deixado));
        });
        ASSERT_TRUE(QFileInfo::exists(deixado)) << "the ended run left no database";
        banco->fecha();
        ASSERT_TRUE(QFile::remove(banco->caminho()));
        ASSERT_TRUE(QFile::copy(deixado, banco->caminho()));
        ASSERT_TRUE(banco->abre());
        tcp = std::make_unique<SimuladorTcp>(&m.dev, SimuladorTcp::ModbusTcp);
        ASSERT_TRUE(tcp->escuta());
        defineTcpDireto(link(), false);
        QSqlQuery porta(modData::vgConexao());
        porta.prepare(QStringLiteral("UPDATE EQUIP SET PORTA=? WHERE CODIGO=9"));
        porta.addBindValue(int(tcp->porta()));
        ASSERT_TRUE(porta.exec()) << porta.lastError().text().toStdString();
        ASSERT_EQ(porta.numRowsAffected(), 1);
        // What was stored and the position agree: the next collection completes the set.
        Principal p;
        habilitaMenus(p);
        pelaJanela(p, [&](frmColeta* f) {
            conecta(f);
            if (HasFatalFailure())
                return;
            coleta(f);
        });
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(DISTINCT DATA) FROM MEDIDAS WHERE COD_EQUIP=9 AND CODIGO='01'")).toInt(),
                  100);
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM MEDIDAS WHERE COD_EQUIP=9 AND CODIGO='01'")).toInt(), 100);
    }
    {
        SCOPED_TRACE("banco_fechado");
        Avisos avisos;
        auto* f = new frmColeta(link_, nullptr, true);
        f->show();
        banco->fecha();
        delete f;
        EXPECT_TRUE(avisos.lista().filter(QStringLiteral("database not open")).isEmpty())
            << avisos.lista().join('\n').toStdString();
        ASSERT_TRUE(banco->abre());
    }
}

// Cancelar at each stage of a collection, while the device is still answering the stage's
// request (a slow device): the device gets no request after it, no question comes, and
// its clock is left alone. The device clock is right, so only a read cut short by the
// stop could look like a wrong clock.
TEST_F(ColetaJanela, CancelarEmCadaEtapa)
{
    struct Caso {
        const char* nome;
        int funcao, de, ate;  // the stage's request: function and its first register
        int vez;              // which request of the stage
    };
    const Caso casos[] = {
        {"relogio_antes_da_coleta", 3, 22, 22, 1},  // the tick reads the clock before the run
        {"relogio_da_coleta", 3, 22, 22, 2},        // the run checks it
        {"medidas", 4, 1000, 1100, 1},
        {"ocorrencias", 4, 6400, 6430, 1},
        {"harmonicos", 4, 6600, 6900, 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        MedidorJanela m;
        m.gravaMedidas(30, QDateTime::currentDateTime().addDays(-1));
        registra(m);
        if (HasFatalFailure())
            return;
        dialogos->limpa();
        dialogos->defineSemRoteiro(Dialogos::Sim);
        Principal p;
        habilitaMenus(p);
        int pedidosNaParada = -1;
        qsizetype caixasNaParada = -1;
        pelaJanela(p, [&](frmColeta* f) {
            conecta(f);
            if (HasFatalFailure())
                return;
            const auto memoria = m.dev.extensao;
            int vistos = 0;
            m.dev.extensao = [&](const QByteArray& pdu) -> std::optional<QByteArray> {
                const int inicio = pdu.size() >= 4 ? (quint8(pdu[2]) << 8) | quint8(pdu[3]) : -1;
                if (pedidosNaParada < 0 && quint8(pdu[1]) == c.funcao && inicio >= c.de && inicio <= c.ate
                    && ++vistos == c.vez) {
                    f->botCancelar()->click();
                    pedidosNaParada = m.dev.pedidos;
                    caixasNaParada = dialogos->mostradas().size();
                }
                return memoria(pdu);
            };
            f->botColetar()->click();
            EXPECT_TRUE(QTest::qWaitFor([&] { return pedidosNaParada >= 0 && !f->estado().coletando(); }, 60000));
            // The ticks after it ask nothing either.
            QTest::qWait(2 * Coleta::EstadoColeta::kIntervaloMs + 300);
            m.dev.extensao = memoria;
        });
        ASSERT_GE(pedidosNaParada, 0) << "the stage was not reached";
        EXPECT_EQ(m.dev.pedidos, pedidosNaParada);
        QStringList depois;
        for (qsizetype i = caixasNaParada; i < dialogos->mostradas().size(); ++i)
            depois.append(dialogos->mostradas().at(i).texto);
        EXPECT_TRUE(depois.isEmpty()) << depois.join('\n').toStdString();
        EXPECT_TRUE(m.dev.escritas.isEmpty());
        tcp.reset();
        for (const char* t : {"MEDIDAS", "CH", "REG_POS", "EQUIP"})
            ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM ") + QLatin1String(t));
    }
}

// The pauses of a remote collection as the active server sees them: a state request left
// unanswered is asked again 500 ms later, the counts are asked 1000 ms after the "ready"
// state, and a block left unanswered is asked again 250 ms later.
TEST_F(ColetaJanela, PausasDaDescargaNoServidor)
{
    MedidorJanela m;
    ServidorAtivoFalso servidor;
    ASSERT_TRUE(servidor.escuta());
    servidor.dispositivo = &m.dev;
    defineServAtivo(link(), QStringLiteral("127.0.0.1"), servidor.porta());
    GeradorMedidas g(5, QDateTime::currentDateTime().addDays(-1), 900);
    g.tensaoNominal = 127;
    g.correnteMaxima = 40;
    for (int i = 0; i < 10; ++i)
        servidor.remota.medidas.append(RegistroSimulado::Medida(g.proxima()));
    servidor.remota.estado = ColetaRemotaFalsa::Pronta;
    // The first state request and the first four block requests get an answer that says
    // nothing (the same as none, without the wait for it).
    int estados = 0, blocos = 0;
    servidor.resposta = [&](const QString& letra, const QByteArray&) -> QByteArray {
        const bool nada = (letra == QLatin1String("S") && estados++ < 1) || (letra == QLatin1String("X") && blocos++ < 4);
        return nada ? "@KN" + servidor.idRede.toLatin1() : QByteArray();
    };
    ASSERT_TRUE(ExecutaSQL(modData::vgConexao(), QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER) "
                                                                "VALUES (7, 'KM8530R', '00124A', 'A', 1)")));
    dialogos->responde(Dialogos::Sim);  // the download
    Principal p;
    habilitaMenus(p);
    pelaJanela(p, [&](frmColeta* f) {
        conecta(f);
        EXPECT_TRUE(QTest::qWaitFor([&] { return servidor.remota.confirmados[0] == 10; }, 30000));
    });
    link().fechaSockets();
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM MEDIDAS WHERE COD_EQUIP=7")).toInt(), 10);

    // When the requests came, by kind: "S", "W", and "X" of the measurement selector.
    QMap<QString, QList<qint64>> chegadas;
    ASSERT_EQ(servidor.comandos.size(), servidor.chegadasMs.size());
    for (qsizetype i = 0; i < servidor.comandos.size(); ++i) {
        const QByteArray& cmd = servidor.comandos.at(i);
        const QString letra = QString::fromLatin1(cmd.mid(1, 1));
        if (letra == QLatin1String("X") && cmd.mid(20, 1) != "0")
            continue;
        chegadas[letra].append(servidor.chegadasMs.at(i));
    }
    constexpr qint64 kFolgaMs = 10;  // the clock's reading in whole milliseconds, on both ends
    ASSERT_GE(chegadas.value(QStringLiteral("S")).size(), 2);
    ASSERT_GE(chegadas.value(QStringLiteral("W")).size(), 1);
    ASSERT_EQ(chegadas.value(QStringLiteral("X")).size(), 5);
    const QList<qint64>& s = chegadas[QStringLiteral("S")];
    EXPECT_GE(s.at(1) - s.at(0), 500 - kFolgaMs);
    EXPECT_GE(chegadas[QStringLiteral("W")].first() - s.at(1), 1000 - kFolgaMs);
    const QList<qint64>& x = chegadas[QStringLiteral("X")];
    for (int i = 1; i < 5; ++i)
        EXPECT_GE(x.at(i) - x.at(i - 1), 250 - kFolgaMs) << "gap " << i;
}

}  // namespace
