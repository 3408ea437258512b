#pragma once
// Import of the old program's Access databases: the clients of "KESTROM.MDB" and the
// measurements, collections and harmonic contents of one equipment data file beside it,
// added to the database under an equipment chosen by the operator.
//
// Every old client code maps to one database client (found by name in any letter case,
// else added under the old code when free, else under a new one) and that map serves
// every table, so an old code that another client holds never takes its rows. A row
// whose key exists is skipped; nothing is ever updated, so a second run adds nothing.
// The stored periods are recalculated for the equipment afterwards. A file that reads
// short or damaged (pages, rows), lacks a table or column the import reads, or holds a
// row without the date its table is keyed on, is refused before anything is imported.
#include <QList>
#include <QMap>
#include <QStringList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <functional>

namespace modData {
class Gravacao;
}

namespace modArquivo {

class LeitorMDB;


// An equipment the rows of an old data file may be filed under.
struct EquipImportavel {
    int codigo = 0;
    QString ref, serie;  // blanks at their ends dropped
};
// The equipment whose model keeps registers, as the model catalogue of db answers (the
// model's row says so; an equipment of a model without a row is not offered), ordered by
// model and serial.
QList<EquipImportavel> EquipamentosImportaveis(const QSqlDatabase& db);

struct AmbienteImportacao {
    std::function<bool()> cancelado;
    // lbStatus text and the progress (0..100), at the start of a table and every tenth row
    std::function<void(const QString& status, int progresso)> progresso;
    // A failed statement other than an existing row: the answer of the error report
    // (3 Abort, 4 Retry, 5 Ignore). Without it the import stops.
    std::function<int(const QString& erro)> falha;
};

class ImportacaoMDB
{
public:
    enum class Resultado { Terminada, Cancelada, Falha, Recusada };

    ImportacaoMDB(QSqlDatabase banco, const AmbienteImportacao& ambiente = {});
    ~ImportacaoMDB();

    // The data file's own checks, before anything is read: 0 when it may be imported,
    // else the number of the text that refuses it.
    static int VerificaArquivo(const QString& arquivoDados);
    // "KESTROM.MDB" in the data file's folder, in any letter case; empty when missing.
    static QString ArquivoPrincipal(const QString& arquivoDados);

    Resultado importa(qint32 codEquip, const QString& arquivoDados);

    QString erro() const { return erro_; }                        // the message of a refusal or failure
    const QMap<QString, qint64>& adicionadas() const { return adicionadas_; }  // rows added per table
    const QMap<QString, QString>& mapaClientes() const { return mapa_; }       // old code -> database code

private:
    bool clientes(LeitorMDB& principal);
    bool tabela(LeitorMDB& dados, const QString& nomeMdb, const QString& tabelaBanco, int textoFalha, int textoStatus,
                qint32 codEquip);
    // Runs one prepared insert; an existing row is skipped. False stops the import.
    bool insere(modData::Gravacao& q, const QVariantList& valores, const QString& tabela);
    bool prepara(modData::Gravacao& q, const QString& sql);
    // Every row the table's definition counts was read; else erro_ names the short read.
    bool leituraInteira(const LeitorMDB& leitor, const QString& tabela);
    struct Conferida {
        QString tabela;
        QStringList colunas;
        int textoFalha;  // the text that says the table cannot be read
        int data;        // the column that must hold a date in every row (-1: none)
    };
    // Reads the tables of a file whole, only to find what would refuse it.
    bool confere(const QString& arquivo, const QList<Conferida>& tabelas);
    bool cancelado() const;
    void progresso(int texto, qint64 contador, qint64 total) const;

    QSqlDatabase banco_;
    AmbienteImportacao amb_;
    QString erro_;
    QMap<QString, QString> mapa_;
    QMap<QString, qint64> adicionadas_;
};

}  // namespace modArquivo
