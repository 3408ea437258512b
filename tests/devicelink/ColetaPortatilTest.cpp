// Collection runs of a portable meter on a real embedded database: the preliminaries, the
// batches and their clients, one COLETAS row per batch assigned, and the erase of the
// memory (only once every batch was stored or discarded).
#include "BancoTeste.h"
#include "ContagemMotor.h"
#include "Banco.h"
#include "ColetaModBus.h"
#include "ConsultasTeste.h"
#include "Dialeto.h"
#include "DispositivoDireto.h"
#include "EstadoColeta.h"
#include "MemoriaSimulada.h"
#include "Relogio.h"
#include "RelogioFixo.h"
#include "Textos.h"
#include "DialogosRoteiro.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <gtest/gtest.h>

using namespace Coleta;

namespace {

const QDateTime kAgoraPortatil(QDate(2024, 6, 1), QTime(12, 0));
constexpr qint32 kCodPortatil = 8;

// A portable meter whose measurement memory holds: start, 01, 01, end, a text naming the
// batch, start, 01, end (two sites), and a few occurrences.
struct Portatil {
    DispositivoSimulado dev{0, 1};
    MemoriaSimulada mem{dev};
    GeradorMedidas gerador{99, QDateTime(QDate(2024, 5, 1), QTime(8, 0)), 900};
    QDateTime t{QDate(2024, 5, 1), QTime(8, 0)};

    // modo4: a KM8700R whose memory holds harmonic contents only (three banks from the
    // start of the memory, occurrences from 6400), left empty.
    explicit Portatil(bool circular = false, bool vazio = false, bool modo4 = false)
    {
        dev.modelo = QString::fromLatin1(modo4 ? "KM8700R" : "KM8530R");
        if (modo4) {
            mem.defineHarmonicos(0, 5400, 16, true);
            mem.defineOcorrencias(6400, 100);
        } else {
            mem.defineMedidas(0, 100);
            mem.defineOcorrencias(200, 30);
        }
        mem.defineFatos(220, 100, 1);
        mem.definePortatil(1, circular);
        gerador.tensaoNominal = 127;
        gerador.correnteMaxima = 40;
        gerador.escalaCorrente = 0.2;
        if (vazio)
            return;
        for (const int codigo : {26, 1, 1, 27})
            registro(codigo);
        mem.grava(AreaMemoria::Medidas, RegistroSimulado::Texto(t, "LOJA CENTRO"));
        t = t.addSecs(60);
        for (const int codigo : {26, 1, 27})
            registro(codigo);
        ValoresMedida v = gerador.proxima();
        v.codigo = 30;
        v.instante = QDateTime(QDate(2024, 5, 1), QTime(8, 20));  // inside the first batch
        mem.grava(AreaMemoria::Ocorrencias, RegistroSimulado::Medida(v));
    }
    void registro(int codigo, int minuto = -1)
    {
        ValoresMedida v = gerador.proxima();
        v.codigo = codigo;
        v.instante = minuto < 0 ? t : QDateTime(QDate(2024, 5, 1), QTime(8, 0)).addSecs(60 * minuto);
        t = t.addSecs(900);
        mem.grava(AreaMemoria::Medidas, RegistroSimulado::Medida(v));
    }
    QList<int> bobinas() const
    {
        QList<int> r;
        for (const EscritaSimulada& e : dev.escritas)
            if (e.funcao == 5)
                r.append(e.inicio);
        return r;
    }
};

EquipColeta EquipPortatil()
{
    return {.codigo = kCodPortatil, .ref = QStringLiteral("KM8530R"), .serie = QStringLiteral("00555D"),
            .versao = QStringLiteral("2.30")};
}

DetEquipColeta DetPortatil()
{
    return {.grandEI = 0, .grandQR = 100, .ocorreEI = 200, .ocorreQR = 30, .eveStart = QStringLiteral("26"),
            .eveEnd = QStringLiteral("27"), .portatil = true};
}

class ColetaPortatilTeste : public TesteComBanco {
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        relogio = std::make_unique<RelogioFixo>(kAgoraPortatil, true);
        ASSERT_TRUE(ExecutaSQL(modData::vgConexao(),
                               QStringLiteral("INSERT INTO CLIENTES (CODIGO, NOME) VALUES ('001', 'Padaria')")));
    }
    // A run; escolha gives each batch its client and place (nullopt: cancelled).
    ResultadoColeta corre(Portatil& p, DispositivoDireto& d,
                          std::function<std::optional<QList<Lote>>(const QList<Lote>&)> escolha,
                          OpcoesColeta o = {}, const EquipColeta& e = EquipPortatil(),
                          const DetEquipColeta& det = DetPortatil())
    {
        run = std::make_unique<ColetaModBus>(modData::vgConexao(), d, e, det, o, [] { return kAgoraPortatil; });
        run->especifica = [&](const QList<Lote>& l) {
            oferecidos = l;
            return escolha(l);
        };
        (void)p;
        return run->executa();
    }
    std::unique_ptr<RelogioFixo> relogio;
    std::unique_ptr<ColetaModBus> run;
    QList<Lote> oferecidos;
};

