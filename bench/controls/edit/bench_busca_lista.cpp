// Keystroke-to-display latency of the incremental search of a gMask lookup list over a
// 100,000-row Firebird table with an index on the searched column. Goal: under 20 ms.
#include "FonteLista.h"
#include "frmCalend.h"
#include "gMask.h"

#include <QTableView>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>

namespace {

// Builds a throwaway Firebird database with isql-fb, fills it with made-up names, and drives a
// real control over it with synthetic key events, timing each from the key press until the event
// queue is empty. Three series are taken in order: letters typed in the closed control, Up and
// Down there, then letters in the grid of the open list. Names and typed letters come from one
// generator with a fixed seed, so a repeated execution with the same row count types the same
// letters, while another row count changes them.
QString Nome(QRandomGenerator& g)
{
    static const char* silabas[] = {"ba", "be", "bi", "bo", "ca", "ce", "da", "de", "fa", "fe", "ga", "jo", "la", "le",
                                    "li", "lu", "ma", "me", "mi", "na", "no", "pa", "pe", "ra", "re", "ri", "sa", "se",
                                    "ta", "te", "va", "vi", "za"};
    QString n;
    // Two to four syllables, as bounded(3) gives 0 to 2.
    const int k = 2 + int(g.bounded(3));
    for (int i = 0; i < k; ++i)
        n += QString::fromLatin1(silabas[g.bounded(int(std::size(silabas)))]);
    n[0] = n[0].toUpper();
    return n + QLatin1Char(' ') + QString::number(g.bounded(100000));
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin on construction. A platform
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int linhas = argc > 1 ? std::atoi(argv[1]) : 100000;

    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("busca.fdb"));
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-q")});
    isql.waitForStarted();
    isql.write(QStringLiteral("create database '%1' default character set WIN1252;\n").arg(arquivo).toUtf8());
    // End of input makes isql finish; waiting for its exit ensures the creation is over before the
    // driver opens the file. If creation failed, the open below reports it.
    isql.closeWriteChannel();
    isql.waitForFinished(60000);

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("bench"));
    db.setDatabaseName(arquivo);
    db.setUserName(QStringLiteral("SYSDBA"));
    // The same character set as the database was created with.
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=WIN1252"));
    if (!db.open()) {
        std::fprintf(stderr, "cannot open: %s\n", qPrintable(db.lastError().text()));
        return 1;
    }
    QSqlQuery q(db);
    q.exec(QStringLiteral("CREATE TABLE CLIENTES (CODIGO INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60), ATIVO SMALLINT)"));
    QElapsedTimer t;
    t.start();
    // One transaction holds all the inserts, as a commit for each row would dominate the fill
    // time.
    db.transaction();
    q.prepare(QStringLiteral("INSERT INTO CLIENTES (CODIGO, NOME, ATIVO) VALUES (?, ?, ?)"));
    QRandomGenerator g(42);
    for (int i = 1; i <= linhas; ++i) {
        q.addBindValue(i);
        q.addBindValue(Nome(g));
        // Every tenth row is inactive and the list's query filters it out: of 100,000 rows, 90,000
        // are in the list.
        q.addBindValue(i % 10 == 0 ? 0 : 1);
        q.exec();
    }
    db.commit();
    // Built after the load, so the inserts need not maintain it; its creation counts in the fill
    // time printed.
    q.exec(QStringLiteral("CREATE INDEX IX_CLIENTES_NOME ON CLIENTES (NOME)"));
    std::printf("fill: %d rows in %lld ms\n", linhas, static_cast<long long>(t.elapsed()));
    int achadas = 0;

    auto fonte = std::make_shared<FonteListaSql>(db, QStringLiteral("SELECT CODIGO, NOME FROM CLIENTES WHERE ATIVO = ?"),
                                                 QVariantList{1}, QStringLiteral("NOME"));
    QWidget w;
    auto* m = new gMask(&w);
    m->setBoundColumn(QStringLiteral("CODIGO"));
    m->setRecordSource(fonte);
    m->setListFields(QStringLiteral("NOME|CODIGO"));
    w.resize(300, 60);
    w.show();
    m->setFocus();
    QWidget* caixa = m->focusProxy(); // the box the control shows takes its focus

    std::vector<double> ms;
    const QString letras = QStringLiteral("bcdfjlmnprstvaeiouz");
    for (int palavra = 0; palavra < 200; ++palavra) {
        // Sent outside the timer, so the reset between words is not measured.
        QTest::keyClick(caixa, Qt::Key_Home); // ends the search word
        const int n = 1 + int(g.bounded(4));
        for (int i = 0; i < n; ++i) {
            QChar c = letras.at(g.bounded(int(letras.size())));
            if (i == 0)
                c = c.toUpper(); // names begin with a capital; the search keeps letter case
            QElapsedTimer k;
            k.start();
            QTest::keyClick(caixa, c.toLatin1());
            // Inside the timed span, so repaints and other work the key left in the queue count as
            // latency.
            QApplication::processEvents();
            ms.push_back(k.nsecsElapsed() / 1e6);
            // Counts a letter only if the search text is as long as the word typed so far. Once
            // one letter is dropped the text lags behind, so later letters of that word do not
            // count even if accepted.
            achadas += m->ListBoxSearch.size() == i + 1 ? 1 : 0;
        }
    }
    // Takes the vector by value because it sorts it. It needs at least one sample, since v.size()
    // - 1 would wrap on an empty vector; each word types at least one letter. With 200 samples,
    // p95 is the element at index 190.
    auto relata = [](const char* onde, std::vector<double> v) {
        std::sort(v.begin(), v.end());
        auto pct = [&](double p) { return v[std::min(v.size() - 1, size_t(p * v.size()))]; };
        std::printf("incremental search %s, %zu keystrokes: median %.2f ms, p95 %.2f ms, max %.2f ms (goal < 20 ms)\n",
                    onde, v.size(), pct(0.5), pct(0.95), v.back());
    };
    relata("in the control", ms);
    std::printf("letters kept by the search: %d of %zu\n", achadas, ms.size());

    // Up and Down in the control step through the list from the row chosen
    std::vector<double> setas;
    for (int i = 0; i < 100; ++i) {
        QElapsedTimer k;
        k.start();
        // Two Downs then one Up: the 100 keys make 67 steps down and 33 up, a net 34 rows, so the
        // selection keeps moving through the list.
        QTest::keyClick(caixa, i % 3 == 2 ? Qt::Key_Up : Qt::Key_Down);
        QApplication::processEvents();
        setas.push_back(k.nsecsElapsed() / 1e6);
    }
    auto ordenadas = setas;
    std::sort(ordenadas.begin(), ordenadas.end());
    std::printf("Up/Down in the control, %zu keys: median %.2f ms, max %.2f ms\n", ordenadas.size(),
                ordenadas[ordenadas.size() / 2], ordenadas.back());

    // the same letters typed in the open list's grid
    std::vector<double> grade;
    QElapsedTimer abre;
    abre.start();
    m->PressionaBotao();
    QApplication::processEvents();
    std::printf("opening the list (row count and sort-key positions): %.1f ms\n", abre.nsecsElapsed() / 1e6);
    // the list open under the control is the application's pop-up window
    auto* lista = qobject_cast<frmCalend*>(QApplication::activePopupWidget());
    // The cast gives null both when no pop-up is active and when the active one is of another
    // type.
    if (!lista) {
        std::printf("the list did not open\n");
        return 1;
    }
    QTableView* tab = lista->grade();
    for (int palavra = 0; palavra < 50; ++palavra) {
        QTest::keyClick(tab, Qt::Key_Home); // ends the search word
        const int n = 1 + int(g.bounded(4));
        for (int i = 0; i < n; ++i) {
            QChar c = letras.at(g.bounded(int(letras.size())));
            if (i == 0)
                c = c.toUpper();
            QElapsedTimer k;
            k.start();
            QTest::keyClick(tab, c.toLatin1());
            QApplication::processEvents();
            grade.push_back(k.nsecsElapsed() / 1e6);
        }
    }
    relata("in the open grid", grade);
    // The status says only that the benchmark ran to its end; the latency goal is printed, not
    // enforced.
    return 0;
}
