/*
 * Reads what the query windows list, turns typed dates and times into a period, and deletes the
 * rows the user confirmed. A period becomes a FiltroConsulta, whose condition and values also
 * drive the deletion in ExcluiResultado; ExcluiLinhas works by row keys instead. The
 * TabelaConsulta constants tell both what belongs to each table, so the deletion code names no
 * register table itself. Reads throw ErroBanco on failure, while deletions report through
 * ResultadoExclusao and erro and are rolled back unless everything succeeded.
 */
#include "ConsultaRegistros.h"

#include "data/Dialeto.h"
#include "data/ModelosEquipamento.h"
#include "platform/Relogio.h"
#include "shell/Conversoes.h"
#include "shell/TrataErro.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace {

// The query comes back executed and standing before its first row. It is forward-only, so callers
// must read the rows once and in order.
QSqlQuery Consulta(QSqlDatabase db, const QString& sql, const QVariantList& valores)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw ErroBanco(q.lastError());
    for (const QVariant& v : valores)
        q.addBindValue(v);
    if (!q.exec())
        throw ErroBanco(q.lastError());
    return q;
}

// Runs one statement of an open transaction; -1 on failure.
qint64 Executa(QSqlDatabase db, const QString& sql, const QVariantList& valores, QSqlError* erro)
{
    QSqlQuery q(db);
    if (!q.prepare(sql)) {
        if (erro)
            *erro = q.lastError();
        return -1;
    }
    for (const QVariant& v : valores)
        q.addBindValue(v);
    if (!q.exec()) {
        if (erro)
            *erro = q.lastError();
        return -1;
    }
    // Zero means that the statement ran and matched no row, which callers must not take for a
    // failure.
    return q.numRowsAffected();
}

// Case matters in the pattern: MM is the month, mm the minutes.
QString Hora(const QDateTime& t) { return t.toString(QStringLiteral("dd/MM hh:mm")); }

}  // namespace

// The key includes CODIGO besides equipment and date, and its order is the one in which
// ExcluiLinhas expects the values. The assignments reset this table's pointers in REG_POS after a
// deletion; the last text names the companion table. CH names MEDIDAS in return, so a recording
// can be deleted starting from either.
const TabelaConsulta& TabelaMedidas()
{
    static const TabelaConsulta t{QStringLiteral("MEDIDAS"), QStringLiteral("DATA, CODIGO"),
                                  {QStringLiteral("COD_EQUIP"), QStringLiteral("DATA"), QStringLiteral("CODIGO")},
                                  QStringLiteral("GRAND_L=-1,OCORRE_L=-1,GRAND_P=-1,OCORRE_P=-1,GRAND_MDT=NULL"),
                                  QStringLiteral("CH")};
    return t;
}

const TabelaConsulta& TabelaCH()
{
    static const TabelaConsulta t{QStringLiteral("CH"), QStringLiteral("DATA"),
                                  {QStringLiteral("COD_EQUIP"), QStringLiteral("DATA")},
                                  QStringLiteral("CH_L=-1,CH_P=-1,CH_MDT=NULL"), QStringLiteral("MEDIDAS")};
    return t;
}

// The empty assignment and companion texts make ExcluiResultado skip those steps for this table
// and for MED_CONSUMO.
const TabelaConsulta& TabelaMovED()
{
    static const TabelaConsulta t{QStringLiteral("MOV_ED"), QStringLiteral("DATA"),
                                  {QStringLiteral("COD_EQUIP"), QStringLiteral("DATA")}, {}, {}};
    return t;
}

// PORTA is part of the key, so rows of different ports with the same date are deleted separately.
const TabelaConsulta& TabelaConsumo()
{
    static const TabelaConsulta t{QStringLiteral("MED_CONSUMO"), QStringLiteral("DATA"),
                                  {QStringLiteral("COD_EQUIP"), QStringLiteral("DATA"), QStringLiteral("PORTA")}, {},
                                  {}};
    return t;
}

