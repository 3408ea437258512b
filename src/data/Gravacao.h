#pragma once
// A statement that writes (INSERT, UPDATE, DELETE, EXECUTE PROCEDURE) with bound values.
//
// On a Firebird connection it runs through the native writer (nativo::Escrita), on the
// connection's own attachment and inside the transaction it has open, so a number lands
// as its column takes it: a double bound to a NUMERIC/DECIMAL or whole-number parameter
// is rounded in decimal at the parameter's scale (its shortest text, half away from
// zero), and a number past the parameter's range is refused as a numeric overflow. The Qt
// driver would bind a scaled parameter as the double times a power of ten (281470681677825
// stored as 281470681677824.992, 1.005 as 1.00) and a whole one through QVariant::toInt,
// which wraps (40000 stored in a SMALLINT as -25536, 3e9 in an INTEGER as -1294967296);
// the same number bound into a condition would pick another row.
//
// On any other connection (SQLite files) it is a QSqlQuery.
//
// Its calls are the writing ones of QSqlQuery, so a write moves here by its declaration:
//
//   modData::Gravacao u(db);
//   u.prepare("UPDATE MED_CONSUMO SET CONS_ATIVO=? WHERE COD_EQUIP=?");
//   u.addBindValue(281470681677825.0);
//   u.addBindValue(7);
//   if (!u.exec()) ... u.lastError()
//
// A statement is prepared once and runs again with new values; values bound with
// addBindValue start again at the first place after each exec, as QSqlQuery's do.
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>
#include <memory>

namespace modData {

class Gravacao
{
public:
    explicit Gravacao(const QSqlDatabase& db);
    ~Gravacao();
    Gravacao(const Gravacao&) = delete;
    Gravacao& operator=(const Gravacao&) = delete;
    Gravacao(Gravacao&&) noexcept;
    Gravacao& operator=(Gravacao&&) noexcept;

    // Positional (?) or named (:nome) placeholders.
    bool prepare(const QString& sql);
    void bindValue(int posicao, const QVariant& valor);
    void bindValue(const QString& nome, const QVariant& valor);  // ":nome"
    void addBindValue(const QVariant& valor);
    bool exec();
    // Prepares and runs a statement without values.
    bool exec(const QString& sql);
    // With true, a number its parameter cannot hold is stored as NULL instead of
    // refusing the statement (a decoded reading the column has no room for is unknown).
    // Firebird only; set before prepare.
    void foraDaFaixaComoNulo(bool nulo);

    QSqlError lastError() const;
    // Rows the last INSERT, UPDATE or DELETE changed; -1 when unknown.
    int numRowsAffected();
    // Whether it runs through the native writer (a Firebird connection).
    bool nativa() const;

private:
    struct Dados;
    std::unique_ptr<Dados> d;
};

}  // namespace modData
