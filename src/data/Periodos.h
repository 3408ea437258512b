#pragma once
#include <QList>
#include <QSqlDatabase>
#include <optional>

// Brings DATA_MIN/DATA_MAX of every REG_POS row marked RECALC=1 up to date from the
// four register tables, and gives every equipment without a row a marked one.
void RecalcPeriodos(QSqlDatabase db);
void RecalcPeriodos();
// The same for the marked rows of some equipment alone (none: every marked row), without
// giving rows to the equipment that lacks one: what one collector of a few meters does,
// beside others doing it for theirs.
void RecalcPeriodos(QSqlDatabase db, const std::optional<QList<qint32>>& somente);
// Writes DATA_MIN/DATA_MAX of each of equipamentos inside the caller's open transaction,
// from the rows that transaction sees (its own deletions among them), and clears their
// marks; the caller holds their REG_POS rows already (it marked them). Throws ErroBanco.
void GravaPeriodos(QSqlDatabase db, const QList<qint32>& equipamentos);

// The equipment a window of stored registers (a chart, a query, a report) proposes: the
// one chosen last in the program (ref, serie) when registers of it are stored; otherwise,
// of those that have registers, the one whose stored period ends last (a choice that
// reached no device, or a device never collected, has nothing to show). With nothing
// stored anywhere, the program's choice. Read failures leave the program's choice.
struct EquipamentoProposto {
    QString ref, serie;
};
EquipamentoProposto EquipamentoComRegistros(QSqlDatabase db, const QString& ref, const QString& serie);
