#pragma once
// The automatic-collection plan without its window: which equipment the collection may
// take, the interval rule, and the plan list that the dialog edits and writes back.
#include "ListaMemoria.h"
#include "data/PlanoAutomatico.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

struct IntervaloColeta {
    qint32 intervalo = 0; // minutes, days × 1440 + hours × 60 + minutes
    qint32 dias = 0, horas = 0, minutos = 0;
    int coletaAuto = 0;   // 1: the automatic collection takes the equipment
};
// An interval as the user typed it (each part 0 when empty or not a number). Below the
// minimum, the interval and the minutes become the minimum; the equipment is planned
// exactly when coletar is set. Computed in 32 bits: 99 days do not wrap.
IntervaloColeta CalculaIntervalo(const QVariant& dias, const QVariant& horas, const QVariant& minutos, bool coletar,
                                 int minimo);

class PlanoColeta {
public:
    explicit PlanoColeta(int minimo) : m_minimo(minimo) {}

    // The list: every equipment the collection can take, the planned ones first.
    static QString SqlLista(const QSqlDatabase& db);
    // The last result of each row is shown in the reader's language (MensagemRes), as an
    // older version's text stays as it was written.
    bool le(QSqlDatabase db, QSqlError* erro = nullptr);
    ListaMemoria& lista() { return m_lista; }
    int minimo() const { return m_minimo; }

    // A row edited in the grid: "Coletar?" and the three parts of the interval.
    void gravaLinha(int linha, bool coletar, const QVariant& dias, const QVariant& horas, const QVariant& minutos);
    // Plans (or unplans) every row; planning raises a short interval and its minutes to
    // the minimum, leaving days and hours alone.
    void marcaTodos(bool marca);
    // Gives every row the plan of this one ("Coletar?" and the interval).
    void copiaParaTodos(int linha);
    // Writes the plan of every row in one transaction; a missing value goes in as 0.
    // Nothing is written when any row fails.
    bool grava(QSqlDatabase db, QSqlError* erro = nullptr) const;

private:
    ListaMemoria m_lista;
    int m_minimo;
};
