// The collection as the user runs it: the main window's Serviço › Coleta de Registros on
// an embedded database, the simulated meter on 127.0.0.1 (ModBus TCP) and on a pty pair.
#include "BancoTeste.h"
#include "ModelosEquipamento.h"
#include "PortasSeriais.h"
#include "ConsultasTeste.h"
#include "DialogoTexto.h"
#include "DialogosRoteiro.h"
#include "Registros.h"
#include "Banco.h"
#include "Dialeto.h"
#include "Globais.h"
#include "JanelaPrincipalTeste.h"
#include "MedidorConsumo.h"
#include "Comandos.h"
#include "Principal.h"
#include "RegistroLocal.h"
#include "Textos.h"
#include "frmColeta.h"
#include "servico/PeloMenu.h"
#include "frmEspCol.h"
#include "ColetaTerminada.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTableWidget>
#include <QTimer>

void RegistraJanelasColeta(const std::shared_ptr<ContextoLink>& link);

void RegistraJanelasCadastro();

namespace {

enum class Meio { ModbusTcp, Pty };

void PrintTo(Meio m, std::ostream* os) { *os << (m == Meio::Pty ? "pty" : "tcp"); }

struct PortaPty : CatalogoPortas {
    QString caminho;
    // COM1, a USB adapter: the port a search tries.
    QList<PortaSistema> portas() const override { return {{QStringLiteral("ttyUSB0"), caminho, {}, {}}}; }
};

// The data menus the window takes away while it is open.
QStringList Habilitados(Principal& p)
{
    QStringList r;
    for (const QString& n : MenusDeDados())
        if (QAction* a = p.acao(n); a && a->isEnabled())
            r.append(n);
    return r;
}

// A KM8530R "2.30" with the consumption memory, its rings made small in the catalogue
// (measurements from 1000, occurrences from 6400, harmonic waveforms from 6600).
struct Medidor : MedidorConsumo {
    Medidor() : MedidorConsumo(QDateTime(QDate::currentDate().addDays(-4), QTime(0, 0)), 1000, 6400, 6600)
    {
        dev.versao = QStringLiteral("2.30");
        dev.serie = QStringLiteral("00123D");
        dev.defineRelogio(QDateTime::currentDateTime());
    }
    // n periodic measurements, n / 4 occurrences, n / 8 harmonic instants, n / 2 consumption
    // records.
    void grava(int n)
    {
        MedidorConsumo::grava(n);
        gravaConsumo(n / 2);
    }
};

class ColetaPrincipal : public JanelaPrincipalTeste, public ::testing::WithParamInterface<Meio> {
protected:
    void SetUp() override
    {
        JanelaPrincipalTeste::SetUp();
        if (HasFatalFailure())
            return;
        dialogos->defineSemRoteiro(Dialogos::Ok);
        ASSERT_TRUE(ExecutaSQL(modData::vgConexao(),
                               QStringLiteral("UPDATE DET_EQUIP SET GRAND_EI=1000, GRAND_QR=100, OCORRE_EI=6400, "
                                              "OCORRE_QR=30, CH_EI=6600, CH_QR=20, CH_T_R=16 WHERE REF='KM8530R'")));
        Modelos::Releia(modData::vgConexao());
    }
    void TearDown() override
    {
        principal.reset();
        simSerial.reset();
        par.reset();
        simTcp.reset();
        JanelaPrincipalTeste::TearDown();
    }

