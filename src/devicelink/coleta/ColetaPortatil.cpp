/*
 * Splits the rows of a portable recording into batches and writes that split to the database in
 * two stages. SeparaLotes touches no table: it walks the rows in recording order and returns
 * batches that hold row indices, a period and a provisional client code. GravaSeparacao must get
 * that same row list, since it uses the indices to move rows from 'A00' to those codes.
 * GravaAtribuicao comes last, once each batch has its chosen client, and finds the rows by the
 * provisional code alone.
 */
#include "ColetaPortatil.h"

#include "EstadoColeta.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace Coleta {

namespace {
const QString kTexto = QStringLiteral("54");
// Only a row with this code makes a stretch of rows count as a batch.
const QString kPeriodica = QStringLiteral("01");
}  // namespace

// Example: start, 01, 01, end, 01, 01 gives two batches. The end event is row 3, so row 4 closes
// the first with rows 0 to 3; rows 4 and 5 form the second, closed by the extra pass at i = 6.
Separacao SeparaLotes(const QList<LinhaPortatil>& linhas, const QString& eveInicio, const QString& eveFim,
                      const QList<DecodificadorMedidas::TextoEvento>& textos)
{
    Separacao s;
    if (linhas.isEmpty())
        return s;
    QSet<QString> usados;
    QDateTime inicio = linhas.first().data;
    QDateTime fim = inicio;
    int desde = 0;  // first row of the batch being walked
    QString anterior;
    bool temMedidas = linhas.first().codigo == kPeriodica;
    // Stays in use only for measurements met before the first start event, because each start
    // event advances the code.
    QString cliente = QStringLiteral("A01");
    QString local;
    QString ligacao;
    bool fechouLote = false;
    bool fimPendente = false;
    const int n = int(linhas.size());
    // The pass at i == n has no row; it exists to close a batch still open at the end of the list.
    for (int i = 0; i <= n; ++i) {
        const bool acabou = i == n;
        const bool fimLote = fimPendente || acabou || linhas.at(i).codigo == eveInicio;
        if (fimLote) {
            // A stretch without periodic rows yields no batch, and GravaSeparacao later sets its
            // rows aside.
            if (temMedidas) {
                // Rows after an end event without a new start keep the code they had:
                // a second batch of the same code gets a code of its own.
                while (usados.contains(cliente))
                    cliente = ProximoCliente(cliente);
                usados.insert(cliente);
                Lote l;
                l.inicio = inicio;
                l.fim = fim;
                l.provisorio = cliente;
                l.local = local;
                l.ligacao = ligacao;
                for (int k = desde; k < i; ++k) {
                    if (linhas.at(k).codigo == kTexto)
                        s.textos.append(k);
                    else
                        l.linhas.append(k);
                }
                s.lotes.append(l);
                temMedidas = false;
                local.clear();
                fechouLote = true;
            }
            if (acabou)
                break;
            fimPendente = false;
            desde = i;
        }
        const LinhaPortatil& r = linhas.at(i);
        // Closing a batch does not move its start instant. Without this, measurements that follow
        // an end event with no new start would get a period reaching back over the previous batch.
        if (anterior == eveFim && !eveFim.isEmpty()) {
            inicio = r.data;
            desde = i;
        }
        anterior = r.codigo;
        if (r.codigo == kPeriodica) {
            temMedidas = true;
            fechouLote = false;
        } else if (r.codigo == eveInicio) {
            inicio = r.data;
            desde = i;
            cliente = ProximoCliente(cliente);
            fechouLote = false;
            local.clear();
        } else if (r.codigo == eveFim) {
            // The end event still belongs to its batch, so the closing waits for the next row.
            fimPendente = true;
        } else if (r.codigo == kTexto) {
            for (const auto& t : textos) {
                if (t.instante != r.data)
                    continue;
                local = t.texto;
                // A text that follows a closed batch, before a new measurement or start, names
                // that batch; local is then cleared so the next one does not inherit it. Otherwise
                // the text names the batch being gathered.
                if (fechouLote && !s.lotes.isEmpty()) {
                    s.lotes.last().local = local;
                    fechouLote = false;
                    local.clear();
                }
                break;
            }
        }
        // Set after the closing test, so a batch closed at row i takes its end and its connection
        // from row i - 1.
        fim = r.data;
        ligacao = r.ligacao;
    }
    return s;
}

