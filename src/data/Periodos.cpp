#include "Periodos.h"

#include "Banco.h"
#include "Dialeto.h"
#include "Relogio.h"
#include "TrataErro.h"

#include <QSqlQuery>

void RecalcPeriodos() { RecalcPeriodos(modData::vgConexao()); }

void RecalcPeriodos(QSqlDatabase db)
{
    const QString local = QStringLiteral("modData, RecalcPeriodos");
    QList<qint32> marcados;
    const bool continua = ExecutaPassos(local, {
        [&] {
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
                ExecutaOuLanca(ins);
            }
        },
        [&] {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (!q.exec(QStringLiteral("SELECT COD_EQUIP FROM REG_POS WHERE RECALC=1")))
                throw ErroBanco(q.lastError());
            while (q.next())
                marcados << q.value(0).toInt();
        }});
    if (!continua)
        return;

    const QDateTime agora = Relogio::atual().agora();
    const QDateTime inicio(QDate(2014, 12, 1), QTime(0, 0));
    const QDateTime fim = agora.addDays(30);
    // the first and the last instant through the indexes of the key, ascending and
    // descending (the structure's names): two short index walks instead of an aggregate
    // over every row. The engine is told which index to walk: left to itself it may also
    // gather every entry of the equipment from its index of provisional rows.
    static const struct {
        const char* tabela;
        const char* sobe;
        const char* desce;
    } tabelas[] = {{"MED_CONSUMO", "PK_MED_CONSUMO", "IX_MED_CONSUMO_CHAVE_D"},
                   {"MEDIDAS", "PK_MEDIDAS", "IX_MEDIDAS_CHAVE_D"},
                   {"MOV_ED", "PK_MOV_ED", "IX_MOV_ED_EQ_DATA_D"},
                   {"CH", "PK_CH", "IX_CH_EQ_DATA_D"}};
    struct Consulta {
        std::unique_ptr<QSqlQuery> primeiro, ultimo;
    };
    // with the plan, and without it where the database lacks that index
    const auto prepara = [](QSqlQuery& q, const QString& base, const QString& plano, const QString& ordem) {
        if (!q.prepare(base + plano + ordem))
            PreparaOuLanca(q, base + ordem);
    };
    std::vector<Consulta> consultas;
    for (const auto& t : tabelas) {
        Consulta c{std::make_unique<QSqlQuery>(db), std::make_unique<QSqlQuery>(db)};
        const QString base = QStringLiteral("SELECT FIRST 1 DATA FROM %1 WHERE COD_EQUIP=? AND DATA BETWEEN ? AND ?")
                                 .arg(QLatin1String(t.tabela));
        const QString plano = QStringLiteral(" PLAN (%1 ORDER %2)").arg(QLatin1String(t.tabela));
        prepara(*c.primeiro, base, plano.arg(QLatin1String(t.sobe)), QStringLiteral(" ORDER BY COD_EQUIP,DATA"));
        prepara(*c.ultimo, base, plano.arg(QLatin1String(t.desce)), QStringLiteral(" ORDER BY COD_EQUIP DESC,DATA DESC"));
        consultas.push_back(std::move(c));
    }
    std::vector<Passo> passos;
    for (qint32 codigo : marcados) {
        passos.push_back([&, codigo] {
            QDateTime menor(QDate(2099, 1, 1), QTime(0, 0));
            QDateTime maior(QDate(2013, 1, 1), QTime(0, 0));
            bool achou = false;
            for (auto& c : consultas) {
                for (QSqlQuery* q : {c.primeiro.get(), c.ultimo.get()}) {
                    q->bindValue(0, codigo);
                    q->bindValue(1, inicio);
                    q->bindValue(2, fim);
                    ExecutaOuLanca(*q);
                    if (q->next() && !q->value(0).isNull()) {
                        const QDateTime d = q->value(0).toDateTime();
                        menor = std::min(menor, d);
                        maior = std::max(maior, d);
                        achou = true;
                    }
                    q->finish();
                }
            }
            if (!achou) {
                menor = QDateTime(agora.date(), QTime(0, 0));
                maior = QDateTime(agora.date().addDays(1), QTime(0, 0));
            }
            QSqlQuery up(db);
            PreparaOuLanca(up, QStringLiteral("UPDATE REG_POS SET DATA_MIN=?,DATA_MAX=?,RECALC=0 WHERE COD_EQUIP=?"));
            up.addBindValue(menor);
            up.addBindValue(maior);
            up.addBindValue(codigo);
            ExecutaOuLanca(up);
        });
    }
    ExecutaPassos(local, passos);
}
