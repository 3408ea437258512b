#pragma once
// The rows the record-selection dialog offers, without the dialog: which tables and
// fields may be listed, the filter as typed conditions, the order remembered per table
// (settings "SelReg"/table) and the search of the current key.
#include "Recordset.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

// One condition of the filter: a field of the table compared with a bound value.
struct CondicaoSelecao {
    enum Operador { Igual, Diferente, DiferenteOuNulo };
    QString campo;
    Operador operador = Igual;
    QVariant valor;
};

class SelecaoRegistros {
public:
    // The tables the dialog lists.
    static bool TabelaPermitida(const QString& tabela);

    // Opens the list. Fields, filter fields and the order must be columns of the table;
    // false with erro() set otherwise.
    bool abre(QSqlDatabase db, const QString& tabela, const QString& ordenacao, const QList<CondicaoSelecao>& filtro,
              const QStringList& campos);
    // The remembered order when it names one of the fields with direction A or D, else
    // ascending on ordenacao (when it is one of the fields), else none.
    static QString OrdemValida(const QString& gravada, const QString& ordenacao, const QStringList& campos);

    Recordset& lista() { return rs_; }
    const QStringList& campos() const { return campos_; }
    QString ordemAtual() const { return ordem_; }   // "A"/"D" + field; empty: none
    int colunaOrdenada() const;                     // -1 when none
    bool descendente() const { return ordem_.startsWith(QLatin1Char('D')); }
    // A click on a heading: the sorted column turns around, another sorts ascending.
    void ordenaPor(int coluna);
    // Makes the row whose key (the first field) equals the value current, compared as
    // the key's kind: a number typed with a decimal comma or point, a blank number as
    // 0, a text as it is. The first row when none matches.
    bool localiza(const QString& valor);
    // The remembered order is kept under the table's name.
    void gravaOrdem() const;
    QString erro() const { return erro_; }
    // The database's code of the failed read; 0 when the list was refused before reading.
    qint32 numeroErro() const { return numeroErro_; }

private:
    bool aplicaOrdem();
    Recordset rs_;
    QString tabela_;
    QStringList campos_;
    QString ordem_;
    QString erro_;
    qint32 numeroErro_ = 0;
};
