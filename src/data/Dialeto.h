#pragma once
// SQL dialect helpers and statement execution on a connection.
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariantList>
#include <type_traits>

// What a failed statement means to the caller, from the engine's error code
// (Firebird SQLCODE as the driver reports it; the message texts are not stable).
enum class TipoErroBanco {
    Nenhum,
    Duplicado,         // primary or unique key violation
    Bloqueio,          // update or lock conflict with another transaction
    ChaveEstrangeira,  // foreign key violation
    Metadados,         // metadata update failed (object exists, missing or in use)
    ColunaDesconhecida,
    TabelaDesconhecida,
    Truncamento,       // value too long or out of range
    Conexao,           // I/O or connection failure
    // Found by a write itself, not by the engine: the row no longer holds the values
    // it was read with, or it is gone.
    AlteradoPorOutro,
    ExcluidoPorOutro,
    Outro
};

TipoErroBanco ClassificaErro(const QSqlError& erro);
int CodigoErroBanco(const QSqlError& erro);  // the engine's code, 0 when none

class ErroQuelmar;
class QSqlQuery;
namespace modData {
class Gravacao;
}
// A failed statement as the error that the error report and the step runner take.
ErroQuelmar ErroBanco(const QSqlError& erro);
// Runs a prepared (or the given) statement; a failure is thrown as ErroBanco.
void ExecutaOuLanca(QSqlQuery& q);
void ExecutaOuLanca(QSqlQuery& q, const QString& sql);
void ExecutaOuLanca(modData::Gravacao& q);
// Runs a prepared statement (positional markers) that belongs to a transaction of its own
// or to one that reads committed rows (modData::LeituraConfirmada): one that met a row
// another workstation held and changed (a lock or update conflict) runs again, up to
// `vezes` times in all. In a snapshot transaction it would meet the same conflict again.
bool ExecutaInsistindo(QSqlQuery& q, int vezes = 3);
// Prepares a statement; a failure (a lost connection, a wrong statement) is thrown as
// ErroBanco, so nothing runs a statement that was never prepared.
void PreparaOuLanca(QSqlQuery& q, const QString& sql);
void PreparaOuLanca(modData::Gravacao& q, const QString& sql);

// '03/05/2024 14:07:09'
QString DataHoraSQL(const QDateTime& dataHora);
QString DataHoraSQL(const QDate& data);
// '03/05/2024'
QString DataSQL(const QDate& data);
QString DataSQL(const QDateTime& dataHora);
// "FIRST n"
QString LimiteLinhas(qint32 linhas);
QString SoDataSQL(const QString& expressao);
// A condition with positional "?" markers and the values that go in them, in order.
struct CondicaoSQL {
    QString sql;
    QVariantList valores;
};
// The time of day of expressao (a column of the program's own, "M.DATA") between
// inicio and fim ("HH:mm:ss" or "HH:mm"), across midnight when fim comes first. The
// times go in as bound values; a text that is no time binds Null and matches nothing.
CondicaoSQL FaixaHorariaSQL(const QString& expressao, const QString& inicio, const QString& fim);

// Runs a statement that returns no rows. Never throws and shows nothing; with
// toleraDuplicado a unique-key violation counts as success.
bool ExecutaSQLTexto(QSqlDatabase db, const QString& sql, bool toleraDuplicado);
inline bool ExecutaSQL(QSqlDatabase db, const QString& sql) { return ExecutaSQLTexto(db, sql, false); }
// Only a real bool selects this form: a braced list of values goes to the one below.
template <typename B, std::enable_if_t<std::is_same_v<B, bool>, int> = 0>
bool ExecutaSQL(QSqlDatabase db, const QString& sql, B toleraDuplicado)
{
    return ExecutaSQLTexto(db, sql, toleraDuplicado);
}
// The same with bound parameters (positional "?"); the form every value from
// outside goes through. On Firebird the values go in through modData::Gravacao, so a
// number lands exactly as its column takes it or is refused.
bool ExecutaSQL(QSqlDatabase db, const QString& sql, const QVariantList& parametros,
                bool toleraDuplicado = false, QSqlError* erro = nullptr);