    // The meter behind the medium and registered as equipment 9; another one of the
    // automatic plan that the manual list leaves out.
    void registra(Medidor& m)
    {
        ContextoLink& l = link();
        l.servicos.texto = [](int n) { return TextoRes(n); };
        QSqlQuery q(modData::vgConexao());
        if (GetParam() == Meio::Pty) {
            auto portas = std::make_shared<PortaPty>();
            l.servicos.portas = portas;
            par = std::make_unique<ParPty>();
            ASSERT_TRUE(par->pronto());
            portas->caminho = par->lado(0);
            simSerial = std::make_unique<SimuladorSerial>(&m.dev);
            ASSERT_TRUE(simSerial->abre(par->lado(1)));
            definePortaSerial(l, 1);
            q.prepare(QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER) VALUES (9, 'KM8530R', ?, 'S', 1)"));
            q.addBindValue(m.dev.serie);
        } else {
            simTcp = std::make_unique<SimuladorTcp>(&m.dev, SimuladorTcp::ModbusTcp);
            ASSERT_TRUE(simTcp->escuta());
            defineTcpDireto(l, false);
            q.prepare(QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, IP, PORTA) "
                                     "VALUES (9, 'KM8530R', ?, 'T', 1, '127.0.0.1', ?)"));
            q.addBindValue(m.dev.serie);
            q.addBindValue(int(simTcp->porta()));
        }
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        ASSERT_TRUE(ExecutaSQL(modData::vgConexao(),
                               QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, COLETA_AUTO) "
                                              "VALUES (10, 'KM8530R', '00999D', 'S', 1, 1)")));
        RegistraJanelasColeta(link_);
    }

    // The main window with its data menus on (no settings dialog): the data menus enabled.
    static QStringList habilitaMenus(Principal& p)
    {
        p.servicos.configuracoes = [] {};
        p.HabilitaMenus();
        return Habilitados(p);
    }

    // The meter with 60 records behind the medium, and the main window (principal) with its
    // data menus on: the menus enabled before the collection window opens (none when the
    // meter could not be registered).
    QStringList abrePrincipal(Medidor& m)
    {
        m.grava(60);
        registra(m);
        if (HasFatalFailure())
            return {};
        principal = std::make_unique<Principal>();
        return habilitaMenus(*principal);
    }

    // Serviço › Coleta de Registros; the scenario runs inside the window's modal loop.
    static void pelaJanela(Principal& p, const std::function<void(frmColeta*)>& roteiro)
    {
        PeloMenu<frmColeta>(p, "mnuColeta", roteiro);
    }

    // Chooses the meter and waits for its identification and clock.
    static void conecta(frmColeta* f, const QString& serie)
    {
        ASSERT_EQ(f->cbEquip()->count(), 1);
        EXPECT_EQ(f->cbEquip()->itemText(0), Coleta::TextoItemEquip(serie, QStringLiteral("KM8530R")));
        f->cbEquip()->setCurrentIndex(0);
        emit f->cbEquip()->activated(0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return f->botColetar()->isEnabled(); }, 15000)) << f->Painel(PainelLink::Stat).toStdString();
        EXPECT_EQ(f->Painel(PainelLink::Stat), TextoRes(1510));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f->Painel(PainelLink::Dhc).isEmpty(); }, 5000));
        const QDateTime mostrado = QDateTime::fromString(f->Painel(PainelLink::Dhc), QStringLiteral("dd/MM/yyyy hh:mm"));
        EXPECT_TRUE(mostrado.isValid()) << f->Painel(PainelLink::Dhc).toStdString();
        EXPECT_LE(qAbs(mostrado.secsTo(QDateTime::currentDateTime())), 120);
    }

    std::unique_ptr<ParPty> par;
    std::unique_ptr<SimuladorSerial> simSerial;
    std::unique_ptr<SimuladorTcp> simTcp;
    std::unique_ptr<Principal> principal;
};

