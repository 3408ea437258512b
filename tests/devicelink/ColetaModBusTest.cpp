// Collection runs against the simulated meter memory on a real embedded database: what a
// run stores, what a second run reads, stops and kills in the middle, failed requests and
// failed inserts.
#include "BancoTeste.h"
#include "Banco.h"
#include "ColetaModBus.h"
#include "ConsultasTeste.h"
#include "ContagemMotor.h"
#include "Dialeto.h"
#include "Globais.h"
#include "MedidorConsumo.h"
#include "DispositivoDireto.h"
#include "Relogio.h"
#include "RelogioFixo.h"
#include "TrataErro.h"

#include <QCoreApplication>
#include "Filhos.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

using namespace Coleta;

namespace {

const QDateTime kAgora(QDate(2024, 6, 1), QTime(12, 0));
const QDateTime kInicio(QDate(2024, 1, 1), QTime(0, 0));
constexpr qint32 kCodEquip = 7;

// The meter's rings: measurements 0 … 100, occurrences 200 … 230, harmonic waveforms
// 300 … 320.
struct Medidor : MedidorConsumo {
    Medidor() : MedidorConsumo(kInicio, 0, 200, 300) {}
};

EquipColeta Equip()
{
    return {.codigo = kCodEquip, .ref = QStringLiteral("KM8530R"), .serie = QStringLiteral("00123D"),
            .versao = QStringLiteral("2.30")};
}

DetEquipColeta Det()
{
    return {.grandEI = 0, .grandQR = 100, .ocorreEI = 200, .ocorreQR = 30, .chEI = 300, .chQR = 20, .chTR = 16,
            .eveStart = QStringLiteral("26"), .eveEnd = QStringLiteral("27")};
}

// A run on the meter; run: the run is kept once it ended, as a window keeps its last run
// (the previous one ends first).
ResultadoColeta Corre(Medidor& m, DispositivoDireto& d, OpcoesColeta o = {}, EquipColeta e = Equip(),
                      std::unique_ptr<ColetaModBus>* run = nullptr)
{
    (void)m;
    if (run)
        run->reset();
    auto nova = std::make_unique<ColetaModBus>(modData::vgConexao(), d, e, Det(), o, [] { return kAgora; });
    const ResultadoColeta r = nova->executa();
    if (run)
        *run = std::move(nova);
    return r;
}

// The same meter with a measurement ring of 1001 records (1000 … 2000), large enough for
// a run to commit several groups of blocks before its first pass ends.
constexpr int kAnelEI = 1000;
constexpr int kAnelQR = 1000;

DetEquipColeta DetAnel()
{
    DetEquipColeta d = Det();
    d.grandEI = kAnelEI;
    d.grandQR = kAnelQR;
    return d;
}

// 1300 measurements (the ring wraps, its write address 1298) and the other areas as grava.
void GravaAnelGrande(Medidor& m)
{
    m.mem.defineMedidas(kAnelEI, kAnelQR);
    m.grava(130);
    m.mem.gravaMedidas(m.gerador, 1170);
    m.gravaConsumo(10);
}

ResultadoColeta CorreAnel(DispositivoDireto& d)
{
    ColetaModBus run(modData::vgConexao(), d, Equip(), DetAnel(), {}, [] { return kAgora; });
    return run.executa();
}

// The record reads the meter answered inside one of its areas (first … last address), in
// order: (address, registers / 16). A run reads the stored position and the write address
// of a ring first, then walks it.
QList<QPair<int, int>> Leituras(const Medidor& m, int primeiro, int ultimo)
{
    QList<QPair<int, int>> r;
    for (const auto& l : m.mem.leituras)
        if (l.first >= primeiro && l.first <= ultimo)
            r.append({l.first, l.second / 16});
    return r;
}

// The records of a ring's walk: its reads after the two position checks.
int RegistrosDoPercurso(const Medidor& m, int primeiro, int ultimo)
{
    int n = 0;
    for (const auto& l : Leituras(m, primeiro, ultimo).mid(2))
        n += l.second;
    return n;
}

// The rows of the equipment equal the device's records, none provisional.
void ConfereIgual(Medidor& m)
{
    QSqlDatabase db = modData::vgConexao();
    const QString eq = QString::number(kCodEquip);
    EXPECT_EQ(Datas(db, "SELECT DATA FROM MEDIDAS WHERE CODIGO='01' AND COD_EQUIP=" + eq),
              m.instantes(AreaMemoria::Medidas, 0, 100));
    EXPECT_EQ(Datas(db, "SELECT DATA FROM MEDIDAS WHERE CODIGO<>'01' AND COD_EQUIP=" + eq),
              m.instantes(AreaMemoria::Ocorrencias, 200, 30));
    EXPECT_EQ(Datas(db, "SELECT DATA FROM CH WHERE COD_EQUIP=" + eq),
              m.instantes(AreaMemoria::Harmonicos, 300, 20));
    EXPECT_EQ(Datas(db, "SELECT DATA FROM MOV_ED WHERE COD_EQUIP=" + eq),
              m.instantes(AreaMemoria::Consumo, kConsumoInicio, kConsumoRegistros - 1));
    EXPECT_EQ(Conta(db, "SELECT COUNT(*) FROM MEDIDAS WHERE CLIENTE<>''"), 0);
    EXPECT_EQ(Conta(db, "SELECT COUNT(*) FROM CH WHERE CLIENTE<>''"), 0);
    EXPECT_EQ(Conta(db, "SELECT COUNT(*) FROM MED_CONSUMO WHERE CLIENTE<>''"), 0);
    EXPECT_EQ(Conta(db, "SELECT COUNT(*) FROM MOV_ED WHERE CLIENTE<>''"), 0);
}

class ColetaModBusTeste : public TesteComBanco {
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        relogio = std::make_unique<RelogioFixo>(kAgora, true);
    }

