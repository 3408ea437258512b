// Figures of the database layer on an embedded database in a temporary folder:
//   bench_data [adaptacao|periodos|recordset|importacao]...   (all when none given)
#include "Banco.h"
#include "Cp1252.h"
#include "Dialeto.h"
#include "Dialogos.h"
#include "DialogosRoteiro.h"
#include "Estrutura.h"
#include "Globais.h"
#include "ImportaTexto.h"
#include "Periodos.h"
#include "Recordset.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

// Highest resident memory of the process so far, in kB on Linux. It never falls, so a difference
// between two readings shows only growth beyond the earlier peak.
long PicoKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Path of the structure script. The environment variable takes precedence over the folder fixed at
// build time.
QString Script()
{
    QString fonte = qEnvironmentVariable("QUELMAR_SOURCE_DIR", QStringLiteral(QUELMAR_SOURCE_DIR_PADRAO));
    return QDir(fonte).filePath(QStringLiteral("resources/KESTR.def"));
}

// A new database with the full structure as the main connection; returns the
// adaptation's figures.
ResultadoAdaptacao NovoBanco(const QString& caminho, qint64* msExecucao)
{
    // Each benchmark registers its database under the same connection name, so the previous one is
    // closed first.
    FechaBanco();
    modGeral::vgServidorBanco.clear();
    // CriaBancoFDB gets no path as an argument, so the globals must be set before the call.
    modGeral::vgCaminhoBanco = caminho;
    QString motivo;
    if (!CriaBancoFDB(&motivo)) {
        std::fprintf(stderr, "creation failed: %s\n", qPrintable(motivo));
        // A failure here ends the whole program, since no later figure would mean anything without
        // the database.
        std::exit(1);
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), modData::NomeConexao());
    modData::ConfiguraConexao(db);
    if (!db.open()) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(db.lastError().text()));
        std::exit(1);
    }
    // The clock starts once the database exists and is open, so only the structure script is
    // timed.
    QElapsedTimer t;
    t.start();
    const ResultadoAdaptacao r = ExecutaAdaptacao(db, Script(), QStringLiteral("000.000.000"), true, nullptr);
    *msExecucao = t.elapsed();
    if (!r.completo) {
        std::fprintf(stderr, "structure script failed\n");
        std::exit(1);
    }
    return r;
}

// Times the structure script on an empty database and adds the pauses it reports to the measured
// time, giving the duration a run that really waited would have.
void Adaptacao(const QTemporaryDir& pasta)
{
    qint64 ms = 0;
    const ResultadoAdaptacao r = NovoBanco(pasta.filePath(QStringLiteral("adaptacao.fdb")), &ms);
    std::printf("full adaptation of a new database: %d statements run, %d tolerated\n", r.executados, r.tolerados);
    std::printf("  statements and index statistics: %lld ms\n", static_cast<long long>(ms));
    std::printf("  pauses between statements:       %lld ms (skipped here)\n", static_cast<long long>(r.msPausas));
    // With 3000 ms measured and 1000 ms of pauses, this prints 4000 ms and 25%.
    std::printf("  total with the pauses:           %lld ms (%.0f%% pauses)\n",
                static_cast<long long>(ms + r.msPausas), 100.0 * r.msPausas / double(ms + r.msPausas));
}

// Loads a million rows for ten equipment codes, then times RecalcPeriodos twice over the same
// data.
void Periodos(const QTemporaryDir& pasta)
{
    qint64 ms = 0;
    NovoBanco(pasta.filePath(QStringLiteral("periodos.fdb")), &ms);
    // Fetched after NovoBanco, which has just replaced the main connection.
    QSqlDatabase db = modData::vgConexao();
    const int equipamentos = 10, porEquip = 100000;
    QElapsedTimer t;
    t.start();
    // One transaction for the whole load; otherwise the driver would commit after every insert.
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO) VALUES (?,'',?,'01')"));
    const QDateTime inicio(QDate(2020, 1, 1), QTime(0, 0));
    for (int e = 1; e <= equipamentos; ++e) {
        ExecutaSQL(db, QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE) VALUES (?,'KM4100T',?)"), {e, QString::number(e)});
        for (int i = 0; i < porEquip; ++i) {
            q.bindValue(0, e);
            // One row each 15 minutes, so row 4 is at 01:00 and the last falls in November 2022.
            // The cast widens the product before it is multiplied, so a larger row count would not
            // overflow an int.
            q.bindValue(1, inicio.addSecs(qint64(i) * 900));
            q.exec();
        }
    }
    db.commit();
    std::printf("RecalcPeriodos: %d MEDIDAS rows over %d equipment loaded in %lld ms\n", equipamentos * porEquip,
                equipamentos, static_cast<long long>(t.elapsed()));
    t.restart();
    RecalcPeriodos();
    std::printf("  first run (rows created, all marked): %lld ms (goal < 500 ms)\n", static_cast<long long>(t.elapsed()));
    // Marks every REG_POS row again so the second run has the full work to do. The timer restarts
    // afterwards, leaving the update out.
    ExecutaSQL(db, QStringLiteral("UPDATE REG_POS SET RECALC=1"));
    t.restart();
    RecalcPeriodos();
    std::printf("  all %d marked again:                  %lld ms\n", equipamentos, static_cast<long long>(t.elapsed()));
}

