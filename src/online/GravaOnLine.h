#pragma once
// Recording of on-line readings: MEDIDAS (with the COLETAS row of a portable recording),
// CH and MOV_ED. Values come from the decoded frame, as the page shows them, bound as
// numbers that land exactly in their NUMERIC columns (one a column cannot hold is stored
// as unknown); each due reading is one transaction, and a failure is reported to the cycle.
#include "CicloOnLine.h"
#include "Gravacao.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <memory>

namespace OnLine {

class GravadorBanco : public GravadorOnLine {
public:
    GravadorBanco(QSqlDatabase db, const CicloOnLine& ciclo) : db_(db), ciclo_(ciclo) {}

    // A portable recording: its client code and place; the next reading opens a COLETAS row.
    void iniciaColeta(const QString& cliente, const QString& local);
    void encerra();

    bool gravaMedidas(const QDateTime& instante, const Grandezas& g) override;
    bool gravaCH(const QDateTime& instante, const std::array<std::array<float, 26>, 6>& harm,
                 const std::array<bool, 6>& lidas) override;
    bool gravaMovED(const QDateTime& instante, const double valores[4]) override;
    // The equipment's one COMUNICACAO row: created when missing, then every column set.
    bool gravaComunicacao(const QDateTime& instante, const Grandezas& g) override;
    // Measurements (with the batch's COLETAS row) and harmonics in one transaction.
    bool gravaLeitura(const QDateTime& instante, const Grandezas* g, const Harmonicas6* harm,
                      const std::array<bool, 6>* lidas) override;
    QString ultimoErro() const override { return erro_; }

private:
    bool executa(modData::Gravacao& q);
    bool abreTransacao();
    // Commits when ok, else (or when the commit fails) rolls back; true when committed.
    bool confirma(bool ok);
    bool insereMedidas(const QDateTime& data, const Grandezas& g);
    bool insereCH(const QDateTime& data, const Harmonicas6& harm, const std::array<bool, 6>& lidas);
    bool atualizaColeta(const QDateTime& data);
    QSqlDatabase db_;
    const CicloOnLine& ciclo_;
    QString cliente_, local_;
    bool novaColeta_ = false;
    QDateTime inicioColeta_;
    QString erro_;  // why the last write failed
};

// The number a label shows, read back without regional settings.
double NumeroMostrado(const Campo& c);

// Leaving the watched equipment: its interval, integration and contracted demands go
// back to its EQUIP row (by its code, so never into another equipment's row) and its
// REG_POS row is marked for recalculation (on the main connection). False when a
// statement failed.
bool GuardaEquipamento(QSqlDatabase db, const CicloOnLine& c);

}  // namespace OnLine
