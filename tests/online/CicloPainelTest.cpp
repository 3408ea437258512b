// The installation panels' polling cycle on the real link and an embedded database,
// against simulated devices: two on one pty, ModBus TCP on 127.0.0.1, one behind the fake
// active server, one silent, one answering with another serial. Also the readers' channel
// tables (KM4800 energy channels, pulse inputs, firmware scaling) over TCP.
#include "../devicelink/LinkFixture.h"
#include "PortasSeriais.h"
#include "Banco.h"
#include "BancoTeste.h"
#include "CicloPainel.h"
#include "PortaPainelLink.h"
#include "Dialogos.h"
#include "DialogosRoteiro.h"
#include "Relogio.h"
#include "Globais.h"
#include "Textos.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

using namespace OnLine;

namespace {

// A port catalogue with a single entry. The path is read at the time of the query, so pty() can
// hand the catalogue to the link first and fill in caminho once the pty pair exists.
struct PortaPty : CatalogoPortas {
    QString caminho;
    // COM1, a USB adapter: the port a search tries.
    QList<PortaSistema> portas() const override { return {{QStringLiteral("ttyUSB0"), caminho, {}, {}}}; }
};

// What the window would show, kept in memory.
struct VistaMemoria : VistaPainel {
    // Counts the rebuilds; montados keeps the list given at the last one. The integer keys of the
    // maps below are zero-based positions in that list, not EQUIP codes.
    int montagens = 0;
    std::vector<EquipPainel> montados;
    // Holds the latest display for a position, so a later poll overwrites the earlier one;
    // contains(i) tells whether that device was ever shown.
    QMap<int, ExibicaoEquip> exibidos;
    // Counts how often a position was marked failed. A device that stays failed is marked again on
    // later passes, so this can grow without any new exchange.
    QMap<int, int> falhasVistas;
    QStringList infos;
    QList<int> trazidos;
    void monta(const std::vector<EquipPainel>& e) override
    {
        ++montagens;
        montados = e;
    }
    void ativa(int) override {}
    void falha(int i) override { ++falhasVistas[i]; }
    void exibe(int i, const ExibicaoEquip& ex) override { exibidos[i] = ex; }
    void info(const QString& t) override { infos.append(t); }
    void painel(PainelLink, const QString&) override {}
    void traz(int i) override { trazidos.append(i); }
    // The serial numbers of the devices read, in order, as the info line announced each
    // reading ("Leitura...100001 - KM4300T...").
    QStringList polidos() const
    {
        const QString inicio = TextoRes(4345) + QStringLiteral("...");
        QStringList r;
        for (const QString& t : infos)
            if (t.startsWith(inicio))
                r.append(t.mid(inicio.size()).section(QStringLiteral(" - "), 0, 0));
        return r;
    }
};

// Reads the first column of the first row for one bound key. A missing row and a NULL column both
// come back as a null QVariant, so isNull() alone does not prove that the row exists. A failed
// query is recorded and the test goes on.
QVariant Valor(const QString& sql, const QVariant& codigo)
{
    QSqlQuery q(modData::vgConexao());
    q.prepare(sql);
    q.addBindValue(codigo);
    EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    return q.next() ? q.value(0) : QVariant();
}

// Runs one statement with positional values, which must follow the order of the question marks; an
// empty list suits DDL. The ASSERT leaves only this helper: the calling test is marked failed but
// continues with its next line.
void Executa(const QString& sql, const QVariantList& valores)
{
    QSqlQuery q(modData::vgConexao());
    q.prepare(sql);
    for (const QVariant& v : valores)
        q.addBindValue(v);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
}

// The computer's clock from a whole second on, running in real time: the devices' clocks
// (whole seconds too) then differ from it by exactly what the test sets.
struct RelogioCorrido : Relogio {
    QDateTime base;
    QElapsedTimer desde;
    QDateTime agora() const override { return base.addMSecs(desde.elapsed()); }
};

// Stores a 32-bit value in two consecutive registers, high word first: 1000 gives 0 and 1000,
// while 70000 gives 1 and 4464.
void Poe32(QMap<int, quint16>& m, int reg, quint32 v)
{
    m[reg] = quint16(v >> 16);
    m[reg + 1] = quint16(v & 0xFFFF);
}

class PainelTeste : public LinkTeste {
protected:
    void SetUp() override
    {
        // The base goes first, since the lines below configure the link it prepares. The database
        // must be open before Executa, which takes the shared connection. Row 7 is the
        // installation that equip() assigns to its devices. If an ASSERT here fails, the test body
        // is skipped but TearDown still runs.
        LinkTeste::SetUp();
        link().servicos.texto = [](int n) { return TextoRes(n); };
        defineTcpDireto(link(), false);
        dialogos = std::make_unique<DialogosRoteiro>(true);
        dialogos->defineSemRoteiro(Dialogos::Ok);
        banco = std::make_unique<BancoTeste>();
        ASSERT_TRUE(banco->ok()) << banco->erro().toStdString();
        Executa(QStringLiteral("INSERT INTO INSTALACAO (COD_INSTALA, DESC_INSTALA) VALUES (?, ?)"), {7, QStringLiteral("Fábrica")});
    }
    void TearDown() override
    {
        // The simulators go before the pty pair they use and before the link is torn down. The
        // devices are left to the fixture's destructor, because the simulators hold plain pointers
        // to them.
        simSerial.reset();
        par.reset();
        tcps.clear();
        servidor.reset();
        banco.reset();
        dialogos.reset();
        LinkTeste::TearDown();
    }

