#pragma once
// Dead-archive and transport runs: which registers go into the file, the SQLite copy,
// the cabinet, its copy to the destination and, for a dead archive, the deletion of
// exactly what was archived.
//
// A dead archive deletes what it copied, so every step that could lose a row stops
// the run before the deletion: a value without a rule fails the copy, the copy's
// counts must equal the database's (both read in one transaction), and the cabinet at
// the destination is read back and checked against the file that was counted; one that
// fails the check does not stay there under its name. The deletion is one transaction; it
// takes a row only while the row still equals its copy, and a failure or a cancel at any
// point deletes nothing.
#include "ArquivoSQLite.h"
#include "ColunasBanco.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

namespace modArquivo {

enum class TipoArquivo { Backup = 0, Transporte = 1, Morto = 2 };

struct TrechosCopia;
struct TrechoCopiado;
struct ComandosLinha;

// One collection of a portable equipment, with the bounds the database holds.
struct ColetaEscolhida {
    QString cliente;
    QDateTime inicio;
    QDateTime fim;
};

struct EscolhaArquivo {
    TipoArquivo tipo = TipoArquivo::Morto;
    bool todos = false;  // dead archive of every equipment
    qint32 codEquip = 0;
    QString ref, serie;
    QDate inicio, fim;  // the period (inicio only for a transport)
    QList<ColetaEscolhida> coletas;  // chosen collections (portable equipment)
};

// A WHERE clause (beginning with " WHERE") with its bound values.
struct Clausula {
    QString sql;
    QVariantList valores;
};
struct Selecao {
    Clausula registros;  // MEDIDAS, CH, MOV_ED, MED_CONSUMO
    Clausula coletas;    // COLETAS
};

const QStringList& TabelasCadastro();
const QStringList& TabelasRegistro();

// The selections of a run: one, or one per chosen collection. A period ends before the
// day after its last day, so every instant of that day (23:59:59.999 too) is in it;
// the collection headers of a dead archive are those that end before that cut. The run
// reads a dead archive of every equipment ("DATA<?") equipment by equipment instead.
QList<Selecao> MontaSelecoes(const EscolhaArquivo& e);
const Clausula& ClausulaDe(const Selecao& s, const QString& tabela);

QString Prefixo(TipoArquivo t);
QString Extensao(TipoArquivo t);
// Prefix + "ddMMyy-hhmmss".
QString NomeBase(TipoArquivo t, const QDateTime& quando);
// The comment file "arqwiz.ctxt": four lines and a final line break, CR LF, cp1252.
QByteArray TextoComentario(const EscolhaArquivo& e);

// A programme text (EQUIP.PROGRAMA) without the controller's MQTT password: programme
// texts of older versions keep it as the item "TxBox-88", and no archive copy carries it
// off the site. Texts written now never hold it; anything else is kept as it is.
QString SemSenhaNuvem(const QString& programa);

// Creates the tables of the copy from the database's columns. False with erro set.
bool CriaTabelasSQLite(QSqlDatabase banco, ArquivoSQLite& copia, QString* erro = nullptr);

// Builds the cabinet from the data file and, when the comment is not empty, the
// comment file "arqwiz.ctxt" written next to it (and removed afterwards).
bool CompactaArquivo(const QString& cabine, const QString& arquivoDados, const QByteArray& comentario,
                     QString* erro = nullptr);

// Where the copy stands: the table being copied (the register tables of each selection,
// then the registries) and the register rows read so far of those counted.
struct ProgressoCopia {
    int tabela = 0;
    int tabelas = 0;
    QString nome;
    qint64 linhas = 0;
    qint64 total = 0;
};

// The deletion's steps after its last table, up to its commit: the archived copy closed,
// one equipment's periods marked for recalculation, the commit about to start.
enum class PassoExclusao { UltimaTabela, CopiaFechada, PeriodosMarcados, Confirmacao };

// What a run needs from outside: cancel request, status lines, the copy's progress, the
// file copy and the deletion's steps (tests replace them to inject faults), the private
// working folder.
struct AmbienteArquivo {
    std::function<bool()> cancelado;
    std::function<void(const QString&)> status;
    std::function<void(const ProgressoCopia&)> progresso;
    std::function<bool(const QString& origem, const QString& destino)> copia;
    std::function<void(PassoExclusao)> passoExclusao;
    // Asked after a copy to the destination failed, with the number of the question's
    // text; true: the copy is made again. Unset: a failed copy fails the run.
    std::function<bool(int pergunta)> repete;
    QString pastaTrabalho;  // empty: a private folder under Caminhos::trabalho()
};

// Copies the cabinet into the destination folder and checks the copy byte for byte
// (SHA-256 of the whole file). A failed or partial copy is removed.
// pergunta: on a failure, the question whether to try again (0: trying again cannot help).
bool CopiaParaDestino(const QString& origem, const QString& pastaDestino, const AmbienteArquivo& amb,
                      QString* erro = nullptr, int* pergunta = nullptr);
// CopiaParaDestino, made again as long as amb.repete answers true to its question.
bool CopiaParaDestinoComRepeticao(const QString& origem, const QString& pastaDestino, const AmbienteArquivo& amb,
                                  QString* erro = nullptr);

class Arquivamento
{
public:
    enum class Resultado { Ok, SemDados, Falha, Cancelado };