    // A run in a helper process on this test's database (closed meanwhile), killed once it
    // has made `apos` requests; the database is open again afterwards. anel: the run of the
    // large wrapped ring.
    void mataAjudanteApos(int apos, bool anel)
    {
        banco->fecha();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUELMAR_COLETA_AJUDANTE"), banco->caminho());
        if (anel)
            env.insert(QStringLiteral("QUELMAR_COLETA_ANEL"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::SeparateChannels);
        MorreComOTeste(p);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ColetaAjudante.Corre")});
        ASSERT_TRUE(p.waitForStarted());
        int vistos = 0;
        QByteArray saida;
        while (vistos < apos && p.state() == QProcess::Running) {
            p.waitForReadyRead(200);
            saida += p.readAllStandardOutput();
            const int i = saida.lastIndexOf("PEDIDO ");
            if (i >= 0)
                vistos = saida.mid(i + 7, saida.indexOf('\n', i) - i - 7).toInt();
        }
        ASSERT_EQ(p.state(), QProcess::Running) << saida.toStdString();
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished();
        ASSERT_TRUE(banco->abre()) << banco->erro().toStdString();
    }

    std::unique_ptr<RelogioFixo> relogio;
};

// A whole run stores exactly the device's records; a second run with nothing new reads
// no record of the three rings beyond the position checks; after a wrap the rows again
// equal the device's.
TEST_F(ColetaModBusTeste, ColetaCompletaESeguintes)
{
    Medidor m;
    m.grava(60);
    m.gravaConsumo(30);
    DispositivoDireto d(m.dev);
    std::unique_ptr<ColetaModBus> run;
    ResultadoColeta r = Corre(m, d, {}, Equip(), &run);
    ASSERT_EQ(r.estado, ResultadoColeta::Concluida) << r.motivo.toStdString();
    ConfereIgual(m);
    EXPECT_EQ(r.implausiveis, 0);
    // Flows computed for the readings of the digital inputs.
    EXPECT_EQ(Conta(modData::vgConexao(), "SELECT COUNT(*) FROM MOV_ED WHERE VAZAO_1 IS NULL"), 0);

    m.mem.leituras.clear();
    r = Corre(m, d, {}, Equip(), &run);
    ASSERT_EQ(r.estado, ResultadoColeta::Concluida) << r.motivo.toStdString();
    // Each ring is asked only for its stored position and its write address.
    EXPECT_EQ(Leituras(m, 0, 100).size(), 2);
    EXPECT_EQ(Leituras(m, 200, 230).size(), 2);
    EXPECT_EQ(Leituras(m, 300, 320).size(), 2);

    m.grava(90);  // the measurement ring wraps, so do the others
    m.mem.leituras.clear();
    r = Corre(m, d, {}, Equip(), &run);
    ASSERT_EQ(r.estado, ResultadoColeta::Concluida) << r.motivo.toStdString();
    EXPECT_LE(RegistrosDoPercurso(m, 0, 100), 90 + 7);
    // Everything the device holds is stored (older rows stay as well).
    QSqlDatabase db = modData::vgConexao();
    const auto medidas = Datas(db, "SELECT DATA FROM MEDIDAS WHERE CODIGO='01'");
    for (const QDateTime& t : m.instantes(AreaMemoria::Medidas, 0, 100))
        EXPECT_TRUE(medidas.contains(t)) << t.toString().toStdString();
    EXPECT_EQ(medidas.size(), 150);
}

// A collection costs the engine what it stores, whatever the meter's history and the rows
// of other meters: with older rows of the meter in every register table and of 19 other
// meters (fixed, or portable ones whose rows carry their clients' codes), the run reads no
// table through and, of each, no more rows than it stores and reads back, besides a few
// index walks; with the engine's statistics of a site and with those a new database has.
TEST_F(ColetaModBusTeste, NaoLeOHistoricoDoEquipamento)
{
    struct Caso {
        const char* nome;
        const char* clienteDosOutros;
        bool estatisticas;
    };
    for (const Caso c : {Caso{"fixos, estatisticas do site", "", true}, Caso{"portateis, estatisticas do site", "C01", true},
                         Caso{"portateis, estatisticas da criacao", "C01", false}}) {
        SCOPED_TRACE(c.nome);
        // a database of its own, whose tables the engine has not sized yet in this process
        // (it sizes a table once, the first time it plans a statement on it)
        banco.reset();
        banco = std::make_unique<BancoTeste>();
        ASSERT_TRUE(banco->ok()) << banco->erro().toStdString();
        // 20 meters (this one among them), 500 older rows each
        ASSERT_TRUE(ExecutaSQL(modData::vgConexao(), QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER; DECLARE E INTEGER = 1; DECLARE D TIMESTAMP; DECLARE C VARCHAR(10); BEGIN "
            "WHILE (E <= 20) DO BEGIN I = 0; C = IIF(E = %1, '', '%2'); WHILE (I < 500) DO BEGIN "
            "D = DATEADD(-2 * :I HOUR TO TIMESTAMP '2023-12-01 00:00:00'); "
            "INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO) VALUES (:E,:C,:D,'01'); "
            "INSERT INTO CH (COD_EQUIP,CLIENTE,DATA) VALUES (:E,:C,:D); "
            "INSERT INTO MOV_ED (COD_EQUIP,CLIENTE,DATA,VAZAO_1,VAZAO_2,VAZAO_3,VAZAO_4) VALUES (:E,:C,:D,0,0,0,0); "
            "INSERT INTO MED_CONSUMO (COD_EQUIP,CLIENTE,DATA,PORTA) VALUES (:E,:C,:D,0); "
            "I = I + 1; END E = E + 1; END END").arg(kCodEquip).arg(QLatin1String(c.clienteDosOutros))));
        if (c.estatisticas)
            RecalculaEstatisticas(modData::vgConexao());
        Medidor m;
        m.grava(60);
        m.gravaConsumo(30);
        DispositivoDireto d(m.dev);
        const ContagemMotor antes(modData::vgConexao());
        const ResultadoColeta r = Corre(m, d);
        ASSERT_EQ(r.estado, ResultadoColeta::Concluida) << r.motivo.toStdString();
        for (const char* t : {"MEDIDAS", "CH", "MOV_ED", "MED_CONSUMO", "COLETAS"}) {
            const LeiturasTabela l = antes.desde(QLatin1String(t));
            EXPECT_EQ(l.naturais, 0) << t << ": " << l;
            EXPECT_LE(l.porIndice, 2 * (l.inseridas + l.atualizadas) + 20) << t << ": " << l;
        }
        // the other meters' rows keep their clients
        EXPECT_EQ(Conta(modData::vgConexao(), "SELECT COUNT(*) FROM MEDIDAS WHERE COD_EQUIP<>7 AND CLIENTE=''"),
                  c.clienteDosOutros[0] ? 0 : 19 * 500);
    }
}