std::optional<QList<Lote>> Atribui(QList<Lote> l)
{
    for (int i = 0; i < l.size(); ++i)
        l[i].escolhido = QStringLiteral("***");
    l[0].escolhido = QStringLiteral("001");
    l[0].local = QStringLiteral("Loja");
    return l;
}

// The preliminaries store the modes and circular flags and switch coil 2 on; the two
// batches are offered as B01 and C01 with the text's place; the batch given a client keeps
// its rows under that client with one COLETAS row, the discarded one is gone; the memory
// is erased on Yes after the positions went back to the ring starts.
TEST_F(ColetaPortatilTeste, LotesAtribuidosEApagados)
{
    Portatil p;
    DispositivoDireto d(p.dev);
    dialogos->responde(Dialogos::Sim);
    const ResultadoColeta r = corre(p, d, [](const QList<Lote>& l) { return Atribui(l); });
    ASSERT_EQ(r.estado, ResultadoColeta::Concluida) << r.motivo.toStdString();

    EXPECT_EQ(Conta("SELECT COUNT(*) FROM REG_POS WHERE COD_EQUIP=8 AND TEM_MODOS=1 AND CIRCULAR=0"), 1);
    ASSERT_FALSE(p.bobinas().isEmpty());
    EXPECT_EQ(p.bobinas().first(), BobinaMemoria::Preparo);

    ASSERT_EQ(oferecidos.size(), 2);
    EXPECT_EQ(oferecidos[0].provisorio, QStringLiteral("B01"));
    EXPECT_EQ(oferecidos[1].provisorio, QStringLiteral("C01"));
    EXPECT_EQ(oferecidos[0].local, QStringLiteral("LOJA CENTRO"));
    EXPECT_EQ(oferecidos[0].inicio, QDateTime(QDate(2024, 5, 1), QTime(8, 0)));
    EXPECT_EQ(oferecidos[0].fim, QDateTime(QDate(2024, 5, 1), QTime(8, 45)));

    // The four rows of the first batch and the occurrence of its period.
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM MEDIDAS WHERE COD_EQUIP=8 AND CLIENTE='001'"), 5);
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM MEDIDAS WHERE COD_EQUIP=8 AND CLIENTE<>'001'"), 0);
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM COLETAS WHERE COD_EQUIP=8"), 1);
    EXPECT_EQ(Valor("SELECT LOCAL FROM COLETAS WHERE COD_EQUIP=8 AND CLIENTE='001'").toString(), QStringLiteral("Loja"));
    EXPECT_EQ(Valor("SELECT DATA2 FROM COLETAS WHERE COD_EQUIP=8").toDateTime(),
              QDateTime(QDate(2024, 5, 1), QTime(8, 45)));

    EXPECT_EQ(p.bobinas(), (QList<int>{BobinaMemoria::Preparo, BobinaMemoria::ApagaMedidas,
                                       BobinaMemoria::ApagaOcorrencias, BobinaMemoria::ApagaHarmonicos}));
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM REG_POS WHERE COD_EQUIP=8 AND GRAND_L=-1 AND GRAND_P=-1 AND OCORRE_L=-1 "
                    "AND CH_L=-1"),
              1);
    EXPECT_EQ(Valor("SELECT GRAND_MDT FROM REG_POS WHERE COD_EQUIP=8").toDateTime(),
              QDateTime(QDate(1980, 1, 1), QTime(0, 0)));
}

