/*
 * Ties a prepared statement to an attachment and a transaction, and lets go of both again.
 * Statements enter a shared registry when constructed; when the Qt connection detaches,
 * AoDesanexar walks it and releases the handles held on that attachment. anexa has to succeed
 * before transacao is asked, since transacao finds or starts its transaction on the handle anexa
 * leaves in banco.
 */
#include "NativoInterno.h"

#include "Transacoes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace nativo {

isc_db_handle Anexo(const QSqlDatabase& db) { return isc_db_handle(modData::HandleDaConexao(db)); }

quint32 TransacaoAberta(const QSqlDatabase& db)
{
    if (!db.isValid() || !db.isOpen() || !db.driver())
        return 0;
    const isc_db_handle banco = Anexo(db);
    return banco ? modData::TransacaoDoDriver(banco) : 0;
}

Comando::Dados::Dados()
{
    modData::AoDesanexar(&Dados::AoDesanexar);
    Registro& r = Vivos();
    std::lock_guard<std::mutex> trava(r.mutex);
    r.comandos.push_back(this);
}

Comando::Dados::~Dados()
{
    {
        // Leaves the registry before anything is freed: AoDesanexar holds the same lock during its
        // walk, so it never meets a statement half torn down.
        Registro& r = Vivos();
        std::lock_guard<std::mutex> trava(r.mutex);
        r.comandos.erase(std::remove(r.comandos.begin(), r.comandos.end(), this), r.comandos.end());
    }
    liberaComando();
    std::free(entrada);
    std::free(saida);
}

Comando::Dados::Registro& Comando::Dados::Vivos()
{
    static Registro* const r = new Registro;
    return *r;
}

void Comando::Dados::AoDesanexar(quint32 anexo)
{
    Registro& r = Vivos();
    std::lock_guard<std::mutex> trava(r.mutex);
    // solta runs with the registry locked, so nothing it reaches may create or destroy a Dados:
    // the mutex is not recursive.
    for (Dados* d : r.comandos)
        if (!d->proprio && d->banco && quint32(d->banco) == anexo)
            d->solta();
}

void Comando::Dados::solta()
{
    // Read before liberaComando, which clears cursor. Only a reading cut short gets the error; an
    // idle statement keeps the erro it had.
    const bool lendo = cursor;
    liberaComando();
    banco = 0;
    driver.clear();
    desanexado = true;
    if (lendo)
        erro = QSqlError(QStringLiteral("The connection was closed while the statement was reading"), QString(),
                         QSqlError::ConnectionError);
}

bool Comando::Dados::anexa()
{
    banco = 0;
    if (proprio) {
        if (!proprio->anexa()) {
            erro = proprio->erro;
            return false;
        }
        banco = proprio->banco;
        return true;
    }
    // The false keeps Qt from opening a closed connection here; it is refused below instead.
    const QSqlDatabase db = QSqlDatabase::database(conexao, false);
    if (!db.isValid() || !db.isOpen() || !db.driver()) {
        erro = QSqlError(QStringLiteral("Driver not loaded"), QString(), QSqlError::ConnectionError);
        return false;
    }
    banco = Anexo(db);
    driver = db.driver();
    desanexado = false;
    if (!banco) {
        erro = QSqlError(QStringLiteral("Not a Firebird connection"), QString(), QSqlError::ConnectionError);
        return false;
    }
    return true;
}

isc_tr_handle Comando::Dados::transacao(bool paraPreparar)
{
    if (visao) {
        // A Transacao view reads in the attachment's open transaction. With none open, preparing
        // falls through to the read-only one below, while running is refused.
        if (*visao == Visao::Transacao && proprio->antiga)
            return proprio->antiga;
        if (*visao == Visao::Transacao && !paraPreparar) {
            erro = QSqlError(QStringLiteral("No transaction open on the attachment"), QString(),
                             QSqlError::TransactionError);
            return 0;
        }
        if (!propria) {
            // read only: it holds nothing back and waits for nothing
            static const char leitura[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                           isc_tpb_rec_version, isc_tpb_nowait};
            if (isc_start_transaction(st, &propria, 1, &banco, short(sizeof leitura), leitura)) {
                falha("Could not start transaction", QSqlError::TransactionError);
                propria = 0;
                return 0;
            }
        }
        return propria;
    }
    // Asked on each call, so the connection's transaction wins even while propria is still open
    // from an earlier call.
    const isc_tr_handle qt = modData::TransacaoDoDriver(banco);
    if (qt)
        return qt;
    if (!propria) {
        if (isc_start_transaction(st, &propria, 1, &banco, 0, nullptr)) {
            falha("Could not start transaction", QSqlError::TransactionError);
            propria = 0;
            return 0;
        }
    }
    return propria;
}

bool Comando::Dados::terminaPropria()
{
    if (!propria)
        return true;
    if (isc_commit_transaction(st, &propria)) {
        falha("Unable to commit transaction", QSqlError::TransactionError);
        // A failed commit leaves the transaction open, so it is rolled back, with a separate
        // vector so that st keeps the commit's failure.
        ISC_STATUS_ARRAY s2{};
        isc_rollback_transaction(s2, &propria);
        propria = 0;
        return false;
    }
    propria = 0;
    return true;
}

void Comando::Dados::fechaCursor()
{
    if (cursor) {
        ISC_STATUS_ARRAY s2{};
        isc_dsql_free_statement(s2, &stmt, DSQL_close);
        cursor = false;
    }
    emUso = 0;
}

void Comando::Dados::liberaComando()
{
    // The cursor and the statement go before the commit, so nothing still reads in propria when it
    // ends.
    liberaProprio();
    fechaCursor();
    if (stmt) {
        ISC_STATUS_ARRAY s2{};
        isc_dsql_free_statement(s2, &stmt, DSQL_drop);
        stmt = 0;
    }
    ISC_STATUS_ARRAY s2{};
    // The rollback runs only when the commit fails; neither outcome reaches erro.
    if (propria && isc_commit_transaction(s2, &propria))
        isc_rollback_transaction(s2, &propria);
    propria = 0;
}

}  // namespace nativo
