// Timed collection runs on an embedded database; prints its figures.
//  - storing ready blocks: a measurement ring of 8,001 records read from a device that
//    answers at once (decode, insert, position, blocks under savepoints, commit per group
//    of 1,024 records), records/s, with the database's forced-writes state, beside the
//    same rows written in the same transaction shape by a minimal loop on the client
//    library in the same run (only that ratio is comparable between runs);
//  - a full collection of 8,001 / 501 / 301 harmonic records and the consumption area at
//    19200 and 115200 baud, each answer delayed by its own byte time: the run's time
//    beyond the wire;
//  - CPU used while the device takes its time to answer.
//   bench_coleta [--longo] [--so-armazenamento]   (the storing figures only)
#include "BancoBench.h"
#include "PortaBench.h"
#include "ColetaModBus.h"
#include "MemoriaSimulada.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <QThread>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <vector>

using namespace Coleta;

namespace {

double CpuSegundos()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The simulated meter answering PDUs in this process; with a baud rate each answer takes
// the time its RTU frames (request and answer, 10 bits a byte) take on the wire.
class DispositivoBench : public DispositivoBenchBase {
public:
    DispositivoBench(DispositivoSimulado& d, int baud) : d_(d), baud_(baud) { t_.start(); }
    RespostaModBus troca(const PedidoModBus& p, bool) override
    {
        const int funcao = p.funcao;
        const long inicio = p.inicio, quantidade = p.quantidade;
        const QList<long>& valores = p.valores;
        QByteArray pdu;
        pdu += char(d_.endereco);
        pdu += char(funcao);
        pdu += char(inicio >> 8);
        pdu += char(inicio & 0xFF);
        const long v = funcao == 6 && !valores.isEmpty() ? valores.first() : quantidade;
        pdu += char(v >> 8);
        pdu += char(v & 0xFF);
        const auto r = d_.respondePdu(pdu, false);
        RespostaModBus m;
        if (!r)
            return m;
        if (baud_ > 0) {
            const qint64 us = qint64(pdu.size() + 2 + r->size() + 2) * 10 * 1000000 / baud_;
            fio_us += us;
            QThread::usleep(us);
        }
        m.estado = funcao == 3 || funcao == 4 ? RespostaModBus::Dados : RespostaModBus::Ok;
        m.dados = r->mid(3);
        ++pedidos;
        return m;
    }
    int enderecoDispositivo() const override { return d_.endereco; }
    void defineEndereco(int) override {}
    Identificacao identifica() override { return {}; }
    std::optional<QDateTime> leRelogio() override { return std::nullopt; }
    bool acertaRelogio() override { return false; }
    bool parar() const override { return false; }
    void defineParar(bool) override {}
    void status(const QString&) override {}
    void mostraFalha() override {}
    qint64 monotonicoMs() const override { return t_.elapsed(); }
    qint64 fio_us = 0;
    int pedidos = 0;

private:
    DispositivoSimulado& d_;
    int baud_;
    QElapsedTimer t_;
};

struct Medidor {
    DispositivoSimulado dev{0, 1};
    MemoriaSimulada mem{dev};
    Medidor(int medidas, int ocorrencias, int harmonicos)
    {
        dev.modelo = QStringLiteral("KM8530R");
        mem.defineMedidas(0, 8000);
        mem.defineOcorrencias(8100, 500);
        mem.defineHarmonicos(9000, 300, 120);
        mem.defineConsumo();
        mem.defineFatos(220, 100, 1);
        const QDateTime inicio(QDate(2023, 1, 1), QTime(0, 0));
        GeradorMedidas g(1, inicio, 900);
        g.tensaoNominal = 127;
        g.correnteMaxima = 40;
        g.escalaCorrente = 0.2;
        mem.gravaMedidas(g, medidas);
        for (int i = 0; i < ocorrencias; ++i) {
            ValoresMedida v;
            v.codigo = 30;
            v.instante = inicio.addSecs(3600 * i + 450);
            v.tensao[0] = v.tensao[1] = v.tensao[2] = 127;
            mem.grava(AreaMemoria::Ocorrencias, RegistroSimulado::Medida(v));
        }
        const auto ciclo = RegistroSimulado::Ciclo(120, {1000, 0, 100, 0, 50});
        const char letras[] = "RrSsTt";
        for (int i = 0; i < harmonicos; ++i)
            mem.grava(AreaMemoria::Harmonicos,
                      RegistroSimulado::Harmonico(inicio.addSecs(7200 * (i / 6) + 600), letras[i % 6], ciclo));
        for (int i = 0; i < 418; ++i) {
            ValoresConsumo c;
            c.instante = inicio.addSecs(900 * i);
            c.ativo = 1000 + i;
            c.volume1 = 10 * i;
            mem.poe(AreaMemoria::Consumo, kConsumoInicio + i, RegistroSimulado::Consumo(c));
        }
    }
};

DetEquipColeta Det()
{
    DetEquipColeta d;
    d.grandQR = 8000;
    d.ocorreEI = 8100;
    d.ocorreQR = 500;
    d.chEI = 9000;
    d.chQR = 300;
    d.chTR = 120;
    d.eveStart = QStringLiteral("26");
    return d;
}

EquipColeta Equip(qint32 codigo, bool consumo)
{
    EquipColeta e;
    e.codigo = codigo;
    e.ref = QStringLiteral("KM8530R");
    e.serie = consumo ? QStringLiteral("1D") : QStringLiteral("1");
    e.versao = QStringLiteral("2.30");
    return e;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    AmbienteBench ambiente;
    QSqlDatabase db = NovoBancoBench(ambiente.arquivo(QStringLiteral("coleta.fdb")));
    const auto agora = [] { return QDateTime(QDate(2024, 6, 1), QTime(0, 0)); };

    // The rows a run stored, as the engine's own loop writes them again (under another
    // equipment code): the columns the run filled, in blocks of 7 with the position. The
    // shape is the run's: the same transaction parameters, a savepoint before each block
    // but the first of a group, one position update a block (the same row and columns;
    // the run binds its five values, this loop one and the engine's clock), a commit
    // after 1,024 rows or 2 s.
    const auto diretoDe = [&](int codigo, int* linhasDireto) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT * FROM MEDIDAS WHERE COD_EQUIP=%1 ORDER BY DATA, CODIGO").arg(codigo)))
            FalhaBench("read back", q.lastError());
        QList<QVariantList> linhas;
        const QSqlRecord rec = q.record();
        std::vector<bool> usadas(size_t(rec.count()), false);
        while (q.next()) {
            QVariantList l;
            for (int i = 0; i < rec.count(); ++i) {
                l << q.value(i);
                if (!q.value(i).isNull())
                    usadas[size_t(i)] = true;
            }
            linhas << l;
        }
        static int outro = 900000;
        ++outro;
        QStringList nomes, marcas;
        QList<QVariantList> valores;
        for (int i = 0; i < rec.count(); ++i)
            if (usadas[size_t(i)]) {
                nomes << rec.fieldName(i);
                marcas << QStringLiteral("?");
            }
        for (const QVariantList& l : linhas) {
            QVariantList v;
            for (int i = 0; i < rec.count(); ++i)
                if (usadas[size_t(i)])
                    v << (rec.fieldName(i) == QLatin1String("COD_EQUIP") ? QVariant(outro) : l[i]);
            valores << v;
        }
        if (!q.exec(QStringLiteral("INSERT INTO REG_POS (COD_EQUIP) VALUES (%1)").arg(outro)))
            FalhaBench("position row", q.lastError());
        *linhasDireto = int(valores.size());
        const double ms = direto::InsereEmBlocos(
            db, QStringLiteral("INSERT INTO MEDIDAS (%1) VALUES (%2)").arg(nomes.join(u','), marcas.join(u',')), valores, 7,
            QStringLiteral("UPDATE REG_POS SET GRAND_L=?, GRAND_DT=CURRENT_TIMESTAMP, GRAND_MDT=CURRENT_TIMESTAMP, "
                           "BGRAND_L=0 WHERE COD_EQUIP=%1")
                .arg(outro),
            1024, 2000);
        // the engine's loop stored what the run stored, value for value
        QStringList iguais;
        for (const QString& c : nomes)
            if (c != QLatin1String("COD_EQUIP"))
                iguais << QStringLiteral("B.%1 IS NOT DISTINCT FROM A.%1").arg(c);
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM MEDIDAS A WHERE A.COD_EQUIP=%1 AND NOT EXISTS (SELECT 1 FROM "
                                   "MEDIDAS B WHERE B.COD_EQUIP=%2 AND %3)")
                        .arg(codigo)
                        .arg(outro)
                        .arg(iguais.join(QStringLiteral(" AND "))))
            || !q.next())
            FalhaBench("comparison", q.lastError());
        if (q.value(0).toInt() != 0 || *linhasDireto != linhas.size()) {
            std::fprintf(stderr, "the engine's loop stored other rows than the run: %d differ\n", q.value(0).toInt());
            std::exit(1);
        }
        return ms;
    };

    // The best of three runs over a ring of one record: the run's own steps around the
    // storing (facts, positions, cleaning, closing). codigo gives each run's equipment.
    const auto umRegistro = [&](const std::function<int(int)>& codigo) {
        double melhor = 1e18;
        for (int volta = 0; volta < 3; ++volta) {
            Medidor m(1, 0, 0);
            DispositivoBench d(m.dev, 0);
            OpcoesColeta o;
            o.coletar = 1;
            ColetaModBus run(db, d, Equip(codigo(volta), false), Det(), o, agora);
            QElapsedTimer t;
            t.start();
            run.executa();
            melhor = std::min(melhor, t.nsecsElapsed() / 1e9);
        }
        return melhor;
    };

    const auto armazena = [&](const char* estado) {
        QSqlQuery fw(db);
        const bool temFw = fw.exec(QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE")) && fw.next();
        double melhor = 0, melhorDireto = 0, melhorLiquido = 0;
        int linhas = 0, linhasDireto = 0;
        const double fixo =
            umRegistro([&](int volta) { return 800000 + volta + (temFw ? 0 : 10) + (fw.value(0).toInt() ? 0 : 20); });
        // in turns, five times each (the disk's pace drifts during a run): the best rate
        // of each
        for (int volta = 0; volta < 5; ++volta) {
            Medidor m(8001, 0, 0);
            DispositivoBench d(m.dev, 0);
            OpcoesColeta o;
            o.coletar = 1;
            static int codigo = 1;
            const int este = codigo++;
            ColetaModBus run(db, d, Equip(este, false), Det(), o, agora);
            QElapsedTimer t;
            t.start();
            const ResultadoColeta r = run.executa();
            const double s = t.nsecsElapsed() / 1e9;
            if (r.estado != ResultadoColeta::Concluida) {
                std::fprintf(stderr, "the run failed: %s\n", qPrintable(r.motivo));
                std::exit(1);
            }
            linhas = r.linhas;
            melhor = std::max(melhor, r.linhas / s);
            melhorLiquido = std::max(melhorLiquido, r.linhas / std::max(s - fixo, 1e-3));
            const double ms = diretoDe(este, &linhasDireto);
            melhorDireto = std::max(melhorDireto, linhasDireto / (ms / 1000));
        }
        std::printf("storing ready blocks (forced writes %s, asked %s): %d rows, %.0f records/s; the engine directly, "
                    "same rows and transaction shape: %d rows, %.0f records/s: %.2fx (goal >= 0.8x)\n",
                    temFw ? (fw.value(0).toInt() ? "on" : "off") : "unknown", estado, linhas, melhor, linhasDireto,
                    melhorDireto, melhor / melhorDireto);
        std::printf("   the run's steps around the storing take %.0f ms; the storing alone %.0f records/s: %.2fx\n",
                    fixo * 1000, melhorLiquido, melhorLiquido / melhorDireto);
    };
    armazena("default");
    // The same run's steps on an equipment with a long history (a year of one-minute rows
    // in MEDIDAS, MOV_ED beside it): a run clears the provisional rows of its equipment, and
    // that must not walk the whole history.
    {
        constexpr int historia = 300000;
        const int codigo = 700000;
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (:I < %1) DO BEGIN "
                                   "INSERT INTO MEDIDAS (COD_EQUIP, CLIENTE, DATA, CODIGO, VR) VALUES (%2, '', "
                                   "DATEADD(:I MINUTE TO TIMESTAMP '2022-01-01 00:00'), '01', 127); "
                                   "INSERT INTO MOV_ED (COD_EQUIP, CLIENTE, DATA, VOLUME_1, VAZAO_1, VAZAO_2, VAZAO_3, VAZAO_4) VALUES (%2, '', "
                                   "DATEADD(:I MINUTE TO TIMESTAMP '2022-01-01 00:00'), :I, 0, 0, 0, 0); I = :I + 1; END END")
                        .arg(historia)
                        .arg(codigo)))
            FalhaBench("history", q.lastError());
        const double melhor = umRegistro([&](int) { return codigo; });
        std::printf("   a run of one record on an equipment with %d rows of history: %.0f ms\n", historia, melhor * 1000);
    }
    // The same with forced writes off (gfix on the closed file), where each commit of a
    // block no longer waits for the disk.
    {
        const QString caminho = db.databaseName();
        db.close();
        // the connection is made anew under the same name: no handle on the old one is left
        db = QSqlDatabase();
        const int rc = QProcess::execute(QStringLiteral("gfix"), {QStringLiteral("-write"), QStringLiteral("async"),
                                                                 QStringLiteral("-user"), QStringLiteral("SYSDBA"), caminho});
        db = ConectaBench(caminho);
        armazena(rc == 0 ? "off" : "off (gfix failed)");
    }

    if (app.arguments().contains(QStringLiteral("--so-armazenamento")))
        return 0;
    for (int baud : {115200, 19200}) {
        const bool curto = baud == 19200 && !(argc > 1 && QByteArray(argv[1]) == "--longo");
        Medidor m(curto ? 801 : 8001, 501, 301);
        DispositivoBench d(m.dev, baud);
        ColetaModBus run(db, d, Equip(baud, true), Det(), {}, agora);
        QElapsedTimer t;
        t.start();
        const double cpu0 = CpuSegundos();
        const ResultadoColeta r = run.executa();
        const double s = t.nsecsElapsed() / 1e9;
        const double fio = d.fio_us / 1e6;
        std::printf("full collection at %d baud%s: %d requests, %d rows, %.2f s, wire %.2f s, beyond wire %.1f %% "
                    "(goal <= 5 %%), CPU %.1f %% of a core\n",
                    baud, curto ? " (801 measurements; --longo for 8,001)" : "", d.pedidos, r.linhas, s, fio,
                    100.0 * (s - fio) / fio, 100.0 * (CpuSegundos() - cpu0) / s);
    }
    return 0;
}