    // Creates a device owned by the fixture and returns a plain pointer to it. The vector holds
    // unique_ptrs, so the pointer stays valid when later devices make the vector grow. The address
    // matters when devices share a line; on TCP the default 1 is enough because each has its own
    // port.
    DispositivoSimulado* novo(const char* ref, const char* serie, int ender = 1)
    {
        auto d = std::make_unique<DispositivoSimulado>(0, ender);
        d->modelo = QLatin1String(ref);
        d->serie = QLatin1String(serie);
        d->defineRelogio(QDateTime::currentDateTime());
        // The counter is scaled by register 2 over 500, times register 17. These defaults give
        // 500/500 x 1 = 1, so a counter of 700 reads as 700 unless a test changes them.
        d->holding[2] = 500;  // ratio 500/5: scale 1
        d->holding[17] = 1;
        dispositivos.push_back(std::move(d));
        return dispositivos.back().get();
    }
    // An EQUIP row of the installation.
    void equip(int codigo, const char* ref, const char* serie, const char* meio, int ender, int porta = 0)
    {
        Executa(QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, IP, PORTA, COD_INSTALA, COLETA_AUTO) "
                               "VALUES (?, ?, ?, ?, ?, '127.0.0.1', ?, 7, 0)"),
                {codigo, QLatin1String(ref), QLatin1String(serie), QLatin1String(meio), ender, porta});
    }
    // Gives the device a listener of its own and returns its port for the EQUIP row. EXPECT is
    // used because gtest's ASSERT macros need a function that returns void.
    quint16 tcp(DispositivoSimulado* d)
    {
        tcps.push_back(std::make_unique<SimuladorTcp>(d, SimuladorTcp::ModbusTcp));
        EXPECT_TRUE(tcps.back()->escuta());
        return tcps.back()->porta();
    }
    // Puts the devices on one serial line: the link opens side 0 of the pair and a single
    // simulator answers on side 1. The list needs at least one device, as the first one creates
    // the simulator and the rest are added to it. Their addresses must differ so that a request
    // reaches one of them.
    void pty(std::initializer_list<DispositivoSimulado*> ds)
    {
        auto portas = std::make_shared<PortaPty>();
        link().servicos.portas = portas;
        par = std::make_unique<ParPty>();
        ASSERT_TRUE(par->pronto());
        portas->caminho = par->lado(0);
        simSerial = std::make_unique<SimuladorSerial>(*ds.begin());
        for (auto it = ds.begin() + 1; it != ds.end(); ++it)
            simSerial->adiciona(*it);
        ASSERT_TRUE(simSerial->abre(par->lado(1)));
        definePortaSerial(link(), 1);
    }
    // The fixture keeps one active server with one device behind it, so a second call would
    // replace the first. The server must be listening before its port is passed to the link.
    void ativo(DispositivoSimulado* d)
    {
        servidor = std::make_unique<ServidorAtivoFalso>();
        servidor->dispositivo = d;
        ASSERT_TRUE(servidor->escuta());
        defineServAtivo(link(), QStringLiteral("127.0.0.1"), servidor->porta());
        link().servicos.equip = nullptr;
    }

    std::unique_ptr<DialogosRoteiro> dialogos;
    std::unique_ptr<BancoTeste> banco;
    std::vector<std::unique_ptr<DispositivoSimulado>> dispositivos;
    std::unique_ptr<ParPty> par;
    std::unique_ptr<SimuladorSerial> simSerial;
    std::vector<std::unique_ptr<SimuladorTcp>> tcps;
    std::unique_ptr<ServidorAtivoFalso> servidor;
};

