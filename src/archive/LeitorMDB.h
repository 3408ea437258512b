#pragma once
// Reads tables of the old program's Access files through libmdb, read only. Numbers and
// dates are decoded from the stored bytes, so no value goes through a text form on the
// way; texts come as libmdb converts them (UTF-8).
//
// libmdb passes over what it cannot read and says so, at most, on stderr. What it lets
// be seen is checked here: a file that ends inside a page; a page usage map of no known
// kind; the rows read against the table's own count; each data page's rows against the
// rows it gave (a row that fails to parse, a row entry pointing outside the page's rows,
// whatever flags the damage left on it; a row count raised over the first bytes of the
// rows still gives every intact row); a row libmdb gives that cannot be one (beyond
// its page's row count, outside the page's rows, holding no columns: libmdb would give it
// as a row of Nulls), which is never passed on; and that every page of the table's usage
// map is read: one that cannot be (a page read error, a file cut short), and one whose
// header gives it to no table of the file or to another object (libmdb passes over them
// in silence), is damage; a page of the table's long values is not. What cannot be caught
// from here: a value changed by the damage that still decodes (a wrong number, date or
// text, a value turned Null); a row the damage marked as deleted; and rows lost from a
// page's row table or from the usage map when the table's own row count was damaged to
// agree with what is left.
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

namespace modArquivo {

class LeitorMDB
{
public:
    LeitorMDB();
    ~LeitorMDB();
    LeitorMDB(const LeitorMDB&) = delete;
    LeitorMDB& operator=(const LeitorMDB&) = delete;

    bool abre(const QString& caminho);
    void fecha();
    // Starts reading a table: the named columns (any letter case), in that order.
    // False when the table or one of the columns is missing.
    bool tabela(const QString& nome, const QStringList& colunas);
    qint64 linhas() const;  // rows of the open table, as its definition counts them
    // Rows proxima() gave so far. Once proxima() returned false, another number than
    // linhas() means damage: a page whose rows libmdb skipped (it says so only on
    // stderr) or gave as rows they cannot be, a page left out of the usage map, a count
    // changed.
    qint64 lidas() const { return lidas_; }
    // The table was seen to be damaged (a usage map of no known kind, rows of a page that
    // did not parse, pages left unread, a page of the map that is not the table's, rows
    // read that are not the table's count of them); erro() tells where.
    // Final once proxima() returned false.
    bool danificada() const { return danificada_; }
    // The next row: a QString, qint64, double or QDateTime per column, or a null QVariant.
    bool proxima(QVariantList& valores);
    QString erro() const { return erro_; }

private:
    void marca(const QString& erro);
    void fechaPagina();
    void fimDaTabela();
    // Where a page's rows may start: after its row table (inicio); the first `primeiras`
    // entries after the table they make of their own (inicioPrimeiras).
    struct TabelaDeLinhas {
        int inicio = 0;
        int primeiras = 0;
        int inicioPrimeiras = 0;
    };
    int vivas(const unsigned char* pagina, quint32 numero);
    TabelaDeLinhas tabelaDeLinhas(const unsigned char* pagina) const;
    bool linhaDaPagina(const unsigned char* pagina, const TabelaDeLinhas& t, int r) const;
    bool linhaValida();
    void passaPaginas(quint32 de, quint32 ate);

    struct Dados;
    std::unique_ptr<Dados> d_;
    QString erro_;
    qint64 lidas_ = 0;
    bool danificada_ = false;
    quint32 pagina_ = 0;      // the data page the last row came from (0: none yet)
    int vivasNaPagina_ = 0;   // its rows not marked as deleted
    int dadasNaPagina_ = 0;   // its rows libmdb gave
    TabelaDeLinhas linhasDaPagina_;  // where its rows may start
};

}  // namespace modArquivo