// The consumption memory is read once, 4 records a request (1 over RTU frames on TCP),
// up to its last record and never past it.
TEST_F(ColetaModBusTeste, AreaDeConsumo)
{
    struct Caso {
        bool tcpDireto;
        int pedidos;
    };
    for (const Caso c : {Caso{false, 105}, Caso{true, 418}}) {
        SCOPED_TRACE(c.tcpDireto);
        Medidor m;
        m.gravaConsumo(418);
        m.mem.leituras.clear();
        DispositivoDireto d(m.dev);
        EquipColeta e = Equip();
        e.tcpDireto = c.tcpDireto;
        OpcoesColeta o;
        o.coletar = 4;
        const ResultadoColeta r = Corre(m, d, o, e);
        ASSERT_EQ(r.estado, ResultadoColeta::Concluida) << r.motivo.toStdString();
        EXPECT_EQ(Leituras(m, kConsumoInicio, kConsumoInicio + kConsumoRegistros - 1).size(), c.pedidos);
        QMap<int, int> vistos;
        for (const auto& l : m.mem.leituras)
            for (int a = l.first; a < l.first + l.second / 16; ++a)
                ++vistos[a];
        EXPECT_EQ(vistos.firstKey(), kConsumoInicio);
        EXPECT_EQ(vistos.lastKey(), kConsumoInicio + kConsumoRegistros - 1);
        for (int v : vistos)
            EXPECT_EQ(v, 1);
        EXPECT_EQ(Conta(modData::vgConexao(), "SELECT COUNT(*) FROM MED_CONSUMO WHERE COD_EQUIP=7"), 418);
        ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM MED_CONSUMO"));
        ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM MOV_ED"));
    }
}

