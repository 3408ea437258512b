#pragma once
// The structure script (blocks of one statement closed by a version marker), the
// version table O_T2_VERSAO, creation of a new database and the adaptation run.
#include "Banco.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <optional>

class ProgressoAdaptacao;

struct BlocoScript {
    QString sql;       // lines joined with CR LF, as gathered
    QString versao;    // the marker's version (any length; eleven characters when well formed)
    qint64 fim = 0;    // bytes of the file read when the block ends
};

struct ScriptEstrutura {
    QList<BlocoScript> blocos;
    qint64 tamanho = 0;
};

// Reads the block format: "'---------" comments and blank lines skipped; "#$$$#" closes
// the gathered statement with the version in characters 6 to 16; text after the last
// marker never runs. The file is in the Windows code page.
ScriptEstrutura LeScript(const QByteArray& conteudo);
// The structure script shipped with the program (or the one given to
// DefineScriptEstrutura, which tests use; an empty path gives the shipped one back).
QString CaminhoScriptEstrutura();
// The structure script compiled into the program, whatever lies beside it.
QByteArray ScriptEstruturaEmbutido();
void DefineScriptEstrutura(const QString& caminho);

enum class TipoComando { Estrutura, Insercao, AlteracaoDados, Outro };
TipoComando TipoDe(const QString& sql);

// Errors a statement run a second time may give; anything else stops the run. With the
// database, a column added again is recognised by the catalogue holding it.
bool ErroTolerado(const QSqlError& erro, const QString& sql, QSqlDatabase db = {});
bool ErroToleradoSQLite(const QSqlError& erro, const QString& sql);

struct ResultadoAdaptacao {
    bool ok = false;           // the script ran to its end
    bool completo = false;     // and every block it had to run ran
    QString versaoAlcancada;   // the highest version whose blocks all ran
    int executados = 0, tolerados = 0, pulados = 0, recusados = 0;
    qint64 msPausas = 0;       // time asked of the pauses between statements (a server's only)
    QString erro;
};

// Runs the blocks the database has not seen (version D and later, D compared as text)
// on the connection. Blocks that ran before (version D's own, or all of them on a second
// run over an existing structure) change no data again: updates and deletes are left
// out, inserts run only into tables whose key refuses a copy. Shows its progress on the
// window when given. Through a server it pauses after each statement; embedded it does not.
ResultadoAdaptacao ExecutaAdaptacao(QSqlDatabase db, const QString& caminhoScript, const QString& versaoBanco,
                                    bool silencioso, ProgressoAdaptacao* progresso = nullptr);

bool AdaptaFB(bool reservado, const QString& versaoBanco);

// Creates the database file of the settings with the command-line tool; credentials in
// the tool's environment, the script in the private working folder, deleted afterwards.
bool CriaBancoFDB(QString* erro = nullptr);
// Forced writes (every page written through to the disk before the engine goes on) of
// the database of the settings, set through an attachment of its own; the main
// connection should be closed. False, with the engine's text, when refused: through a
// server only the owner or SYSDBA may change them.
bool DefineEscritaForcada(bool ligada, QString* erro = nullptr);
// Whether the database of the settings has forced writes on; empty when unreadable.
std::optional<bool> EscritaForcada();
// The same, asked on an open connection's own attachment (no attachment of its own).
std::optional<bool> EscritaForcada(const QSqlDatabase& db);
bool CriaTabelaVersao(QSqlDatabase db);
bool CriaTabelaVersao();
QString LeVersaoBD(QSqlDatabase db);
QString LeVersaoBD();
// Writes the version through a second connection made from the settings.
bool GravaVersaoBD(const QString& versao);
bool GravaVersaoBD(QSqlDatabase db, const QString& versao);
void aFdbTbIndexes(QSqlDatabase db, QList<modData::IndiceBanco>& lista);
// The same read, its failure returned (erro) instead of reported: for a thread with no window.
bool LeIndices(QSqlDatabase db, QList<modData::IndiceBanco>& lista, QSqlError* erro = nullptr);
// Other attachments to the database than this one (server mode); 0 embedded.
int OutrasConexoes(QSqlDatabase db);

namespace modSQLite {
// The script runner for SQLite files: every block runs, nothing is shown.
bool AdaptaFB(QSqlDatabase db, const QString& caminhoScript);
}
