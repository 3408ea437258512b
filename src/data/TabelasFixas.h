#pragma once
// Reference rows the program guarantees (probes, occurrence codes, default tariff),
// new record codes, the recalculation mark and the repairs after an adaptation.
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
// The default tariff row of vgCodEquip; true when it is there afterwards.
bool CriaTarifaPadrao();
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