// A stop at any point of a run, then a run to the end: every record stored once, no row
// left provisional, and the position never past what was stored.
TEST_F(ColetaModBusTeste, ParadaEmQualquerPonto)
{
    // Device requests before the stop: in the facts, mid measurement area, in the
    // consumption area, in the occurrences, inside a harmonic instant.
    for (int parada : {3, 12, 20, 40, 130, 140, 150, 160}) {
        SCOPED_TRACE(parada);
        ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM MEDIDAS"));
        ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM CH"));
        ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM MOV_ED"));
        ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM MED_CONSUMO"));
        ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM REG_POS"));
        Medidor m;
        m.grava(60);
        m.gravaConsumo(10);
        DispositivoDireto d(m.dev);
        d.pararApos = parada;
        ResultadoColeta r = Corre(m, d);
        EXPECT_EQ(r.estado, ResultadoColeta::Cancelada) << r.motivo.toStdString();
        EXPECT_EQ(Conta(modData::vgConexao(), "SELECT COUNT(*) FROM MEDIDAS WHERE CLIENTE<>''"), 0);
        d.pararApos = -1;
        r = Corre(m, d);
        ASSERT_EQ(r.estado, ResultadoColeta::Concluida) << r.motivo.toStdString();
        ConfereIgual(m);
    }
}

// What a stopped run sends: nothing when the stop came before it; when it comes during an
// exchange (the click is handled while the link waits for the answer), that exchange ends
// and not one request follows it, be it a next block, a retry of a silent request or the
// closing step's. What was sent up to the stop is what an unstopped run sends first.
TEST_F(ColetaModBusTeste, OQueUmaParadaEnvia)
{
    const auto limpa = [] {
        for (const char* t : {"MEDIDAS", "CH", "MOV_ED", "MED_CONSUMO", "REG_POS"})
            ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM ") + QLatin1String(t));
    };
    const auto texto = [](const QList<DispositivoFalso::Troca>& trocas) {
        QStringList r;
        for (const auto& t : trocas) {
            QStringList v;
            for (long x : t.valores)
                v.append(QString::number(x));
            r.append(QStringLiteral("%1:%2:%3:%4").arg(t.funcao).arg(t.inicio).arg(t.quantidade).arg(v.join(',')));
        }
        return r;
    };
    QStringList inteira;
    {
        limpa();
        Medidor m;
        m.grava(60);
        m.gravaConsumo(10);
        DispositivoDireto d(m.dev);
        ASSERT_EQ(Corre(m, d).estado, ResultadoColeta::Concluida);
        inteira = texto(d.trocas);
        ASSERT_GT(inteira.size(), 160);
    }
    struct Caso {
        const char* nome;
        int durante;    // the stop comes during this exchange (0: before the run)
        bool silencioso;
    };
    // In the facts, mid measurement area, in the consumption area, in the occurrences,
    // inside a harmonic instant, the last exchange; and retries of a device that does not
    // answer.
    for (const Caso& c : {Caso{"antes", 0, false}, Caso{"fatos", 2, false}, Caso{"medidas", 20, false},
                          Caso{"consumo", 40, false}, Caso{"ocorrencias", 140, false},
                          Caso{"harmonicos", 160, false}, Caso{"ultima", int(inteira.size()), false},
                          Caso{"sem_resposta_antes", 0, true}, Caso{"sem_resposta", 3, true}}) {
        SCOPED_TRACE(c.nome);
        limpa();
        Medidor m;
        m.grava(60);
        m.gravaConsumo(10);
        DispositivoDireto d(m.dev);
        d.silencioso = c.silencioso;
        if (c.durante == 0)
            d.defineParar(true);
        else
            d.aCada = [&d, &c](int feitos) {
                if (feitos == c.durante)
                    d.defineParar(true);
            };
        const ResultadoColeta r = Corre(m, d);
        EXPECT_EQ(r.estado, ResultadoColeta::Cancelada) << r.motivo.toStdString();
        EXPECT_EQ(int(d.trocas.size()), c.durante);
        if (c.silencioso)
            EXPECT_EQ(texto(d.trocas), QStringList(c.durante, QStringLiteral("3:42:2:")));
        else
            EXPECT_EQ(texto(d.trocas), inteira.mid(0, c.durante));
    }
}