// A whole collection from the menu: the rows equal the device's records, the positions
// move, flows are computed; closing recalculates the periods, closes the link and gives
// the menus back.
TEST_P(ColetaPrincipal, ColetaCompleta)
{
    Medidor m;
    const QStringList habilitados = abrePrincipal(m);
    ASSERT_FALSE(habilitados.isEmpty());
    Principal& p = *principal;
    pelaJanela(p, [&](frmColeta* f) {
        for (const QString& n : habilitados)
            EXPECT_FALSE(p.acao(n)->isEnabled()) << n.toStdString();
        conecta(f, m.dev.serie);
        if (HasFatalFailure())
            return;
        f->botColetar()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ColetaTerminada(f); }, 60000))
            << f->lbStatus()->text().toStdString();
        f->botFechar()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f->isVisible(); }, 5000));
    });
    EXPECT_EQ(Datas("SELECT DATA FROM MEDIDAS WHERE CODIGO='01' AND COD_EQUIP=9"),
              m.instantes(AreaMemoria::Medidas, 1000, 100));
    EXPECT_EQ(Datas("SELECT DATA FROM MEDIDAS WHERE CODIGO<>'01' AND COD_EQUIP=9"),
              m.instantes(AreaMemoria::Ocorrencias, 6400, 30));
    EXPECT_EQ(Datas("SELECT DATA FROM CH WHERE COD_EQUIP=9"), m.instantes(AreaMemoria::Harmonicos, 6600, 20));
    const auto consumo = m.instantes(AreaMemoria::Consumo, kConsumoInicio, kConsumoRegistros - 1);
    EXPECT_EQ(consumo.size(), 30);
    EXPECT_EQ(Datas("SELECT DATA FROM MOV_ED WHERE COD_EQUIP=9"), consumo);
    EXPECT_EQ(Datas("SELECT DATA FROM MED_CONSUMO WHERE COD_EQUIP=9"), consumo);
    for (const char* t : {"MEDIDAS", "CH", "MED_CONSUMO", "MOV_ED"})
        EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CLIENTE<>''").arg(QLatin1String(t))), 0) << t;
    EXPECT_EQ(Conta(QStringLiteral("SELECT GRAND_L FROM REG_POS WHERE COD_EQUIP=9")), m.mem.enderecoEscrita(AreaMemoria::Medidas));
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM MOV_ED WHERE COD_EQUIP=9 AND VAZAO_1 IS NULL")), 0);
    EXPECT_GT(Conta(QStringLiteral("SELECT COUNT(*) FROM MOV_ED WHERE COD_EQUIP=9 AND VAZAO_1 > 0")), 0);
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM REG_POS WHERE COD_EQUIP=9 AND RECALC=1")), 0);
    EXPECT_EQ(Habilitados(p), habilitados);
    EXPECT_TRUE(link().socketsFechados());
    EXPECT_FALSE(link().Serial().aberto());
}

// Cancelar and Fechar in the middle of a slow run stop it within one exchange; a second
// run from the menu then completes the set, every record once.
TEST_P(ColetaPrincipal, ParadaNoMeio)
{
    for (const bool fechar : {false, true}) {
        SCOPED_TRACE(fechar ? "Fechar" : "Cancelar");
        Medidor m;
        const QStringList habilitados = abrePrincipal(m);
        ASSERT_FALSE(habilitados.isEmpty());
        Principal& p = *principal;
        pelaJanela(p, [&](frmColeta* f) {
            conecta(f, m.dev.serie);
            if (HasFatalFailure())
                return;
            // The click comes while the run waits on the device, as a user's would.
            m.mem.leituras.clear();
            m.dev.falhas.atrasoMs = 60;
            qsizetype antes = -1;
            QElapsedTimer t;
            QTimer vigia;
            vigia.setInterval(10);
            QObject::connect(&vigia, &QTimer::timeout, [&] {
                if (antes < 0 && m.mem.leituras.size() >= 4) {
                    antes = m.mem.leituras.size();
                    t.start();
                    (fechar ? f->botFechar() : f->botCancelar())->click();
                }
            });
            vigia.start();
            f->botColetar()->click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return antes >= 0 && !f->estado().coletando(); }, 30000));
            vigia.stop();
            EXPECT_LE(m.mem.leituras.size(), antes + 1);
            EXPECT_LT(t.elapsed(), 3000);
            EXPECT_LT(m.mem.leituras.size(), 40);  // far from the whole memory
            m.dev.falhas.atrasoMs = 0;
            if (fechar) {
                ASSERT_TRUE(QTest::qWaitFor([&] { return !f->isVisible(); }, 5000));
                return;
            }
            EXPECT_EQ(f->Painel(PainelLink::Stat).toStdString(), TextoRes(20133).toStdString());
            ASSERT_TRUE(QTest::qWaitFor([&] { return f->botColetar()->isVisible() && f->botColetar()->isEnabled(); }, 5000));
            f->botColetar()->click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return ColetaTerminada(f); }, 60000))
                << f->lbStatus()->text().toStdString();
        });
        EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM MEDIDAS WHERE CLIENTE<>''")), 0);
        EXPECT_EQ(Habilitados(p), habilitados);
        EXPECT_TRUE(link().socketsFechados());
        EXPECT_FALSE(link().Serial().aberto());
        if (!fechar) {
            EXPECT_EQ(Datas("SELECT DATA FROM MEDIDAS WHERE CODIGO='01' AND COD_EQUIP=9"),
                      m.instantes(AreaMemoria::Medidas, 1000, 100));
        }
        // a fresh database for the next case
        TearDown();
        SetUp();
    }
}

