#pragma once
// Bringing a dead-archive or transport file back: the cabinet is checked and unpacked
// into a private folder, and the rows of its SQLite copy are merged into the database.
//
// Clients match by code and name first, then by name; two archived clients never
// become one. Equipment matches by model and serial; a new one gets a new code and
// its rows follow it. Existing rows are never changed: a row whose key exists counts as
// present; a row with a value its column cannot hold (a client code longer than the
// database's, and every row of such a client; a NULL where the column takes none, a
// client without a code) counts as refused and is skipped. Any
// other failure of the database stops the merge and is reported as what it is.
#include "Arquivamento.h"

#include <QMap>
#include <QSet>
#include <QSqlDatabase>
#include <QString>

namespace modArquivo {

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

    // Checks the cabinet's name (prefix and extension of its kind) and contents (the
    // copy and the comment file, nothing else) and unpacks them privately.
    bool ExtraiCab(const QString& cabine, TipoArquivo tipo);
    // The comment file's text (cp1252 decoded).
    QString comentario() const { return comentario_; }
    // Merges the unpacked copy. False on a failure that stops the merge or a cancel;
    // rows merged before stay (each is whole).
    bool Descompacta();

    const QMap<QString, ContagemTabela>& resultado() const { return resultado_; }
    // Equipment whose insert failed: their tables were skipped.
    const QStringList& equipamentosRecusados() const { return equipRecusados_; }
    // Archived client codes that were refused: they and their rows were skipped.
    QStringList clientesRecusados() const
    {
        QStringList l(clientesRecusados_.begin(), clientesRecusados_.end());
        l.sort();
        return l;
    }
    QString erro() const { return erro_; }

private:
    bool cancelado() const;
    void status(const QString& t) const;
    // Inserts the rows of a copy table; fixos replaces columns by value (COD_EQUIP,
    // CLIENTE via mapaCliente).
    bool copiaLinhas(ArquivoSQLite& copia, const QString& tabela, const QString& filtro, const QVariantList& valores,
                     const QMap<QString, QVariant>& fixos, bool mapeiaCliente);
    bool clientes(ArquivoSQLite& copia);

    QSqlDatabase banco_;
    AmbienteArquivo amb_;
    QString pasta_, copia_, comentario_, erro_;
    TipoArquivo tipo_ = TipoArquivo::Transporte;
    QMap<QString, QString> mapaCliente_;  // archived code -> database code
    QSet<QString> clientesRecusados_;
    QMap<QString, ContagemTabela> resultado_;
    QStringList equipRecusados_;
};

}  // namespace modArquivo