// A failed request: an exception answer is a failed try whose code is shown; a silent
// device gives up after a minute of silence with code 103, not after hundreds of tries.
TEST_F(ColetaModBusTeste, PedidosQueFalham)
{
    {
        Medidor m;
        m.grava(10);
        m.dev.falhas.excecaoPadrao = 2;
        DispositivoDireto d(m.dev);
        const ResultadoColeta r = Corre(m, d);
        EXPECT_EQ(r.estado, ResultadoColeta::Falhou);
        EXPECT_EQ(r.codigoErro, 2);
        EXPECT_EQ(Conta(modData::vgConexao(), "SELECT COUNT(*) FROM MEDIDAS"), 0);
    }
    {
        Medidor m;
        m.grava(10);
        DispositivoDireto d(m.dev);
        d.silencioso = true;
        const ResultadoColeta r = Corre(m, d);
        EXPECT_EQ(r.estado, ResultadoColeta::Falhou);
        EXPECT_EQ(r.codigoErro, int(kErroSemResposta));
        // Two requests (the bank count and the facts), each given up after a minute.
        EXPECT_LE(d.relogio, 2 * (kSilencioMaximoMs + 5000));
        EXPECT_LT(d.feitos, 60);
    }
}

// An insert refused for another reason than a duplicate: the block is rolled back, the
// position stays before it, the run fails with the reason; a later run stores it all.
TEST_F(ColetaModBusTeste, InsercaoRecusada)
{
    // The refusal goes to the error log in both modes; only a run by hand shows the report.
    struct Caso {
        const char* nome;
        bool automatico;
    } casos[] = {{"by hand", false}, {"automatic", true}};
    QSqlDatabase db = modData::vgConexao();
    const QDateTime recusada = kInicio.addSecs(900 * 12);
    ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("CREATE EXCEPTION E_RECUSA 'recusado'")));
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("DELETE FROM MEDIDAS")));
        ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("DELETE FROM REG_POS")));
        ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("CREATE TRIGGER T_RECUSA FOR MEDIDAS BEFORE INSERT AS "
                                                  "BEGIN IF (NEW.DATA = '") + recusada.toString("yyyy-MM-dd hh:mm:ss")
                                       + QStringLiteral("') THEN EXCEPTION E_RECUSA; END")));
        QFile::remove(ArquivoErro());
        dialogos->limpa();
        Medidor m;
        m.grava(30);
        DispositivoDireto d(m.dev);
        OpcoesColeta o;
        o.coletar = 1;
        o.automatico = c.automatico;
        ResultadoColeta r = Corre(m, d, o);
        EXPECT_EQ(r.estado, ResultadoColeta::Falhou);
        EXPECT_FALSE(r.motivo.isEmpty());
        // Blocks of 7: 0 … 6 stored, 7 … 13 (with record 12) rolled back, nothing after.
        EXPECT_EQ(Conta(db, "SELECT COUNT(*) FROM MEDIDAS"), 7);
        EXPECT_EQ(Conta(db, "SELECT GRAND_L FROM REG_POS WHERE COD_EQUIP=7"), 6);
        QFile log(ArquivoErro());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QString relato = QString::fromUtf8(log.readAll());
        log.close();
        EXPECT_EQ(relato.count(QStringLiteral("frmColeta, Coleta_ModBus")), 1) << relato.toStdString();
        EXPECT_TRUE(relato.contains(QStringLiteral("recusado"))) << relato.toStdString();
        int relatos = 0;
        for (const auto& caixa : dialogos->mostradas())
            relatos += caixa.texto.contains(QStringLiteral("frmColeta, Coleta_ModBus")) ? 1 : 0;
        EXPECT_EQ(relatos, c.automatico ? 0 : 1);

        ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("DROP TRIGGER T_RECUSA")));
        QFile::remove(ArquivoErro());
        r = Corre(m, d, o);
        ASSERT_EQ(r.estado, ResultadoColeta::Concluida) << r.motivo.toStdString();
        EXPECT_EQ(Conta(db, "SELECT COUNT(*) FROM MEDIDAS"), 30);
        EXPECT_FALSE(QFile::exists(ArquivoErro()));
    }
}

// A harmonic instant of several records makes one row of this run; a row of that
// instant that belongs to a client is never touched.
TEST_F(ColetaModBusTeste, HarmonicosDeOutroCliente)
{
    Medidor m;
    m.grava(16);  // two instants
    QSqlDatabase db = modData::vgConexao();
    const QDateTime outro = kInicio.addSecs(600 + 7200);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO CH (COD_EQUIP, CLIENTE, DATA, CHV_TR) VALUES (7, '001', ?, 99)"));
    q.addBindValue(outro);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    DispositivoDireto d(m.dev);
    OpcoesColeta o;
    o.coletar = 3;
    const ResultadoColeta r = Corre(m, d, o);
    ASSERT_EQ(r.estado, ResultadoColeta::Concluida) << r.motivo.toStdString();
    EXPECT_EQ(Conta(db, "SELECT COUNT(*) FROM CH"), 2);
    EXPECT_EQ(Conta(db, "SELECT COUNT(*) FROM CH WHERE CLIENTE='' AND CHV_TR IS NOT NULL AND CHC_TR IS NOT NULL"), 1);
    EXPECT_EQ(Conta(db, "SELECT COUNT(*) FROM CH WHERE CLIENTE='001' AND CHV_TR=99 AND CHC_TR IS NULL"), 1);
}

