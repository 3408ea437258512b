#pragma once
// What the database benchmarks share: new embedded databases with the whole structure as
// the main connection, timings and the process's peak memory. Failures end the program:
// a benchmark has nobody to report to.
#include "Dialogos.h"
#include "DialogosRoteiro.h"
#include "RegistroLocal.h"
#include "RegistroMemoria.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <functional>
#include <vector>

// resources/KESTR.def of the source tree (QUELMAR_SOURCE_DIR overrides the built-in path).
QString ScriptFonte();
// Creates the database file, opens it as the main connection and runs the structure script.
QSqlDatabase NovoBancoBench(const QString& caminho);
// Opens an existing database file as the main connection.
QSqlDatabase ConectaBench(const QString& caminho);
[[noreturn]] void FalhaBench(const char* oque, const QSqlError& e);
double Ms(const QElapsedTimer& t);
// Whole milliseconds a call takes.
qint64 Ms(const std::function<void()>& f);
// One row a minute in MEDIDAS from 2025-01-01 00:00 for equipment 1, in one transaction:
// colunas after "INSERT INTO MEDIDAS (", valores the VALUES list, where :I is the row's
// index (0, 1, …). Prints the time it took.
void PreencheMedidasPorMinuto(QSqlDatabase db, int linhas, const QString& colunas, const QString& valores);
// The median of the figures (the mean of the middle two when they are even); 0 for none.
double Mediana(std::vector<double> v);
// VmHWM of this process in KiB; -1 when unknown.
long PicoKb();

// What a benchmark sets up before it touches a database (after the application object):
// the per-user folders in a private temporary folder, scripted dialogs, settings in
// memory and no pauses between retries.
class AmbienteBench
{
public:
    AmbienteBench();
    ~AmbienteBench();
    QString arquivo(const QString& nome) const { return pasta_.filePath(nome); }
    DialogosRoteiro& dialogos() { return dialogos_; }

private:
    QTemporaryDir pasta_;
    DialogosRoteiro dialogos_{true};
    RegistroMemoria registro_;
};

// The engine's own figures, measured beside the program's in the same run: minimal loops
// straight on the client library (prepared statement, bound buffers, nothing more), on the
// attachment of the Qt connection db.
namespace direto {

// Reads every row of `sql` (positional parameters: ints, doubles, date-times, texts)
// touching each value once, in a transaction of its own. Gives the rows read; ms the time.
qint64 LeTudo(QSqlDatabase db, const QString& sql, const QVariantList& parametros, double* ms);

// Inserts `linhas` rows with `sql` (one row's values per entry) the way a collection
// stores them: blocks of `porBloco` rows, each block after the first of a group under
// a savepoint, then `posicao` (an UPDATE of the block's position, with the block number
// as its one parameter), commit after `porGrupo` rows or `msGrupo` ms. The values are
// turned into the parameters' layout before the clock starts. Gives ms.
double InsereEmBlocos(QSqlDatabase db, const QString& sql, const QList<QVariantList>& linhas, int porBloco,
                      const QString& posicao, int porGrupo, qint64 msGrupo);

}  // namespace direto