// Neither commits nor rolls back: after a false return the updates already made are left to the
// caller's transaction.
bool GravaSeparacao(QSqlDatabase db, qint32 codEquip, const QList<LinhaPortatil>& linhas, const Separacao& s,
                    QString* erro)
{
    QSqlQuery m(db);
    if (!m.prepare(QStringLiteral("UPDATE MEDIDAS SET CLIENTE=? WHERE CLIENTE='A00' AND COD_EQUIP=? AND DATA=? AND CODIGO=?"))) {
        if (erro)
            *erro = m.lastError().text();
        return false;
    }
    // The 'A00' condition lets a row be moved once only; an update that matches no row still
    // counts as success.
    const auto poe = [&](const QString& cliente, const LinhaPortatil& l) {
        m.bindValue(0, cliente);
        m.bindValue(1, codEquip);
        m.bindValue(2, l.data);
        m.bindValue(3, l.codigo);
        if (m.exec())
            return true;
        if (erro)
            *erro = m.lastError().text();
        return false;
    };
    for (const Lote& l : s.lotes) {
        for (int k : l.linhas)
            if (!poe(l.provisorio, linhas.at(k)))
                return false;
        // Harmonic rows carry no event: they go with the batch whose period holds them
        // (the first such batch when periods overlap). The plan named, here and for the
        // occurrences below: where the index statistics are still those of the database's
        // creation the engine walks the run's every provisional row for each batch.
        QSqlQuery c(db);
        const bool preparado = c.prepare(QStringLiteral("UPDATE CH SET CLIENTE=? WHERE CLIENTE='A00' AND DATA BETWEEN ? AND ? "
                                                        "AND COD_EQUIP=? PLAN (CH INDEX (PK_CH))"));
        c.addBindValue(l.provisorio);
        c.addBindValue(l.inicio);
        c.addBindValue(l.fim);
        c.addBindValue(codEquip);
        if (!preparado || !c.exec()) {
            if (erro)
                *erro = c.lastError().text();
            return false;
        }
    }
    // Text records and the rows of the walk that no batch took are set aside; what is left
    // under 'A00' (the occurrence records) goes with the batch whose period holds it.
    QList<bool> tomadas(linhas.size(), false);
    for (const Lote& l : s.lotes)
        for (int k : l.linhas)
            tomadas[k] = true;
    for (int k = 0; k < linhas.size(); ++k)
        if (!tomadas.at(k) && !poe(QStringLiteral("XYZ"), linhas.at(k)))
            return false;
    // Must follow the setting aside above, or unclaimed rows of the walk dated inside a period
    // would join that batch. Both limits are inclusive, and records outside all periods stay under
    // 'A00'.
    for (const Lote& l : s.lotes) {
        QSqlQuery o(db);
        const bool preparado = o.prepare(QStringLiteral("UPDATE MEDIDAS SET CLIENTE=? WHERE CLIENTE='A00' AND DATA BETWEEN ? AND ? "
                                                        "AND COD_EQUIP=? AND CODIGO<>'54' PLAN (MEDIDAS INDEX (PK_MEDIDAS))"));
        o.addBindValue(l.provisorio);
        o.addBindValue(l.inicio);
        o.addBindValue(l.fim);
        o.addBindValue(codEquip);
        if (!preparado || !o.exec()) {
            if (erro)
                *erro = o.lastError().text();
            return false;
        }
    }
    return true;
}

bool GravaAtribuicao(QSqlDatabase db, qint32 codEquip, const QList<Lote>& lotes, QString* erro)
{
    if (!db.transaction()) {
        if (erro)
            *erro = db.lastError().text();
        return false;
    }
    // Takes the error text before the rollback, which could replace it.
    const auto falha = [&](const QSqlQuery& q) {
        if (erro)
            *erro = q.lastError().text();
        db.rollback();
        return false;
    };
    for (const Lote& l : lotes) {
        // The comparison is textual: "001" passes, while an empty choice or "000" leaves the batch
        // under its provisional code and without a COLETAS row.
        if (!(l.escolhido > QLatin1String("000")) || l.escolhido == QLatin1String("***"))
            continue;
        // A table name cannot be a bound value, so it is put into the text from this fixed list.
        for (const char* tabela : {"MEDIDAS", "CH"}) {
            QSqlQuery u(db);
            const bool preparado =
                u.prepare(QStringLiteral("UPDATE %1 SET CLIENTE=? WHERE CLIENTE=? AND COD_EQUIP=?").arg(QLatin1String(tabela)));
            u.addBindValue(l.escolhido);
            u.addBindValue(l.provisorio);
            u.addBindValue(codEquip);
            if (!preparado || !u.exec())
                return falha(u);
        }
        QSqlQuery i(db);
        const bool inserePreparado = i.prepare(QStringLiteral("INSERT INTO COLETAS (CLIENTE, COD_EQUIP, LOCAL, DATA, DATA2, LIGACAO) "
                                                              "VALUES (?, ?, ?, ?, ?, ?)"));
        i.addBindValue(l.escolhido);
        i.addBindValue(codEquip);
        i.addBindValue(l.local);
        i.addBindValue(l.inicio);
        i.addBindValue(l.fim);
        i.addBindValue(l.ligacao.isEmpty() ? QVariant(QString()) : QVariant(l.ligacao.left(1)));
        if (!inserePreparado || !i.exec())
            return falha(i);
    }
    if (!db.commit()) {
        if (erro)
            *erro = db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}

// Asks only for a non-empty choice: "000" counts as resolved although GravaAtribuicao passes over
// it, and an empty list gives true.
bool LotesResolvidos(const QList<Lote>& lotes)
{
    for (const Lote& l : lotes)
        if (l.escolhido.isEmpty())
            return false;
    return true;
}

}  // namespace Coleta
