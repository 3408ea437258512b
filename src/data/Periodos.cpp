#include "Periodos.h"

#include "Banco.h"
#include "Dialeto.h"
#include "Relogio.h"
#include "TrataErro.h"

#include <QSqlError>
#include <QSqlQuery>
#include <tuple>

namespace {

// The stored period of one equipment written from the rows the open transaction sees:
// the first and the last instant of its four register tables (today when it has none),
// its mark cleared. The error of the first statement that failed, none when written.
QSqlError GravaPeriodo(QSqlDatabase db, qint32 codigo)
{
    const QDateTime agora = Relogio::atual().agora();
    const QDateTime inicio(QDate(2014, 12, 1), QTime(0, 0));
    const QDateTime fim = agora.addDays(30);
    // The first and the last instant of each register table through the indexes of its
    // key, ascending and descending (the structure's names): short index walks instead of
    // an aggregate over every row, all in one statement. The engine is told which index to
    // walk: left to itself it may also gather every entry of the equipment from its index
    // of provisional rows. A database that lacks one of those indexes is read without the
    // plans.
    static const struct {
        const char* tabela;
        const char* sobe;
        const char* desce;
    } tabelas[] = {{"MED_CONSUMO", "PK_MED_CONSUMO", "IX_MED_CONSUMO_CHAVE_D"},
                   {"MEDIDAS", "PK_MEDIDAS", "IX_MEDIDAS_CHAVE_D"},
                   {"MOV_ED", "PK_MOV_ED", "IX_MOV_ED_EQ_DATA_D"},
                   {"CH", "PK_CH", "IX_CH_EQ_DATA_D"}};
    static const auto [sqlExtremos, sqlSemPlano, extremos] = [] {
        QStringList com, sem;
        for (const auto& t : tabelas)
            for (const bool sobe : {true, false}) {
                const QString base = QStringLiteral("(SELECT FIRST 1 DATA FROM %1 WHERE COD_EQUIP=? AND DATA BETWEEN ? AND ?")
                                         .arg(QLatin1String(t.tabela));
                const QString ordem = sobe ? QStringLiteral(" ORDER BY COD_EQUIP,DATA)")
                                           : QStringLiteral(" ORDER BY COD_EQUIP DESC,DATA DESC)");
                com << base + QStringLiteral(" PLAN (%1 ORDER %2)").arg(QLatin1String(t.tabela),
                                                                         QLatin1String(sobe ? t.sobe : t.desce))
                           + ordem;
                sem << base + ordem;
            }
        const auto selecao = [](const QStringList& l) {
            return QStringLiteral("SELECT ") + l.join(QLatin1Char(',')) + QStringLiteral(" FROM RDB$DATABASE");
        };
        return std::make_tuple(selecao(com), selecao(sem), int(com.size()));
    }();
    // The statements are prepared inside the transaction: one prepared before would keep
    // reading in a transaction of its own, as of the moment it was prepared.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sqlExtremos) && !q.prepare(sqlSemPlano))
        return q.lastError();
    for (int i = 0; i < extremos; ++i) {
        q.addBindValue(codigo);
        q.addBindValue(inicio);
        q.addBindValue(fim);
    }
    if (!q.exec())
        return q.lastError();
    if (!q.next())
        return QSqlError(QStringLiteral("RecalcPeriodos"), QStringLiteral("no row read"), QSqlError::StatementError);
    QDateTime menor(QDate(2099, 1, 1), QTime(0, 0));
    QDateTime maior(QDate(2013, 1, 1), QTime(0, 0));
    bool achou = false;
    for (int i = 0; i < extremos; ++i) {
        if (q.value(i).isNull())
            continue;
        const QDateTime d = q.value(i).toDateTime();
        menor = std::min(menor, d);
        maior = std::max(maior, d);
        achou = true;
    }
    q.finish();
    if (!achou) {
        menor = QDateTime(agora.date(), QTime(0, 0));
        maior = QDateTime(agora.date().addDays(1), QTime(0, 0));
    }
    QSqlQuery up(db);
    if (!up.prepare(QStringLiteral("UPDATE REG_POS SET DATA_MIN=?,DATA_MAX=?,RECALC=0 WHERE COD_EQUIP=?")))
        return up.lastError();
    up.addBindValue(menor);
    up.addBindValue(maior);
    up.addBindValue(codigo);
    return up.exec() ? QSqlError() : up.lastError();
}

}  // namespace

void GravaPeriodos(QSqlDatabase db, const QList<qint32>& equipamentos)
{
    for (qint32 codigo : equipamentos) {
        const QSqlError erro = GravaPeriodo(db, codigo);
        if (erro.type() != QSqlError::NoError)
            throw ErroBanco(erro);
    }
}

void RecalcPeriodos() { RecalcPeriodos(modData::vgConexao()); }

void RecalcPeriodos(QSqlDatabase db) { RecalcPeriodos(db, std::nullopt); }

