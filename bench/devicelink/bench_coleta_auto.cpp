// Timed automatic collection and download on an embedded database; prints its figures.
//  - a tick of an attempt with 500 planned equipment (goal < 20 ms): the step that writes
//    the attempt's row back, and the analysis that sorts the plan and picks the next one;
//  - storing the blocks of a download from the active server (goal >= 20,000 records/s),
//    blocks of 7 measurement records answered at once.
#include "MensagemRes.h"
#include "BancoBench.h"
#include "ModelosEquipamento.h"
#include "PortaBench.h"
#include "ColetaAutomatica.h"
#include "ColetaModBus.h"
#include "Dialogos.h"
#include "DialogosRoteiro.h"
#include "MemoriaSimulada.h"
#include "Relogio.h"
#include "RelogioFixo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <cstdio>
#include <sys/resource.h>

using namespace Coleta;

namespace {

// No device at all: every request goes unanswered, nothing is ever stopped.
class DispositivoNenhum : public LinkBenchBase {
public:
    RespostaModBus troca(const PedidoModBus&, bool) override
    {
        RespostaModBus r;
        r.codigoErro = kErroSemResposta;
        return r;
    }
    int enderecoDispositivo() const override { return 1; }
    void defineEndereco(int) override {}
    Identificacao identifica() override { return {}; }
    std::optional<QDateTime> leRelogio() override { return std::nullopt; }
    bool acertaRelogio() override { return false; }
    bool parar() const override { return false; }
    void defineParar(bool) override {}
    void status(const QString&) override {}
    void mostraFalha() override {}
    // Stands still, so a duration taken from this clock comes out as 0.
    qint64 monotonicoMs() const override { return 0; }
};

// Processor time of the whole process, user plus system, in milliseconds: 1 s and 250,000 µs give
// 1250. Time spent blocked on the disk shows in wall time but not here.
double CpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0
           + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

void Executa(QSqlDatabase db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        FalhaBench("sql", q.lastError());
}

}  // namespace