// A portable meter from the menu: its two recordings are offered as batches in
// "Especificação das Coletas", the first given a client created on the way and a place, the
// second discarded; the rows take the client, one COLETAS row is made, and Yes erases the
// memory.
TEST_P(ColetaPrincipal, PortatilEmLotes)
{
    if (GetParam() != Meio::ModbusTcp)
        GTEST_SKIP() << "one medium is enough for the batches";
    ASSERT_TRUE(ExecutaSQL(modData::vgConexao(),
                           QStringLiteral("UPDATE DET_EQUIP SET PORTATIL=1, EVESTART='26', EVEEND='27' "
                                          "WHERE REF='KM8530R'")));
    Modelos::Releia(modData::vgConexao());
    Medidor m;
    m.mem.definePortatil(1, false);
    QDateTime t = m.inicio;
    const auto registro = [&](int codigo) {
        ValoresMedida v = m.gerador.proxima();
        v.codigo = codigo;
        v.instante = t;
        t = t.addSecs(900);
        m.mem.grava(AreaMemoria::Medidas, RegistroSimulado::Medida(v));
    };
    for (const int codigo : {26, 1, 1, 27, 26, 1, 27})
        registro(codigo);
    registra(m);
    if (HasFatalFailure())
        return;

    // The registries' selection dialog: a new client for the first batch, none for the
    // second; the program's input boxes: the client's name, then the place.
    RegistraJanelasCadastro();
    const RespondeDialogos respostas({QStringLiteral("Construtora Alfa"), QStringLiteral("Obra 1")},
                                     QStringLiteral("frmSelReg2"),
                                     {QStringLiteral("botNovoReg"), QStringLiteral("botNenhum")});
    int linhasOferecidas = -1;
    QTimer vigia;
    vigia.setInterval(20);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* e = qobject_cast<frmEspCol*>(w);
            if (!e || !e->isVisible() || linhasOferecidas >= 0)
                continue;
            linhasOferecidas = e->grid()->rowCount();
            e->grid_ButtonClick(0);
            e->grid_ButtonClick(1);
            e->botOk()->click();
        }
    });
    vigia.start();

    Principal p;
    habilitaMenus(p);
    pelaJanela(p, [&](frmColeta* f) {
        conecta(f, m.dev.serie);
        if (HasFatalFailure())
            return;
        // the selection dialog's one-time hint, then Yes: erase the memory
        dialogos->responde({Dialogos::Ok, Dialogos::Sim});
        f->botColetar()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ColetaTerminada(f); }, 60000))
            << f->lbStatus()->text().toStdString();
        f->botFechar()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f->isVisible(); }, 5000));
    });
    vigia.stop();

    EXPECT_EQ(linhasOferecidas, 2);
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE CODIGO='001' AND NOME='Construtora Alfa'")), 1);
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM MEDIDAS WHERE COD_EQUIP=9 AND CLIENTE='001'")), 4);
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM MEDIDAS WHERE COD_EQUIP=9 AND CLIENTE<>'001'")), 0);
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM COLETAS WHERE COD_EQUIP=9 AND CLIENTE='001' AND LOCAL='Obra 1'")), 1);
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM COLETAS")), 1);
    bool perguntou = false;
    for (const auto& msg : dialogos->mostradas())
        perguntou = perguntou || msg.texto == TextoRes(20806);
    EXPECT_TRUE(perguntou);
    EXPECT_EQ(m.mem.enderecoEscrita(AreaMemoria::Medidas), -1);  // erased
    EXPECT_EQ(Conta(QStringLiteral("SELECT GRAND_L FROM REG_POS WHERE COD_EQUIP=9")), -1);
}