// A portable collection costs the engine what it stores and assigns, whatever the meter's
// history and the site's: with earlier collections of the meter and of 19 other meters in
// the tables (their rows under a client, or still under the provisional code a batch of
// this run is given, as batches never assigned leave them), on a database whose index
// statistics are the site's or still those of its creation (a new database's, until the
// first "Otimizar"), its batches are made, given their client and cleaned without reading
// any table through, nor more rows of one than the run writes, besides a few index walks.
TEST_F(ColetaPortatilTeste, LotesSemLerOHistoricoDoEquipamento)
{
    struct Caso {
        const char* nome;
        const char* clienteDosOutros;
        bool estatisticas;
    };
    for (const Caso c : {Caso{"clientes, estatisticas do site", "001", true},
                         Caso{"clientes, estatisticas da criacao", "001", false},
                         Caso{"provisorios, estatisticas do site", "B01", true},
                         Caso{"provisorios, estatisticas da criacao", "B01", false}}) {
        SCOPED_TRACE(c.nome);
        // a database of its own, whose tables the engine has not sized in this process
        banco.reset();
        banco = std::make_unique<BancoTeste>();
        ASSERT_TRUE(banco->ok()) << banco->erro().toStdString();
        ASSERT_TRUE(ExecutaSQL(modData::vgConexao(),
                               QStringLiteral("INSERT INTO CLIENTES (CODIGO, NOME) VALUES ('001', 'Padaria')")));
        ASSERT_TRUE(ExecutaSQL(modData::vgConexao(), QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER; DECLARE E INTEGER = 1; DECLARE D TIMESTAMP; DECLARE C VARCHAR(3); BEGIN "
            "WHILE (E <= 20) DO BEGIN I = 0; C = IIF(E = %1, '001', '%2'); WHILE (I < 500) DO BEGIN "
            "D = DATEADD(-2 * :I HOUR TO TIMESTAMP '2024-04-01 00:00:00'); "
            "INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO) VALUES (:E,:C,:D,'01'); "
            "INSERT INTO CH (COD_EQUIP,CLIENTE,DATA) VALUES (:E,:C,:D); "
            "I = I + 1; END "
            "INSERT INTO COLETAS (COD_EQUIP,CLIENTE,DATA,DATA2) VALUES (:E,:C,:D,'2024-04-01'); "
            "E = E + 1; END END").arg(kCodPortatil).arg(QLatin1String(c.clienteDosOutros))));
        if (c.estatisticas)
            RecalculaEstatisticas(modData::vgConexao());
        Portatil p;
        DispositivoDireto d(p.dev);
        dialogos->responde(Dialogos::Sim);
        const ContagemMotor antes(modData::vgConexao());
        const ResultadoColeta r = corre(p, d, [](const QList<Lote>& l) { return Atribui(l); });
        ASSERT_EQ(r.estado, ResultadoColeta::Concluida) << r.motivo.toStdString();
        for (const char* t : {"MEDIDAS", "CH", "COLETAS"}) {
            const LeiturasTabela l = antes.desde(QLatin1String(t));
            EXPECT_EQ(l.naturais, 0) << t << ": " << l;
            EXPECT_LE(l.porIndice, 3 * (l.inseridas + l.atualizadas + l.excluidas) + 20) << t << ": " << l;
        }
        // the batch given its client joined the client's earlier rows of the meter; the
        // other meters' rows kept theirs
        EXPECT_EQ(Conta("SELECT COUNT(*) FROM MEDIDAS WHERE COD_EQUIP=8 AND CLIENTE='001'"), 500 + 5);
        EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM MEDIDAS WHERE COD_EQUIP<>8 AND CLIENTE='%1'")
                            .arg(QLatin1String(c.clienteDosOutros))),
                  19 * 500);
    }
}

