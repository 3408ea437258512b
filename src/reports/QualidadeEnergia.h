#pragma once
// Voltage-quality report: the phase voltages of one equipment over a period classified
// against the adequate, precarious and critical bands of its system and nominal voltage,
// the relative durations DRP and DRC against their limits, the compensation on the
// invoice, the deviation histogram and the chart. Results go to REL_RES (one row) and
// REL_RES2 (−17 … 17 %), the chart stays in memory for the layout.
#include "ProgressoRelatorio.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <array>
#include <optional>

class Dialogos;

namespace modRelat {

struct EstadoRelatorio;

// A number typed with either decimal separator ("1,00", "1.00", "1.000,50"): the last
// separator is the decimal one. 0 when the text is not a number.
double LeValorDigitado(const QString& texto);
// "0.00" with the user's decimal separator.
QString FormataValor(double v);

// Asks for the invoice value (confirmed once more when it was typed with a ".") and for
// the tap multiplier, into vgFatura and vgMultTap. False when the operator cancels.
bool PedeDadosQuali(EstadoRelatorio& r, Dialogos& dialogos);

// The tap multiplier of a "0.00" text: 1 when it is 1 (either separator), 0 or not a number.
double MultiplicadorTap(const QString& texto);

// A TFXTENSAO row: limits in volts, DRP and DRC limits in percent.
struct FaixaTensao {
    bool existe = false;
    std::array<int, 4> precar{};  // Precar1 … Precar4
    std::array<int, 4> crit{};    // Crit1 … Crit4
    float drpm = 0, drcm = 0;
};

// The bands as the printed band text states them, applied to stored voltages: a limit
// is compared with the voltage after the tap multiplier.
//   lower precarious  Precar1 ≤ V < Precar2+1      upper precarious  Precar3−1 < V ≤ Precar4
//   lower critical    V < Crit2+1                  upper critical    V > Crit3−1
class BandasTensao {
public:
    BandasTensao(const FaixaTensao& f, double multiplicador);
    bool precariaInferior(double v) const;
    bool precariaSuperior(double v) const;
    bool criticaInferior(double v) const;
    bool criticaSuperior(double v) const;
    // "Faixa Adequada: …\nFaixa Precária: …\nFaixa Crítica: …" (empty without a band row).
    QString texto() const;

private:
    FaixaTensao f_;
    double m_;
};

// What one phase gathered over the period.
struct FaseQuali {
    qint32 zero = 0, validas = 0;
    qint32 precInf = 0, precSup = 0, critInf = 0, critSup = 0;
    double soma = 0, minimo = 0, maximo = 0;  // stored voltages (without the multiplier)
    std::array<qint32, 35> histograma{};      // −17 … 17 %
    qint32 adequadas() const { return validas - precInf - precSup - critInf - critSup; }
};

// One pass over the rows of the period, in time order.
class ApuracaoQuali {
public:
    ApuracaoQuali(const FaixaTensao& f, double multiplicador, int tn);
    // One row: the three phase voltages as stored (empty: NULL, neither zero nor valid).
    void linha(const std::array<std::optional<double>, 3>& v);

    qint32 registros() const { return n_; }
    const std::array<FaseQuali, 3>& fases() const { return fases_; }

private:
    BandasTensao bandas_;
    double m_;
    int tn_;
    qint32 n_ = 0;
    std::array<FaseQuali, 3> fases_{};
};

// The sampling interval in whole minutes: four consecutive rows coded "01" equally spaced
// give it; without such a run it stays 1.
class DetectaIntervalo {
public:
    // A row of the period in order; true once the interval is known.
    bool linha(const QDateTime& data, const QString& codigo);
    int intervalo() const { return intervalo_; }
    bool achou() const { return achou_; }

private:
    std::optional<QDateTime> anterior_;
    std::optional<qint64> d_;
    int corrida_ = 0;
    int intervalo_ = 1;
    bool achou_ = false;
};

// DRP, DRC and the compensation.
struct Compensacao {
    double drp = 0, drc = 0;
    double fator = 0;   // f: 0 when neither duration exceeds its limit
    double pdesc = 0;   // f × 100
    double vdesc = 0;   // invoice × f, 4 decimals
};
// k2 by the primary voltage TN × TP: 4 up to 1000 V, 2 below 69 kV, 1 from 69 kV. Each term
// of f is max(0, ·): a duration under its limit never lowers the other's compensation.
Compensacao CalculaCompensacao(const std::array<FaseQuali, 3>& fases, const FaixaTensao& f, qint64 tensaoPrimaria,
                               double fatura);

struct PedidoQuali {
    qint32 codEquip = 0;
    QDateTime inicio, fim;  // the period of the rows
    QString fatura;         // invoice value text
    QString multTap;        // tap multiplier text
};

struct ResultadoQuali {
    int intervalo = 1;
    int tn = 1;
    qint32 tp = 0;
    QString sistema;       // "T" or "M"
    qint32 total = 0;      // expected records
    double multiplicador = 1;
    double fatura = 0;
    FaixaTensao faixa;
    std::array<FaseQuali, 3> fases{};
    Compensacao compensacao;
    QImage grafico;
    QString simula, faixa2;  // texts of the SIMULA and FAIXA2 fields
};

// Computes everything, writes REL_RES and REL_RES2 and draws the chart. False when the
// cancel request of the progress came (told), the data could not be read or Abort was
// chosen.
bool Cria_RelQuali(const PedidoQuali& p, Dialogos& dialogos, ResultadoQuali* resultado,
                   const ProgressoRelatorio& progresso = {});

}  // namespace modRelat
