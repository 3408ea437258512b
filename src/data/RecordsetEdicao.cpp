/*
 * Holds a pending edit of one row in memory and turns it into parameterised INSERT, UPDATE and
 * DELETE statements on a single table. SetValor and AddNew fill a buffer with a flag per field,
 * and Update writes the flagged fields and then copies the buffer into the stored rows. Until that
 * write succeeds the stored row keeps the values it was read with, because the WHERE clause is
 * built from them to notice changes made by others. PreparaEscrita must succeed before a statement
 * is built, since it settles the table. A failed write goes through Falha and leaves the buffer
 * and state as they were, so the caller can correct the values and try again, or cancel.
 */
#include "Recordset.h"
#include "RecordsetInterno.h"

#include "ComposicaoSQL.h"
#include "Gravacao.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace RecordsetApoio;

// The first change to a row copies it into the buffer and starts the edit; later calls, and calls
// after AddNew, only change the buffer. An unknown field, or no current row, gives false without
// recording an error.
bool Recordset::SetValor(const QString& campo, const QVariant& valor)
{
    if (Paginado())
        return SomenteLeitura();
    const int i = IndiceCampo(campo);
    if (i < 0) return false;
    if (visao_->estado == Estado::Navegando) {
        const QVector<QVariant>* linha = LinhaAtual();
        if (!linha) return false;
        visao_->buffer = *linha;
        visao_->alterado = QVector<bool>(linha->size(), false);
        visao_->estado = Estado::Editando;
        // Must run before the write, while the stored row still holds the values as read, so that
        // Update can compare wide numbers by their exact text.
        GuardaExatas(IndiceArmazenado());
    }
    visao_->buffer[i] = valor;
    visao_->alterado[i] = true;
    return true;
}

// Nothing reaches the database here. Any pending edit is discarded, and if no field is set
// afterwards Update drops the new row without an INSERT.
void Recordset::AddNew()
{
    if (!IsOpen()) return;
    if (Paginado()) {
        SomenteLeitura();
        return;
    }
    CancelUpdate();
    visao_->buffer = QVector<QVariant>(dados_->nomes.size());
    for (int i = 0; i < dados_->tipos.size(); ++i)
        visao_->buffer[i] = QVariant(dados_->tipos[i]);  // typed Null
    visao_->alterado = QVector<bool>(dados_->nomes.size(), false);
    visao_->estado = Estado::Incluindo;
}

// Forgets the buffer and flags without touching the stored rows. The write paths also call it
// after success, so the buffer must have been copied out before.
void Recordset::CancelUpdate()
{
    visao_->estado = dados_ ? Estado::Navegando : Estado::Fechado;
    visao_->buffer.clear();
    visao_->alterado.clear();
}

Recordset::Estado Recordset::EstadoEdicao() const
{
    // A Visao starts as Navegando, so a recordset without data has to be answered as Fechado here.
    return dados_ ? visao_->estado : Estado::Fechado;
}

// Returns false so that callers can record the error and leave in one statement. It needs dados_
// to exist.
bool Recordset::Falha(const QSqlError& erro, TipoErroBanco tipo)
{
    dados_->erro = erro;
    dados_->tipoErro = tipo;
    return false;
}

// A write that touched no row: the row is gone, or no longer holds the values it was
// read with. Without a primary key the two cannot be told apart.
bool Recordset::FalhaSemLinha(int linha, bool alteracao)
{
    Dados& d = *dados_;
    // This is the answer when there is no key to look the row up by: a failed update is reported
    // as changed, a failed delete as deleted.
    bool existe = alteracao;
    if (!d.chave.isEmpty()) {
        QStringList onde;
        QSqlQuery q(d.db);
        QVariantList valores;
        for (const QString& k : d.chave) {
            onde << k + QStringLiteral("=?");
            valores << d.linhas[size_t(linha)][d.indices.value(k)];
        }
        // Looks by key alone, so a row whose other columns changed still counts as existing.
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(d.tabela, onde.join(QStringLiteral(" AND "))));
        for (int i = 0; i < valores.size(); ++i) q.bindValue(i, valores[i]);
        if (!q.exec() || !q.next())
            return Falha(q.lastError());
        existe = q.value(0).toLongLong() > 0;
    }
    if (existe)
        return Falha(QSqlError(QStringLiteral("row changed by another user"), {}, QSqlError::TransactionError),
                     TipoErroBanco::AlteradoPorOutro);
    return Falha(QSqlError(QStringLiteral("row deleted by another user"), {}, QSqlError::TransactionError),
                 TipoErroBanco::ExcluidoPorOutro);
}