// What leaves the memory as it was: a cancelled assignment (said in a box, the run ends as
// cancelled), automatic mode (no window, so nothing assigned: said in the run's notes), a
// batch left without a client, No to the erase question, a circular memory. An assignment
// not made leaves no portable row either.
TEST_F(ColetaPortatilTeste, MemoriaMantida)
{
    struct Caso {
        const char* nome;
        bool automatico;
        bool cancela;
        bool semCliente;
        Dialogos::Resposta resposta;
        bool circular;
        int linhas001;
        ResultadoColeta::Estado estado;
        bool transferenciaCancelada;
    };
    const Caso casos[] = {
        {"cancelada_manual", false, true, false, Dialogos::Sim, false, 0, ResultadoColeta::Cancelada, true},
        {"automatica_sem_janela", true, false, false, Dialogos::Sim, false, 0, ResultadoColeta::Concluida, true},
        {"lote_sem_cliente", false, false, true, Dialogos::Sim, false, 5, ResultadoColeta::Concluida, false},
        {"nao_apagar", false, false, false, Dialogos::Nao, false, 5, ResultadoColeta::Concluida, false},
        {"circular", false, false, false, Dialogos::Sim, true, 5, ResultadoColeta::Concluida, false},
    };
    int cheio = 0;  // the rows a whole memory offers (the first case's)
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        for (const char* t : {"MEDIDAS", "COLETAS", "REG_POS"})
            ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM ") + QLatin1String(t));
        dialogos->limpa();
        dialogos->responde(c.resposta);
        Portatil p(c.circular);
        DispositivoDireto d(p.dev);
        OpcoesColeta o;
        o.automatico = c.automatico;
        int primeiro = 0;  // the rows the assignment window was offered
        const ResultadoColeta r = corre(
            p, d,
            [&](const QList<Lote>& l) -> std::optional<QList<Lote>> {
                for (const Lote& lote : l)
                    primeiro += int(lote.linhas.size());
                if (c.cancela)
                    return std::nullopt;
                auto a = Atribui(l);
                if (c.semCliente)
                    (*a)[1].escolhido.clear();
                return a;
            },
            o);
        ASSERT_EQ(r.estado, c.estado) << r.motivo.toStdString();
        int caixas = 0;
        for (const auto& m : dialogos->mostradas())
            caixas += m.texto == TextoRes(21304) && m.titulo == TextoRes(1745);
        EXPECT_EQ(caixas, c.transferenciaCancelada && !c.automatico ? 1 : 0);
        EXPECT_EQ(r.avisos.contains(TextoRes(21304)), c.transferenciaCancelada && c.automatico);
        EXPECT_EQ(p.bobinas(), QList<int>{BobinaMemoria::Preparo});
        EXPECT_EQ(Conta("SELECT COUNT(*) FROM MEDIDAS WHERE CLIENTE='001'"), c.linhas001);
        EXPECT_EQ(Conta("SELECT COUNT(*) FROM MEDIDAS WHERE CLIENTE<>'001'"), 0);
        EXPECT_EQ(Conta("SELECT COUNT(*) FROM COLETAS"), c.linhas001 > 0 ? 1 : 0);
        // The memory still holds its records, and no read position was kept for them: the
        // next run reads the memory whole and offers again what was not stored (all of it
        // when nothing was).
        EXPECT_EQ(p.mem.enderecoEscrita(AreaMemoria::Medidas), 7);
        EXPECT_EQ(Conta("SELECT COUNT(*) FROM REG_POS WHERE GRAND_L >= 0"), 0);
        int oferecidos = 0;
        dialogos->limpa();
        dialogos->responde(Dialogos::Nao);
        corre(
            p, d,
            [&](const QList<Lote>& l) -> std::optional<QList<Lote>> {
                for (const Lote& lote : l)
                    oferecidos += int(lote.linhas.size());
                return std::nullopt;
            },
            OpcoesColeta{});
        EXPECT_GT(oferecidos, 0);
        if (c.linhas001 == 0) {
            EXPECT_EQ(oferecidos, c.automatico ? cheio : primeiro);
        }
        if (!c.automatico && !c.circular && cheio == 0)
            cheio = primeiro;
    }
}

