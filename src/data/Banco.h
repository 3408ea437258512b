#pragma once
// The main database connection: opening (embedded Firebird by default, a Firebird
// server when the settings name a host), creation of a missing database, the version
// check and the structure adaptation that follows it.
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

class QWidget;

namespace modData {

// The main connection, shared by every module and window; invalid while closed.
QSqlDatabase vgConexao();
// Name of the main connection for QSqlDatabase::database(); nothing else identifies it.
QString NomeConexao();

extern QString vgVersaoPrograma;  // "001.000.000"
extern QString vgVersaoBanco;     // structure version read at the last successful open

// One segment of a database index (RDB$INDICES / RDB$INDEX_SEGMENTS).
struct IndiceBanco {
    QString tabela;
    QString indice;
    bool primario = false;
    bool unico = false;
    QString campo;
};
extern QList<IndiceBanco> vgRsIndices;

// The program version as three three-digit groups.
QString VersaoPrograma();
// The same as the plain numbers joined by "." ("1.0.0"), as message titles show it.
QString VersaoCurta();
// The one default place of the embedded database file.
QString CaminhoPadraoBanco();
// The database file the settings name (the default when they name none).
QString CaminhoBanco();
bool BancoEmbutido();  // no server named in the settings

// Gives a connection the driver, place, character set and credentials of the settings.
// Credentials go only through the connection's API.
void ConfiguraConexao(QSqlDatabase& db);

// What the opening sequence shows outside its own messages; the shell fills these in
// (splash status line, main-window caption, owner of the progress window).
struct Avisos {
    std::function<void(const QString&)> status;
    std::function<void(int percentual)> percentual;  // -1: give the caption back
    std::function<QWidget*()> dono;
    // Ends the program at once (a refusal of the user or a failed adaptation).
    std::function<void()> encerra;
    // Pause that lets events run; tests make it return at once.
    std::function<void(int ms)> pausa;
    // Shows the progress window during an adaptation (false in unattended runs).
    bool janelaProgresso = true;
    // Before an adaptation: asks the programs that let go of the database on request (the
    // collector service) to do so and waits for them up to the time given (sozinho: no
    // other attachment was left); the request lasts while what it returns does. Unset:
    // nothing is asked.
    std::function<std::shared_ptr<void>(QSqlDatabase db, std::chrono::milliseconds espera, bool* sozinho)>
        pedeExclusivo;
};
Avisos& avisos();
void Pausa(int ms);
void MostraStatus(int texto);

}  // namespace modData

// The engine sizes a table for its plans the first time a statement on it is compiled in
// a process, reading every pointer page of the table (some 80 pages of MEDIDAS at 7 M rows,
// some 2,000 at 175 M). Compiling one statement on each table that grows with the site
// (and running none) has the engine do it now rather than in the user's first query, check
// or chart; the sizes stay known while the database is open in the process. It returns at
// once: the statements are compiled on an attachment of their own to db's database, on a
// thread of their own, which ends when they are (EsperaTabelasGrandes, FechaBanco).
void ConheceTabelasGrandes(QSqlDatabase db);
// Waits for the sizing ConheceTabelasGrandes started, when it is still going on.
void EsperaTabelasGrandes();

namespace modData {
// What the opening reads of the database of the settings (its structure's version and its
// indexes), read before the opening on a connection of the calling thread's own (made and
// ended there): a window that opens the database again then only attaches on its own thread
// while a worker thread has read. lida is false when they could not be read; the opening
// then reads them itself.
struct LeituraAbertura {
    bool lida = false;
    QString versao;
    QList<IndiceBanco> indices;
};
LeituraAbertura LeAbertura();
}  // namespace modData

// lida: the reads LeAbertura made just before (used when the opening adapts nothing).
bool AbreBanco(bool exclusivo, bool silencioso, bool adapta, bool recusaMaisNovo, int limiteTentativas,
               bool reservado, bool ofereceCriar, bool usaIsql, const modData::LeituraAbertura* lida = nullptr);
void FechaBanco();
