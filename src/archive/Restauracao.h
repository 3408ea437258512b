#pragma once
// Bringing a dead-archive or transport file back: the cabinet is checked and unpacked
// into a private folder, and the rows of its SQLite copy are merged into the database.
//
// Clients match by code and name first, then by name; two archived clients never
// become one. Equipment matches by model and serial; a new one gets a new code and
// its rows follow it. Existing rows are never changed: a row whose key a committed row
// has counts as present (and is not inserted); a row whose key another workstation holds
// uncommitted past the lock wait, tried twice, is refused with that reason. Every row of
// every table the merge reads is counted once, as added, present or refused: a row of a refused equipment, and one whose COD_EQUIP names no equipment
// of the copy, is refused with that reason. A row the database cannot take is refused,
// counted and named, and the merge goes on with the next: a value its column's type
// cannot hold (a time of day or a date that does not exist, a number's text that is
// none), a number past its column's range or a text past its length, a NULL where the
// column takes none, a check, a foreign key or a unique key other than the table's own;
// the rows of a refused client go with it.
// Any other failure of the database (the attachment lost, the disk full, a lock held
// elsewhere, an error a trigger raises) stops the merge: the open batch is undone and
// the failure reported as what it is.
#include "Arquivamento.h"
#include "ColunasBanco.h"
#include "TabelasFixas.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <optional>

namespace nativo {
class AnexoProprio;
}

namespace modArquivo {

// Why the database cannot take a row of the copy.
enum class MotivoRecusa {
    Conversao,  // a value its column's type cannot hold (a date, a time, a number's text)
    Faixa,      // a number past its column's range, a text past its length
    Restricao,  // a NULL where none is taken, a check, a foreign key, a unique key
    Cliente,    // its client was refused
    Equipamento,     // its equipment was refused
    SemEquipamento,  // its COD_EQUIP names no equipment of the copy (or none at all)
    Pendente,        // another workstation holds a row of its key uncommitted
};

// A refused row as the summary names it.
struct LinhaRecusada {
    QString tabela;
    QString equipamento;  // "REF-SERIE" of the equipment the rows are of; empty for other tables
    qint64 posicao = 0;   // its place among the rows read from the copy for them (from 1)
    QString chave;        // the copy's values of its key: "DATA=…, CODIGO=…"
    MotivoRecusa motivo = MotivoRecusa::Conversao;
};

struct ContagemTabela {
    qint64 adicionadas = 0;
    qint64 presentes = 0;
    qint64 recusadas = 0;
    bool operator==(const ContagemTabela&) const = default;
};

class Restauracao
{
public:
    Restauracao(QSqlDatabase banco, const AmbienteArquivo& ambiente = {});
    ~Restauracao();

    // The room the cabinet's files take unpacked (as it lists them) and the room the
    // working folder's disk has free. The restore asks before it goes on with less than the
    // copy and a margin (basta).
    struct EspacoCopia {
        qint64 necessario = 0;
        qint64 livre = 0;
        QString disco;  // the disk's root, as the question names it
        bool basta() const { return double(livre) >= double(necessario) * 1.4; }
    };
    // False (erro()) when the cabinet cannot be listed.
    bool EspacoDaCopia(const QString& cabine, EspacoCopia* espaco);
    // Checks the cabinet's name (prefix and extension of its kind) and contents (the
    // copy and the comment file, nothing else) and unpacks them privately.
    bool ExtraiCab(const QString& cabine, TipoArquivo tipo);
    // The comment file's text (cp1252 decoded).
    QString comentario() const { return comentario_; }
    // The comment as the user reads it: its keys (the equipment, the collections, the
    // period's start and end) and the words the archive wrote for all or some of them in
    // the user's language, one "key: value" a line; a line of no known key as it is.
    QString contexto() const;
    // Merges the unpacked copy. False on a failure that stops the merge or a cancel;
    // rows merged before stay (each is whole).
    bool Descompacta();

