// The automatic collection on an embedded database: the plan's intervals and due times on
// a fixed clock, the order of the attempts, cancel, the outcome written back, an
// equipment that left the plan's rule; and the whole cycle from the main window's
// "Coleta Automática" against meters on one serial line, one of them dead, with no box
// shown and the window in the tray (or minimised where there is none).
#include "BancoTeste.h"
#include "ModelosEquipamento.h"
#include "PortasSeriais.h"
#include "Banco.h"
#include "Bandeja.h"
#include "CicloColeta.h"
#include "ColetaAutomatica.h"
#include "ConsultasTeste.h"
#include "ColetorFalso.h"
#include "Dialeto.h"
#include "DispositivoFalso.h"  // devicelink_gui does not link quelmar_porta_falsa
#include "JanelaPrincipalTeste.h"
#include "MemoriaSimulada.h"
#include "PlanoColeta.h"
#include "Principal.h"
#include "TabelasFixas.h"
#include "Transporte.h"
#include "RegistroLocal.h"
#include "MensagemRes.h"
#include "Textos.h"
#include "frmColeta.h"
#include "servico/PeloMenu.h"
#include "RelogioFixo.h"
#include "DialogosRoteiro.h"
#include "Globais.h"
#include "ExecucaoPropria.h"

#include <QApplication>
#include <QStatusBar>
#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QFile>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <initializer_list>

void RegistraJanelasColeta(const std::shared_ptr<ContextoLink>& link);
void RegistraJanelasCadastro();

using namespace Coleta;

namespace {

const QDateTime kAgora(QDate(2024, 6, 1), QTime(12, 0));

// Equipment of the plan: code, serial, interval, last attempt (invalid: Null).
void Planeja(qint32 codigo, const QString& serie, int intervalo, const QDateTime& data, int ender = 1)
{
    QSqlQuery q(modData::vgConexao());
    q.prepare(QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, COLETA_AUTO, COLETA_INTER, COLETA_DATA) "
                             "VALUES (?, 'KM8530R', ?, 'S', ?, 1, ?, ?)"));
    q.addBindValue(codigo);
    q.addBindValue(serie);
    q.addBindValue(ender);
    q.addBindValue(intervalo);
    q.addBindValue(data.isValid() ? QVariant(data) : QVariant(QMetaType(QMetaType::QDateTime)));
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    QSqlQuery p(modData::vgConexao());
    p.prepare(QStringLiteral("INSERT INTO REG_POS (COD_EQUIP) VALUES (?)"));
    p.addBindValue(codigo);
    ASSERT_TRUE(p.exec()) << p.lastError().text().toStdString();
}

class PlanoAutomatico : public TesteComBanco {
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        relogio = std::make_unique<RelogioFixo>(kAgora, true);
        estado = std::make_unique<EstadoColeta>(porta, porta, porta, *relogio, caixas, [] { return modData::vgConexao(); }, true);
    }
    void TearDown() override
    {
        automatica.reset();
        estado.reset();
        relogio.reset();
        TesteComBanco::TearDown();
    }
    ColetaAutomatica& carrega(bool modoTeste = false)
    {
        automatica = std::make_unique<ColetaAutomatica>(*estado, [] { return modData::vgConexao(); }, modoTeste,
                                                        [this](std::chrono::milliseconds ms) { pausas.append(int(ms.count())); });
        EXPECT_TRUE(automatica->CarregaPrograma());
        return *automatica;
    }

    std::unique_ptr<RelogioFixo> relogio;
    DispositivoFalso porta;
    DialogosRoteiro caixas;
    std::unique_ptr<EstadoColeta> estado;
    std::unique_ptr<ColetaAutomatica> automatica;
    QList<int> pausas;
};

struct CasoPrazo {
    const char* nome;
    int intervalo;        // COLETA_INTER
    int segundosAtras;    // -1: never collected
    bool modoTeste;
    int intervaloPlano;   // minutes in the plan
    bool devido;
    const char* espera;   // the wait shown when not due
};
void PrintTo(const CasoPrazo& c, std::ostream* os) { *os << c.nome; }

class PrazoAutomatico : public PlanoAutomatico, public ::testing::WithParamInterface<CasoPrazo> {};

