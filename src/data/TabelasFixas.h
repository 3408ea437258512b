#pragma once
// Reference rows the program guarantees (probes, occurrence codes, default tariff),
// new record codes, the recalculation mark and the repairs after an adaptation.
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>

struct LinhaPonteira {
    const char* ref;
    const char* versao;
    const char* ponteira;
    int corrente;
    int multi;
};
struct LinhaOcorrencia {
    const char* codigo;
    int texto;  // its description in the text table
};
const QList<LinhaPonteira>& TabelaPonteiras();
const QList<LinhaOcorrencia>& TabelaOcorrencias();

// These throw ErroQuelmar on a failure other than an existing row.
void AtualizaTabelas();
void AtualizaPonteiras();
void CriaTabOcorre();
// The default tariff row of the equipment codEquip; true when it is there afterwards.
bool CriaTarifaPadrao(qint32 codEquip);
// The next equipment code, reserved through a database sequence so that two
// workstations never get the same one. Throws ErroQuelmar on a database failure.
qint32 ProximoCodigoEquip();
// A free three-digit client code: the proposed one when free, else the one after the
// highest numeric code, else the lowest free one; throws ErroQuelmar when none is left.
QString NovoCodigoCliente(const QString& proposto);
void MarcaRecalculo(qint32 codEquip);  // throws ErroQuelmar
// Repairs after an adaptation: each repair of the register rows once for the version it
// is made for (the database keeps the mark), touching only the rows that need it; throws
// ErroQuelmar when a step fails.
void CorrigeBanco(QSqlDatabase db, const QString& versao = {}, bool reservado = false);
// Rows a restore brought may be of older copies: the next adaptation repairs them again.
// Throws ErroQuelmar when the marks cannot be cleared.
void ReparosDevidos(QSqlDatabase db);
// Rows a restore wrote into a register table: an equipment's rows within two instants
// (1/10000 s from 1970, the wall clock taken as UTC, both included); `todas`: rows it could
// not bound so.
struct RegistrosEscritos {
    QString tabela;
    qint32 equip = 0;
    qint64 de = 0, ate = 0;
    bool todas = false;
};
// The repairs of the rows a restore wrote, through the key of their table, so that the
// marks of the repairs the database had stay true; a repair of a table with rows that
// could not be bounded is made due again instead (the next adaptation runs it on the whole
// table). Within the caller's transaction when one is open. Throws ErroQuelmar when a
// step fails.
// marcas: those TiraMarcasReparo took off before the rows were written, put back with the
// repairs (in their transaction) unless the repair became due.
void ReparaEscritos(QSqlDatabase db, const QList<RegistrosEscritos>& escritos,
                    const QList<QPair<QString, QString>>& marcas = {});
// Before a restore writes rows into the register tables: the marks of the repairs of those
// tables taken off and committed (repair, version), so that no moment of the restore
// leaves a mark standing over rows it wrote unrepaired; ReparaEscritos puts them back.
// Throws ErroQuelmar when a step fails.
QList<QPair<QString, QString>> TiraMarcasReparo(QSqlDatabase db);