// Two meters on one pty, two on TCP, one via the active server, one silent, one that
// answers with another serial: query order, one device per tick, failures skipped until a
// rebuild, clocks set from 60 s off and logged, nothing stored for the wrong device.
TEST_F(PainelTeste, CenarioDeSeisMedidores)
{
    const QDateTime agora = QDateTime::currentDateTime();
    // Drops the milliseconds, so that the offsets below are exact whole seconds. A leftover
    // fraction could move the 59 s and 60 s cases across the limit they are meant to test.
    const QDateTime inteiro = agora.addMSecs(-agora.time().msec());
    RelogioCorrido relogio;
    relogio.base = inteiro;
    DispositivoSimulado* a = novo("KM4300T", "100001", 1);
    DispositivoSimulado* b = novo("KM4300T", "100002", 2);
    DispositivoSimulado* c = novo("KM4300T", "100003");
    DispositivoSimulado* d = novo("KM4300T", "999999");   // registered as 100004
    DispositivoSimulado* e = novo("KM4300T", "100005");
    DispositivoSimulado* f = novo("KM4300T", "100006");   // silent
    // The pair 59 and 60 brackets the limit: the first clock must be left alone, the second set.
    // Device d is 600 s off, far beyond the limit, so an untouched clock there shows that the
    // serial check stopped the adjustment and not a small difference.
    a->defineRelogio(inteiro.addSecs(-59));
    b->defineRelogio(inteiro.addSecs(-60));
    d->defineRelogio(inteiro.addSecs(-600));
    relogio.desde.start();
    Relogio::instala(&relogio);
    f->falhas.silencio = true;
    // Gives the counters 1000 to 6000 in the order a to f, so a stored value tells which device it
    // came from: code 13 must hold 3000, for instance.
    int n = 0;
    for (DispositivoSimulado* x : {a, b, c, d, e, f})
        Poe32(x->input, 27, 1000u * quint32(++n));
    pty({a, b});
    const quint16 pc = tcp(c), pd = tcp(d), pf = tcp(f);
    ativo(e);
    // Inserted out of order: the list comes by model and serial.
    equip(16, "KM4300T", "100006", "T", 1, pf);
    equip(12, "KM4300T", "100002", "S", 2);
    equip(15, "KM4300T", "100005", "A", 1);
    equip(11, "KM4300T", "100001", "S", 1);
    equip(14, "KM4300T", "100004", "T", 1, pd);
    equip(13, "KM4300T", "100003", "T", 1, pc);

    VistaMemoria vista;
    PortaPainelLink porta(link_, &janela);
    LeitorConsumo leitor;
    QStringList log;
    CicloPainel ciclo(porta, porta, relogio, *dialogos, leitor, vista, modData::vgConexao(),
                      [&](const QString& t) { log.append(t); });
    ASSERT_EQ(ciclo.ativa(), 500);
    EXPECT_EQ(ciclo.tick(), 0) << "no installation: the timer stays off";
    EXPECT_EQ(ciclo.selecionaInstalacao(7), 500);
    // Six ticks cover six devices because the first one both rebuilds the list and polls its first
    // device.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ciclo.tick(), 500);
    EXPECT_EQ(vista.polidos(), (QStringList{"100001", "100002", "100003", "100004", "100005", "100006"}));
    // The wrong device and the silent one are marked failed, and only they.
    EXPECT_EQ(vista.falhasVistas.keys(), (QList<int>{3, 5}));
    ASSERT_EQ(vista.montados.size(), 6u);
    EXPECT_EQ(vista.montados[3].codigo, 14);
    EXPECT_EQ(vista.montados[5].codigo, 16);

    // The readings of the good ones, as the first of the day; nothing for the others.
    for (const auto& [codigo, kwh] : {std::pair{11, 1000}, {12, 2000}, {13, 3000}, {15, 5000}}) {
        EXPECT_EQ(Valor(QStringLiteral("SELECT KWH_ULTIMA FROM EQUIP WHERE CODIGO=?"), codigo).toDouble(), kwh) << codigo;
        EXPECT_EQ(Valor(QStringLiteral("SELECT KWH_PRIMEIRA FROM EQUIP WHERE CODIGO=?"), codigo).toDouble(), kwh) << codigo;
        EXPECT_EQ(Valor(QStringLiteral("SELECT DATA_ENTRADA_KWH FROM EQUIP WHERE CODIGO=?"), codigo).toDate(), QDate::currentDate());
    }
    for (int codigo : {14, 16}) {
        EXPECT_TRUE(Valor(QStringLiteral("SELECT KWH_ULTIMA FROM EQUIP WHERE CODIGO=?"), codigo).isNull()) << codigo;
        EXPECT_TRUE(Valor(QStringLiteral("SELECT DATA_ENTRADA_KWH FROM EQUIP WHERE CODIGO=?"), codigo).isNull()) << codigo;
    }
    EXPECT_TRUE(d->escritas.isEmpty()) << "the wrong device's clock was set";
    EXPECT_TRUE(a->escritas.isEmpty()) << "59 s off was set";
    EXPECT_FALSE(b->escritas.isEmpty()) << "60 s off was left";
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains(QLatin1String("100002"))) << log[0].toStdString();

    // The next pass polls the four good ones only; the silent one costs nothing more.
    const int pedidosSilencioso = f->pedidos;
    Poe32(c->input, 27, 3250);
    // A failed position still uses up its tick, so six ticks make one whole pass but only four
    // polls. The first reading stays at 3000, which makes the day of device c 3250 - 3000 = 250.
    for (int i = 0; i < 6; ++i)
        ciclo.tick();
    EXPECT_EQ(vista.polidos().mid(6), (QStringList{"100001", "100002", "100003", "100005"}));
    EXPECT_EQ(f->pedidos, pedidosSilencioso);
    EXPECT_EQ(vista.exibidos[2].canais[0].dia, 250);
    EXPECT_EQ(Valor(QStringLiteral("SELECT KWH_PRIMEIRA FROM EQUIP WHERE CODIGO=?"), 13).toDouble(), 3000);
    EXPECT_GE(vista.falhasVistas[5], 2);

    // A rebuild forgets the failures and starts again from the first device.
    ciclo.escondeConfiguracao();
    ciclo.tick();
    EXPECT_EQ(vista.polidos().last(), QLatin1String("100001"));
    EXPECT_EQ(vista.montagens, 2);
    // The devices that failed before are read again in this pass.
    for (int i = 0; i < 5; ++i)
        ciclo.tick();
    // The first two passes left 6 + 4 = 10 announcements, so the third pass starts at index 10.
    EXPECT_EQ(vista.polidos().mid(10), (QStringList{"100001", "100002", "100003", "100004", "100005", "100006"}));
    // The installed clock is a local of this test and must be taken out before it is destroyed.
    Relogio::instala(nullptr);
}

