/*
 * Works out which CH columns a harmonic chart reads for a given equipment model, and walks the CH
 * rows of a period one at a time. A Modelo from ModeloDe goes to Linhas and Colunas, which step
 * through the same odd orders, so caption n belongs to field n of each column set.
 * Navegador::consulta reads just the dates of the period and sets the position; valores then
 * fetches the row at that position for the column sets it is given. TopoEixo and Legenda depend on
 * their arguments alone.
 */
#include "HarmonicosMomento.h"

#include "ModelosEquipamento.h"
#include "Textos.h"

#include <QSqlRecord>
#include <QVariant>
#include <algorithm>

namespace harmonicosMomento {

Modelo ModeloDe(const QString& ref, int fase, int protocolo)
{
    Modelo m;
    m.fases = fase == 3 ? 3 : 1;
    // Any other protocol keeps the struct's defaults, voltage harmonics and orders up to 49,
    // without asking the catalogue.
    if (protocolo != 1)
        return m;
    // the records of protocol 1, as the model catalogue says
    const Modelos::Modelo modelo = Modelos::PelosSete(ref);
    if (!modelo.tensaoHarmonica())
        m.tensao = false;
    if (!modelo.harmonicasAte49())
        m.ordemMax = 7;
    return m;
}

// With ordemMax 7 this gives the total, 3, 5 and 7. The loop must stay in step with the one in
// Colunas, or captions and values drift apart.
QStringList Linhas(const Modelo& m)
{
    QStringList r{TextoRes(3650)};
    for (int k = 3; k <= m.ordemMax; k += 2)
        r << QString::number(k);
    return r;
}

std::vector<Coluna> Colunas(const Modelo& m, const QString& vFases)
{
    std::vector<Coluna> r;
    // Builds one set of field names: current, phase R and ordemMax 7 give CHC_TR, CHC_3R, CHC_5R
    // and CHC_7R.
    auto coluna = [&m](QChar grandeza, QChar fase, const QString& rotulo) {
        Coluna c{rotulo, {}};
        c.campos << QStringLiteral("CH%1_T%2").arg(grandeza).arg(fase);
        for (int k = 3; k <= m.ordemMax; k += 2)
            c.campos << QStringLiteral("CH%1_%2%3").arg(grandeza).arg(k).arg(fase);
        return c;
    };
    if (m.fases == 3) {
        static const char fases[3] = {'R', 'S', 'T'};
        static const int correntes[3] = {2920, 2935, 2950}, tensoes[3] = {2915, 2930, 2945};
        // A vFases of "101" keeps R and T; a text shorter than three characters leaves out the
        // phases it does not reach.
        for (int i = 0; i < 3; ++i)
            if (i < vFases.size() && vFases.at(i) == QLatin1Char('1'))
                r.push_back(coluna(u'C', QLatin1Char(fases[i]), TextoRes(correntes[i])));
        if (m.tensao)
            for (int i = 0; i < 3; ++i)
                if (i < vFases.size() && vFases.at(i) == QLatin1Char('1'))
                    r.push_back(coluna(u'V', QLatin1Char(fases[i]), TextoRes(tensoes[i])));
    } else {
        r.push_back(coluna(u'C', u'R', TextoRes(3330)));
        if (m.tensao)
            r.push_back(coluna(u'V', u'R', TextoRes(3335)));
    }
    return r;
}

double TopoEixo(double maior)
{
    // 12.5 gives 20, exactly 20 stays 20, and 140 falls through the list and is returned as it is.
    for (double t : {5.0, 10.0, 20.0, 30.0, 40.0, 50.0, 60.0, 70.0, 80.0, 90.0, 100.0})
        if (t >= maior)
            return t;
    return maior;
}

QString Legenda(const QDateTime& data, int posicao, int total)
{
    return QLatin1Char(' ') + data.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) +
           QStringLiteral("  (%1/%2)").arg(posicao).arg(total);
}

bool Navegador::consulta(const QSqlDatabase& db, qint32 codEquip, const QString& cliente, const QDateTime& inicio,
                         const QDateTime& fim)
{
    // Cleared before anything can fail, so a failed query leaves no rows of the former period to
    // browse.
    limpa();
    db_ = db;
    codEquip_ = codEquip;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const QString filtroCliente = cliente.isEmpty() ? QString() : QStringLiteral(" AND CLIENTE=?");
    if (!q.prepare(QStringLiteral("SELECT DATA FROM CH WHERE COD_EQUIP=? AND DATA>=? AND DATA<=?") + filtroCliente +
                   QStringLiteral(" ORDER BY DATA")))
        return false;
    q.addBindValue(codEquip);
    q.addBindValue(inicio);
    q.addBindValue(fim);
    // Values are bound by position, so this condition must match the one that added the last
    // placeholder.
    if (!cliente.isEmpty())
        q.addBindValue(cliente);
    if (!q.exec())
        return false;
    while (q.next())
        datas_.push_back(q.value(0).toDateTime());
    pos_ = datas_.empty() ? -1 : 0;
    return true;
}

void Navegador::limpa()
{
    datas_.clear();
    pos_ = -1;
    // Dropping the statement together with its field list makes valores prepare again on the
    // connection of the next consulta.
    linha_ = QSqlQuery();
    camposLidos_.clear();
}

bool Navegador::vaiPara(int indice)
{
    if (datas_.empty())
        return false;
    // Moves past either end stop at the first or last row; the result is false when the position
    // did not change, as for proximo on the last row.
    const int novo = std::clamp(indice, 0, total() - 1);
    const bool mudou = novo != pos_;
    pos_ = novo;
    return mudou;
}

bool Navegador::valores(const std::vector<Coluna>& colunas, std::vector<std::vector<double>>& saida)
{
    saida.assign(colunas.size(), {});
    if (pos_ < 0 || pos_ >= total())
        return false;
    QStringList campos;
    for (const Coluna& c : colunas)
        campos << c.campos;
    // Without fields the date is selected, which keeps the statement valid.
    const QString lista = campos.isEmpty() ? QStringLiteral("DATA") : campos.join(QLatin1Char(','));
    // The statement is prepared once per column set; the names come from the fixed list above.
    if (lista != camposLidos_) {
        linha_ = QSqlQuery(db_);
        linha_.setForwardOnly(true);
        if (!linha_.prepare(QStringLiteral("SELECT %1 FROM CH WHERE COD_EQUIP=? AND DATA=?").arg(lista))) {
            camposLidos_.clear();
            return false;
        }
        camposLidos_ = lista;
    }
    linha_.bindValue(0, codEquip_);
    linha_.bindValue(1, datas_[size_t(pos_)]);
    if (!linha_.exec() || !linha_.next())
        return false;
    // i counts on across the column sets, in the order in which their fields were joined into the
    // SELECT.
    int i = 0;
    for (size_t c = 0; c < colunas.size(); ++c)
        for (int k = 0; k < colunas[c].campos.size(); ++k, ++i) {
            const QVariant v = linha_.value(i);
            // Single precision, as the values are stored.
            saida[c].push_back(v.isNull() ? 0.0 : double(float(v.toDouble())));
        }
    // Releases the result but keeps the prepared statement for the next move.
    linha_.finish();
    return true;
}

}  // namespace harmonicosMomento