// Another equipment chosen after a connected one, and that one does not connect (the
// meter behind the medium answers with its own serial): the window shows where the
// chosen equipment is and no clock, not the place and clock of the one before. On a
// serial line the box names the model and serial that answered, in the program's language.
TEST_P(ColetaPrincipal, EscolhaQueNaoConectaMostraSoAEscolhida)
{
    struct Caso {
        int lingua;
        const char* caixa;
    };
    for (const Caso& c : {Caso{0, "Equipamento conectado não corresponde ao selecionado:\n\nREF: KM8530R\nSÉRIE: 00123D"},
                          Caso{30000, "El equipo conectado no corresponde al seleccionado:\n\nREF: KM8530R\nSERIE: 00123D"}}) {
        SCOPED_TRACE(c.lingua);
        modGeral::vgLingua = c.lingua;
        const std::shared_ptr<void> volta(nullptr, [](void*) { modGeral::vgLingua = 0; });
        Medidor m;
        const QStringList habilitados = abrePrincipal(m);
        ASSERT_FALSE(habilitados.isEmpty());
        QSqlQuery q(modData::vgConexao());
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE EQUIP SET LOCALIZACAO='Subestação Norte' WHERE CODIGO=9")));
        // The same medium and address, another serial: the meter there is not this one.
        q.prepare(QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, IP, PORTA, LOCALIZACAO) "
                                 "SELECT 11, REF, '00777D', MEIO, ENDER, IP, PORTA, 'Galpão 2' FROM EQUIP WHERE CODIGO=9"));
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        mensagens.clear();
        pelaJanela(*principal, [&](frmColeta* f) {
            const auto escolhe = [&](const QString& serie) {
                for (int i = 0; i < f->cbEquip()->count(); ++i)
                    if (f->cbEquip()->itemData(i).toStringList().value(1) == serie) {
                        f->cbEquip()->setCurrentIndex(i);
                        emit f->cbEquip()->activated(i);
                        return true;
                    }
                return false;
            };
            ASSERT_TRUE(escolhe(m.dev.serie));
            ASSERT_TRUE(QTest::qWaitFor([&] { return f->botColetar()->isEnabled(); }, 15000))
                << f->Painel(PainelLink::Stat).toStdString();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !f->Painel(PainelLink::Dhc).isEmpty(); }, 5000));
            EXPECT_EQ(f->lbLocal()->text(), QStringLiteral("Subestação Norte"));

            ASSERT_TRUE(escolhe(QStringLiteral("00777D")));
            ASSERT_TRUE(QTest::qWaitFor([&] { return f->lbLocal()->text() == QStringLiteral("Galpão 2"); }, 15000))
                << f->lbLocal()->text().toStdString();
            // Some ticks later: still the chosen one, no clock (at most the caption of the
            // clock its model has), nothing to collect.
            QTest::qWait(2500);
            EXPECT_EQ(f->lbLocal()->text(), QStringLiteral("Galpão 2"));
            const QString dhc = f->Painel(PainelLink::Dhc);
            EXPECT_TRUE(dhc.isEmpty() || dhc == TextoRes(1470)) << dhc.toStdString();
            EXPECT_FALSE(f->botColetar()->isEnabled());
            EXPECT_FALSE(f->estado().conectado());
        });
        if (GetParam() == Meio::Pty) {
            ASSERT_FALSE(mensagens.isEmpty());
            EXPECT_EQ(mensagens.first().texto, QString::fromUtf8(c.caixa));
        }
        TearDown();
        SetUp();
    }
}

