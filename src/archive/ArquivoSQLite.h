#pragma once
// An archive copy (SQLite file) through SQLite's own C API: the bulk path of the copy's
// writes and the restore's reads, with statements prepared once and values bound and
// read without a QVariant each.
//
// It opens files as the Qt SQLite driver does (the same flags, a 5 s wait for a lock,
// nothing set that changes the file), binds a QVariant as that driver binds it and reads
// a value back as it hands it, so a file is the same whichever of the two wrote it.
// Error texts are joined as that driver joins them: the engine's message, then what failed.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

namespace modArquivo {

class ArquivoSQLite
{
public:
    ArquivoSQLite() = default;
    ~ArquivoSQLite();
    ArquivoSQLite(const ArquivoSQLite&) = delete;
    ArquivoSQLite& operator=(const ArquivoSQLite&) = delete;

    // Read-write creates a missing file; read-only needs an existing file and never
    // writes it. False (and closed) when it is no SQLite file.
    bool abre(const QString& caminho, bool somenteLeitura);
    void fecha();
    bool aberto() const { return db_ != nullptr; }

    // A statement without rows. False with erro() set.
    bool executa(const QString& sql);
    bool inicia();    // BEGIN
    bool confirma();  // COMMIT; on failure the transaction is still open
    void desfaz();    // ROLLBACK (when one is open)
    bool emTransacao() const;

    // "table", "view", "index", "trigger" of that name (any letter case); empty: none.
    QString tipoObjeto(const QString& nome);
    // A single whole number (COUNT(*)); -1 with erro() set on failure.
    qint64 numero(const QString& sql);

    const QString& erro() const { return erro_; }
    sqlite3* handle() const { return db_; }
    // Records the engine's last message followed by what failed.
    void anotaErro(const char* oque);

private:
    sqlite3* db_ = nullptr;
    QString erro_;
};

class ComandoSQLite
{
public:
    explicit ComandoSQLite(ArquivoSQLite& arquivo) : arq_(arquivo) {}
    ~ComandoSQLite();
    ComandoSQLite(const ComandoSQLite&) = delete;
    ComandoSQLite& operator=(const ComandoSQLite&) = delete;

    bool prepara(const QString& sql);
    void finaliza();

    // Parameters from 0, kept until changed. Texts and bytes are copied.
    void ligaNulo(int i);
    void ligaInteiro(int i, qint64 v);
    void ligaReal(int i, double v);
    void ligaUtf8(int i, const char* p, int n);  // valid UTF-8 (ASCII, for one)
    void ligaTexto(int i, const QString& s);     // as UTF-16, as the Qt driver binds it
    void ligaBytes(int i, const QByteArray& b);  // a BLOB (an empty one is no NULL)
    // The same without a copy: the bytes stay where they are until the row is written.
    void ligaUtf8Fixo(int i, const char* p, int n);
    void ligaUtf16Fixo(int i, const char* p, int bytes);
    void ligaBytesFixo(int i, const char* p, int n);
    // As the Qt driver binds the variant (null or invalid: NULL).
    void liga(int i, const QVariant& v);

    // Runs up to the next row: true with a row, false at the end or on an error (erro()
    // set, falhou() true). The statement resets itself after its last row or an error.
    bool proxima();
    // Runs a statement without rows to its end (then ready to run again).
    bool executa();
    bool falhou() const { return falhou_; }
    const QString& erro() const { return arq_.erro(); }

    int colunas() const;
    QString nome(int i) const;
    int indice(const QString& nome) const;  // case-insensitive, the first of that name; -1 when none
    bool nulo(int i) const;
    int tipo(int i) const;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB, SQLITE_NULL
    qint64 inteiro(int i) const;
    double real(int i) const;
    QString texto(int i) const;
    // A text's UTF-8 bytes, valid until the next row (n: their count).
    const char* utf8(int i, int* n) const;
    // The value as the Qt driver hands it: qint64, double, QString, QByteArray; NULL as
    // a null QString.
    QVariant valor(int i) const;
    // The statement itself, for a reader of millions of values through SQLite's own calls.
    sqlite3_stmt* handle() const { return st_; }

private:
    ArquivoSQLite& arq_;
    sqlite3_stmt* st_ = nullptr;
    bool falhou_ = false;
    // the columns by their case-folded names, made at the first indice of a statement
    mutable QHash<QString, int> indices_;
    mutable bool indexado_ = false;
};

}  // namespace modArquivo
