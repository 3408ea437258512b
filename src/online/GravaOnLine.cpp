/*
 * Stores on-line readings in the database: measurements with their batch, harmonic contents, the
 * latest state per equipment and digital-input movements. Measurements and harmonics share one
 * path that opens a transaction, inserts and then commits or rolls back, with the last error text
 * kept for the caller. A batch is armed first and gets its row with the first measurement that
 * commits; later ones just move its end. Values are taken as displayed, cut to their decimals, and
 * stored as Null where the quantity does not exist.
 */
#include "GravaOnLine.h"

#include "Conversoes.h"
#include "TrataErro.h"
#include "TabelasFixas.h"

#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <cmath>

namespace OnLine {

double NumeroMostrado(const Campo& c)
{
    if (!c.temValor())
        return 0;
    return c.texto(QLatin1Char('.')).trimmed().toDouble();
}

namespace {
// v cut to `casas` decimals in decimal, on the shortest text that reads back as v: in
// binary 640265.32 × 100 gives 64026531.99…, which a cut would store as 640265.31.
QVariant Corta(double v, int casas)
{
    // Infinity and NaN have no decimals to cut and pass through unchanged.
    if (!std::isfinite(v))
        return v;
    QString t = QString::number(v, 'f', QLocale::FloatingPointShortest);
    const qsizetype ponto = t.indexOf(QLatin1Char('.'));
    // With two places, "12.345" is cut after 2 + 1 + 2 characters to "12.34". Cutting text moves
    // towards zero, so -1.239 becomes -1.23. With zero places the point goes too.
    if (ponto >= 0)
        t.truncate(casas > 0 ? std::min(t.size(), ponto + 1 + casas) : ponto);
    return t.toDouble();
}
// Drops the milliseconds, so the instant written to a row is the same one kept in memory and
// searched for later.
QDateTime AoSegundo(const QDateTime& t)
{
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second()));
}
}  // namespace

// Arms a batch without touching the database. An empty client means no batch: measurements are
// still stored, but COLETAS is left alone.
void GravadorBanco::iniciaColeta(const QString& cliente, const QString& local)
{
    cliente_ = cliente;
    local_ = local.left(14);
    novaColeta_ = !cliente.isEmpty();
}

void GravadorBanco::encerra()
{
    cliente_.clear();
    local_.clear();
    novaColeta_ = false;
}

bool GravadorBanco::executa(modData::Gravacao& q)
{
    if (q.exec())
        return true;
    erro_ = q.lastError().text();
    return false;
}

bool GravadorBanco::abreTransacao()
{
    erro_.clear();
    if (db_.transaction())
        return true;
    erro_ = db_.lastError().text();
    return false;
}

// Ends the transaction either way. When a statement already failed, its text in erro_ is kept; the
// connection's error is taken only if the commit itself fails.
bool GravadorBanco::confirma(bool ok)
{
    if (ok && db_.commit())
        return true;
    if (ok)
        erro_ = db_.lastError().text();
    db_.rollback();
    return false;
}

bool GravadorBanco::gravaMedidas(const QDateTime& instante, const Grandezas& g)
{
    return gravaLeitura(instante, &g, nullptr, nullptr);
}

bool GravadorBanco::gravaCH(const QDateTime& instante, const Harmonicas6& harm, const std::array<bool, 6>& lidas)
{
    return gravaLeitura(instante, nullptr, &harm, &lidas);
}

// Writes the parts whose pointers are given under one instant and one transaction, so a
// measurement cannot stay behind without its batch update.
bool GravadorBanco::gravaLeitura(const QDateTime& instante, const Grandezas* g, const Harmonicas6* harm,
                                 const std::array<bool, 6>* lidas)
{
    const QDateTime data = AoSegundo(instante);
    if (!abreTransacao())
        return false;
    bool ok = true;
    // The short circuit matters: after a failed insert no further statement runs and the rollback
    // follows.
    if (g)
        ok = insereMedidas(data, *g) && (cliente_.isEmpty() || atualizaColeta(data));
    if (ok && harm && lidas)
        ok = insereCH(data, *harm, *lidas);
    if (!confirma(ok))
        return false;
    // Done only after the commit. If the first reading is rolled back, novaColeta_ stays set and
    // the next reading tries to create the batch again.
    if (g && novaColeta_) {
        novaColeta_ = false;
        inicioColeta_ = data;
    }
    return true;
}

