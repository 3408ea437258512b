#pragma once
// The period query every chart source runs: "SELECT DATEDIFF(SECOND FROM CAST(? AS
// TIMESTAMP) TO DATA), … WHERE COD_EQUIP=? AND DATA>=? AND DATA<=? [AND CLIENTE=?] …",
// bound with the chart's start second, the equipment, the period and, when set, the client.
// On a Firebird connection it is read natively; elsewhere through QSqlQuery.
#include "MontaGraf.h"
#include "Nativo.h"

#include <QSqlQuery>
#include <memory>

namespace dadosGraf {

struct ConsultaPeriodo {
    std::unique_ptr<nativo::Leitura> nativa;  // set on a Firebird connection
    QSqlQuery q;                              // executed, forward only, otherwise
    bool ok = false;
};

// A failed query gives ok false and the driver's text in *erro.
ConsultaPeriodo AbreConsultaPeriodo(const QSqlDatabase& db, const QString& sql, const Equipamento& equip,
                                    const QDateTime& inicio, const QDateTime& fim, QString* erro);

}  // namespace dadosGraf