TEST_P(PrazoAutomatico, DevidoOuEspera)
{
    const CasoPrazo& c = GetParam();
    Planeja(21, QStringLiteral("000021"), c.intervalo, c.segundosAtras == -1 ? QDateTime() : kAgora.addSecs(-c.segundosAtras));
    ColetaAutomatica& a = carrega(c.modoTeste);
    ASSERT_EQ(a.nProgramados(), 1);
    EXPECT_EQ(a.programa().first().intervalo, c.intervaloPlano);
    a.inicia();
    if (c.devido) {
        EXPECT_EQ(a.iEstadoAuto(), 2);
        EXPECT_EQ(a.codAtual(), 21);
        EXPECT_TRUE(estado->coletar());
        EXPECT_TRUE(estado->trocaEquip());
        EXPECT_EQ(estado->colMensagens(), QStringList{TextoRes(20833) + TextoItemEquip("000021", "KM8530R")});
        EXPECT_EQ(Valor("SELECT COLETA_DATA FROM EQUIP WHERE CODIGO=21").toDateTime(), kAgora);
        EXPECT_EQ(TextoDoGuardado(Valor("SELECT COLETA_RESULT FROM EQUIP WHERE CODIGO=21").toString()), TextoRes(20832));
    } else {
        EXPECT_EQ(a.iEstadoAuto(), 1);
        EXPECT_FALSE(estado->coletar());
        EXPECT_EQ(a.lbLocal(), TextoRes(20831) + QLatin1String(c.espera));
        EXPECT_TRUE(a.lbLocalVisivel());
        EXPECT_EQ(pausas, QList<int>{1000});
        // Nothing is written for a row that was not attempted.
        EXPECT_TRUE(Valor("SELECT COLETA_RESULT FROM EQUIP WHERE CODIGO=21").isNull());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, PrazoAutomatico,
    ::testing::Values(CasoPrazo{"nunca_coletado", 60, -1, false, 60, true, ""},
                      CasoPrazo{"intervalo_1_vira_15", 1, 14 * 60, false, 15, false, "00:01:00"},
                      CasoPrazo{"intervalo_1_vira_5_em_teste", 1, 5 * 60, true, 5, true, ""},
                      CasoPrazo{"exatamente_no_prazo", 15, 15 * 60, false, 15, true, ""},
                      CasoPrazo{"um_segundo_antes", 15, 15 * 60 - 1, false, 15, false, "00:00:01"},
                      CasoPrazo{"iniciado_ha_um_segundo", 15, 1, false, 15, false, "00:14:59"},
                      CasoPrazo{"data_adiante_do_relogio", 15, -3600 * 24, false, 15, false, "00:15:00"}),
    [](const auto& i) { return std::string(i.param.nome); });

// Two due rows: the older attempt goes first; while waiting, the smallest wait is shown.
TEST_F(PlanoAutomatico, MaisAntigoPrimeiro)
{
    Planeja(31, QStringLiteral("000031"), 15, kAgora.addSecs(-3600));
    Planeja(32, QStringLiteral("000032"), 15, kAgora.addSecs(-7200));
    Planeja(33, QStringLiteral("000033"), 60, kAgora.addSecs(-60));
    ColetaAutomatica& a = carrega();
    a.inicia();
    EXPECT_EQ(a.codAtual(), 32);
    // The attempt ends (the collector cleared bColetar): its status becomes the result.
    estado->definePainelStat(MensagemRes::De(20110));
    estado->defineColetar(false);
    a.AutoAnalise();
    EXPECT_EQ(a.iEstadoAuto(), 1);
    a.AutoAnalise();
    EXPECT_EQ(a.codAtual(), 31);
    estado->defineColetar(false);
    a.AutoAnalise();
    a.AutoAnalise();
    EXPECT_EQ(a.iEstadoAuto(), 1);
    EXPECT_EQ(a.lbLocal(), TextoRes(20831) + QStringLiteral("00:15:00"));
    // Stored as what happened, read in each reader's language.
    EXPECT_EQ(Valor("SELECT COLETA_RESULT FROM EQUIP WHERE CODIGO=32").toString(), QStringLiteral("#20110"));
    EXPECT_EQ(TextoDoGuardado(Valor("SELECT COLETA_RESULT FROM EQUIP WHERE CODIGO=32").toString()), QStringLiteral("Coleta Terminada."));
    modGeral::vgLingua = 30000;
    EXPECT_EQ(TextoDoGuardado(Valor("SELECT COLETA_RESULT FROM EQUIP WHERE CODIGO=32").toString()), QStringLiteral("Colecta Terminada."));
    modGeral::vgLingua = 0;
}

// Two workstations run the same plan on one database and find the same equipment due:
// the one that takes it first collects it; the other takes the attempt's date from the
// register, goes on to the next due equipment, and then waits for the interval.
TEST_F(PlanoAutomatico, OutraEstacaoLevouPrimeiro)
{
    Planeja(71, QStringLiteral("000071"), 15, QDateTime());
    Planeja(72, QStringLiteral("000072"), 15, kAgora.addSecs(-3600));
    ColetaAutomatica& a = carrega();
    DispositivoFalso portaB;
    DialogosRoteiro caixasB;
    EstadoColeta estadoB(portaB, portaB, portaB, *relogio, caixasB, [] { return modData::vgConexao(); }, true);
    ColetaAutomatica b(estadoB, [] { return modData::vgConexao(); }, false, [](std::chrono::milliseconds) {});
    ASSERT_TRUE(b.CarregaPrograma());  // read while both were due

    a.inicia();
    ASSERT_EQ(a.codAtual(), 71);
    relogio->avanca(5000);
    b.inicia();
    EXPECT_EQ(b.codAtual(), 72);
    ASSERT_NE(b.linha(71), nullptr);
    EXPECT_EQ(b.linha(71)->dtColeta, kAgora);
    EXPECT_EQ(TextoDoGuardado(b.linha(71)->msg), TextoRes(20832));

    // b's attempt ends; the first one is still a's for its interval
    estadoB.definePainelStat(MensagemRes::De(20110));
    estadoB.defineColetar(false);
    b.AutoAnalise();
    b.AutoAnalise();
    EXPECT_EQ(b.iEstadoAuto(), 1);
    EXPECT_EQ(b.codAtual(), 0);
    EXPECT_EQ(b.lbLocal(), TextoRes(20831) + QStringLiteral("00:14:55"));
    EXPECT_EQ(Valor("SELECT COLETA_DATA FROM EQUIP WHERE CODIGO=71").toDateTime(), kAgora);
}

// Cancel during an attempt: its message is the equipment's result in EQUIP and REG_POS,
// the list ends with the cancel and the end lines, and the cycle stays idle.
TEST_F(PlanoAutomatico, CancelarDuranteTentativa)
{
    Planeja(41, QStringLiteral("000041"), 15, QDateTime());
    ColetaAutomatica& a = carrega();
    a.inicia();
    ASSERT_EQ(a.iEstadoAuto(), 2);
    relogio->avanca(30000);
    estado->cancela();
    a.AutoAnalise();
    EXPECT_EQ(a.iEstadoAuto(), 0);
    EXPECT_FALSE(estado->coletar());
    EXPECT_EQ(estado->status(), TextoRes(20109));
    ASSERT_GE(estado->colMensagens().size(), 2);
    EXPECT_EQ(estado->colMensagens().mid(estado->colMensagens().size() - 2), (QStringList{TextoRes(20133), TextoRes(20834)}));
    EXPECT_EQ(TextoDoGuardado(Valor("SELECT COLETA_RESULT FROM EQUIP WHERE CODIGO=41").toString()), TextoRes(20133));
    EXPECT_EQ(TextoDoGuardado(Valor("SELECT COLETA_RESULT FROM REG_POS WHERE COD_EQUIP=41").toString()), TextoRes(20133));
    EXPECT_EQ(Valor("SELECT COLETA_DATA FROM EQUIP WHERE CODIGO=41").toDateTime(), kAgora.addSecs(30));
    a.AutoAnalise();
    EXPECT_EQ(a.iEstadoAuto(), 0);
}

// A status text with an apostrophe (or longer than the column) is stored as it is, cut to
// the column, and the row of the other equipment is untouched.
TEST_F(PlanoAutomatico, MensagemComApostrofo)
{
    Planeja(51, QStringLiteral("000051"), 15, QDateTime());
    Planeja(52, QStringLiteral("000052"), 15, kAgora.addSecs(-60));
    ColetaAutomatica& a = carrega();
    a.inicia();
    ASSERT_EQ(a.codAtual(), 51);
    for (const QString& msg : {QStringLiteral("Falha d'água' OR '1'='1"), QString(300, QLatin1Char('x'))}) {
        estado->definePainelStat(MensagemRes::Literal(msg));
        relogio->avanca(1000);
        a.AutoAnalise();
        EXPECT_EQ(TextoDoGuardado(Valor("SELECT COLETA_RESULT FROM EQUIP WHERE CODIGO=51").toString()), msg.left(254));
        EXPECT_EQ(TextoDoGuardado(Valor("SELECT COLETA_RESULT FROM REG_POS WHERE COD_EQUIP=51").toString()), msg.left(254));
    }
    EXPECT_TRUE(Valor("SELECT COLETA_RESULT FROM EQUIP WHERE CODIGO=52").isNull());
}

// The plan the cycle reads holds the equipment marked for automatic collection of a
// model that collects, not portable: not one left unmarked, nor one of a portable model.
TEST_F(PlanoAutomatico, PlanoSoComMarcadosDeModeloQueColeta)
{
    const QString coleta =
        Valor("SELECT FIRST 1 REF FROM DET_EQUIP WHERE COLETAREG=1 AND PORTATIL=0 ORDER BY REF").toString().trimmed();
    const QString portatil = Valor("SELECT FIRST 1 REF FROM DET_EQUIP WHERE PORTATIL=1 ORDER BY REF").toString().trimmed();
    ASSERT_FALSE(coleta.isEmpty());
    ASSERT_FALSE(portatil.isEmpty());
    const struct {
        int codigo;
        QString ref;
        int marcado;
    } equipamentos[] = {{1, coleta, 1}, {2, coleta, 0}, {3, portatil, 1}};
    for (const auto& e : equipamentos)
        ASSERT_TRUE(ExecutaSQL(modData::vgConexao(),
                               QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, COLETA_AUTO, COLETA_INTER) "
                                              "VALUES (?, ?, ?, 'S', 1, ?, 15)"),
                               {e.codigo, e.ref, QStringLiteral("00000%1").arg(e.codigo), e.marcado}))
            << e.codigo;
    ColetaAutomatica& a = carrega();
    ASSERT_EQ(a.nProgramados(), 1);
    EXPECT_EQ(a.programa().first().codEquip, 1);
}