// A serial collection as the user watches it: while the rows are read the window's bar
// moves and its status line says what is being stored, in the program's language; it is
// not left at 0 % and "Ocioso." until the run ends. Done, the bar is full.
TEST_P(ColetaPrincipal, AndamentoDaColetaNaJanela)
{
    if (GetParam() != Meio::Pty)
        GTEST_SKIP() << "the serial line is the slow one";
    struct Caso {
        int lingua;
        const char* gravando;
    };
    for (const Caso& c : {Caso{0, "Gravando..."}, Caso{30000, "Grabando..."}}) {
        SCOPED_TRACE(c.lingua);
        modGeral::vgLingua = c.lingua;
        const std::shared_ptr<void> volta(nullptr, [](void*) { modGeral::vgLingua = 0; });
        Medidor m;
        const QStringList habilitados = abrePrincipal(m);
        ASSERT_FALSE(habilitados.isEmpty());
        struct Visto {
            int barra;
            QString status;
        };
        QList<Visto> vistos;
        int barraNoFim = -1;
        pelaJanela(*principal, [&](frmColeta* f) {
            conecta(f, m.dev.serie);
            if (HasFatalFailure())
                return;
            const QProgressBar* barra = f->findChild<QProgressBar*>(QStringLiteral("pb1"));
            ASSERT_NE(barra, nullptr);
            EXPECT_EQ(barra->value(), 0);
            // Every exchange a little slow, as on a real line: the run takes a while.
            m.dev.falhas.atrasoMs = 15;
            QTimer vigia;
            vigia.setInterval(5);
            QObject::connect(&vigia, &QTimer::timeout, [&] {
                if (f->estado().coletando() && !m.mem.leituras.isEmpty())
                    vistos.append({barra->value(), f->lbStatus()->text()});
            });
            m.mem.leituras.clear();
            vigia.start();
            f->botColetar()->click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return ColetaTerminada(f); }, 60000))
                << f->lbStatus()->text().toStdString();
            vigia.stop();
            m.dev.falhas.atrasoMs = 0;
            barraNoFim = barra->value();
        });
        ASSERT_FALSE(vistos.isEmpty());
        bool meio = false, gravando = false;
        for (const Visto& v : vistos) {
            meio = meio || (v.barra > 0 && v.barra < 100);
            gravando = gravando || v.status.startsWith(QString::fromUtf8(c.gravando));
        }
        EXPECT_TRUE(meio) << "the bar did not move while the rows were read";
        EXPECT_TRUE(gravando) << vistos.last().status.toStdString();
        EXPECT_NE(vistos.last().status.toStdString(), TextoRes(20129).toStdString());
        EXPECT_EQ(barraNoFim, 100);
        TearDown();
        SetUp();
    }
}

// Scripted boxes; at the box numbered consertaNa (from 1) the equipment register is made
// readable again before the answer.
class DialogosQueConsertamALista : public DialogosRoteiro {
public:
    DialogosQueConsertamALista() : DialogosRoteiro(true) {}
    Resposta mostra(const Mensagem& m) override
    {
        if (mostradas().size() + 1 == consertaNa) {
            EXPECT_TRUE(ExecutaSQL(modData::vgConexao(), QStringLiteral("ALTER TABLE EQUIP ALTER COLUMN SERIE_FORA TO SERIE")));
        }
        return DialogosRoteiro::mostra(m);
    }
    qsizetype consertaNa = 0;
};

