#pragma once
// Splitting a SELECT text into its clauses and rebuilding it with one replaced.
#include <QString>
#include <QStringList>

class Recordset;

namespace modSQL {
// Clause indexes of modGeral::vgClausulasSQL.
enum Clausula { cSelect = 0, cFrom, cInnerJoin, cOn, cWhere, cGroupBy, cHaving, cOrderBy };
}

QString ClausulaSQL(const QString& sql, int indice, bool semLimite = false);
QString MontaSQL(const QString& sql, int indice, const QString& novo);
QString ColcheteNome(const QString& nome);
int ContaOcorrencias(const QString& texto, const QString& procurado);
// Reopens the recordset with a new text on the main connection; false when it fails.
bool AbreConsulta(Recordset& rs, const QString& sql);
