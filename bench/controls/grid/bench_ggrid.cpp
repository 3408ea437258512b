// gGrid over an embedded Firebird table: bind and first screen, scrolling to the end
// (with the heap in use before and after: the grid's part must not grow with the rows), cell moves with the editor placed
// over the cell (p95), ReBind/Refresh and ArrumaGrid with a filter. Prints its figures.
// Usage: bench_ggrid [rows ...]  (default 100000 1000000)
// the rows of a Recordset, as a host hands them to the grid
#include "../../../tests/controls/grid/FonteLinhasRecordset.h"
#include "Recordset.h"
#include "gGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <malloc.h>

// Fractional milliseconds since the timer was last started or restarted. Reading does not reset
// it, so mede gets the length of a stage by subtracting two readings.
static double ms(QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

// Bytes of the heap in use by the whole process.
static double heapKiB() { return double(mallinfo2().uordblks) / 1024.0; }

// Creates the file with the isql-fb tool, then opens it through the QIBASE driver under the
// connection name "bench". That connection stays registered on return, and mede picks it up by
// name.
static bool cria(const QString& arquivo, int linhas)
{
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-q")});
    isql.waitForStarted();
    isql.write(QStringLiteral("create database '%1' default character set WIN1252;\n").arg(arquivo).toUtf8());
    // Closing its input is what ends isql; otherwise the wait below would run to its 60 s limit.
    isql.closeWriteChannel();
    isql.waitForFinished(60000);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("bench"));
    db.setUserName(QStringLiteral("SYSDBA"));
    // Options take effect only when the connection opens, so this comes before open(). The
    // character set is the one the database was created with.
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=WIN1252"));
    db.setDatabaseName(arquivo);
    if (!db.open())
        return false;
    QSqlQuery q(db);
    q.exec(QStringLiteral("CREATE TABLE LINHAS (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40), BANCO INTEGER, VALOR DOUBLE PRECISION)"));
    // the rows are made by the engine in one statement, not sent one by one
    q.prepare(QStringLiteral("EXECUTE BLOCK (N INTEGER = ?) AS DECLARE I INTEGER = 1; BEGIN "
                             "WHILE (I <= N) DO BEGIN "
                             "INSERT INTO LINHAS VALUES (:I, 'nome ' || :I, MOD(:I, 10), :I * 0.25); "
                             "I = I + 1; END END"));
    // The single parameter is the row count. Row 13, for instance, holds 'nome 13', BANCO 3 and
    // VALOR 3.25.
    q.bindValue(0, linhas);
    if (!q.exec()) {
        std::printf("rows not created: %s\n", qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

// Measures one table size from scratch in its own temporary folder. The inner block makes the
// grid, its source and the recordset go away before the connection is closed and removed.
static void mede(int linhas)
{
    QTemporaryDir dir;
    if (!cria(dir.filePath(QStringLiteral("bench.fdb")), linhas)) {
        std::printf("database not created\n");
        return;
    }
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("bench"));
    {
        // The recordset, the source over it and the grid are declared in that order because
        // destruction runs backwards: the grid goes before the rows it reads.
        Recordset rs;
        QElapsedTimer t;
        // One timer runs through all the opening stages. Readings of 10, 25, 40 and 90 ms print as
        // 10, 15, 15 and 50.
        t.start();
        rs.Open(db, QStringLiteral("SELECT ID, NOME, BANCO, VALOR FROM LINHAS ORDER BY ID"));
        const double abrir = ms(t);
        FonteLinhasRecordset fonte(rs);
        gGrid g;
        g.ReadProperties({{"Cols", 4}, {"FillType", 1}, {"DataField0", "ID"}, {"DataField1", "NOME"},
                          {"DataField2", "BANCO"}, {"DataField3", "VALOR"}, {"DataType3", 1}, {"Mask3", "#0,00"}});
        g.resize(800, 600);
        g.show();
        const double criar = ms(t);
        g.setDataSource(&fonte);
        g.ReBind();
        const double ligar = ms(t);
        // repaint() draws at once instead of queueing, so the last figure includes the painting
        // itself.
        g.Grid()->viewport()->repaint();
        QApplication::processEvents();
        std::printf("%d rows: open %.1f ms, control %.1f ms, bind %.1f ms, first screen %.1f ms\n", linhas, abrir,
                    criar - abrir, ligar - criar, ms(t) - ligar);
        // Read from the same timer, so this total also covers opening the query and building the
        // control.
        std::printf("%d rows: bind and first screen %.1f ms (goal < 300)\n", linhas, ms(t));

        // Taken after the first screen is drawn, as the base against which the heap at the end is
        // compared.
        const double heapInicio = heapKiB();
        t.restart();
        g.ArrumaGrid();
        g.Grid()->verticalScrollBar()->setValue(g.Grid()->verticalScrollBar()->maximum());
        QApplication::processEvents();
        g.Grid()->viewport()->repaint();
        QApplication::processEvents();
        std::printf("%d rows: to the end %.1f ms; heap in use %.1f KiB after the first screen, %.1f KiB at the end "
                    "(the recordset's rows read on the way included)\n",
                    linhas, ms(t), heapInicio, heapKiB());

        // cell moves with the editor placed over the new cell
        g.setRow(0);
        g.SetFocusMask();
        QList<double> tempos;
        int foraDaCelula = 0;
        for (int i = 0; i < 400; ++i) {
            QElapsedTimer m;
            m.start();
            // Jumps 37 rows a move and wraps within the first 5000 rows, or within the table if it
            // is shorter: move 135 goes to row 4995, move 136 to row 32. The column changes on
            // each move.
            g.setRow((i * 37) % std::min(linhas, 5000));
            g.setCol(i % 4);
            // The time is taken before the placement check, which therefore does not count in it.
            tempos << ms(m);
            const QTableView* v = g.Grid();
            // The editor must exist, be visible and have exactly the rectangle of the current
            // cell. The loop processes no events itself, so an editor placed later by a queued
            // event would count as a miss.
            if (!g.editorAtual() || !g.editorAtual()->isVisible()
                || g.editorAtual()->geometry() != v->visualRect(v->currentIndex()))
                ++foraDaCelula;
        }
        std::sort(tempos.begin(), tempos.end());
        // With 400 sorted times the index is 380, which leaves 19 times above it in the list.
        std::printf("%d rows: cell move p95 %.2f ms (goal < 16); editor not over its cell %d of %d\n", linhas,
                    tempos[int(tempos.size() * 0.95)], foraDaCelula, int(tempos.size()));

        t.restart();
        g.ReBind();
        const double rebind = ms(t);
        t.restart();
        g.Refresh();
        std::printf("%d rows: ReBind %.1f ms, Refresh %.1f ms\n", linhas, rebind, ms(t));

        // BANCO is the row number modulo 10, so the condition matches 4 rows in 10: 40000 of
        // 100000. Setting the filter stays outside the timing.
        g.setFilter(QStringLiteral("banco<=3"));
        t.restart();
        g.Refresh();
        g.ArrumaGrid();
        std::printf("%d rows: Refresh + ArrumaGrid with a filter %.1f ms (%.0f rows)\n", linhas, ms(t), g.ApproxRows());
    }
    db.close();
    // removeDatabase() needs every handle on the connection gone, so this one is emptied first.
    // The name is then free for the next size.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
}

int main(int argc, char** argv)
{
    // The platform is chosen when QApplication is built, so this must come before it. A value
    // already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<int> tamanhos;
    // Text that is not a number reads as 0 and is raised to 1, so the modulo in the cell moves
    // never divides by zero.
    for (int i = 1; i < argc; ++i)
        tamanhos << std::max(1, atoi(argv[i]));
    if (tamanhos.isEmpty())
        tamanhos = {100000, 1000000};
    for (int n : tamanhos)
        mede(n);
    return 0;
}
