#pragma once
// Outage report: the outage and return occurrences of one equipment paired into rows of
// an in-memory record set (outage, return, whole days, the rest as a time of day and in
// seconds). Field names are fixed; the layout translates the captions.
#include "ProgressoRelatorio.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

class Dialogos;

namespace modRelat {

struct LinhaFalta {
    std::optional<QDateTime> falta, retorno;
    qint16 dias = 0;
    QString tempo;      // "hh:mm:ss" of the rest below one day; empty when not a pair
    qint32 segundos = 0;  // the rest below one day in seconds
    bool operator==(const LinhaFalta&) const = default;
};

// Pairs the occurrences in time order. Before an occurrence is taken, a row is written
// when a return is pending, or when the occurrence is an outage while an outage is
// pending; the end writes what is pending.
class PareiaFaltas {
public:
    void ocorrencia(const QDateTime& data, bool falta);
    void fim();
    const QList<LinhaFalta>& linhas() const { return linhas_; }

private:
    void escreve();
    std::optional<QDateTime> falta_, retorno_;
    QList<LinhaFalta> linhas_;
};

// The duration fields of a complete pair.
LinhaFalta ParFalta(const QDateTime& falta, const QDateTime& retorno);

struct PedidoFalta {
    qint32 codEquip = 0;
    QDateTime inicio, fim;
    QString eveFalta, eveRetorno;  // the model's occurrence codes
};

// The record set's field names, in order, and its rows as the layout reads them.
QStringList CamposFalta();
QList<QVariantList> LinhasDoRecordset(const QList<LinhaFalta>& linhas);

// Reads and pairs the period's occurrences. False when the table cannot be read (told),
// the cancel request of the progress came (told) or Abort was chosen; true with no row for
// a quiet period.
bool Cria_RFalta(const PedidoFalta& p, Dialogos& dialogos, QList<LinhaFalta>* linhas,
                 const ProgressoRelatorio& progresso = {});

}  // namespace modRelat
