#pragma once
// The contracted demands of one installation's equipment without their window: the list
// the dialog edits, the check against the installation's demands and the write-back.
#include "ListaMemoria.h"

#include <QSqlDatabase>
#include <QSqlError>

class DemandasContratadas {
public:
    // ponta: the installation's tariff group has separate peak and off-peak demands;
    // DEM_CONTRATO then holds the off-peak demand and DEM_CONT_PT the peak one.
    explicit DemandasContratadas(bool ponta) : m_ponta(ponta) {}

    // The installation's equipment (models in the catalogue), the planned ones first.
    bool le(QSqlDatabase db, qint32 instalacao, QSqlError* erro = nullptr);
    ListaMemoria& lista() { return m_lista; }
    bool ponta() const { return m_ponta; }

    // A row edited in the grid (the peak demand only counts under the peak group).
    void gravaLinha(int linha, const QVariant& demanda, const QVariant& demandaPonta);
    // Whether the equipment's demands add up to more than the installation's: the
    // single demand against demTotal; under the peak group the off-peak sum against
    // demTotalFp and the peak sum against demTotal.
    bool excede(qint32 demTotal, qint32 demTotalFp) const;
    // Writes every row's demands in one transaction; an empty demand goes in as 0.
    // Nothing is written when any row fails.
    bool grava(QSqlDatabase db, QSqlError* erro = nullptr) const;

private:
    ListaMemoria m_lista;
    bool m_ponta;
};