// A refused erase coil fails the run with its code; the positions were reset before the
// coils, so the next run reads the whole memory again from the ring start.
TEST_F(ColetaPortatilTeste, BobinaRecusada)
{
    Portatil p;
    p.mem.bobinasRecusadas = {BobinaMemoria::ApagaMedidas};
    DispositivoDireto d(p.dev);
    dialogos->responde(Dialogos::Sim);
    ResultadoColeta r = corre(p, d, [](const QList<Lote>& l) { return Atribui(l); });
    EXPECT_EQ(r.estado, ResultadoColeta::Falhou);
    EXPECT_EQ(r.codigoErro, 4);
    // the memory took no erase: the refused coil wrote nothing and none is asked after it
    EXPECT_EQ(p.bobinas(), QList<int>{BobinaMemoria::Preparo});
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM REG_POS WHERE COD_EQUIP=8 AND GRAND_L=-1 AND OCORRE_L=-1"), 1);
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM COLETAS"), 1);

    p.mem.bobinasRecusadas.clear();
    p.mem.leituras.clear();
    dialogos->responde(Dialogos::Nao);
    r = corre(p, d, [](const QList<Lote>& l) { return Atribui(l); });
    ASSERT_EQ(r.estado, ResultadoColeta::Concluida) << r.motivo.toStdString();
    // The measurement ring's reads after its two position checks: every record read again.
    QList<QPair<int, int>> leituras;
    for (const auto& q : p.mem.leituras)
        if (q.first <= 100)
            leituras.append(q);
    ASSERT_GT(leituras.size(), 2);
    int lidos = 0;
    for (const auto& q : leituras.mid(2))
        lidos += q.second / 16;
    EXPECT_GE(lidos, 8);
}

// A portable device that does not answer register 44 or refuses coil 2 ends the run before
// any memory is read.
TEST_F(ColetaPortatilTeste, PreliminaresFalham)
{
    for (const QPair<int, int>& recusa : {QPair<int, int>{3, 44}, QPair<int, int>{5, 2}}) {
        SCOPED_TRACE(recusa.second);
        Portatil p;
        DispositivoDireto d(p.dev);
        d.recusa.insert(recusa);
        const ResultadoColeta r = corre(p, d, [](const QList<Lote>& l) { return Atribui(l); });
        EXPECT_EQ(r.estado, ResultadoColeta::Falhou);
        EXPECT_TRUE(p.mem.leituras.isEmpty());
        EXPECT_EQ(Conta("SELECT COUNT(*) FROM MEDIDAS"), 0);
    }
}

// The device clock set back between two sites: the second batch's hours lie inside the
// first's. Each row keeps the batch it was recorded in (a range of dates would give the
// first batch every row).
TEST_F(ColetaPortatilTeste, RelogioAcertadoEntreLotes)
{
    ASSERT_TRUE(ExecutaSQL(modData::vgConexao(),
                           QStringLiteral("INSERT INTO CLIENTES (CODIGO, NOME) VALUES ('002', 'Oficina')")));
    Portatil p(false, true);
    const QList<QPair<int, int>> registros{{26, 0}, {1, 15}, {1, 30}, {27, 45}, {26, 10}, {1, 20}, {27, 40}};
    for (const auto& r : registros)
        p.registro(r.first, r.second);
    DispositivoDireto d(p.dev);
    dialogos->responde(Dialogos::Nao);
    const ResultadoColeta r = corre(p, d, [](QList<Lote> l) -> std::optional<QList<Lote>> {
        if (l.size() != 2)
            return std::nullopt;
        l[0].escolhido = QStringLiteral("001");
        l[0].local = QStringLiteral("Primeiro");
        l[1].escolhido = QStringLiteral("002");
        l[1].local = QStringLiteral("Segundo");
        return l;
    });
    ASSERT_EQ(r.estado, ResultadoColeta::Concluida) << r.motivo.toStdString();
    ASSERT_EQ(oferecidos.size(), 2);
    const auto minutos = [](const QString& cliente) {
        QList<int> m;
        QSqlQuery q(modData::vgConexao());
        q.prepare(QStringLiteral("SELECT DATA FROM MEDIDAS WHERE CLIENTE=? ORDER BY DATA"));
        q.addBindValue(cliente);
        EXPECT_TRUE(q.exec());
        while (q.next())
            m.append(int(QDateTime(QDate(2024, 5, 1), QTime(8, 0)).secsTo(q.value(0).toDateTime()) / 60));
        return m;
    };
    EXPECT_EQ(minutos(QStringLiteral("001")), (QList<int>{0, 15, 30, 45}));
    EXPECT_EQ(minutos(QStringLiteral("002")), (QList<int>{10, 20, 40}));
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM COLETAS WHERE COD_EQUIP=8"), 2);
    EXPECT_EQ(Valor("SELECT DATA FROM COLETAS WHERE CLIENTE='002'").toDateTime(),
              QDateTime(QDate(2024, 5, 1), QTime(8, 10)));
}