bool GravadorBanco::insereMedidas(const QDateTime& data, const Grandezas& g)
{
    const DadosEquip& e = ciclo_.equip();
    const bool tri = e.fase == 3;
    // Goes through NumeroMostrado, so a label without a value counts as 0 here; columns that must
    // be Null are chosen one by one below.
    const auto n = [&g](const char* nome) { return NumeroMostrado(g.campo(QLatin1String(nome))); };
    const QVariant nulo(QMetaType(QMetaType::Double));
    // Prepared inside the reading's transaction: the Firebird driver ties a statement to it.
    // Each value goes in rounded in decimal at its column's scale; one the column cannot
    // hold is stored as unknown, as the collection stores it, never wrapped.
    modData::Gravacao q(db_);
    q.foraDaFaixaComoNulo(true);
    {
        q.prepare(QStringLiteral(
            "INSERT INTO MEDIDAS (COD_EQUIP, CLIENTE, DATA, CODIGO, FREQ, VR, CR, FPR, VS, CS, FPS, VT, CT, FPT, TN, "
            "MODO, LIGACAO, TP, DEM_ATIVA, DEM_REATIVA, CONS_ATIVO, CONS_REATIVO) VALUES (?, ?, ?, '01', ?, ?, ?, ?, ?, "
            "?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?)"));
    }
    const bool f3 = e.tipoEquip == 3;
    // The order must follow the column list: 22 columns, of which CODIGO and MODO are literals,
    // leaving 20 values. The S and T phases are Null unless the equipment has three phases, and
    // demand and consumption are Null unless its type is 3. R8 is also tested for a value, since a
    // missing one would otherwise be stored as 0.
    const QVariantList valores{
        e.codigo, cliente_, data, n("R3"), Corta(n("R1"), 2), Corta(n("R2"), 2), n("R0"),
        tri ? Corta(n("S1"), 2) : nulo, tri ? Corta(n("S2"), 2) : nulo, tri ? QVariant(n("S0")) : nulo,
        tri ? Corta(n("T1"), 2) : nulo, tri ? Corta(n("T2"), 2) : nulo, tri ? QVariant(n("T0")) : nulo,
        ciclo_.TN(), QString(ciclo_.Ligacao()), ciclo_.RelacaoTP(),
        f3 ? Corta(n("R9"), 3) : nulo, f3 ? Corta(n("R10"), 3) : nulo, f3 ? Corta(n("R7"), 3) : nulo,
        f3 && g.campo(QStringLiteral("R8")).temValor() ? Corta(n("R8"), 3) : nulo};
    for (int i = 0; i < valores.size(); ++i)
        q.bindValue(i, valores.at(i));
    return executa(q);
}

// The first measurement inserts the batch with equal start and end; later ones move DATA2 forward.
bool GravadorBanco::atualizaColeta(const QDateTime& data)
{
    const DadosEquip& e = ciclo_.equip();
    modData::Gravacao c(db_);
    if (novaColeta_) {
        c.prepare(QStringLiteral("INSERT INTO COLETAS (COD_EQUIP, CLIENTE, LOCAL, DATA, DATA2, LIGACAO) "
                                 "VALUES (:cod, :cli, :loc, :d, :d2, :lig)"));
        c.bindValue(QStringLiteral(":loc"), local_);
        c.bindValue(QStringLiteral(":d"), data);
        c.bindValue(QStringLiteral(":lig"), QString(ciclo_.Ligacao()));
    } else {
        c.prepare(QStringLiteral("UPDATE COLETAS SET DATA2 = :d2 WHERE COD_EQUIP = :cod AND CLIENTE = :cli "
                                 "AND DATA = :d"));
        // The row is found by its start instant, so inicioColeta_ must equal the stored DATA
        // exactly, which is why both use the value already cut to seconds.
        c.bindValue(QStringLiteral(":d"), inicioColeta_);
    }
    c.bindValue(QStringLiteral(":cod"), e.codigo);
    c.bindValue(QStringLiteral(":cli"), cliente_);
    c.bindValue(QStringLiteral(":d2"), data);
    return executa(c);
}