// The device clock: 99 s off is left alone, 101 s off or unreadable is offered for
// correction; records dated before 2001 or too far ahead are not stored and the clock is
// corrected after the run, while a record of 2030 is stored when the clock says 2030.
TEST_F(ColetaModBusTeste, RelogioEDatas)
{
    struct Caso {
        const char* nome;
        int desvioSeg;  // device clock minus the computer's; 9999: unreadable
        bool pergunta;
    };
    for (const Caso c : {Caso{"99_s", 99, false}, Caso{"menos_99_s", -99, false}, Caso{"101_s", 101, true},
                         Caso{"menos_101_s", -101, true}, Caso{"ilegivel", 9999, true}}) {
        SCOPED_TRACE(c.nome);
        dialogos->limpa();
        dialogos->responde(Dialogos::Sim);
        Medidor m;
        m.grava(8);
        DispositivoDireto d(m.dev);
        DetEquipColeta det = Det();
        det.relogio = true;
        OpcoesColeta o;
        o.coletar = 2;
        ColetaModBus run(modData::vgConexao(), d, Equip(), det, o, [] { return kAgora; });
        int acertos = 0;
        run.leRelogio = [&] { return c.desvioSeg == 9999 ? QDateTime() : kAgora.addSecs(c.desvioSeg); };
        run.acertaRelogio = [&] { return ++acertos, true; };
        ASSERT_EQ(run.executa().estado, ResultadoColeta::Concluida);
        EXPECT_EQ(acertos, c.pergunta ? 1 : 0);
        EXPECT_EQ(dialogos->mostradas().size(), c.pergunta ? 1 : 0);
    }

    struct CasoData {
        const char* nome;
        QDateTime registro;
        QDateTime agora;
        bool gravado;
    };
    const QDateTime em2030(QDate(2030, 5, 1), QTime(8, 0));
    for (const CasoData& c : {CasoData{"2030", em2030, em2030.addDays(1), true},
                             CasoData{"antes_de_2001", QDateTime(QDate(2000, 12, 31), QTime(23, 0)), kAgora, false},
                             CasoData{"mais_de_0_9_dia_adiante", kAgora.addSecs(qint64(0.95 * 86400)), kAgora, false},
                             CasoData{"menos_de_0_9_dia_adiante", kAgora.addSecs(qint64(0.85 * 86400)), kAgora, true}}) {
        SCOPED_TRACE(c.nome);
        ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM MEDIDAS"));
        ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM REG_POS"));
        dialogos->limpa();
        Medidor m;
        ValoresMedida v;
        v.codigo = 30;
        v.instante = c.registro;
        v.tensao[0] = v.tensao[1] = v.tensao[2] = 127;
        m.mem.grava(AreaMemoria::Ocorrencias, RegistroSimulado::Medida(v));
        DispositivoDireto d(m.dev);
        DetEquipColeta det = Det();
        det.relogio = true;
        OpcoesColeta o;
        o.coletar = 2;
        const QDateTime agora = c.agora;
        ColetaModBus run(modData::vgConexao(), d, Equip(), det, o, [agora] { return agora; });
        int acertos = 0;
        run.leRelogio = [agora] { return agora; };
        run.acertaRelogio = [&] { return ++acertos, true; };
        const ResultadoColeta r = run.executa();
        ASSERT_EQ(r.estado, ResultadoColeta::Concluida);
        EXPECT_EQ(Conta(modData::vgConexao(), "SELECT COUNT(*) FROM MEDIDAS"), c.gravado ? 1 : 0);
        EXPECT_EQ(r.datasInvalidas, !c.gravado);
        EXPECT_EQ(acertos, c.gravado ? 0 : 1);
    }
}

