#pragma once
// What the register query windows do apart from drawing: the period typed in the filter
// frame, the equipment's stored period, the filter, the equipment, client and collection
// lists, and the deletes. Every value reaches the database bound; the table names come
// from the fixed descriptions below.
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

class Relogio;

// One query window's table and what a whole delete also touches.
struct TabelaConsulta {
    QString tabela;           // the register table
    QString ordem;            // "DATA, CODIGO"
    QStringList chave;        // its primary key
    QString zeraPonteiros;    // the SET list of REG_POS for the chosen equipment; empty: none
    QString companheira;      // the other table a portable collection is deleted from; empty: none
};
const TabelaConsulta& TabelaMedidas();
const TabelaConsulta& TabelaCH();
const TabelaConsulta& TabelaMovED();
const TabelaConsulta& TabelaConsumo();

// The period of the filter frame as typed. Times: blank start is the start of the day,
// blank end the end of it (23:59:59); "8" is 08:00, "8:30" 08:30; anything else that is
// not a time of the day is refused before any query.
struct PeriodoLido {
    bool ok = false;
    QDateTime inicio, fim;
    int texto = 0;       // the message when refused
    QString detalhe;     // the refused time text, when a time was refused
};
PeriodoLido LePeriodo(const QDate& dataInicio, const QString& horaInicio, const QDate& dataFim,
                      const QString& horaFim);
// A time box's text as a time of the day; nullopt when it is none. vazio: the text was
// blank (mask placeholders only).
std::optional<QTime> LeHora(const QString& texto, bool* vazio = nullptr);

// The equipment's stored period (REG_POS DATA_MIN/DATA_MAX): without a row today from
// 00:00:00 to now; a Null start is now, a Null end the start. Throws ErroQuelmar.
struct Periodo {
    QDateTime inicio, fim;
};
Periodo PeriodoDoEquipamento(QSqlDatabase db, qint32 codEquip, const Relogio& relogio);
// The period that lists nothing yet (a portable equipment before a collection is chosen):
// tomorrow at the present time, start and end.
Periodo PeriodoVazio(const Relogio& relogio);

// The condition of a query and its values, in the order of the placeholders.
struct FiltroConsulta {
    QString condicao;
    QVariantList valores;
};
FiltroConsulta MontaFiltro(qint32 codEquip, const QDateTime& inicio, const QDateTime& fim);

struct ItemEquip {
    qint32 codigo = 0;
    QString ref, serie;
    QString texto() const;  // "serie     -       ref" as the list shows it
};
QList<ItemEquip> ListaEquipamentos(QSqlDatabase db);  // throws ErroQuelmar

struct DadosEquip {
    bool achou = false;
    QString local;
    bool portatil = false;
    int fase = 0;
    QStringList descricoesED;  // DESC_ED1..4 as stored (Null as empty)
};
DadosEquip LeEquipamento(QSqlDatabase db, qint32 codEquip);  // throws ErroQuelmar

struct ItemCliente {
    QString codigo, nome;
};
// Clients with collections of the equipment, by name.
QList<ItemCliente> ClientesComColetas(QSqlDatabase db, qint32 codEquip);  // throws

// A collection of a portable equipment, with its key (COD_EQUIP, CLIENTE, DATA).
struct Coleta {
    qint32 codEquip = 0;
    QString cliente, local;
    QDateTime inicio, fim;
    QString texto(bool fimComData) const;  // the list item
};
QList<Coleta> ListaColetas(QSqlDatabase db, qint32 codEquip, const QString& cliente);  // throws

enum class ResultadoExclusao {
    Excluido,
    Falhou,  // a statement failed: nothing changed
    Mudou,   // the rows were not those confirmed: nothing changed
};
// Deletes the whole result of the filter in one transaction: the table's rows (exactly
// esperado of them), the chosen equipment's collection pointers, and for a portable
// collection the companion table's rows of the period and the COLETAS row by its key.
ResultadoExclusao ExcluiResultado(QSqlDatabase db, const TabelaConsulta& t, qint32 codEquip,
                                  const FiltroConsulta& filtro, qint64 esperado, const std::optional<Coleta>& coleta,
                                  QSqlError* erro = nullptr);
// Deletes rows by their keys (values in the order of t.chave), all or none.
ResultadoExclusao ExcluiLinhas(QSqlDatabase db, const TabelaConsulta& t, const QList<QVariantList>& chaves,
                               QSqlError* erro = nullptr);