// The stored text of the row's wide numbers, taken only where the stored value still
// reads as the double this row holds (otherwise it changed since it was read, and the
// check of the write, comparing the double, reports it).
void Recordset::GuardaExatas(int linha)
{
    Dados& d = *dados_;
    if (linha < 0 || !d.largas.contains(true))
        return;
    // Texts of an earlier edit go first, so that leaving early below falls back to comparing
    // doubles instead of using stale text.
    d.exatas.erase(linha);
    // The text is only an aid to the later check, so failing to get it must not show up as an
    // error of SetValor; Update meets the same problem and reports it.
    if (!PreparaEscrita() || d.chave.isEmpty()) {
        d.erro = QSqlError();
        return;
    }
    QStringList colunas, onde;
    QList<int> indices;
    for (int i = 0; i < d.nomes.size(); ++i) {
        const QString nome = d.nomes[i].toUpper();
        if (d.largas[i] && d.colunasTabela.contains(nome) && !d.chave.contains(nome) && NomeValido(nome)) {
            // Two result columns are asked per field, the number and its text: field n is read at
            // 2n and 2n+1, so the second field is at 2 and 3.
            colunas << nome << QStringLiteral("CAST(%1 AS VARCHAR(40))").arg(nome);
            indices << i;
        }
    }
    if (indices.isEmpty())
        return;
    QVariantList valores;
    for (const QString& k : d.chave) {
        onde << k + QStringLiteral("=?");
        valores << d.linhas[size_t(linha)][d.indices.value(k)];
    }
    QSqlQuery q(d.db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                  .arg(colunas.join(u','), d.tabela, onde.join(QStringLiteral(" AND "))));
    for (int i = 0; i < valores.size(); ++i) q.bindValue(i, valores[i]);
    if (!q.exec() || !q.next())
        return;
    QVector<QString> textos(d.nomes.size());
    for (int n = 0; n < indices.size(); ++n) {
        const QVariant lido = q.value(2 * n);
        const QVariant& guardado = d.linhas[size_t(linha)][indices[n]];
        if (SemValor(lido) || SemValor(guardado) || lido.toDouble() != guardado.toDouble())
            continue;
        textos[indices[n]] = q.value(2 * n + 1).toString();
    }
    d.exatas[linha] = std::move(textos);
}

bool Recordset::PreparaEscrita()
{
    if (!dados_->tabela.isEmpty())
        return true;
    // The table is worked out at the first write and kept. After the spaces are collapsed,
    // "PEDIDOS P" gives two parts and is accepted, while "PEDIDOS P JOIN ITENS I" gives five and
    // is refused, as is any list with a comma.
    QString from = ClausulaSQL(dados_->sql, modSQL::cFrom).simplified();
    const QStringList partes = from.split(u' ');
    // one table, perhaps with an alias; anything else needs DefineTabela
    if (from.contains(u',') || partes.size() > 2 || !DefineTabela(partes.value(0)))
        return Falha(QSqlError(QStringLiteral("recordset is not over one table"), {},
                               QSqlError::StatementError));
    return true;
}