// The communication lines of the plan's meters, and a plan held to one line: the serial
// meters share a line (an empty medium is serial), a TCP meter's line is its address and
// port (a gateway's units share it, whatever the case or spaces of the address), the
// active server is one line.
TEST_F(PlanoAutomatico, LinhasDeComunicacao)
{
    const struct {
        int codigo;
        const char* meio;
        const char* ip;
        int porta;
        const char* linha;
    } casos[] = {
        {1, "S", "", 0, "S"},
        {2, "", "10.0.0.9", 502, "S"},
        {3, "T", "10.0.0.5", 502, "T:10.0.0.5:502"},
        {4, "T", " Gw.Local ", 502, "T:gw.local:502"},
        {5, "T", "gw.local", 502, "T:gw.local:502"},
        {6, "T", "10.0.0.5", 503, "T:10.0.0.5:503"},
        {7, "A", "", 0, "A"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(LinhaComunicacao(QString::fromLatin1(c.meio), QString::fromLatin1(c.ip), c.porta),
                  QString::fromLatin1(c.linha))
            << c.codigo;
        ASSERT_TRUE(ExecutaSQL(modData::vgConexao(),
                               QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, IP, PORTA, COLETA_AUTO, "
                                              "COLETA_INTER) VALUES (?, 'KM8530R', ?, ?, ?, ?, ?, 1, 15)"),
                               {c.codigo, QStringLiteral("00%1").arg(c.codigo), QString::fromLatin1(c.meio), c.codigo,
                                QString::fromLatin1(c.ip), c.porta}))
            << c.codigo;
    }
    // a meter out of the plan gives no line
    ASSERT_TRUE(ExecutaSQL(modData::vgConexao(),
                           QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, IP, PORTA, COLETA_AUTO, "
                                          "COLETA_INTER) VALUES (8, 'KM8530R', '008', 'T', 1, '10.9.9.9', 502, 0, 15)")));
    bool ok = false;
    EXPECT_EQ(LinhasDoPlano(modData::vgConexao(), &ok),
              (QStringList{QStringLiteral("S"), QStringLiteral("T:10.0.0.5:502"), QStringLiteral("T:gw.local:502"),
                           QStringLiteral("T:10.0.0.5:503"), QStringLiteral("A")}));
    EXPECT_TRUE(ok);
    const struct {
        const char* linha;
        QList<int> codigos;
    } filtros[] = {{"", {1, 2, 3, 4, 5, 6, 7}}, {"S", {1, 2}}, {"T:gw.local:502", {4, 5}}, {"T:10.9.9.9:502", {}}};
    for (const auto& f : filtros) {
        automatica = std::make_unique<ColetaAutomatica>(*estado, [] { return modData::vgConexao(); }, false);
        automatica->defineLinha(QString::fromLatin1(f.linha));
        ASSERT_TRUE(automatica->CarregaPrograma());
        QList<int> codigos;
        for (const LinhaPrograma& l : automatica->programa())
            codigos.append(l.codEquip);
        EXPECT_EQ(codigos, f.codigos) << f.linha;
    }
}

// An equipment whose model left the rule after the plan was read is not attempted: its
// row gets the reason and the next due equipment is taken.
TEST_F(PlanoAutomatico, ForaDaRegraGanhaMotivo)
{
    Planeja(61, QStringLiteral("000061"), 15, QDateTime());
    ColetaAutomatica& a = carrega();
    ASSERT_TRUE(ExecutaSQL(modData::vgConexao(),
                           QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, COLETA_AUTO, COLETA_INTER) "
                                          "VALUES (62, 'KM8530R', '00062', 'S', 1, 1, 15)")));
    a.CarregaPrograma();
    ASSERT_EQ(a.nProgramados(), 2);
    ASSERT_TRUE(ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM REG_POS WHERE COD_EQUIP=61")));
    ASSERT_TRUE(ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM EQUIP WHERE CODIGO=61")));
    a.inicia();
    EXPECT_EQ(a.codAtual(), 62);
    ASSERT_NE(a.linha(61), nullptr);
    EXPECT_EQ(TextoDoGuardado(a.linha(61)->msg), TextoRes(20841));
    EXPECT_TRUE(estado->colMensagens().first().endsWith(TextoRes(20841)));
}

// A model whose row holds Null where it tells register memory or portability is judged
// as the catalogue judges it (Null: no) by every path that picks the automatic
// collection's equipment: the plan's list (the plan window's rows), the equipment list of the collection window, the plan the cycle reads and the check
// before an attempt.
struct CasoCamposModelo {
    const char* nome;
    const char* ref;
    QVariant coletaReg;  // COLETAREG, Null where not given
    QVariant portatil;   // PORTATIL
    bool coletado;
};

TEST_F(PlanoAutomatico, CamposNulosDoModeloComoOCatalogoDiz)
{
    const QVariant nulo(QMetaType(QMetaType::Int));
    const QList<CasoCamposModelo> casos = {
        {"register memory, not portable", "KM8530R", 1, 0, true},
        {"register memory, portability Null", "KM8530R", 1, nulo, true},
        {"register memory, portable", "KM8530R", 1, 1, false},
        {"register memory Null, not portable", "KM8530R", nulo, 0, false},
        {"both Null", "KM8530R", nulo, nulo, false},
        {"planned without memory, both Null", "KM4800T", nulo, nulo, true},
        {"planned without memory, portable", "KM4800T", nulo, 1, false},
    };
    const QSqlDatabase db = modData::vgConexao();
    auto executa = [&db](const QString& sql, const QVariantList& valores) {
        QSqlQuery q(db);
        q.prepare(sql);
        for (const QVariant& v : valores)
            q.addBindValue(v);
        return q.exec();
    };
    for (const CasoCamposModelo& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString ref = QString::fromLatin1(c.ref);
        ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("DELETE FROM REG_POS")));
        ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("DELETE FROM EQUIP")));
        ASSERT_TRUE(executa(QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, COLETA_AUTO, "
                                           "COLETA_INTER) VALUES (70, ?, '000070', 'S', 1, 1, 15)"),
                            {ref}));
        ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("INSERT INTO REG_POS (COD_EQUIP) VALUES (70)")));
        ASSERT_TRUE(executa(QStringLiteral("UPDATE DET_EQUIP SET COLETAREG=?, PORTATIL=? WHERE REF=?"),
                            {c.coletaReg, c.portatil, ref}));
        Modelos::Releia(db);
        EXPECT_EQ(Modelos::DoBanco(db)->exato(ref).coletaAutomatica(), c.coletado);

        PlanoColeta plano(15);
        ASSERT_TRUE(plano.le(db));
        EXPECT_EQ(plano.lista().linhas(), c.coletado ? 1 : 0);
        EXPECT_EQ(ListaEquipAutomatica(db).size(), c.coletado ? 1 : 0);
        ColetaAutomatica& a = carrega();
        ASSERT_EQ(a.nProgramados(), c.coletado ? 1 : 0);
        if (c.coletado) {
            // never collected: due now, and the check before the attempt lets it through
            a.inicia();
            EXPECT_EQ(a.codAtual(), 70);
            EXPECT_EQ(TextoDoGuardado(a.linha(70)->msg), TextoRes(20832));
        }
    }
}

