#pragma once
// What the engine itself did for one connection, table by table: rows read by walking the
// table (a natural read), rows read through an index, rows updated, deleted and inserted,
// as the engine counts them for the connection's attachment. A statement that reads a
// whole table shows as natural reads of it, however the statement was written or built.
// And what the engine does for a statement: the statements the connection holds prepared
// (as the engine lists them), and the plan the engine makes for a statement.
//
//   ContagemMotor antes(db);
//   ... the user's operation on db ...
//   EXPECT_EQ(antes.desde(QStringLiteral("MEDIDAS")).naturais, 0);
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <ostream>

struct LeiturasTabela {
    qint64 naturais = 0;
    qint64 porIndice = 0;
    qint64 atualizadas = 0;
    qint64 excluidas = 0;
    qint64 inseridas = 0;
    // old versions and deleted rows taken out of the table (and their index entries): the
    // engine's clean-up, done by whichever reading meets them first
    qint64 recolhidas = 0;
};

inline std::ostream& operator<<(std::ostream& os, const LeiturasTabela& l)
{
    return os << "natural " << l.naturais << ", by index " << l.porIndice << ", updated " << l.atualizadas
              << ", deleted " << l.excluidas << ", inserted " << l.inseridas << ", collected " << l.recolhidas;
}

class ContagemMotor
{
public:
    // Takes the counts of the connection's attachment now (a test failure when it cannot).
    explicit ContagemMotor(QSqlDatabase db);
    // What the attachment did to the table since this object was made.
    LeiturasTabela desde(const QString& tabela) const;
    // The counts now, as they stand since the attachment began.
    static QHash<QString, LeiturasTabela> Agora(QSqlDatabase db);

private:
    QSqlDatabase db_;
    QHash<QString, LeiturasTabela> inicio_;
};

// The texts of the statements the connection's attachment holds prepared now (the
// engine's own list of them, MON$STATEMENTS), those of this reading aside.
QStringList ComandosPreparados(QSqlDatabase db);
// The plan the engine makes for sql on the connection's attachment ("PLAN (T ORDER IX)"),
// as SET PLANONLY shows it; a test failure and an empty text when it cannot be prepared.
QString PlanoDoMotor(QSqlDatabase db, const QString& sql);
// The engine's statistics of every index recomputed, as the adaptation does at its end (a
// site's database has them from its rows; a test's new rows would leave them empty, and
// the engine plans by them).
void RecalculaEstatisticas(QSqlDatabase db);
// The pages the engine has fetched for the connection's attachment since it began (its
// cache's pages among them): the work of index walks that read no row as well.
qint64 PaginasBuscadas(QSqlDatabase db);