// The probe multipliers come from the newest probe table not above the firmware, versions
// compared as numbers ("10.00" is above "3.00").
TEST_F(ColetaModBusTeste, PonteirasPorVersao)
{
    QSqlDatabase db = modData::vgConexao();
    struct Linha {
        const char* versao;
        const char* ponteira;
        int multi;
    };
    for (const Linha l : {Linha{"3.00", "P2", 2}, Linha{"3.00", "P1", 1}, Linha{"10.00", "P1", 5},
                          Linha{"10.00", "P2", 6}, Linha{"12.00", "P1", 9}}) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO PONTEIRAS (REF, VERSAO, PONTEIRA, CORRENTE, MULTI) VALUES ('KMTESTE', ?, ?, 0, ?)"));
        q.addBindValue(QString::fromLatin1(l.versao));
        q.addBindValue(QString::fromLatin1(l.ponteira));
        q.addBindValue(l.multi);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    struct Caso {
        const char* versao;
        QList<qint16> multi;
    };
    for (const Caso& c : {Caso{"10.50", {5, 6}}, Caso{"9.00", {1, 2}}, Caso{"3.00", {1, 2}}, Caso{"2.99", {}},
                         Caso{"12.00", {9}}})
        EXPECT_EQ(CarregaPonteiras(db, QStringLiteral("KMTESTE"), QString::fromLatin1(c.versao)), c.multi) << c.versao;
    // A model code from outside is a bound value.
    EXPECT_TRUE(CarregaPonteiras(db, QStringLiteral("X' OR '1'='1"), QStringLiteral("99")).isEmpty());
}

// Killed mid-way (the run in a helper process): the next run stores every record once.
TEST_F(ColetaModBusTeste, ProcessoMorto)
{
    for (int apos : {25, 60, 140}) {
        SCOPED_TRACE(apos);
        ASSERT_NO_FATAL_FAILURE(mataAjudanteApos(apos, false));

        Medidor m;
        m.grava(60);
        m.gravaConsumo(10);
        DispositivoDireto d(m.dev);
        const ResultadoColeta r = Corre(m, d);
        ASSERT_EQ(r.estado, ResultadoColeta::Concluida) << r.motivo.toStdString();
        ConfereIgual(m);
        for (const char* t : {"MEDIDAS", "CH", "MOV_ED", "MED_CONSUMO", "REG_POS"})
            ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM ") + QLatin1String(t));
    }
}

// The first collection of a meter whose three rings have wrapped (the older records lie
// after the write addresses) stopped at each block boundary: the next run finishes the
// pass the stopped one began, so every record the device holds is stored, once.
TEST_F(ColetaModBusTeste, AnelDadoParadoEmCadaBloco)
{
    // The requests of a whole run, to find the block boundaries of the three rings.
    QList<int> paradas;
    {
        Medidor m;
        m.grava(130);
        m.gravaConsumo(10);
        DispositivoDireto d(m.dev);
        ASSERT_EQ(Corre(m, d).estado, ResultadoColeta::Concluida);
        int ocorrenciasEHarmonicos = 0;
        for (int i = 0; i < d.historico.size(); ++i) {
            const auto [funcao, inicio] = d.historico.at(i);
            if (funcao != 4 || inicio >= kConsumoInicio)
                continue;
            if (inicio <= 100 || ocorrenciasEHarmonicos++ % 5 == 0)
                paradas.append(i + 1);  // stop once this request is made
        }
        ASSERT_GT(paradas.size(), 20);
    }
    for (const int parada : paradas) {
        SCOPED_TRACE(parada);
        for (const char* t : {"MEDIDAS", "CH", "MOV_ED", "MED_CONSUMO", "REG_POS"})
            ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM ") + QLatin1String(t));
        Medidor m;
        m.grava(130);
        m.gravaConsumo(10);
        ASSERT_EQ(m.mem.enderecoEscrita(AreaMemoria::Medidas), 28);
        DispositivoDireto d(m.dev);
        d.pararApos = parada;
        EXPECT_EQ(Corre(m, d).estado, ResultadoColeta::Cancelada);
        d.pararApos = -1;
        const ResultadoColeta r = Corre(m, d);
        ASSERT_EQ(r.estado, ResultadoColeta::Concluida) << r.motivo.toStdString();
        ConfereIgual(m);
    }
}

// The first collection of a large wrapped ring killed at random moments (the run in a
// helper process, its open group of blocks lost): a run afterwards stores every record the
// device holds, once.
TEST_F(ColetaModBusTeste, AnelDadoMortoAoAcaso)
{
    const quint32 semente = QRandomGenerator::global()->generate();
    SCOPED_TRACE(semente);
    QRandomGenerator sorte(semente);
    for (int k = 0; k < 4; ++k) {
        const int apos = 50 + int(sorte.bounded(100));
        SCOPED_TRACE(apos);
        ASSERT_NO_FATAL_FAILURE(mataAjudanteApos(apos, true));

        Medidor m;
        GravaAnelGrande(m);
        ASSERT_EQ(m.mem.enderecoEscrita(AreaMemoria::Medidas), 1298);
        DispositivoDireto d(m.dev);
        const ResultadoColeta r = CorreAnel(d);
        ASSERT_EQ(r.estado, ResultadoColeta::Concluida) << r.motivo.toStdString();
        const auto medidas = Datas(modData::vgConexao(), "SELECT DATA FROM MEDIDAS WHERE CODIGO='01' AND COD_EQUIP=7");
        EXPECT_EQ(medidas, m.instantes(AreaMemoria::Medidas, kAnelEI, kAnelQR));
        EXPECT_EQ(Conta(modData::vgConexao(), "SELECT COUNT(*) FROM MEDIDAS WHERE CODIGO='01' AND COD_EQUIP=7"),
                  kAnelQR + 1);
        for (const char* t : {"MEDIDAS", "CH", "MOV_ED", "MED_CONSUMO", "REG_POS"})
            ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM ") + QLatin1String(t));
    }
}