// --- the whole cycle from the main window ----------------------------------------------

struct CatalogoPty : CatalogoPortas {
    QString caminho;
    // COM1, a USB adapter: the port a search tries.
    QList<PortaSistema> portas() const override { return {{QStringLiteral("ttyUSB0"), caminho, {}, {}}}; }
};

struct MedidorLinha {
    DispositivoSimulado dev;
    MemoriaSimulada mem{dev};
    GeradorMedidas gerador;
    MedidorLinha(int endereco, const QString& serie)
        : dev(0, endereco), gerador(quint32(endereco), QDateTime(QDate::currentDate().addDays(-2), QTime(0, 0)), 900)
    {
        dev.modelo = QStringLiteral("KM8530R");
        dev.versao = QStringLiteral("2.30");
        dev.serie = serie;
        dev.defineRelogio(QDateTime::currentDateTime());
        mem.defineMedidas(1000, 100);
        mem.defineOcorrencias(6400, 30);
        mem.defineHarmonicos(6600, 20, 16);
        mem.defineFatos(220, 100, 1);
        gerador.tensaoNominal = 127;
        gerador.correnteMaxima = 40;
        gerador.escalaCorrente = 0.2;
        mem.gravaMedidas(gerador, 20);
    }
};

class AutomaticaPrincipal : public JanelaPrincipalTeste {
protected:
    void SetUp() override
    {
        JanelaPrincipalTeste::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(ExecutaSQL(modData::vgConexao(),
                               QStringLiteral("UPDATE DET_EQUIP SET GRAND_EI=1000, GRAND_QR=100, OCORRE_EI=6400, "
                                              "OCORRE_QR=30, CH_EI=6600, CH_QR=20, CH_T_R=16 WHERE REF='KM8530R'")));
        Modelos::Releia(modData::vgConexao());
    }
    void TearDown() override
    {
        simSerial.reset();
        par.reset();
        JanelaPrincipalTeste::TearDown();
    }
    // The link's serial port 1 is one side of a pty pair; the simulator answers for the
    // meters on the other side.
    void ligaNaLinha(std::initializer_list<MedidorLinha*> medidores)
    {
        ContextoLink& l = link();
        l.servicos.texto = [](int n) { return TextoRes(n); };
        auto portas = std::make_shared<CatalogoPty>();
        l.servicos.portas = portas;
        par = std::make_unique<ParPty>();
        ASSERT_TRUE(par->pronto());
        portas->caminho = par->lado(0);
        simSerial = std::make_unique<SimuladorSerial>(&(*medidores.begin())->dev);
        for (auto m = medidores.begin() + 1; m != medidores.end(); ++m)
            simSerial->adiciona(&(*m)->dev);
        ASSERT_TRUE(simSerial->abre(par->lado(1)));
        definePortaSerial(l, 1);
    }
    // The automatic collection opened from the main window's menu.
    static QPointer<frmColeta> abreAutomatica(Principal& p)
    {
        p.servicos.configuracoes = [] {};
        p.HabilitaMenus();
        p.acao(QStringLiteral("mnuColeAuto"))->trigger();
        return p.findChild<frmColeta*>();
    }
    std::unique_ptr<ParPty> par;
    std::unique_ptr<SimuladorSerial> simSerial;
};

