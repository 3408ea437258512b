#pragma once
// The columns of a database table with their exact types, and how each type travels
// into an archive copy (SQLite) and back.
//
// Exact values travel as text: NUMERIC and DECIMAL keep their digits and scale, and
// DATE, TIME and TIMESTAMP keep their fraction of a second (Firebird keeps 1/10000 s,
// more than a QDateTime holds). The engine converts that text on both sides.
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace modArquivo {

enum class GeneroColuna {
    Inteiro,     // SMALLINT, INTEGER, BIGINT
    Decimal,     // NUMERIC(p,s), DECIMAL(p,s)
    Real,        // FLOAT, DOUBLE PRECISION
    Data,        // DATE
    Hora,        // TIME
    DataHora,    // TIMESTAMP
    Char,        // CHAR(n)
    Texto,       // VARCHAR(n)
    TextoLongo,  // BLOB SUB_TYPE TEXT
    Binario,     // BLOB
    Logico,      // BOOLEAN
};

struct ColunaBanco {
    QString nome;
    GeneroColuna genero = GeneroColuna::Texto;
    int tamanho = 0;  // characters of CHAR/VARCHAR
    int precisao = 0;
    int escala = 0;   // digits after the point (positive)
    bool dupla = true;  // Real: DOUBLE rather than FLOAT
    bool largo = false; // Decimal: stored as a 64-bit whole number (more than 9 digits)
    bool curto = false; // Inteiro: a SMALLINT
    bool obrigatoria = false;  // NOT NULL
};

// The columns of a table in their order. False with erro set when the table is
// missing or a column has a type without a rule (an array, for instance): such a
// table cannot be archived without losing values.
bool ColunasTabela(QSqlDatabase db, const QString& tabela, QList<ColunaBanco>* colunas, QString* erro = nullptr);
// What the archive needs of a database table: its columns, or why it cannot be archived
// (erro), and its primary key.
struct TabelaBanco {
    QList<ColunaBanco> colunas;  // as ColunasTabela gives them; empty when erro is set
    QString erro;                // as ColunasTabela would say it
    QStringList chave;           // the primary-key columns in key order, empty without a key
    QString restricaoChave, indiceChave;  // the key's constraint and index, empty without a key
};
// The columns and primary keys of several tables at once: one statement for all their
// columns and one for all their keys, not one or two a table. Each of `tabelas`
// goes into *lidas under its upper-case name, a missing table with its erro. False with
// erro set when the database could not be read; *lidas is then left as it was.
bool LeTabelasBanco(QSqlDatabase db, const QStringList& tabelas, QHash<QString, TabelaBanco>* lidas,
                    QString* erro = nullptr);
// The primary-key columns of a table, in key order (empty when it has none, or when
// the database could not be read: erro then says why and is left empty otherwise).
QStringList ChavePrimaria(QSqlDatabase db, const QString& tabela, QString* erro = nullptr);

// The column type in the SQLite copy: CHAR(n), VARCHAR(n), DECIMAL TEXT(p-s,s) (the
// digits before the point, then the scale), INTEGER, SMALLINT, FLOAT, DATE, TIME,
// TIMESTAMP, TEXT, and no type at all for DOUBLE PRECISION, BLOB and BOOLEAN (their
// values keep their storage class: reals, bytes, booleans as 0/1).
QString TipoSQLite(const ColunaBanco& c);
// The expression that reads the column from the database so that ValorSQLite gets its
// exact value (the column alone, or its text for exact types).
QString ExpressaoLeitura(const ColunaBanco& c);
// The value to bind into the copy for a value read through ExpressaoLeitura.
QVariant ValorSQLite(const ColunaBanco& c, const QVariant& valor);
// The marker that takes a value from a copy into the database column: "?" or a cast of
// the text for exact types, so the engine converts the text exactly.
QString MarcadorBanco(const ColunaBanco& c);
// A value read from a copy (this program's or an older one's: numbers stored as
// numbers or text, dates as 'yyyy-mm-dd hh:mm:ss' text) for MarcadorBanco. Invalid
// (with ok false) when it cannot become a value of the column.
QVariant ConverteValor(const ColunaBanco& c, const QVariant& valor, bool* ok = nullptr);

// Whether a value from ConverteValor fits the column as the database stores it: a text
// no longer than the column (blanks at its end aside), and no NULL in a NOT NULL column.
// Other types are left to the engine.
bool CabeNaColuna(const ColunaBanco& c, const QVariant& valor);

// CREATE TABLE of the copy, columns in the database's order, no key or constraint.
QString CriaTabelaSQLite(const QString& tabela, const QList<ColunaBanco>& colunas);

}  // namespace modArquivo