// Builds the column list and, in parallel, the place each value comes from, so a single loop can
// bind them. Three phases give 6 totals and 150 harmonics, 156 values after the three key columns;
// one phase gives 52.
bool GravadorBanco::insereCH(const QDateTime& data, const Harmonicas6& harm, const std::array<bool, 6>& lidas)
{
    const bool tri = ciclo_.equip().fase == 3;
    const char fases[] = {'R', 'S', 'T'};
    // Waves: 0..2 voltages R S T, 3..5 currents; (wave, element) per column in order.
    QStringList colunas{QStringLiteral("COD_EQUIP"), QStringLiteral("CLIENTE"), QStringLiteral("DATA")};
    QList<QPair<int, int>> origem;
    for (int f = 0; f < (tri ? 3 : 1); ++f) {
        colunas << QStringLiteral("CHV_T%1").arg(QLatin1Char(fases[f])) << QStringLiteral("CHC_T%1").arg(QLatin1Char(fases[f]));
        // Element 0 of a wave holds its total; the current of phase f is wave f + 3.
        origem << qMakePair(f, 0) << qMakePair(f + 3, 0);
    }
    for (int k = 1; k <= 49; k += 2)
        for (int f = 0; f < (tri ? 3 : 1); ++f) {
            colunas << QStringLiteral("CHV_%1%2").arg(k).arg(QLatin1Char(fases[f]))
                    << QStringLiteral("CHC_%1%2").arg(k).arg(QLatin1Char(fases[f]));
            // Odd orders are packed one after another: order 1 is element 1, order 3 is element 2
            // and order 49 is element 25.
            origem << qMakePair(f, (k + 1) / 2) << qMakePair(f + 3, (k + 1) / 2);
        }
    // Column names come from the fixed lists above, never from outside. A content over a
    // fundamental of nothing (an idle phase's current) is past the column: unknown.
    modData::Gravacao q(db_);
    q.foraDaFaixaComoNulo(true);
    q.prepare(QStringLiteral("INSERT INTO CH (%1) VALUES (%2)")
                  .arg(colunas.join(QLatin1Char(',')), QStringList(colunas.size(), QStringLiteral("?")).join(QLatin1Char(','))));
    q.bindValue(0, ciclo_.equip().codigo);
    q.bindValue(1, cliente_);
    q.bindValue(2, data);
    // origem has no entries for the three key columns, hence the offset of 3 in the binding.
    for (int i = 0; i < origem.size(); ++i) {
        const auto [onda, elemento] = origem.at(i);
        // A wave not read stays Null rather than a false zero.
        q.bindValue(3 + i, lidas[size_t(onda)] ? Corta(harm[size_t(onda)][size_t(elemento)], 2)
                                               : QVariant(QMetaType(QMetaType::Double)));
    }
    return executa(q);
}