    // Per table read: added + present + refused is the number of its rows in the copy
    // once the merge is done.
    const QMap<QString, ContagemTabela>& resultado() const { return resultado_; }
    // Equipment refused ("REF-SERIE"): their rows were refused with them.
    const QStringList& equipamentosRecusados() const { return equipRecusados_; }
    // Archived client codes that were refused: they and their rows were skipped.
    QStringList clientesRecusados() const
    {
        QStringList l(clientesRecusados_.begin(), clientesRecusados_.end());
        l.sort();
        return l;
    }
    // The summary names the first LinhasNomeadasPorTabela refused rows of each table (the
    // counts hold them all), in the order they were read.
    static constexpr int LinhasNomeadasPorTabela = 20;
    // The summary's lines: each named row, then the number not named per table.
    QStringList descricaoRecusadas() const;
    QString erro() const { return erro_; }

private:
    bool cancelado() const;
    void status(const QString& t) const;
    // "(REF-SERIE) " and the step of ten the merge is at, for the equipment in hand
    void statusTabela(int passo) const;
    // Inserts the rows of a copy table; fixos replaces columns by value (COD_EQUIP,
    // CLIENTE via mapaCliente). equipamento names the equipment the rows are of. With
    // recusaTodas every row read is refused for that reason and nothing is written.
    bool copiaLinhas(ArquivoSQLite& copia, const QString& tabela, const QString& equipamento, const QString& filtro,
                     const QVariantList& valores, const QMap<QString, QVariant>& fixos, bool mapeiaCliente,
                     std::optional<MotivoRecusa> recusaTodas = std::nullopt);
    struct MesclaTabela;
    // The rows origem reads, each refused for that reason, counted and named.
    bool recusaLinhas(ComandoSQLite& origem, const QString& tabela, const QString& equipamento,
                      const QList<QPair<QString, int>>& chaveNaCopia, MotivoRecusa motivo);
    bool clientes(ArquivoSQLite& copia);
    // The copy's current client (its n-th): matched, added or refused. False when the
    // database failed.
    bool umCliente(const ComandoSQLite& origem, const QList<ColunaBanco>& colunasBanco, qint64 n,
                   QSet<QString>* tomados);
    // The copy's equipment, each matched, added or refused, its rows merged after it (those
    // of tabelasEquip): the codes whose rows were read into codigosLidos, the database's
    // equipment that took rows into tocados. False on a failure or a cancel.
    bool equipamentos(ArquivoSQLite& copia, const QStringList& tabelasEquip, QSet<qint64>* codigosLidos,
                      QSet<qint32>* tocados);
    // The copy's current equipment (its lidos-th) and its rows.
    bool equipamento(ArquivoSQLite& copia, const ComandoSQLite& equip, const QList<ColunaBanco>& colunasEquip,
                     int posCodigo, qint64 lidos, const QStringList& tabelasEquip, QSet<qint64>* codigosLidos,
                     QSet<qint32>* tocados);
    // The database's equipment of the copy's current one (by model and serial), or the new
    // one it is added as, into *codigo; *motivo when the database cannot take it. False when
    // the database failed.
    bool casaEquipamento(const ComandoSQLite& equip, const QList<ColunaBanco>& colunasEquip, ContagemTabela& cont,
                         qint32* codigo, std::optional<MotivoRecusa>* motivo);
    // The rows that name no equipment of the copy, then the model tables.
    bool semEquipamento(ArquivoSQLite& copia, const QStringList& tabelasEquip, const QSet<qint64>& codigosLidos);
    // The database's columns and key of a table the merge writes (read once a merge, those
    // of every table it may write at its start); null with erro_ set when the table cannot
    // take a copy's rows or the database failed.
    const TabelaBanco* tabelaBanco(const QString& tabela);
    // Names a refused row (the caller counts it).
    void recusa(const QString& tabela, const QString& equipamento, qint64 posicao, const QString& chave,
                MotivoRecusa motivo);

    QSqlDatabase banco_;
    AmbienteArquivo amb_;
    QString pasta_, copia_, comentario_, erro_;
    TipoArquivo tipo_ = TipoArquivo::Transporte;
    QMap<QString, QString> mapaCliente_;  // archived code -> database code
    QSet<QString> clientesRecusados_;
    QMap<QString, ContagemTabela> resultado_;
    QStringList equipRecusados_;
    QString ultimoRef_, ultimaSerie_;  // the equipment the merge is at, or was at last
    QList<LinhaRecusada> linhasRecusadas_;
    QMap<QString, int> nomeadas_;  // named rows per table
    QHash<QString, TabelaBanco> tabelasBanco_;
    // The rows of the copy's tables go in through an attachment of the merge's own, in
    // batches of its own transactions (opened at the first table, ended with the merge).
    std::unique_ptr<nativo::AnexoProprio> lote_;
    // The rows the merge wrote into each table, an equipment's instants at a time: the
    // repairs older copies' rows may need run on them alone.
    QList<RegistrosEscritos> escritos_;
};

}  // namespace modArquivo
