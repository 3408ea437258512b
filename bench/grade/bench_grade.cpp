// Grid listing of 100,000 rows to PDF and export of 100,000 rows to text, on an in-memory
// table shown by a grid. Prints pages per second and rows per second.
#include "DialogoImpressao.h"
#include "FerramentasGrade.h"
#include "GradeTabela.h"
#include "ListagemGrade.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QPrinter>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

// Fills an in-memory SQLite table, opens it as a record set behind a grid, and times two passes
// over that grid: a text export into a memory buffer, then a listing printed to a PDF in a
// temporary folder. The first argument sets the number of rows. The exit code is 0 only when the
// listing was printed and the export wrote as many rows as were asked for.
int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the default has to be set
    // before that; a value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // atoi gives 0 for text that is not a number, so both "abc" and "-5" run with one row.
    const int linhas = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("Quelmar"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    if (!db.open())
        return 1;
    QSqlQuery q(db);
    q.exec(QStringLiteral("CREATE TABLE MEDIDAS (COD_EQUIP INTEGER, DATA VARCHAR(19), KW DOUBLE, KVAR DOUBLE, "
                          "FP DOUBLE, OBS VARCHAR(20))"));
    // One transaction holds all the inserts; without it SQLite would commit after each row and the
    // setup would take far longer.
    db.transaction();
    q.prepare(QStringLiteral("INSERT INTO MEDIDAS VALUES (?, ?, ?, ?, ?, ?)"));
    const QDateTime inicio(QDate(2024, 1, 1), QTime(0, 0));
    for (int i = 0; i < linhas; ++i) {
        q.addBindValue(i % 50);
        // Rows are 900 s apart: row 1 is 2024-01-01T00:15:00 and row 96 starts the next day. The
        // ISO text fills the 19 characters of DATA.
        q.addBindValue(inicio.addSecs(qint64(i) * 900).toString(Qt::ISODate));
        q.addBindValue(100.0 + (i % 997) * 0.25);
        q.addBindValue(30.0 + (i % 113) * 0.5);
        q.addBindValue(0.92);
        // Rows 0, 7, 14 and so on carry text with embedded double quotes and the others NULL, so
        // both passes meet quotes and empty fields.
        q.addBindValue(i % 7 ? QVariant() : QVariant(QStringLiteral("pico \"alto\"")));
        q.exec();
    }
    db.commit();

    Recordset rs;
    if (!rs.Open(db, QStringLiteral("SELECT * FROM MEDIDAS")))
        return 1;
    GradeTabela grade;
    grade.defineDados(&rs, {
        {QStringLiteral("COD_EQUIP"), QStringLiteral("Equip."), true, 0, TipoCampo::Inteiro, 0, 1},
        {QStringLiteral("DATA"), QStringLiteral("Data/Hora"), true, 0, TipoCampo::DataHora, 0, 0},
        {QStringLiteral("KW"), QStringLiteral("kW"), true, 0, TipoCampo::Real, 0, 1},
        {QStringLiteral("KVAR"), QStringLiteral("kVAr"), true, 0, TipoCampo::Real, 0, 1},
        {QStringLiteral("FP"), QStringLiteral("FP"), true, 0, TipoCampo::Real, 0, 1},
        {QStringLiteral("OBS"), QStringLiteral("Obs."), true, 0, TipoCampo::Texto, 20, 0},
    });

    QBuffer saida;
    saida.open(QIODevice::WriteOnly);
    QElapsedTimer t;
    t.start();
    const ResultadoExportacao e = GravaTxt(grade, saida, nullptr);
    const double sExporta = t.nsecsElapsed() / 1e9;
    std::printf("export: %lld rows, %.0f bytes, %.3f s, %.0f rows/s\n", static_cast<long long>(e.gravados),
                double(saida.size()), sExporta, e.gravados / sExporta);

    // The print command, its printer a PDF file typed in the print dialog; the time the
    // dialog stays up is not the listing's.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("listagem.pdf"));
    RespondeImpressao impressao(pdf);
    QElapsedTimer dialogo;
    double sDialogo = 0;
    impressao.aoAbrir = [&dialogo](QDialog&) { dialogo.start(); };
    // If the dialog is never confirmed, sDialogo stays 0 and nothing is taken off the listing
    // time.
    impressao.aoConfirmar = [&] { sDialogo = dialogo.nsecsElapsed() / 1e9; };
    t.restart();
    const ResultadoListagem l = ImprimeListagem(grade, QStringLiteral("Medidas"), nullptr);
    const double sLista = t.nsecsElapsed() / 1e9 - sDialogo;
    std::printf("listing: %lld rows, %d pages, %.3f s, %.1f pages/s\n", static_cast<long long>(l.registros),
                l.paginas, sLista, l.paginas / sLista);
    return l.impresso && e.gravados == linhas ? 0 : 1;
}
