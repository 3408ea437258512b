#pragma once
// The banks and loads of the programming window as the operator edits them: the step-sequence
// list (cbSeq) for the number of banks, a chosen sequence applied to the banks' values, their
// enabled state and the value boxes it locks, and an edited row of the loads grid. Plain
// state over the form state and the values, beside the window's cycle.
#include "Bancos.h"
#include "FormaModelo.h"
#include "PaginasPrograma.h"
#include "Programa.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace Programacao {

// Bank k (1..16): its value box and spinner.
QString CaixaValorBanco(int k);
QString SpinValorBanco(int k);

// A spinner's limits: the form's, else the designed range, else 0 to 65535.
Limite LimiteSpin(const EstadoForma& f, const QString& spin);

class SequenciaBancos
{
public:
    // Items of cbSeq: "Usuário", then the sequences for the number of banks.
    const QStringList& itens() const { return itens_; }
    // A bank value box the chosen sequence computes (read-only on screen).
    bool travado(const QString& caixa) const { return travados_.contains(caixa); }
    // A new selection: no list, nothing locked.
    void limpa();

    // The bank count as its spinner shows it.
    static int NumeroBancos(const EstadoForma& f, const ValoresForma& v);

    // The list for the current number of banks; cbSeq keeps its position where it still
    // exists.
    void carrega(const EstadoForma& f, ValoresForma& v);
    // The chosen sequence applied: recalcula computes banks 2..n from bank 1, otherwise only
    // the fields' enabled and locked state follows (values read or loaded stay as they came).
    void aplica(bool recalcula, const QHash<QString, CampoJanela>& campos, EstadoForma& f, ValoresForma& v);

private:
    QStringList itens_;
    QSet<QString> travados_;
};

// A loads-grid row as the operator left it (the texts of its columns: load number, kW,
// rest time, control, switch-off and switch-on times) checked against the load it edits:
// the load to store, or the number of the message of the first failing check.
struct CargaConfirmada {
    int erro = 0;
    Carga carga;
};
CargaConfirmada ConfirmaLinhaCarga(const QStringList& colunas, const Carga& atual);

}  // namespace Programacao