// The stored row as a condition on its primary key; without a key, the first row
// whose columns all hold the row's original values.
// comparar: further columns that must still hold the values the row was read with.
bool Recordset::CondicaoDaLinha(int linha, QString& condicao, QVariantList& valores, const QStringList& comparar)
{
    const Dados& d = *dados_;
    QStringList onde;
    int chaves = 0;
    for (int i = 0; i < d.nomes.size(); ++i) {
        const QString nome = d.nomes[i].toUpper();
        const bool comparavel = d.colunasTabela.contains(nome) && d.tipos[i].id() != QMetaType::QByteArray;
        const bool chave = d.chave.contains(nome);
        // With a key, its columns plus those in comparar are used; without one, every comparable
        // column has to identify the row. Byte arrays are left out of the comparison.
        const bool usa = d.chave.isEmpty() ? comparavel : (chave || (comparavel && comparar.contains(nome)));
        if (!usa || !NomeValido(nome)) continue;
        chaves += chave ? 1 : 0;
        const QVariant& original = d.linhas[size_t(linha)][i];
        const int tipo = original.metaType().id();
        if (SemValor(original)) {
            // A comparison with NULL through "=?" is never true, so this case takes no placeholder
            // and adds no value; the two lists may differ in length.
            onde << nome + QStringLiteral(" IS NULL");
        } else if (auto e = d.exatas.find(linha); !chave && e != d.exatas.end() && !e->second.value(i).isEmpty()) {
            onde << QStringLiteral("CAST(%1 AS VARCHAR(40))=?").arg(nome);
            valores << e->second.value(i);
        } else if (!chave && (tipo == QMetaType::QDateTime || tipo == QMetaType::QTime)) {
            // the driver reads whole milliseconds of a value the engine keeps in tenths of them
            onde << QStringLiteral("(%1>=? AND %1<?)").arg(nome);
            // A value read as 10:00:00.123 matches from .123 up to, but not including, .124.
            if (tipo == QMetaType::QDateTime)
                valores << original << QVariant(original.toDateTime().addMSecs(1));
            else
                valores << original << QVariant(original.toTime().addMSecs(1));
        } else {
            onde << nome + QStringLiteral("=?");
            valores << original;
        }
    }
    // A key of two columns with only one in the recordset could match several rows, so the write
    // is refused unless all the key's columns were found.
    if (onde.isEmpty() || chaves != d.chave.size())
        return Falha(QSqlError(QStringLiteral("primary key not in the recordset"), {}, QSqlError::StatementError));
    // Without a key, identical duplicates all match the condition; ROWS 1 limits the write to one
    // of them.
    condicao = onde.join(QStringLiteral(" AND ")) + (d.chave.isEmpty() ? QStringLiteral(" ROWS 1") : QString());
    return true;
}

// Saves the pending row and returns to navigation. With nothing pending, or nothing that needs
// writing, it succeeds without a statement.
bool Recordset::Update()
{
    if (Paginado())
        return SomenteLeitura();
    if (!dados_ || visao_->estado == Estado::Navegando || visao_->estado == Estado::Fechado)
        return true;
    if (!PreparaEscrita()) return false;
    Dados& d = *dados_;
    QStringList colunas, marcas;
    QVariantList valores;
    // A row being added has no stored values to compare with, so -1 turns off the wide number test
    // below.
    const int atual = visao_->estado == Estado::Editando ? IndiceArmazenado() : -1;
    for (int i = 0; i < d.nomes.size(); ++i) {
        const QString nome = d.nomes[i].toUpper();
        if (visao_->alterado[i] && d.colunasTabela.contains(nome) && NomeValido(nome)) {
            // a wide number given back as the double it was read as is not written: the
            // double would round away the digits it cannot hold
            if (atual >= 0 && d.largas.value(i) && !SemValor(visao_->buffer[i])
                && !SemValor(d.linhas[size_t(atual)][i])
                && visao_->buffer[i].toDouble() == d.linhas[size_t(atual)][i].toDouble())
                continue;
            colunas << nome;
            valores << visao_->buffer[i];
            marcas << QStringLiteral("?");
        }
    }
    // a number goes in as its column takes it (rounded in decimal at its scale) or is
    // refused when past its range, never wrapped
    modData::Gravacao q(d.db);
    if (visao_->estado == Estado::Incluindo) {
        if (colunas.isEmpty()) {
            CancelUpdate();
            return true;
        }
        BuscaTudo();  // the new row goes after every row of the cursor
        q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(d.tabela, colunas.join(u','), marcas.join(u',')));
        for (int i = 0; i < valores.size(); ++i) q.bindValue(i, valores[i]);
        if (!q.exec()) return Falha(q.lastError());
        // The stored row is what was typed, not what the database kept: values it fills in or
        // rounds are not read back here.
        d.linhas.push_back(visao_->buffer);
        d.excluida.push_back(0);
        const int nova = int(d.linhas.size()) - 1;
        CancelUpdate();
        // A natural view follows the stored order and needs no list. A sorted or filtered one gets
        // the new row at its end, without sorting or testing it again.
        if (!visao_->natural) visao_->indices.push_back(nova);
        IrPara(nova);
        return true;
    }
    if (colunas.isEmpty()) {
        CancelUpdate();
        return true;
    }
    const int linha = IndiceArmazenado();
    QString onde;
    QVariantList valoresChave;
    // what is written must still be what was read: a change made meanwhile by another
    // workstation is reported, never overwritten
    if (!CondicaoDaLinha(linha, onde, valoresChave, colunas)) return false;
    QStringList sets;
    for (int i = 0; i < colunas.size(); ++i) sets << colunas[i] + QLatin1Char('=') + marcas[i];
    q.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(d.tabela, sets.join(u','), onde));
    int n = 0;
    // Placeholders are bound by place, so the SET values must come before those of the WHERE.
    for (const QVariant& v : valores) q.bindValue(n++, v);
    for (const QVariant& v : valoresChave) q.bindValue(n++, v);
    if (!q.exec()) return Falha(q.lastError());
    if (q.numRowsAffected() == 0) return FalhaSemLinha(linha, true);
    d.linhas[size_t(linha)] = visao_->buffer;
    // The texts belong to the values before this write; kept, they would make the next check fail.
    d.exatas.erase(linha);
    CancelUpdate();
    return true;
}