// A device without address is marked and said once; the others go on being polled.
TEST_F(PainelTeste, SemEnderecoEMarcadoUmaVez)
{
    DispositivoSimulado* a = novo("KM4300T", "100001");
    Poe32(a->input, 27, 700);
    equip(21, "KM4300T", "100001", "T", 1, tcp(a));
    // Address 0 is what makes this device count as having none.
    equip(22, "KM4300T", "100002", "T", 0, 1);
    VistaMemoria vista;
    PortaPainelLink porta(link_, &janela);
    LeitorConsumo leitor;
    CicloPainel ciclo(porta, porta, Relogio::atual(), *dialogos, leitor, vista, modData::vgConexao());
    ciclo.selecionaInstalacao(7);
    // Six ticks over two devices give three turns each: three polls of the first and three failure
    // marks for the second, with the message on its first turn only.
    for (int i = 0; i < 6; ++i)
        ciclo.tick();
    EXPECT_EQ(vista.polidos(), (QStringList{"100001", "100001", "100001"}));
    EXPECT_EQ(vista.infos.filter(TextoRes(1455)).size(), 1);
    EXPECT_EQ(vista.falhasVistas[1], 3);
    EXPECT_TRUE(dialogos->mostradas().isEmpty());
}

// The day's first reading whose write failed is written again at the next poll, so the
// stored day survives a restart.
TEST_F(PainelTeste, PrimeiraLeituraRegravadaAposFalhaDeGravacao)
{
    DispositivoSimulado* a = novo("KM4300T", "100001");
    Poe32(a->input, 27, 700);
    equip(21, "KM4300T", "100001", "T", 1, tcp(a));
    Executa(QStringLiteral("CREATE TABLE RECUSA_EQUIP (N INTEGER)"), {});
    Executa(QStringLiteral("CREATE EXCEPTION EX_RECUSA_EQUIP 'recusado'"), {});
    // The table works as a switch: while it holds a row, any UPDATE of EQUIP raises the exception,
    // and emptying it lets the writes through again. The test can thus turn the refusal on and off
    // with plain statements.
    Executa(QStringLiteral("CREATE TRIGGER TR_RECUSA_EQUIP FOR EQUIP BEFORE UPDATE AS BEGIN "
                           "IF (EXISTS(SELECT 1 FROM RECUSA_EQUIP)) THEN EXCEPTION EX_RECUSA_EQUIP; END"),
            {});
    Executa(QStringLiteral("INSERT INTO RECUSA_EQUIP VALUES (1)"), {});
    VistaMemoria vista;
    PortaPainelLink porta(link_, &janela);
    LeitorConsumo leitor;
    CicloPainel ciclo(porta, porta, Relogio::atual(), *dialogos, leitor, vista, modData::vgConexao());
    ciclo.selecionaInstalacao(7);
    // Ticks until one more reading is announced, four times at most, so that a cycle that stops
    // polling fails the test instead of hanging it. The ASSERT leaves only the lambda.
    auto umaLeitura = [&] {
        const auto antes = vista.polidos().size();
        for (int i = 0; i < 4 && vista.polidos().size() == antes; ++i)
            ciclo.tick();
        ASSERT_EQ(vista.polidos().size(), antes + 1);
    };
    dialogos->responde(Dialogos::Ignorar);
    umaLeitura();
    EXPECT_TRUE(Valor(QStringLiteral("SELECT KWH_PRIMEIRA FROM EQUIP WHERE CODIGO=?"), 21).isNull());
    // The failure was told, never passed over.
    ASSERT_EQ(dialogos->mostradas().size(), 1);
    EXPECT_EQ(dialogos->mostradas()[0].botoes, Dialogos::AbortarRepetirIgnorar);
    EXPECT_TRUE(dialogos->mostradas()[0].texto.contains(QStringLiteral("frmPainelConsumo, tmComm_Timer")));

    Executa(QStringLiteral("DELETE FROM RECUSA_EQUIP"), {});
    Poe32(a->input, 27, 750);
    umaLeitura();
    // The second poll read 750, yet the first value of the day must be 700: the cycle kept it in
    // memory after the refused write. The day is then 750 - 700 = 50. Had the failed value been
    // dropped, the first would be 750 and the day 0.
    EXPECT_EQ(Valor(QStringLiteral("SELECT KWH_PRIMEIRA FROM EQUIP WHERE CODIGO=?"), 21).toDouble(), 700);
    EXPECT_EQ(Valor(QStringLiteral("SELECT KWH_ULTIMA FROM EQUIP WHERE CODIGO=?"), 21).toDouble(), 750);
    EXPECT_EQ(vista.exibidos[0].canais[0].dia, 50);
    EXPECT_EQ(dialogos->mostradas().size(), 1);
}