// A KM8700R in mode 4 records harmonic contents only: three banks from the start of the
// memory, occurrences from 6400. No measurement record is asked for; banks 0 and 1 are
// read whole; the recording is one batch from its first to its last harmonic instant,
// offered as 'A01' without a place. Assigned, its CH rows and the occurrence of its period
// take the client with one COLETAS row, and the memory is erased; cancelled, nothing of
// it stays and the memory is kept.
TEST_F(ColetaPortatilTeste, GravacaoSoDeHarmonicos)
{
    const QDateTime t0(QDate(2024, 5, 2), QTime(9, 0));
    struct Caso {
        const char* nome;
        bool cancela;
    };
    for (const Caso c : {Caso{"atribuida", false}, Caso{"cancelada", true}}) {
        SCOPED_TRACE(c.nome);
        for (const char* t : {"MEDIDAS", "CH", "COLETAS", "REG_POS"})
            ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM ") + QLatin1String(t));
        dialogos->limpa();
        dialogos->responde(Dialogos::Sim);
        Portatil p(false, true, true);
        const auto ciclo = RegistroSimulado::Ciclo(16, {1000, 0, 100});
        // Bank 0: two instants of R and r; bank 1: one more, at the end of its ring.
        for (int i = 0; i < 2; ++i) {
            p.mem.grava(AreaMemoria::Harmonicos, RegistroSimulado::Harmonico(t0.addSecs(600 * i), 'R', ciclo));
            p.mem.grava(AreaMemoria::Harmonicos, RegistroSimulado::Harmonico(t0.addSecs(600 * i), 'r', ciclo));
        }
        p.mem.poe(AreaMemoria::Harmonicos, 5400, RegistroSimulado::Harmonico(t0.addSecs(7200), 'R', ciclo), 1);
        ValoresMedida v = p.gerador.proxima();
        v.codigo = 30;
        v.instante = t0.addSecs(900);
        p.mem.grava(AreaMemoria::Ocorrencias, RegistroSimulado::Medida(v));

        EquipColeta e = EquipPortatil();
        e.ref = QStringLiteral("KM8700R");
        e.versao = QStringLiteral("4.10");
        e.modo4 = true;
        DetEquipColeta det = DetPortatil();
        det.chTR = 16;
        DispositivoDireto d(p.dev);
        const ResultadoColeta r = corre(
            p, d,
            [&](const QList<Lote>& l) -> std::optional<QList<Lote>> {
                if (c.cancela)
                    return std::nullopt;
                return Atribui(l);
            },
            {}, e, det);
        ASSERT_EQ(r.estado, c.cancela ? ResultadoColeta::Cancelada : ResultadoColeta::Concluida)
            << r.motivo.toStdString();
        // The memory below the occurrences is read as harmonic records only (16 samples and
        // 4 registers each), one a request, banks 0 and 1 whole: no measurement record
        // (16 registers) is asked for.
        QList<QPair<int, int>> leituras;
        for (const auto& q : p.mem.leituras)
            if (q.first <= 5400)
                leituras.append(q);
        ASSERT_EQ(leituras.size(), 2 * 5401);
        EXPECT_EQ(leituras.first(), (QPair<int, int>{0, 20}));
        EXPECT_EQ(leituras.last(), (QPair<int, int>{5400, 20}));
        EXPECT_EQ(std::count_if(leituras.cbegin(), leituras.cend(), [](const auto& q) { return q.second != 20; }), 0);
        ASSERT_EQ(oferecidos.size(), 1);
        EXPECT_EQ(oferecidos[0].provisorio, QStringLiteral("A01"));
        EXPECT_TRUE(oferecidos[0].local.isEmpty());
        EXPECT_EQ(oferecidos[0].inicio, t0);
        EXPECT_EQ(oferecidos[0].fim, t0.addSecs(7200));
        if (c.cancela) {
            EXPECT_EQ(Conta("SELECT COUNT(*) FROM CH"), 0);
            EXPECT_EQ(Conta("SELECT COUNT(*) FROM MEDIDAS"), 0);
            EXPECT_EQ(Conta("SELECT COUNT(*) FROM COLETAS"), 0);
            EXPECT_EQ(p.bobinas(), QList<int>{BobinaMemoria::Preparo});
        } else {
            EXPECT_EQ(Conta("SELECT COUNT(*) FROM CH WHERE COD_EQUIP=8 AND CLIENTE='001'"), 3);
            EXPECT_EQ(Conta("SELECT COUNT(*) FROM CH WHERE CLIENTE<>'001'"), 0);
            EXPECT_EQ(Conta("SELECT COUNT(*) FROM MEDIDAS WHERE COD_EQUIP=8 AND CLIENTE='001'"), 1);
            EXPECT_EQ(Conta("SELECT COUNT(*) FROM COLETAS WHERE COD_EQUIP=8 AND CLIENTE='001'"), 1);
            EXPECT_EQ(Valor("SELECT DATA2 FROM COLETAS WHERE COD_EQUIP=8").toDateTime(), t0.addSecs(7200));
            EXPECT_EQ(p.bobinas(), (QList<int>{BobinaMemoria::Preparo, BobinaMemoria::ApagaMedidas,
                                               BobinaMemoria::ApagaOcorrencias, BobinaMemoria::ApagaHarmonicos}));
        }
    }
}