// Three meters of the plan on one line, the one at address 2 dead: the cycle starts by
// itself, the dead meter costs one bounded attempt with its reason as result, the other
// two are collected; no box is shown; the window goes to the tray (offscreen: minimised)
// and comes back; Fechar asks and closes.
TEST_F(AutomaticaPrincipal, CicloComMedidorMorto)
{
    MedidorLinha m1(1, QStringLiteral("000071")), m3(3, QStringLiteral("000073"));
    ASSERT_NO_FATAL_FAILURE(ligaNaLinha({&m1, &m3}));
    Planeja(71, QStringLiteral("000071"), 15, QDateTime(), 1);
    Planeja(72, QStringLiteral("000072"), 15, QDateTime(), 2);
    Planeja(73, QStringLiteral("000073"), 15, QDateTime(), 3);

    RegistraJanelasColeta(link_);
    Principal p;
    p.servicos.configuracoes = [] {};
    p.HabilitaMenus();
    QAction* menu = p.acao(QStringLiteral("mnuColeAuto"));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->isEnabled());
    QElapsedTimer t;
    t.start();
    menu->trigger();
    auto* f = p.findChild<frmColeta*>();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->bAuto);
    EXPECT_TRUE(f->windowTitle().endsWith(TextoRes(20835)));
    const auto tentadas = [] {
        return Valor("SELECT COUNT(*) FROM EQUIP WHERE COLETA_DATA IS NOT NULL AND CODIGO IN (71, 72, 73)").toInt();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return tentadas() == 3 && f->lbLocal()->text().startsWith(TextoRes(20831)); }, 120000))
        << f->lbStatus()->text().toStdString();
    EXPECT_LT(t.elapsed(), 90000);
    EXPECT_GT(Valor("SELECT COUNT(*) FROM MEDIDAS WHERE COD_EQUIP=71").toInt(), 0);
    EXPECT_GT(Valor("SELECT COUNT(*) FROM MEDIDAS WHERE COD_EQUIP=73").toInt(), 0);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM MEDIDAS WHERE COD_EQUIP=72").toInt(), 0);
    const QString morto = TextoDoGuardado(Valor("SELECT COLETA_RESULT FROM EQUIP WHERE CODIGO=72").toString());
    EXPECT_FALSE(morto.isEmpty());
    // Each row keeps what happened, as a text's number (and its values), not the words.
    for (int codigo : {71, 72, 73}) {
        const QString guardado = Valor(QStringLiteral("SELECT COLETA_RESULT FROM EQUIP WHERE CODIGO=%1").arg(codigo)).toString();
        EXPECT_NE(MensagemRes::Le(guardado).numero(), 0) << codigo << " " << guardado.toStdString();
    }
    EXPECT_NE(morto, TextoRes(20832));
    EXPECT_EQ(TextoDoGuardado(Valor("SELECT COLETA_RESULT FROM REG_POS WHERE COD_EQUIP=72").toString()), morto);
    EXPECT_TRUE(dialogos->mostradas().isEmpty());
    EXPECT_EQ(f->automatica()->iEstadoAuto(), 1);
    // While it is loaded no other window talks over the link; in front it takes the input,
    // the main window none.
    const auto comunicacao = [&] {
        return p.acao(QStringLiteral("mnuServico"))->isEnabled() || p.botao(QStringLiteral("botOnLine"))->isEnabled();
    };
    EXPECT_FALSE(comunicacao());
    EXPECT_FALSE(p.isEnabled());
    EXPECT_TRUE(f->isEnabled());

    ASSERT_FALSE(Bandeja::instancia().disponivel());
    f->botMin()->click();
    EXPECT_TRUE(f->naBandeja());
    EXPECT_TRUE(p.vgTray);
    EXPECT_TRUE(f->isMinimized());
    EXPECT_TRUE(p.isEnabled());
    EXPECT_FALSE(comunicacao());
    // No tray here: the minimised window stands in for the icon (the balloon needs a tray:
    // ColetaBandejaTest), and the user brings it back.
    f->setWindowState(f->windowState() & ~Qt::WindowMinimized);
    EXPECT_FALSE(f->naBandeja());
    EXPECT_FALSE(p.vgTray);
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(p.isEnabled());

    dialogos->responde(Dialogos::Sim);
    QPointer<frmColeta> janela(f);
    f->botFechar()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return janela.isNull() || !janela->isVisible(); }, 10000));
    ASSERT_EQ(dialogos->mostradas().size(), 1);
    EXPECT_EQ(dialogos->mostradas().first().texto, TextoRes(20840));
    EXPECT_TRUE(QTest::qWaitFor([&] { return p.isEnabled() && comunicacao(); }, 10000));
}

// A meter whose newest records are dated days ahead, collected by the automatic cycle: with
// the test switch the dates are named in the cycle's messages only; the plan's stored
// result is how the run ended, with the switch or without, and no box is shown.
TEST_F(AutomaticaPrincipal, DatasInvalidasNasMensagensDoCiclo)
{
    const bool modoTesteAntes = modGeral::vgModoTeste;
    const std::shared_ptr<void> restaura(nullptr, [&](void*) { modGeral::vgModoTeste = modoTesteAntes; });
    RegistraJanelasColeta(link_);
    for (const bool chave : {true, false}) {
        SCOPED_TRACE(chave ? "test switch" : "no test switch");
        modGeral::vgModoTeste = chave;
        MedidorLinha m1(1, QStringLiteral("000071"));
        GeradorMedidas adiante(7, QDateTime(QDate::currentDate().addDays(3), QTime(0, 0)), 900);
        m1.mem.gravaMedidas(adiante, 5);
        ASSERT_NO_FATAL_FAILURE(ligaNaLinha({&m1}));
        Planeja(71, QStringLiteral("000071"), 15, QDateTime(), 1);
        dialogos->limpa();
        {
            Principal p;
            const QPointer<frmColeta> f = abreAutomatica(p);
            ASSERT_FALSE(f.isNull());
            const auto guardado = [] { return Valor("SELECT COLETA_RESULT FROM EQUIP WHERE CODIGO=71").toString(); };
            // the attempt ended and the cycle waits for the next one
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return !guardado().isEmpty() && f->lbLocal()->text().startsWith(TextoRes(20831)); }, 120000))
                << f->lbStatus()->text().toStdString();
            EXPECT_EQ(TextoDoGuardado(guardado()), TextoRes(20110));
            EXPECT_GT(Valor("SELECT COUNT(*) FROM MEDIDAS WHERE COD_EQUIP=71").toInt(), 0);
            EXPECT_EQ(f->estado().colMensagens().contains(TextoRes(20121)), chave)
                << f->estado().colMensagens().join('\n').toStdString();
            EXPECT_TRUE(dialogos->mostradas().isEmpty());
            dialogos->responde(Dialogos::Sim);
            f->botFechar()->click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return f.isNull() || !f->isVisible(); }, 10000));
        }
        simSerial.reset();
        par.reset();
        for (const char* t : {"MEDIDAS", "OCORRENCIAS", "CH", "REG_POS", "EQUIP"})
            ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM ") + QLatin1String(t));
    }
}

// The user closes the window (Fechar, answered Sim), or the program ends, while the cycle
// runs: the meter being attempted gets a result of its own in EQUIP and REG_POS, never the
// start's "Coleta Iniciada."; the meter after it stays untouched. Closed before its
// connection or in the middle of its block, the result is the cancel's; closed between two
// meters (its run ended, the next not taken yet), the result its run gave.
struct CasoFechar {
    const char* nome;
    enum Momento { AntesDoPrimeiro, NoMeio, EntreMedidores } momento;
    // The program ends (a signal, a logout) instead of the user's Fechar: in a run of its
    // own, since the ending stays for the process.
    bool programaTermina = false;
};
void PrintTo(const CasoFechar& c, std::ostream* os) { *os << c.nome; }

class FecharDuranteAutomatica : public AutomaticaPrincipal, public ::testing::WithParamInterface<CasoFechar> {};