// Times the two sides of AutoAnalise over a plan of 500 meters, then feeds ColetaModBus a download
// from memory. Both halves share the database and the clock, and the download is for meter 1 of
// the plan, so the inserts must come first.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    AmbienteBench ambiente;
    QSqlDatabase db = NovoBancoBench(ambiente.arquivo(QStringLiteral("coleta_auto.fdb")));
    RelogioFixo relogio(QDateTime(QDate(2024, 6, 1), QTime(12, 0)), true);

    // 500 planned meters, each attempted a while ago.
    constexpr int kPlano = 500;
    // One commit covers all 1,000 rows; a commit per insert would make the setup much slower.
    db.transaction();
    QSqlQuery ins(db), pos(db);
    ins.prepare(QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, COLETA_AUTO, COLETA_INTER, COLETA_DATA) "
                               "VALUES (?, 'KM8530R', ?, 'S', 1, 1, 15, ?)"));
    pos.prepare(QStringLiteral("INSERT INTO REG_POS (COD_EQUIP) VALUES (?)"));
    for (int i = 1; i <= kPlano; ++i) {
        ins.bindValue(0, i);
        // Padded to six digits: 1 becomes 000001, the serial the download below gives for meter 1.
        ins.bindValue(1, QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')));
        // Meter 1 gets 10:59:59 and meter 500 gets 10:51:40, so no two dates tie and the oldest is
        // the last one inserted.
        ins.bindValue(2, relogio.agora().addSecs(-3600 - i));
        pos.bindValue(0, i);
        if (!ins.exec())
            FalhaBench("insert", ins.lastError());
        if (!pos.exec())
            FalhaBench("insert", pos.lastError());
    }
    db.commit();

    DispositivoNenhum nenhum;
    DialogosRoteiro caixas;
    // The one stub fills all three device roles. The lambdas copy db, and a QSqlDatabase copy
    // still refers to the same connection.
    EstadoColeta estado(nenhum, nenhum, nenhum, relogio, caixas, [db] { return db; }, true);
    ColetaAutomatica a(estado, [db] { return db; }, false);
    QElapsedTimer t;
    t.start();
    a.CarregaPrograma();
    std::printf("plan of %d read: %.1f ms\n", a.nProgramados(), Ms(t));

    constexpr int kTicks = 200;
    double analise = 0, passo = 0, cpuPasso = 0;
    for (int k = 0; k < kTicks; ++k) {
        relogio.avanca(1000);
        estado.defineColetar(true);
        t.restart();
        a.AutoAnalise();  // 0 or 1: picks the oldest due meter
        analise += Ms(t);
        relogio.avanca(1000);
        estado.definePainelStat(MensagemRes::Literal(QStringLiteral("Lendo registros...(%1)").arg(k)));
        t.restart();
        const double c0 = CpuMs();
        a.AutoAnalise();  // 2: the attempt's row written back
        cpuPasso += CpuMs() - c0;
        passo += Ms(t);
        // Untimed: takes the analysis back to step 1, so that the first call of the next round is
        // again the one that picks a meter.
        estado.defineColetar(false);
        a.AutoAnalise();  // 2 -> 1
    }
    std::printf("tick of an attempt, %d planned: %.2f ms, %.2f ms of program time (goal < 20 ms)\n", kPlano,
                passo / kTicks, cpuPasso / kTicks);
    std::printf("analysis picking the next of %d: %.2f ms\n", kPlano, analise / kTicks);

    // Download: 8,001 measurement records in blocks of 7, answered without a wire.
    Executa(db, QStringLiteral("UPDATE DET_EQUIP SET GRAND_EI=0, GRAND_QR=8000 WHERE REF='KM8530R'"));
    Modelos::Releia(db);
    QList<QByteArray> registros;
    GeradorMedidas g(7, QDateTime(QDate(2024, 1, 1), QTime(0, 0)), 900);
    for (int i = 0; i < 8001; ++i)
        registros.append(RegistroSimulado::Medida(g.proxima()));
    int posicao = 0, ultimo = 0;
    EquipColeta e;
    e.codigo = 1;
    e.ref = QStringLiteral("KM8530R");
    e.serie = QStringLiteral("000001");
    e.versao = QStringLiteral("2.10");
    DetEquipColeta d;
    d.grandQR = 8000;
    OpcoesColeta o;
    o.remota = o.descarga = true;
    o.coletar = 1;
    DispositivoNenhum dispositivo;
    ColetaModBus run(db, dispositivo, e, d, o, [&] { return relogio.agora(); });
    // Plays the server: W gives the totals, Y confirms the last block, and commands other than W
    // get the block at posicao until the records run out. The counters are captured by reference,
    // so they carry over between calls.
    run.servidor = [&](const QString& cmd, const QString& extra, int, QString* dados) {
        if (cmd == QLatin1String("W")) {
            *dados = QStringLiteral("008001 000000 000000");
            return 1;
        }
        // Moves on only when characters 1 and 2 match the last block's count: after 7 records, 07
        // advances by 7, and another count gets the same block again.
        if (cmd == QLatin1String("Y"))
            posicao += extra.mid(1, 2).toInt() == ultimo ? ultimo : 0;
        if (posicao >= registros.size())
            return 8;
        // 8,001 is 1,143 times 7, so here the last block is full too; the minimum covers totals
        // that do not divide evenly.
        ultimo = int(std::min<qsizetype>(7, registros.size() - posicao));
        // A full block starts with A07. Latin-1 maps each byte to one character, so the binary
        // records pass through the string unchanged.
        QByteArray b = "A" + QByteArray::number(ultimo).rightJustified(2, '0');
        for (int k = 0; k < ultimo; ++k)
            b += registros.at(posicao + k);
        *dados = QString::fromLatin1(b);
        return 7;
    };
    t.restart();
    const ResultadoColeta r = run.executa();
    const double ms = Ms(t);
    QSqlQuery fw(db);
    // Synchronous writes slow down commits, so rates compare only between runs under the same
    // setting.
    if (fw.exec(QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE")) && fw.next())
        std::printf("forced writes: %s (every block commits before it is acknowledged)\n",
                    fw.value(0).toInt() ? "on" : "off");
    // The floor of 1 ms avoids dividing by zero. The goal works out at about 400 ms for the 8,001
    // records.
    std::printf("download of %d records in blocks of 7: %d rows, %.0f ms, %.0f records/s (goal >= 20,000)\n",
                int(registros.size()), r.linhas, ms, registros.size() * 1000.0 / std::max(ms, 1.0));
    return 0;
}