// Gives a time, an empty box (nullopt, vazio true) or a bad entry (nullopt, vazio false).
// "__:__:__" shrinks to nothing and is empty; "8:5_:__" becomes "8:5" and gives 08:05:00;
// "__:30:__" becomes ":30", which the pattern refuses.
std::optional<QTime> LeHora(const QString& texto, bool* vazio)
{
    // The mask leaves its placeholders and separators in a box the user emptied.
    QString h = texto;
    h.remove(QLatin1Char('_'));
    h.remove(QLatin1Char(' '));
    while (h.endsWith(QLatin1Char(':')))
        h.chop(1);
    if (vazio)
        *vazio = h.isEmpty();
    if (h.isEmpty())
        return std::nullopt;
    static const QRegularExpression re(QStringLiteral(R"(^(\d{1,2})(?::(\d{1,2}))?(?::(\d{1,2}))?$)"));
    const auto m = re.match(h);
    if (!m.hasMatch())
        return std::nullopt;
    const int hh = m.captured(1).toInt();
    const int mm = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
    const int ss = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    // The pattern checks just the digits; QTime refuses values out of range, such as hour 25 or
    // minute 60.
    const QTime t(hh, mm, ss);
    if (!t.isValid())
        return std::nullopt;
    return t;
}

// ok is set at the very end, so each early return leaves a refused period with the text number to
// show. Text 2756 goes with the bad time as typed in detalhe, and 2755 stands for the dates or
// their order.
PeriodoLido LePeriodo(const QDate& dataInicio, const QString& horaInicio, const QDate& dataFim,
                      const QString& horaFim)
{
    PeriodoLido p;
    bool vazioInicio = false, vazioFim = false;
    const auto hi = LeHora(horaInicio, &vazioInicio);
    const auto hf = LeHora(horaFim, &vazioFim);
    // A time that is not one is refused: joining it as 23:59:59 (or dropping it) would
    // list or delete another period than the one the user sees.
    if (!hi && !vazioInicio) {
        p.texto = 2756;
        p.detalhe = horaInicio.trimmed();
        return p;
    }
    if (!hf && !vazioFim) {
        p.texto = 2756;
        p.detalhe = horaFim.trimmed();
        return p;
    }
    if (!dataInicio.isValid() || !dataFim.isValid()) {
        p.texto = 2755;
        return p;
    }
    // An empty time box widens the period to the whole day: the start takes 00:00:00 and the end
    // 23:59:59. Equal start and end are accepted.
    p.inicio = QDateTime(dataInicio, hi.value_or(QTime(0, 0, 0)));
    p.fim = QDateTime(dataFim, hf.value_or(QTime(23, 59, 59)));
    if (p.fim < p.inicio) {
        p.texto = 2755;
        return p;
    }
    p.ok = true;
    return p;
}

// Without a REG_POS row the period runs from today's midnight to now. With a row, a null DATA_MIN
// becomes now and a null DATA_MAX becomes the start.
Periodo PeriodoDoEquipamento(QSqlDatabase db, qint32 codEquip, const Relogio& relogio)
{
    const QDateTime agora = relogio.agora();
    QSqlQuery q = Consulta(db, QStringLiteral("SELECT DATA_MIN, DATA_MAX FROM REG_POS WHERE COD_EQUIP=?"), {codEquip});
    Periodo p;
    if (!q.next()) {
        p.inicio = QDateTime(agora.date(), QTime(0, 0, 0));
        p.fim = agora;
        return p;
    }
    // Whole seconds: the time boxes show no fraction.
    auto segundos = [](const QDateTime& t) {
        return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second()));
    };
    p.inicio = q.value(0).isNull() ? agora : q.value(0).toDateTime();
    p.fim = q.value(1).isNull() ? p.inicio : q.value(1).toDateTime();
    p.inicio = segundos(p.inicio);
    // The end rounds up so that the last row stays inside the period.
    const QDateTime fim = segundos(p.fim);
    // A last row at 10:15:30.400 is cut to 10:15:30, which is earlier, so the end becomes
    // 10:15:31; an end already on a whole second stays. The start is simply cut, which can just
    // move it earlier and keeps the first row inside.
    p.fim = fim < p.fim ? fim.addSecs(1) : fim;
    return p;
}

// Start and end are the same instant, tomorrow at the present time, so a filter made from it
// matches no row unless one is dated exactly then.
Periodo PeriodoVazio(const Relogio& relogio)
{
    const QDateTime agora = relogio.agora();
    const QDateTime t(agora.date().addDays(1),
                      QTime(agora.time().hour(), agora.time().minute(), agora.time().second()));
    return {t, t};
}