TEST_P(FecharDuranteAutomatica, ResultadoProprio)
{
    const CasoFechar caso = GetParam();
    const auto corpo = [&] {
        MedidorLinha m1(1, QStringLiteral("000071")), m3(3, QStringLiteral("000073"));
        // A full memory: the block of meter 71 takes many exchanges.
        m1.mem.gravaMedidas(m1.gerador, 80);
        ASSERT_NO_FATAL_FAILURE(ligaNaLinha({&m1, &m3}));
        Planeja(71, QStringLiteral("000071"), 15, QDateTime(), 1);
        Planeja(73, QStringLiteral("000073"), 15, QDateTime(), 3);

        RegistraJanelasColeta(link_);
        Principal p;
        p.servicos.configuracoes = [] {};
        p.HabilitaMenus();
        QAction* menu = p.acao(QStringLiteral("mnuColeAuto"));
        ASSERT_NE(menu, nullptr);
        dialogos->responde(Dialogos::Sim);
        menu->trigger();
        QPointer<frmColeta> f = p.findChild<frmColeta*>();
        ASSERT_FALSE(f.isNull());

        // The moment is looked for by a timer of the test: it also fires inside the run's own
        // waits, where the user's click lands too.
        const auto chegou = [&] {
            const EstadoColeta& e = f->estado();
            const ColetaAutomatica* a = f->automatica();
            if (a->iEstadoAuto() != 2 || a->codAtual() != 71)
                return false;
            switch (caso.momento) {
            case CasoFechar::AntesDoPrimeiro:
                return e.coletar() && !e.coletando() && !e.conectado();
            case CasoFechar::NoMeio:
                return e.coletando() && e.progresso() > 0;
            case CasoFechar::EntreMedidores:
                return !e.coletar() && e.ultimo() && e.ultimo()->estado == ResultadoColeta::Concluida;
            }
            return false;
        };
        bool fechado = false;
        QString resultadoDoRun;
        QTimer vigia;
        vigia.setInterval(2);
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            if (fechado || f.isNull() || !chegou())
                return;
            fechado = true;
            resultadoDoRun = f->estado().painelStat();
            if (caso.programaTermina) {
                Dialogos::pedeEncerramento();
                f->close();
            } else {
                f->botFechar()->click();
            }
        });
        vigia.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return fechado && (f.isNull() || !f->isVisible()); }, 120000))
            << (f.isNull() ? std::string() : f->lbStatus()->text().toStdString());
        vigia.stop();

        const QString r71 = TextoDoGuardado(Valor("SELECT COLETA_RESULT FROM EQUIP WHERE CODIGO=71").toString());
        EXPECT_NE(r71, TextoRes(20832));
        if (caso.momento == CasoFechar::EntreMedidores) {
            EXPECT_FALSE(resultadoDoRun.isEmpty());
            EXPECT_EQ(r71, resultadoDoRun);
            EXPECT_GT(Valor("SELECT COUNT(*) FROM MEDIDAS WHERE COD_EQUIP=71").toInt(), 0);
        } else {
            EXPECT_EQ(r71, TextoRes(20133));
        }
        if (caso.momento == CasoFechar::AntesDoPrimeiro) {
            EXPECT_EQ(Valor("SELECT COUNT(*) FROM MEDIDAS WHERE COD_EQUIP=71").toInt(), 0);
        }
        // What was read is stored once.
        EXPECT_EQ(Valor("SELECT COUNT(*) FROM MEDIDAS WHERE COD_EQUIP=71").toInt(),
                  Valor("SELECT COUNT(DISTINCT DATA) FROM MEDIDAS WHERE COD_EQUIP=71").toInt());
        EXPECT_EQ(TextoDoGuardado(Valor("SELECT COLETA_RESULT FROM REG_POS WHERE COD_EQUIP=71").toString()), r71);
        EXPECT_TRUE(Valor("SELECT COLETA_DATA FROM EQUIP WHERE CODIGO=73").isNull());
        EXPECT_EQ(Valor("SELECT COUNT(*) FROM MEDIDAS WHERE COD_EQUIP=73").toInt(), 0);
        // Only the closing question was asked (none when the program ends).
        if (caso.programaTermina) {
            EXPECT_TRUE(dialogos->mostradas().isEmpty());
        } else {
            ASSERT_EQ(dialogos->mostradas().size(), 1);
            EXPECT_EQ(dialogos->mostradas().first().texto, TextoRes(20840));
        }

    };
    if (caso.programaTermina)
        EmExecucaoPropria(corpo);
    else
        corpo();
}

INSTANTIATE_TEST_SUITE_P(Momentos, FecharDuranteAutomatica,
                         ::testing::Values(CasoFechar{"AntesDoPrimeiro", CasoFechar::AntesDoPrimeiro},
                                           CasoFechar{"NoMeio", CasoFechar::NoMeio},
                                           CasoFechar{"EntreMedidores", CasoFechar::EntreMedidores},
                                           CasoFechar{"ProgramaTerminaNoMeio", CasoFechar::NoMeio, true}),
                         [](const auto& i) { return std::string(i.param.nome); });

// The tray icon by the cycle's state: collecting turns four frames and the program's
// icon, one a tick, wrapping; the other states keep their icon and tip.
TEST(QuadroBandeja, PorEstadoDoCiclo)
{
    struct Caso {
        const char* nome;
        int estado, quadro;
        QuadroBandeja::Icone icone;
        int proximo;
        int dica;
    };
    const Caso casos[] = {
        {"coletando_0", 2, 0, QuadroBandeja::Coletando, 1, 20890},
        {"coletando_3", 2, 3, QuadroBandeja::Coletando, 4, 20890},
        {"coletando_4_programa", 2, 4, QuadroBandeja::Programa, 0, 20890},
        {"fechando", 3, 2, QuadroBandeja::Janela, 2, 20838},
        {"aguardando", 1, 0, QuadroBandeja::Espera, 0, 20891},
        {"parado", 0, 1, QuadroBandeja::Principal, 1, 20838},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QuadroBandeja q = EscolheQuadroBandeja(c.estado, c.quadro);
        EXPECT_EQ(q.icone, c.icone);
        EXPECT_EQ(q.proximo, c.proximo);
        EXPECT_EQ(q.dica, TextoRes(c.dica));
    }
}

// --- the collector service on the port ---------------------------------------------