// Separates the wait for the first row from the time to read all 100,000, and reports how far the
// reading raises the memory peak.
void Recordsets(const QTemporaryDir& pasta)
{
    qint64 ms = 0;
    NovoBanco(pasta.filePath(QStringLiteral("recordset.fdb")), &ms);
    QSqlDatabase db = modData::vgConexao();
    const int linhas = 100000;
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR,CR,FPR) VALUES (1,'',?,'01',127.5,10.25,0.92)"));
    const QDateTime inicio(QDate(2020, 1, 1), QTime(0, 0));
    for (int i = 0; i < linhas; ++i) {
        q.bindValue(0, inicio.addSecs(qint64(i) * 900));
        q.exec();
    }
    db.commit();
    // Releases the insert statement before the measurements begin.
    q.finish();
    // Read after the load, so memory the load had already used is not charged to the recordset.
    // Reading that stays under that peak shows as 0 kB.
    const long antes = PicoKb();
    QElapsedTimer t;
    t.start();
    Recordset rs;
    rs.Open(QStringLiteral("SELECT * FROM MEDIDAS WHERE COD_EQUIP=? ORDER BY DATA"), {1});
    // Reading a field makes sure the first row has really arrived before the clock is read.
    const QVariant primeiro = rs.Valor(QStringLiteral("DATA"));
    const qint64 primeiraLinha = t.elapsed();
    const qint64 total = rs.RecordCount();
    // Counted from the same start, so this includes the time to the first row.
    const qint64 todas = t.elapsed();
    std::printf("Recordset over %lld MEDIDAS rows (%d fields):\n", static_cast<long long>(total), rs.FieldCount());
    std::printf("  time to the first row: %lld ms\n", static_cast<long long>(primeiraLinha));
    std::printf("  time to fetch every row: %lld ms\n", static_cast<long long>(todas));
    std::printf("  peak memory growth: %ld kB (peak %ld kB)\n", PicoKb() - antes, PicoKb());
    Q_UNUSED(primeiro);
}

// Writes a text file of 100,000 measurements, imports it for equipment 1 and works out the rate
// from the rows found in the table.
void Importacao(const QTemporaryDir& pasta)
{
    qint64 ms = 0;
    NovoBanco(pasta.filePath(QStringLiteral("importacao.fdb")), &ms);
    const int linhas = 100000;
    const QString arquivo = pasta.filePath(QStringLiteral("medidas.txt"));
    {
        // The block closes the file, and so flushes it, before the import opens it by name.
        QFile f(arquivo);
        f.open(QIODevice::WriteOnly);
        f.write("DATA;CODIGO;FREQ;VR;CR;FPR;VS;CS;FPS;VT;CT;FPT\r\n");
        const QDateTime inicio(QDate(2020, 1, 1), QTime(0, 0));
        for (int i = 0; i < linhas; ++i)
            f.write(ParaCp1252(inicio.addSecs(qint64(i) * 60).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                               + QStringLiteral(";01;60,01;127.5;10,25;0.92;127.1;10.5;0.93;126.9;10.4;0.91\r\n")));
    }
    QElapsedTimer t;
    t.start();
    ImportaTxtKestrom(arquivo, 1);
    // At least 1 ms, so the rate below never divides by zero.
    const qint64 decorrido = std::max<qint64>(t.elapsed(), 1);
    QSqlQuery q(modData::vgConexao());
    // Counting the stored rows, not the lines written, keeps a skipped line from raising the rate.
    // 100,000 rows in 4000 ms give 25000 rows/s.
    q.exec(QStringLiteral("SELECT COUNT(*) FROM MEDIDAS"));
    q.next();
    std::printf("text import: %d rows in %lld ms = %.0f rows/s (goal >= 20000)\n", q.value(0).toInt(),
                static_cast<long long>(decorrido), q.value(0).toInt() * 1000.0 / decorrido);
}

}  // namespace

int main(int argc, char** argv)
{
    // Without TZ, glibc reads /etc/localtime again on every local-time conversion,
    // which costs the text import more than its database work.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QApplication app(argc, argv);
    QTemporaryDir pasta;
    // Points the user's data, cache and configuration folders at the temporary one, so what is
    // stored through these variables disappears with it.
    for (const char* var : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
        qputenv(var, pasta.path().toLocal8Bit());
    DialogosRoteiro dialogos(true);
    dialogos.defineSemRoteiro(Dialogos::Abortar);
    // Replaces the pause hook with one that returns at once; the adaptation still reports the
    // pauses it would have made.
    modData::avisos().pausa = [](int) {};
    QStringList quais = app.arguments().mid(1);
    if (quais.isEmpty())
        quais = {QStringLiteral("adaptacao"), QStringLiteral("periodos"), QStringLiteral("recordset"),
                 QStringLiteral("importacao")};
    // Benchmarks run in the order given. A word that matches none of the names is passed over
    // without a message.
    for (const QString& q : quais) {
        if (q == QLatin1String("adaptacao")) Adaptacao(pasta);
        else if (q == QLatin1String("periodos")) Periodos(pasta);
        else if (q == QLatin1String("recordset")) Recordsets(pasta);
        else if (q == QLatin1String("importacao")) Importacao(pasta);
        // Output sent to a pipe or file is held in a buffer, so this shows each benchmark's
        // figures as soon as it ends.
        std::fflush(stdout);
    }
    // Closes the database while its folder still exists; the folder is deleted when main returns.
    FechaBanco();
    return 0;
}