// Text and values grow together, which keeps each value in step with its question mark. Both
// limits are inclusive, and an invalid date leaves its side open; with both invalid the filter
// covers all rows of the equipment. ExcluiResultado also applies the condition to the companion
// table, so it may use just columns that both tables have.
FiltroConsulta MontaFiltro(qint32 codEquip, const QDateTime& inicio, const QDateTime& fim)
{
    FiltroConsulta f;
    f.condicao = QStringLiteral("COD_EQUIP=?");
    f.valores << codEquip;
    if (inicio.isValid()) {
        f.condicao += QStringLiteral(" AND DATA>=?");
        f.valores << inicio;
    }
    if (fim.isValid()) {
        f.condicao += QStringLiteral(" AND DATA<=?");
        f.valores << fim;
    }
    return f;
}

// The serial comes first here although ListaEquipamentos sorts by model first.
QString ItemEquip::texto() const
{
    return AlinhaEsquerda(serie, 9) + QStringLiteral(" - ") + AlinhaDireita(ref, 9);
}

QList<ItemEquip> ListaEquipamentos(QSqlDatabase db)
{
    QSqlQuery q = Consulta(db, QStringLiteral("SELECT CODIGO, REF, SERIE FROM EQUIP ORDER BY REF, SERIE"), {});
    QList<ItemEquip> l;
    while (q.next())
        l.append({q.value(0).toInt(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed()});
    return l;
}

// A missing equipment returns the defaults with achou false. When it is found, descricoesED holds
// four entries, a null name being an empty one, ready for DescricoesED to replace.
DadosEquip LeEquipamento(QSqlDatabase db, qint32 codEquip)
{
    QSqlQuery q = Consulta(db,
                           QStringLiteral("SELECT LOCALIZACAO, REF, DESC_ED1, DESC_ED2, DESC_ED3, DESC_ED4 FROM EQUIP "
                                          "WHERE CODIGO=?"),
                           {codEquip});
    DadosEquip d;
    if (!q.next())
        return d;
    d.achou = true;
    d.local = q.value(0).toString();
    // without its model's row: not portable, phase count 0
    const Modelos::Modelo modelo = Modelos::DoBanco(db)->exato(q.value(1).toString());
    d.portatil = modelo.portatil();
    d.fase = modelo.fases();
    // Indexes 2 to 5 are DESC_ED1 to DESC_ED4, so the order of the SELECT list must be kept.
    for (int i = 2; i < 6; ++i)
        d.descricoesED << q.value(i).toString();
    return d;
}

// Lists just clients that have a row in CLIENTES: a recording whose client code is not registered
// adds no item.
QList<ItemCliente> ClientesComColetas(QSqlDatabase db, qint32 codEquip)
{
    QSqlQuery q = Consulta(db,
                           QStringLiteral("SELECT CLI.CODIGO, CLI.NOME FROM CLIENTES CLI WHERE CLI.CODIGO IN "
                                          "(SELECT DISTINCT COL.CLIENTE FROM COLETAS COL WHERE COL.COD_EQUIP=?) "
                                          "ORDER BY CLI.NOME"),
                           {codEquip});
    QList<ItemCliente> l;
    while (q.next())
        l.append({q.value(0).toString(), q.value(1).toString()});
    return l;
}

// The end is given with its date or as the time alone: "03/05 08:00 - 03/05 17:30" against "03/05
// 08:00 - 17:30".
QString Coleta::texto(bool fimComData) const
{
    return AlinhaEsquerda(local, 14) + QLatin1Char(' ') + Hora(inicio) + QStringLiteral(" - ")
        + (fimComData ? Hora(fim) : fim.toString(QStringLiteral("hh:mm")));
}

QList<Coleta> ListaColetas(QSqlDatabase db, qint32 codEquip, const QString& cliente)
{
    QSqlQuery q = Consulta(db,
                           QStringLiteral("SELECT COD_EQUIP, CLIENTE, LOCAL, DATA, DATA2 FROM COLETAS "
                                          "WHERE COD_EQUIP=? AND CLIENTE=? ORDER BY CLIENTE, DATA, DATA2"),
                           {codEquip, cliente});
    QList<Coleta> l;
    while (q.next()) {
        Coleta c;
        c.codEquip = q.value(0).toInt();
        c.cliente = q.value(1).toString();
        c.local = q.value(2).toString();
        c.inicio = q.value(3).toDateTime();
        // A recording without a stored end is taken to end where it starts, so fim does not stay
        // empty for a null DATA2.
        c.fim = q.value(4).isNull() ? c.inicio : q.value(4).toDateTime();
        l.append(c);
    }
    return l;
}

namespace {

// Runs the steps in one transaction: all are kept or none.
template <typename F>
ResultadoExclusao EmTransacao(QSqlDatabase db, QSqlError* erro, F passos)
{
    if (!db.transaction()) {
        if (erro)
            *erro = db.lastError();
        return ResultadoExclusao::Falhou;
    }
    // The commit is tried just when the steps report Excluido. A failed commit turns that into
    // Falhou, with the error read before the rollback can replace it. Mudou and Falhou are rolled
    // back and returned as they are.
    const ResultadoExclusao r = passos();
    if (r == ResultadoExclusao::Excluido && db.commit())
        return r;
    if (r == ResultadoExclusao::Excluido && erro)
        *erro = db.lastError();
    db.rollback();
    return r == ResultadoExclusao::Excluido ? ResultadoExclusao::Falhou : r;
}

}  // namespace

// The deletion runs first and its count is compared afterwards: if the user confirmed 120 rows and
// 123 are deleted, the result is Mudou and the rollback restores them all. Doing both in one
// statement leaves no gap between counting and deleting.
ResultadoExclusao ExcluiResultado(QSqlDatabase db, const TabelaConsulta& t, qint32 codEquip,
                                  const FiltroConsulta& filtro, qint64 esperado, const std::optional<Coleta>& coleta,
                                  QSqlError* erro)
{
    return EmTransacao(db, erro, [&] {
        const qint64 n = Executa(db, QStringLiteral("DELETE FROM %1 WHERE %2").arg(t.tabela, filtro.condicao),
                                 filtro.valores, erro);
        if (n < 0)
            return ResultadoExclusao::Falhou;
        // Rows collected since the query are not among those the user confirmed.
        if (n != esperado)
            return ResultadoExclusao::Mudou;
        // Reached just after the count has matched. The reset covers the equipment as a whole,
        // even when the filter removed just part of its rows.
        if (!t.zeraPonteiros.isEmpty()
            && Executa(db, QStringLiteral("UPDATE REG_POS SET %1 WHERE COD_EQUIP=?").arg(t.zeraPonteiros), {codEquip},
                       erro)
                < 0)
            return ResultadoExclusao::Falhou;
        // With a recording, the companion's rows in the same period and the COLETAS entry go too.
        // Their counts are not compared, as esperado covers just t.tabela, so finding none there
        // is no failure.
        if (coleta && !t.companheira.isEmpty()) {
            if (Executa(db, QStringLiteral("DELETE FROM %1 WHERE %2").arg(t.companheira, filtro.condicao),
                        filtro.valores, erro)
                < 0)
                return ResultadoExclusao::Falhou;
            if (Executa(db, QStringLiteral("DELETE FROM COLETAS WHERE COD_EQUIP=? AND CLIENTE=? AND DATA=?"),
                        {coleta->codEquip, coleta->cliente, coleta->inicio}, erro)
                < 0)
                return ResultadoExclusao::Falhou;
        }
        return ResultadoExclusao::Excluido;
    });
}

// For MEDIDAS the condition becomes "COD_EQUIP=? AND DATA=? AND CODIGO=?", and each key must hold
// its values in that order. An empty list of keys deletes nothing and still returns Excluido.
ResultadoExclusao ExcluiLinhas(QSqlDatabase db, const TabelaConsulta& t, const QList<QVariantList>& chaves,
                               QSqlError* erro)
{
    QStringList partes;
    for (const QString& c : t.chave)
        partes << c + QStringLiteral("=?");
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(t.tabela, partes.join(QStringLiteral(" AND ")));
    return EmTransacao(db, erro, [&] {
        // prepared once for every key
        QSqlQuery q(db);
        if (!q.prepare(sql)) {
            if (erro)
                *erro = q.lastError();
            return ResultadoExclusao::Falhou;
        }
        for (const QVariantList& chave : chaves) {
            // A key of the wrong length is refused before binding, because a short one would leave
            // a value of the previous row in the statement. erro is not filled in this case.
            if (chave.size() != t.chave.size())
                return ResultadoExclusao::Falhou;
            for (int i = 0; i < chave.size(); ++i)
                q.bindValue(i, chave.at(i));
            if (!q.exec()) {
                if (erro)
                    *erro = q.lastError();
                return ResultadoExclusao::Falhou;
            }
            // A complete key should match exactly one row. Any other count ends the loop, and the
            // rollback also brings back the rows deleted for earlier keys.
            const qint64 n = q.numRowsAffected();
            // Deleted meanwhile by another workstation.
            if (n != 1)
                return ResultadoExclusao::Mudou;
        }
        return ResultadoExclusao::Excluido;
    });
}