// Whose lock a port's lock file is: the service's only when its process runs and is the
// service; a free port, another program's lock, a service that ended, a number another
// program runs under now and this process's own lock are not.
TEST(ColetorNaPorta, QuemTemATrava)
{
    QTemporaryDir travas;
    ASSERT_TRUE(travas.isValid());
    ParPty par;
    ASSERT_TRUE(par.pronto());
    ColetorFalso servico(par.lado(0));
    ASSERT_TRUE(servico.aberta());
    QProcess outro;
    outro.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(outro.waitForStarted(10000));
    const std::shared_ptr<void> fim(nullptr, [&](void*) {
        outro.kill();
        outro.waitForFinished(5000);
    });
    const QString porta = QStringLiteral("/dev/ttyQM9");
    struct Caso {
        const char* nome;
        QByteArray trava;  // empty: no lock file
        bool doServico;
    };
    const QByteArray nome = "\nquelmar-coletor\nhost\n";
    const Caso casos[] = {
        {"livre", {}, false},
        {"servico", QByteArray::number(servico.pid()) + nome, true},
        {"outro programa", QByteArray::number(servico.pid()) + "\nminicom\nhost\n", false},
        {"servico que acabou", QByteArray::number(ColetorFalso::PidTerminado()) + nome, false},
        {"numero de outro programa", QByteArray::number(outro.processId()) + nome, false},
        {"este processo", QByteArray::number(QCoreApplication::applicationPid()) + nome, false},
        {"ilegivel", "x\n", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QFile::remove(travas.filePath(QStringLiteral("LCK..ttyQM9")));
        if (!c.trava.isEmpty()) {
            QFile f(travas.filePath(QStringLiteral("LCK..ttyQM9")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.trava);
        }
        const std::optional<qint64> r = ColetorNaPorta(porta, {travas.path()});
        EXPECT_EQ(r.has_value(), c.doServico);
        if (r) {
            EXPECT_EQ(*r, servico.pid());
        }
    }
    // The lock the stand-in's port wrote where the machine keeps them.
    EXPECT_EQ(ColetorNaPorta(par.lado(0)), std::optional<qint64>(servico.pid()));
    EXPECT_EQ(ColetorNaPorta(par.lado(1)), std::nullopt);
}

// The port of a meter is held by the collector service: the collection window, by hand
// (in either language) or automatic, says that the service is collecting on it, in one
// box by hand, as the meter's result unattended; no port error, nothing sent to the line.
struct CasoServico {
    const char* nome;
    bool automatico;
    int lingua;
};
void PrintTo(const CasoServico& c, std::ostream* os) { *os << c.nome; }

class PortaDoServico : public AutomaticaPrincipal, public ::testing::WithParamInterface<CasoServico> {};

TEST_P(PortaDoServico, JanelaDizQueOServicoColeta)
{
    const CasoServico caso = GetParam();
    modGeral::vgLingua = caso.lingua;
    const std::shared_ptr<void> volta(nullptr, [](void*) { modGeral::vgLingua = 0; });
    MedidorLinha m1(1, QStringLiteral("000071"));
    ASSERT_NO_FATAL_FAILURE(ligaNaLinha({&m1}));
    Planeja(71, QStringLiteral("000071"), 15, QDateTime(), 1);
    ColetorFalso servico(par->lado(0));
    ASSERT_TRUE(servico.aberta());
    const QString esperado = TextoRes(20870).arg(par->lado(0));

    RegistraJanelasColeta(link_);
    Principal p;
    p.servicos.configuracoes = [] {};
    p.HabilitaMenus();
    if (caso.automatico) {
        QAction* menu = p.acao(QStringLiteral("mnuColeAuto"));
        ASSERT_NE(menu, nullptr);
        menu->trigger();
        QPointer<frmColeta> f = p.findChild<frmColeta*>();
        ASSERT_FALSE(f.isNull());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return TextoDoGuardado(Valor("SELECT COLETA_RESULT FROM EQUIP WHERE CODIGO=71").toString()) == esperado; }, 30000))
            << TextoDoGuardado(Valor("SELECT COLETA_RESULT FROM EQUIP WHERE CODIGO=71").toString()).toStdString();
        EXPECT_EQ(TextoDoGuardado(Valor("SELECT COLETA_RESULT FROM REG_POS WHERE COD_EQUIP=71").toString()), esperado);
        EXPECT_TRUE(dialogos->mostradas().isEmpty());
        EXPECT_EQ(m1.dev.pedidos, 0);
        dialogos->responde(Dialogos::Sim);
        f->botFechar()->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return f.isNull() || !f->isVisible(); }, 10000));
        return;
    }
    // By hand (a meter outside the plan on the service's line): the window is modal; the
    // user picks the meter.
    ASSERT_TRUE(ExecutaSQL(modData::vgConexao(), QStringLiteral("UPDATE EQUIP SET COLETA_AUTO=0 WHERE CODIGO=71")));
    PeloMenu<frmColeta>(p, "mnuColeta", [&](frmColeta* f) {
        ASSERT_EQ(f->cbEquip()->count(), 1);
        f->cbEquip()->setCurrentIndex(0);
        emit f->cbEquip()->activated(0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogos->mostradas().isEmpty(); }, 30000));
        // Ticks later: the box is not shown again, and no port error follows.
        QTest::qWait(2500);
        ASSERT_EQ(dialogos->mostradas().size(), 1);
        EXPECT_EQ(dialogos->mostradas().first().texto, esperado);
        EXPECT_EQ(f->Painel(PainelLink::Stat), esperado);
        EXPECT_FALSE(f->botColetar()->isEnabled());
        EXPECT_EQ(m1.dev.pedidos, 0);
        // The status is a line of its own across the window, the whole message in its
        // lines, not a corner of the status bar.
        QApplication::processEvents();
        QLabel* stat = f->findChild<QLabel*>(QStringLiteral("stat"));
        ASSERT_NE(stat, nullptr);
        for (QStatusBar* barra : f->findChildren<QStatusBar*>())
            EXPECT_FALSE(barra->isAncestorOf(stat));
        EXPECT_TRUE(stat->wordWrap());
        EXPECT_GE(stat->width(), f->width() * 3 / 4);
        EXPECT_LE(stat->heightForWidth(stat->width()), stat->height());
        // Choosing the equipment again: nothing of the last attempt stays while it connects.
        emit f->cbEquip()->activated(0);
        EXPECT_EQ(f->Painel(PainelLink::Stat), QString());
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialogos->mostradas().size() == 2; }, 30000));
        EXPECT_EQ(f->Painel(PainelLink::Stat), esperado);
    });
}

INSTANTIATE_TEST_SUITE_P(Janelas, PortaDoServico,
                         ::testing::Values(CasoServico{"MaoPortugues", false, 0}, CasoServico{"MaoEspanhol", false, 30000},
                                           CasoServico{"Automatica", true, 0}),
                         [](const auto& i) { return std::string(i.param.nome); });

// The plan cannot be read (a column the reading names is gone): the window reports it
// through the error report with its place, never shows an empty plan as a real one.
// Retry reads it again (here after the column came back); given up, nothing is programmed.
class DialogosQueConsertamOPlano : public DialogosRoteiro {
public:
    DialogosQueConsertamOPlano() : DialogosRoteiro(true) {}
    Resposta mostra(const Mensagem& m) override
    {
        if (conserta && mostradas().isEmpty()) {
            EXPECT_TRUE(ExecutaSQL(modData::vgConexao(),
                                   QStringLiteral("ALTER TABLE EQUIP ALTER COLUMN COLETA_INTER_FORA TO COLETA_INTER")));
        }
        return DialogosRoteiro::mostra(m);
    }
    bool conserta = false;
};

