#include "ContagemMotor.h"

#include "Transacoes.h"

#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <ibase.h>
#include <vector>

QHash<QString, LeiturasTabela> ContagemMotor::Agora(QSqlDatabase db)
{
    QHash<QString, LeiturasTabela> porNome;
    isc_db_handle anexo = modData::HandleDaConexao(db);
    if (!anexo) {
        ADD_FAILURE() << "the connection holds no Firebird attachment";
        return porNome;
    }
    // each item answers with its length and, per table it touched, the table's number
    // (2 bytes) and its count (4 bytes)
    const char itens[] = {isc_info_read_seq_count, isc_info_read_idx_count, isc_info_update_count,
                          isc_info_delete_count, isc_info_insert_count, isc_info_purge_count,
                          isc_info_expunge_count, isc_info_end};
    std::vector<char> resposta(1 << 16);
    for (;;) {
        ISC_STATUS_ARRAY st{};
        if (isc_database_info(st, &anexo, short(sizeof itens), itens, short(resposta.size() - 1), resposta.data())) {
            ADD_FAILURE() << "isc_database_info failed";
            return porNome;
        }
        if (resposta[0] != isc_info_truncated || resposta.size() >= (1 << 20))
            break;
        resposta.resize(resposta.size() * 4);
    }
    QHash<int, LeiturasTabela> porNumero;
    for (size_t p = 0; p + 3 <= resposta.size() && resposta[p] != isc_info_end;) {
        const char item = resposta[p];
        const int tamanho = int(isc_vax_integer(&resposta[p + 1], 2));
        const char* dados = &resposta[p + 3];
        for (int k = 0; k + 6 <= tamanho; k += 6) {
            const int tabela = int(isc_vax_integer(dados + k, 2));
            const qint64 n = qint64(quint32(isc_vax_integer(dados + k + 2, 4)));
            LeiturasTabela& l = porNumero[tabela];
            switch (item) {
            case isc_info_read_seq_count: l.naturais = n; break;
            case isc_info_read_idx_count: l.porIndice = n; break;
            case isc_info_update_count: l.atualizadas = n; break;
            case isc_info_delete_count: l.excluidas = n; break;
            case isc_info_insert_count: l.inseridas = n; break;
            case isc_info_purge_count:
            case isc_info_expunge_count: l.recolhidas += n; break;
            default: break;
            }
        }
        p += 3 + size_t(tamanho);
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT RDB$RELATION_ID, TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS"))) {
        ADD_FAILURE() << q.lastError().text().toStdString();
        return porNome;
    }
    while (q.next())
        if (porNumero.contains(q.value(0).toInt()))
            porNome.insert(q.value(1).toString(), porNumero.value(q.value(0).toInt()));
    return porNome;
}

ContagemMotor::ContagemMotor(QSqlDatabase db) : db_(db), inicio_(Agora(db)) {}

LeiturasTabela ContagemMotor::desde(const QString& tabela) const
{
    const LeiturasTabela agora = Agora(db_).value(tabela);
    const LeiturasTabela antes = inicio_.value(tabela);
    return {agora.naturais - antes.naturais, agora.porIndice - antes.porIndice, agora.atualizadas - antes.atualizadas,
            agora.excluidas - antes.excluidas, agora.inseridas - antes.inseridas,
            agora.recolhidas - antes.recolhidas};
}

QStringList ComandosPreparados(QSqlDatabase db)
{
    QStringList textos;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT MON$SQL_TEXT FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID=CURRENT_CONNECTION "
                               "AND MON$SQL_TEXT NOT CONTAINING 'MON$STATEMENTS'"))) {
        ADD_FAILURE() << q.lastError().text().toStdString();
        return textos;
    }
    while (q.next())
        textos << q.value(0).toString();
    return textos;
}

QString PlanoDoMotor(QSqlDatabase db, const QString& sql)
{
    isc_db_handle anexo = modData::HandleDaConexao(db);
    ISC_STATUS_ARRAY st{};
    isc_tr_handle tr = 0;
    isc_stmt_handle stmt = 0;
    QString plano;
    const QByteArray texto = sql.toUtf8();
    if (!anexo || isc_start_transaction(st, &tr, 1, &anexo, 0, nullptr)) {
        ADD_FAILURE() << "no transaction for the plan of " << sql.toStdString();
        return plano;
    }
    if (!isc_dsql_allocate_statement(st, &anexo, &stmt)
        && !isc_dsql_prepare(st, &tr, &stmt, 0, texto.constData(), SQL_DIALECT_V6, nullptr)) {
        const char item[] = {isc_info_sql_get_plan};
        std::vector<char> resposta(32000);  // its length goes to the engine as a short
        if (!isc_dsql_sql_info(st, &stmt, sizeof item, item, short(resposta.size()), resposta.data())
            && resposta[0] == isc_info_sql_get_plan) {
            const int tamanho = int(isc_vax_integer(&resposta[1], 2));
            plano = QString::fromUtf8(&resposta[3], tamanho).simplified();
        }
    } else {
        ADD_FAILURE() << "the engine did not prepare " << sql.toStdString();
    }
    if (stmt)
        isc_dsql_free_statement(st, &stmt, DSQL_drop);
    isc_commit_transaction(st, &tr);
    return plano;
}

void RecalculaEstatisticas(QSqlDatabase db)
{
    QStringList indices;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG,0)=0"))) {
            ADD_FAILURE() << q.lastError().text().toStdString();
            return;
        }
        while (q.next())
            indices << q.value(0).toString();
    }
    for (const QString& i : indices) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SET STATISTICS INDEX \"%1\"").arg(i)))
            ADD_FAILURE() << i.toStdString() << ": " << q.lastError().text().toStdString();
    }
}

qint64 PaginasBuscadas(QSqlDatabase db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT I.MON$PAGE_FETCHES FROM MON$ATTACHMENTS A JOIN MON$IO_STATS I "
                               "ON I.MON$STAT_ID=A.MON$STAT_ID WHERE A.MON$ATTACHMENT_ID=CURRENT_CONNECTION"))
        || !q.next()) {
        ADD_FAILURE() << q.lastError().text().toStdString();
        return 0;
    }
    return q.value(0).toLongLong();
}