// The dialogs of the program that run a step of the test's own before answering.
struct DialogosComPasso : DialogosRoteiro {
    DialogosComPasso() : DialogosRoteiro(true) {}
    std::function<void()> antes;
    Resposta mostra(const Mensagem& m) override
    {
        if (antes)
            antes();
        return DialogosRoteiro::mostra(m);
    }
};

// A day value the database refuses goes to the error report: Ignore shows the reading and
// goes on to the next device, Abort ends the tick and the next tick polls the same device,
// Retry writes it again.
TEST_F(PainelTeste, DiaRecusadoVaiAoRelatoDeErro)
{
    DispositivoSimulado* a = novo("KM4300T", "100001");
    DispositivoSimulado* b = novo("KM4300T", "100002");
    Poe32(a->input, 27, 700);
    Poe32(b->input, 27, 900);
    equip(21, "KM4300T", "100001", "T", 1, tcp(a));
    equip(22, "KM4300T", "100002", "T", 1, tcp(b));
    Executa(QStringLiteral("CREATE TABLE RECUSA_EQUIP (N INTEGER)"), {});
    Executa(QStringLiteral("CREATE EXCEPTION EX_RECUSA_EQUIP 'dia recusado'"), {});
    // Only code 21 is refused, so the second device can show that the cycle goes on: its 900 must
    // be stored in all the cases.
    Executa(QStringLiteral("CREATE TRIGGER TR_RECUSA_EQUIP FOR EQUIP BEFORE UPDATE AS BEGIN "
                           "IF (NEW.CODIGO = 21 AND EXISTS(SELECT 1 FROM RECUSA_EQUIP)) THEN EXCEPTION EX_RECUSA_EQUIP; END"),
            {});
    const struct {
        const char* nome;
        std::initializer_list<Dialogos::Resposta> respostas;
        bool liberaAoPerguntar;  // the refusal ends while the question is up
        bool exibido;            // the first device shown after the first tick
        QStringList polidos;     // the first three ticks
        int relatos;
    } casos[] = {
        {"ignorar", {Dialogos::Ignorar}, false, true, {"100001", "100002", "100001"}, 2},
        {"abortar", {Dialogos::Abortar, Dialogos::Ignorar}, false, false, {"100001", "100001", "100002"}, 2},
        {"repetir", {Dialogos::Repetir}, true, true, {"100001", "100002", "100001"}, 1},
    };
    for (const auto& c : casos) {
        // The switch is emptied first because the UPDATE below touches row 21 and would be refused
        // if the previous case left it on. Clearing the day columns makes the next poll a first
        // reading again, and the new cycle and reader carry nothing over in memory.
        Executa(QStringLiteral("DELETE FROM RECUSA_EQUIP"), {});
        Executa(QStringLiteral("UPDATE EQUIP SET KWH_ULTIMA=NULL, KWH_PRIMEIRA=NULL, DATA_ENTRADA_KWH=NULL"), {});
        Executa(QStringLiteral("INSERT INTO RECUSA_EQUIP VALUES (1)"), {});
        DialogosComPasso d;
        d.defineSemRoteiro(Dialogos::Ignorar);
        d.responde(c.respostas);
        if (c.liberaAoPerguntar)
            d.antes = [] { Executa(QStringLiteral("DELETE FROM RECUSA_EQUIP"), {}); };
        VistaMemoria vista;
        PortaPainelLink porta(link_, &janela);
        LeitorConsumo leitor;
        CicloPainel ciclo(porta, porta, Relogio::atual(), d, leitor, vista, modData::vgConexao());
        ciclo.selecionaInstalacao(7);
        for (int i = 0; i < 4 && vista.polidos().isEmpty(); ++i)
            ciclo.tick();
        ASSERT_EQ(vista.polidos().size(), 1) << c.nome;
        EXPECT_EQ(vista.exibidos.contains(0), c.exibido) << c.nome;
        // The value is stored after the first poll only where the refusal was lifted while the
        // question was up.
        EXPECT_EQ(Valor(QStringLiteral("SELECT KWH_ULTIMA FROM EQUIP WHERE CODIGO=?"), 21).isNull(), !c.liberaAoPerguntar)
            << c.nome;
        ciclo.tick();
        ciclo.tick();
        EXPECT_EQ(vista.polidos(), c.polidos) << c.nome;
        EXPECT_EQ(d.pendentes(), 0) << c.nome;
        ASSERT_EQ(d.mostradas().size(), c.relatos) << c.nome;
        for (const Dialogos::Mensagem& m : d.mostradas()) {
            EXPECT_EQ(m.botoes, Dialogos::AbortarRepetirIgnorar) << c.nome;
            EXPECT_TRUE(m.texto.contains(QStringLiteral("frmPainelConsumo, tmComm_Timer"))) << c.nome;
            EXPECT_TRUE(m.texto.contains(QStringLiteral("dia recusado"))) << c.nome;
        }
        EXPECT_EQ(Valor(QStringLiteral("SELECT KWH_ULTIMA FROM EQUIP WHERE CODIGO=?"), 22).toDouble(), 900) << c.nome;
    }
}

