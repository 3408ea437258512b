#pragma once
// A small writer of Access 2000 (Jet 4) files for tests: the old program's databases are
// read only, so the import is tested on files made here. It writes one table definition
// per table, no indexes, rows as plain UCS-2 text and little-endian numbers, and pages
// that the ordinary readers (libmdb, mdb-export) walk through the page usage maps.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

namespace jet4 {

enum class Tipo : quint8 {
    Byte = 0x02,
    Inteiro = 0x03,  // 16 bits
    Longo = 0x04,    // 32 bits
    Moeda = 0x05,    // 64 bits, four decimals
    Simples = 0x06,  // float
    Duplo = 0x07,
    Data = 0x08,     // days since 30/12/1899, the time as the fraction
    Texto = 0x0A,    // up to 255 characters
    Ole = 0x0B,      // long binary; written only as Null
};

struct Coluna {
    QString nome;
    Tipo tipo;
    int tamanho = 50;  // characters, for text
};

struct Tabela {
    QString nome;
    QList<Coluna> colunas;
    QList<QVariantList> linhas;  // one value per column; a null QVariant is Null
};

// Writes the file; false (and the reason) when a value does not fit its column.
// A non-empty password is kept in the database header.
bool Escreve(const QString& caminho, const QList<Tabela>& tabelas, const QString& senha = {}, QString* erro = nullptr);

// The old program's tables, with the columns the import reads.
Tabela TabelaClientes();
Tabela TabelaMedidas();
Tabela TabelaColetas();
Tabela TabelaCH();  // Cliente, Data, then the harmonic columns in the old order

}  // namespace jet4