// Keeps the latest values of the equipment: it updates the existing row and inserts one when none
// was there, both in the same transaction.
bool GravadorBanco::gravaComunicacao(const QDateTime& instante, const Grandezas& g)
{
    const bool tri = ciclo_.equip().fase == 3;
    const QVariant nulo(QMetaType(QMetaType::Double));
    // A label the page leaves empty stays Null rather than a false zero.
    const auto n = [&](const char* nome, int casas) -> QVariant {
        const Campo c = g.campo(QLatin1String(nome));
        if (!c.temValor())
            return nulo;
        const double v = NumeroMostrado(c);
        return casas < 0 ? QVariant(v) : Corta(v, casas);
    };
    // Per-phase and total labels of S, T and TOT exist just for three phases; otherwise the column
    // is Null whatever the label holds.
    const auto t = [&](const char* nome, int casas) { return tri ? n(nome, casas) : nulo; };
    // Columns and the labels they come from, in the table's order (names fixed here).
    const QList<QPair<const char*, QVariant>> colunas{
        {"FP_R", n("R0", -1)},           {"TENSAO_R", n("R1", 2)},         {"CORRENTE_R", n("R2", 2)},
        {"POT_ATIVA_R", n("R4", 2)},     {"POT_AP_R", n("R5", 2)},         {"POT_REATIVA_R", n("R6", 2)},
        {"FP_S", t("S0", -1)},           {"FP_T", t("T0", -1)},            {"FP_TOT", t("TOT0", -1)},
        {"TENSAO_S", t("S1", -1)},       {"TENSAO_T", t("T1", -1)},        {"CORRENTE_S", t("S2", -1)},
        {"CORRENTE_T", t("T2", -1)},     {"POT_ATIVA_S", t("S4", 2)},      {"POT_ATIVA_T", t("T4", 2)},
        {"POT_ATIVA_TOT", t("TOT4", 2)}, {"POT_AP_S", t("S5", 2)},         {"POT_AP_T", t("T5", 2)},
        {"POT_AP_TOT", t("TOT5", 2)},    {"POT_REATIVA_S", t("S6", 2)},    {"POT_REATIVA_T", t("T6", 2)},
        {"POT_REATIVA_TOT", t("TOT6", 2)}, {"FREQ", n("R3", -1)},          {"ENERGIA_ATIVA", n("R7", 2)},
        {"ENERGIA_REATIVA", n("R8", 2)}, {"KVAR_FALTA", n("R15", 2)},      {"KVAR_EXCEDE", n("R16", 2)}};
    // Names and values both come from colunas, so placeholders and bindings keep the same order.
    // The update takes the date first and the equipment code last, the insert takes the code
    // first.
    QStringList sets{QStringLiteral("DATA=?")};
    for (const auto& c : colunas)
        sets << QLatin1String(c.first) + QStringLiteral("=?");
    if (!abreTransacao())
        return false;
    modData::Gravacao q(db_);
    q.prepare(QStringLiteral("UPDATE COMUNICACAO SET %1 WHERE COD_EQUIP=?").arg(sets.join(QLatin1Char(','))));
    q.addBindValue(AoSegundo(instante));
    for (const auto& c : colunas)
        q.addBindValue(c.second);
    q.addBindValue(ciclo_.equip().codigo);
    bool ok = executa(q);
    // No row affected means the equipment has no entry yet. A failed update does not get here, so
    // its error text is preserved.
    if (ok && q.numRowsAffected() == 0) {
        QStringList nomes{QStringLiteral("COD_EQUIP"), QStringLiteral("DATA")};
        for (const auto& c : colunas)
            nomes << QLatin1String(c.first);
        modData::Gravacao i(db_);
        i.prepare(QStringLiteral("INSERT INTO COMUNICACAO (%1) VALUES (%2)")
                      .arg(nomes.join(QLatin1Char(',')),
                           QStringList(nomes.size(), QStringLiteral("?")).join(QLatin1Char(','))));
        i.addBindValue(ciclo_.equip().codigo);
        i.addBindValue(AoSegundo(instante));
        for (const auto& c : colunas)
            i.addBindValue(c.second);
        ok = executa(i);
    }
    return confirma(ok);
}

// Saves the cycle's current interval, integration time and contracts in the equipment's row. With
// no equipment selected there is nothing to save, which counts as success.
bool GuardaEquipamento(QSqlDatabase db, const CicloOnLine& c)
{
    if (!c.temEquip())
        return true;
    modData::Gravacao q(db);
    q.prepare(QStringLiteral("UPDATE EQUIP SET INTERVALO=?, INTEGRA=?, DEM_PT=?, DEM_FPT=? WHERE CODIGO=?"));
    const AjustesOnLine& a = c.ajustes();
    for (const QVariant& v : {QVariant(a.Intervalo), QVariant(a.Integra), QVariant(a.vgDemContrato[1]),
                              QVariant(a.vgDemContrato[2]), QVariant(c.equip().codigo)})
        q.addBindValue(v);
    bool ok = q.exec();
    try {
        // The mark is attempted even when the update failed, and an exception from it becomes a
        // false result instead of reaching the caller.
        MarcaRecalculo(c.equip().codigo);
    } catch (const std::exception&) {
        ok = false;
    }
    return ok;
}

// A single insert without an explicit transaction, so erro_ is cleared here instead of in
// abreTransacao. The four values are volume and flow of the first input, then of the second; the
// client is stored empty.
bool GravadorBanco::gravaMovED(const QDateTime& instante, const double valores[4])
{
    erro_.clear();
    modData::Gravacao q(db_);
    q.foraDaFaixaComoNulo(true);
    q.prepare(QStringLiteral("INSERT INTO MOV_ED (CLIENTE, COD_EQUIP, DATA, VOLUME_1, VAZAO_1, VOLUME_2, VAZAO_2) "
                             "VALUES ('', :cod, :data, :v1, :q1, :v2, :q2)"));
    q.bindValue(QStringLiteral(":cod"), ciclo_.equip().codigo);
    q.bindValue(QStringLiteral(":data"), AoSegundo(instante));
    q.bindValue(QStringLiteral(":v1"), valores[0]);
    q.bindValue(QStringLiteral(":q1"), valores[1]);
    q.bindValue(QStringLiteral(":v2"), valores[2]);
    q.bindValue(QStringLiteral(":q2"), valores[3]);
    return executa(q);
}

}  // namespace OnLine