// KM4800 energy channels (type 0 blank, 1 kWh, 2 MWh) and firmware scaling of the counter.
struct CasoConsumo {
    const char* nome;
    const char* ref;
    const char* versao;
    std::array<quint16, 4> tipos;
    quint32 contador;        // registers 27-28, or each channel's first two registers
    quint16 relacao;         // register 2
    quint16 multiplicador;   // register 17
    bool ok;
    // An empty optional means a channel that must be disabled and store nothing. With ok false the
    // remaining expectations are not looked at.
    std::array<std::optional<double>, 4> valores;
    std::array<const char*, 4> grandezas;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of the struct;
// failures then print the case name.
void PrintTo(const CasoConsumo& c, std::ostream* os) { *os << c.nome; }

// For KM4100T, 3.00 keeps the raw 1000, while 3.01 gives 1000 x 1000/500 x 1 = 2000 and 3.10 gives
// 1000 x 250/500 x 2 = 1000. The KM4800T row passes with both factors at zero, so its channels are
// not scaled by them; MWh changes the unit and not the number.
const CasoConsumo kConsumo[] = {
    {"km4800_tipos", "KM4800T", "1.00", {0, 1, 2, 1}, 12345, 0, 0, true, {std::nullopt, 12345, 12345, 12345},
     {"", "kWh", "MWh", "kWh"}},
    {"km4100t_300_sem_escala", "KM4100T", "3.00", {}, 1000, 1000, 1, true, {1000}, {"kWh"}},
    {"km4100t_301_com_escala", "KM4100T", "3.01", {}, 1000, 1000, 1, true, {2000}, {"kWh"}},
    {"km4100t_310_com_escala", "KM4100T", "3.10", {}, 1000, 250, 2, true, {1000}, {"kWh"}},
    {"multiplicador_zero_falha", "KM4300T", "1.00", {}, 1000, 500, 0, false, {}, {}},
    {"relacao_zero_com_escala_falha", "KM4300T", "1.00", {}, 1000, 0, 1, false, {}, {}},
};

class LeitorConsumoTabela : public PainelTeste, public ::testing::WithParamInterface<CasoConsumo> {};

TEST_P(LeitorConsumoTabela, LeOCanalComoOModelo)
{
    const CasoConsumo& c = GetParam();
    DispositivoSimulado* d = novo(c.ref, "200001");
    d->versao = QLatin1String(c.versao);
    d->holding[2] = c.relacao;
    d->holding[17] = c.multiplicador;
    Poe32(d->input, 27, c.contador);
    // The counter is put in both register layouts, at 27 and at 67, 71, 75 and 79, with the types
    // at 83 to 86. The reader has to pick the layout by model.
    for (int k = 0; k < 4; ++k) {
        Poe32(d->input, 67 + 4 * k, c.contador);
        d->input[83 + k] = c.tipos[std::size_t(k)];
    }
    const quint16 p = tcp(d);
    equip(31, c.ref, "200001", "T", 1, p);
    VistaMemoria vista;
    PortaPainelLink porta(link_, &janela);
    LeitorConsumo leitor;
    CicloPainel ciclo(porta, porta, Relogio::atual(), *dialogos, leitor, vista, modData::vgConexao());
    ciclo.selecionaInstalacao(7);
    ciclo.tick();
    ASSERT_EQ(vista.polidos().size(), 1);
    EXPECT_EQ(vista.falhasVistas.isEmpty(), c.ok);
    if (!c.ok) {
        EXPECT_TRUE(Valor(QStringLiteral("SELECT KWH_ULTIMA FROM EQUIP WHERE CODIGO=?"), 31).isNull());
        return;
    }
    const ExibicaoEquip& ex = vista.exibidos[0];
    static const char* const kColunas[] = {"KWH_ULTIMA", "KWH2_ULTIMA", "KWH3_ULTIMA", "KWH4_ULTIMA"};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(ex.canais[k].habilitado, c.valores[k].has_value()) << k;
        const QVariant gravado =
            Valor(QStringLiteral("SELECT %1 FROM EQUIP WHERE CODIGO=?").arg(QLatin1String(kColunas[k])), 31);
        // Column names cannot be bound as parameters, so the query above takes them from the fixed
        // table through arg().
        if (c.valores[k]) {
            EXPECT_DOUBLE_EQ(ex.canais[k].valor, *c.valores[k]) << k;
            EXPECT_EQ(ex.canais[k].grandeza, QLatin1String(c.grandezas[k])) << k;
            EXPECT_DOUBLE_EQ(gravado.toDouble(), *c.valores[k]) << k;
        } else {
            EXPECT_TRUE(gravado.isNull()) << "a blank channel stored " << gravado.toString().toStdString();
        }
    }
}