void RecalcPeriodos(QSqlDatabase db, const std::optional<QList<qint32>>& somente)
{
    const QString local = QStringLiteral("modData, RecalcPeriodos");
    QList<qint32> marcados;
    const bool continua = ExecutaPassos(local, {
        [&] {
            if (somente)
                return;  // the rows of all equipment are the whole recalculation's to give
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (!q.exec(QStringLiteral("SELECT E.CODIGO FROM EQUIP E LEFT JOIN REG_POS RP ON E.CODIGO=RP.COD_EQUIP"
                                       " WHERE RP.COD_EQUIP IS NULL")))
                throw ErroBanco(q.lastError());
            QList<qint32> sem;
            while (q.next())
                sem << q.value(0).toInt();
            QSqlQuery ins(db);
            PreparaOuLanca(ins, QStringLiteral("INSERT INTO REG_POS (COD_EQUIP,COLETA_RESULT,RECALC) VALUES (?,'',1)"));
            for (qint32 c : sem) {
                ins.bindValue(0, c);
                // another workstation gave it its row meanwhile (or is giving it now)
                if (!ins.exec() && ClassificaErro(ins.lastError()) != TipoErroBanco::Duplicado
                    && ClassificaErro(ins.lastError()) != TipoErroBanco::Bloqueio)
                    throw ErroBanco(ins.lastError());
            }
        },
        [&] {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (!q.exec(QStringLiteral("SELECT COD_EQUIP FROM REG_POS WHERE RECALC=1")))
                throw ErroBanco(q.lastError());
            while (q.next())
                if (!somente || somente->contains(q.value(0).toInt()))
                    marcados << q.value(0).toInt();
        }});
    if (!continua)
        return;

    // One equipment's period is read and written in a transaction of its own: its update
    // goes in only when no other workstation wrote the row since the reads began (the
    // engine refuses it otherwise), so a period is never computed from rows that changed
    // meanwhile. A refused or locked row is done again in a fresh transaction; a row that
    // another workstation keeps busy stays marked for the next recalculation, which that
    // workstation's own change asks for as well.
    constexpr int kTentativas = 3;
    std::vector<Passo> passos;
    for (qint32 codigo : marcados) {
        passos.push_back([&, codigo] {
            for (int tentativa = 1;; ++tentativa) {
                // none of its own inside a caller's transaction: it goes with the caller's
                const bool propria = db.transaction();
                QSqlError erro = GravaPeriodo(db, codigo);
                if (erro.type() == QSqlError::NoError && (!propria || db.commit()))
                    return;
                if (erro.type() == QSqlError::NoError)
                    erro = db.lastError();
                if (propria)
                    db.rollback();
                if (!propria || ClassificaErro(erro) != TipoErroBanco::Bloqueio)
                    throw ErroBanco(erro);
                if (tentativa >= kTentativas)
                    return;
            }
        });
    }
    ExecutaPassos(local, passos);
}

EquipamentoProposto EquipamentoComRegistros(QSqlDatabase db, const QString& ref, const QString& serie)
{
    // Registers of the equipment in any of the four tables (an equipment without any has
    // today as its stored period, so the period alone does not tell).
    QSqlQuery tem(db);
    tem.setForwardOnly(true);
    if (!tem.prepare(QStringLiteral(
            "SELECT 1 FROM RDB$DATABASE WHERE EXISTS (SELECT 1 FROM MEDIDAS WHERE COD_EQUIP=?) "
            "OR EXISTS (SELECT 1 FROM MED_CONSUMO WHERE COD_EQUIP=?) OR EXISTS (SELECT 1 FROM MOV_ED WHERE COD_EQUIP=?) "
            "OR EXISTS (SELECT 1 FROM CH WHERE COD_EQUIP=?)")))
        return {ref, serie};
    const auto temRegistros = [&](const QVariant& codigo) {
        for (int i = 0; i < 4; ++i)
            tem.bindValue(i, codigo);
        const bool sim = tem.exec() && tem.next();
        tem.finish();
        return sim;
    };
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT CODIGO FROM EQUIP WHERE REF=? AND SERIE=?"));
    q.addBindValue(ref);
    q.addBindValue(serie);
    if (!q.exec() || (q.next() && temRegistros(q.value(0))))
        return {ref, serie};
    q.finish();
    // By the end of their stored periods, latest first.
    if (!q.exec(QStringLiteral("SELECT E.REF, E.SERIE, E.CODIGO FROM EQUIP E JOIN REG_POS RP ON RP.COD_EQUIP=E.CODIGO "
                               "WHERE RP.DATA_MAX IS NOT NULL ORDER BY RP.DATA_MAX DESC, E.REF, E.SERIE")))
        return {ref, serie};
    while (q.next())
        if (temRegistros(q.value(2)))
            return {q.value(0).toString(), q.value(1).toString()};
    return {ref, serie};
}