// The connection to a KM8700R reads holding register 16: 4 is the harmonic-only layout
// (no measurement item to choose, and the run reads the banked harmonics), any other
// value the usual one; a meter that never answers costs 20 reads and keeps the usual
// layout. Other models are not asked.
TEST_F(ColetaPortatilTeste, ModoDoKM8700RNaConexao)
{
    struct Caso {
        const char* nome;
        const char* ref;
        bool modo4;       // the simulated memory's layout
        bool silencioso;
        bool esperado;
        QList<int> itens;
        int pedidos;      // reads of register 16
    };
    const Caso casos[] = {
        {"modo4", "KM8700R", true, false, true, {0, 2, 3}, 1},
        {"modo_comum", "KM8700R", false, false, false, {0, 1, 2, 3}, 1},
        {"sem_resposta", "KM8700R", true, true, false, {0, 1, 2, 3}, 20},
        {"outro_modelo", "KM8530R", true, false, false, {0, 1, 2, 3}, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM EQUIP"));
        ASSERT_TRUE(ExecutaSQL(modData::vgConexao(),
                               QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER) VALUES (8, ?, '00777', 'S', 1)"),
                               {QString::fromLatin1(c.ref)}));
        Portatil p(false, true, c.modo4);
        p.dev.modelo = QString::fromLatin1(c.ref);
        DispositivoDireto d(p.dev);
        d.silencioso = c.silencioso;
        d.identidade.versao = QStringLiteral("4.10");
        DialogosRoteiro caixas;
        EstadoColeta e(d, d, d, *relogio, caixas, [] { return modData::vgConexao(); });
        e.selecionaEquip(QString::fromLatin1(c.ref), QStringLiteral("00777"));
        e.tick();
        EXPECT_EQ(e.equip().modo4, c.esperado);
        QList<int> itens;
        for (const auto& i : e.itensColetar())
            itens.append(i.second);
        EXPECT_EQ(itens, c.itens);
        EXPECT_EQ(d.feitos, c.pedidos);
    }
}