// The case names become part of the test names, so they must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Casos, LeitorConsumoTabela, ::testing::ValuesIn(kConsumo),
                         [](const auto& i) { return std::string(i.param.nome); });

// Pulse inputs: the selected variable, units, range and day limits.
struct CasoMedida {
    const char* nome;
    const char* ref;
    int varSel;           // input 1
    int unidade;          // of the selected variable
    qint32 minimo, maximo, limiteDia;
    quint32 volume, vazao;    // input 1
    quint16 tipoCanal3;       // KM4800: channel 3 energy
    double valor;
    bool k;
    bool alarme;
    // Empty when nothing alarms, false when the value is out of range, true when the day limit was
    // reached.
    std::optional<bool> vistaDia;
    int canais;
};

void PrintTo(const CasoMedida& c, std::ostream* os) { *os << c.nome; }

// Both range limits are inclusive: 500 and 900 pass, 499 and 901 alarm. Unit 0 on the KM4800T
// divides by 1000, so 12345 shows as 12.345, while unit 1 keeps the number and shows the k. The
// flow row selects variable 2 and must show 7, not the volume 900.
const CasoMedida kMedida[] = {
    {"minimo_em_faixa", "KM4300T", 1, 2, 500, 900, 0, 500, 7, 0, 500, false, false, std::nullopt, 2},
    {"maximo_em_faixa", "KM4300T", 1, 2, 500, 900, 0, 900, 7, 0, 900, false, false, std::nullopt, 2},
    {"abaixo_alarma", "KM4300T", 1, 2, 500, 900, 0, 499, 7, 0, 499, false, true, false, 2},
    {"acima_alarma", "KM4300T", 1, 2, 500, 900, 0, 901, 7, 0, 901, false, true, false, 2},
    {"vazao_mostrada", "KM4300T", 2, 1, 0, kSemLimite, 0, 900, 7, 0, 7, true, false, std::nullopt, 2},
    {"km4800_m3_divide", "KM4800T", 1, 0, 0, kSemLimite, 0, 12345, 7, 1, 12.345, false, false, std::nullopt, 4},
    {"km4800_litros_k", "KM4800T", 1, 1, 0, kSemLimite, 0, 12345, 7, 1, 12345, true, false, std::nullopt, 4},
    {"limite_dia_zero_desliga", "KM4300T", 1, 2, 0, kSemLimite, 0, 900, 7, 0, 900, false, false, std::nullopt, 2},
};

class LeitorMedidaTabela : public PainelTeste, public ::testing::WithParamInterface<CasoMedida> {};