TEST_F(AutomaticaPrincipal, PlanoIlegivelRelatado)
{
    link().servicos.texto = [](int n) { return TextoRes(n); };
    RegistraJanelasColeta(link_);
    const struct {
        const char* nome;
        std::initializer_list<Dialogos::Resposta> respostas;
        bool conserta;
        int perguntas;
        int programados;
    } casos[] = {
        {"abortar", {Dialogos::Abortar}, false, 1, 0},
        {"ignorar", {Dialogos::Ignorar}, false, 1, 0},
        {"repetir ainda falha e abortar", {Dialogos::Repetir, Dialogos::Abortar}, false, 2, 0},
        {"repetir depois de consertado", {Dialogos::Repetir}, true, 1, 1},
    };
    Planeja(81, QStringLiteral("000081"), 15, QDateTime::currentDateTime());
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(ExecutaSQL(modData::vgConexao(),
                               QStringLiteral("ALTER TABLE EQUIP ALTER COLUMN COLETA_INTER TO COLETA_INTER_FORA")));
        auto d = std::make_unique<DialogosQueConsertamOPlano>();
        d->conserta = c.conserta;
        d->responde(c.respostas);
        dialogos = std::move(d);
        {
            Principal p;
            const QPointer<frmColeta> f = abreAutomatica(p);
            ASSERT_FALSE(f.isNull());
            ASSERT_TRUE(QTest::qWaitFor([&] { return f->isVisible(); }, 10000));
            ASSERT_EQ(dialogos->mostradas().size(), c.perguntas);
            for (const auto& m : dialogos->mostradas()) {
                EXPECT_EQ(m.botoes, Dialogos::AbortarRepetirIgnorar);
                EXPECT_TRUE(m.texto.contains(QStringLiteral("frmColeta, CarregaPrograma"))) << m.texto.toStdString();
            }
            EXPECT_EQ(f->automatica()->nProgramados(), c.programados);
            EXPECT_EQ(f->botColetar()->isEnabled(), c.programados > 0);
            dialogos->responde(Dialogos::Sim);
            f->botFechar()->click();
            EXPECT_TRUE(QTest::qWaitFor([&] { return f.isNull() || !f->isVisible(); }, 10000));
        }
        if (!c.conserta) {
            ASSERT_TRUE(ExecutaSQL(modData::vgConexao(),
                                   QStringLiteral("ALTER TABLE EQUIP ALTER COLUMN COLETA_INTER_FORA TO COLETA_INTER")));
        }
    }
}

// Nothing programmed (a meter registered, none in the plan): no collection stops with the
// window, so it closes without asking, in either language.
TEST_F(AutomaticaPrincipal, SemProgramadosFechaSemPerguntar)
{
    link().servicos.texto = [](int n) { return TextoRes(n); };
    RegistraJanelasColeta(link_);
    ASSERT_TRUE(ExecutaSQL(modData::vgConexao(), QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER) "
                                                                "VALUES (9, 'KM8530R', '000009', 'S', 1)")));
    for (int lingua : {0, 30000}) {
        SCOPED_TRACE(lingua);
        modGeral::vgLingua = lingua;
        const std::shared_ptr<void> volta(nullptr, [](void*) { modGeral::vgLingua = 0; });
        dialogos->limpa();
        Principal p;
        p.servicos.configuracoes = [] {};
        p.HabilitaMenus();
        QAction* menu = p.acao(QStringLiteral("mnuColeAuto"));
        ASSERT_NE(menu, nullptr);
        menu->trigger();
        QPointer<frmColeta> f = p.findChild<frmColeta*>();
        ASSERT_FALSE(f.isNull());
        ASSERT_TRUE(QTest::qWaitFor([&] { return f->isVisible(); }, 10000));
        EXPECT_EQ(f->automatica()->nProgramados(), 0);
        f->botFechar()->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return f.isNull() || !f->isVisible(); }, 10000));
        EXPECT_TRUE(dialogos->mostradas().isEmpty())
            << dialogos->mostradas().value(0).texto.toStdString();
    }
}

// Esc presses "Programação": in automatic mode the plan opens (Cancelar on it leaves
// everything as it was) and the window stays; by hand, where that button is not shown,
// Esc does nothing. Esc never closes the window, whose collection would stop with it.
TEST_F(AutomaticaPrincipal, EscAbreOPlanoENaoFecha)
{
    link().servicos.texto = [](int n) { return TextoRes(n); };
    RegistraJanelasColeta(link_);
    RegistraJanelasCadastro();
    // an equipment to list by hand (a window with none closes at once)
    ASSERT_TRUE(ExecutaSQL(modData::vgConexao(),
                           QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER) "
                                          "VALUES (74, 'KM8530R', '000074', 'S', 1)")));
    struct Caso {
        bool automatico;
        int planosAbertos;
    };
    for (const Caso& c : {Caso{true, 1}, Caso{false, 0}}) {
        SCOPED_TRACE(c.automatico ? "automatica" : "manual");
        dialogos->limpa();
        // The plan, when it opens, is left with its Cancelar.
        int planos = 0;
        QTimer vigia;
        vigia.setInterval(20);
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!w->inherits("frmSelEquip") || !w->isVisible())
                    continue;
                ++planos;
                for (QPushButton* b : w->findChildren<QPushButton*>())
                    if (b->text() == TextoRes(41)) {
                        b->click();
                        break;
                    }
            }
        });
        vigia.start();
        Principal p;
        p.servicos.configuracoes = [] {};
        p.HabilitaMenus();
        const auto esc = [&](frmColeta* f) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return f->isVisible(); }, 10000));
            QTest::keyClick(f, Qt::Key_Escape);
            ASSERT_TRUE(QTest::qWaitFor([&] { return planos >= c.planosAbertos; }, 10000));
            // some ticks later the window is still there
            QTest::qWait(2 * Coleta::EstadoColeta::kIntervaloMs + 500);
            EXPECT_TRUE(f->isVisible());
            EXPECT_EQ(planos, c.planosAbertos);
            f->botFechar()->click();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !f->isVisible(); }, 10000));
        };
        if (c.automatico) {
            QAction* menu = p.acao(QStringLiteral("mnuColeAuto"));
            ASSERT_NE(menu, nullptr);
            menu->trigger();
            QPointer<frmColeta> f = p.findChild<frmColeta*>();
            ASSERT_FALSE(f.isNull());
            esc(f);
        } else {
            PeloMenu<frmColeta>(p, "mnuColeta", esc);
        }
        vigia.stop();
    }
}

}  // namespace
