#pragma once
// Rows for the computed charts (demand, power-factor simulation, harmonic content,
// collected consumption, digital inputs): one forward-only query per build over one
// register table, DATA as seconds from the chart's start and only the columns asked for.
// Table and column names come from fixed lists; every value is bound.
#include "MontaGraf.h"

#include <QSqlDatabase>
#include <QStringList>
#include <memory>
#include <vector>

namespace dadosGraf {

enum class TabelaCalc { Medidas, CH, MedConsumo, MovEd };

struct LinhaCalc {
    std::int64_t segundos = 0;
    QString codigo;          // CODIGO (MEDIDAS); empty elsewhere
    int porta = 0;           // PORTA (MED_CONSUMO); 0 elsewhere
    std::vector<double> v;   // the columns asked for, in order; Null or not a number = 0
};

class FonteCalc
{
public:
    virtual ~FonteCalc() = default;
    virtual bool Proxima(LinhaCalc& linha) = 0;
    virtual bool Vazia() = 0;  // true when the period holds no row (before reading)
};

// True when `coluna` is a value column of `tabela` that the charts may read.
bool ColunaPermitida(TabelaCalc tabela, const QString& coluna);

// The rows of one equipment (and client) in [inicio, fim], ordered by DATA (then CODIGO
// or PORTA). A column outside the lists, or a failed query, gives null and the reason; a
// fetch that fails later throws ErroQuelmar from Proxima.
std::unique_ptr<FonteCalc> AbreCalc(const QSqlDatabase& db, TabelaCalc tabela, const Equipamento& equip,
                                    const QDateTime& inicio, const QDateTime& fim, const QStringList& colunas,
                                    QString* erro = nullptr);

// The same, throwing ErroQuelmar on failure (what the screens' builds use).
std::unique_ptr<FonteCalc> AbreCalcOuFalha(const QSqlDatabase& db, TabelaCalc tabela, const Equipamento& equip,
                                           const QDateTime& inicio, const QDateTime& fim, const QStringList& colunas);

}  // namespace dadosGraf