TEST_P(LeitorMedidaTabela, MostraAEntradaComoConfigurada)
{
    const CasoMedida& c = GetParam();
    DispositivoSimulado* d = novo(c.ref, "300001");
    const bool km4800 = QLatin1String(c.ref) == QLatin1String("KM4800T");
    // On the KM4800T both volume and flow take two registers in each channel, and register 85
    // holds the type of channel 3. The other model has a 32-bit volume at 57 and a single-register
    // flow at 59, with the second input right after.
    if (km4800) {
        for (int k = 0; k < 4; ++k) {
            Poe32(d->input, 67 + 4 * k, c.volume);
            Poe32(d->input, 69 + 4 * k, c.vazao);
        }
        d->input[85] = c.tipoCanal3;
    } else {
        Poe32(d->input, 57, c.volume);
        d->input[59] = quint16(c.vazao);
        Poe32(d->input, 60, 1);
        d->input[62] = 1;
    }
    equip(41, c.ref, "300001", "T", 1, tcp(d));
    VistaMemoria vista;
    PortaPainelLink porta(link_, &janela);
    ConfigPainelED cfg;
    // The arrays are indexed by input and variable number, counted from 1. The loop gives all
    // inputs a plain unit and no upper limit; the values of the case for input 1 must come after
    // it or they would be overwritten.
    for (int n = 1; n <= 4; ++n) {
        cfg.varSel[std::size_t(n)] = 1;
        for (int v = 1; v <= 2; ++v) {
            cfg.unidade[std::size_t(n)][std::size_t(v)] = 2;
            cfg.vlrMax[std::size_t(n)][std::size_t(v)] = kSemLimite;
        }
    }
    cfg.varSel[1] = c.varSel;
    cfg.unidade[1][std::size_t(c.varSel)] = c.unidade;
    cfg.vlrMin[1][std::size_t(c.varSel)] = c.minimo;
    cfg.vlrMax[1][std::size_t(c.varSel)] = c.maximo;
    cfg.vlrAlm[1][std::size_t(c.varSel)] = c.limiteDia;
    LeitorMedida leitor(cfg);
    CicloPainel ciclo(porta, porta, Relogio::atual(), *dialogos, leitor, vista, modData::vgConexao());
    ciclo.selecionaInstalacao(7);
    ciclo.tick();
    ASSERT_TRUE(vista.falhasVistas.isEmpty());
    const ExibicaoEquip& ex = vista.exibidos[0];
    EXPECT_DOUBLE_EQ(ex.canais[0].valor, c.valor);
    EXPECT_EQ(ex.canais[0].mostraK, c.k);
    EXPECT_EQ(ex.canais[0].alarme, c.alarme);
    EXPECT_EQ(ex.canais[0].vistaDia, c.vistaDia);
    EXPECT_EQ(ex.canais[0].dia, 0) << "the first poll of the day";
    // A channel 3 configured as energy is not a pulse input, so it is disabled here even on the
    // model with four channels.
    for (int k = 1; k < 4; ++k)
        EXPECT_EQ(ex.canais[std::size_t(k)].habilitado, k < c.canais && !(k == 2 && c.tipoCanal3 != 0)) << k;
    // The day counts on the volume counter, whatever variable is shown.
    const double volume = km4800 && leitor.config().unidade[1][1] == 0 ? c.volume / 1000.0 : c.volume;
    EXPECT_DOUBLE_EQ(Valor(QStringLiteral("SELECT ED1_PRIMEIRA FROM EQUIP WHERE CODIGO=?"), 41).toDouble(),
                     std::round(volume * 1000) / 1000);
    if (!km4800 || c.tipoCanal3 != 0) {
        EXPECT_TRUE(Valor(QStringLiteral("SELECT ED3_ULTIMA FROM EQUIP WHERE CODIGO=?"), 41).isNull());
    }

    // A day limit reached by the volume counted since the first reading alarms.
    Poe32(d->input, km4800 ? 67 : 57, c.volume + 2000);
    // A limit of 1 is reached in all the rows, as the day is 2000, or 2 where the unit divides by
    // 1000. The last row keeps 0 to show that zero turns the limit off. The name is compared as a
    // std::string, so the text counts and not the pointer.
    cfg.vlrAlm[1][std::size_t(c.varSel)] = c.limiteDia == 0 && c.nome == std::string("limite_dia_zero_desliga") ? 0 : 1;
    // The configuration is replaced in the same reader between two polls, and the day must still
    // count from the first reading.
    leitor.defineConfig(cfg);
    ciclo.tick();
    const ExibicaoEquip& ex2 = vista.exibidos[0];
    const double dia = km4800 && leitor.config().unidade[1][1] == 0 ? 2 : 2000;
    EXPECT_DOUBLE_EQ(ex2.canais[0].dia, dia);
    const bool alarmeDia = leitor.config().vlrAlm[1][std::size_t(c.varSel)] > 0;
    // The added 2000 also takes the rows with a maximum of 900 out of range, yet true is expected
    // there: the day limit takes precedence over the range.
    EXPECT_EQ(ex2.canais[0].vistaDia == std::optional<bool>(true), alarmeDia);
}

INSTANTIATE_TEST_SUITE_P(Casos, LeitorMedidaTabela, ::testing::ValuesIn(kMedida),
                         [](const auto& i) { return std::string(i.param.nome); });

}  // namespace