// The test switch shows, by hand, the durations of the collection and of the batch walk
// (the device's clock here advances 50 ms a request); without it, or unattended, no box.
TEST_F(ColetaPortatilTeste, DuracoesComChaveDeTeste)
{
    struct Caso {
        const char* nome;
        bool modoTeste, automatico, caixa;
    };
    for (const Caso& c : {Caso{"sem_chave", false, false, false}, Caso{"com_chave", true, false, true},
                          Caso{"automatica", true, true, false}}) {
        SCOPED_TRACE(c.nome);
        for (const char* t : {"MEDIDAS", "COLETAS", "REG_POS"})
            ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM ") + QLatin1String(t));
        dialogos->limpa();
        dialogos->responde(Dialogos::Nao);
        Portatil p;
        DispositivoDireto d(p.dev);
        d.relogio = 0;
        OpcoesColeta o;
        o.modoTeste = c.modoTeste;
        o.automatico = c.automatico;
        const ResultadoColeta r = corre(p, d, [](const QList<Lote>& l) { return Atribui(l); }, o);
        ASSERT_EQ(r.estado, ResultadoColeta::Concluida) << r.motivo.toStdString();
        QStringList caixas;
        for (const auto& m : dialogos->mostradas())
            if (m.titulo == TextoRes(21303))
                caixas.append(m.texto);
        if (!c.caixa) {
            EXPECT_TRUE(caixas.isEmpty());
            continue;
        }
        ASSERT_EQ(caixas.size(), 1);
        const QStringList partes = caixas.first().split(QStringLiteral("\r\n"));
        ASSERT_EQ(partes.size(), 5) << caixas.first().toStdString();
        EXPECT_EQ(partes[0], TextoRes(21300));
        const QTime coleta = QTime::fromString(partes[1], QStringLiteral("hh:mm:ss"));
        ASSERT_TRUE(coleta.isValid()) << partes[1].toStdString();
        EXPECT_GT(QTime(0, 0).secsTo(coleta), 0);  // many requests of 50 ms
        EXPECT_EQ(partes[3], TextoRes(21301));
        EXPECT_EQ(partes[4], QStringLiteral("00:00:00"));  // no request in the walk
    }
}

// A portable KM8700R 3.50 names its probe in each record (byte 27): the currents follow
// that probe (200 A for probe 1), not the facts a fixed meter reads from the device.
TEST_F(ColetaPortatilTeste, CorrentePelaPonteiraDoRegistro)
{
    Portatil p(false, true);
    p.dev.modelo = QStringLiteral("KM8700R");
    const double correntes[3] = {12.5, 20, 7.25};
    QDateTime t(QDate(2024, 5, 1), QTime(8, 0));
    for (const int codigo : {26, 1, 1, 27}) {
        ValoresMedida v = p.gerador.proxima();
        v.codigo = codigo;
        v.instante = t;
        v.sonda = 1;
        v.escalaCorrente = 0.4;  // 200 A / 5 / 100
        for (int f = 0; f < 3; ++f)
            v.corrente[f] = correntes[f];
        t = t.addSecs(900);
        p.mem.grava(AreaMemoria::Medidas, RegistroSimulado::Medida(v));
    }
    EquipColeta e = EquipPortatil();
    e.ref = QStringLiteral("KM8700R");
    e.versao = QStringLiteral("3.50");
    DispositivoDireto d(p.dev);
    dialogos->responde(Dialogos::Nao);
    const ResultadoColeta r = corre(p, d, [](const QList<Lote>& l) { return Atribui(l); }, {}, e);
    ASSERT_EQ(r.estado, ResultadoColeta::Concluida) << r.motivo.toStdString();
    QSqlQuery q(modData::vgConexao());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT CR, CS, CT FROM MEDIDAS WHERE COD_EQUIP=8 AND CODIGO='01' ORDER BY DATA")));
    int linhas = 0;
    while (q.next()) {
        ++linhas;
        for (int f = 0; f < 3; ++f)
            EXPECT_DOUBLE_EQ(q.value(f).toDouble(), correntes[f]) << f;
    }
    EXPECT_EQ(linhas, 2);
}

}  // namespace