// Works only while navigating, so a pending edit is never overwritten. The row is found by the key
// values held in memory, so a key changed meanwhile is reported as deleted.
bool Recordset::Resync()
{
    if (!dados_ || Paginado() || visao_->estado != Estado::Navegando)
        return false;
    const int linha = IndiceArmazenado();
    if (linha < 0 || !PreparaEscrita())
        return false;
    Dados& d = *dados_;
    if (d.chave.isEmpty())
        return Falha(QSqlError(QStringLiteral("primary key not in the recordset"), {}, QSqlError::StatementError));
    QStringList onde;
    QVariantList valores;
    for (const QString& k : d.chave) {
        onde << k + QStringLiteral("=?");
        valores << d.linhas[size_t(linha)][d.indices.value(k)];
    }
    QSqlQuery q(d.db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(d.tabela, onde.join(QStringLiteral(" AND "))));
    for (int i = 0; i < valores.size(); ++i) q.bindValue(i, valores[i]);
    if (!q.exec())
        return Falha(q.lastError());
    if (!q.next())
        return Falha(QSqlError(QStringLiteral("row deleted by another user"), {}, QSqlError::TransactionError),
                     TipoErroBanco::ExcluidoPorOutro);
    const QSqlRecord rec = q.record();
    for (int c = 0; c < rec.count(); ++c) {
        // Columns are matched by name because the table's order may differ from the query's.
        // Fields that the table does not have keep their earlier values.
        const int i = d.indices.value(rec.fieldName(c).toUpper(), -1);
        if (i >= 0)
            d.linhas[size_t(linha)][i] = q.value(c);
    }
    d.exatas.erase(linha);
    return true;
}

bool Recordset::Delete()
{
    if (!dados_) return false;
    if (Paginado())
        return SomenteLeitura();
    // A pending edit is dropped first, whether or not the delete then succeeds.
    CancelUpdate();
    const int linha = IndiceArmazenado();
    if (linha < 0) return false;
    if (!PreparaEscrita()) return false;
    Dados& d = *dados_;
    QString onde;
    QVariantList valores;
    // No columns to compare are passed, so with a key the row is deleted even if another user
    // changed its other columns.
    if (!CondicaoDaLinha(linha, onde, valores)) return false;
    modData::Gravacao q(d.db);
    q.prepare(QStringLiteral("DELETE FROM %1 WHERE %2").arg(d.tabela, onde));
    for (int i = 0; i < valores.size(); ++i) q.bindValue(i, valores[i]);
    if (!q.exec()) return Falha(q.lastError());
    if (q.numRowsAffected() == 0) return FalhaSemLinha(linha, false);
    // The row is marked and not removed from the vector, because bookmarks and the view's indices
    // are places in it and would shift.
    d.excluida[size_t(linha)] = 1;
    ++d.excluidas;
    Ajusta(+1);
    return true;
}

// Always returns false, so editing methods can return it directly; the error is recorded only when
// there is data to hold it.
bool Recordset::SomenteLeitura()
{
    if (dados_)
        Falha(QSqlError(QStringLiteral("the rows of this query are read-only"), {}, QSqlError::StatementError));
    return false;
}