// The equipment list of the window's opening. A register that cannot be read is reported
// (after the plan's own report in automatic mode) and never taken for one with nothing in
// it: Retry reads it again; given up, the window stays open with an empty list. Only a
// register without any equipment says so and closes the window, in either mode; the plan's
// equipment alone leaves the manual list empty and the window open.
TEST_P(ColetaPrincipal, ListaIlegivelRelatada)
{
    if (GetParam() != Meio::ModbusTcp)
        GTEST_SKIP() << "no device is reached";
    link().servicos.texto = [](int n) { return TextoRes(n); };
    RegistraJanelasColeta(link_);
    const char* lista = "frmColeta, Form_Activate";
    const char* plano = "frmColeta, CarregaPrograma";
    using D = Dialogos;
    const struct Caso {
        const char* nome;
        bool automatica;
        std::vector<int> codigos;  // 9 collected by hand, 10 in the automatic plan
        bool ilegivel;
        std::vector<D::Resposta> respostas;
        qsizetype consertaNa;
        std::vector<const char*> relatos;  // where each report came from, in order
        int itens;
        bool fecha;  // "no equipment to collect", and the window unloads
    } casos[] = {
        {"manual abortar", false, {9, 10}, true, {D::Abortar}, 0, {lista}, 0, false},
        {"manual repetir ainda ilegivel e ignorar", false, {9, 10}, true, {D::Repetir, D::Ignorar}, 0, {lista, lista}, 0, false},
        {"manual repetir depois de consertada", false, {9, 10}, true, {D::Repetir}, 1, {lista}, 1, false},
        {"automatica abortar", true, {9, 10}, true, {D::Ignorar, D::Abortar}, 0, {plano, lista}, 0, false},
        {"automatica repetir depois de consertada", true, {9, 10}, true, {D::Ignorar, D::Repetir}, 2, {plano, lista}, 2, false},
        {"manual so o plano", false, {10}, false, {}, 0, {}, 0, false},
        {"manual nenhum equipamento", false, {}, false, {}, 0, {}, 0, true},
        {"automatica nenhum equipamento", true, {}, false, {}, 0, {}, 0, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM EQUIP")));
        for (const int codigo : c.codigos) {
            ASSERT_TRUE(ExecutaSQL(modData::vgConexao(),
                                   QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, IP, PORTA, COLETA_AUTO) "
                                                  "VALUES (?, 'KM8530R', ?, 'T', 1, '127.0.0.1', 1, ?)"),
                                   {codigo, QStringLiteral("%1D").arg(codigo, 5, 10, QLatin1Char('0')), codigo == 10 ? 1 : 0}));
        }
        if (c.ilegivel) {
            ASSERT_TRUE(ExecutaSQL(modData::vgConexao(), QStringLiteral("ALTER TABLE EQUIP ALTER COLUMN SERIE TO SERIE_FORA")));
        }
        auto d = std::make_unique<DialogosQueConsertamALista>();
        d->defineSemRoteiro(Dialogos::Ok);
        d->consertaNa = c.consertaNa;
        for (const D::Resposta r : c.respostas)
            d->responde(r);
        dialogos = std::move(d);
        const auto confere = [&](frmColeta* f) {
            if (c.fecha) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return !f->isVisible(); }, 10000));
                return;
            }
            EXPECT_TRUE(f->isVisible());
            EXPECT_EQ(f->cbEquip()->count(), c.itens);
        };
        {
            Principal p;
            p.servicos.configuracoes = [] {};
            p.HabilitaMenus();
            if (c.automatica) {
                p.acao(QStringLiteral("mnuColeAuto"))->trigger();
                QPointer<frmColeta> f = p.findChild<frmColeta*>();
                ASSERT_FALSE(f.isNull());
                if (!c.fecha) {
                    ASSERT_TRUE(QTest::qWaitFor([&] { return f->isVisible(); }, 10000));
                }
                confere(f);
                if (!f.isNull() && f->isVisible())
                    f->botFechar()->click();
                EXPECT_TRUE(QTest::qWaitFor([&] { return f.isNull() || !f->isVisible(); }, 10000));
            } else {
                PeloMenu<frmColeta>(p, "mnuColeta", confere);
            }
        }
        QStringList relatos, avisos;
        for (const auto& m : dialogos->mostradas()) {
            if (m.botoes == Dialogos::AbortarRepetirIgnorar)
                relatos << (m.texto.contains(QLatin1String(lista))   ? QLatin1String(lista)
                            : m.texto.contains(QLatin1String(plano)) ? QLatin1String(plano)
                                                                     : m.texto);
            else
                avisos << m.texto;
        }
        QStringList esperados;
        for (const char* r : c.relatos)
            esperados << QLatin1String(r);
        EXPECT_EQ(relatos, esperados);
        EXPECT_EQ(avisos.contains(TextoRes(20142)), c.fecha) << avisos.join(u'|').toStdString();
        if (c.ilegivel && c.consertaNa == 0) {
            ASSERT_TRUE(ExecutaSQL(modData::vgConexao(), QStringLiteral("ALTER TABLE EQUIP ALTER COLUMN SERIE_FORA TO SERIE")));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Meios, ColetaPrincipal, ::testing::Values(Meio::ModbusTcp, Meio::Pty),
                         [](const auto& i) { return std::string(i.param == Meio::Pty ? "Pty" : "Tcp"); });

}  // namespace