// The database connection lost in the middle of a run (as when the engine shuts down on
// a signal) while the operator stops it: the stop path runs no statement that could not
// be prepared, so the driver reports no parameter mismatch.
TEST_F(ColetaModBusTeste, ConexaoPerdidaNaParada)
{
    static QStringList avisos;
    avisos.clear();
    const QtMessageHandler antes = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        avisos.append(m);
    });
    Medidor m;
    m.grava(130);
    m.gravaConsumo(10);
    DispositivoDireto d(m.dev);
    bool derrubou = false;
    d.aCada = [&](int n) {
        if (n != 30 || derrubou)
            return;
        derrubou = true;
        DerrubaConexoes(modData::vgConexao());
        d.pararApos = n + 1;
    };
    const ResultadoColeta r = Corre(m, d);
    qInstallMessageHandler(antes);
    EXPECT_TRUE(derrubou);
    EXPECT_NE(r.estado, ResultadoColeta::Concluida);
    EXPECT_TRUE(avisos.filter(QStringLiteral("Parameter mismatch")).isEmpty()) << avisos.join('\n').toStdString();
}

// A meter behind the active server: its measurement requests grow from one record, and a
// block the relay fails 500 times is still read (1000 tries), where a direct link gives up
// after 11.
TEST_F(ColetaModBusTeste, ServidorAtivoPedidosETentativas)
{
    struct Caso {
        const char* nome;
        bool servidorAtivo;
        ResultadoColeta::Estado estado;
    };
    for (const Caso& c : {Caso{"servidor_ativo", true, ResultadoColeta::Concluida},
                          Caso{"direto", false, ResultadoColeta::Falhou}}) {
        SCOPED_TRACE(c.nome);
        for (const char* t : {"MEDIDAS", "CH", "MOV_ED", "MED_CONSUMO", "REG_POS"})
            ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM ") + QLatin1String(t));
        Medidor m;
        m.grava(60);
        DispositivoDireto d(m.dev);
        d.enderecoOcupado = 28;  // a block start for both request sizes
        d.ocupadoVezes = 500;
        EquipColeta e = Equip();
        e.servidorAtivo = c.servidorAtivo;
        OpcoesColeta o;
        o.coletar = 1;
        const ResultadoColeta r = Corre(m, d, o, e);
        EXPECT_EQ(r.estado, c.estado) << r.motivo.toStdString();
        if (!c.servidorAtivo)
            continue;
        QList<int> tamanhos;
        for (const auto& q : Leituras(m, 0, 100).mid(2))
            tamanhos.append(q.second);
        // The block tried 500 times shrank to one record; the next request goes on with the cycle.
        EXPECT_EQ(tamanhos.mid(0, 9), (QList<int>{1, 2, 3, 4, 5, 6, 7, 1, 4}));
        EXPECT_EQ(Datas(modData::vgConexao(), "SELECT DATA FROM MEDIDAS WHERE CODIGO='01'"),
                  m.instantes(AreaMemoria::Medidas, 0, 100));
    }
}

// The helper of the tests above: runs a collection on the database it is given, slowly,
// telling each request on its output. Does nothing when run on its own.
TEST(ColetaAjudante, Corre)
{
    const QString caminho = qEnvironmentVariable("QUELMAR_COLETA_AJUDANTE");
    if (caminho.isEmpty())
        GTEST_SKIP();
    BancoTeste::PreparaAmbiente();
    modGeral::vgServidorBanco.clear();
    modGeral::vgCaminhoBanco = caminho;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), modData::NomeConexao());
    modData::ConfiguraConexao(db);
    ASSERT_TRUE(db.open());
    RelogioFixo relogio(kAgora, true);
    const bool anel = qEnvironmentVariableIsSet("QUELMAR_COLETA_ANEL");
    Medidor m;
    if (anel) {
        GravaAnelGrande(m);
    } else {
        m.grava(60);
        m.gravaConsumo(10);
    }
    DispositivoDireto d(m.dev);
    d.aCada = [](int n) {
        printf("PEDIDO %d\n", n);
        fflush(stdout);
        QThread::msleep(5);
    };
    if (anel)
        CorreAnel(d);
    else
        Corre(m, d);
    // Wait to be killed.
    QThread::sleep(60);
}

}  // namespace