    Arquivamento(QSqlDatabase banco, const EscolhaArquivo& escolha, const AmbienteArquivo& ambiente = {});
    ~Arquivamento();

    // Counts the rows the selections cover, per register table.
    bool Totais();
    const QMap<QString, qint64>& totais() const { return totais_; }

    // The whole build: count, copy into SQLite, cabinet, copy to the destination folder,
    // read-back check. The working files are gone afterwards whatever the outcome.
    Resultado CriaArquivo(const QString& pastaDestino, const QDateTime& agora);
    // The dead archive's deletion: only after CriaArquivo returned Ok; one transaction
    // deleting the rows the copy holds, each only while it still holds the values it was
    // copied with; then the stored periods are marked and recalculated. False (nothing
    // deleted) on any failure, and on a cancel that comes before the commit starts.
    bool ExcluiRegistros();
    // After the deletion: rows another workstation changed after the copy (or held
    // locked), which stayed in the database, and rows it deleted meanwhile.
    qint64 ficaram() const { return ficaram_; }
    qint64 ausentes() const { return ausentes_; }
    // After a deletion that succeeded: a cancel came once its commit had started, too late
    // to undo it (the archive is complete).
    bool cancelTardio() const { return cancelTardio_; }

    QString erro() const { return erro_; }
    QString nomeArquivo() const { return nomeArquivo_; }  // base name + extension
    QString destino() const { return destino_; }          // full path of the cabinet at the destination

private:
    // The selections of the run; a dead archive of every equipment is read equipment by
    // equipment through the key (the equipment found in the register tables now).
    bool selecoesPorEquipamento();
    // What the copy of table t reads of selection s: the count's clause, or none when the
    // dead archive of every equipment takes every row the table holds (each equipment's
    // last row before the cut, in the run's snapshot), so the engine reads the table in
    // the order it stores it without testing each row.
    Clausula clausulaDaCopia(const Selecao& s, const QString& t);
    bool cancelado() const;
    void status(const QString& t) const;
    void passo(PassoExclusao p) const;
    // The table's columns, read once a run (nullptr with erro_ set on a failure).
    const QList<ColunaBanco>* colunasDe(const QString& tabela);
    // trechos: where the copied rows of a register table go, with their record versions
    // (null: the rows alone).
    bool copiaTabela(ArquivoSQLite& copia, const QString& tabela, const QString& filtro, const QVariantList& valores,
                     qint64* linhas, std::vector<TrechoCopiado>* trechos = nullptr);
    bool copiaCadastros(ArquivoSQLite& copia);
    struct ContagemExclusao;
    // Deletes the copied rows of one table still as they were copied, within the open
    // transaction; false (erro_ set) on a failure or a cancel.
    bool excluiTabela(QSqlDatabase copia, const QString& tabela, ContagemExclusao* cont);
    // The same by the ranges of the key the copy read, a set of rows a statement; a range
    // where some copied row is no longer as the copy read it goes row by row.
    bool excluiPorTrechos(QSqlDatabase copia, const QString& tabela, ComandosLinha& cmd, ContagemExclusao* cont);
    // One copied row (its values as the copy holds them) deleted while it still holds them;
    // apagada: it went, else it stayed or was gone (counted in cont).
    bool excluiLinha(const QString& t, const QSqlQuery& linha, ComandosLinha& cmd, ContagemExclusao* cont,
                     bool* apagada);
    Resultado falha(const QString& texto);
    // The steps of CriaArquivo after the counts: the SQLite copy of every selection and
    // the registries, checked against the counts (total: the rows counted); then the
    // cabinet, its copy to the destination and the check of that copy.
    Resultado copiaParaSQLite(const QString& arquivoDb, qint64 total);
    Resultado entregaCabine(const QString& arquivoDb, const QString& cabine, const QString& pastaDestino);
    // Removes the private working folder (when there is one).
    void limpaTrabalho();

    QSqlDatabase banco_;
    EscolhaArquivo escolha_;
    AmbienteArquivo amb_;
    QList<Selecao> selecoes_;
    QMap<QString, qint64> totais_;
    QMap<QString, qint64> copiados_;
    QMap<QString, QList<ColunaBanco>> colunas_;
    QString erro_, nomeArquivo_, destino_;
    QString pastaTrabalho_;
    QString copiaLocal_;   // the SQLite copy kept (privately) until the deletion
    // the copied rows' ranges and versions, when the copy read one snapshot (else null)
    std::unique_ptr<TrechosCopia> trechos_;
    bool pronto_ = false;  // the destination was checked: the deletion may run
    qint64 ficaram_ = 0, ausentes_ = 0;
    bool cancelTardio_ = false;
    ProgressoCopia progresso_;
    void avisaProgresso() const;
};

}  // namespace modArquivo
